// The interfaces of the older module interface that plug-in modules implement: each interface
// id and the slot of every operation the hosts call.
#include <gtest/gtest.h>

#include "core_library/testing/InterfaceSlots.h"
#include "ombrixlib/YIActionManager.h"
#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YIEventSinks.h"
#include "ombrixlib/YIPluginKinds.h"
#include "ombrixlib/YISearchEngineManager.h"

namespace {

using core_library::testing::ExpectInterfaceTable;
using core_library::testing::SlotOf;

// The action module's family shares one layout: ExecuteActionNow is expected at slot 22 through
// YIActionManager, YIActionManagerEx and YIActionManagerEx2, and InitializePlugin at slot 7
// through both YIActionManager and YIPlugin. A caller that holds one of these interfaces and calls
// by slot therefore reaches the same operation. A new virtual function must not go between the
// existing ones, as it would push the later slots up by one.
TEST(LegacyModuleInterfacesTest, ActionModuleHasOneTableUnderEveryIdOfItsFamily) {
  using I = YIActionManager;
  // Slots 8 and 9 have no row, so a change there shows only if it also moves GetPluginVersion away
  // from 10.
  ExpectInterfaceTable<I>(
      "342F6B86-B0CD-4033-A209-3A3983F03B66",
      {SLOT_ROW(I, InitializePlugin, 7),   SLOT_ROW(I, GetPluginVersion, 10), SLOT_ROW(I, AddActions, 11),
       SLOT_ROW(I, AddAction, 12),         SLOT_ROW(I, RunAction, 13),        SLOT_ROW(I, RemoveAction, 14),
       SLOT_ROW(I, GetActionById, 15),     SLOT_ROW(I, GetActionCount, 16),   SLOT_ROW(I, GetActionName, 17),
       SLOT_ROW(I, GetLastActionText, 18), SLOT_ROW(I, GetLastRunTick, 19),   SLOT_ROW(I, RunActionByEvent, 20),
       SLOT_ROW(I, ExecuteAction, 21),     SLOT_ROW(I, ExecuteActionNow, 22)});
  // One row is enough to catch a shift: a function added or dropped before ExecuteActionNow moves
  // it off 22.
  ExpectInterfaceTable<YIActionManagerEx>("F1B134D5-D411-4892-B4B0-D9E5DBA47DAD",
                                          {SLOT_ROW(YIActionManagerEx, ExecuteActionNow, 22)});
  ExpectInterfaceTable<YIActionManagerEx2>("CF094A4F-E9B6-4F4C-A5D0-F26E57A25BCB",
                                           {SLOT_ROW(YIActionManagerEx2, ExecuteActionNow, 22)});
  ExpectInterfaceTable<YIPlugin>("0C68BF7B-37F5-4828-8B9A-D3811004B4F7", {SLOT_ROW(YIPlugin, InitializePlugin, 7)});
  // The provider has a table of its own: GetActionCount is slot 11 here but 16 in YIActionManager,
  // where slot 11 is AddActions. A pointer to one must not be used as the other.
  ExpectInterfaceTable<YIActionProvider>("01473AB3-0157-47F1-BB2A-06252CC95E8D",
                                         {SLOT_ROW(YIActionProvider, GetActionCount, 11),
                                          SLOT_ROW(YIActionProvider, CreateAction, 12)});
}

TEST(LegacyModuleInterfacesTest, DockPluginAnswersTheDockWindowIdWithItsOwnTable) {
  using I = YIDockPlugin;
  // DockReserved1 and DockReserved3 are pinned because they hold places before GetInitDockState;
  // removing one would move slots 24 to 32 down. Slot 22 has no row, but the fixed numbers on both
  // sides leave room for exactly one function there.
  ExpectInterfaceTable<I>(
      "D9F02225-B74D-4F51-97C5-8147FBF69734",
      {SLOT_ROW(I, CreateWindow, 11),       SLOT_ROW(I, DestroyWindow, 12),    SLOT_ROW(I, GetInitialPosition, 13),
       SLOT_ROW(I, GetInitialHeight, 14),   SLOT_ROW(I, GetName, 15),          SLOT_ROW(I, IsVisible, 16),
       SLOT_ROW(I, SetVisible, 17),         SLOT_ROW(I, PreTranslateMessage, 18), SLOT_ROW(I, SetFocus, 19),
       SLOT_ROW(I, GetWindow, 20),          SLOT_ROW(I, DockReserved1, 21),    SLOT_ROW(I, DockReserved3, 23),
       SLOT_ROW(I, GetInitDockState, 24),   SLOT_ROW(I, OnLoad, 25),           SLOT_ROW(I, OnLoaded, 26),
       SLOT_ROW(I, OnUnload, 27),           SLOT_ROW(I, OnUnloaded, 28),       SLOT_ROW(I, OnOptionApplied, 29),
       SLOT_ROW(I, OnDockResizing, 30),     SLOT_ROW(I, OnDockResized, 31),    SLOT_ROW(I, DockReserved4, 32)});
  // Both rows repeat the numbers that YIDockPlugin has above, 24 and 31, so code that knows only
  // the dock window interface can call into a dock plug-in's table.
  ExpectInterfaceTable<YIDockWindow>("1EC418F2-4635-4209-A095-016436BAE42E",
                                     {SLOT_ROW(YIDockWindow, GetInitDockState, 24),
                                      SLOT_ROW(YIDockWindow, OnDockResized, 31)});
}

TEST(LegacyModuleInterfacesTest, PanelAndToolBarPlugins) {
  // Create and destroy sit at 11 and 12 as in the dock plug-in, but the tables part at 13:
  // PreTranslateMessage here, GetInitialPosition there.
  ExpectInterfaceTable<YIPanelPlugin>(
      "A5812B3C-296D-4F0E-947A-12050F6D198A",
      {SLOT_ROW(YIPanelPlugin, CreateWindow, 11), SLOT_ROW(YIPanelPlugin, DestroyWindow, 12),
       SLOT_ROW(YIPanelPlugin, PreTranslateMessage, 13), SLOT_ROW(YIPanelPlugin, GetName, 14),
       SLOT_ROW(YIPanelPlugin, GetIcon, 15), SLOT_ROW(YIPanelPlugin, PanelReserved, 16)});
  using T = YIToolBarPlugin;
  // Slots 12, 18 and 23 are left without a row; each lies between two pinned neighbours, so an
  // insertion or removal still shows in the row after it.
  ExpectInterfaceTable<T>("5374C8D6-B911-4283-8204-3D115FE3E71C",
                          {SLOT_ROW(T, CreateWindow, 11), SLOT_ROW(T, GetName, 13), SLOT_ROW(T, GetLabel, 14),
                           SLOT_ROW(T, Notify, 15), SLOT_ROW(T, IsVisible, 16), SLOT_ROW(T, PreTranslateMessage, 17),
                           SLOT_ROW(T, IsTabStop, 19), SLOT_ROW(T, SetFocus, 20), SLOT_ROW(T, GetWindow, 21),
                           SLOT_ROW(T, GetDefaultSize, 22), SLOT_ROW(T, ToolBarReserved3, 24)});
  ExpectInterfaceTable<YIPluginInfo>("19851555-3B83-455D-BD55-57FCBF4249DC",
                                     {SLOT_ROW(YIPluginInfo, GetId, 7), SLOT_ROW(YIPluginInfo, GetDisplayName, 8)});
  ExpectInterfaceTable<YIPluginInfoProvider>("029B99C5-9ADE-4D1A-A015-DB6823619E91",
                                             {SLOT_ROW(YIPluginInfoProvider, GetInfo, 8)});
}

TEST(LegacyModuleInterfacesTest, EngineSettingsContinueTheFactorysTable) {
  using I = YIBrowserEngineSettings;
  // The first row is slot 16, so what lies below is covered only through its count. Script errors
  // and dialogs each take three slots in the order set, has, get (29 to 31 and 32 to 34), and
  // callers by slot rely on that order.
  ExpectInterfaceTable<I>(
      "113C6278-BA36-47C4-867A-7FEBBF866265",
      {SLOT_ROW(I, GetEngineGuid, 16),        SLOT_ROW(I, SetProxy, 18),             SLOT_ROW(I, GetProxy, 19),
       SLOT_ROW(I, SetContentPermissions, 20), SLOT_ROW(I, GetContentPermissions, 21),
       SLOT_ROW(I, SetInheritSecurity, 22),   SLOT_ROW(I, GetInheritSecurity, 23),   SLOT_ROW(I, SetBlockPopup, 24),
       SLOT_ROW(I, GetBlockPopup, 26),        SLOT_ROW(I, SetBlockScriptError, 29),  SLOT_ROW(I, HasBlockScriptError, 30),
       SLOT_ROW(I, GetBlockScriptError, 31),  SLOT_ROW(I, SetBlockAllDialog, 32),    SLOT_ROW(I, HasBlockAllDialog, 33),
       SLOT_ROW(I, GetBlockAllDialog, 34),    SLOT_ROW(I, AllowNextPopup, 35),       SLOT_ROW(I, IsDownloadDialogOpen, 36),
       SLOT_ROW(I, EngineReserved38, 38)});
}

TEST(LegacyModuleInterfacesTest, LegacyEngineManager) {
  using I = YISearchEngineManager;
  using Search = YIWindow* (I::*)(const WCHAR*, const WCHAR*, bool, bool);
  using SearchWithChoice = YIWindow* (I::*)(const WCHAR*, const WCHAR*, const WCHAR*, bool, bool);
  using Run = YIWindow* (I::*)(const WCHAR*, LONG, UINT, const WCHAR*, bool, bool);
  using RunWithChoice = YIWindow* (I::*)(const WCHAR*, LONG, UINT, const WCHAR*, const WCHAR*, bool, bool);
  ExpectInterfaceTable<I>(
      "0659D8A9-DE6D-4DAB-8B46-0E541299164F",
      {SLOT_ROW(I, CreateEngine, 11),      SLOT_ROW(I, CreateItemCombo, 12),  SLOT_ROW(I, CreateItemList, 13),
       SLOT_ROW(I, InsertEngine, 14),      SLOT_ROW(I, AddEngine, 15),        SLOT_ROW(I, GetCount, 16),
       SLOT_ROW(I, GetEngine, 17),         SLOT_ROW(I, RemoveEngine, 18),     SLOT_ROW(I, SaveXml, 21),
       SLOT_ROW(I, Load, 22),              SLOT_ROW(I, FindByActionName, 23), SLOT_ROW(I, Reserved1, 24),
       SLOT_ROW(I, Reserved2, 25),         SLOT_ROW(I, GetDefaultListPath, 26), SLOT_ROW(I, GetUserListPath, 27),
       SLOT_ROW(I, GetListPath, 28)});
  // SearchByAction and RunRequest are overloaded, so the bare name does not pick one function; the
  // cast to an exact member pointer type does. The overloads differ by one extra string argument,
  // and swapping 19 and 20 would make callers by slot pass the wrong argument list.
  EXPECT_EQ(19u, SlotOf(static_cast<Search>(&I::SearchByAction)));
  EXPECT_EQ(20u, SlotOf(static_cast<SearchWithChoice>(&I::SearchByAction)));
  EXPECT_EQ(29u, SlotOf(static_cast<Run>(&I::RunRequest)));
  EXPECT_EQ(30u, SlotOf(static_cast<RunWithChoice>(&I::RunRequest)));
}

TEST(LegacyModuleInterfacesTest, EventManagerAndItsSinks) {
  ExpectInterfaceTable<YIEventSink>("3FD76708-001E-4608-9F1B-C7E44027A3C5", {SLOT_ROW(YIEventSink, IsEventEnabled, 7)});
  ExpectInterfaceTable<YIEventManager>("70DC123B-CF93-4E3E-A8E4-883C1EEE1239",
                                       {SLOT_ROW(YIEventManager, AddPlugin, 11), SLOT_ROW(YIEventManager, AddSink, 12),
                                        SLOT_ROW(YIEventManager, GetSinkCount, 13),
                                        SLOT_ROW(YIEventManager, GetSink, 14)});
}

}  // namespace
