/*
 * Opens the bookmark dialogs on request and keeps one process-wide auto-save timer running. The
 * constructor registers the object for four named events, writes the auto-save settings, starts
 * the timer and registers an action. From then on control arrives through OnEvent, which reads the
 * event's parameters and passes them to one handler per name; each handler gathers its inputs and
 * runs a dialog modally. The timer is restarted separately, by a listener on the adapter's
 * responses. The destructor undoes the timer, the listeners and the subscriptions.
 */
#include "BookmarkDialog.h"

#include "BookmarkDialogRequests.h"
#include "EditBookmarkDialog.h"
#include "ValueHelpers.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzITabModel.h"
#include "platform/user.h"

namespace bookmark_dialogs {

namespace {

constexpr char16_t kAutoSaveEnable[] = u"client.LocalBookmark-AutoSaveEnable";
constexpr char16_t kAutoSaveInterval[] = u"client.LocalBookmark-AutoSaveInterval";
// The order matters: OnEvent selects the handler by index into this array, so a new or moved name
// needs the matching change there.
constexpr const char16_t* kRequests[] = {u"OpenBookmarkDialog", u"AddAllToBookmarkDialog", u"OpenBookmarkPropertyDialog",
                                         u"OpenLabelDialog"};

// One pending auto-save timer for the whole process: the plug-in is one per process in practice,
// and a second object must not leave a timer of the first running.
UINT_PTR autoSaveTimer = 0;

// A Win32 timer repeats until it is killed, so killing it here is what makes it fire once.
// Clearing the id keeps AutoSaveTimer() truthful and stops a later restart from killing an id that
// is no longer in use.
void OnAutoSaveTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (autoSaveTimer) KillTimer(nullptr, autoSaveTimer);
  autoSaveTimer = 0;
  // The store saves itself after every change; the setting is read but asks for nothing more.
  ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(), kAutoSaveEnable, false);
}

// Only a response with timing "after" and event "Post" restarts the countdown; all others answer
// S_FALSE. Each such response starts the full interval again: with 30 minutes set, a Post at
// minute 10 moves the firing to minute 40.
HRESULT OnLocalAdapterResponse(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return S_FALSE;
  if (ParameterText(parameters.Get(), u"timing") != u"after" || ParameterText(parameters.Get(), u"event") != u"Post")
    return S_FALSE;
  StartAutoSaveTimer();
  return S_OK;
}

}  // namespace

void StartAutoSaveTimer() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const ULONG interval = ParseULongOr(ReadSettingText(properties.Get(), kAutoSaveInterval).c_str(), 0, 10);
  // The pending timer must go first, because its id is overwritten on the next line and it could
  // then no longer be stopped.
  if (autoSaveTimer) KillTimer(nullptr, autoSaveTimer);
  // Without a window SetTimer ignores the id passed in and returns a new one, so the return value
  // is the only handle for KillTimer. The callback runs from the message loop of the thread that
  // called this.
  autoSaveTimer = SetTimer(nullptr, 0, UINT(interval), &OnAutoSaveTimer);
}

UINT_PTR BookmarkDialog::AutoSaveTimer() { return autoSaveTimer; }

BookmarkDialog::BookmarkDialog() : subscriptions_(EventSubscriptions::Make()) {
  if (subscriptions_) {
    // The lambda captures nothing, so the listener never refers back to this plug-in object.
    auto restart = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([](LPCWSTR, YzIEvent* event) { return OnLocalAdapterResponse(event); }));
    subscriptions_->Add(u"LocalAdapter.Response", restart.Get(), 0);
  }
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    // All four registrations share kDialogOwnerId, which lets the destructor remove them with a
    // single call.
    for (const char16_t* name : kRequests) events->AddEventListenerEx(name, kDialogOwnerId, this, false);
  }
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    properties->SetValue2(kAutoSaveEnable, u"true");
    // Milliseconds as decimal text: 1800000 is 30 minutes. Both settings have to be written before
    // StartAutoSaveTimer below, which reads the interval back from the property service.
    properties->SetValue2(kAutoSaveInterval, u"1800000");
  }
  StartAutoSaveTimer();
  if (auto actions = PluginByName<YzIActionManager>("ActionManager")) {
    auto action = ComPtr<YzIAction>::Adopt(MakeAction([](YzIStringDictionary*) { RunAddToBookmark(); }));
    if (action) actions->RegisterAction(1, u"AddToBookmark", action.Get(), nullptr);
  }
}

BookmarkDialog::~BookmarkDialog() {
  if (autoSaveTimer) KillTimer(nullptr, autoSaveTimer);
  autoSaveTimer = 0;
  if (auto events = ServiceByName<YzIEventService>("EventService")) events->RemoveEventListenersOf(kDialogOwnerId);
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP BookmarkDialog::GetGUID(YzIString** guid) { return HandOutText(guid, u"{FA5E1115-A867-4155-A196-44D46FE3CB1C}"); }

STDMETHODIMP BookmarkDialog::OnEvent(LPCWSTR eventId, YzIEvent* event) {
  if (!eventId || !event) return E_INVALIDARG;
  const std::u16string name = eventId;
  // Foreign events leave here before their parameters are touched. The check also lets the
  // dispatch below end in a plain return: after three failed comparisons only kRequests[3] is
  // left.
  if (name != kRequests[0] && name != kRequests[1] && name != kRequests[2] && name != kRequests[3]) return S_FALSE;
  ComPtr<YzIStringDictionary> parameters;
  if (FAILED(event->GetParameters(parameters.Put())) || !parameters) return S_FALSE;
  // A dialog's failure stays inside it: the firer has nothing to do about it.
  try {
    if (name == kRequests[0]) return OnOpenBookmarkDialog(parameters.Get());
    if (name == kRequests[1]) return OnAddAllToBookmarkDialog(parameters.Get());
    if (name == kRequests[2]) return OnOpenBookmarkPropertyDialog(event, parameters.Get());
    return OnOpenLabelDialog(parameters.Get());
  } catch (...) {
    // No C++ exception may cross the COM interface to the caller, so whatever a handler throws
    // becomes a plain failure code.
    return E_FAIL;
  }
}

HRESULT BookmarkDialog::OnOpenBookmarkDialog(YzIStringDictionary* parameters) {
  if (!IsBookmarkManagerAvailable()) return S_FALSE;
  auto store = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!store || !properties) return S_FALSE;
  BookmarkRequest request = ReadBookmarkRequest(parameters);
  // Runs before the dialog is built because it may replace the title and comment and fill in
  // itemId. If the address has no bookmark yet, itemId stays empty and the request's own texts are
  // shown.
  FindExistingBookmark(store.Get(), request);
  // Only this exact word turns label mode on; a missing or different setting leaves it off.
  const bool labelMode = ReadSettingText(properties.Get(), u"client.ClientSetting-BookmarkManagementMode") == u"ombrixfs";
  EditBookmarkDialog dialog(request.x, request.y, labelMode, request.title, request.uri, request.comment, request.itemId);
  dialog.SetPositionAlign(request.align);
  dialog.DoModal(GetWidgetHwnd(u"MainWindow"));
  // The result does not tell whether the user confirmed or cancelled.
  return S_OK;
}

HRESULT BookmarkDialog::OnAddAllToBookmarkDialog(YzIStringDictionary* parameters) {
  return OpenAddTabGroupDialog(parameters, GetWidgetHwnd(u"MainWindow"));
}

HRESULT BookmarkDialog::OnOpenBookmarkPropertyDialog(YzIEvent* event, YzIStringDictionary* parameters) {
  // The handle travels as decimal text. Parsing to 32 bits is enough even in a 64-bit process,
  // since window handles have only 32 significant bits. A missing or unreadable value gives 0, and
  // the owner is then looked up by "widget-id".
  const HWND given = HWND(UINT_PTR(ParseULongOr(ParameterText(parameters, u"hwnd").c_str(), 0, 10)));
  const HWND owner = given ? given : GetWidgetHwnd(ParameterText(parameters, u"widget-id").c_str());
  std::u16string result;
  // Cancelling also answers S_OK but adds nothing, so the firer recognises a cancelled dialog by
  // the missing entry in the event's result list.
  if (!OpenBookmarkPropertyDialog(ParameterText(parameters, u"property-json"), owner, result)) return S_OK;
  return event->AddResult(result.c_str());
}

HRESULT BookmarkDialog::OnOpenLabelDialog(YzIStringDictionary* parameters) {
  return OpenLabelDialog(ParameterText(parameters, u"item-id"), ParameterText(parameters, u"select-group-id"),
                         GetWidgetHwnd(ParameterText(parameters, u"widget-id").c_str()));
}

}  // namespace bookmark_dialogs

IUnknown* CreateBookmarkDialog() {
  // The object inherits IUnknown through more than one interface, so the cast names one path to
  // avoid ambiguity. Detach gives the reference to the caller, who has to release it.
  return static_cast<YzIEventListener*>(bookmark_dialogs::BookmarkDialog::Make().Detach());
}
