// The reactions of a Trident page to its control's DWebBrowserEvents2: the page object's fields
// (progress, back and forward, load state, security and privacy), "Browser.Changed" and
// "_eventV2.BrowserEvent" for the core, the old-API listeners, vetoed navigations and new
// windows as new tabs. Every handler runs on the UI thread, one event at a time; the live view
// set is shared by all threads under its own lock.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "TridentBrowserView.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIValueObjects.h"
#include "ombrixlib/YIEventSinks.h"


inline constexpr char16_t kTridentEngineId[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";

// The set of views that are alive; each call holds the set's lock.
void RegisterLiveView(BrowserView* view);
void UnregisterLiveView(BrowserView* view);
bool IsLiveView(BrowserView* view);

// The tick count of the last click in a Trident page (0 = none), under its own lock. Any thread.
DWORD LastPageClickTime();
void SetLastPageClickTime(DWORD tick);

// A string dictionary of the pairs; null when memory runs out.
ComPtr<YziStringDictionary> MakeTextParameters(std::initializer_list<std::pair<LPCWSTR, std::u16string>> pairs);
// The event's parameter text, empty when it has none.
std::u16string EventParameterText(YzIEvent* event, LPCWSTR key);

// Fires "Browser.Changed" with "event" = `name`. Synchronous: E_ABORT when a listener answered
// "canceled". E_FAIL without parameters or EventService.
HRESULT FireBrowserChanged(const std::u16string& name, YzIStringDictionary* parameters, bool synchronous);

// The control's DWebBrowserEvents2 events, taken apart and handled for one view.
class BrowserDocumentEvents {
 public:
  // One event through the map: arguments in declaration order from the end of the positional
  // ones. S_OK for an event outside the map; E_FAIL for more than 8 arguments.
  static HRESULT Dispatch(BrowserView& view, DISPID id, DISPPARAMS* params);

  static void OnStatusTextChange(BrowserView& view, const std::u16string& text);
  static void OnProgressChange(BrowserView& view, LONG progress, LONG maximum);
  static void OnCommandStateChange(BrowserView& view, LONG command, VARIANT_BOOL enabled);
  static void OnDownloadBegin(BrowserView& view);
  static void OnDownloadComplete(BrowserView& view);
  static void OnTitleChange(BrowserView& view, const std::u16string& title);
  static void OnNavigateComplete2(BrowserView& view, IDispatch* browser);
  static bool OnBeforeNavigate2(BrowserView& view, IDispatch* browser, const std::u16string& address,
                                const std::u16string& frame, const std::string& postData, const std::u16string& headers);
  static void OnNewWindow2(BrowserView& view, IDispatch** browser, VARIANT_BOOL* cancel);
  static void OnNewWindow3(BrowserView& view, IDispatch** browser, VARIANT_BOOL* cancel, const std::u16string& address);
  static void OnDocumentComplete(BrowserView& view, IDispatch* browser, const std::u16string& address);
  static void OnSetSecureLockIcon(BrowserView& view, LONG state);
  static void OnPrivacyImpactedStateChange(BrowserView& view, bool impacted);
  static void OnNavigateError(BrowserView& view, LONG status);

  // The percent that ProgressChange(progress, maximum) stands for.
  static int ProgressPercent(LONG progress, LONG maximum);

 private:
  static void NavigationStart(BrowserView& view);
  static void Navigated(BrowserView& view);
  static void LoadFinished(BrowserView& view);
  static void TopLevelComplete(BrowserView& view);
  static void DocumentComplete(BrowserView& view, IDispatch* browser, const std::u16string& address);
  static bool BeforeNavigate(BrowserView& view, IDispatch* browser, const std::u16string& address,
                             const std::string& postData, const std::u16string& headers);
  static void RunImageFitting(BrowserView& view);
  static bool MakeTridentPageNow(YIWindow* window);
  static bool NewWindow(BrowserView& view, IDispatch** browser, const std::u16string& address);
  // The UI thread's part of a new window: the control of the page opened for it, or null when
  // none opened (a listener or plug-in took the window, or no tab came) or when `sendAddress`
  // had the page sent the address instead.
  static IDispatch* OpenNewWindow(BrowserView& view, const std::u16string& address, bool sendAddress);
  // True when the tab's navigation lock keeps the page: the address may open in a new tab.
  static bool NavigationLockRefuses(BrowserView& view, IDispatch* browser, const std::u16string& address,
                                    IUnknown* legacy);
};
