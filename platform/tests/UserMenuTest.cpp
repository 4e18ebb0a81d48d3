#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/user.h"

namespace {

// --- menus as data ---

std::u16string StringOf(HMENU menu, UINT item, UINT flags) {
  WCHAR buf[64] = {};
  GetMenuStringW(menu, item, buf, 64, flags);
  return buf;
}

TEST(UserMenu, ItemsAreFoundByPositionAndByCommandInsideSubmenus) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 21, u"&Inner"));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 10, u"&Open\tCtrl+O"));
  ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(menu, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(sub), u"&More"));
  ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING | MF_CHECKED, 5, u"First"));
  ASSERT_TRUE(InsertMenuW(menu, 21, MF_BYCOMMAND | MF_STRING, 20, u"Before inner"));  // goes into the submenu

  EXPECT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  EXPECT_EQ(StringOf(sub, 0, MF_BYPOSITION), u"Before inner");
  EXPECT_EQ(StringOf(menu, 21, MF_BYCOMMAND), u"&Inner");
  EXPECT_EQ(StringOf(menu, 10, MF_BYCOMMAND), u"&Open\tCtrl+O");
  EXPECT_EQ(GetMenuStringW(menu, 10, nullptr, 0, MF_BYCOMMAND), 12);
  EXPECT_EQ(GetMenuStringW(menu, 2, nullptr, 0, MF_BYPOSITION), 0);  // the separator has no text
  EXPECT_EQ(GetMenuItemID(menu, 1), 10u);
  EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(menu, 3), sub);
  EXPECT_EQ(GetSubMenu(menu, 1), nullptr);
  EXPECT_EQ(GetMenuState(menu, 5, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), static_cast<UINT>((2 << 8) | MF_POPUP | MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, 99, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(0x77)), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_FALSE(AppendMenuW(menu, MF_POPUP, 0x77, u"Bad"));
  DestroyMenu(menu);
}

TEST(UserMenu, ItemInfoReadsAndWritesTheMaskedFields) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 7, u"Seven");
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_DATA;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 7, FALSE, &info));
  EXPECT_EQ(info.cch, 5u);  // no buffer: the length
  EXPECT_EQ(info.wID, 7u);
  EXPECT_EQ(info.fType, static_cast<UINT>(MFT_STRING));

  WCHAR buf[4];
  info.dwTypeData = buf;
  info.cch = 4;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
  EXPECT_EQ(std::u16string(buf), u"Sev");
  EXPECT_EQ(info.cch, 3u);

  MENUITEMINFOW set{};
  set.cbSize = sizeof set;
  set.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STATE;
  set.fType = MFT_OWNERDRAW | MFT_RADIOCHECK;
  set.fState = MFS_CHECKED | MFS_DEFAULT;
  set.dwItemData = 0x1234;
  ASSERT_TRUE(SetMenuItemInfoW(menu, 0, TRUE, &set));
  MENUITEMINFOW back{};
  back.cbSize = sizeof back;
  back.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STATE | MIIM_ID;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 7, FALSE, &back));
  EXPECT_EQ(back.fType, static_cast<UINT>(MFT_OWNERDRAW | MFT_RADIOCHECK));
  EXPECT_EQ(back.fState, static_cast<UINT>(MFS_CHECKED | MFS_DEFAULT));
  EXPECT_EQ(back.dwItemData, 0x1234u);
  EXPECT_EQ(back.wID, 7u);  // not in the set mask: unchanged

  MENUITEMINFOW ins{};
  ins.cbSize = sizeof ins;
  ins.fMask = MIIM_STRING | MIIM_ID;
  ins.wID = 3;
  ins.dwTypeData = const_cast<LPWSTR>(u"Three");
  ASSERT_TRUE(InsertMenuItemW(menu, 0, TRUE, &ins));
  EXPECT_EQ(GetMenuItemID(menu, 0), 3u);

  back.cbSize = 12;
  EXPECT_FALSE(GetMenuItemInfoW(menu, 0, TRUE, &back));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  back.cbSize = sizeof back;
  EXPECT_FALSE(GetMenuItemInfoW(menu, 42, FALSE, &back));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
  DestroyMenu(menu);
}

TEST(UserMenu, RemoveKeepsTheSubmenuWhileDeleteAndDestroyFreeIt) {
  HMENU menu = CreateMenu();
  HMENU a = CreatePopupMenu();
  HMENU b = CreatePopupMenu();
  HMENU inner = CreatePopupMenu();
  AppendMenuW(b, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), u"Inner");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(a), u"A");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(b), u"B");
  AppendMenuW(menu, MF_STRING, 9, u"C");
  ASSERT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(a));
  ASSERT_TRUE(DeleteMenu(menu, 9, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_FALSE(RemoveMenu(menu, 9, MF_BYCOMMAND));
  ASSERT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(b));
  EXPECT_FALSE(IsMenu(inner));
  EXPECT_TRUE(IsMenu(a));
  EXPECT_FALSE(DestroyMenu(menu));

  HMENU m = CreatePopupMenu();
  HMENU old = CreatePopupMenu();
  AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(old), u"Old");
  ASSERT_TRUE(ModifyMenuW(m, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 44, u"New"));
  EXPECT_FALSE(IsMenu(old));  // the replaced submenu goes with the item
  EXPECT_EQ(GetMenuItemID(m, 0), 44u);
  EXPECT_EQ(StringOf(m, 44, MF_BYCOMMAND), u"New");
  EXPECT_EQ(GetMenuState(m, 44, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  DestroyMenu(m);
  DestroyMenu(a);
}

TEST(UserMenu, StateChangesAnswerThePreviousState) {
  HMENU menu = CreatePopupMenu();
  for (UINT id = 1; id <= 4; ++id) AppendMenuW(menu, MF_STRING, id, u"Item");
  EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, 9, MF_BYCOMMAND | MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 9, MF_BYCOMMAND), static_cast<DWORD>(-1));

  CheckMenuItem(menu, 1, MF_BYCOMMAND | MF_CHECKED);
  ASSERT_TRUE(CheckMenuRadioItem(menu, 1, 3, 3, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND), static_cast<UINT>(0));
  EXPECT_EQ(GetMenuState(menu, 3, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED | MFT_RADIOCHECK));
  EXPECT_FALSE(CheckMenuRadioItem(menu, 2, 3, 4, MF_BYCOMMAND));  // outside the range

  ASSERT_TRUE(SetMenuDefaultItem(menu, 2, TRUE));
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 3u);
  ASSERT_TRUE(SetMenuDefaultItem(menu, 4, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 3u);
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MFS_DEFAULT, 0u);
  ASSERT_TRUE(SetMenuDefaultItem(menu, static_cast<UINT>(-1), TRUE));
  EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), static_cast<UINT>(-1));

  MENUINFO mi{sizeof mi, MIM_STYLE | MIM_MENUDATA, MNS_NOTIFYBYPOS, 0, nullptr, 0, 77};
  ASSERT_TRUE(SetMenuInfo(menu, &mi));
  MENUINFO got{sizeof got, MIM_STYLE | MIM_MENUDATA, 0, 0, nullptr, 0, 0};
  ASSERT_TRUE(GetMenuInfo(menu, &got));
  EXPECT_EQ(got.dwStyle, static_cast<DWORD>(MNS_NOTIFYBYPOS));
  EXPECT_EQ(got.dwMenuData, 77u);
  DestroyMenu(menu);
}

tw::testing::TestWindow MakeWindow(DWORD style, WNDPROC proc = &DefWindowProcW) {
  return tw::testing::TestWindow(proc, {.style = static_cast<DWORD>(style | WS_VISIBLE),
                                        .x = 100,
                                        .y = 100,
                                        .width = 600,
                                        .height = 400,
                                        .text = u"Owner"});
}

TEST(UserMenu, SystemMenuFollowsTheWindowState) {
  tw::testing::TestWindow hwnd = MakeWindow(WS_OVERLAPPEDWINDOW);
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  ASSERT_TRUE(IsMenu(sys));
  EXPECT_EQ(GetSystemMenu(hwnd, FALSE), sys);
  EXPECT_EQ(GetMenuItemCount(sys), 7);
  const UINT gray = MF_GRAYED;
  EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & gray, gray);
  EXPECT_EQ(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & gray, 0u);
  EXPECT_EQ(GetMenuState(sys, SC_SIZE, MF_BYCOMMAND) & gray, 0u);
  EXPECT_EQ(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND) & MFS_DEFAULT, static_cast<UINT>(MFS_DEFAULT));
  EXPECT_EQ(StringOf(sys, SC_CLOSE, MF_BYCOMMAND), u"&Close\tAlt+F4");

  ShowWindow(hwnd, SW_MAXIMIZE);
  sys = GetSystemMenu(hwnd, FALSE);
  EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & gray, 0u);
  EXPECT_EQ(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & gray, gray);
  EXPECT_EQ(GetMenuState(sys, SC_MOVE, MF_BYCOMMAND) & gray, gray);
  EXPECT_EQ(GetMenuState(sys, SC_SIZE, MF_BYCOMMAND) & gray, gray);

  DeleteMenu(sys, SC_MOVE, MF_BYCOMMAND);
  EXPECT_EQ(GetSystemMenu(hwnd, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(hwnd, FALSE)), 7);  // a fresh standard copy

  tw::testing::TestWindow fixed = MakeWindow(WS_POPUP | WS_CAPTION | WS_SYSMENU);
  HMENU fixedSys = GetSystemMenu(fixed, FALSE);
  EXPECT_EQ(GetMenuState(fixedSys, SC_SIZE, MF_BYCOMMAND) & gray, gray);
  EXPECT_EQ(GetMenuState(fixedSys, SC_MINIMIZE, MF_BYCOMMAND) & gray, gray);
}

TEST(UserMenu, WindowMenuIsSetOnTopLevelWindowsOnly) {
  tw::testing::TestWindow top = MakeWindow(WS_OVERLAPPEDWINDOW);
  tw::testing::TestWindow child({.style = WS_CHILD, .width = 10, .height = 10, .parent = top});
  HMENU bar = CreateMenu();
  EXPECT_EQ(GetMenu(top), nullptr);
  ASSERT_TRUE(SetMenu(top, bar));
  EXPECT_EQ(GetMenu(top), bar);
  EXPECT_FALSE(SetMenu(child, bar));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CHILD_WINDOW_NOMENU));
  EXPECT_FALSE(SetMenu(top, reinterpret_cast<HMENU>(0x55)));
  ASSERT_TRUE(SetMenu(top, nullptr));
  EXPECT_EQ(GetMenu(top), nullptr);
}

TEST(UserMenu, EachWindowKeepsItsOwnMenusAndForgetsDestroyedOnes) {
  tw::testing::TestWindow a = MakeWindow(WS_OVERLAPPEDWINDOW);
  tw::testing::TestWindow b = MakeWindow(WS_OVERLAPPEDWINDOW);
  HMENU bar = CreateMenu();
  ASSERT_TRUE(SetMenu(a, bar));
  EXPECT_EQ(GetMenu(b), nullptr);
  HMENU sysA = GetSystemMenu(a, FALSE);
  HMENU sysB = GetSystemMenu(b, FALSE);
  ASSERT_NE(sysA, sysB);

  // Another thread sets a menu on the window.
  HMENU other = CreateMenu();
  std::thread([&] { EXPECT_TRUE(SetMenu(b, other)); }).join();
  EXPECT_EQ(GetMenu(b), other);
  EXPECT_EQ(GetMenu(a), bar);

  // A destroyed menu is no window's any more; a destroyed system menu is made afresh.
  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_EQ(GetMenu(a), nullptr);
  ASSERT_TRUE(DestroyMenu(sysA));
  HMENU fresh = GetSystemMenu(a, FALSE);
  EXPECT_TRUE(IsMenu(fresh));
  EXPECT_NE(fresh, sysA);
  EXPECT_EQ(GetMenuItemCount(fresh), 7);
  EXPECT_EQ(GetSystemMenu(b, FALSE), sysB);

  ASSERT_TRUE(DestroyWindow(b));
  EXPECT_EQ(GetMenu(b), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyMenu(other);
}

// --- the menu loop ---

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;
LRESULT g_menuCharAnswer = 0;
std::vector<MEASUREITEMSTRUCT> g_measured;
std::vector<DRAWITEMSTRUCT> g_drawn;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_UNINITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_MENUCOMMAND:
      g_seen.push_back({msg, wParam, lParam});
      if (msg == WM_MENUCHAR) return g_menuCharAnswer;
      return msg == WM_SYSCOMMAND ? 0 : DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      mis->itemWidth = 100;
      mis->itemHeight = 20;
      g_measured.push_back(*mis);
      return TRUE;
    }
    case WM_DRAWITEM:
      g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

std::vector<UINT> MessagesSeen() {
  std::vector<UINT> out;
  for (const Seen& s : g_seen)
    if (s.message != WM_MENUSELECT) out.push_back(s.message);
  return out;
}

const Seen* FirstOf(UINT message) {
  for (const Seen& s : g_seen)
    if (s.message == message) return &s;
  return nullptr;
}

// Posted messages the loop left for the owner, after it returned.
std::vector<MSG> Posted(HWND owner) {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageW(&m, owner, 0, 0, PM_REMOVE)) {
    if (m.message == WM_COMMAND || m.message == WM_SYSCOMMAND || m.message == WM_MENUCOMMAND) out.push_back(m);
    else DispatchMessageW(&m);
  }
  return out;
}

class MenuLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_measured.clear();
    g_drawn.clear();
    g_menuCharAnswer = 0;
    ownerWindow_.emplace(&RecordingProc, tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                                                        .x = 100,
                                                                        .y = 100,
                                                                        .width = 600,
                                                                        .height = 400,
                                                                        .text = u"Owner"});
    owner_ = *ownerWindow_;
    SetForegroundWindow(owner_);
    SetFocus(owner_);
    menu_ = CreatePopupMenu();
    sub_ = CreatePopupMenu();
    AppendMenuW(sub_, MF_STRING, 31, u"&Deep");
    AppendMenuW(menu_, MF_STRING, 11, u"&Open");
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu_, MF_STRING, 12, u"&Save");
    AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(sub_), u"&More");
    AppendMenuW(menu_, MF_STRING | MF_GRAYED, 13, u"&Gone");
  }
  void TearDown() override {
    tw::SetMenuScript(nullptr);
    DestroyMenu(menu_);
  }
  // Runs the menu with a script that presses the keys of each popup level in turn.
  BOOL TrackWithKeys(std::vector<std::vector<UINT>> keysByLevel, UINT flags = TPM_RETURNCMD) {
    tw::SetMenuScript([keysByLevel, this](const tw::PopupMenuInfo& info) {
      shown_.push_back(info);
      WCHAR name[16] = {};
      GetClassNameW(info.window, name, 16);
      classes_.push_back(name);
      if (info.level < static_cast<int>(keysByLevel.size()))
        for (UINT vk : keysByLevel[static_cast<std::size_t>(info.level)]) tw::testing::PressKey(vk);
    });
    return TrackPopupMenu(menu_, flags, 200, 150, 0, owner_, nullptr);
  }

  HWND owner_ = nullptr;
  std::optional<tw::testing::TestWindow> ownerWindow_;  // owns owner_
  HMENU menu_ = nullptr;
  HMENU sub_ = nullptr;
  std::vector<tw::PopupMenuInfo> shown_;
  std::vector<std::u16string> classes_;
};

TEST_F(MenuLoopTest, WithoutScriptOrInputTheMenuIsDismissedInOrder) {
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr), 0);
  const std::vector<UINT> expected{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP,
                                   WM_EXITMENULOOP};
  EXPECT_EQ(MessagesSeen(), expected);
  const Seen* init = FirstOf(WM_INITMENUPOPUP);
  EXPECT_EQ(init->wParam, reinterpret_cast<WPARAM>(menu_));
  EXPECT_EQ(init->lParam, 0);
  EXPECT_EQ(FirstOf(WM_ENTERMENULOOP)->wParam, static_cast<WPARAM>(TRUE));
  ASSERT_FALSE(g_seen.empty());
  // The loop's last selection message says the menu closed.
  const Seen& closing = g_seen[g_seen.size() - 2];
  EXPECT_EQ(closing.message, static_cast<UINT>(WM_MENUSELECT));
  EXPECT_EQ(HIWORD(closing.wParam), 0xFFFF);
  EXPECT_EQ(closing.lParam, 0);
  EXPECT_TRUE(Posted(owner_).empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MenuLoopTest, ArrowKeysSkipSeparatorsAndEnterReturnsTheCommand) {
  // Down selects Open, Down skips the separator to Save.
  EXPECT_EQ(TrackWithKeys({{VK_DOWN, VK_DOWN, VK_RETURN}}), 12);
  EXPECT_TRUE(Posted(owner_).empty());  // TPM_RETURNCMD posts nothing
  std::vector<UINT> selected;
  for (const Seen& s : g_seen)
    if (s.message == WM_MENUSELECT && HIWORD(s.wParam) != 0xFFFF) selected.push_back(LOWORD(s.wParam));
  EXPECT_EQ(selected, (std::vector<UINT>{11, 12}));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(classes_, std::vector<std::u16string>{u"#32768"});
  EXPECT_FALSE(IsWindow(shown_[0].window));
  // Up from nothing wraps to the last item; a disabled item ends the menu without a command.
  g_seen.clear();
  EXPECT_EQ(TrackWithKeys({{VK_UP, VK_RETURN}}), 0);
}

TEST_F(MenuLoopTest, TheKeysStartFromTheItemItsMakerLit) {
  ASSERT_TRUE(ModifyMenuW(menu_, 12, MF_BYCOMMAND | MF_STRING | MF_HILITE, 12, u"&Save"));
  // Save is lit as the menu opens: Enter takes it, and Up goes from it past the separator to Open.
  EXPECT_EQ(TrackWithKeys({{VK_RETURN}}), 12);
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(TrackWithKeys({{VK_UP, VK_RETURN}}), 11);
}

TEST_F(MenuLoopTest, WithoutReturnCmdTheChoiceIsPostedAsACommand) {
  EXPECT_TRUE(TrackWithKeys({{VK_DOWN, VK_RETURN}}, 0));
  auto posted = Posted(owner_);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(posted[0].wParam, MAKEWPARAM(11, 0));

  // Nothing chosen still succeeds, and posts nothing.
  EXPECT_TRUE(TrackWithKeys({{VK_ESCAPE}}, 0));
  EXPECT_TRUE(Posted(owner_).empty());

  MENUINFO byPos{sizeof byPos, MIM_STYLE, MNS_NOTIFYBYPOS, 0, nullptr, 0, 0};
  SetMenuInfo(menu_, &byPos);
  EXPECT_TRUE(TrackWithKeys({{'S'}}, 0));
  posted = Posted(owner_);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_MENUCOMMAND));
  EXPECT_EQ(posted[0].wParam, 2u);
  EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(menu_));
}

TEST_F(MenuLoopTest, SubmenusOpenWithRightAndCloseWithLeftOrEscape) {
  // Level 0: Up Up selects More, Right opens it; level 1: Left closes it, then at level 0 again
  // nothing more is pressed, so Escape from the test ends it.
  tw::SetMenuScript([this](const tw::PopupMenuInfo& info) {
    shown_.push_back(info);
    if (info.level == 0 && shown_.size() == 1) {
      for (UINT vk : {VK_UP, VK_UP, VK_RIGHT}) tw::testing::PressKey(vk);
    } else if (info.level == 1 && shown_.size() == 2) {
      for (UINT vk : {VK_LEFT, VK_RIGHT}) tw::testing::PressKey(vk);
    } else if (info.level == 1) {
      for (UINT vk : {VK_ESCAPE, VK_ESCAPE}) tw::testing::PressKey(vk);
    }
  });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 0);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[1].menu, sub_);
  EXPECT_EQ(shown_[1].level, 1);
  // The submenu opens beside its item.
  EXPECT_GE(shown_[1].items[0].screenRect.left, shown_[0].items[3].screenRect.right);
  std::vector<std::pair<UINT, WPARAM>> popups;
  for (const Seen& s : g_seen)
    if (s.message == WM_INITMENUPOPUP || s.message == WM_UNINITMENUPOPUP) popups.push_back({s.message, s.wParam});
  const auto menu = reinterpret_cast<WPARAM>(menu_);
  const auto sub = reinterpret_cast<WPARAM>(sub_);
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_INITMENUPOPUP, menu}, {WM_INITMENUPOPUP, sub},   {WM_UNINITMENUPOPUP, sub},
      {WM_INITMENUPOPUP, sub},  {WM_UNINITMENUPOPUP, sub}, {WM_UNINITMENUPOPUP, menu}};
  EXPECT_EQ(popups, expected);
  for (const Seen& s : g_seen) {
    if (s.message == WM_INITMENUPOPUP && s.wParam == sub) {
      EXPECT_EQ(s.lParam, MAKELPARAM(3, 0));
    }
  }
  // The submenu item is selected by position, with MF_POPUP.
  bool popupSelected = false;
  for (const Seen& s : g_seen)
    popupSelected = popupSelected || (s.message == WM_MENUSELECT && LOWORD(s.wParam) == 3 &&
                                      (HIWORD(s.wParam) & MF_POPUP) && s.lParam == static_cast<LPARAM>(menu));
  EXPECT_TRUE(popupSelected);
}

TEST_F(MenuLoopTest, MnemonicsChooseOrdinaryItemsAndOpenSubmenus) {
  EXPECT_EQ(TrackWithKeys({{'M'}, {'D'}}), 31);  // mnemonics ignore case
  EXPECT_EQ(TrackWithKeys({{'O'}}), 11);
  EXPECT_EQ(FirstOf(WM_MENUCHAR), nullptr);
}

TEST_F(MenuLoopTest, KeysWithoutMnemonicAskTheOwnerAndObeyTheAnswer) {
  struct Case {
    LRESULT answer;
    UINT expected;
  };
  const Case cases[] = {
      {MAKELRESULT(2, MNC_EXECUTE), 12},  // executes position 2
      {MAKELRESULT(0, MNC_CLOSE), 0},     // closes the whole menu
  };
  for (const Case& c : cases) {
    g_seen.clear();
    g_menuCharAnswer = c.answer;
    EXPECT_EQ(TrackWithKeys({{'Z'}}), static_cast<BOOL>(c.expected));
    const Seen* asked = FirstOf(WM_MENUCHAR);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(LOWORD(asked->wParam), u'z');
    EXPECT_EQ(HIWORD(asked->wParam), static_cast<WORD>(MF_POPUP));
    EXPECT_EQ(asked->lParam, reinterpret_cast<LPARAM>(menu_));
  }
  // MNC_SELECT only selects: Enter then chooses it.
  g_menuCharAnswer = MAKELRESULT(0, MNC_SELECT);
  EXPECT_EQ(TrackWithKeys({{'Z', VK_RETURN}}), 11);
  g_menuCharAnswer = MAKELRESULT(0, MNC_IGNORE);
  EXPECT_EQ(TrackWithKeys({{'Z', VK_DOWN, VK_DOWN, VK_RETURN}}), 12);
}

TEST_F(MenuLoopTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_OWNERDRAW, 51, reinterpret_cast<LPCWSTR>(0xABC));
  AppendMenuW(menu, MF_OWNERDRAW | MF_CHECKED, 52, reinterpret_cast<LPCWSTR>(0xDEF));
  tw::SetMenuScript([this](const tw::PopupMenuInfo& info) {
    shown_.push_back(info);
    tw::testing::PressKey(VK_DOWN);
    tw::testing::PressKey(VK_DOWN);
    tw::testing::PressKey(VK_RETURN);
  });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 52);
  ASSERT_EQ(g_measured.size(), 2u);
  EXPECT_EQ(g_measured[0].CtlType, static_cast<UINT>(ODT_MENU));
  EXPECT_EQ(g_measured[0].itemID, 51u);
  EXPECT_EQ(g_measured[1].itemData, 0xDEFu);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].items[1].screenRect.bottom - shown_[0].items[1].screenRect.top, 20);
  EXPECT_GE(shown_[0].items[1].screenRect.right - shown_[0].items[1].screenRect.left, 100);
  ASSERT_GE(g_drawn.size(), 2u);
  EXPECT_EQ(g_drawn[0].itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_EQ(g_drawn[0].hwndItem, reinterpret_cast<HWND>(menu));
  EXPECT_EQ(g_drawn[1].itemState & ODS_CHECKED, static_cast<UINT>(ODS_CHECKED));
  EXPECT_EQ(g_drawn[1].itemData, 0xDEFu);
  bool selectedDrawn = false;
  for (const DRAWITEMSTRUCT& d : g_drawn)
    selectedDrawn = selectedDrawn || (d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED) && d.itemID == 52);
  EXPECT_TRUE(selectedDrawn);
  // Owner-drawn items have no mnemonic: every key goes to the owner.
  g_seen.clear();
  g_menuCharAnswer = MAKELRESULT(0, MNC_EXECUTE);
  tw::SetMenuScript([](const tw::PopupMenuInfo&) { tw::testing::PressKey('A'); });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 51);
  EXPECT_NE(FirstOf(WM_MENUCHAR), nullptr);
  DestroyMenu(menu);
}

POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Each label is drawn whole: its ink ends short of the room its item keeps on the right, in a
// Japanese label as in a Latin one.
TEST_F(MenuLoopTest, LabelsAreDrawnWholeWithinTheirItems) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 61, u"すべてタブで開く");
  AppendMenuW(menu, MF_STRING, 62, u"Open every page in tabs");
  struct Row {
    LONG inkRight, labelRight;
  };
  std::vector<Row> rows;
  tw::SetMenuScript([&](const tw::PopupMenuInfo& info) {
    HDC dc = GetDC(info.window);
    RECT window{};
    GetWindowRect(info.window, &window);
    for (const tw::PopupMenuItemInfo& item : info.items) {
      RECT r = item.screenRect;
      OffsetRect(&r, -window.left, -window.top);
      LONG inkRight = -1;
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
          if (GetPixel(dc, int(x), int(y)) != GetSysColor(COLOR_MENU)) inkRight = std::max(inkRight, x);
      // The label's room ends 16 pixels inside the item, before the submenu arrow's place.
      rows.push_back(Row{inkRight, r.right - 16});
    }
    ReleaseDC(info.window, dc);
    tw::testing::PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 200, 150, 0, owner_, nullptr), 0);
  ASSERT_EQ(rows.size(), 2u);
  for (const Row& row : rows) {
    EXPECT_GT(row.inkRight, 0) << "nothing drawn";
    EXPECT_LT(row.inkRight, row.labelRight - 1) << "the label is cut at its item's end";
  }
  DestroyMenu(menu);
}

TEST_F(MenuLoopTest, ClicksChooseItemsAndAClickOutsideDismisses) {
  tw::SetMenuScript([this](const tw::PopupMenuInfo& info) {
    shown_.push_back(info);
    if (info.level == 0) tw::testing::ClickAt(Middle(info.items[3].screenRect));  // opens More
    else tw::testing::ClickAt(Middle(info.items[0].screenRect));
  });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 300, 200, 0, owner_, nullptr), 31);
  ASSERT_EQ(shown_.size(), 2u);
  bool mouseSelect = false;
  for (const Seen& s : g_seen)
    mouseSelect = mouseSelect || (s.message == WM_MENUSELECT && (HIWORD(s.wParam) & MF_MOUSESELECT));
  EXPECT_TRUE(mouseSelect);

  shown_.clear();
  tw::SetMenuScript([this](const tw::PopupMenuInfo& info) {
    shown_.push_back(info);
    tw::testing::ClickAt(Middle(info.items[4].screenRect));  // disabled: stays open
    tw::testing::ClickAt(POINT{5, 5});                       // outside
  });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 300, 200, 0, owner_, nullptr), 0);
  EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(MenuLoopTest, PointingAtASubmenuItemHighlightsItAndOpensItAfterTheShowDelay) {
  tw::testing::VirtualClock clock;
  std::atomic<int> levelsShown{0};
  RECT more{};
  tw::SetMenuScript([&](const tw::PopupMenuInfo& info) {
    if (info.level == 0) {
      more = info.items[3].screenRect;
    } else {
      EXPECT_TRUE(tw::ChooseMenuItem(info.window, 0));
    }
    ++levelsShown;
  });
  std::thread pointer([&] {
    // Any step that does not come ends the menu, so that the test fails instead of hanging.
    auto step = [](bool done) {
      EXPECT_TRUE(done);
      if (!done) EndMenu();
      return done;
    };
    if (!step(tw::testing::WaitUntil([&] { return levelsShown.load() == 1; }))) return;
    tw::InjectMouse(WM_MOUSEMOVE, Middle(more), 0, 0);
    // The loop has handled the move once it waits for the delay.
    if (!step(clock.WaitForSleepers(1))) return;
    clock.Advance(399);
    if (!step(clock.WaitForSleepers(1))) return;
    EXPECT_EQ(levelsShown.load(), 1);
    clock.Advance(1);
    step(tw::testing::WaitUntil([&] { return levelsShown.load() == 2; }));
  });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 300, 200, 0, owner_, nullptr), 31);
  pointer.join();
  // Highlighted by the pointer before it opened.
  const auto menu = reinterpret_cast<LPARAM>(menu_);
  bool highlighted = false;
  for (const Seen& s : g_seen)
    highlighted = highlighted || (s.message == WM_MENUSELECT && LOWORD(s.wParam) == 3 && s.lParam == menu &&
                                  (HIWORD(s.wParam) & (MF_HILITE | MF_MOUSESELECT | MF_POPUP)) ==
                                      (MF_HILITE | MF_MOUSESELECT | MF_POPUP));
  EXPECT_TRUE(highlighted);
}

TEST_F(MenuLoopTest, ScriptsChooseItemsOrEndTheMenu) {
  tw::SetMenuScript([](const tw::PopupMenuInfo& info) { EXPECT_TRUE(tw::ChooseMenuItem(info.window, 2)); });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 12);
  EXPECT_FALSE(tw::ChooseMenuItem(owner_, 0));

  tw::SetMenuScript([](const tw::PopupMenuInfo&) { EndMenu(); });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
  EXPECT_EQ(FirstOf(WM_EXITMENULOOP) != nullptr, true);

  // A menu left open waits for input; EndMenu from another thread wakes and ends it.
  std::atomic<bool> shown{false};
  tw::SetMenuScript([&](const tw::PopupMenuInfo&) { shown = true; });
  std::thread closer([&] {
    EXPECT_TRUE(tw::testing::WaitUntil([&] { return shown.load(); }));
    EndMenu();
  });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
  closer.join();
}

TEST_F(MenuLoopTest, NoNotifyKeepsTheLoopMessagesFromTheOwner) {
  EXPECT_EQ(TrackWithKeys({{VK_DOWN, VK_RETURN}}, TPM_RETURNCMD | TPM_NONOTIFY), 11);
  EXPECT_TRUE(MessagesSeen().empty());
}

TEST_F(MenuLoopTest, SystemMenusPostSysCommandsAndCarryTheSystemFlag) {
  HMENU sys = GetSystemMenu(owner_, FALSE);
  tw::SetMenuScript([](const tw::PopupMenuInfo& info) { tw::ChooseMenuItem(info.window, 6); });
  EXPECT_TRUE(TrackPopupMenu(sys, 0, 0, 0, 0, owner_, nullptr));
  auto posted = Posted(owner_);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(SC_CLOSE));
  EXPECT_EQ(HIWORD(FirstOf(WM_INITMENUPOPUP)->lParam), 1);
  EXPECT_EQ(HIWORD(FirstOf(WM_UNINITMENUPOPUP)->lParam), static_cast<WORD>(MF_SYSMENU));
}

TEST_F(MenuLoopTest, BadArgumentsFail) {
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x99), TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_FALSE(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, reinterpret_cast<HWND>(0x4321), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // One menu loop at a time.
  tw::SetMenuScript([this](const tw::PopupMenuInfo&) {
    EXPECT_FALSE(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_POPUP_ALREADY_ACTIVE));
    tw::testing::PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
}

}  // namespace
