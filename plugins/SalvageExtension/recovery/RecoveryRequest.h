// What "ClientWidgetFactory.OpenRecoveryManager" asks of the recovery plug-in, and the one
// pending request its 1 ms timer opens the dialog with: the event only stores its arguments, so
// that the dialog opens from the message loop once the event's dispatch has returned. A later
// event before the tick replaces the arguments; a tick while a dialog is open drops them. UI
// thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "model/BookmarkDataUnit.h"
#include "platform/user.h"

struct TRecoveryDialogArguments {
  HWND hParent = nullptr;
  bool bTab = false;
  bool bBookMark = false;
  TBookmarkManagementMode BookmarkManagementMode = bmmFolder;
};

// The event's texts (a missing key reads as empty): "hwnd_parent" a decimal handle, the main
// window when absent, not a number or 0; "recover-tab" and "recover-bookmark" exactly "true";
// "bookmark-management-mode" exactly "ombrixfs" for the label view.
TRecoveryDialogArguments ReadRecoveryArguments(const std::function<std::u16string(const char16_t* key)>& value,
                                               HWND mainWindow);

class TRecoveryRequest {
 public:
  // The event: keeps the arguments until the timer's tick.
  void Schedule(const TRecoveryDialogArguments& arguments) { FPending = arguments; }
  bool Pending() const { return FPending.has_value(); }
  // The tick: the arguments to open the dialog with, or nothing when none wait or a dialog is
  // open already (the request is then dropped).
  std::optional<TRecoveryDialogArguments> Take(bool dialogOpen) {
    std::optional<TRecoveryDialogArguments> due = std::exchange(FPending, std::nullopt);
    return dialogOpen ? std::nullopt : due;
  }

 private:
  std::optional<TRecoveryDialogArguments> FPending;
};
