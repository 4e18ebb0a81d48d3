#include "ombrixlib/YFrameSkinManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHostModules.h"
#include "ombrixlib/YyxInit.h"
#include "platform/registry.h"
#include "platform/testing/ScopedSystemSettings.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeSkinManager;

// A skin with a frame: a thin top edge under a 30-pixel caption, 4-pixel side and bottom edges,
// 8-pixel corners, and three 24 by 20 caption buttons placed from the caption's right end.
class FrameSkin : public FakeSkinManager {
 public:
  FrameSkin() {
    answers["IsFrameSkinEnabled"] = true;
    numbers["GetSystemButtonPosition"] = 2;
  }
  LONG minimizeLeft = -82;
  bool STDMETHODCALLTYPE GetFramePartRect(RECT* rect, int part) override {
    static const SIZE sizes[8] = {{10, 4}, {8, 30}, {4, 10}, {8, 8}, {10, 4}, {8, 8}, {4, 10}, {8, 30}};
    if (part < 0 || part > 7) return false;
    *rect = RECT{0, 0, sizes[part].cx, sizes[part].cy};
    return true;
  }
  bool STDMETHODCALLTYPE GetCaptionButtonRect(RECT* rect, UINT command) override {
    LONG left;
    switch (command) {
      case SC_CLOSE: left = -30; break;
      case SC_MAXIMIZE:
      case SC_RESTORE: left = -56; break;
      case SC_MINIMIZE: left = minimizeLeft; break;
      default: return false;
    }
    *rect = RECT{left, 4, left + 24, 24};
    return true;
  }
};

// The protected state a test sets up directly.
class TestFrameSkinManager : public YFrameSkinManager {
 public:
  using YFrameSkinManager::m_bWindowArrangementActive;
  using YFrameSkinManager::m_uAutoHideEdges;
};

bool DefaultProcessing(void* context, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = DefWindowProcW(static_cast<HWND>(context), message, wParam, lParam);
  return true;
}

class YFrameSkinManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_ = new FrameSkin;
    skin_->AttachTo(client_);
    YyxInit(&client_, nullptr);
    window_ = CreateWindowExW(0, u"STATIC", u"Frame", WS_POPUP | WS_VISIBLE, 100, 100, 500, 400, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    manager_.reset();
    DestroyWindow(window_);
    YyxTerminate();
    skin_->Release();
  }
  // A manager that took the window and placed its buttons.
  TestFrameSkinManager& Manager() {
    if (!manager_) {
      manager_ = std::make_unique<TestFrameSkinManager>();
      manager_->OnWindowCreate(window_);
      manager_->UpdateCaption();
    }
    return *manager_;
  }
  bool Send(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr, HWND window = nullptr) {
    LRESULT ignored = 0;
    HWND target = window ? window : window_;
    return Manager().WindowProc(target, message, wParam, lParam, &DefaultProcessing, target,
                                result ? result : &ignored);
  }
  // The centre of a caption button, in screen coordinates.
  POINT ButtonCentre(UINT id) {
    const RECT r = Manager().GetSysButton(id)->GetRect();
    return POINT{100 + (r.left + r.right) / 2, 100 + (r.top + r.bottom) / 2};
  }
  static LPARAM Packed(POINT p) { return MAKELPARAM(p.x, p.y); }
  POINT ToClient(POINT screen) {
    ScreenToClient(window_, &screen);
    return screen;
  }
  // The posted messages of the given kind, taken off the queue.
  std::vector<MSG> Posted(UINT message) {
    std::vector<MSG> found;
    MSG msg;
    while (PeekMessageW(&msg, window_, message, message, PM_REMOVE)) found.push_back(msg);
    return found;
  }

  FakeClient client_;
  FrameSkin* skin_ = nullptr;
  HWND window_ = nullptr;
  std::unique_ptr<TestFrameSkinManager> manager_;
};

TEST_F(YFrameSkinManagerTest, OnlyTheFirstWindowWithAFrameSkinIsHandled) {
  HWND second = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 700, 100, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
  LRESULT result = 0;
  EXPECT_TRUE(Send(WM_ERASEBKGND, 0, 0, &result));
  EXPECT_EQ(result, 1);
  for (UINT message : {UINT(WM_ERASEBKGND), UINT(WM_NCHITTEST), UINT(WM_NCPAINT), UINT(WM_ACTIVATE),
                       UINT(WM_NCCALCSIZE), UINT(WM_SIZE)})
    EXPECT_FALSE(Send(message, 0, MAKELPARAM(750, 150), nullptr, second)) << message;
  DestroyWindow(second);

  // Without a frame in the skin nothing is handled.
  skin_->answers["IsFrameSkinEnabled"] = false;
  EXPECT_FALSE(Send(WM_ERASEBKGND, 0, 0));
  EXPECT_FALSE(Manager().IsFrameSkinEnabled());
}

TEST_F(YFrameSkinManagerTest, FrameAndCaptionGeometryComeFromTheSkinParts) {
  RECT frame{}, caption{};
  Manager().GetFrameRect(&frame);
  Manager().GetCaptionRect(&caption);
  EXPECT_EQ(frame.left, 4);
  EXPECT_EQ(frame.top, 4);
  EXPECT_EQ(frame.right, 4);
  EXPECT_EQ(frame.bottom, 4);
  EXPECT_EQ(caption.right, 500);
  EXPECT_EQ(caption.bottom, 30);
  // The buttons sit at the caption's right end, by the skin's offsets.
  const RECT close = Manager().GetSysButton(YSysButton::kClose)->GetRect();
  EXPECT_EQ(close.left, 470);
  EXPECT_EQ(close.top, 4);
  EXPECT_EQ(close.right, 494);
  EXPECT_EQ(Manager().GetSysButton(99), nullptr);

  // Without the standard frame metrics of a headless window, a normal window's client edges
  // move by the skin's borders and the caption; the default processing runs after.
  RECT proposed{100, 100, 600, 500};
  EXPECT_FALSE(Manager().OnNcCalcSize(true, &proposed));
  EXPECT_EQ(proposed.left, 105);
  EXPECT_EQ(proposed.top, 131);
  EXPECT_EQ(proposed.right, 595);
  EXPECT_EQ(proposed.bottom, 495);
}

TEST_F(YFrameSkinManagerTest, HitTestingFindsButtonsCaptionAndBorders) {
  Manager();
  struct Case {
    POINT screen;
    LRESULT code;  // 0: left to the window
  } cases[] = {
      {ButtonCentre(YSysButton::kClose), YSysButton::kClose},
      {ButtonCentre(YSysButton::kMaximize), YSysButton::kMaximize},
      {ButtonCentre(YSysButton::kMinimize), YSysButton::kMinimize},
      {{300, 115}, HTCAPTION},
      {{300, 101}, HTTOP},
      {{105, 101}, HTTOPLEFT},
      {{595, 101}, HTTOPRIGHT},
      {{101, 300}, HTLEFT},
      {{599, 300}, HTRIGHT},
      {{300, 499}, HTBOTTOM},
      {{101, 499}, HTBOTTOMLEFT},
      {{599, 499}, HTBOTTOMRIGHT},
      {{300, 300}, 0},
  };
  for (const Case& c : cases) {
    LRESULT code = -5;
    const bool handled = Send(WM_NCHITTEST, 0, Packed(c.screen), &code);
    EXPECT_EQ(handled, c.code != 0) << c.screen.x << "," << c.screen.y;
    if (handled) {
      EXPECT_EQ(code, c.code) << c.screen.x << "," << c.screen.y;
    }
  }
  // A maximized window has no borders to drag, and its caption acts as client area unless the
  // user arranges windows by dragging them.
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_MAXIMIZE);
  EXPECT_EQ(Manager().OnNcHitTest(POINT{300, 115}), HTCLIENT);
  EXPECT_EQ(Manager().OnNcHitTest(POINT{101, 300}), 0);
  Manager().m_bWindowArrangementActive = true;
  EXPECT_EQ(Manager().OnNcHitTest(POINT{300, 115}), HTCAPTION);
}

TEST_F(YFrameSkinManagerTest, MinimumTrackingSizeFollowsTheMinimizeButton) {
  const struct {
    LONG minimizeLeft;
    LONG width;
  } cases[] = {{-40, 123}, {-100, 150}};
  for (const auto& c : cases) {
    skin_->minimizeLeft = c.minimizeLeft;
    MINMAXINFO info{};
    Manager().OnGetMinMaxInfo(&info);
    EXPECT_EQ(info.ptMinTrackSize.x, c.width) << c.minimizeLeft;
    EXPECT_EQ(info.ptMinTrackSize.y, 30 + 4);  // the top-left corner and the bottom edge
  }
}

TEST_F(YFrameSkinManagerTest, MaximizedSizeKeepsClearOfAutoHideTaskBars) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const struct {
    UINT edges;
    RECT expected;  // position, then position plus size
  } cases[] = {
      {0, work},
      {8, {work.left, work.top, work.right, work.bottom - 2}},
      {4, {work.left, work.top + 2, work.right, work.bottom}},
      {1 | 2, {work.left + 2, work.top, work.right - 2, work.bottom}},
  };
  for (const auto& c : cases) {
    Manager().m_uAutoHideEdges = c.edges;
    MINMAXINFO info{};
    EXPECT_FALSE(Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)));  // the window goes on
    EXPECT_EQ(info.ptMaxPosition.x, c.expected.left) << c.edges;
    EXPECT_EQ(info.ptMaxPosition.y, c.expected.top) << c.edges;
    EXPECT_EQ(info.ptMaxSize.x, c.expected.right - c.expected.left) << c.edges;
    EXPECT_EQ(info.ptMaxSize.y, c.expected.bottom - c.expected.top) << c.edges;
  }
}

TEST_F(YFrameSkinManagerTest, ACaptionButtonCommandsOnlyWhenPressedAndReleasedOverIt) {
  const struct {
    UINT pressed, released;
    bool maximized;
    WPARAM command;  // 0: nothing posted
  } cases[] = {
      {YSysButton::kClose, YSysButton::kMaximize, false, 0},
      {YSysButton::kClose, YSysButton::kClose, false, SC_CLOSE},
      {YSysButton::kMaximize, YSysButton::kMaximize, false, SC_MAXIMIZE},
      {YSysButton::kMaximize, YSysButton::kMaximize, true, SC_RESTORE},
      {YSysButton::kMinimize, YSysButton::kMinimize, false, SC_MINIMIZE},
  };
  for (const auto& c : cases) {
    const LONG style = GetWindowLongW(window_, GWL_STYLE);
    SetWindowLongW(window_, GWL_STYLE, c.maximized ? (style | WS_MAXIMIZE) : (style & ~WS_MAXIMIZE));
    Manager().UpdateCaption();
    const POINT press = ButtonCentre(c.pressed);
    Send(WM_NCMOUSEMOVE, c.pressed, Packed(press));
    EXPECT_EQ(GetCapture(), window_);  // a hot button keeps the mouse
    Send(WM_NCLBUTTONDOWN, c.pressed, Packed(press));
    EXPECT_TRUE(Manager().GetSysButton(c.pressed)->m_bPressed);
    Send(WM_LBUTTONUP, 0, Packed(ToClient(ButtonCentre(c.released))));
    EXPECT_FALSE(Manager().GetSysButton(c.pressed)->m_bPressed);
    EXPECT_EQ(GetCapture(), nullptr);
    const std::vector<MSG> commands = Posted(WM_SYSCOMMAND);
    if (!c.command) {
      EXPECT_TRUE(commands.empty()) << c.pressed << "->" << c.released;
      continue;
    }
    ASSERT_EQ(commands.size(), 1u) << c.pressed;
    EXPECT_EQ(commands[0].wParam, c.command);
  }
}

TEST_F(YFrameSkinManagerTest, HoverMakesAButtonHotAndLeavingReleasesTheMouse) {
  Send(WM_NCMOUSEMOVE, 0, Packed(ButtonCentre(YSysButton::kMinimize)));
  EXPECT_TRUE(Manager().GetSysButton(YSysButton::kMinimize)->m_bHot);
  Send(WM_NCMOUSEMOVE, 0, Packed(ButtonCentre(YSysButton::kClose)));
  EXPECT_FALSE(Manager().GetSysButton(YSysButton::kMinimize)->m_bHot);
  EXPECT_TRUE(Manager().GetSysButton(YSysButton::kClose)->m_bHot);
  Send(WM_NCMOUSEMOVE, 0, MAKELPARAM(300, 300));
  EXPECT_FALSE(Manager().GetSysButton(YSysButton::kClose)->m_bHot);
  EXPECT_EQ(GetCapture(), nullptr);
  // A disabled button does not light up.
  Manager().GetSysButton(YSysButton::kClose)->m_bEnabled = false;
  Send(WM_NCMOUSEMOVE, 0, Packed(ButtonCentre(YSysButton::kClose)));
  EXPECT_FALSE(Manager().GetSysButton(YSysButton::kClose)->m_bHot);
  EXPECT_EQ(GetCapture(), nullptr);
}

void WriteArrangement(const char16_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, u"WindowArrangementActive", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>((std::char_traits<char16_t>::length(value) + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

TEST_F(YFrameSkinManagerTest, RightClickOnAMaximizedCaptionOpensTheSystemMenuOnlyWithoutArrangement) {
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) | WS_MAXIMIZE);
  Manager();
  const POINT caption{300, 115};
  const struct {
    const char16_t* setting;
    bool opens;
  } cases[] = {{u"0", true}, {u"1", false}};
  for (const auto& c : cases) {
    WriteArrangement(c.setting);
    Send(WM_SETTINGCHANGE, 0, 0);
    EXPECT_EQ(Manager().m_bWindowArrangementActive, !c.opens);
    Send(WM_RBUTTONUP, 0, Packed(ToClient(caption)));
    const std::vector<MSG> menus = Posted(WM_POPUPSYSTEMMENU);
    ASSERT_EQ(menus.size(), c.opens ? 1u : 0u) << std::u16string(c.setting).size();
    if (c.opens) {
      EXPECT_EQ(menus[0].lParam, Packed(caption));
    }
  }
  // A value that cannot be read leaves the flag as it was.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegDeleteValueW(key, u"WindowArrangementActive");
  RegCloseKey(key);
  Manager().OnSettingChangeImpl();
  EXPECT_TRUE(Manager().m_bWindowArrangementActive);

  // A normal window's client right click is its own.
  SetWindowLongW(window_, GWL_STYLE, GetWindowLongW(window_, GWL_STYLE) & ~WS_MAXIMIZE);
  Manager().m_bWindowArrangementActive = false;
  Send(WM_RBUTTONUP, 0, Packed(ToClient(caption)));
  EXPECT_TRUE(Posted(WM_POPUPSYSTEMMENU).empty());
}

// The texts are switched once per process, so each locale runs in a fresh one.
bool ButtonTextsAre(LCID locale, const std::u16string& close, const std::u16string& maximize,
                    const std::u16string& minimize, const std::u16string& restore) {
  tw::testing::ScopedSystemSettings settings;
  settings->systemLcid = locale;
  settings->userLcid = locale;
  settings.Apply();
  YFrameSkinManager manager;
  manager.CreateSystemButton();
  auto text = [&](UINT id, bool maximized) { return std::u16string(manager.GetSysButton(id)->GetText(maximized).c_str()); };
  return text(YSysButton::kClose, false) == close && text(YSysButton::kClose, true) == close &&
         text(YSysButton::kMaximize, false) == maximize && text(YSysButton::kMaximize, true) == restore &&
         text(YSysButton::kMinimize, false) == minimize && text(YSysButton::kMinimize, true) == minimize;
}

TEST(YFrameSkinManagerTexts, JapaneseLocaleKeepsTheJapaneseButtonTextsOthersShowEnglish) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ButtonTextsAre(1041, u"閉じる", u"最大化", u"最小化", u"元に戻す (縮小)") ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(ButtonTextsAre(1033, u"Close", u"Maximize", u"Minimize", u"Restore Down") ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
