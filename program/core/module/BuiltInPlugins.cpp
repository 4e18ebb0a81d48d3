/*
 * Maps contract strings to factory functions and publishes that map through two exported C
 * functions. kPluginRows is the fixed source; the first call to Table turns it into a PluginTable
 * holding the full contracts, a pointer list for enumeration and a hash map for lookup.
 * EnumPlugins hands out the list, and GetPlugin finds a factory and runs it, so each successful
 * call makes its own object. Nothing is created while the table is being built, only when a
 * contract is asked for.
 */
#include "BuiltInPlugins.h"

#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "CoreLookup.h"
#include "EventReflector.h"
#include "WindowOrderManager.h"
#include "XmlWidgetPopup.h"
#include "core_library/Contract.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/HResultGuard.h"
#include "core_library/YzIDirectoryService.h"

// Factories of the built-in plug-ins: a new object with one reference, or null when it could not
// be allocated.
IUnknown* CreateDirectoryBuilder();
// These declarations stand outside the unnamed namespace because the functions are defined
// elsewhere; inside it they would name different functions with internal linkage.
IUnknown* CreateIniProfile();
IUnknown* CreateExtensionManager();
IUnknown* CreateThemeManager();
IUnknown* CreateXmlWidgetManager();
IUnknown* CreateClient();
IUnknown* CreateClientProfile();
IUnknown* CreateClientWidgetFactory();
IUnknown* CreateAssociationManager();
IUnknown* CreateLicenseDialog();
IUnknown* CreateChromiumEngine();
IUnknown* CreateTabManager();
IUnknown* CreateBrowserManager();
IUnknown* CreateBrowserAreaWidget();
IUnknown* CreateTabBarWidget();
IUnknown* CreateFullScreenAddressBar();
IUnknown* CreateConfirmDialogPlugin();
IUnknown* CreateAboutDialog();
IUnknown* CreateClipboardViewer();
IUnknown* CreatePageDataManager();
IUnknown* CreateHistoryManager();
IUnknown* CreateImporterPlugin();
IUnknown* CreateFaviconManagerV3();
IUnknown* CreateDockManager();
IUnknown* CreateUpdateDialog();
IUnknown* CreateActionManager();
IUnknown* CreateActionImpl();
IUnknown* CreateBookmarkManagerV3();
IUnknown* CreateUriHistoryManager();
IUnknown* CreatePortalFieldPlugin();
IUnknown* CreatePortalFieldWidget();
IUnknown* CreateUserAgentManager();
IUnknown* CreateUriAction();
IUnknown* CreateSuggestPlugin();
IUnknown* CreateUserAgentPlugin();
IUnknown* CreateBookmarkDialog();
IUnknown* CreateBookmarkBar();
IUnknown* CreateOmbrixPass();
IUnknown* CreateInputHandler();
IUnknown* CreateSearchManager();
IUnknown* CreateSearchEngineManager();
IUnknown* CreateSearchHistoryManager();
IUnknown* CreateOptionDialog();
IUnknown* CreateHeadlineOptionDialog();
IUnknown* CreateBasicToolBarManager();
IUnknown* CreateCabinetManager();
IUnknown* CreateRssManager();
IUnknown* CreateSiteUpdatesManager();
IUnknown* CreateCabinetBarWidget();
IUnknown* CreateEditWidget();
IUnknown* CreateForwardBackButton();
IUnknown* CreateRefreshStopButton();
IUnknown* CreateStatusTextBar();
IUnknown* CreateActionBarWidget();
IUnknown* CreateAddressButtonWidget();
IUnknown* CreateAddressManager();
IUnknown* CreatePopupFrameManager();
IUnknown* CreatePanelWidget();
IUnknown* CreateMenuBarWidget();
IUnknown* CreateSecurityStatusItem();
IUnknown* CreateInformationBarWidget();
IUnknown* CreateChromiumExtensionBarWidget();
IUnknown* CreateTasktrayPlugin();

namespace {

// Detach gives up the smart pointer's reference without releasing it, so the caller owns it. The
// cast names one interface as the path to IUnknown, which stays unambiguous if the class has
// several interface bases; a null pointer passes through as null.
IUnknown* CreateXmlWidgetPopup() {
  return static_cast<YzIXmlWidgetPopup*>(popup::XmlWidgetPopup::Create().Detach());
}

// Hands its one reference to the caller in the same way as CreateXmlWidgetPopup.
IUnknown* CreateWindowOrderManager() {
  return static_cast<YzIWindowOrderManager*>(WindowOrderManager::Create().Detach());
}

// The reflector's mappings live in the profile folder's "event.ini".
IUnknown* CreateEventReflector() {
  // Looked up on each call, so the directory service must be reachable when this plug-in is
  // requested, not when the table is built. The temporary service pointer lives until the end of
  // this statement, long enough for DirectoryPath to use it.
  const std::u16string folder =
      DirectoryPath(CoreServiceInterface<YzIDirectoryService>("DirectoryService").Get(), u"client.profile");
  return static_cast<YzIEventListener*>(EventReflector::Create(folder).Detach());
}

}  // namespace

// C linkage keeps the name unmangled and default visibility keeps it exported even in a build that
// hides symbols, so the functions can be found by name in the loaded module.
#define CORE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Factory = IUnknown* (*)();

struct PluginRow {
  // The short name only; Table passes it through MakeContract to get the string callers use.
  const char* name;
  Factory make;  // null while the plug-in is not built: its contract is not in the table yet
};

// The table's order. "DockManager" stands twice with the same factory.
constexpr PluginRow kPluginRows[] = {
    {"XmlWidgetManager", &CreateXmlWidgetManager},
    {"TabManager", &CreateTabManager},
    {"DirectoryBuilder", &CreateDirectoryBuilder},
    {"XmlWidgetPopup", &CreateXmlWidgetPopup},
    {"ClientProfile", &CreateClientProfile},
    {"IniProfile", &CreateIniProfile},
    {"TabBarWidget", &CreateTabBarWidget},
    {"EventReflector", &CreateEventReflector},
    {"OptionDialog", &CreateOptionDialog},
    {"BookmarkBar", &CreateBookmarkBar},
    {"CabinetBarWidget", &CreateCabinetBarWidget},
    {"BrowserManager", &CreateBrowserManager},
    {"BookmarkDialog", &CreateBookmarkDialog},
    {"ForwardBackButton", &CreateForwardBackButton},
    {"Client", &CreateClient},
    {"PanelWidget", &CreatePanelWidget},
    {"ExtensionManager", &CreateExtensionManager},
    {"BrowserAreaWidget", &CreateBrowserAreaWidget},
    {"SecurityStatusItem", &CreateSecurityStatusItem},
    {"PageDataManager", &CreatePageDataManager},
    {"StatusTextBar", &CreateStatusTextBar},
    {"ActionManager", &CreateActionManager},
    {"MenuBarWidget", &CreateMenuBarWidget},
    {"InputHandler", &CreateInputHandler},
    {"ClientWidgetFactory", &CreateClientWidgetFactory},
    {"DockManager", &CreateDockManager},
    {"AboutDialog", &CreateAboutDialog},
    {"LicenseDialog", &CreateLicenseDialog},
    {"UpdateDialog", &CreateUpdateDialog},
    {"EditWidget", &CreateEditWidget},
    {"BasicToolBarManager", &CreateBasicToolBarManager},
    {"AssociationManager", &CreateAssociationManager},
    {"UriAction", &CreateUriAction},
    {"OmbrixPass", &CreateOmbrixPass},
    {"RssManager", &CreateRssManager},
    {"BookmarkManagerV3", &CreateBookmarkManagerV3},
    {"HistoryManager", &CreateHistoryManager},
    {"FullScreenAddressBar", &CreateFullScreenAddressBar},
    {"SearchEngineManager", &CreateSearchEngineManager},
    {"WindowOrderManager", &CreateWindowOrderManager},
    {"ImporterPlugin", &CreateImporterPlugin},
    {"ClipboardViewer", &CreateClipboardViewer},
    {"TasktrayPlugin", &CreateTasktrayPlugin},
    {"AddressManager", &CreateAddressManager},
    {"SearchManager", &CreateSearchManager},
    {"ThemeManager", &CreateThemeManager},
    {"FaviconManagerV3", &CreateFaviconManagerV3},
    {"DockManager", &CreateDockManager},
    {"ActionImpl", &CreateActionImpl},
    {"ChromiumEngine", &CreateChromiumEngine},
    {"ConfirmDialogPlugin", &CreateConfirmDialogPlugin},
    {"InformationBarWidget", &CreateInformationBarWidget},
    {"ChromiumExtensionBarWidget", &CreateChromiumExtensionBarWidget},
    {"HeadlineOptionDialog", &CreateHeadlineOptionDialog},
    {"ActionBarWidget", &CreateActionBarWidget},
    {"UserAgentManager", &CreateUserAgentManager},
    {"UserAgentPlugin", &CreateUserAgentPlugin},
    {"UriHistoryManager", &CreateUriHistoryManager},
    {"SearchHistoryManager", &CreateSearchHistoryManager},
    {"SuggestPlugin", &CreateSuggestPlugin},
    {"RefreshStopButton", &CreateRefreshStopButton},
    {"PopupFrameManager", &CreatePopupFrameManager},
    {"AddressButtonWidget", &CreateAddressButtonWidget},
    {"PortalFieldPlugin", &CreatePortalFieldPlugin},
    {"PortalFieldWidget", &CreatePortalFieldWidget},
    {"SiteUpdatesManager", &CreateSiteUpdatesManager},
    {"CabinetManager", &CreateCabinetManager},
};
// Counts rows, not distinct plug-ins: both "DockManager" rows are included, and a row with a null
// factory would be too. Adding or removing a row means changing this number.
static_assert(std::size(kPluginRows) == 67);

// Made once and kept to the end of the process: the list points into the contracts, and
// callers keep the list.
struct PluginTable {
  // Must not grow or change once list is filled: moving the strings could leave the pointers in
  // list dangling.
  std::vector<std::string> contracts;  // one per built row, in table order
  std::vector<const char*> list;
  std::unordered_map<std::string, Factory> factories;
};

// The static reference is bound to a heap object that is never deleted, so no destructor runs at
// exit and pointers handed out earlier stay valid. Initialisation happens once, on the first call
// from either EnumPlugins or GetPlugin.
PluginTable& Table() {
  static PluginTable& table = *[] {
    auto* made = new PluginTable;
    // The first pass stores all the strings before any address is taken. Doing both in one loop
    // would let a later push_back reallocate the vector and invalidate the pointers already
    // listed.
    for (const PluginRow& row : kPluginRows) {
      if (row.make) made->contracts.push_back(MakeContract(row.name));
    }
    std::size_t next = 0;
    for (const PluginRow& row : kPluginRows) {
      // Has to skip the same rows as the first pass; otherwise next would pair a factory with
      // another row's contract.
      if (!row.make) continue;
      // The index advances before the duplicate check, so a repeated row still uses up its own
      // string and the following rows stay aligned.
      const std::string& contract = made->contracts[next++];
      // A contract that stands twice ("DockManager") is listed once, at its first row.
      if (!made->factories.emplace(contract, row.make).second) continue;
      // Reached once per distinct contract. The 67 rows all have factories and one name repeats,
      // so contracts holds 67 strings and list 66 pointers, with DockManager at its earlier place.
      made->list.push_back(contract.c_str());
    }
    return made;
  }();
  return table;
}

}  // namespace

namespace BuiltInPlugins {

// Either pointer being null fails the call before anything is written. The array and its strings
// belong to the table: callers may keep them but must not free them.
HRESULT EnumPlugins(INT* count, const char* const** contracts) {
  if (!count || !contracts) return E_INVALIDARG;
  PluginTable& table = Table();
  *count = INT(table.list.size());
  *contracts = table.list.data();
  return S_OK;
}

// On failure *out is left as it was, so callers must go by the result, not by the pointer. S_OK
// alone does not promise an object either, since a factory may return null.
HRESULT GetPlugin(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  if (!out) return E_INVALIDARG;
  PluginTable& table = Table();
  // Checked before find, which builds a std::string from the argument; doing that from a null
  // pointer is undefined.
  if (!contract) return E_FAIL;
  // An exact, case-sensitive match on the full contract, not on the short name in kPluginRows.
  auto it = table.factories.find(contract);
  if (it == table.factories.end()) return E_FAIL;
  *out = it->second();
  return S_OK;
}

}  // namespace BuiltInPlugins

// A thin wrapper: the argument checks are in BuiltInPlugins::EnumPlugins, and GuardHResult stands
// between it and the C boundary.
CORE_EXPORT HRESULT YzEnumPlugin(INT* count, const char* const** contracts) {
  return GuardHResult([&] { return BuiltInPlugins::EnumPlugins(count, contracts); });
}

// The lambda captures by reference, so out is written directly in the caller's variable. The
// reference that comes with the new object passes to the caller.
CORE_EXPORT HRESULT YzGetPlugin(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  return GuardHResult([&] { return BuiltInPlugins::GetPlugin(contract, core, out); });
}
