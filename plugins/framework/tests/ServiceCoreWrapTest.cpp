#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "FrameworkTestCore.h"
#include "core_library/YzIAction.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITabModel.h"
#include "core_library/testing/InterfaceSlots.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

class ServiceCoreWrapTest : public ::testing::Test {
 protected:
  tw::testing::ScopedPlatformRoot root_;
  FrameworkTestCore core_;
  ComPtr<IServiceCoreWrap> wrap_ = CreateServiceCoreWrap(&core_.core, false);
};

TEST_F(ServiceCoreWrapTest, LookupsNeedTheFullContractAndTheAskedInterface) {
  ComPtr<YzIEventService> events;
  EXPECT_EQ(wrap_->GetService("EventService", __uuidof(YzIEventService), events.PutVoid()), E_FAIL);
  EXPECT_FALSE(events);
  EXPECT_EQ(wrap_->GetService(MakeContract("EventService").c_str(), __uuidof(YzIActionManager), events.PutVoid()), E_FAIL);
  EXPECT_FALSE(events);
  wrap_->GetEventService(events.Put());
  EXPECT_EQ(events.Get(), static_cast<YzIEventService*>(&core_.events));

  ComPtr<YzIActionManager> actions;
  wrap_->GetActionManager(actions.Put());
  EXPECT_EQ(actions.Get(), static_cast<YzIActionManager*>(&core_.actions));
  EXPECT_EQ(wrap_->GetPlugin(MakeContract("TabManager").c_str(), __uuidof(IUnknown), actions.PutVoid()), E_FAIL);
}

TEST_F(ServiceCoreWrapTest, BuildersAreMadeOnceAndEveryDictionaryIsNew) {
  StringPtr first, second;
  wrap_->CreateString(u"one", first.Put());
  wrap_->CreateString(u"two", second.Put());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(core_.factory.requests[MakeContract("YzIStringBuilder")], 1);

  ComPtr<YzIStringDictionary> a, b;
  wrap_->CreateStringDictionary(a.Put());
  wrap_->CreateStringDictionary(b.Put());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  INT count = -1;
  a->GetCount(&count);
  EXPECT_EQ(count, 0);

  // A builder the factory cannot make is asked for again next time.
  ComPtr<YzIVariantBuilder> variants;
  wrap_->GetVariantBuilder(variants.Put());
  wrap_->GetVariantBuilder(variants.Put());
  EXPECT_FALSE(variants);
  EXPECT_EQ(core_.factory.requests[MakeContract("YzIVariantBuilder")], 2);

  EXPECT_FALSE(wrap_->GetFinalizing());
  wrap_->SetFinalizing(true);
  EXPECT_TRUE(wrap_->GetFinalizing());
}

TEST_F(ServiceCoreWrapTest, RegistrationsAreRememberedUntilReleaseAllRemovesThem) {
  ComPtr<YzIEventListener> listener;
  wrap_->AddEventHandler(false, u"Tab.Changed", listener.Put(), true, nullptr);
  ASSERT_TRUE(listener);
  wrap_->AddEventListener(false, u"Tab.Changed", listener.Get());
  EXPECT_EQ(RecordsOf(wrap_.Get()).Events, 2u);
  wrap_->RemoveEventListener(u"Tab.Changed", listener.Get());
  EXPECT_EQ(RecordsOf(wrap_.Get()).Events, 1u);
  wrap_->AddStandardEventListener(false, 24, listener.Get());  // no such standard event
  EXPECT_EQ(RecordsOf(wrap_.Get()).Events, 1u);

  wrap_->RegisterActionHandler(u"Foo", [](YzIStringDictionary*) {});
  wrap_->RegisterActionHandler(u"foo", [](YzIStringDictionary*) {});
  EXPECT_EQ(RecordsOf(wrap_.Get()).Actions, 1u);
  EXPECT_EQ(core_.actions.kinds[u"Foo"], 1);

  wrap_->ReleaseAll();
  EXPECT_EQ(RecordsOf(wrap_.Get()).Events, 0u);
  EXPECT_EQ(RecordsOf(wrap_.Get()).Actions, 0u);
  EXPECT_EQ(core_.events.ListenerCount(), 0u);
  // The core's manager compares names as written: "foo" replaced nothing there.
  EXPECT_EQ(core_.actions.actions.size(), 1u);
}

TEST_F(ServiceCoreWrapTest, FireEventWithArgsPairsNamesWithValues) {
  struct Case {
    std::vector<std::u16string> names, values;
    bool fires;
    std::u16string a;
  };
  const Case cases[] = {
      {{u"a", u"b"}, {u"1"}, false, u""},
      {{u"a", u"a"}, {u"1", u"2"}, true, u"2"},
      {{}, {}, true, u""},
  };
  for (const Case& c : cases) {
    core_.events.fired.clear();
    wrap_->FireEventWithArgs(u"X", c.names, c.values);
    ASSERT_EQ(core_.events.Named(u"X").size(), c.fires ? 1u : 0u);
    if (c.fires) {
      EXPECT_EQ(core_.events.Named(u"X")[0].Get(u"a"), c.a);
    }
  }
}

// The module's own dictionary: exact keys, removal answers, and the three ways of merging.
TEST_F(ServiceCoreWrapTest, TheLocalDictionaryMergesUpdatesAndAddsByExactKeys) {
  auto make = [&](std::initializer_list<std::pair<const char16_t*, LONGLONG>> entries) {
    ComPtr<YzIDictionary> made;
    wrap_->CreateLocalDictionary(made.Put());
    for (const auto& [key, value] : entries)
      made->SetValue(key, static_cast<YzIVariant*>(YziVariant::Create(YziVariant::Value(value)).Get()));
    return made;
  };
  auto read = [](YzIDictionary* dictionary) {
    std::map<std::u16string, LONGLONG> entries;
    ComPtr<YzIStringArray> keys;
    ComPtr<YzIArray> values;
    EXPECT_EQ(dictionary->GetKeysAndValues(keys.Put(), values.Put()), S_OK);
    UINT keyCount = 0, valueCount = 0;
    keys->GetCount(&keyCount);
    values->GetCount(&valueCount);
    EXPECT_EQ(keyCount, valueCount);
    for (UINT i = 0; i < keyCount; ++i) {
      ComPtr<YzIString> key;
      UnknownPtr value;
      LPCWSTR text = nullptr;
      keys->GetAt(i, key.Put());
      key->GetBuffer(&text);
      values->GetAt(i, value.Put());
      LONGLONG number = -1;
      value.As<YzIVariant>()->GetInt64(&number, -1);
      entries[text] = number;
    }
    return entries;
  };
  using Map = std::map<std::u16string, LONGLONG>;
  ComPtr<YzIDictionary> other = make({{u"a", 1}, {u"b", 2}});
  ComPtr<YzIDictionary> updated = make({{u"a", 0}});
  updated->UpdateExisting(other.Get());
  EXPECT_EQ(read(updated.Get()), (Map{{u"a", 1}}));
  ComPtr<YzIDictionary> added = make({{u"a", 0}});
  added->AddMissing(other.Get());
  EXPECT_EQ(read(added.Get()), (Map{{u"a", 0}, {u"b", 2}}));
  ComPtr<YzIDictionary> merged = make({{u"a", 0}});
  merged->Merge(other.Get());
  EXPECT_EQ(read(merged.Get()), (Map{{u"a", 1}, {u"b", 2}}));

  UnknownPtr value;
  EXPECT_EQ(other->GetValue(u"A", value.Put()), E_FAIL);
  EXPECT_FALSE(value);
  EXPECT_EQ(other->Remove(u"missing"), S_FALSE);
  EXPECT_EQ(other->Remove(u"a"), S_OK);
  INT count = 0;
  other->GetCount(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(core_.factory.requests[MakeContract("YzIDictionary")], 0);  // never the core's
}

// Every operation sits in its slot, so that code built against another copy of the framework
// calls the same operation.
#define WRAP_SLOT(operation, slot) SLOT_ROW(IServiceCoreWrap, operation, slot)
TEST(ServiceCoreWrapSlots, TheWrapperAnswersItsOperationsBySlot) {
  core_library::testing::ExpectInterfaceTable<IServiceCoreWrap>(
      "BDF095B8-CCCA-4F86-A577-1723BD8C9A27",
      {
       WRAP_SLOT(GetService, 3), WRAP_SLOT(GetPlugin, 4), WRAP_SLOT(GetFinalizing, 5),
       WRAP_SLOT(SetFinalizing, 6), WRAP_SLOT(GetPluginService, 7), WRAP_SLOT(GetGraphicsService, 8),
       WRAP_SLOT(GetFactoryService, 9), WRAP_SLOT(GetWindowService, 10), WRAP_SLOT(GetEventService, 11),
       WRAP_SLOT(GetPropertyService, 12), WRAP_SLOT(GetGraphicResourceService, 13),
       WRAP_SLOT(GetWidgetService, 14), WRAP_SLOT(GetTranslatorService, 15),
       WRAP_SLOT(GetGlobalStorageService, 16), WRAP_SLOT(GetActionManager, 17), WRAP_SLOT(GetTabManager, 18),
       WRAP_SLOT(GetBrowserManager, 19), WRAP_SLOT(GetPageDataManager, 20), WRAP_SLOT(GetBookmarkManagerV3, 21),
       WRAP_SLOT(GetXmlWidgetManager, 22), WRAP_SLOT(GetUriAction, 23), WRAP_SLOT(GetFaviconManagerV3, 24),
       WRAP_SLOT(GetHistoryManager, 25), WRAP_SLOT(GetSearchManager, 26), WRAP_SLOT(GetSearchHistoryManager, 27),
       WRAP_SLOT(GetWindowOrderManager, 28), WRAP_SLOT(GetBasicToolBarManager, 29),
       WRAP_SLOT(GetUserAgentManager, 30), WRAP_SLOT(GetXmlWidgetPopup, 31),
       WRAP_SLOT(GetBrowserManagerObject, 32), WRAP_SLOT(GetTabController, 33), WRAP_SLOT(GetStringBuilder, 34),
       WRAP_SLOT(GetVariantBuilder, 35), WRAP_SLOT(GetHandleBuilder, 36), WRAP_SLOT(GetInputHandler, 37),
       WRAP_SLOT(GetDirectoryService, 38), WRAP_SLOT(GetXmlService, 39), WRAP_SLOT(CreateObject, 40),
       WRAP_SLOT(CreateString, 41), WRAP_SLOT(CreateStringDictionary, 42), WRAP_SLOT(CreateDictionary, 43),
       WRAP_SLOT(CreateLocalDictionary, 44), WRAP_SLOT(CreateArray, 45), WRAP_SLOT(CreateStringArray, 46),
       WRAP_SLOT(GetMainWindowHandle, 47), WRAP_SLOT(GetActiveTab, 48), WRAP_SLOT(GetActiveBrowser, 49),
       WRAP_SLOT(GetCurrentGroup, 50), WRAP_SLOT(GetCurrentGroupId, 51), WRAP_SLOT(GetTabBrowser, 52),
       WRAP_SLOT(FindTabOfBrowserObject, 53), WRAP_SLOT(GetActiveWebBrowser2, 54),
       WRAP_SLOT(GetActiveHTMLDocument, 55), WRAP_SLOT(GetWebBrowser2, 56), WRAP_SLOT(GetHTMLDocument, 57),
       WRAP_SLOT(GetActiveUri, 58), WRAP_SLOT(GetActiveTitle, 59), WRAP_SLOT(GetBrowserUri, 60),
       WRAP_SLOT(GetBrowserTitle, 61), WRAP_SLOT(GetTabUri, 62), WRAP_SLOT(GetTabTitle, 63),
       WRAP_SLOT(GetAccountUserName, 64), WRAP_SLOT(GetAccountPassword, 65), WRAP_SLOT(GetBrowserProperty, 66),
       WRAP_SLOT(SetBrowserProperty, 67), WRAP_SLOT(GetBackHistory, 68), WRAP_SLOT(GetTabPropertyValue, 69),
       WRAP_SLOT(GetTabProperty, 70), WRAP_SLOT(GetTabPropertyBool, 71), WRAP_SLOT(GetTabPropertyInt64, 72),
       WRAP_SLOT(SetTabProperty, 73), WRAP_SLOT(SetTabPropertyBool, 74), WRAP_SLOT(IsAccountConnected, 75),
       WRAP_SLOT(IsConnectServiceEnabled, 76), WRAP_SLOT(GetSkinImagePath, 77), WRAP_SLOT(FireAccountLogin, 78),
       WRAP_SLOT(NewTabIn, 79), WRAP_SLOT(FindReusableBlankTab, 80), WRAP_SLOT(OpenUriInNewTab, 81),
       WRAP_SLOT(OpenTab, 82), WRAP_SLOT(OpenTabEx, 83), WRAP_SLOT(OpenUri, 84), WRAP_SLOT(GetPropertyBool, 85),
       WRAP_SLOT(SetPropertyBool, 86), WRAP_SLOT(GetProperty, 87), WRAP_SLOT(SetProperty, 88),
       WRAP_SLOT(GetPropertyInt, 89), WRAP_SLOT(SetPropertyInt, 90), WRAP_SLOT(SetProperty2, 91),
       WRAP_SLOT(RemoveProperty, 92), WRAP_SLOT(RemovePropertiesByPrefix, 93), WRAP_SLOT(GetGroupProperty, 94),
       WRAP_SLOT(SetGroupProperty, 95), WRAP_SLOT(ExecuteJavascript, 96), WRAP_SLOT(GetCabinetManager, 97),
       WRAP_SLOT(GetClientWidgetFactory, 98), WRAP_SLOT(GetMigemoSearch, 99), WRAP_SLOT(GetWidgetRect, 100),
       WRAP_SLOT(GetElementAttribute, 101), WRAP_SLOT(FindWidgetWindow, 102), WRAP_SLOT(FindXmlWidgetWindow, 103),
       WRAP_SLOT(GetWidgetWindowRoot, 104), WRAP_SLOT(GetWidgetWindowElement, 105),
       WRAP_SLOT(FindElementIdByAttribute, 106), WRAP_SLOT(GetVaultLinkImage, 107),
       WRAP_SLOT(GetGlobalStorageStream, 108), WRAP_SLOT(IsMainWindowCaptionless, 109),
       WRAP_SLOT(IsFullScreenToolbarPinned, 110), WRAP_SLOT(GetMainWindowRect, 111),
       WRAP_SLOT(GetLanguageId, 112), WRAP_SLOT(GetActiveSelectedText, 113), WRAP_SLOT(GetRelocateUrl, 114),
       WRAP_SLOT(GetBrowserEngineKind, 115), WRAP_SLOT(GetTabEngineKind, 116),
       WRAP_SLOT(GetActiveEngineKind, 117), WRAP_SLOT(GetDirectory, 118), WRAP_SLOT(GetUserSettingDir, 119),
       WRAP_SLOT(GetTabFilePath, 120), WRAP_SLOT(GetBookmarkFilePath, 121), WRAP_SLOT(GetPluginsDir, 122),
       WRAP_SLOT(GetLangsDir, 123), WRAP_SLOT(GetSoundsDir, 124), WRAP_SLOT(GetModulesDir, 125),
       WRAP_SLOT(GetExecDir, 126), WRAP_SLOT(GetScriptsDir, 127), WRAP_SLOT(GetCurrentSkinDir, 128),
       WRAP_SLOT(GetDefaultSkinDir, 129), WRAP_SLOT(GetBrowserWindowHandle, 130),
       WRAP_SLOT(GetTabWindowHandle, 131), WRAP_SLOT(GetActiveWindowHandle, 132),
       WRAP_SLOT(GetBrowserAreaRect, 133), WRAP_SLOT(GetBrowserAreaRect2, 134),
       WRAP_SLOT(GetBrowserAreaScreenRect, 135), WRAP_SLOT(GetLocaleDisplayName, 136), WRAP_SLOT(Translate, 137),
       WRAP_SLOT(AddEventListener, 138), WRAP_SLOT(RemoveEventListener, 139),
       WRAP_SLOT(AddStandardEventListener, 140), WRAP_SLOT(RemoveStandardEventListener, 141),
       WRAP_SLOT(AddEventHandler, 142), WRAP_SLOT(AddEventHandlerProc, 143),
       WRAP_SLOT(AddStandardEventHandler, 144), WRAP_SLOT(AddStandardEventHandlerProc, 145),
       WRAP_SLOT(RegisterAction, 146), WRAP_SLOT(UnregisterAction, 147), WRAP_SLOT(RegisterActionHandler, 148),
       WRAP_SLOT(RegisterActionHandlerProc, 149), WRAP_SLOT(ReleaseAll, 150), WRAP_SLOT(GetTabManagerWrap, 151),
       WRAP_SLOT(GetFilteredTabManagerWrap, 152), WRAP_SLOT(GetFilteredTabManagerWrapEx, 153),
       WRAP_SLOT(FindTabOfBrowser, 154), WRAP_SLOT(FindTabByKey, 155), WRAP_SLOT(CreateVariantString, 156),
       WRAP_SLOT(CreateVariantBool, 157), WRAP_SLOT(CreateVariantInt64, 158), WRAP_SLOT(GetBrowserEngineId, 159),
       WRAP_SLOT(FindTabOfBrowser2, 160), WRAP_SLOT(NavigateTab, 161), WRAP_SLOT(IsNavigationLocked, 162),
       WRAP_SLOT(IsBrowserNavigationLocked, 163), WRAP_SLOT(SetBrowserSecurity, 164), WRAP_SLOT(SetSecurity, 165),
       WRAP_SLOT(GetSecurity, 166), WRAP_SLOT(ResetSecurity, 167), WRAP_SLOT(FocusBrowser, 168),
       WRAP_SLOT(ActivateTab, 169), WRAP_SLOT(OpenUriFromBrowser, 170), WRAP_SLOT(GetBrowserById, 171),
       WRAP_SLOT(GetTabByBrowserId, 172), WRAP_SLOT(GetTabOfBrowser, 173), WRAP_SLOT(FindBrowser, 174),
       WRAP_SLOT(FindTabBrowser, 175), WRAP_SLOT(FindTab, 176), WRAP_SLOT(GetBrowserGuidForUri, 177),
       WRAP_SLOT(GetItemId, 178), WRAP_SLOT(GetTabIdOfBrowserId, 179), WRAP_SLOT(GetGroupId, 180),
       WRAP_SLOT(GetLinkedObject, 181), WRAP_SLOT(GetBrowserId, 182), WRAP_SLOT(CloseTabLocked, 183),
       WRAP_SLOT(GetEventParameters, 184), WRAP_SLOT(GetProductName, 185), WRAP_SLOT(IsTabControllerMode2, 186),
       WRAP_SLOT(RefreshTabController, 187), WRAP_SLOT(CreateHandleValue, 188), WRAP_SLOT(PostToBrowser, 189),
       WRAP_SLOT(LoadXmlResource, 190), WRAP_SLOT(GetChromiumUserAgentBase, 191),
       WRAP_SLOT(IsSiteUpdatesPage, 192), WRAP_SLOT(FireEventWithArgs, 193), WRAP_SLOT(GetZoomRatio, 194),
       WRAP_SLOT(IsPrivateGroup, 195), WRAP_SLOT(IncrementPropertyInt, 196)});
}
#undef WRAP_SLOT

}  // namespace

namespace {

// The operations of the tab model the wrapper calls sit where the wrapper calls them.
TEST(ServiceCoreWrapSlots, TheTabModelOperationsTheWrapperCallsSitInTheirSlots) {
  using core_library::testing::SlotOf;
  struct Row {
    const char* operation;
    std::size_t slot;
    std::size_t expected;
  } rows[] = {
      {"TabManager::FindTab", SlotOf(&YzITabManager::FindTab), 3},
      {"TabManager::NewTab", SlotOf(&YzITabManager::NewTab), 5},
      {"TabManager::DeleteTab", SlotOf(&YzITabManager::DeleteTab), 7},
      {"TabManager::GetActiveTab", SlotOf(&YzITabManager::GetActiveTab), 10},
      {"TabManager::ActivateTab", SlotOf(&YzITabManager::ActivateTab), 11},
      {"TabManager::GetCurrentGroupOrFirst", SlotOf(&YzITabManager::GetCurrentGroupOrFirst), 18},
      {"TabManager::SetCurrentGroup", SlotOf(&YzITabManager::SetCurrentGroup), 21},
      {"TabManager::GetTabController", SlotOf(&YzITabManager::GetTabController), 26},
      {"TabController::FindBrowserById", SlotOf(&YzITabController::FindBrowserById), 4},
      {"TabController::OpenUri", SlotOf(&YzITabController::OpenUri), 13},
      {"TabController::FindTabByBrowserId", SlotOf(&YzITabController::FindTabByBrowserId), 15},
      {"TabController::ReservedNotify", SlotOf(&YzITabController::ReservedNotify), 42},
      {"TabController::ReservedQuery2", SlotOf(&YzITabController::ReservedQuery2), 43},
      {"TabController::GetControllerMode", SlotOf(&YzITabController::GetControllerMode), 58},
      {"TabController::SetControllerMode", SlotOf(&YzITabController::SetControllerMode), 59},
      {"TabController::SetControllerOption", SlotOf(&YzITabController::SetControllerOption), 61},
      {"TabController::GetGroupForNewTab", SlotOf(&YzITabController::GetGroupForNewTab), 62},
      {"Tab::GetId", SlotOf(&YzITab::GetId), 3},
      {"Tab::GetGroup", SlotOf(&YzITab::GetGroup), 4},
      {"Tab::GetBrowser", SlotOf(&YzITab::GetBrowser), 5},
      {"Tab::SetBrowser", SlotOf(&YzITab::SetBrowser), 6},
      {"Tab::GetProperty", SlotOf(&YzITab::GetProperty), 8},
      {"Tab::SetProperty", SlotOf(&YzITab::SetProperty), 9},
      {"TabGroup::GetProperty", SlotOf(&YzITabGroup::GetProperty), 4},
      {"TabGroup::SetProperty", SlotOf(&YzITabGroup::SetProperty), 5},
      {"TabGroup::AddTab", SlotOf(&YzITabGroup::AddTab), 6},
      {"TabGroup::InsertTabAt", SlotOf(&YzITabGroup::InsertTabAt), 8},
      {"TabGroup::GetTabCount", SlotOf(&YzITabGroup::GetTabCount), 10},
      {"TabGroup::SetActiveTab", SlotOf(&YzITabGroup::SetActiveTab), 14},
      {"TabGroup::GetTabIndex", SlotOf(&YzITabGroup::GetTabIndex), 15},
      {"TabGroup::GetTab", SlotOf(&YzITabGroup::GetTab), 16},
      {"Browser::GetProperty", SlotOf(&YzIBrowser::GetProperty), 4},
      {"Browser::SetProperty", SlotOf(&YzIBrowser::SetProperty), 5},
      {"Browser::ExecuteCommand", SlotOf(&YzIBrowser::ExecuteCommand), 6},
      {"BrowserManager::OpenBrowser", SlotOf(&YzIBrowserManager::OpenBrowser), 7},
      {"BrowserManager::GetBrowserList", SlotOf(&YzIBrowserManager::GetBrowserList), 8},
      {"BrowserManager::FindBrowser", SlotOf(&YzIBrowserManager::FindBrowser), 11},
      {"BrowserList::GetLegacyBrowser", SlotOf(&YzIBrowserList::GetLegacyBrowser), 3},
      // What the core calls in a module.
      {"Plugin::GetGUID", SlotOf(&YzIPlugin::GetGUID), 3},
      {"Plugin::GetVersion", SlotOf(&YzIPlugin::GetVersion), 4},
      {"EventListener::OnEvent", SlotOf(&YzIEventListener::OnEvent), 3},
      {"Action::Execute", SlotOf(&YzIAction::Execute), 3},
  };
  for (const Row& row : rows) EXPECT_EQ(row.slot, row.expected) << row.operation;
}

}  // namespace
