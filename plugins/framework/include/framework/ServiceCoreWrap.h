// A plug-in's way to the core: lookups of services and built-in plug-ins by contract, the makers
// of the core's value objects, and the registration of listeners and actions, which the wrapper
// remembers so that ReleaseAll removes every one of them when the client finalizes. Used on the
// UI thread only and within one module; it takes no locks. Failures give the empty result.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "framework/EventObjects.h"

// Names alone are enough here because the interface handles these types only through pointers and
// ComPtr results. Code that calls one of them must include its full definition. The types used
// below but not declared here, such as YzIEventService and YzIVariant, have to come in through the
// includes above.
class IHTMLDocument2;
class IStream;
class IWebBrowser2;
class IYzIStringDictionaryWrap;
class IYzITabManagerWrap;
class YzIActionManager;
class YzIBasicToolBarManager;
class YzIBookmarkManagerV3;
class YzIBrowser;
class YzIBrowserList;
class YzIBrowserManager;
class YzICabinetManager;
class YzIClientWidgetFactory;
class YzIDirectoryService;
class YzIFaviconManagerV3;
class YzIGraphicResourceService;
class YzIGraphicsService;
class YzIHistoryManager;
class YzIInputHandler;
class YzIMigemoSearch;
class YzIPageDataManager;
class YzISearchHistoryManager;
class YzISearchManager;
class YzITab;
class YzITabController;
class YzITabGroup;
class YzITabManager;
class YzITranslatorService;
class YzIUriAction;
class YzIUserAgentManager;
class YzIWidgetService;
class YzIWindowOrderManager;
class YzIWindowService;
class YzIXmlElement;
class YzIXmlService;
class YzIXmlWidgetWindow;
class YzIXmlWidgetManager;
class YzIXmlWidgetPopup;

// What OpenTab asks of the tab controller; the tri-states are 1 (true), 0 (false) or 2 (left
// to the controller's default).
struct TOpenTabOptions {
  // An options object with only this set asks for a new tab and leaves all three tri-states to the
  // controller.
  std::u16string Uri;
  bool KeepGroup = false;
  bool GroupById = false;
  INT GroupKey = 0;
  std::u16string GroupId;
  bool NewTab = true;
  // A BYTE and not a bool, since a third value is needed. Assigning a bool works, as true converts
  // to 1 and false to 0, but the default can then only be had by leaving the 2 in place.
  BYTE Activate = 2;
  BYTE ReuseBlank = 2;
  BYTE NoBrowser = 2;
  std::u16string BrowserGuid;
  std::u16string PostData;
  std::u16string TabGuid;
  std::u16string FromTabGuid;
  std::u16string Individual;
};

// The operations in the interface's slot order (3 onwards, after IUnknown's three). An operation
// that fails gives the empty interface, empty text, false or 0; only slots 3 and 4 answer an
// HRESULT. Operations given an empty tab, browser or group do nothing and give the empty result.
class IServiceCoreWrap : public IUnknown {
 public:
  // Lookups and the finalizing flag.
  STDMETHOD(GetService)(LPCSTR contract, REFIID iid, void** out) = 0;
  // The interface id must belong to the type that `out` really points to; the void** keeps the
  // compiler from checking it. Position matters too: GetService is slot 3, this is 4 and
  // GetFinalizing is 5, so a line inserted or moved shifts every later slot, and each module that
  // calls through the interface must be rebuilt.
  STDMETHOD(GetPlugin)(LPCSTR contract, REFIID iid, void** out) = 0;
  STDMETHOD_(bool, GetFinalizing)() = 0;
  STDMETHOD_(void, SetFinalizing)(bool finalizing) = 0;
  // Services and built-in plug-ins.
  STDMETHOD_(void, GetPluginService)(YzIPluginService** out) = 0;
  // No HRESULT comes back from here on, so a failed lookup shows only as a null pointer; test it
  // before calling through it. By COM's rule an interface handed out carries a reference that the
  // caller releases.
  STDMETHOD_(void, GetGraphicsService)(YzIGraphicsService** out) = 0;
  STDMETHOD_(void, GetFactoryService)(YzIFactoryService** out) = 0;
  STDMETHOD_(void, GetWindowService)(YzIWindowService** out) = 0;
  STDMETHOD_(void, GetEventService)(YzIEventService** out) = 0;
  STDMETHOD_(void, GetPropertyService)(YzIPropertyService** out) = 0;
  STDMETHOD_(void, GetGraphicResourceService)(YzIGraphicResourceService** out) = 0;
  STDMETHOD_(void, GetWidgetService)(YzIWidgetService** out) = 0;
  STDMETHOD_(void, GetTranslatorService)(YzITranslatorService** out) = 0;
  STDMETHOD_(void, GetGlobalStorageService)(YzIGlobalStorageService** out) = 0;
  STDMETHOD_(void, GetActionManager)(YzIActionManager** out) = 0;
  STDMETHOD_(void, GetTabManager)(YzITabManager** out) = 0;
  STDMETHOD_(void, GetBrowserManager)(YzIBrowserManager** out) = 0;
  STDMETHOD_(void, GetPageDataManager)(YzIPageDataManager** out) = 0;
  STDMETHOD_(void, GetBookmarkManagerV3)(YzIBookmarkManagerV3** out) = 0;
  STDMETHOD_(void, GetXmlWidgetManager)(YzIXmlWidgetManager** out) = 0;
  STDMETHOD_(void, GetUriAction)(YzIUriAction** out) = 0;
  STDMETHOD_(void, GetFaviconManagerV3)(YzIFaviconManagerV3** out) = 0;
  STDMETHOD_(void, GetHistoryManager)(YzIHistoryManager** out) = 0;
  STDMETHOD_(void, GetSearchManager)(YzISearchManager** out) = 0;
  STDMETHOD_(void, GetSearchHistoryManager)(YzISearchHistoryManager** out) = 0;
  STDMETHOD_(void, GetWindowOrderManager)(YzIWindowOrderManager** out) = 0;
  STDMETHOD_(void, GetBasicToolBarManager)(YzIBasicToolBarManager** out) = 0;
  STDMETHOD_(void, GetUserAgentManager)(YzIUserAgentManager** out) = 0;
  STDMETHOD_(void, GetXmlWidgetPopup)(YzIXmlWidgetPopup** out) = 0;
  // Not another form of GetBrowserManager: that one gives YzIBrowserManager, this one
  // YzIBrowserList.
  STDMETHOD_(void, GetBrowserManagerObject)(YzIBrowserList** out) = 0;
  STDMETHOD_(void, GetTabController)(YzITabController** out) = 0;
  // Builders and value objects.
  STDMETHOD_(void, GetStringBuilder)(YzIStringBuilder** out) = 0;
  STDMETHOD_(void, GetVariantBuilder)(YzIVariantBuilder** out) = 0;
  STDMETHOD_(void, GetHandleBuilder)(YzIHandleBuilder** out) = 0;
  STDMETHOD_(void, GetInputHandler)(YzIInputHandler** out) = 0;
  STDMETHOD_(void, GetDirectoryService)(YzIDirectoryService** out) = 0;
  STDMETHOD_(void, GetXmlService)(YzIXmlService** out) = 0;
  // The contract is wide text here, while GetService and GetPlugin take narrow text. The result is
  // a bare IUnknown, so the caller queries it for the interface it needs.
  STDMETHOD_(void, CreateObject)(LPCWSTR contract, IUnknown** out) = 0;
  // No length is passed, so the text ends at its first null character.
  STDMETHOD_(void, CreateString)(LPCWSTR text, YzIString** out) = 0;
  STDMETHOD_(void, CreateStringDictionary)(YzIStringDictionary** out) = 0;
  STDMETHOD_(void, CreateDictionary)(YzIDictionary** out) = 0;
  STDMETHOD_(void, CreateLocalDictionary)(YzIDictionary** out) = 0;
  STDMETHOD_(void, CreateArray)(YzIArray** out) = 0;
  STDMETHOD_(void, CreateStringArray)(YzIStringArray** out) = 0;
  STDMETHOD_(HWND, GetMainWindowHandle)() = 0;
  // Tabs and browsers.
  STDMETHOD_(void, GetActiveTab)(YzITab** out) = 0;
  // Empty results can be passed straight on: with no active tab, GetActiveTab gives null,
  // GetTabBrowser given that null gives a null browser, and GetBrowserUri of that gives empty
  // text. One test at the end of such a chain is enough.
  STDMETHOD_(void, GetActiveBrowser)(YzIBrowser** out) = 0;
  STDMETHOD_(void, GetCurrentGroup)(YzITabGroup** out) = 0;
  // Standard strings cross this interface by value, which works only while caller and wrapper
  // share one standard library and heap; hence the rule that a wrapper stays within one module.
  STDMETHOD_(std::u16string, GetCurrentGroupId)() = 0;
  STDMETHOD_(void, GetTabBrowser)(YzITab* tab, YzIBrowser** out) = 0;
  // Gives the tab as a plain IUnknown. FindTabOfBrowser returns it typed, and GetTabOfBrowser
  // hands it out through a pointer.
  STDMETHOD_(UnknownPtr, FindTabOfBrowserObject)(YzIBrowser* browser) = 0;
  // IWebBrowser2 and IHTMLDocument2 are the Internet Explorer engine's interfaces, so a caller
  // must be ready for an empty result; GetActiveEngineKind tells which kind of engine the active
  // browser has.
  STDMETHOD_(void, GetActiveWebBrowser2)(IWebBrowser2** out) = 0;
  STDMETHOD_(void, GetActiveHTMLDocument)(IHTMLDocument2** out) = 0;
  STDMETHOD_(void, GetWebBrowser2)(YzIBrowser* browser, IWebBrowser2** out) = 0;
  STDMETHOD_(void, GetHTMLDocument)(YzIBrowser* browser, IHTMLDocument2** out) = 0;
  STDMETHOD_(std::u16string, GetActiveUri)() = 0;
  STDMETHOD_(std::u16string, GetActiveTitle)() = 0;
  STDMETHOD_(std::u16string, GetBrowserUri)(YzIBrowser* browser) = 0;
  STDMETHOD_(std::u16string, GetBrowserTitle)(YzIBrowser* browser) = 0;
  STDMETHOD_(std::u16string, GetTabUri)(YzITab* tab) = 0;
  STDMETHOD_(std::u16string, GetTabTitle)(YzITab* tab) = 0;
  STDMETHOD_(std::u16string, GetAccountUserName)() = 0;
  // The password as the bookmark store keeps it (its protected form).
  STDMETHOD_(std::u16string, GetAccountPassword)() = 0;
  // The name comes before the browser here, but after it in SetBrowserProperty.
  STDMETHOD_(std::u16string, GetBrowserProperty)(LPCWSTR name, YzIBrowser* browser) = 0;
  STDMETHOD_(void, SetBrowserProperty)(YzIBrowser* browser, LPCWSTR name, LPCWSTR value) = 0;
  STDMETHOD_(void, GetBackHistory)(YzIBrowser* browser, std::vector<std::u16string>& list) = 0;
  // An empty interface marks a failure here. The typed readers below cannot show one: their empty
  // text, false or 0 may just as well be the stored value.
  STDMETHOD_(void, GetTabPropertyValue)(YzITab* tab, LPCWSTR name, YzIVariant** out) = 0;
  STDMETHOD_(std::u16string, GetTabProperty)(YzITab* tab, LPCWSTR name) = 0;
  STDMETHOD_(bool, GetTabPropertyBool)(YzITab* tab, LPCWSTR name) = 0;
  // Holds values beyond an INT, such as 2147483648; narrowing the result to INT would lose them.
  STDMETHOD_(LONGLONG, GetTabPropertyInt64)(YzITab* tab, LPCWSTR name) = 0;
  STDMETHOD_(void, SetTabProperty)(YzITab* tab, LPCWSTR name, LPCWSTR value) = 0;
  STDMETHOD_(void, SetTabPropertyBool)(YzITab* tab, LPCWSTR name, bool value) = 0;
  STDMETHOD_(bool, IsAccountConnected)() = 0;
  STDMETHOD_(bool, IsConnectServiceEnabled)() = 0;
  STDMETHOD_(std::u16string, GetSkinImagePath)(LPCWSTR url) = 0;
  STDMETHOD_(void, FireAccountLogin)() = 0;
  // Opening tabs.
  // Tri-state options: 1 writes "true", 0 "false", any other value leaves the option out.
  STDMETHOD_(void, NewTabIn)(YzITab* tab, bool copySecurity, YzITab** newTab) = 0;
  STDMETHOD_(void, FindReusableBlankTab)(YzITab** out) = 0;
  STDMETHOD_(void, OpenUriInNewTab)(LPCWSTR uri, LPCWSTR postData) = 0;
  // With Activate 1, ReuseBlank 0 and NoBrowser 2, the first option is written as "true", the
  // second as "false" and the third is not written at all.
  STDMETHOD_(void, OpenTab)(const TOpenTabOptions& options, BYTE effectKeyboard, YzITab** out) = 0;
  STDMETHOD_(void, OpenTabEx)(const TOpenTabOptions& options, YzITab** out) = 0;
  // Its two flags are plain bools, so both are always decided by the caller; to leave either to
  // the controller's default, use OpenTab with the value 2.
  STDMETHOD_(void, OpenUri)(LPCWSTR uri, LPCWSTR individual, bool activate, bool reuseBlank, YzITab** out) = 0;
  // Settings.
  STDMETHOD_(bool, GetPropertyBool)(LPCWSTR key, bool defaultValue) = 0;
  STDMETHOD_(void, SetPropertyBool)(LPCWSTR key, bool value) = 0;
  STDMETHOD_(std::u16string, GetProperty)(LPCWSTR key, LPCWSTR defaultValue) = 0;
  STDMETHOD_(void, SetProperty)(LPCWSTR key, LPCWSTR value) = 0;
  STDMETHOD_(INT, GetPropertyInt)(LPCWSTR key, INT defaultValue) = 0;
  STDMETHOD_(void, SetPropertyInt)(LPCWSTR key, INT value) = 0;
  // Same parameters as SetProperty, so the compiler will not notice one being called in place of
  // the other.
  STDMETHOD_(void, SetProperty2)(LPCWSTR key, LPCWSTR value) = 0;
  STDMETHOD_(void, RemoveProperty)(LPCWSTR key) = 0;
  // Choose the prefix with its delimiter: "tab" also begins "tabs.count", while "tab." does not.
  // Empty text is a prefix of every key.
  STDMETHOD_(void, RemovePropertiesByPrefix)(LPCWSTR prefix) = 0;
  STDMETHOD_(std::u16string, GetGroupProperty)(YzITabGroup* group, LPCWSTR name) = 0;
  // Reports whether it succeeded, which SetTabProperty and SetBrowserProperty do not.
  STDMETHOD_(bool, SetGroupProperty)(YzITabGroup* group, LPCWSTR name, LPCWSTR value) = 0;
  // The bool is all that comes back. For the value a script produces, use ExecuteScript of
  // IWebkitScriptManager, which waits for it.
  STDMETHOD_(bool, ExecuteJavascript)(YzIBrowser* browser, LPCWSTR code, LPCWSTR scriptId, bool forceEnable) = 0;
  STDMETHOD_(void, GetCabinetManager)(YzICabinetManager** out) = 0;
  STDMETHOD_(void, GetClientWidgetFactory)(YzIClientWidgetFactory** out) = 0;
  STDMETHOD_(void, GetMigemoSearch)(YzIMigemoSearch** out) = 0;
  // The main window and its widgets.
  STDMETHOD_(void, GetWidgetRect)(LPCWSTR id, INT reserved, RECT* rect) = 0;
  // Empty text can mean a missing attribute as well as an empty one.
  STDMETHOD_(std::u16string, GetElementAttribute)(YzIXmlElement* element, LPCWSTR name) = 0;
  STDMETHOD_(void, FindWidgetWindow)(LPCWSTR name, IUnknown** out) = 0;
  STDMETHOD_(void, FindXmlWidgetWindow)(LPCWSTR name, YzIXmlWidgetWindow** out) = 0;
  STDMETHOD_(void, GetWidgetWindowRoot)(LPCWSTR name, IUnknown** out) = 0;
  STDMETHOD_(void, GetWidgetWindowElement)(LPCWSTR name, IUnknown** out) = 0;
  STDMETHOD_(std::u16string, FindElementIdByAttribute)(LPCWSTR name, LPCWSTR value) = 0;
  STDMETHOD_(void, GetVaultLinkImage)(IStream** out) = 0;
  STDMETHOD_(void, GetGlobalStorageStream)(LPCWSTR name, IStream** out) = 0;
  STDMETHOD_(bool, IsMainWindowCaptionless)() = 0;
  STDMETHOD_(bool, IsFullScreenToolbarPinned)() = 0;
  // The bool tells whether the rectangle may be used. GetWidgetRect and the browser-area
  // operations have no such answer, so set the RECT to a known value before calling those.
  STDMETHOD_(bool, GetMainWindowRect)(RECT* rect) = 0;
  STDMETHOD_(INT, GetLanguageId)() = 0;
  STDMETHOD_(std::u16string, GetActiveSelectedText)() = 0;
  STDMETHOD_(std::u16string, GetRelocateUrl)(INT id) = 0;
  // Engines (0 no browser, 1 Chromium, 2 another engine) and windows.
  STDMETHOD_(INT, GetBrowserEngineKind)(YzIBrowser* browser) = 0;
  // Compare with 1 to find a Chromium tab; a test for nonzero also accepts 2, the other engine. 0
  // covers an empty tab too.
  STDMETHOD_(INT, GetTabEngineKind)(YzITab* tab) = 0;
  STDMETHOD_(INT, GetActiveEngineKind)() = 0;
  // Directories.
  STDMETHOD_(std::u16string, GetDirectory)(LPCWSTR key, bool withSeparator) = 0;
  // Unlike GetDirectory, the folder operations from here on have no separator flag, so do not
  // append a file name without seeing to the delimiter.
  STDMETHOD_(std::u16string, GetUserSettingDir)() = 0;
  STDMETHOD_(std::u16string, GetTabFilePath)() = 0;
  STDMETHOD_(std::u16string, GetBookmarkFilePath)() = 0;
  STDMETHOD_(std::u16string, GetPluginsDir)() = 0;
  STDMETHOD_(std::u16string, GetLangsDir)() = 0;
  STDMETHOD_(std::u16string, GetSoundsDir)() = 0;
  STDMETHOD_(std::u16string, GetModulesDir)() = 0;
  STDMETHOD_(std::u16string, GetExecDir)() = 0;
  STDMETHOD_(std::u16string, GetScriptsDir)() = 0;
  STDMETHOD_(std::u16string, GetCurrentSkinDir)() = 0;
  STDMETHOD_(std::u16string, GetDefaultSkinDir)() = 0;
  // Window handles have 32 significant bits even in a 64-bit process, so an INT can carry one.
  // Sign-extend it when turning it back into an HWND; 0 means no window.
  STDMETHOD_(INT, GetBrowserWindowHandle)(YzIBrowser* browser) = 0;
  STDMETHOD_(INT, GetTabWindowHandle)(YzITab* tab) = 0;
  STDMETHOD_(INT, GetActiveWindowHandle)() = 0;
  STDMETHOD_(void, GetBrowserAreaRect)(RECT* rect) = 0;
  STDMETHOD_(void, GetBrowserAreaRect2)(RECT* rect) = 0;
  STDMETHOD_(void, GetBrowserAreaScreenRect)(RECT* rect) = 0;
  STDMETHOD_(std::u16string, GetLocaleDisplayName)() = 0;
  STDMETHOD_(std::u16string, Translate)(LPCWSTR key, YzITranslatorService* translator) = 0;
  // Events and actions.
  STDMETHOD_(void, AddEventListener)(bool synchronous, LPCWSTR eventId, YzIEventListener* listener) = 0;
  // Remove a listener through the wrapper that added it, with the same event id. Removed behind
  // its back, the listener would stay in the wrapper's records until ReleaseAll.
  STDMETHOD_(void, RemoveEventListener)(LPCWSTR eventId, YzIEventListener* listener) = 0;
  STDMETHOD_(void, AddStandardEventListener)(bool synchronous, INT index, YzIEventListener* listener) = 0;
  STDMETHOD_(void, RemoveStandardEventListener)(INT index, YzIEventListener* listener) = 0;
  // The listener handed out is the caller's key for removing it, also when adding failed.
  STDMETHOD_(void, AddEventHandler)(bool synchronous, LPCWSTR eventId, YzIEventListener** listener,
                                    bool listenerSynchronous, TEventHandler handler) = 0;
  // `synchronous` belongs to the registration, as in AddEventListener, and `listenerSynchronous`
  // to the listener made for the procedure. Whatever the procedure refers to must live until the
  // listener is removed.
  STDMETHOD_(void, AddEventHandlerProc)(bool synchronous, LPCWSTR eventId, YzIEventListener** listener,
                                        bool listenerSynchronous, TEventHandler procedure) = 0;
  STDMETHOD_(void, AddStandardEventHandler)(bool synchronous, INT index, YzIEventListener** listener,
                                            bool listenerSynchronous, TEventHandler handler) = 0;
  STDMETHOD_(void, AddStandardEventHandlerProc)(bool synchronous, INT index, YzIEventListener** listener,
                                                bool listenerSynchronous, TEventHandler procedure) = 0;
  STDMETHOD_(void, RegisterAction)(LPCWSTR name, YzIAction* action) = 0;
  // The name alone is the key, both for action objects and for handlers registered as actions.
  STDMETHOD_(void, UnregisterAction)(LPCWSTR name) = 0;
  STDMETHOD_(void, RegisterActionHandler)(LPCWSTR name, TActionHandler handler) = 0;
  STDMETHOD_(void, RegisterActionHandlerProc)(LPCWSTR name, TActionHandler procedure) = 0;
  // Call it while the objects that the handlers refer to still exist. It also breaks the reference
  // cycle that arises when a client holds the wrapper and a registered handler holds the client.
  STDMETHOD_(void, ReleaseAll)() = 0;
  // The framework's wrappers of the tab model and of an event's parameters.
  STDMETHOD_(ComPtr<IYzITabManagerWrap>, GetTabManagerWrap)() = 0;
  STDMETHOD_(ComPtr<IYzITabManagerWrap>, GetFilteredTabManagerWrap)() = 0;
  STDMETHOD_(ComPtr<IYzITabManagerWrap>, GetFilteredTabManagerWrapEx)() = 0;
  STDMETHOD_(ComPtr<YzITab>, FindTabOfBrowser)(YzIBrowser* browser) = 0;
  STDMETHOD_(void, FindTabByKey)(INT key, YzITab** out) = 0;
  STDMETHOD_(void, CreateVariantString)(LPCWSTR text, YzIVariant** out) = 0;
  STDMETHOD_(void, CreateVariantBool)(bool value, YzIVariant** out) = 0;
  STDMETHOD_(void, CreateVariantInt64)(LONGLONG value, YzIVariant** out) = 0;
  STDMETHOD_(std::u16string, GetBrowserEngineId)(YzIBrowser* browser) = 0;
  // Despite its name it takes a tab, not a browser.
  STDMETHOD_(UnknownPtr, FindTabOfBrowser2)(YzITab* tab) = 0;
  // Navigation and security.
  STDMETHOD_(void, NavigateTab)(YzITab* tab, LPCWSTR uri) = 0;
  // False is also the answer for an empty tab, so it does not prove that there is a tab free to
  // navigate.
  STDMETHOD_(bool, IsNavigationLocked)(YzITab* tab) = 0;
  STDMETHOD_(bool, IsBrowserNavigationLocked)(YzIBrowser* browser) = 0;
  STDMETHOD_(bool, SetBrowserSecurity)(YzIBrowser* browser, UINT level) = 0;
  STDMETHOD_(bool, SetSecurity)(YzITab* tab, UINT level) = 0;
  // Read `level` only when the result is true. It is signed here but unsigned in SetSecurity, so
  // convert before comparing the two.
  STDMETHOD_(bool, GetSecurity)(YzITab* tab, INT* level) = 0;
  STDMETHOD_(void, ResetSecurity)(YzITab* tab, bool notify) = 0;
  STDMETHOD_(void, FocusBrowser)(YzIBrowser* browser) = 0;
  // Activates the tab unless it is the active tab already.
  STDMETHOD_(void, ActivateTab)(YzITab* tab) = 0;
  STDMETHOD_(void, OpenUriFromBrowser)(LPCWSTR uri, LPCWSTR browserGuid, YzITab** out, INT securityLevel) = 0;
  // Browser ids come in two forms: a number here and in GetTabByBrowserId, text in GetBrowserId
  // and GetTabIdOfBrowserId.
  STDMETHOD_(void, GetBrowserById)(INT id, YzIBrowser** out) = 0;
  STDMETHOD_(void, GetTabByBrowserId)(INT id, YzITab** out) = 0;
  STDMETHOD_(void, GetTabOfBrowser)(YzIBrowser* browser, YzITab** out) = 0;
  STDMETHOD_(void, FindBrowser)(LPCWSTR text, YzIBrowser** out) = 0;
  STDMETHOD_(void, FindTabBrowser)(LPCWSTR tabId, YzIBrowser** out) = 0;
  STDMETHOD_(void, FindTab)(LPCWSTR tabId, YzITab** out) = 0;
  STDMETHOD_(std::u16string, GetBrowserGuidForUri)(LPCWSTR uri) = 0;
  STDMETHOD_(std::u16string, GetItemId)(IUnknown* item) = 0;
  STDMETHOD_(std::u16string, GetTabIdOfBrowserId)(LPCWSTR browserId) = 0;
  STDMETHOD_(std::u16string, GetGroupId)(YzITabGroup* group) = 0;
  STDMETHOD_(void, GetLinkedObject)(IUnknown* object, IUnknown** out) = 0;
  STDMETHOD_(std::u16string, GetBrowserId)(YzIBrowser* browser) = 0;
  // Closes the tab, with the tab controller locked for plug-ins while it does when `lock` is set.
  STDMETHOD_(void, CloseTabLocked)(YzITab* tab, bool lock) = 0;
  STDMETHOD_(ComPtr<IYzIStringDictionaryWrap>, GetEventParameters)(YzIEvent* event) = 0;
  STDMETHOD_(std::u16string, GetProductName)() = 0;
  STDMETHOD_(bool, IsTabControllerMode2)() = 0;
  STDMETHOD_(void, RefreshTabController)() = 0;
  STDMETHOD_(void, CreateHandleValue)(INT handle, YzIHandle** out) = 0;
  STDMETHOD_(void, PostToBrowser)(YzIBrowser* browser, LPCWSTR uri, LPCWSTR postData) = 0;
  STDMETHOD_(void, LoadXmlResource)(LPCWSTR url, YzIXmlElement** out) = 0;
  STDMETHOD_(std::u16string, GetChromiumUserAgentBase)() = 0;
  STDMETHOD_(bool, IsSiteUpdatesPage)(LPCWSTR uri) = 0;
  // The two lists run in parallel, each value belonging to the name at the same index, so give
  // both the same length: names {"id", "uri"} go with values {"7", "about:blank"}.
  STDMETHOD_(void, FireEventWithArgs)(LPCWSTR eventId, const std::vector<std::u16string>& names,
                                      const std::vector<std::u16string>& values) = 0;
  // 0 when it fails or there is no browser, so test it before dividing by it.
  STDMETHOD_(INT, GetZoomRatio)(YzIBrowser* browser) = 0;
  // An empty group gives false as well; code that must treat private groups differently should
  // first make sure it has a group.
  STDMETHOD_(bool, IsPrivateGroup)(YzITabGroup* group) = 0;
  STDMETHOD_(void, IncrementPropertyInt)(LPCWSTR key) = 0;
};
// Ties the id to the type for QueryInterface. By COM's rule an id stands for one fixed slot
// layout, so a changed layout calls for a new id.
TW_DECLARE_INTERFACE_ID(IServiceCoreWrap, "BDF095B8-CCCA-4F86-A577-1723BD8C9A27")

// The wrapper over the service core a plug-in was made with. With `useEventDelayTask` the
// wrapper keeps a delay task (interval 1 ms) that every listener it makes queues off-thread
// events to. Made on the UI thread.
ComPtr<IServiceCoreWrap> CreateServiceCoreWrap(YzIServiceCore* serviceCore, bool useEventDelayTask);

// What the wrapper has registered and not yet removed; for tests.
struct TServiceCoreWrapRecords {
  // Goes up with listeners added through the wrapper and back down as they are removed; after
  // ReleaseAll both counts should be 0.
  std::size_t Events = 0;
  std::size_t Actions = 0;
  bool HasEventDelayTask = false;
};
// Returned by value, so the counts are a snapshot that later registrations do not change.
TServiceCoreWrapRecords RecordsOf(IServiceCoreWrap* wrap);
