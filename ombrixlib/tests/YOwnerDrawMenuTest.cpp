/*
 * Drives YOwnerDrawMenu from both ends: through real popup menus shown over an owner window, and
 * by direct calls with hand-made messages and item records. The owner's window procedure passes
 * its messages to RelayEvent, which hands them to the menu in s_pActiveMenu; opening a popup turns
 * its items into owner-drawn ones whose item data points to a YOwnerDrawItem held by the menu, and
 * closing the last popup releases those records. Tests that skip the showing must therefore set
 * s_pActiveMenu themselves first. Sizes, colours and pictures come from a shared fake skin whose
 * calls are recorded, and drawing is checked by reading pixels from a canvas.
 */
#include "ombrixlib/YOwnerDrawMenu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeClient.h"
#include "TestCanvas.h"
#include "FakeHostModules.h"
#include "ombrixlib/YyxInit.h"
#include "platform/gdi.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeClientSettingReader;
using ombrixlib_test::FakeSkinManager;

// The menu keeps the skin interfaces it fetched for the life of the process, so every test of
// this file shares one host and one skin module and resets the module's answers.
FakeClient& Host() {
  static FakeClient* client = new FakeClient;
  return *client;
}
FakeSkinManager& Skin() {
  static FakeSkinManager* skin = [] {
    // Runs once, on the first call, and creates the host on the way if it does not exist yet.
    // Neither object is ever deleted, so pointers kept by the menu code stay good until the
    // process ends.
    auto* s = new FakeSkinManager;
    s->AttachTo(Host());
    return s;
  }();
  return *skin;
}

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Recorded before the relay, so a message shows up in g_seen whether or not a menu handles it.
  if (msg == WM_ENTERMENULOOP || msg == WM_INITMENUPOPUP || msg == WM_UNINITMENUPOPUP || msg == WM_COMMAND)
    g_seen.push_back({msg, wParam, lParam});
  LRESULT result = 0;
  // True means the menu has dealt with the message and result is the answer to return; otherwise
  // the default handling must still take place.
  if (YOwnerDrawMenu::RelayEvent(msg, wParam, lParam, &result)) return result;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

using ombrixlib_test::Canvas;

struct IconAsked {
  UINT id;
  HMENU popup;
  int position;
};
std::vector<IconAsked> g_iconsAsked;

// The data pointer is the one given to the menu's constructor and must arrive unchanged. Returning
// false says that the item has no icon, so the icon output is left alone.
bool IconCallback(UINT id, HICON*, void* data, HMENU popup, int position) {
  EXPECT_EQ(data, &g_iconsAsked);
  g_iconsAsked.push_back({id, popup, position});
  return false;
}

class YOwnerDrawMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin module outlives the tests, so answers and recorded calls of the previous one are
    // cleared first. OnSkinChanged comes after that and after YyxInit, when the library is running
    // with the emptied skin.
    FakeSkinManager& skin = Skin();
    skin.answers.clear();
    skin.numbers.clear();
    skin.colors.clear();
    skin.colorSources.clear();
    skin.calls.clear();
    skin.menuFontFace.clear();
    YyxInit(&Host(), nullptr);
    YOwnerDrawMenu::OnSkinChanged();
    g_seen.clear();
    g_iconsAsked.clear();
    ownerWindow_.emplace(&OwnerProc, tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                                                    .x = 100,
                                                                    .y = 100,
                                                                    .width = 400,
                                                                    .height = 300,
                                                                    .text = u"owner"});
    owner_ = *ownerWindow_;
    menu_ = CreatePopupMenu();
  }
  void TearDown() override {
    // The script may hold references to locals of the finished test, and the active menu is often
    // such a local itself. Both are dropped before the window goes, because messages sent while it
    // is destroyed still pass through OwnerProc and RelayEvent.
    tw::SetMenuScript(nullptr);
    YOwnerDrawMenu::s_pActiveMenu = nullptr;
    DestroyMenu(menu_);
    DestroyWindow(owner_);
    YyxTerminate();
  }
  // Builds a popup from a layout: "S" a separator, "-x" a disabled item x, anything else an item.
  static HMENU Build(const std::vector<std::u16string>& layout) {
    HMENU popup = CreatePopupMenu();
    // Separators use up no id: A, S, B gives A the id 100 and B the id 101.
    UINT id = 100;
    for (const std::u16string& entry : layout) {
      if (entry == u"S") AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      else if (entry[0] == u'-') AppendMenuW(popup, MF_STRING | MF_GRAYED, id++, entry.c_str() + 1);
      else AppendMenuW(popup, MF_STRING, id++, entry.c_str());
    }
    return popup;
  }
  // Reads a popup back in the notation of Build, except that the disabled mark is lost: an item
  // built from "-B" comes back as "B".
  static std::vector<std::u16string> Layout(HMENU popup) {
    std::vector<std::u16string> out;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      WCHAR text[64] = {};
      GetMenuStringW(popup, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
      out.push_back((GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) ? u"S" : text);
    }
    return out;
  }
  // The record belongs to the menu and the pointer is good only until its records are cleared. The
  // result is null if the item has no data or the position does not exist.
  static const YOwnerDrawItem* ItemAt(HMENU popup, UINT position) {
    ULONG_PTR data = 0;
    YOwnerDrawMenu::GetMenuItemData(popup, position, &data);
    return reinterpret_cast<const YOwnerDrawItem*>(data);
  }

  HWND owner_ = nullptr;
  std::optional<tw::testing::TestWindow> ownerWindow_;  // owns owner_
  HMENU menu_ = nullptr;
};

TEST_F(YOwnerDrawMenuTest, ShowPopupMenuExReturnsTheChosenCommandWithoutPostingIt) {
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 31, u"&Deep");
  AppendMenuW(menu_, MF_STRING, 11, u"&Open");
  AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More");
  YOwnerDrawMenu menu(owner_, menu_, &IconCallback, &g_iconsAsked);

  // What one popup looked like while it was open. It has to be copied from inside the script,
  // since the records are gone by the time ShowPopupMenuEx returns.
  struct Look {
    bool ownerDrawn = true;
    DWORD params[3] = {};
    std::u16string text;
    std::size_t records = 0;
    bool showing = false;
  };
  std::vector<Look> looks;
  // Runs for each popup that opens. In the first one Up wraps to the last entry, &More, and Right
  // opens it; the script then runs again for the submenu, where Return chooses &Deep with the id
  // 31.
  tw::SetMenuScript([&](const tw::PopupMenuInfo& info) {
    Look look;
    for (UINT i = 0; i < info.items.size(); ++i) {
      look.ownerDrawn = look.ownerDrawn && (info.items[i].type & MFT_OWNERDRAW);
      if (i < 3) look.params[i] = ItemAt(info.menu, i)->GetParam();
    }
    look.text = ItemAt(info.menu, 0)->GetText().c_str();
    look.records = menu.m_items.size();
    look.showing = YOwnerDrawMenu::IsShowMenu();
    looks.push_back(look);
    if (info.level == 0) {
      EXPECT_EQ(ItemAt(info.menu, 2)->GetMenuHandle(), sub);
      // An entry that opens a submenu has no command id; its record holds the submenu's handle in
      // that place.
      EXPECT_EQ(ItemAt(info.menu, 2)->GetID(), reinterpret_cast<UINT_PTR>(sub));
      EXPECT_TRUE(ItemAt(info.menu, 1)->IsSeparator());
      for (UINT vk : {VK_UP, VK_RIGHT}) tw::testing::PressKey(vk);
    } else {
      tw::testing::PressKey(VK_RETURN);
    }
  });
  EXPECT_EQ(menu.ShowPopupMenuEx(0, POINT{150, 150}, true), 31u);
  EXPECT_EQ(YOwnerDrawMenu::s_pActiveMenu, nullptr);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_TRUE(looks[0].ownerDrawn);
  EXPECT_EQ(looks[0].text, u"&Open");
  // Running numbers count items only; the separator carries the number above it.
  EXPECT_EQ(looks[0].params[0], 1u);
  EXPECT_EQ(looks[0].params[1], 1u);
  EXPECT_EQ(looks[0].params[2], 2u);
  EXPECT_EQ(looks[0].records, 3u);
  EXPECT_EQ(looks[1].records, 4u);  // the submenu's items join the same list
  EXPECT_TRUE(looks[1].showing);
  // The last popup closed: every record is gone.
  EXPECT_TRUE(menu.m_items.empty());
  EXPECT_FALSE(YOwnerDrawMenu::IsShowMenu());
  EXPECT_EQ(menu.GetProperty(YOwnerDrawMenu::kPropShowIcons, 7), 1u);
  // The callback is asked once per entry: three times for the first popup, separator included, and
  // once for the submenu.
  ASSERT_EQ(g_iconsAsked.size(), 4u);
  EXPECT_EQ(g_iconsAsked[0].id, 11u);
  EXPECT_EQ(g_iconsAsked[2].position, 2);
  EXPECT_EQ(g_iconsAsked[3].popup, sub);
  // The command is the return value, so the owner's queue must not hold it as a message too, or it
  // would be carried out twice.
  MSG m;
  bool commandPosted = false;
  while (PeekMessageW(&m, owner_, 0, 0, PM_REMOVE)) {
    commandPosted = commandPosted || m.message == WM_COMMAND;
    DispatchMessageW(&m);
  }
  EXPECT_FALSE(commandPosted);
}

TEST_F(YOwnerDrawMenuTest, AnEmptyMenuIsNotTracked) {
  YOwnerDrawMenu menu(owner_, menu_, nullptr, nullptr);
  EXPECT_EQ(menu.ShowPopupMenuEx(0, POINT{0, 0}, true), 0u);
  EXPECT_TRUE(g_seen.empty());
  // Though true was passed for the icons, the property was not stored and the default 7 comes
  // back: the call returned before that step.
  EXPECT_EQ(menu.GetProperty(YOwnerDrawMenu::kPropShowIcons, 7), 7u);
}

TEST_F(YOwnerDrawMenuTest, ShowPopupMenuTakesTheClientsShowIconsSetting) {
  AppendMenuW(menu_, MF_STRING, 11, u"Open");
  YOwnerDrawMenu menu(owner_, menu_, &IconCallback, &g_iconsAsked);
  auto* reader = new FakeClientSettingReader;
  reader->AttachTo(Host());
  // Setting 5 decides about the icons here. With false the callback is not asked at all, and the
  // choice is stored as property value 0.
  reader->flags[5] = false;
  EXPECT_EQ(menu.ShowPopupMenu(0, POINT{10, 10}), 0u);  // headless: dismissed
  EXPECT_EQ(reader->reads, 1);
  EXPECT_TRUE(g_iconsAsked.empty());
  EXPECT_EQ(menu.GetProperty(YOwnerDrawMenu::kPropShowIcons, 7), 0u);
  reader->flags[5] = true;
  menu.ShowPopupMenu(0, POINT{10, 10});
  // The same menu object asks for the icon now, so the setting is read again at each showing and
  // not remembered from the first.
  EXPECT_EQ(g_iconsAsked.size(), 1u);
  reader->Release();
}

TEST_F(YOwnerDrawMenuTest, OpeningAPopupCleansSeparatorsAndDropsDisabledItemsWhenAsked) {
  // Cleaning removes separators at both ends and leaves one of each run, so a popup of nothing but
  // separators ends up empty. Removing disabled items does not tidy up after itself: with -C gone,
  // the separator before it stays at the end.
  struct Case {
    UINT property;
    std::vector<std::u16string> before, after;
  };
  const Case cases[] = {
      {YOwnerDrawMenu::kPropCleanSeparators, {u"S", u"S", u"S"}, {}},
      {YOwnerDrawMenu::kPropCleanSeparators, {u"A", u"S", u"S", u"B", u"S"}, {u"A", u"S", u"B"}},
      {YOwnerDrawMenu::kPropCleanSeparators, {u"S", u"S", u"A", u"S", u"S", u"B"}, {u"A", u"S", u"B"}},
      {YOwnerDrawMenu::kPropCleanSeparators, {u"A", u"B"}, {u"A", u"B"}},
      {YOwnerDrawMenu::kPropRemoveDisabled, {u"A", u"-B", u"S", u"-C"}, {u"A", u"S"}},
      {0, {u"S", u"-B", u"S"}, {u"S", u"B", u"S"}},  // neither property: the popup stays as it is
  };
  for (const Case& c : cases) {
    YOwnerDrawMenu menu(owner_, menu_, nullptr, nullptr);
    if (c.property) menu.SetProperty(c.property, 1);
    HMENU popup = Build(c.before);
    // OnInitMenuPopup does nothing for a menu that is not the active one, so this must come first.
    YOwnerDrawMenu::s_pActiveMenu = &menu;
    menu.OnInitMenuPopup(popup, 0, false);
    EXPECT_EQ(Layout(popup), c.after) << "case " << (&c - cases);
    // The records have to match the positions after the removal. A record attached before it would
    // sit on the wrong item or describe one that is gone.
    for (UINT i = 0; i < c.after.size(); ++i) {
      const YOwnerDrawItem* item = ItemAt(popup, i);
      ASSERT_NE(item, nullptr);
      EXPECT_TRUE(item->CheckValidate());
      EXPECT_EQ(item->IsSeparator(), c.after[i] == u"S");
    }
    // Releases the records while the menu object and the popup both still exist.
    menu.OnUninitMenuPopup(popup, 0);
    EXPECT_TRUE(menu.m_items.empty());
    YOwnerDrawMenu::s_pActiveMenu = nullptr;
    DestroyMenu(popup);
  }
}

TEST_F(YOwnerDrawMenuTest, InitAndUninitOnlyActForTheActiveMenuAndKeepTheDepthAtZeroOrMore) {
  YOwnerDrawMenu menu(owner_, menu_, nullptr, nullptr);
  HMENU popup = Build({u"A"});
  // The menu is not the active one yet, so the call is refused and the popup keeps its plain
  // items.
  EXPECT_FALSE(menu.OnInitMenuPopup(popup, 0, false));
  EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION) & MF_OWNERDRAW, 0u);
  YOwnerDrawMenu::s_pActiveMenu = &menu;
  HMENU empty = CreatePopupMenu();
  EXPECT_FALSE(menu.OnInitMenuPopup(empty, 0, false));  // counted, though nothing to convert
  EXPECT_TRUE(YOwnerDrawMenu::IsShowMenu());
  EXPECT_TRUE(menu.OnUninitMenuPopup(empty, 0));
  // One more close than there were openings. If the depth fell to -1 here, the next opening would
  // bring it to 0 and IsShowMenu would answer false with a popup open.
  EXPECT_TRUE(menu.OnUninitMenuPopup(empty, 0));
  EXPECT_FALSE(YOwnerDrawMenu::IsShowMenu());
  EXPECT_TRUE(menu.OnInitMenuPopup(popup, 0, false));
  EXPECT_TRUE(YOwnerDrawMenu::IsShowMenu());  // never below zero: one open popup counts
  // Clearing the records also sets the depth back to zero, without a closing message for the
  // popup.
  YOwnerDrawMenu::ClearMenuItemInfo(&menu);
  EXPECT_FALSE(YOwnerDrawMenu::IsShowMenu());
  DestroyMenu(empty);
  DestroyMenu(popup);
}

TEST_F(YOwnerDrawMenuTest, MenuCharMatchesTheExactCharacter) {
  YOwnerDrawMenu menu(owner_, menu_, nullptr, nullptr);
  HMENU popup = Build({u"&File", u"fold", u"S", u"&Go"});
  YOwnerDrawMenu::s_pActiveMenu = &menu;
  menu.OnInitMenuPopup(popup, 0, false);
  // An exact match of the character behind the ampersand executes the item. Failing that, an item
  // whose text starts with the character is only selected. Case counts in both, so g finds nothing
  // although &Go exists; the 3 for G is a position and counts the separator.
  struct Case {
    UINT character;
    LRESULT expected;
  };
  const Case cases[] = {
      {u'F', MAKELRESULT(0, MNC_EXECUTE)},
      {u'f', MAKELRESULT(1, MNC_SELECT)},  // no "&f"; the item starting with f
      {u'g', MAKELRESULT(0, MNC_IGNORE)},
      {u'G', MAKELRESULT(3, MNC_EXECUTE)},
      {27, MAKELRESULT(0, MNC_CLOSE)},
  };
  for (const Case& c : cases) {
    LRESULT result = -1;
    EXPECT_TRUE(menu.OnMenuChar(c.character, MF_POPUP, popup, &result));
    EXPECT_EQ(result, c.expected) << static_cast<char>(c.character);
  }
  // Without the popup flag the character is not the menu's affair. The result is not written then,
  // so null is accepted.
  EXPECT_FALSE(menu.OnMenuChar(u'F', 0, popup, nullptr));
  LRESULT relayed = 0;
  // The message packs the character into the low word of wParam and the menu type into the high
  // word; the popup travels in lParam.
  EXPECT_TRUE(YOwnerDrawMenu::RelayEvent(WM_MENUCHAR, MAKEWPARAM(u'G', MF_POPUP), reinterpret_cast<LPARAM>(popup),
                                         &relayed));
  EXPECT_EQ(relayed, MAKELRESULT(3, MNC_EXECUTE));
  menu.OnUninitMenuPopup(popup, 0);
  DestroyMenu(popup);
}

TEST_F(YOwnerDrawMenuTest, PropertiesAnswerNewOldOrNothingAndGoWithTheMenu) {
  auto* menu = new YOwnerDrawMenu(owner_, menu_, nullptr, nullptr);
  // A second menu alive at the same time shows that properties belong to one menu and are not
  // shared.
  YOwnerDrawMenu other(owner_, menu_, nullptr, nullptr);
  EXPECT_EQ(menu->GetProperty(2, 9), 9u);
  EXPECT_EQ(menu->SetProperty(2, 5), 5u);  // a menu without properties: the new value
  EXPECT_EQ(menu->SetProperty(3, 6), 0u);  // a new id: 0
  EXPECT_EQ(menu->SetProperty(2, 7), 5u);  // an existing id: the old value
  EXPECT_EQ(menu->GetProperty(2, 9), 7u);
  EXPECT_EQ(other.GetProperty(2, 9), 9u);
  // Removing hands back the value that was stored, and 0 when the id is no longer there.
  EXPECT_EQ(menu->RemoveProperty(2), 7u);
  EXPECT_EQ(menu->RemoveProperty(2), 0u);
  EXPECT_EQ(menu->GetProperty(2, 9), 9u);
  EXPECT_EQ(menu->RemoveAllProperty(), 0u);
  EXPECT_EQ(menu->GetProperty(3, 9), 9u);
  EXPECT_EQ(menu->SetProperty(4, 1), 1u);
  delete menu;
  // The destructor dropped its entry: a menu made at the same place starts without properties.
  auto* again = new YOwnerDrawMenu(owner_, menu_, nullptr, nullptr);
  // Entries are found by the menu's address, which the allocator may give out again. Had the old
  // entry with id 4 survived, this would answer 1; the default 8 shows that it is gone.
  EXPECT_EQ(again->PropertyImpl(0, 4, 8), 8u);
  delete again;
}

TEST_F(YOwnerDrawMenuTest, RelayEventRoutesOnlyWhileAMenuIsActive) {
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, 1, 0, 0, 0};
  LRESULT result = 5;
  EXPECT_FALSE(YOwnerDrawMenu::RelayEvent(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), &result));
  YOwnerDrawMenu menu(owner_, menu_, nullptr, nullptr);
  YOwnerDrawMenu::s_pActiveMenu = &menu;
  // The item data is 0, so there is no record to measure, yet the message counts as handled and
  // the result becomes 1.
  EXPECT_TRUE(YOwnerDrawMenu::RelayEvent(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), &result));
  EXPECT_EQ(result, 1);
  // The owner window may also have owner-drawn controls. Their messages must come back as not
  // handled so that the window can deal with them.
  measure.CtlType = ODT_BUTTON;
  EXPECT_FALSE(YOwnerDrawMenu::RelayEvent(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), &result));
  EXPECT_FALSE(YOwnerDrawMenu::RelayEvent(WM_MENURBUTTONUP, 0, 0, &result));
  EXPECT_FALSE(YOwnerDrawMenu::RelayEvent(WM_COMMAND, 0, 0, &result));

  // A derived menu's handler gets the popup's position and the system-menu flag.
  struct Recording : YOwnerDrawMenu {
    using YOwnerDrawMenu::YOwnerDrawMenu;
    bool OnInitMenuPopup(HMENU popup, UINT position, bool systemMenu) override {
      seen = {position, systemMenu};
      return true;
    }
    // Starts with values that the message below does not carry, so the comparison fails if the
    // handler is not called. MAKELPARAM(3, 1) puts the position into the low word and the
    // system-menu flag into the high word.
    std::pair<UINT, bool> seen{99, false};
  } derived(owner_, menu_, nullptr, nullptr);
  YOwnerDrawMenu::s_pActiveMenu = &derived;
  EXPECT_TRUE(YOwnerDrawMenu::RelayEvent(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu_), MAKELPARAM(3, 1), &result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(derived.seen, std::make_pair(3u, true));
}

TEST_F(YOwnerDrawMenuTest, MeasuringAsksTheSkinWithRoomForTheAcceleratorColumn) {
  FakeSkinManager& skin = Skin();
  skin.numbers["GetMenuItemHeight"] = 22;
  skin.numbers["GetMenuItemWidth"] = 140;
  YOwnerDrawMenu menu(owner_, menu_, nullptr, nullptr);
  YOwnerDrawItem item;
  item.m_strText = u"Open";
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, 1, 0, 0, reinterpret_cast<ULONG_PTR>(&item)};
  // Three measurements of the same item follow: with no active menu, with an active one, and with
  // accelerators shown. The recorded widths keep this order.
  ASSERT_TRUE(menu.OnMeasureItem(&measure));
  EXPECT_EQ(measure.itemHeight, 22u);
  EXPECT_EQ(measure.itemWidth, 140u);
  YOwnerDrawMenu::s_pActiveMenu = &menu;
  menu.OnMeasureItem(&measure);
  menu.SetProperty(YOwnerDrawMenu::kPropShowAccelerators, 1);
  menu.OnMeasureItem(&measure);
  const auto widths = skin.CallsOf("GetMenuItemWidth");
  ASSERT_EQ(widths.size(), 3u);
  // Without an active menu, or with accelerators shown, "WM" widens the text.
  EXPECT_GT(widths[0].value, widths[1].value);
  EXPECT_EQ(widths[0].value, widths[2].value);
  // The skin names no menu font, so the text is measured in the system's menu font.
  NONCLIENTMETRICSW metrics{};
  // Gives the size of the structure without its last field, the layout that systems before Windows
  // Vista know. The same size has to be passed to the call.
  metrics.cbSize = sizeof metrics - sizeof metrics.iPaddedBorderWidth;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0));
  HDC screen = GetDC(nullptr);
  HFONT systemMenu = CreateFontIndirectW(&metrics.lfMenuFont);
  HGDIOBJ old = SelectObject(screen, systemMenu);
  // Colour menus reserve more room, three times WM in place of one, so the expected text depends
  // on the kind of menu.
  const std::u16string widened = menu.IsColorMenu() ? u"OpenWMWMW" : u"OpenWM";
  SIZE expected{};
  GetTextExtentPoint32W(screen, widened.c_str(), static_cast<int>(widened.size()), &expected);
  // A font cannot be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(screen, old);
  DeleteObject(systemMenu);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(widths[0].value, expected.cx);
  measure.CtlType = ODT_LISTBOX;
  EXPECT_FALSE(menu.OnMeasureItem(&measure));
}

// One item drawn without skin pictures: which parts were asked for and what was painted.
struct DrawCase {
  const char* name;
  UINT itemState;
  DWORD param;
  bool separator;
  // The skin parts in the order in which they must be requested.
  std::vector<long> parts;
};

TEST_F(YOwnerDrawMenuTest, DrawingAsksTheSkinPartsAndFallsBackToItsColours) {
  FakeSkinManager& skin = Skin();
  skin.numbers["GetMenuIconWidth"] = 20;
  skin.numbers["GetMenuTextOffset"] = 30;
  skin.numbers["GetMenuSeparatorOffset"] = 26;
  skin.colors = {{25, 0x000001}, {26, 0x000002}, {27, 0x00FF00}, {28, 0x000002}, {29, 0x0000FE},
                 {30, 0xFF0000}, {31, 0x808080}, {32, 0x123456}, {33, 0x654321}};
  // Part 11 is asked for first each time. An unselected row then takes part 1 or 2, depending on
  // whether its running number is odd or even; a selected one takes 7, and a check mark adds its
  // own part at the end, 5 for a check and 9 for a radio mark.
  const DrawCase cases[] = {
      {"odd row", 0, 1, false, {11, 1}},
      {"even row", 0, 2, false, {11, 2}},
      {"separator", 0, 1, true, {11, 4}},
      {"selected", ODS_SELECTED, 1, false, {11, 7}},
      {"selected disabled", ODS_SELECTED | ODS_GRAYED, 1, false, {11, 3, 7}},
      {"checked", ODS_CHECKED, 1, false, {11, 1, 5}},
      {"selected radio", ODS_SELECTED | ODS_CHECKED, 1, false, {11, 7, 9}},
  };
  YOwnerDrawMenu menu(owner_, menu_, nullptr, nullptr);
  for (const DrawCase& c : cases) {
    skin.calls.clear();
    YOwnerDrawItem item;
    item.m_strText = u"Item";
    item.m_bSeparator = c.separator;
    item.m_bRadioCheck = std::string(c.name) == "selected radio";
    item.m_dwParam = c.param;
    Canvas canvas(120, 24);
    // For a menu item the window field carries the menu's handle, and the item data points to the
    // record, here a local one.
    DRAWITEMSTRUCT draw{ODT_MENU, 0, 1, ODA_DRAWENTIRE, c.itemState, reinterpret_cast<HWND>(menu_), canvas.dc(),
                        RECT{0, 0, 120, 24}, reinterpret_cast<ULONG_PTR>(&item)};
    ASSERT_TRUE(menu.OnDrawItem(&draw)) << c.name;
    std::vector<long> parts;
    for (const auto& call : skin.CallsOf("DrawMenuItemSkin")) parts.push_back(call.value);
    EXPECT_EQ(parts, c.parts) << c.name;
    // Far right of the item, clear of text and glyphs: the background.
    const COLORREF back = canvas.At(115, 2);
    // Colour 27 fills the odd row. For the even row colours 28 and 26 are both 0x000002, which
    // would hide the text, so the fixed colour 0xE1EDEF replaces the background.
    if (c.separator || !(c.itemState & ODS_SELECTED)) {
      EXPECT_EQ(back, c.param == 1 ? 0x00FF00u : 0xE1EDEFu) << c.name;  // row 2's colour equals its text
    } else if (!(c.itemState & ODS_GRAYED)) {
      EXPECT_EQ(back, 0xFF0000u) << c.name;
    }
    if (c.separator) {
      // The line is two pixels thick, rows 12 and 13 around the middle of the 24 rows, in colours
      // 32 and 33.
      EXPECT_EQ(canvas.At(26, 12), 0x123456u);
      EXPECT_EQ(canvas.At(26, 13), 0x654321u);
      EXPECT_EQ(canvas.At(25, 12), 0x00FF00u);  // the line starts at the separator offset
    }
  }
  DRAWITEMSTRUCT notMenu{ODT_BUTTON};
  EXPECT_FALSE(menu.OnDrawItem(&notMenu));
}

TEST_F(YOwnerDrawMenuTest, TheLabelStartsAtTheTextOffsetAndTheAcceleratorShowsOnlyWhenAsked) {
  FakeSkinManager& skin = Skin();
  skin.numbers["GetMenuIconWidth"] = 20;
  skin.numbers["GetMenuTextOffset"] = 30;
  skin.colors = {{25, 0x101010}, {27, 0x00FF00}};
  YOwnerDrawMenu menu(owner_, menu_, nullptr, nullptr);
  YOwnerDrawItem item;
  // Tabs separate the label from the accelerator, and two in a row must not end up in either part.
  item.m_strText = u"Open\t\tCtrl+O";
  item.m_dwParam = 1;
  // The first and the last column that the item's text touched.
  auto inked = [&](bool showAccelerators) {
    menu.SetProperty(YOwnerDrawMenu::kPropShowAccelerators, showAccelerators ? 1 : 0);
    Canvas canvas(240, 24);
    DRAWITEMSTRUCT draw{ODT_MENU, 0, 1, ODA_DRAWENTIRE, 0, reinterpret_cast<HWND>(menu_), canvas.dc(),
                        RECT{0, 0, 240, 24}, reinterpret_cast<ULONG_PTR>(&item)};
    EXPECT_TRUE(menu.OnDrawItem(&draw));
    std::pair<int, int> columns{-1, -1};
    for (int x = 0; x < 240; ++x)
      for (int y = 0; y < 24; ++y)
        if (canvas.At(x, y) != 0x00FF00u) {
          // Colour 27 fills the whole row of an odd item, so a pixel that differs from it was
          // touched by text. Columns are visited from left to right: the first hit stays and the
          // last one is overwritten.
          if (columns.first < 0) columns.first = x;
          columns.second = x;
        }
    return columns;
  };
  YOwnerDrawMenu::s_pActiveMenu = &menu;
  const auto labelOnly = inked(false);
  const auto withAccelerator = inked(true);
  EXPECT_GE(labelOnly.first, 30);
  EXPECT_LT(labelOnly.second, 120);
  // Showing the accelerator must not move the label.
  EXPECT_EQ(withAccelerator.first, labelOnly.first);
  // Right-aligned, with four spaces of room before the item's right edge.
  EXPECT_GT(withAccelerator.second, 150);
  EXPECT_LT(withAccelerator.second, 236);
}

// Makes a solid red 16 by 16 icon that the caller owns. The all-zero mask, 16 rows of 2 bytes,
// makes every pixel opaque. CreateIconIndirect copies both bitmaps, so they can be deleted at
// once.
HICON RedIcon() {
  std::vector<std::uint32_t> red(16 * 16, 0xFFFF0000u);
  HBITMAP color = CreateBitmap(16, 16, 1, 32, red.data());
  const std::vector<BYTE> mask(16 * 2, 0);
  HBITMAP maskBitmap = CreateBitmap(16, 16, 1, 1, mask.data());
  ICONINFO info{TRUE, 0, 0, maskBitmap, color};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(maskBitmap);
  return icon;
}

std::vector<HICON> g_iconsGiven;

bool RedIconCallback(UINT, HICON* icon, void*, HMENU, int) {
  *icon = RedIcon();
  // Remembers the handle for comparison only; the icon itself passes to the menu.
  g_iconsGiven.push_back(*icon);
  return true;
}

TEST_F(YOwnerDrawMenuTest, ItemsKeepACopyOfTheCallbacksIconAndDrawItGreyWhenDisabled) {
  Skin().numbers["GetMenuIconWidth"] = 20;
  g_iconsGiven.clear();
  YOwnerDrawMenu menu(owner_, menu_, &RedIconCallback, nullptr);
  HMENU popup = Build({u"A", u"-B"});
  YOwnerDrawMenu::s_pActiveMenu = &menu;
  ASSERT_TRUE(menu.OnInitMenuPopup(popup, 0, false));
  ASSERT_EQ(g_iconsGiven.size(), 2u);
  const YOwnerDrawItem* enabled = ItemAt(popup, 0);
  const YOwnerDrawItem* disabled = ItemAt(popup, 1);
  ASSERT_NE(enabled->GetIconHandle(), nullptr);
  // A different handle shows that the record holds its own copy, so it does not depend on what
  // happens to the callback's icon.
  EXPECT_NE(enabled->GetIconHandle(), g_iconsGiven[0]);
  EXPECT_FALSE(DestroyIcon(g_iconsGiven[0]));  // the callback's own icon is gone already

  auto drawn = [&](const YOwnerDrawItem* item, UINT state) {
    Canvas canvas(120, 24);
    DRAWITEMSTRUCT draw{ODT_MENU, 0, 1, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(popup), canvas.dc(),
                        RECT{0, 0, 120, 24}, reinterpret_cast<ULONG_PTR>(item)};
    menu.OnDrawItem(&draw);
    // The icon column is 20 wide and the item 24 high, so the icon covers x from 2 to 17 and y
    // from 4 to 19.
    return canvas.At(10, 10);  // inside the 16 by 16 icon centred in the icon column
  };
  // The same red as in the icon's pixels: a COLORREF has red in its lowest byte, while the bitmap
  // data has it above green and blue.
  EXPECT_EQ(drawn(enabled, 0), 0x0000FFu);
  EXPECT_EQ(drawn(disabled, ODS_GRAYED), 0xCACACAu);
  menu.SetProperty(YOwnerDrawMenu::kPropColorDisabledIcons, 1);
  EXPECT_EQ(drawn(disabled, ODS_GRAYED), 0x0000FFu);
  // Releases the records, so enabled and disabled must not be used after this.
  menu.OnUninitMenuPopup(popup, 0);
  DestroyMenu(popup);
}

TEST_F(YOwnerDrawMenuTest, GradationHighlightDrawsTwentyTwoRampRowsAndTwoColumns) {
  const COLORREF ramp[22] = {0xF5F2EC, 0xF5F2EC, 0xF4F0E8, 0xF4F0E8, 0xF4F0E8, 0xF4F0E8, 0xF4F0E6, 0xF4F0E5,
                             0xF4EFE4, 0xF4EEE2, 0xF4EEE1, 0xF4EEE1, 0xF4EEDF, 0xF4EDDE, 0xF4EDDC, 0xF4EDDD,
                             0xF4EDDB, 0xF4ECDB, 0xF4ECDB, 0xF4ECDB, 0xF5F0E4, 0xF5F0E4};
  const COLORREF left[22] = {0xE5D2A1, 0xEBE8E1, 0xE9E5DC, 0xE9E5DC, 0xE9E5DC, 0xE9E5DC, 0xE9E5DA, 0xE9E5D9,
                             0xE9E4D8, 0xE9E3D6, 0xE9E3D5, 0xE9E3D5, 0xE9E3D3, 0xE9E2D2, 0xE9E2D0, 0xE9E2D1,
                             0xE9E2CF, 0xE9E1CF, 0xE9E1CF, 0xE9E1CF, 0xEBE6D9, 0xE5D2A1};
  const COLORREF right[22] = {0xF2DFAF, 0xFFFCF6, 0xFFFBF3, 0xFFFBF3, 0xFFFBF3, 0xFFFBF3, 0xFFFBF1, 0xFFFBF0,
                              0xFFFAEF, 0xFFF9ED, 0xFFF9EC, 0xFFF9EC, 0xFFF9EA, 0xFFF8E9, 0xFFF8E7, 0xFFF8E8,
                              0xFFF8E6, 0xFFF7E6, 0xFFF7E6, 0xFFF7E6, 0xFFFAEE, 0xF2DFAF};
  Canvas canvas(80, 50);
  const RECT item{0, 5, 60, 35};  // 30 rows high
  YOwnerDrawMenu::DrawMenuItemVerticalGradation(canvas.dc(), &item, 4, 20);
  for (int i = 0; i < 22; ++i) {
    // The ramp begins one row below the item's top, inside the frame, while the two columns begin
    // at the top row itself. Ramp row 0 is therefore at y = 6 and column row 0 at y = 5.
    EXPECT_EQ(canvas.At(40, item.top + 1 + i), ramp[i]) << "ramp row " << i;
    EXPECT_EQ(canvas.At(20, item.top + i), left[i]) << "left column row " << i;
    EXPECT_EQ(canvas.At(21, item.top + i), right[i]) << "right column row " << i;
  }
  // Below the ramp the rounded frame's fill shows; the columns stop after 22 rows.
  for (int y = item.top + 23; y < item.bottom - 1; ++y) EXPECT_EQ(canvas.At(40, y), 0xF3F1ECu) << y;
  EXPECT_EQ(canvas.At(20, item.top + 23), 0xF3F1ECu);
  // The first and the closing rows leave two pixels at each side, the others one.
  EXPECT_NE(canvas.At(item.left + 1, item.top + 1), ramp[0]);
  // The item runs from x = 0 up to, but not including, 60. The first ramp row starts at x = 2 and
  // the second at x = 1, where its last pixel on the right is 58.
  EXPECT_EQ(canvas.At(item.left + 2, item.top + 1), ramp[0]);
  EXPECT_EQ(canvas.At(item.left + 1, item.top + 2), ramp[1]);
  EXPECT_EQ(canvas.At(item.right - 2, item.top + 2), ramp[1]);

  // The columns are drawn whatever the height; an item too low for a ramp still gets them.
  Canvas low(80, 40);
  const RECT thin{0, 5, 60, 7};
  YOwnerDrawMenu::DrawMenuItemVerticalGradation(low.dc(), &thin, 4, 20);
  // The item is 2 rows high, but the column still reaches its 22nd row at y = 26, well below the
  // item's bottom at 7.
  EXPECT_EQ(low.At(20, 5 + 21), left[21]);

  Canvas border(10, 10);
  YOwnerDrawMenu::DrawMenuItemVerticalBorder(border.dc(), 3, 2, 8);
  EXPECT_EQ(border.At(3, 2), 0xE3E1E1u);
  EXPECT_EQ(border.At(4, 7), 0xFFFFFFu);
  EXPECT_EQ(border.At(3, 8), 0xFFFFFFu);  // the bottom is not drawn: the canvas is white there
  EXPECT_EQ(border.At(2, 5), 0xFFFFFFu);
}

TEST_F(YOwnerDrawMenuTest, ItemRecordsCopyTheirFieldsButNotTheCheckedAndDisabledFlags) {
  YOwnerDrawMenu menu(owner_, menu_, nullptr, nullptr);
  // Without a menu to own the record nothing is created, and 0 is also the item data that stands
  // for no record.
  EXPECT_EQ(YOwnerDrawMenu::AddOwnerDrawText(nullptr, 1, u"x", nullptr, 0, 1), 0u);  // no active menu
  const ULONG_PTR text = YOwnerDrawMenu::AddOwnerDrawText(&menu, 42, u"&Print\tCtrl+P", nullptr,
                                                          MFS_CHECKED | MFS_GRAYED | MFS_DEFAULT, 3);
  const ULONG_PTR separator = YOwnerDrawMenu::AddOwnerDrawSeparator(&menu, MFS_CHECKED, 3);
  ASSERT_NE(text, 0u);
  const auto* item = reinterpret_cast<const YOwnerDrawItem*>(text);
  EXPECT_TRUE(item->IsCheck());
  EXPECT_TRUE(item->IsDisble());
  EXPECT_TRUE(item->IsDefault());
  EXPECT_FALSE(item->IsRadioCheck());
  EXPECT_EQ(item->GetImageSize().cx, 16);
  const auto* sep = reinterpret_cast<const YOwnerDrawItem*>(separator);
  EXPECT_TRUE(sep->IsSeparator());
  // The state passed in did not contain the disabled flag: a separator is disabled by its nature.
  // The checked flag, in contrast, comes from the state.
  EXPECT_TRUE(sep->IsDisble());
  EXPECT_TRUE(sep->IsCheck());
  EXPECT_EQ(sep->GetID(), ~static_cast<UINT_PTR>(0));

  // Builds a record from item data, that is, from the address of another record. Identity, text,
  // default flag and running number come along; checked and disabled change while a menu lives and
  // start out false.
  YOwnerDrawItem copy(text);
  EXPECT_EQ(copy.GetID(), 42u);
  EXPECT_TRUE(copy.GetText() == u"&Print\tCtrl+P");
  EXPECT_TRUE(copy.IsDefault());
  EXPECT_EQ(copy.GetParam(), 3u);
  EXPECT_FALSE(copy.IsCheck());
  EXPECT_FALSE(copy.IsDisble());
  EXPECT_TRUE(copy.CheckValidate());
  // 0 and all bits set are the two "no record" values of an item's data.
  for (ULONG_PTR none : {static_cast<ULONG_PTR>(0), ~static_cast<ULONG_PTR>(0)}) {
    // Both values must be caught before they are used as an address. The record then stays in its
    // initial state.
    YOwnerDrawItem blank(none);
    EXPECT_EQ(blank.GetID(), 0u);
    EXPECT_TRUE(blank.GetText().IsEmpty());
  }
  EXPECT_EQ(menu.m_items.size(), 2u);
  // Releases the records that text and separator point to. The copy made above has its own fields
  // and is not in this list.
  YOwnerDrawMenu::ClearMenuItemInfo(&menu);
  EXPECT_TRUE(menu.m_items.empty());

  HMENU popup = Build({u"A", u"B"});
  // Position ~0u stands for the last item, here B at position 1. The final argument decides
  // whether the item also becomes owner-drawn; below, false stores the data and leaves the type as
  // it was.
  EXPECT_TRUE(YOwnerDrawMenu::SetMenuItemData(popup, 0x77, ~0u, true));
  EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION) & MF_OWNERDRAW, static_cast<UINT>(MF_OWNERDRAW));
  ULONG_PTR data = 1;
  EXPECT_TRUE(YOwnerDrawMenu::GetMenuItemData(popup, 1, &data));
  EXPECT_EQ(data, 0x77u);
  EXPECT_TRUE(YOwnerDrawMenu::SetMenuItemData(popup, 0x66, 0, false));
  EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION) & MF_OWNERDRAW, 0u);
  // A position that does not exist makes the call fail and sets the output to 0, so the 0x77 of
  // the earlier read cannot be mistaken for a record.
  EXPECT_FALSE(YOwnerDrawMenu::GetMenuItemData(popup, 9, &data));
  EXPECT_EQ(data, 0u);
  HMENU empty = CreatePopupMenu();
  // An empty popup has no last item, so ~0u finds nothing to change and the call fails.
  EXPECT_FALSE(YOwnerDrawMenu::SetMenuItemData(empty, 1, ~0u, true));
  DestroyMenu(empty);
  DestroyMenu(popup);
}

}  // namespace
