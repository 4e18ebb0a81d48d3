#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventService.h"
#include "FakeHistoryStore.h"
#include "PropertyService.h"
#include "TabModelSupport.h"
#include "XmlService.h"
#include "XmlWidgetManager.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "legacy/HistoryPanelModule.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"
#include "ombrixlib/YIEventSinks.h"
#include "modules/resourcemanager/ResourceManagerModule.h"

namespace {

using history::HistoryPanelModule;
using history_testing::FakeHistory;

std::u16string Take(WCHAR* text) {
  std::u16string taken = text ? text : u"";
  YyxFree(text);
  return taken;
}

class HistoryPanelModuleTest : public ::testing::Test {
 protected:
  HistoryPanelModuleTest() {
    core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
    core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    plugins.Add("HistoryManager", static_cast<YzIHistoryManager*>(&store));
    const long long todayNoon = history::RangeOfDay(history::LocalToday()).from + 12 * 3600;
    store.entries.push_back({u"a", u"https://a.example/", u"A", todayNoon});
    module = UnknownPtr::Adopt(CreateHistoryPanelModule()).As<YIPanelPlugin>();
  }
  ~HistoryPanelModuleTest() override {
    if (module) module->DestroyWindow();
  }
  history::TreeHoldWnd* Window() { return static_cast<HistoryPanelModule*>(module.Get())->window(); }

  ComPtr<EventService> events = EventService::Create();
  ComPtr<PropertyService> properties = PropertyService::Create();
  FakeHistory store;
  core_library::testing::TestPluginService plugins;
  TestServiceCore core;
  tw::testing::TestWindow host;
  ComPtr<YIPanelPlugin> module;
};

TEST_F(HistoryPanelModuleTest, AnswersAsThePanelPluginOfTheHistoryTab) {
  ASSERT_TRUE(module);
  WCHAR* guid = nullptr;
  module->GetPluginGuid(&guid);
  EXPECT_EQ(Take(guid), u"{B2C321AB-FB63-45a8-BC38-587EEBDEF4A4}");
  EXPECT_EQ(module->GetPluginVersion(), 100);
  WCHAR* icon = nullptr;
  module->GetIcon(&icon);
  EXPECT_EQ(Take(icon), u"panel\\HistoryPanel.png");
  WCHAR* name = nullptr;
  module->GetName(&name);
  EXPECT_FALSE(Take(name).empty());
  EXPECT_FALSE(module->PanelReserved(1, 2));
}

TEST_F(HistoryPanelModuleTest, SettingsComeFromTheHistoryPanelSectionWithTheirDefaults) {
  properties->SetValue(u"client.HistoryPanelSetting-OpenItemOnASingleClick", u"false");
  properties->SetValue(u"client.HistoryPanelSetting-ShowUriInToolTip", u"true");
  ASSERT_TRUE(module->InitializePlugin());
  const history::HistoryPanelSettings& settings = static_cast<HistoryPanelModule*>(module.Get())->settings();
  EXPECT_FALSE(settings.openItemOnASingleClick);
  EXPECT_TRUE(settings.closeNotActiveTree);
  EXPECT_TRUE(settings.useRowStyleLinks);
  EXPECT_FALSE(settings.showPlus);
  EXPECT_TRUE(settings.showUriInToolTip);
}

TEST_F(HistoryPanelModuleTest, PanelWindowHoldsTheHistoryRootAndItsMessagesDriveTheRows) {
  module->InitializePlugin();
  HWND panel = module->CreateWindow(host);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(::GetParent(panel), host.hwnd());
  YTreeCtrl& tree = Window()->inner().tree();
  HTREEITEM root = tree.GetRootItem();
  ASSERT_TRUE(root);
  HTREEITEM today = Window()->category()->Folder(0);
  ASSERT_TRUE(today);
  EXPECT_EQ(tree.GetParentItem(today), root);
  EXPECT_EQ(::SendMessageW(panel, history::kItemExpanding, TVE_EXPAND, LPARAM(today)), 1);
  HTREEITEM page = tree.GetChildItem(today);
  ASSERT_TRUE(page);
  EXPECT_EQ(std::u16string(tree.GetItemText(page).c_str()), u"A");
  EXPECT_EQ(::SendMessageW(panel, history::kDeleteRow, 0, LPARAM(page)), 1);
  EXPECT_TRUE(store.entries.empty());
  EXPECT_EQ(tree.GetChildItem(today), nullptr);
  EXPECT_EQ(::SendMessageW(panel, history::kActivateRow, 16, 0), 0);  // no row, nothing done
  module->DestroyWindow();
  EXPECT_FALSE(::IsWindow(panel));
}

TEST_F(HistoryPanelModuleTest, TheTreesKeysTipsPaintsAndMenusReachTheCategory) {
  properties->SetValue(u"client.HistoryPanelSetting-ShowTitleInToolTip", u"true");
  properties->SetValue(u"client.HistoryPanelSetting-ShowUriInToolTip", u"true");
  module->InitializePlugin();
  HWND panel = module->CreateWindow(host);
  ASSERT_NE(panel, nullptr);
  YTreeCtrl& tree = Window()->inner().tree();
  HTREEITEM today = Window()->category()->Folder(0);
  tree.Expand(today, TVE_EXPAND);
  HTREEITEM page = tree.GetChildItem(today);
  ASSERT_TRUE(page);

  // The tree asks its holder for a tip: the holder answers with the page's title and address.
  WCHAR text[INFOTIPSIZE] = {};
  NMTVGETINFOTIPW tip{};
  tip.hdr = NMHDR{tree.GetHwnd(), 1, TVN_GETINFOTIPW};
  tip.pszText = text;
  tip.cchTextMax = INFOTIPSIZE;
  tip.hItem = page;
  ::SendMessageW(Window()->inner().GetHwnd(), WM_NOTIFY, 1, LPARAM(&tip));
  EXPECT_EQ(std::u16string(text), u"A\nhttps://a.example/");
  tip.cchTextMax = 3;  // a short buffer takes what fits
  EXPECT_EQ(::SendMessageW(panel, history::kInfoTip, 0, LPARAM(&tip)), 1);
  EXPECT_EQ(std::u16string(text), u"A\n");
  EXPECT_EQ(::SendMessageW(panel, history::kInfoTip, 0, 0), 0);

  // Painting a row: the category draws over it and the tree still draws the row.
  NMTVCUSTOMDRAW draw{};
  draw.nmcd.hdr = NMHDR{tree.GetHwnd(), 1, NM_CUSTOMDRAW};
  draw.nmcd.hdc = ::GetDC(tree.GetHwnd());
  draw.nmcd.dwItemSpec = DWORD_PTR(page);
  HWND inner = Window()->inner().GetHwnd();
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  EXPECT_EQ(::SendMessageW(inner, WM_NOTIFY, 1, LPARAM(&draw)), CDRF_NOTIFYITEMDRAW);
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  EXPECT_EQ(::SendMessageW(inner, WM_NOTIFY, 1, LPARAM(&draw)), CDRF_NOTIFYPOSTPAINT);
  draw.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
  EXPECT_EQ(::SendMessageW(inner, WM_NOTIFY, 1, LPARAM(&draw)), CDRF_DODEFAULT);
  ::ReleaseDC(tree.GetHwnd(), draw.nmcd.hdc);

  // The history is no drag source or target; a menu without its services shows nothing.
  for (UINT drag : {history::kBeginDrag, history::kDragLeave, history::kDragOver, history::kDragNotify, history::kDrop})
    EXPECT_EQ(::SendMessageW(panel, drag, 0, LPARAM(page)), 0) << drag;
  EXPECT_EQ(::SendMessageW(panel, history::kContextMenu, 1, LPARAM(page)), 0);
  EXPECT_EQ(::SendMessageW(panel, history::kContextMenu, 16, LPARAM(tree.GetRootItem())), 1);

  // The middle button folds a folder; Delete deletes the selected row.
  EXPECT_EQ(::SendMessageW(panel, history::kMiddleClick, 0, LPARAM(today)), 1);
  EXPECT_FALSE(tree.GetItemState(today, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(::SendMessageW(panel, history::kMiddleClick, 0, 0), 0);
  tree.Expand(today, TVE_EXPAND);
  page = tree.GetChildItem(today);
  tree.SelectItem(page);
  ::SendMessageW(tree.GetHwnd(), WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_TRUE(store.entries.empty());
  EXPECT_EQ(tree.GetChildItem(today), nullptr);
}

TEST_F(HistoryPanelModuleTest, FacetsNameThePanelAndItsInfoEmptiesTheHistory) {
  module->InitializePlugin();
  ASSERT_TRUE(module->CreateWindow(host));
  ComPtr<YIEventSink> sink = UnknownPtr(module.Get()).As<YIEventSink>();
  ASSERT_TRUE(sink);
  EXPECT_TRUE(sink->IsEventEnabled(__uuidof(YISkinEventSink)));
  EXPECT_FALSE(sink->IsEventEnabled(__uuidof(YIEventSink)));
  EXPECT_TRUE(UnknownPtr(module.Get()).As<YISkinEventSink>()->OnSkinChanged());
  ComPtr<YIPluginInfoProvider> provider = UnknownPtr(module.Get()).As<YIPluginInfoProvider>();
  ASSERT_TRUE(provider);
  ComPtr<YIPluginInfo> info = ComPtr<YIPluginInfo>::Adopt(provider->GetInfo());
  ASSERT_TRUE(info);
  WCHAR* id = nullptr;
  info->GetId(&id);
  EXPECT_EQ(Take(id), u"HistoryPanel");
  info->PluginInfoReserved();
  EXPECT_TRUE(store.cleared);
  EXPECT_TRUE(UnknownPtr(module.Get()).As<YIToolTip>());
  ComPtr<YIPanelToolBarButton> button = UnknownPtr(module.Get()).As<YIPanelToolBarButton>();
  ASSERT_TRUE(button);
  WCHAR* bitmap = nullptr;
  button->GetHotBitmap(&bitmap);
  EXPECT_EQ(Take(bitmap), u"panel\\HistoryToolBarH.bmp");
  EXPECT_EQ(button->GetButtonState(true), 10);
  EXPECT_EQ(button->GetButtonState(false), 9);
  WCHAR* text = nullptr;
  button->GetButtonText(2, &text);
  EXPECT_EQ(text, nullptr);  // only the show and search buttons have texts
  EXPECT_EQ(button->EchoValue(42), 42);
  EXPECT_TRUE(UnknownPtr(module.Get()).As<YIPanelSearch>());
}

TEST_F(HistoryPanelModuleTest, TheWidgetsWindowStyleColoursTheTree) {
  ComPtr<XmlService> xml = XmlService::Create();
  core.Add("XmlService", ComPtr<YzIXmlService>(xml.Get()).Detach());
  ComPtr<XmlWidgetManager> widgets = XmlWidgetManager::Create();
  plugins.Add("XmlWidgetManager", static_cast<YzIXmlWidgetManager*>(widgets.Get()));
  struct Case {
    const char16_t* style;
    COLORREF background;
    COLORREF text;
  };
  const Case cases[] = {
      {u"{\".Window\": {\"background-color\": \"FF0000\", \"text-color\": \"00ff80\"}}", 0x0000FF, 0x80FF00},
      {u"{\".Window\": {\"background-color\": \"1000000\"}}", 0xFFFFFF, 0},  // out of range; missing
      {u"{\".Window\": {\"background-color\": \"red\", \"text-color\": \"\"}}", 0xFFFFFF, 0},
  };
  module->InitializePlugin();
  for (const Case& c : cases) {
    widgets->RemoveStyle(u".Window");
    ASSERT_EQ(widgets->LoadStyles(u"test.json", c.style), S_OK);
    ASSERT_TRUE(module->CreateWindow(host));
    HWND tree = Window()->inner().tree().GetHwnd();
    EXPECT_EQ(COLORREF(::SendMessageW(tree, TVM_GETBKCOLOR, 0, 0)), c.background) << tw::Utf16ToUtf8(c.style);
    EXPECT_EQ(COLORREF(::SendMessageW(tree, TVM_GETTEXTCOLOR, 0, 0)), c.text) << tw::Utf16ToUtf8(c.style);
    module->DestroyWindow();
  }
  plugins.Remove("XmlWidgetManager");
}

TEST_F(HistoryPanelModuleTest, AnImportShowsTheImportedHistoryOnceItIsOver) {
  module->InitializePlugin();
  ASSERT_TRUE(module->CreateWindow(host));
  YTreeCtrl& tree = Window()->inner().tree();
  HTREEITEM rootBefore = tree.GetRootItem();
  const long long lastWeek = history::RangeOfDay(history::AddDays(history::LocalToday(), -10)).from + 12 * 3600;
  store.entries.push_back({u"imported", u"https://imported.example/", u"Imported", lastWeek});
  tab::FireNow(u"V2ActionImport.DoImport", tab::MakeParameters({{u"timing", u"before"}}).Get());
  EXPECT_EQ(tree.GetRootItem(), rootBefore);
  EXPECT_EQ(Window()->category()->Folder(9), nullptr);
  tab::FireNow(u"V2ActionImport.DoImport", tab::MakeParameters({{u"timing", u"after"}}).Get());
  ASSERT_TRUE(tree.GetRootItem());
  EXPECT_EQ(tree.GetNextSiblingItem(tree.GetRootItem()), nullptr);  // one root, made anew
  bool found = false;
  for (int folder = 1; folder < 13; ++folder) found = found || Window()->category()->Folder(folder);
  EXPECT_TRUE(found);
}

}  // namespace
