/*
 * Composes the table that pairs lower-case contract names with factory functions, plus a test of
 * whether the host is ready, and hands it over lazily. The first lookup with a non-null out
 * pointer installs the table; that lookup and the later ones are then answered by
 * GetBuiltInLegacyModule. Building the table only stores function addresses, so no module is made
 * by it.
 */
#include "LegacyModuleRows.h"

#include "ChromiumLoaderModule.h"
#include "LegacyModules.h"
#include "TridentModule.h"
#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIPlugin.h"
#include "host/LegacyModuleFactories.h"
#include "host/V2Client.h"
#include "modules/searchbar/SearchBarModule.h"
#include "modules/searchdock/SearchDockModule.h"
#include "modules/searchenginemanager/SearchEngineManagerModule.h"

// The history area's legacy history panel.
IUnknown* CreateHistoryPanelModule();

namespace {

// Changes ASCII letters only, whatever the locale: 'V' (86) becomes 86 - 65 + 97 = 118, 'v', while
// digits and other bytes stay as they are. It gives the host's row the same lower-case form as the
// literal names in the table.
std::string LowerCaseContract(const char* name) {
  std::string contract = MakeContract(name);
  for (char& c : contract) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return contract;
}

// A name joins the table when its module is built; until then it is not there (E_NOTIMPL), and
// PluginService goes on to the module files.
LegacyModuleTable CoreLegacyModuleTable() {
  LegacyModuleTable table;
  table.rows = {
      {"actionmanager.yx", &CreateActionManagerModule},
      {"chromiumloader.yx", &CreateChromiumLoaderModule},
      {"colormanager.yx", &CreateColorManagerModule},
      {"databasemanager.yx", &CreateDatabaseManagerModule},
      {"dragdropmanager.yx", &CreateDragDropManagerModule},
      {"eventmanager.yx", &CreateEventManagerModule},
      {"historypanel.yx", &CreateHistoryPanelModule},
      {"iebrowser.yx", &CreateIeBrowserModule},
      {"iniprofile.yx", &CreateIniProfileModule},
      {"jumplistextension.yx", &CreateJumpListExtensionModule},
      {"readclientsetting.yx", &CreateReadClientSettingModule},
      {"resourcemanager.yx", &CreateResourceManagerModule},
      {"searchbar.yx", &CreateSearchBarModule},
      {"searchdock.yx", &CreateSearchDockModule},
      {"searchenginemanager.yx", &CreateSearchEngineManagerModule},
      {"skinmanager.yx", &CreateSkinManagerModule},
      {"threadmanager.yx", &CreateThreadManagerModule},
      {"windowmanager.yx", &CreateWindowManagerModule},
      {LowerCaseContract("V2Client"), &CreateV2Client},
  };
  table.hostInitialised = [](IUnknown* host) {
    ComPtr<YzIV2Client> client;
    // A null host, a host without YzIV2Client and a failed IsInitialized call all count as not
    // initialised; true needs a successful call as well as a set flag.
    if (!host || FAILED(host->QueryInterface(__uuidof(YzIV2Client), client.PutVoid())) || !client) return false;
    bool initialised = false;
    return SUCCEEDED(client->IsInitialized(&initialised)) && initialised;
  };
  return table;
}

}  // namespace

HRESULT GetCoreLegacyModule(LPCSTR contract, YzIServiceCore* core, IUnknown** out) {
  if (!out) return E_INVALIDARG;
  if (!HasLegacyModuleTable()) SetLegacyModuleTable(CoreLegacyModuleTable());
  return GetBuiltInLegacyModule(contract, core, out);
}
