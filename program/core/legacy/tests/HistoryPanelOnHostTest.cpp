// The legacy history panel "historypanel.yx" as a plug-in list names it: loaded by the host from
// the test's "plugins.ini", over the core's own history and favicon stores, and driven through
// the messages its tree window sends to the panel window.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LegacyHostOnBuiltCore.h"
#include "core_library/UrlHelpers.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIHistoryManager.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/testing/TestImageFiles.h"
#include "platform/commctrl.h"
#include "platform/testing/DibCanvas.h"
#include "platform/user/menu.h"

namespace {

constexpr char16_t kHistoryPanelGuid[] = u"{B2C321AB-FB63-45a8-BC38-587EEBDEF4A4}";

// The messages of the panel's tree window to the panel window.
enum : UINT {
  kActivateRow = 1124,
  kContextMenu = 1125,
  kBeginDrag = 1126,
  kDragLeave = 1127,
  kDragOver = 1128,
  kDragNotify = 1129,
  kDrop = 1130,
  kItemExpanding = 1131,
  kDeleteRow = 1132,
  kDrawRow = 1135,
  kMiddleClick = 1136,
  kInfoTip = 1137,
};

HTREEITEM Next(HWND tree, HTREEITEM item, UINT how) {
  return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, how, LPARAM(item)));
}

std::u16string TextOf(HWND tree, HTREEITEM item) {
  WCHAR text[256] = {};
  TVITEMW data{};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = 256;
  ::SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&data));
  return text;
}

std::vector<std::u16string> Children(HWND tree, HTREEITEM parent) {
  std::vector<std::u16string> texts;
  for (HTREEITEM child = Next(tree, parent, TVGN_CHILD); child; child = Next(tree, child, TVGN_NEXT))
    texts.push_back(TextOf(tree, child));
  return texts;
}

HTREEITEM ChildNamed(HWND tree, HTREEITEM parent, const std::u16string& text) {
  for (HTREEITEM child = Next(tree, parent, TVGN_CHILD); child; child = Next(tree, child, TVGN_NEXT))
    if (TextOf(tree, child) == text) return child;
  return nullptr;
}

class HistoryPanelOnHostTest : public legacy_testing::LegacyHostOnBuiltCore {
 protected:
  // Two pages visited today, B before A, and the panel listed in the plug-in list.
  void StartWithTodaysPages(bool withTipAddress = false) {
    const long long now = std::time(nullptr);
    std::ofstream(ClientFolder() / "lastvisited.json", std::ios::binary)
        << "[{\"uri\":\"https://a.example/\",\"name\":\"A\",\"lastvisit\":" << now << "},"
        << "{\"uri\":\"https://b.example/\",\"name\":\"B\",\"lastvisit\":" << now - 1 << "}]";
    if (withTipAddress) SetSetting(u"client.HistoryPanelSetting-ShowUriInToolTip", u"true");
    ASSERT_TRUE(StartHost("[Panel]\r\nPanel1=historypanel.yx\r\n"));
    panel_ = PluginWindow(u"YHistoryPanelTreeHoldWnd");
    ASSERT_TRUE(panel_);
    ::MoveWindow(panel_, 0, 0, 300, 400, FALSE);
    tree_ = ::GetWindow(::GetWindow(panel_, GW_CHILD), GW_CHILD);
    ASSERT_TRUE(tree_);
    root_ = Next(tree_, nullptr, TVGN_ROOT);
    today_ = Next(tree_, root_, TVGN_CHILD);  // the only day with visits
    ASSERT_TRUE(today_);
  }
  static void SetSetting(const char16_t* key, const char16_t* value) {
    ServiceByName<YzIPropertyService>("PropertyService")->SetValue(key, value);
  }
  static bool InHistory(const char16_t* uri) {
    auto history = PluginByName<YzIHistoryManager>("HistoryManager");
    ComPtr<YzIStringDictionary> entry;
    return history && SUCCEEDED(history->Get(uri, entry.Put())) && entry;
  }
  // Opens today's folder as a click does: the tree asks the panel (1131) before it opens.
  void OpenToday() { ::SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, LPARAM(today_)); }
  LRESULT Send(UINT message, WPARAM wParam, HTREEITEM row) { return ::SendMessageW(panel_, message, wParam, LPARAM(row)); }
  // Paints the row's post-paint stage into a fresh canvas: the colour where the row's image goes.
  std::uint32_t ImageColourOf(HTREEITEM row) {
    RECT text{};
    *reinterpret_cast<HTREEITEM*>(&text) = row;
    if (!::SendMessageW(tree_, TVM_GETITEMRECT, TRUE, LPARAM(&text))) return 0xDEAD;
    tw::testing::DibCanvas canvas(400, 400, true, 0xFF000000u);
    NMTVCUSTOMDRAW draw{};
    draw.nmcd.hdr = NMHDR{tree_, 1, NM_CUSTOMDRAW};
    draw.nmcd.hdc = canvas.dc;
    draw.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    draw.nmcd.dwItemSpec = DWORD_PTR(row);
    ::SendMessageW(panel_, kDrawRow, WPARAM(&draw), LPARAM(row));
    return canvas.At(text.left - 19 + 8, text.top + 8) & 0xFFFFFFu;
  }

  HWND panel_ = nullptr;
  HWND tree_ = nullptr;
  HTREEITEM root_ = nullptr;
  HTREEITEM today_ = nullptr;
};

TEST_F(HistoryPanelOnHostTest, ThePanelInThePluginListBecomesTheHistoryTabsWidgetWithItsNameAndIcon) {
  StartWithTodaysPages();
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  ASSERT_TRUE(widgets);
  UnknownPtr widget;
  EXPECT_EQ(widgets->Find(kHistoryPanelGuid, widget.Put()), S_OK);
  EXPECT_EQ(Setting((std::u16string(u"panel.") + kHistoryPanelGuid + u"-icon").c_str()), u"panel\\HistoryPanel.png");
  EXPECT_NE(Setting((std::u16string(u"panel.") + kHistoryPanelGuid + u"-name").c_str()), u"<none>");
  // One root with one folder for today, whose pages come at its first opening.
  EXPECT_EQ(Next(tree_, root_, TVGN_NEXT), nullptr);
  EXPECT_EQ(Next(tree_, today_, TVGN_NEXT), nullptr);
}

TEST_F(HistoryPanelOnHostTest, TheTreesMessagesOpenTipDrawAndDeleteTheRowsOfTheStore) {
  StartWithTodaysPages(true);
  EXPECT_EQ(Send(kItemExpanding, TVE_EXPAND, today_), 1);
  // The pages of one day come oldest first.
  ASSERT_EQ(Children(tree_, today_), (std::vector<std::u16string>{u"B", u"A"}));
  HTREEITEM a = ChildNamed(tree_, today_, u"A");

  WCHAR text[INFOTIPSIZE] = {};
  NMTVGETINFOTIPW tip{};
  tip.hdr = NMHDR{tree_, 1, TVN_GETINFOTIPW};
  tip.pszText = text;
  tip.cchTextMax = INFOTIPSIZE;
  tip.hItem = a;
  EXPECT_EQ(::SendMessageW(panel_, kInfoTip, 0, LPARAM(&tip)), 1);
  EXPECT_EQ(std::u16string(text), u"https://a.example/");

  // Nothing is dragged from the history or dropped on it; a message without its row does nothing.
  for (UINT drag : {kBeginDrag, kDragLeave, kDragOver, kDragNotify, kDrop}) EXPECT_EQ(Send(drag, 0, a), 0) << drag;
  for (UINT message : {kActivateRow, kContextMenu, kItemExpanding, kDeleteRow, kMiddleClick})
    EXPECT_EQ(Send(message, 16, nullptr), 0) << message;
  EXPECT_EQ(Send(kActivateRow, 16, today_), 1);  // a folder takes the focus

  EXPECT_EQ(Send(kDeleteRow, 0, a), 1);
  EXPECT_FALSE(InHistory(u"https://a.example/"));
  EXPECT_TRUE(InHistory(u"https://b.example/"));
  EXPECT_EQ(Children(tree_, today_), (std::vector<std::u16string>{u"B"}));

  // The middle button folds and unfolds a folder.
  const auto expanded = [&] { return ::SendMessageW(tree_, TVM_GETITEMSTATE, WPARAM(today_), TVIS_EXPANDED) & TVIS_EXPANDED; };
  OpenToday();
  ASSERT_TRUE(expanded());
  EXPECT_EQ(Send(kMiddleClick, 0, today_), 1);
  EXPECT_FALSE(expanded());
  EXPECT_EQ(Send(kMiddleClick, 0, today_), 1);
  EXPECT_TRUE(expanded());
}

TEST_F(HistoryPanelOnHostTest, APagesContextMenuComesFromTheSkinsMenuFileAndItsDeleteDeletesThePage) {
  StartWithTodaysPages();
  OpenToday();
  HTREEITEM b = ChildNamed(tree_, today_, u"B");
  ASSERT_TRUE(b);
  int items = -1;
  // "open-tab", "open-group", a separator, "delete".
  tw::SetMenuScript([&](const tw::PopupMenuInfo& info) {
    items = ::GetMenuItemCount(info.menu);
    tw::ChooseMenuItem(info.window, 3);
  });
  EXPECT_EQ(Send(kContextMenu, 16, b), 1);  // from the keyboard: at the row
  tw::SetMenuScript(nullptr);
  EXPECT_EQ(items, 4);
  EXPECT_FALSE(InHistory(u"https://b.example/"));
  EXPECT_EQ(Children(tree_, today_), (std::vector<std::u16string>{u"A"}));
}

TEST_F(HistoryPanelOnHostTest, APagesFaviconIsDrawnOverItsRowAndKeptByNameOnceLoaded) {
  // The favicon store knows the icon of a.example's favicon address; the page is linked to it.
  const std::u16string favicon = u"https://a.example/favicon.ico";
  std::u16string key;
  ASSERT_EQ(HashUrlToHex(favicon, 16, key), S_OK);
  const std::string id = "panelicon" + std::to_string(std::time(nullptr));
  const std::filesystem::path icon = ClientFolder() / "favicon" / (id + ".png");
  WritePng(icon.string(), 16, 16, 0xFFFF0000);
  std::ofstream(ClientFolder() / "favicon" / "favicon3.json", std::ios::binary)
      << "{\"" << tw::Utf16ToUtf8(key) << "\":{\"id\":\"" << id << "\",\"created\":" << std::time(nullptr) << "}}";
  SetSetting(u"client.ClientSetting-EnableFavicon", u"true");
  StartWithTodaysPages();
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  ASSERT_TRUE(favicons);
  ASSERT_EQ(favicons->CreateLink(u"https://a.example/", favicon.c_str()), S_OK);
  OpenToday();
  HTREEITEM a = ChildNamed(tree_, today_, u"A");
  ASSERT_TRUE(a);
  EXPECT_EQ(ImageColourOf(a), 0xFF0000u);
  // The icon is not read again: painting still draws it after its file has gone.
  std::filesystem::remove(icon);
  EXPECT_EQ(ImageColourOf(a), 0xFF0000u);
}

}  // namespace
