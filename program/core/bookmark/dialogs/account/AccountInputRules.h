// The input rules of the account dialogs (user name, password, mail address), each answering the
// message to show for a text it refuses and the empty text for one it accepts; all three accept
// the empty text, whose callers decide themselves. The messages are translated. Also the
// balloon tips that report a refused entry once the focus moves on, shared by the new account
// dialog, the account edit dialog and the wizard's input page. UI thread.
#pragma once

#include <string>

#include "platform/user.h"

namespace bookmark_dialogs {

std::u16string CheckUserName(const std::u16string& text);
std::u16string CheckPassword(const std::u16string& text);
std::u16string CheckMailAddress(const std::u16string& text);

// The heading, a line break and one "\n・" + message + "\n" per refused entry, as the account
// dialogs list them in one message box.
class InputErrorList {
 public:
  void Add(const std::u16string& message) {
    if (!message.empty()) entries_ += u"\n・" + message + u"\n";
  }
  bool empty() const { return entries_.empty(); }
  std::u16string Text(const std::u16string& heading) const { return heading + u"\n" + entries_; }

 private:
  std::u16string entries_;
};

// An entry refused as its edit loses the focus is shown as a balloon on that edit when the focus
// enters another of the dialog's checked edits, once.
class BalloonTips {
 public:
  // `message`: the rule's answer for the edit's text.
  void OnLeave(HWND edit, int id, const std::u16string& message);
  void OnEnter(int id);
  void SetLastEdit(int id) { lastEditId_ = id; }
  // The text of the last balloon shown, for the dialogs' tests.
  const std::u16string& lastShown() const { return lastShown_; }

 private:
  HWND pendingEdit_ = nullptr;
  std::u16string pendingText_;
  int lastEditId_ = 0;
  std::u16string lastShown_;
};

// The text of a dialog's control.
std::u16string ControlText(HWND dialog, int id);

}  // namespace bookmark_dialogs
