// The core's shared interfaces as other modules call them: each interface id and the slot of
// every operation, and one declaration per interface id across the whole tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIControl.h"
#include "core_library/YzIDockManager.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzIInputHandler.h"
#include "core_library/YzIMigemoSearch.h"
#include "core_library/YzINewsScoutHelper.h"
#include "core_library/YzIPopupFrameManager.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzIUserAgentManager.h"
#include "core_library/testing/InterfaceSlots.h"

namespace {

using core_library::testing::ExpectInterfaceTable;

// Slots are counted from the start of the interface's table of functions. Slots 0 to 2 are
// QueryInterface, AddRef and Release from IUnknown, so an interface's own operations start at 3.
// Compiled callers reach an operation by its position and not by its name, so moving a declaration
// in the header makes them call a different function without any build error.
TEST(SharedInterfacesTest, FaviconStore) {
  ExpectInterfaceTable<YzIFaviconManagerV3>(
      "58C445E5-8B84-446E-A019-891A41A050DE",
      {SLOT_ROW(YzIFaviconManagerV3, CreateLink, 3), SLOT_ROW(YzIFaviconManagerV3, GetLink, 4),
       SLOT_ROW(YzIFaviconManagerV3, GetPageFaviconPath, 5), SLOT_ROW(YzIFaviconManagerV3, GetFaviconPath, 6),
       SLOT_ROW(YzIFaviconManagerV3, RequestFavicon, 7), SLOT_ROW(YzIFaviconManagerV3, DownloadFavicon, 8),
       SLOT_ROW(YzIFaviconManagerV3, HashUri, 9)});
}

// GetUserAgents at 6 and GetUserAgent at 7 differ by one letter; the rows pin which comes first.
TEST(SharedInterfacesTest, UserAgentStore) {
  ExpectInterfaceTable<YzIUserAgentManager>(
      "4E24330C-063A-4708-B899-B2F6AB9A4D16",
      {SLOT_ROW(YzIUserAgentManager, AddUserAgent, 3), SLOT_ROW(YzIUserAgentManager, RemoveUserAgent, 4),
       SLOT_ROW(YzIUserAgentManager, EditUserAgent, 5), SLOT_ROW(YzIUserAgentManager, GetUserAgents, 6),
       SLOT_ROW(YzIUserAgentManager, GetUserAgent, 7)});
}

// Setters and getters take turns here, the setter first, as with SetDockVisible at 7 and
// IsDockVisible at 8. Exchanging such a pair would still compile, but a caller built earlier would
// then reach the getter when it means to set.
TEST(SharedInterfacesTest, DockManager) {
  ExpectInterfaceTable<YzIDockManager>(
      "3AA8887D-4DD9-41A1-BAF7-D9506509CB0A",
      {SLOT_ROW(YzIDockManager, AddDock, 3),           SLOT_ROW(YzIDockManager, RemoveDock, 4),
       SLOT_ROW(YzIDockManager, HasDock, 5),           SLOT_ROW(YzIDockManager, GetDockIdByName, 6),
       SLOT_ROW(YzIDockManager, SetDockVisible, 7),    SLOT_ROW(YzIDockManager, IsDockVisible, 8),
       SLOT_ROW(YzIDockManager, SetDockPosition, 9),   SLOT_ROW(YzIDockManager, GetDockPosition, 10),
       SLOT_ROW(YzIDockManager, SetDockSize, 11),      SLOT_ROW(YzIDockManager, GetDockSize, 12),
       SLOT_ROW(YzIDockManager, SetDockMinSize, 13),   SLOT_ROW(YzIDockManager, GetDockMinSize, 14),
       SLOT_ROW(YzIDockManager, SetDockResizable, 15), SLOT_ROW(YzIDockManager, IsDockResizable, 16),
       SLOT_ROW(YzIDockManager, GetDocks, 17),         SLOT_ROW(YzIDockManager, SetDockIndex, 18),
       SLOT_ROW(YzIDockManager, AddDockToolBarItem, 19), SLOT_ROW(YzIDockManager, RemoveDockToolBarItem, 20)});
}

// The two ways of creating a frame come first, at 3 and 4; the queries follow from 5 to 9.
TEST(SharedInterfacesTest, PopupFrameManager) {
  ExpectInterfaceTable<YzIPopupFrameManager>(
      "A478DAE5-1066-42A7-94A6-8215F51E4FDD",
      {SLOT_ROW(YzIPopupFrameManager, CreateFromTab, 3), SLOT_ROW(YzIPopupFrameManager, CreateFromUri, 4),
       SLOT_ROW(YzIPopupFrameManager, GetFrameCount, 5), SLOT_ROW(YzIPopupFrameManager, GetFrameWindowAt, 6),
       SLOT_ROW(YzIPopupFrameManager, GetFrameNoOfWindow, 7), SLOT_ROW(YzIPopupFrameManager, GetFrameTab, 8),
       SLOT_ROW(YzIPopupFrameManager, GetFrameNumbers, 9)});
}

// The eleven operations fill slots 3 to 13 without a gap. FindFirst and FindNext sit side by side
// at 6 and 7, ahead of Clear at 8, so a shift by one would turn a search step into a call that has
// a different purpose.
TEST(SharedInterfacesTest, HistoryStore) {
  ExpectInterfaceTable<YzIHistoryManager>(
      "1095A80A-B32B-48EA-B4B4-E52EC01E9DCB",
      {SLOT_ROW(YzIHistoryManager, Add, 3), SLOT_ROW(YzIHistoryManager, RemoveEntry, 4),
       SLOT_ROW(YzIHistoryManager, Get, 5), SLOT_ROW(YzIHistoryManager, FindFirst, 6),
       SLOT_ROW(YzIHistoryManager, FindNext, 7), SLOT_ROW(YzIHistoryManager, Clear, 8),
       SLOT_ROW(YzIHistoryManager, GetAll, 9), SLOT_ROW(YzIHistoryManager, GetUrisInRange, 10),
       SLOT_ROW(YzIHistoryManager, Query, 11), SLOT_ROW(YzIHistoryManager, GetEntries, 12),
       SLOT_ROW(YzIHistoryManager, GetById, 13)});
}

TEST(SharedInterfacesTest, Cabinet) {
  // Slots 6 and 7 are the ones the input handler and the address field call.
  ExpectInterfaceTable<YzICabinetManager>(
      "E3A0F44C-9E36-446D-90AE-E5C7BB688433",
      {SLOT_ROW(YzICabinetManager, IsTopSiteTab, 3), SLOT_ROW(YzICabinetManager, GetTabHost, 4),
       SLOT_ROW(YzICabinetManager, GetTabSiteTitle, 5), SLOT_ROW(YzICabinetManager, IsCabinetActive, 6),
       SLOT_ROW(YzICabinetManager, IsFrequentPage, 7)});
}

// Each row carries its own slot number, so a list may skip slots: the service's rows go from
// GetResourcePath at 5 straight to ClearAll at 10. An operation added or removed between them
// would still show, because ClearAll would no longer be at 10.
TEST(SharedInterfacesTest, GraphicResourceHandlerAndService) {
  ExpectInterfaceTable<YzIGraphicResourceHandler>("E8F6D6C9-2DAD-43CC-A215-2621945C44B5",
                                                  {SLOT_ROW(YzIGraphicResourceHandler, Resolve, 3)});
  ExpectInterfaceTable<YzIGraphicResourceService>(
      "26DDE873-08DE-4DE1-A4F3-D7F72B242CDA",
      {SLOT_ROW(YzIGraphicResourceService, RegisterSchemeHandler, 3),
       SLOT_ROW(YzIGraphicResourceService, UnregisterSchemeHandler, 4),
       SLOT_ROW(YzIGraphicResourceService, GetResourcePath, 5), SLOT_ROW(YzIGraphicResourceService, ClearAll, 10)});
}

// The rows cover slots 3 to 39 without a gap. An operation inserted before SetProperty would push
// it from 7 to 8 and carry the rest along, up to ReloadFromFile at 40, so one misplaced
// declaration shows up in many rows at once. The first row that is off tells where the change was
// made.
TEST(SharedInterfacesTest, BookmarkStore) {
  using I = YzIBookmarkManagerV3;
  ExpectInterfaceTable<I>(
      "862EC0F8-F203-49AB-92E2-852EA81F7E34",
      {SLOT_ROW(I, Commit, 3),              SLOT_ROW(I, CreateItem, 4),        SLOT_ROW(I, DeleteItem, 5),
       SLOT_ROW(I, RemoveItem, 6),          SLOT_ROW(I, SetProperty, 7),       SLOT_ROW(I, MoveItem, 8),
       SLOT_ROW(I, AddLabel, 9),            SLOT_ROW(I, RemoveLabel, 10),      SLOT_ROW(I, GetItemCount, 11),
       SLOT_ROW(I, GetChildren, 12),        SLOT_ROW(I, GetStringProperty, 13), SLOT_ROW(I, GetIntProperty, 14),
       SLOT_ROW(I, FindItemsByProperty, 15), SLOT_ROW(I, GetAllItems, 16),     SLOT_ROW(I, SignUp, 17),
       SLOT_ROW(I, RemoveAccount, 18),      SLOT_ROW(I, ChangeAccount, 19),    SLOT_ROW(I, RequestPassword, 20),
       SLOT_ROW(I, GetTerms, 21),           SLOT_ROW(I, Login, 22),            SLOT_ROW(I, StartSync, 23),
       SLOT_ROW(I, Logout, 24),             SLOT_ROW(I, GetStatus, 25),        SLOT_ROW(I, SyncOmbrixFS, 26),
       SLOT_ROW(I, GetOmbrixFSValue, 27),   SLOT_ROW(I, LocateOmbrixFS, 28),   SLOT_ROW(I, DisconnectOmbrixFS, 29),
       SLOT_ROW(I, ExportJson, 30),         SLOT_ROW(I, ImportJson, 31),       SLOT_ROW(I, ExportItemJson, 32),
       SLOT_ROW(I, GetExtraValue, 33),      SLOT_ROW(I, SetPropertiesJson, 34), SLOT_ROW(I, SetExtraValue, 35),
       SLOT_ROW(I, SetEnabled, 36),         SLOT_ROW(I, IsEnabled, 37),        SLOT_ROW(I, MergeFile, 38),
       SLOT_ROW(I, ReloadFromFile, 39)});
}

// GetSearchEngineList, GetEngines and GetEngine follow one another at 6, 7 and 8; their names are
// close enough that the order is easily mixed up when the header is edited.
TEST(SharedInterfacesTest, SearchManager) {
  ExpectInterfaceTable<YzISearchManager>(
      "9B8C0674-E9EA-4A82-9C2F-57A86E02B9B4",
      {SLOT_ROW(YzISearchManager, Search, 3), SLOT_ROW(YzISearchManager, AddSearchProvider, 4),
       SLOT_ROW(YzISearchManager, AddEngine, 5), SLOT_ROW(YzISearchManager, GetSearchEngineList, 6),
       SLOT_ROW(YzISearchManager, GetEngines, 7), SLOT_ROW(YzISearchManager, GetEngine, 8)});
}

// Reserved1 and Reserved2 hold slots 9 and 10. They must stay declared even if nobody calls them:
// without them SetInputEnabled would move from 11 to 9.
TEST(SharedInterfacesTest, InputHandler) {
  ExpectInterfaceTable<YzIInputHandler>(
      "1C076276-F3A2-11DF-BDCE-001EC20A914A",
      {SLOT_ROW(YzIInputHandler, RegisterAction, 3), SLOT_ROW(YzIInputHandler, UnRegisterAction, 4),
       SLOT_ROW(YzIInputHandler, GetBoundChords, 5), SLOT_ROW(YzIInputHandler, ClearBindings, 6),
       SLOT_ROW(YzIInputHandler, SaveBindings, 7), SLOT_ROW(YzIInputHandler, ReloadBindings, 8),
       SLOT_ROW(YzIInputHandler, Reserved1, 9), SLOT_ROW(YzIInputHandler, Reserved2, 10),
       SLOT_ROW(YzIInputHandler, SetInputEnabled, 11)});
}

// The content edges are ordered left, right, top, bottom. That is not the left, top, right, bottom
// order of a RECT, so the four must not be rearranged to match one.
TEST(SharedInterfacesTest, HostedControl) {
  ExpectInterfaceTable<YzIControl>(
      "65EE36B3-39E8-438A-AD0A-C8040A2A5372",
      {SLOT_ROW(YzIControl, CreateControlWindow, 3), SLOT_ROW(YzIControl, DestroyControlWindow, 4),
       SLOT_ROW(YzIControl, NotifyLoaded, 5), SLOT_ROW(YzIControl, NotifyFinalize, 6),
       SLOT_ROW(YzIControl, GetControlId, 7), SLOT_ROW(YzIControl, GetContentLeft, 8),
       SLOT_ROW(YzIControl, GetContentRight, 9), SLOT_ROW(YzIControl, GetContentTop, 10),
       SLOT_ROW(YzIControl, GetContentBottom, 11)});
}

// Here the getter comes before the setter, 6 and then 7, the other way round from the dock
// manager's visibility pair.
TEST(SharedInterfacesTest, BasicToolBarManager) {
  ExpectInterfaceTable<YzIBasicToolBarManager>(
      "2219EDDC-2F37-401B-91A0-66000F5A31F7",
      {SLOT_ROW(YzIBasicToolBarManager, RegisterToolBar, 3), SLOT_ROW(YzIBasicToolBarManager, RemoveToolBar, 4),
       SLOT_ROW(YzIBasicToolBarManager, GetToolBarDocument, 5),
       SLOT_ROW(YzIBasicToolBarManager, GetToolBarVisible, 6),
       SLOT_ROW(YzIBasicToolBarManager, SetToolBarVisible, 7)});
}

// LogoutSocial stands last at 10, away from AuthSocial at 6; grouping the two in the header would
// shift the operations between them.
TEST(SharedInterfacesTest, NewsScoutHelper) {
  ExpectInterfaceTable<YzINewsScoutHelper>(
      "E8358E66-6909-4178-980E-5E70635F57F9",
      {SLOT_ROW(YzINewsScoutHelper, UpdateRssEntry, 3), SLOT_ROW(YzINewsScoutHelper, UpdateSocialEntry, 4),
       SLOT_ROW(YzINewsScoutHelper, IsSocialAuthorized, 5), SLOT_ROW(YzINewsScoutHelper, AuthSocial, 6),
       SLOT_ROW(YzINewsScoutHelper, AnalyzeUrl, 7), SLOT_ROW(YzINewsScoutHelper, FindRss, 8),
       SLOT_ROW(YzINewsScoutHelper, GetPresetSites, 9), SLOT_ROW(YzINewsScoutHelper, LogoutSocial, 10)});
}

TEST(SharedInterfacesTest, RomajiSearch) {
  ExpectInterfaceTable<YzIMigemoSearch>("66DC0BF6-4BEF-4A82-98AD-95873C861ABB",
                                        {SLOT_ROW(YzIMigemoSearch, SetSearchText, 3),
                                         SLOT_ROW(YzIMigemoSearch, Match, 4)});
}

// Every TW_DECLARE_INTERFACE_ID of the headers in the tree, as (interface, id) in file order.
std::multimap<std::string, std::string> DeclaredInterfaceIds(std::map<std::string, std::string>* names) {
  namespace fs = std::filesystem;
  // Group 1 is the interface name and group 2 the id of 36 hex digits and hyphens. The "re"
  // delimiter is needed because the pattern itself contains a closing parenthesis followed by a
  // quote, which would end a plain raw string. A use of the macro name without a quoted id does
  // not match.
  const std::regex declaration(R"re(TW_DECLARE_INTERFACE_ID\(\s*(\w+)\s*,\s*"([0-9A-Fa-f-]{36})"\s*\))re");
  std::multimap<std::string, std::string> byId;
  for (const char* folder : {"platform", "ombrixlib", "program", "ipc", "host", "plugins", "standins", "supplement"}) {
    const fs::path root = fs::path(TARNWICK_SOURCE_ROOT) / folder;
    // The directory iterator throws when its folder does not exist, so an absent folder is passed
    // over first.
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
      std::ifstream file(entry.path());
      // Paths are kept relative to the source root, which keeps the failure messages short and the
      // same on each machine.
      const std::string where = fs::relative(entry.path(), TARNWICK_SOURCE_ROOT).string();
      std::smatch found;
      for (std::string line; std::getline(file, line);) {
        // The plain text search comes first and spares most lines the much slower regular
        // expression. Reading goes line by line, so a declaration is recognised when macro, name
        // and id stand on one line.
        if (line.find("TW_DECLARE_INTERFACE_ID(") == std::string::npos || !std::regex_search(line, found, declaration))
          continue;
        // The match refers to characters inside the line, so its parts are copied out before the
        // next line is read.
        std::string id = found[2];
        // Upper case makes two spellings of one id compare equal. The cast is needed because
        // toupper is undefined for negative char values.
        for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
        byId.emplace(id, found[1].str() + " in " + where);
        // The key joins name and file, so one interface name in two headers gives two entries,
        // which is what the name check looks for.
        names->emplace(found[1].str() + " in " + where, found[1].str());
      }
    }
  }
  return byId;
}

TEST(SharedInterfacesTest, NoInterfaceIdOrNameIsDeclaredTwice) {
  std::map<std::string, std::string> names;
  const auto byId = DeclaredInterfaceIds(&names);
  // With a wrong source root the map would be empty and the loops below would pass without
  // checking anything.
  ASSERT_GT(byId.size(), 100u) << "the headers were not found under " << TARNWICK_SOURCE_ROOT;
  // The loop has no step of its own: the body moves on by a whole group of equal ids, so a shared
  // id is reported once with its declarations listed together.
  for (auto it = byId.begin(); it != byId.end();) {
    auto range = byId.equal_range(it->first);
    if (std::distance(range.first, range.second) > 1) {
      std::string all;
      for (auto d = range.first; d != range.second; ++d) all += " " + d->second + ";";
      // This failure does not end the test, so one run reports the other duplicates too.
      ADD_FAILURE() << it->first << " is declared by" << all;
    }
    it = range.second;
  }
  std::map<std::string, std::string> seen;
  for (const auto& [where, name] : names) {
    // On a repeated name emplace keeps the earlier entry and returns it, so the message can give
    // both places.
    auto [found, added] = seen.emplace(name, where);
    EXPECT_TRUE(added) << name << " is declared in two places: " << found->second << " and " << where;
  }
}

}  // namespace
