// The built-in plug-in "BookmarkDialog": the one opener of the bookmark dialogs. It listens to
// "OpenBookmarkDialog" (edit bookmark), "AddAllToBookmarkDialog" (add a tab group),
// "OpenBookmarkPropertyDialog" (bookmark settings, answered through the event's result list)
// and "OpenLabelDialog", and shows each dialog modally on the UI thread; it registers the action
// "AddToBookmark", the defaults of the local auto-save settings and keeps the auto-save timer.
// UI thread only. EventService holds the plug-in while its listeners are registered.
#pragma once

#include <string>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "platform/com/object.h"

// Identifies the plug-in to callers that ask for it by interface; no operations of its own.
class YzIBookmarkDialog : public IUnknown {};
TW_DECLARE_INTERFACE_ID(YzIBookmarkDialog, "1B863114-BBA8-4057-8F6E-891BDA636DB1")

namespace bookmark_dialogs {

inline constexpr char16_t kDialogOwnerId[] = u"BookmarkDialogPlugin";

class BookmarkDialog final
    : public tw::ComObject<BookmarkDialog, YzIEventListener, YzIBookmarkDialog, CorePluginPart> {
 public:
  BookmarkDialog();

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;

  // The pending auto-save timer's id; 0 when none is pending.
  static UINT_PTR AutoSaveTimer();

 private:
  ~BookmarkDialog() override;

  HRESULT OnOpenBookmarkDialog(YzIStringDictionary* parameters);
  HRESULT OnAddAllToBookmarkDialog(YzIStringDictionary* parameters);
  HRESULT OnOpenBookmarkPropertyDialog(YzIEvent* event, YzIStringDictionary* parameters);
  HRESULT OnOpenLabelDialog(YzIStringDictionary* parameters);

  ComPtr<EventSubscriptions> subscriptions_;
};

// The action "AddToBookmark": asks for the bookmark dialog of the active tab's page.
void RunAddToBookmark();
// (Re)starts the one-shot auto-save timer with the interval of the settings.
void StartAutoSaveTimer();

}  // namespace bookmark_dialogs

IUnknown* CreateBookmarkDialog();
