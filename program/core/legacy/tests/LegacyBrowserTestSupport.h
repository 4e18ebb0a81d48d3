// Stand-ins for the legacy browser and tab window tests: an event as listeners get it,
// PluginService, an old browser plug-in with its old browsers, and the tab model's manager,
// controller and BrowserManager with its list. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LegacyTestSupport.h"
#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyTabModelInterfaces.h"
#include "browser/NullBrowser.h"
#include "client/LegacyClient.h"
#include "core_library/CallableAdapters.h"
#include "core_library/YzIHiddenWindowService.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeHiddenWindowService.h"
#include "core_library/testing/NullTabModel.h"
#include "host/LegacyModuleFactories.h"
#include "host/V2Client.h"
#include "modules/event_manager/EventManagerModule.h"
#include "ombrixlib/YSetting.h"
#include "ombrixlib/YyxInit.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace legacy_testing {

using Texts = std::map<std::u16string, std::u16string>;

// Pairs go in one at a time in the sorted key order of the map. An empty map still gives a real,
// empty dictionary, so a test can tell "no entries" from a null dictionary.
inline ComPtr<YziStringDictionary> Dictionary(const Texts& texts) {
  auto dictionary = YziStringDictionary::Create();
  for (const auto& [key, value] : texts) dictionary->SetValue(key.c_str(), value.c_str());
  return dictionary;
}

// The reverse of Dictionary, so tests can compare whole maps. A null dictionary and a failed read
// both give an empty map, which means the result alone does not tell them apart from a dictionary
// without entries.
inline Texts TextsOf(YzIStringDictionary* dictionary) {
  Texts texts;
  ComPtr<YzIStringArray> keys, values;
  if (!dictionary || FAILED(dictionary->GetKeysAndValues(keys.Put(), values.Put()))) return texts;
  UINT count = 0;
  keys->GetCount(&count);
  // Keys and values come as two parallel arrays, so index i must be used for both; only the key
  // count sets the length of the loop.
  for (UINT i = 0; i < count; ++i) {
    StringPtr key, value;
    keys->GetAt(i, key.Put());
    values->GetAt(i, value.Put());
    texts[GetStdStringFromInterface(key.Get(), u"")] = GetStdStringFromInterface(value.Get(), u"");
  }
  return texts;
}

// A property or parameter value as text: strings, and variants by their kind; "<none>" for no
// value.
inline std::u16string TextOf(IUnknown* value) {
  if (!value) return u"<none>";
  // The string interface is tried before the variant, so an object that answers YzIString is read
  // as text whatever else it answers.
  if (auto text = UnknownPtr(value).As<YzIString>()) return GetStdStringFromInterface(text.Get(), u"");
  auto variant = UnknownPtr(value).As<YzIVariant>();
  // An object that is neither string nor variant gets a fixed marker, since its content cannot be
  // compared as text.
  if (!variant) return u"<object>";
  bool is = false;
  LPCWSTR chars = nullptr;
  if (SUCCEEDED(variant->IsString(&is)) && is && SUCCEEDED(variant->GetString(&chars))) return chars ? chars : u"";
  // An integer variant is written in decimal: 7 becomes "7" and -1 becomes "-1".
  INT number = 0;
  if (SUCCEEDED(variant->IsInt32(&is)) && is && SUCCEEDED(variant->GetInt32(&number, 0)))
    return tw::WideFormat(u"%d", number);
  // An interface inside a variant gets the same marker as a bare object, so expectations cannot
  // tell the two apart.
  if (SUCCEEDED(variant->IsInterface(&is)) && is) return u"<object>";
  // The remaining kinds take whatever text VariantToCString gives them. This comes last so that
  // the kinds above keep their fixed forms.
  return CStringToStdString(VariantToCString(variant.Get()));
}

// Carries one parameter dictionary to a listener. GetParameters hands out the same dictionary on
// each call with a reference the caller must release, so a change made by one listener is seen by
// the next and by the test.
class FakeEvent final : public tw::ComObject<FakeEvent, YzIEvent> {
 public:
  explicit FakeEvent(YzIStringDictionary* parameters) : parameters_(parameters) {}
  STDMETHODIMP GetParameters(YzIStringDictionary** parameters) override {
    *parameters = ComPtr<YzIStringDictionary>(parameters_).Detach();
    return S_OK;
  }
  // Listeners that ask for arguments get a plain failure, while results are accepted and dropped;
  // a test cannot read back what a listener added.
  STDMETHODIMP GetArguments(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP AddResult(LPCWSTR) override { return S_OK; }
  STDMETHODIMP Reserved() override { return S_OK; }

 private:
  friend ComObject;
  ComPtr<YzIStringDictionary> parameters_;
};

using core_library::testing::FakeEventService;
using core_library::testing::FakeHiddenWindowService;

// PluginService with the plug-ins a test hands it by contract; it records what it releases.
class BrowserTestPluginService final : public tw::UncountedComObject<YzIPluginService, FakeServicePart> {
 public:
  // The out pointer is cleared first, so a failed lookup leaves null behind. On success the caller
  // gets its own reference while the map keeps the one it has.
  STDMETHODIMP GetPlugin(LPCSTR contract, YzIServiceCore*, IUnknown** out) override {
    *out = nullptr;
    auto it = plugins.find(contract);
    // A contract that maps to a null pointer fails just like one that is not in the map, so a test
    // can switch a plug-in off by either way.
    if (it == plugins.end() || !it->second) return E_FAIL;
    *out = UnknownPtr(it->second.Get()).Detach();
    return S_OK;
  }
  // Only the name is noted. The plug-in stays in the map, so a later GetPlugin with the same
  // contract still finds it.
  STDMETHODIMP ReleasePlugin(LPCSTR contract) override {
    released.push_back(contract);
    return S_OK;
  }
  STDMETHODIMP ReleaseAllPlugins() override { return S_OK; }
  std::map<std::string, UnknownPtr> plugins;
  std::vector<std::string> released;
};

// One old browser of the fake plug-in: it records the operations called on it, keeps its values,
// window and history, and answers the companions the wrapper asks for.
class FakeOldBrowser final : public NullBrowser,
                             public NullDispatch<YIBrowserHistory>,
                             public NullDispatch<YIBrowserCookies>,
                             public NullDispatch<YIBrowserPrivacy>,
                             public NullDispatch<YIBrowserScroll>,
                             public NullDispatch<YIBrowserFind>,
                             public NullDispatch<YIBrowserCapture> {
 public:
  // The factory is held by a counted pointer, so each living browser adds one to the plug-in's
  // refs.
  explicit FakeOldBrowser(YIBrowserFactory* factory) : factory_(factory) {}

  // Each interface comes from a different base class, so every branch needs its own static_cast to
  // give the right pointer. IUnknown is answered through YIBrowser each time, which keeps the
  // object's COM identity the same whichever interface the question comes through.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // Clearing optionFace makes the view id fail while the browser and value ids still work, which
    // lets a test play a browser without that interface.
    if (iid == IID_IUnknown || iid == __uuidof(YIBrowser) || (iid == kYIBrowserViewId && optionFace) ||
        iid == kYIBrowserValueId)
      *out = static_cast<YIBrowser*>(this);
    else if (iid == __uuidof(YIBrowserHistory) || iid == kYIBrowserHistoryPartId)
      *out = static_cast<YIBrowserHistory*>(this);
    else if (iid == __uuidof(YIBrowserCookies))
      *out = static_cast<YIBrowserCookies*>(this);
    else if (iid == __uuidof(YIBrowserPrivacy))
      *out = static_cast<YIBrowserPrivacy*>(this);
    else if (iid == __uuidof(YIBrowserScroll))
      *out = static_cast<YIBrowserScroll*>(this);
    else if (iid == __uuidof(YIBrowserFind))
      *out = static_cast<YIBrowserFind*>(this);
    else if (iid == __uuidof(YIBrowserCapture) && canCapture)
      *out = static_cast<YIBrowserCapture*>(this);
    else
      return E_NOINTERFACE;
    // Reached only after a match, because the last branch returns early; a refused query therefore
    // leaves the count unchanged.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is copied to a local because refs is gone once the object has deleted itself.
    const ULONG left = --refs;
    if (!left) delete this;
    return left;
  }

  // The operations below put their name and arguments into calls as one line of text, so a test
  // can compare both content and order in one step.
  void Record(std::u16string call) { calls.push_back(std::move(call)); }

  HWND STDMETHODCALLTYPE CreateView(HWND parent, const WCHAR* address, UINT_PTR, UINT_PTR, UINT_PTR) override {
    // The address is turned into a string directly, so it must not be null. The same holds for the
    // other operations that record an address or a name.
    Record(u"CreateView " + std::u16string(address));
    viewParent = parent;
    // The window is a real child of parent, shown at once only if visibleView was set before this
    // call. Calling again replaces the earlier window, which the unique_ptr then destroys.
    view = std::make_unique<tw::testing::TestWindow>(
        tw::testing::TestWindowOptions{.style = DWORD(WS_CHILD | (visibleView ? WS_VISIBLE : 0)), .parent = parent});
    return *view;
  }
  // Closing is only noted: the view window and the object stay until the last reference is
  // released.
  bool STDMETHODCALLTYPE Close() override {
    Record(u"Close");
    return true;
  }
  // The reference in the returned pointer belongs to the caller. GetWindow follows the same rule.
  YIBrowserFactory* STDMETHODCALLTYPE GetFactory() override { return ComPtr<YIBrowserFactory>(factory_).Detach(); }
  // Navigation changes neither location, title nor state; a test that needs a new address must set
  // location itself.
  void STDMETHODCALLTYPE Navigate(const WCHAR* address) override { Record(u"Navigate " + std::u16string(address)); }
  void STDMETHODCALLTYPE NavigateWithPost(const WCHAR* address, const WCHAR* headers, const void* data,
                                          DWORD length) override {
    Record(u"Post " + std::u16string(address));
    postHeaders = headers;
    // The body is copied by length, not up to a terminator, so zero bytes inside the posted data
    // are kept.
    postBody.assign(static_cast<const char*>(data), length);
  }
  void STDMETHODCALLTYPE Refresh(bool complete) override { Record(complete ? u"Refresh complete" : u"Refresh"); }
  void STDMETHODCALLTYPE Stop() override { Record(u"Stop"); }
  void STDMETHODCALLTYPE GoBack() override { Record(u"GoBack"); }
  void STDMETHODCALLTYPE GoForward() override { Record(u"GoForward"); }
  void STDMETHODCALLTYPE ShowFind() override { Record(u"ShowFind"); }
  void STDMETHODCALLTYPE Copy() override { Record(u"Copy"); }
  void STDMETHODCALLTYPE SetFocus() override { Record(u"SetFocus"); }
  IUnknown* STDMETHODCALLTYPE GetWindow() override { return ComPtr<IUnknown>(window).Detach(); }
  // The counted pointer takes a reference to the new window and drops the one to the previous
  // window; passing null just lets go.
  void STDMETHODCALLTYPE SetWindow(IUnknown* next) override { window = ComPtr<IUnknown>(next); }
  void STDMETHODCALLTYPE GetLocationUrl(WCHAR** address) override { *address = CopyStringToYyxAlloc(location); }
  int STDMETHODCALLTYPE GetStateValue1() override { return state; }
  bool STDMETHODCALLTYPE IsNavigationLocked() override { return locked; }
  // The request is recorded but locked keeps its value, so IsNavigationLocked goes on answering
  // what the test has set.
  void STDMETHODCALLTYPE SetNavigationLock(bool lock, bool) override {
    Record(lock ? u"SetNavigationLock true" : u"SetNavigationLock false");
  }
  void STDMETHODCALLTYPE GetTitle(WCHAR** text) override { *text = CopyStringToYyxAlloc(title); }
  void STDMETHODCALLTYPE SetSecurityFlags(int flags, int apply) override {
    // Both numbers are written in call order: flags 3 with apply 1 is recorded as
    // "SetSecurityFlags 3 1".
    Record(tw::WideFormat(u"SetSecurityFlags %d %d", flags, apply));
  }
  void STDMETHODCALLTYPE SetAutoRefresh(int seconds) override { Record(tw::WideFormat(u"SetAutoRefresh %d", seconds)); }
  void STDMETHODCALLTYPE SetZoom(int percent, bool apply) override {
    // The flag is cast to int for the %d format, so 150 with apply true is recorded as "SetZoom
    // 150 1".
    Record(tw::WideFormat(u"SetZoom %d %d", percent, int(apply)));
  }
  void STDMETHODCALLTYPE SetEncoding(const WCHAR* name, bool reload) override {
    // The suffix appears only when a reload is asked for: name "utf-8" gives "SetEncoding utf-8
    // reload" or just "SetEncoding utf-8".
    Record(u"SetEncoding " + std::u16string(name) + (reload ? u" reload" : u""));
  }
  // The text size is kept as a value and not recorded, so tests check textSize, not calls.
  void STDMETHODCALLTYPE SetTextSize(int size) override { textSize = size; }
  int STDMETHODCALLTYPE GetTextSize() override { return textSize; }
  // Only the switch is recorded; the style sheet argument is dropped, so a test cannot check which
  // sheet was given.
  bool STDMETHODCALLTYPE SetUserStyleSheet(bool enable, const WCHAR*) override {
    Record(enable ? u"UserStyle on" : u"UserStyle off");
    return true;
  }
  YIValue* STDMETHODCALLTYPE GetValue(const WCHAR* name) override { return values.GetProperty(name); }
  void STDMETHODCALLTYPE SetValue(const WCHAR* name, YIValue* value) override { values.SetProperty(name, value); }
  // Null until CreateView has run, which is how callers see that there is no page window yet.
  HWND STDMETHODCALLTYPE GetWindowHandle() override { return view ? HWND(*view) : nullptr; }

  // History
  int STDMETHODCALLTYPE GetBackCount() override { return int(back.size()); }
  // The index counts from 0 and must be below GetBackCount, as it is used on the vector directly.
  // In each pair the title comes first and the address second.
  void STDMETHODCALLTYPE GetBackEntry(int index, WCHAR** entryTitle, WCHAR** address) override {
    *entryTitle = CopyStringToYyxAlloc(back[std::size_t(index)].first);
    *address = CopyStringToYyxAlloc(back[std::size_t(index)].second);
  }
  // The forward history is always empty, so a caller that respects the count has no entry to ask
  // for.
  int STDMETHODCALLTYPE GetForwardCount() override { return 0; }
  void STDMETHODCALLTYPE GetForwardEntry(int, WCHAR**, WCHAR**) override {}
  // The step count is recorded and success reported, but back stays as it is: GoBackBy(2) adds
  // "GoBackBy 2" and GetBackCount answers the same as before.
  bool STDMETHODCALLTYPE GoBackBy(int steps) override {
    Record(u"GoBackBy " + tw::WideFormat(u"%d", steps));
    return true;
  }
  bool STDMETHODCALLTYPE GoForwardBy(int steps) override {
    Record(u"GoForwardBy " + tw::WideFormat(u"%d", steps));
    return true;
  }
  HRESULT STDMETHODCALLTYPE SetBackList(int, const WCHAR**, const WCHAR**) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetForwardList(int, const WCHAR**, const WCHAR**) override { return S_OK; }
  void STDMETHODCALLTYPE SetHistoryProvider(IUnknown* provider) override {
    // The provider itself is not kept, only whether one was given, so setting and clearing can be
    // told apart in calls.
    Record(provider ? u"SetHistoryProvider" : u"SetHistoryProvider null");
  }
  // Cookies and privacy
  bool STDMETHODCALLTYPE SetCookiesAllowed(bool allow) override { return cookies = allow, true; }
  bool STDMETHODCALLTYPE AreCookiesAllowed() override { return cookies; }
  bool STDMETHODCALLTYPE SetSessionCookiesAllowed(bool) override { return true; }
  bool STDMETHODCALLTYPE AreSessionCookiesAllowed() override { return true; }
  // The comma operator stores the level first and then answers true. The cookie switch and the
  // scroll operations use the same form.
  bool STDMETHODCALLTYPE SetPrivacyLevel(int level) override { return privacy = level, true; }
  int STDMETHODCALLTYPE GetPrivacyLevel() override { return privacy; }
  // Scroll
  bool STDMETHODCALLTYPE PageUp() override { return Record(u"PageUp"), true; }
  bool STDMETHODCALLTYPE PageDown() override { return Record(u"PageDown"), true; }
  bool STDMETHODCALLTYPE ScrollTop() override { return Record(u"ScrollTop"), true; }
  bool STDMETHODCALLTYPE ScrollBottom() override { return Record(u"ScrollBottom"), true; }
  bool STDMETHODCALLTYPE ScrollLeft() override { return Record(u"ScrollLeft"), true; }
  bool STDMETHODCALLTYPE ScrollRight() override { return Record(u"ScrollRight"), true; }
  // Negative distances keep their sign: -10 and 20 are recorded as "ScrollBy -10 20".
  bool STDMETHODCALLTYPE ScrollBy(int x, int y) override { return Record(tw::WideFormat(u"ScrollBy %d %d", x, y)), true; }
  bool STDMETHODCALLTYPE ScrollTo(int x, int y) override { return Record(tw::WideFormat(u"ScrollTo %d %d", x, y)), true; }
  // Find
  bool STDMETHODCALLTYPE FindFirstBool(const WCHAR*) override { return false; }
  // Of the find operations, only the bool forms of next and previous are recorded. The HRESULT
  // forms answer S_OK without a trace, so a missing "FindNext" in calls may also mean that the
  // other form was used.
  bool STDMETHODCALLTYPE FindNextBool(const WCHAR* text) override { return Record(u"FindNext " + std::u16string(text)), true; }
  bool STDMETHODCALLTYPE FindPreviousBool(const WCHAR* text) override {
    return Record(u"FindPrevious " + std::u16string(text)), true;
  }
  bool STDMETHODCALLTYPE CanFind() override { return true; }
  HRESULT STDMETHODCALLTYPE FindFirst(const WCHAR*, bool*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FindNext(const WCHAR*, bool*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FindPrevious(const WCHAR*, bool*) override { return S_OK; }

  // Capture: the page is plain grey.
  bool STDMETHODCALLTYPE DrawTo(HDC dc, const RECT* bounds, int) override {
    // FillRect does not take over the brush, so it has to be deleted here or each capture would
    // leak a GDI object. A known plain colour lets a test check pixels of the captured picture.
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, bounds, grey);
    DeleteObject(grey);
    return true;
  }

  // The last operations first is not needed: the order is the order of the calls.
  std::vector<std::u16string> calls;
  // Starts at 1: the creator owns the first reference and must release it or pass it on.
  std::atomic<ULONG> refs{1};
  ComPtr<YIBrowserFactory> factory_;
  ComPtr<IUnknown> window;
  std::unique_ptr<tw::testing::TestWindow> view;
  // The parent given to the latest CreateView, kept so that a test can check where the page was
  // placed.
  HWND viewParent = nullptr;
  std::u16string location = u"http://example.test/", title = u"Example";
  int state = 0;  // 2: a blank page that may be reused
  bool locked = false;
  int textSize = 2;
  bool cookies = true;
  // Stays at -1 until SetPrivacyLevel is called or the test changes it, so an untouched browser
  // can be recognised.
  int privacy = -1;
  // When false, the query for YIBrowserCapture fails with E_NOINTERFACE, as for a browser that
  // cannot be captured.
  bool canCapture = true;
  bool optionFace = true;  // answers the option face of the view operations
  bool visibleView = false;  // the page view starts shown
  std::u16string postHeaders;
  std::string postBody;
  // Back entries as title and address, filled by the test; no operation of the browser adds to
  // them.
  std::vector<std::pair<std::u16string, std::u16string>> back;
  YPropertyData values;
};

// The old browser plug-in: a factory of FakeOldBrowser objects with engine settings.
class FakeBrowserPlugin final : public NullDispatch<YIBrowserEngineSettings> {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // One and the same pointer answers all accepted interfaces, which works only while they form a
    // single line of inheritance. With answersSettings false, the settings interface is refused
    // but the plug-in still works as a factory.
    if (iid != IID_IUnknown && iid != __uuidof(YIPlugin) && iid != __uuidof(YIBrowserFactory) &&
        !(iid == __uuidof(YIBrowserEngineSettings) && answersSettings))
      return E_NOINTERFACE;
    *out = static_cast<YIBrowserEngineSettings*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }  // the test owns it
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = CopyStringToYyxAlloc(pluginGuid); }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }
  bool STDMETHODCALLTYPE Reserved11() override { return true; }
  void STDMETHODCALLTYPE GetObjectIid(IID* iid) override { *iid = __uuidof(YIBrowser); }
  bool STDMETHODCALLTYPE CreateInstance(REFIID iid, void** object) override {
    // A refusal returns before anything is made, so made does not grow and *object is left
    // untouched.
    if (!makesBrowsers || iid != __uuidof(YIBrowser)) return false;
    // The new browser starts with one reference, and that one goes to the caller through *object;
    // no further AddRef is needed here.
    auto* browser = new FakeOldBrowser(this);
    // The setting is copied when the browser is made, so changing visibleViews later affects only
    // browsers made after that.
    browser->visibleView = visibleViews;
    made.push_back(browser);
    *object = static_cast<YIBrowser*>(browser);
    return true;
  }
  int STDMETHODCALLTYPE Reserved14() override { return 0; }
  void STDMETHODCALLTYPE GetName(WCHAR** name) override { *name = CopyStringToYyxAlloc(u"Fake"); }
  void STDMETHODCALLTYPE GetEngineGuid(WCHAR** guid) override { *guid = CopyStringToYyxAlloc(engineGuid); }
  bool STDMETHODCALLTYPE IsAvailable() override { return true; }
  bool STDMETHODCALLTYPE SetProxy(int, IUnknown*) override { return false; }
  void STDMETHODCALLTYPE GetProxy(int*, IUnknown**) override {}
  // The flags are kept as given and read back by GetContentPermissions, so a test can check them
  // in globalSecurity or preset them there.
  void STDMETHODCALLTYPE SetContentPermissions(DWORD flags) override { globalSecurity = flags; }
  DWORD STDMETHODCALLTYPE GetContentPermissions() override { return globalSecurity; }
  void STDMETHODCALLTYPE SetInheritSecurity(bool) override {}
  bool STDMETHODCALLTYPE GetInheritSecurity() override { return false; }
  void STDMETHODCALLTYPE SetBlockPopup(bool) override {}
  bool STDMETHODCALLTYPE EngineReserved25() override { return true; }
  bool STDMETHODCALLTYPE GetBlockPopup() override { return false; }
  void STDMETHODCALLTYPE EngineReserved27() override {}
  bool STDMETHODCALLTYPE EngineReserved28() override { return true; }
  void STDMETHODCALLTYPE SetBlockScriptError(bool) override {}
  bool STDMETHODCALLTYPE HasBlockScriptError() override { return false; }
  bool STDMETHODCALLTYPE GetBlockScriptError() override { return false; }
  void STDMETHODCALLTYPE SetBlockAllDialog(bool) override {}
  bool STDMETHODCALLTYPE HasBlockAllDialog() override { return true; }
  bool STDMETHODCALLTYPE GetBlockAllDialog() override { return true; }
  // Counts the calls, so a test can check that exactly one popup was let through for one action.
  bool STDMETHODCALLTYPE AllowNextPopup() override { return ++popupsAllowed, true; }
  bool STDMETHODCALLTYPE IsDownloadDialogOpen() override { return downloading; }
  bool STDMETHODCALLTYPE EngineReserved37() override { return true; }
  bool STDMETHODCALLTYPE EngineReserved38() override { return true; }

  // Starts at 0 because no reference owns the plug-in. The number shows how many are outstanding
  // but does not end the object's life.
  std::atomic<ULONG> refs{0};
  std::u16string pluginGuid = u"{0F0F0F0F-1111-2222-3333-444444444444}";
  std::u16string engineGuid = u"{7522A327-26B5-4034-B065-B941EC37B171}";
  bool makesBrowsers = true;
  bool visibleViews = false;
  bool answersSettings = true;
  bool downloading = true;
  DWORD globalSecurity = 0;
  int popupsAllowed = 0;
  // In order of creation. A pointer here is good only while someone still holds a reference to
  // that browser, since the browser deletes itself on its last Release.
  std::vector<FakeOldBrowser*> made;  // not counted
};

// The old-interface services the browsers reach: the legacy client (through which they find the
// plug-in and the event manager module), EventService, the hidden window and PluginService.
class LegacyBrowserTest : public LegacyServicesTest {
 protected:
  LegacyBrowserTest() {
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    // The hidden window is made before its service is registered, so whoever looks the service up
    // finds the window already there.
    hidden_.CreateHiddenWindow(u"HiddenWindow");
    core_.Add("HiddenWindowService", static_cast<YzIHiddenWindowService*>(&hidden_));
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    // Adopt takes over the reference the factory function returns; an ordinary copy would add a
    // second one that nobody releases.
    plugins_.plugins["eventmanager.yx"] = UnknownPtr::Adopt(CreateEventManagerModule());
    properties_.values[u"app.product.name"] = u"Tarnwick";
    host_ = ComPtr<V2Client>::Adopt(static_cast<V2Client*>(static_cast<YzIPlugin*>(CreateV2Client())));
    // Detach moves the single reference into the raw pointer, so from here on the fixture itself
    // must release client_, which the destructor does.
    client_ = LegacyClient::Make(host_.Get()).Detach();
    // The library is given pointers into client_, so the client must exist before this call and
    // stay until YyxTerminate.
    YyxInit(client_->AsClient(), client_->AsMemory());
    // The plug-in is registered by address under its GUID. As plugin_ is declared before host_, it
    // is destroyed later and outlives the fixture's reference to the host.
    host_->AddPluginForTesting(plugin_.pluginGuid, &plugin_);
  }
  ~LegacyBrowserTest() override {
    // The teardown runs against the order of the setup: first the library, which uses the client,
    // then the client, which was made from the host, and then the host.
    YyxTerminate();
    client_->Release();
    host_.Reset();
    // Lets the event manager module go while the services are still registered in the core.
    plugins_.plugins.clear();
    // The fixture's own services go before the base's core.
    for (const char* name : {"EventService", "HiddenWindowService", "PluginService"}) core_.Remove(name);
  }

  FakeEventService events_;
  FakeHiddenWindowService hidden_;
  BrowserTestPluginService plugins_;
  FakeBrowserPlugin plugin_;
  ComPtr<V2Client> host_;
  LegacyClient* client_ = nullptr;
};


// One tab: its id, its properties and its browser. Setting a different browser announces
// "Tab.Changed" as the tab model does.
class FakeTab final : public tw::ComObject<FakeTab, core_library::testing::NullTab> {
 public:
  // The event service is not counted and must outlive the tab. It may be null, and then SetBrowser
  // changes the browser without an announcement.
  FakeTab(std::u16string id, FakeEventService* events) : id_(std::move(id)), events_(events) {}
  STDMETHODIMP GetId(YzIString** id) override {
    *id = YziString::FromStdString(id_);
    return S_OK;
  }
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override {
    *browser = ComPtr<YzIBrowser>(browser_).Detach();
    return *browser ? S_OK : E_FAIL;
  }
  STDMETHODIMP SetBrowser(YzIBrowser* browser) override {
    // Setting the browser the tab already has changes nothing and fires nothing, so listeners hear
    // only of real changes. This also covers null on a tab without a browser.
    if (browser == browser_.Get()) return S_FALSE;
    // The new browser is stored before the event goes out, so a listener that calls GetBrowser
    // during "Tab.Changed" gets the new one, in keeping with the timing "after".
    browser_ = ComPtr<YzIBrowser>(browser);
    StringPtr id;
    // Clearing the browser is announced as well, but there is no browser to ask for an id, so the
    // pointer stays empty and the conversion falls back on u"".
    if (browser) browser->GetBrowserId(id.Put());
    if (events_)
      events_->Fire(u"Tab.Changed", {{u"event", u"SetBrowser"}, {u"timing", u"after"}, {u"tab-id", id_},
                                     {u"new-browser-id", GetStdStringFromInterface(id.Get(), u"")}});
    return S_OK;
  }
  STDMETHODIMP GetProperty(LPCWSTR key, YzIVariant** value) override {
    auto it = properties.find(key);
    *value = it == properties.end() ? nullptr : VariantPtr(it->second).Detach();
    return *value ? S_OK : E_FAIL;
  }
  STDMETHODIMP SetProperty(LPCWSTR key, YzIVariant* value) override {
    // Replaces an earlier value under the same key. Unlike SetBrowser, this fires no event.
    properties[key] = VariantPtr(value);
    return S_OK;
  }

  std::u16string Text(const std::u16string& key) const {
    auto it = properties.find(key);
    return it == properties.end() ? u"<none>" : CStringToStdString(VariantToCString(it->second.Get()));
  }
  const std::u16string& Id() const { return id_; }
  // A borrowed pointer without an added reference, unlike GetBrowser; it holds only as long as the
  // tab keeps this browser.
  YzIBrowser* Browser() const { return browser_.Get(); }
  std::map<std::u16string, VariantPtr> properties;

 private:
  friend ComObject;
  // Private, so that code outside cannot delete a tab or put one on the stack; the ComObject base
  // reaches it as a friend.
  ~FakeTab() override = default;
  const std::u16string id_;
  FakeEventService* events_;
  ComPtr<YzIBrowser> browser_;
};

using core_library::testing::NullTabController;
using core_library::testing::NullTabGroup;
using core_library::testing::NullTabManager;

// The tab controller's registry of per-tab browser objects, made through the browser source.
class FakeTabController final : public tw::UncountedComObject<NullTabController> {
 public:
  STDMETHODIMP GetTabBrowser(YzITab* tab, IUnknown** object) override {
    // Tabs are matched by pointer, not by id. A tab that has ended is no longer in entries and
    // gives E_INVALIDARG.
    for (const auto& entry : entries)
      if (entry.tab.Get() == tab) {
        *object = UnknownPtr(entry.object).Detach();
        return S_OK;
      }
    return E_INVALIDARG;
  }
  STDMETHODIMP FindTabByBrowserId(LPCWSTR browserId, YzITab** tab) override {
    for (const auto& entry : entries) {
      StringPtr id;
      // The id is asked of the tab's present browser at each search, so the answer follows every
      // SetBrowser. Tabs without a browser are passed over.
      if (entry.tab->Browser() && SUCCEEDED(entry.tab->Browser()->GetBrowserId(id.Put())) &&
          GetStdStringFromInterface(id.Get(), u"") == browserId) {
        *tab = ComPtr<YzITab>(entry.tab.Get()).Detach();
        return S_OK;
      }
    }
    return E_NOINTERFACE;
  }
  STDMETHODIMP CreateTab(YzIStringDictionary* options, YzITab** tab) override {
    // Refusing comes before the options are read, so lastOptions still shows the last request that
    // was not refused.
    if (refuse) return E_FAIL;
    // The options are only noted for the test and not applied to the tab. They are kept even when
    // Open then fails.
    lastOptions = TextsOf(options);
    ComPtr<FakeTab> made = Open();
    if (!made) return E_FAIL;
    *tab = ComPtr<YzITab>(made.Get()).Detach();
    return S_OK;
  }
  // The recently closed entries, when the test gives some.
  STDMETHODIMP GetRecentlyClosedList(YzIArray** out) override {
    if (!recentlyClosed) return E_NOTIMPL;
    *out = ComPtr<YzIArray>(recentlyClosed).Detach();
    return S_OK;
  }
  // A tab with the browser object the source makes for it.
  ComPtr<FakeTab> Open() {
    UnknownPtr object;
    // Without a source, or when the source gives no object, no tab is made and the counter does
    // not move. SetBrowserSource on the manager therefore has to come before the first Open.
    if (!source || FAILED(source->CreateBrowser(object.Put())) || !object) return {};
    // The counter grows only here, so ids run "tab-1", "tab-2" and so on. It does not go back when
    // a tab ends: after tab-2 ends, the next one is tab-3.
    ComPtr<FakeTab> tab(FakeTab::Make(tw::WideFormat(u"tab-%d", ++made), events).Get());
    // Detach and Adopt move the source's reference into the entry without counting it twice. The
    // tab itself has no YzIBrowser yet; it gets one when SetBrowser is called.
    entries.push_back({tab, UnknownPtr::Adopt(object.Detach())});
    return tab;
  }
  // The tab ends: its browser object is ended for good, then the registry lets it go.
  void End(FakeTab* tab) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->tab.Get() != tab) continue;
      // The browser object ends first, while its tab still has its browser and is still
      // registered. An object without the endable interface is simply dropped with the entry.
      if (auto endable = it->object.As<YzIEndableBrowserObject>()) endable->EndForGood();
      // Fires "Tab.Changed" if a browser was set, with the tab still in entries, so listeners can
      // find it. The iterator stays in use across both calls, so neither may add or remove
      // entries.
      tab->SetBrowser(nullptr);
      entries.erase(it);
      // Leaves at once because erase has made the iterator invalid; a tab has just one entry
      // anyway.
      return;
    }
  }
  // Ends the newest tab first and looks at the vector afresh each round, since End shortens it by
  // one.
  void EndAll() {
    while (!entries.empty()) End(entries.back().tab.Get());
  }

  // Holds the tab and its browser object together, so both live at least until End removes the
  // entry.
  struct Entry {
    ComPtr<FakeTab> tab;
    UnknownPtr object;
  };
  std::vector<Entry> entries;
  ComPtr<YzIArray> recentlyClosed;
  ComPtr<YzIBrowserSource> source;
  // Passed to each tab as it is made, so it must be set before Open for that tab to announce its
  // changes.
  FakeEventService* events = nullptr;
  Texts lastOptions;
  bool refuse = false;
  int made = 0;
};

// A tab group with an active and a target tab; the rest of the group is not needed here.
class FakeTabGroup final : public tw::UncountedComObject<NullTabGroup> {
 public:
  // Appends only: the active and target tabs stay as they are, and adding the same tab twice lists
  // it twice.
  STDMETHODIMP AddTab(YzITab* tab) override {
    tabs.push_back(ComPtr<YzITab>(tab));
    return S_OK;
  }
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(tabs.size());
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = ComPtr<YzITab>(active).Detach();
    return *tab ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetTab(INT index, YzITab** tab) override {
    // The sign is checked before the cast, because -1 as size_t would be a huge number and not a
    // recognisably negative one.
    if (index < 0 || std::size_t(index) >= tabs.size()) return E_INVALIDARG;
    *tab = ComPtr<YzITab>(tabs[std::size_t(index)]).Detach();
    return S_OK;
  }
  STDMETHODIMP GetTargetTab(YzITab** tab) override {
    *tab = ComPtr<YzITab>(target).Detach();
    return *tab ? S_OK : E_FAIL;
  }
  STDMETHODIMP SetTargetTab(YzITab* tab) override {
    target = ComPtr<YzITab>(tab);
    return S_OK;
  }

  // Set freely by the test; neither has to be in tabs, and removing a tab from the list does not
  // clear them.
  ComPtr<YzITab> active, target;
  std::vector<ComPtr<YzITab>> tabs;
};

// Keeps no tab list of its own: finding, counting and indexing all read the controller's entries,
// so a tab opened through the controller is known here at once. Which tab and groups are current
// is set separately.
class FakeTabManager final : public tw::UncountedComObject<NullTabManager> {
 public:
  STDMETHODIMP FindTab(LPCWSTR id, YzITab** tab) override {
    for (const auto& entry : controller.entries)
      if (entry.tab->Id() == id) {
        *tab = ComPtr<YzITab>(entry.tab.Get()).Detach();
        return S_OK;
      }
    return E_NOINTERFACE;
  }
  // The tab ends and leaves the current group.
  STDMETHODIMP DeleteTab(YzITab* tab) override {
    // The id is noted first, while the tab is certainly still there to be asked.
    deleted.push_back(TabIdOf(tab));
    // Only the current group's list is cleaned, and only by comparing pointers. The group's own
    // active and target pointers stay untouched.
    if (currentGroup) std::erase_if(currentGroup->tabs, [&](const ComPtr<YzITab>& t) { return t.Get() == tab; });
    // Cleared before the tab ends, so listeners that hear of the browser's removal no longer get
    // this tab as the active one.
    if (active.Get() == tab) active.Reset();
    // The cast holds only because the tabs of this model are made by FakeTabController; any other
    // YzITab must not be passed in.
    controller.End(static_cast<FakeTab*>(tab));
    return S_OK;
  }
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(controller.entries.size());
    return S_OK;
  }
  STDMETHODIMP GetTabAt(INT index, YzITab** tab) override {
    if (index < 0 || std::size_t(index) >= controller.entries.size()) return E_INVALIDARG;
    *tab = ComPtr<YzITab>(controller.entries[std::size_t(index)].tab.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = ComPtr<YzITab>(active.Get()).Detach();
    return *tab ? S_OK : E_FAIL;
  }
  STDMETHODIMP ActivateTab(YzITab* tab) override {
    active = ComPtr<YzITab>(tab);
    // Each activation is logged, even of the tab that is already active, so repeated calls can be
    // counted.
    activated.push_back(TabIdOf(tab));
    return S_OK;
  }
  // As the tab manager does: the current group comes with E_ABORT, since groups are not made here.
  STDMETHODIMP GetCurrentGroup(YzITabGroup** group) override {
    // The group is filled in although the call reports failure, so callers must look at the
    // pointer, not at the HRESULT, and must release the group.
    GetCurrentGroupOrFirst(group);
    return E_ABORT;
  }
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** group) override {
    *group = currentGroup ? ComPtr<YzITabGroup>(static_cast<YzITabGroup*>(currentGroup)).Detach() : nullptr;
    return *group ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetActiveGroup(YzITabGroup** group) override {
    *group = ComPtr<YzITabGroup>(activeGroup).Detach();
    return *group ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetTargetGroup(YzITabGroup** group) override {
    *group = ComPtr<YzITabGroup>(targetGroup).Detach();
    return *group ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = ComPtr<YzITabController>(static_cast<YzITabController*>(&controller)).Detach();
    return S_OK;
  }
  STDMETHODIMP SetBrowserSource(IUnknown* source) override {
    if (!source) return E_INVALIDARG;
    // The source is asked for by interface. An object that lacks YzIBrowserSource is still
    // answered with S_OK but leaves the source empty, and Open then makes no tabs.
    controller.source = UnknownPtr(source).As<YzIBrowserSource>();
    return S_OK;
  }

  static std::u16string TabIdOf(YzITab* tab) {
    StringPtr id;
    if (tab) tab->GetId(id.Put());
    return GetStdStringFromInterface(id.Get(), u"");
  }

  FakeTabController controller;
  ComPtr<YzITab> active;
  ComPtr<YzITabGroup> activeGroup, targetGroup;
  FakeTabGroup* currentGroup = nullptr;  // not counted
  std::vector<std::u16string> activated, deleted;
};

// BrowserManager with one list of (browser, old browser) pairs; it opens browsers through the
// engines registered with it.
class FakeBrowserManager final : public tw::UncountedComObject<YzIBrowserManager, YzIBrowserList> {
 public:
  STDMETHODIMP RegisterEngine(LPCWSTR guid, YzIBrowserEngine* engine) override {
    // A second engine under a GUID already in use is refused and the first one stays; it has to be
    // unregistered before it can be replaced.
    if (!guid || !engine || engines.count(guid)) return E_INVALIDARG;
    engines[guid] = UnknownPtr(engine);
    return S_OK;
  }
  STDMETHODIMP UnregisterEngine(LPCWSTR guid) override { return engines.erase(guid) ? S_OK : E_FAIL; }
  STDMETHODIMP GetEngineGuids(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngine(LPCWSTR, YzIBrowserEngine**) override { return E_NOTIMPL; }
  STDMETHODIMP OpenBrowser(LPCWSTR guid, LPCWSTR address, IUnknown* options, YzIBrowser** browser) override {
    // The requested GUID is only logged, ahead of anything that can fail. The engine that serves
    // the request is chosen by engineFor, so a test can check what was asked for without
    // registering that engine.
    opened.push_back(guid);
    ComPtr<YzIDictionary> dictionary = UnknownPtr(options).As<YzIDictionary>();
    // Cleared for each request, so options from an earlier one cannot be mistaken for this one's
    // when no dictionary is given.
    lastOptions.clear();
    if (dictionary) {
      ComPtr<YzIStringArray> keys;
      dictionary->GetKeys(keys.Put());
      UINT count = 0;
      keys->GetCount(&count);
      for (UINT i = 0; i < count; ++i) {
        StringPtr key;
        UnknownPtr value;
        keys->GetAt(i, key.Put());
        dictionary->GetValue(GetStdStringFromInterface(key.Get(), u"").c_str(), value.Put());
        lastOptions[GetStdStringFromInterface(key.Get(), u"")] = TextOf(value.Get());
      }
    }
    // The count check comes first because operator[] on the map would add an empty entry for an
    // unknown GUID.
    auto engine = engines.count(engineFor) ? engines[engineFor].As<YzIBrowserEngine>() : ComPtr<YzIBrowserEngine>();
    // An engine that reports success but gives no browser counts as a failure too, so each pair
    // holds a browser.
    if (!engine || FAILED(engine->CreateBrowser(address, dictionary.Get(), browser)) || !*browser) return E_FAIL;
    UnknownPtr legacy;
    (*browser)->GetProperty(u"__yibrowser", legacy.Put());
    UnknownPtr object;
    // The old browser travels as an interface inside a variant. If the property is missing or of
    // another kind, object stays empty and the pair is stored without an old browser.
    if (auto variant = legacy.As<YzIVariant>()) variant->GetInterface(object.Put());
    pairs.push_back({ComPtr<YzIBrowser>(*browser), object});
    return S_OK;
  }
  STDMETHODIMP GetBrowserList(YzIBrowserList** list) override {
    *list = ComPtr<YzIBrowserList>(static_cast<YzIBrowserList*>(this)).Detach();
    return S_OK;
  }
  STDMETHODIMP RegisterBrowser(LPCWSTR, YzIBrowser*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterBrowser(LPCWSTR id) override {
    // Logged before the search, so ids that are not in the list show up as well; those are
    // answered with S_FALSE, not with an error.
    removed.push_back(id);
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
      StringPtr own;
      it->browser->GetBrowserId(own.Put());
      if (GetStdStringFromInterface(own.Get(), u"") == id) {
        pairs.erase(it);
        return S_OK;
      }
    }
    return S_FALSE;
  }
  STDMETHODIMP FindBrowser(LPCWSTR id, YzIBrowser** browser) override {
    for (const auto& pair : pairs) {
      StringPtr own;
      pair.browser->GetBrowserId(own.Put());
      if (GetStdStringFromInterface(own.Get(), u"") == id) {
        *browser = ComPtr<YzIBrowser>(pair.browser).Detach();
        return S_OK;
      }
    }
    return E_FAIL;
  }
  STDMETHODIMP GetLegacyBrowser(YzIBrowser* browser, IUnknown** legacy) override {
    for (const auto& pair : pairs)
      if (pair.browser.Get() == browser && pair.legacy) {
        *legacy = UnknownPtr(pair.legacy).Detach();
        return S_OK;
      }
    return E_INVALIDARG;
  }
  STDMETHODIMP GetBrowserOfLegacy(IUnknown* legacy, YzIBrowser** browser) override {
    for (const auto& pair : pairs)
      if (IsSameObject(pair.legacy.Get(), legacy)) {
        *browser = ComPtr<YzIBrowser>(pair.browser).Detach();
        return S_OK;
      }
    return E_INVALIDARG;
  }
  STDMETHODIMP RebindLegacy(IUnknown*, YzIBrowser*) override { return E_NOTIMPL; }

  struct Pair {
    ComPtr<YzIBrowser> browser;
    UnknownPtr legacy;
  };
  std::map<std::u16string, UnknownPtr> engines;
  std::u16string engineFor;  // the engine every request is served by
  std::vector<Pair> pairs;
  std::vector<std::u16string> opened, removed;
  Texts lastOptions;
};

// An old-interface window of a fake tab model, showing the given old browser (or none).
class FakeOldWindow final : public NullDispatch<YIWindow> {
 public:
  // The browser is not counted here, so the test must keep it alive as long as the window is in
  // use.
  explicit FakeOldWindow(YIBrowser* browser = nullptr) : browser_(browser) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(YIWindow)) return E_NOINTERFACE;
    *out = static_cast<YIWindow*>(this);
    return S_OK;
  }
  // Fixed counts: the window belongs to the test and does not delete itself, so references on it
  // mean nothing. That is why QueryInterface can hand out the pointer without calling AddRef.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  YIBrowser* STDMETHODCALLTYPE GetBrowser() override {
    // The caller gets a reference of its own to release. A window without a browser returns null,
    // and there is nothing to count.
    if (browser_) browser_->AddRef();
    return browser_;
  }
  bool STDMETHODCALLTYPE ChangeBrowser(const WCHAR* engine) override {
    // A null engine name is logged as empty text, so the call still leaves an entry. The answer is
    // false in every case, and the window goes on showing the same browser.
    if (changedTo) changedTo->push_back(engine ? engine : u"");
    return false;
  }
  bool STDMETHODCALLTYPE IsReady() override { return true; }
  HWND STDMETHODCALLTYPE GetWindowHandle() override { return nullptr; }
  BOOL STDMETHODCALLTYPE GetRect(RECT*) override { return FALSE; }
  void STDMETHODCALLTYPE GetTitle(WCHAR** title) override { *title = nullptr; }
  void STDMETHODCALLTYPE SetTitle(const WCHAR*) override {}
  IUnknown* STDMETHODCALLTYPE GetParent() override { return nullptr; }
  void STDMETHODCALLTYPE SetParent(IUnknown*) override {}
  BYTE STDMETHODCALLTYPE GetUserFlag() override { return 0; }
  void STDMETHODCALLTYPE SetUserFlag(BYTE) override {}

  // The engines ChangeBrowser is asked for go to the test's list, when it gives one.
  std::vector<std::u16string>* changedTo = nullptr;

 private:
  YIBrowser* browser_;  // the test's
};

}  // namespace legacy_testing
