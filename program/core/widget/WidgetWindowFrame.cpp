// The widget window frame's hit testing and cursors by widget attribute, the client area, the
// caption's activation, text and look, the tracking sizes, the system menu with its double-click
// rule, and the system commands.
#include <algorithm>
#include <cstdlib>

#include "WidgetWindowFrame.h"

#include "WidgetElementAccess.h"
#include "WidgetWindowEvents.h"
#include "WidgetWindowSupport.h"
#include "XmlWidgetWindow.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIXmlWidgetManager.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

using namespace widget_access;
using widget_window::CompositionEnabled;
using widget_window::kMainWindow;

namespace {

constexpr INT kMinSize = 20, kMaxSize = 21, kCursor = 321;
constexpr UINT kMenuBarItem = 0x1234;  // the menu-bar entry of the system menu

struct NcTypeRow {
  const char16_t* name;
  LRESULT answer;
};
constexpr NcTypeRow kNcTypes[] = {
    {u"client", HTCLIENT},         {u"top", HTTOP},          {u"topleft", HTTOPLEFT},
    {u"topright", HTTOPRIGHT},     {u"left", HTLEFT},        {u"right", HTRIGHT},
    {u"bottom", HTBOTTOM},         {u"bottomleft", HTBOTTOMLEFT}, {u"bottomright", HTBOTTOMRIGHT},
    {u"min", HTMINBUTTON},         {u"max", HTMAXBUTTON},    {u"close", HTCLOSE},
    {u"caption", HTCAPTION},       {u"sysmenu", HTSYSMENU},
};

struct CursorRow {
  const char16_t* name;
  LPCWSTR cursor;
};
const CursorRow kCursors[] = {
    {u"appstarting", IDC_APPSTARTING}, {u"arrow", IDC_ARROW},       {u"cross", IDC_CROSS},
    {u"hand", IDC_HAND},               {u"help", IDC_HELP},         {u"ibeam", IDC_IBEAM},
    {u"icon", IDC_ICON},               {u"no", IDC_NO},             {u"size", IDC_SIZE},
    {u"sizeall", IDC_SIZEALL},         {u"sizenesw", IDC_SIZENESW}, {u"sizens", IDC_SIZENS},
    {u"sizenwse", IDC_SIZENWSE},       {u"sizewe", IDC_SIZEWE},     {u"uparrow", IDC_UPARROW},
    {u"wait", IDC_WAIT},
};

// x clamped into the horizontal work area of the monitor nearest to the point when the point is
// on no monitor.
int ClampToNearestMonitorX(int x, int y) {
  const POINT point{x, y};
  if (MonitorFromPoint(point, MONITOR_DEFAULTTONULL)) return x;
  MONITORINFO info{sizeof(info)};
  if (!GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info)) return x;
  return std::clamp<int>(x, info.rcWork.left, info.rcWork.right);
}

// The classic look: no composition or no visual theme. Before Windows 8 the system draws a
// classic caption over the widgets unless the frame messages keep it from doing so.
bool ClassicBeforeWindows8() {
  static const bool beforeWindows8 = !IsOsVersionAtLeast(6, 2, 0);
  return beforeWindows8 && (!CompositionEnabled() || !IsThemeActive());
}

POINT ScreenPointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

UINT PlacementShowCommand(HWND window, UINT* flags = nullptr) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement)) return SW_SHOWNORMAL;
  if (flags) *flags = placement.flags;
  return placement.showCmd;
}

// A minimised window comes back as it was before: maximised when its placement says so.
void RestoreFromMinimized(HWND window, UINT placementFlags) {
  ShowWindow(window, placementFlags == WPF_RESTORETOMAXIMIZED ? SW_SHOWMAXIMIZED : SW_RESTORE);
}

bool AnyKeyDown(std::initializer_list<int> keys) {
  // As of the last key the thread took: the one that closed the menu, though it is up by now.
  return std::any_of(keys.begin(), keys.end(), [](int key) { return (GetKeyState(key) & 0x8000) != 0; });
}

// The "resize" element's answer: its rectangle less its border widths is the client part; the
// top and left bands count from the client origin, the others from the element's edges.
LRESULT ResizeAnswer(YzIXmlElement* element, POINT point) {
  RECT rect{}, border{};
  if (!element || element->GetOwnRect(kRect, &rect, 0, 0, 0, 0) != S_OK ||
      element->GetRectByName(u"resize-rect", &border, 0, 0, 0, 0) != S_OK)
    return HTCLIENT;
  const bool right = point.x >= rect.right - border.right;
  if (point.y < border.top) return right ? HTTOPRIGHT : HTTOP;
  if (point.y >= rect.bottom - border.bottom) return right ? HTBOTTOMRIGHT : HTBOTTOM;
  if (point.x < border.left) return HTLEFT;
  return right ? HTRIGHT : HTCLIENT;
}

}  // namespace

WidgetWindowFrame::WidgetWindowFrame(XmlWidgetWindow& window)
    : window_(window), clientWidgets_(PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory")) {}

void WidgetWindowFrame::UpdateClientMainWindow() {
  if (clientWidgets_) clientWidgets_->UpdateMainWindow();
}

// --- hit test and cursor ---

LRESULT WidgetWindowFrame::OnNcHitTest(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT point = ScreenPointOf(lParam);
  ScreenToClient(window, &point);
  ComPtr<YzIXmlElement> deciding;
  std::u16string name;
  for (const auto& element : window_.Input().ElementsAt(point.x, point.y)) {
    name = StyledText(element.Get(), kNcType);
    if (!name.empty()) {
      deciding = element;
      break;
    }
  }
  bool managerAnswered = false;
  LRESULT answer = window_.WindowProc(window, message, wParam, lParam, &managerAnswered);
  // With composition the system draws the buttons itself; where it did not answer, they are
  // part of the caption that the widgets draw.
  if (CompositionEnabled() && !managerAnswered &&
      (answer == HTMINBUTTON || answer == HTMAXBUTTON || answer == HTCLOSE || answer == HTSYSMENU))
    answer = HTCAPTION;
  if (name == u"resize") return ResizeAnswer(deciding.Get(), point);
  for (const NcTypeRow& row : kNcTypes)
    if (name == row.name) return row.answer;
  return answer;
}

LRESULT WidgetWindowFrame::OnSetCursor(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return 1;
  if (ReadSettingFlag(properties.Get(), u"Bookmark.Marging", false)) {
    SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
    return 0;
  }
  CURSORINFO info{};
  info.cbSize = sizeof info;
  if (GetCursorInfo(&info) && info.flags == 0) ShowCursor(TRUE);
  POINT point{};
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  for (const auto& element : window_.Input().ElementsAt(point.x, point.y)) {
    const std::u16string name = StyledText(element.Get(), kCursor);
    for (const CursorRow& row : kCursors) {
      if (name != row.name) continue;
      SetCursor(LoadCursorW(nullptr, row.cursor));
      return 1;
    }
  }
  return window_.Default(window, message, wParam, lParam);
}

// --- client area, caption and tracking sizes ---

LRESULT WidgetWindowFrame::OnNcCalcSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Both forms of lParam start with the rectangle to adjust.
  RECT* rect = reinterpret_cast<RECT*>(lParam);
  bool fullScreen = false;
  window_.IsFullScreen(&fullScreen);
  if (fullScreen) {
    const LRESULT answer = window_.Default(window, message, wParam, lParam);
    if (rect) InflateRect(rect, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
    return answer;
  }
  if (window_.Name() != kMainWindow || !rect) return window_.Default(window, message, wParam, lParam);
  if (PlacementShowCommand(window) == SW_SHOWMAXIMIZED) {
    // A maximised window may reach beyond its monitor by its frame: the client area is the part
    // on the work area, so the caption and the page start at its edge and nothing is cut off.
    MONITORINFO info{sizeof(info)};
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
      const RECT visible{std::max(rect->left, info.rcWork.left), std::max(rect->top, info.rcWork.top),
                         std::min(rect->right, info.rcWork.right), std::min(rect->bottom, info.rcWork.bottom)};
      if (visible.left < visible.right && visible.top < visible.bottom) *rect = visible;
    }
    return 0;
  }
  rect->top -= 1;
  rect->right += 2;
  return 0;
}

LRESULT WidgetWindowFrame::OnNcActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ncActivateSuppressed_) return 0;
  bool fullScreen = false;
  window_.IsFullScreen(&fullScreen);
  if (!window_.MainLayout() && !fullScreen) return window_.Default(window, message, wParam, lParam);
  if (ClassicBeforeWindows8()) return 1;
  // Without the thick frame the system repaints no frame of its own over the widgets.
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  if (style & WS_THICKFRAME) SetWindowLongW(window, GWL_STYLE, style & ~WS_THICKFRAME);
  window_.Default(window, message, wParam, lParam);
  const LONG after = GetWindowLongW(window, GWL_STYLE);
  if (!(after & WS_THICKFRAME)) SetWindowLongW(window, GWL_STYLE, after | WS_THICKFRAME);
  return 1;
}

LRESULT WidgetWindowFrame::OnSetText(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window_.MainLayout()) return window_.Default(window, message, wParam, lParam);
  LRESULT answer = 0;
  if (!ClassicBeforeWindows8()) {
    answer = window_.Default(window, message, wParam, lParam);
  } else {
    // The classic caption would be drawn with the new text over the widgets.
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    SetWindowLongW(window, GWL_STYLE, style & ~LONG(WS_CAPTION));
    answer = window_.Default(window, message, wParam, lParam);
    SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | LONG(WS_CAPTION));
  }
  if (ShowCaptionTitle(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"") && IsWindowVisible(window)) window_.Presentation().RedrawContent();
  return answer;
}

bool WidgetWindowFrame::ShowCaptionTitle(const std::u16string& title) {
  // The system frame is hidden, so its title is drawn by the skin: the caption's element
  // "CaptionTitle", where the skin has one, shows the window's text (elided to its width).
  constexpr INT kText = 273;
  ComPtr<YzIXmlElement> element;
  YzIXmlDocument* layout = window_.Layout();
  if (!layout || FAILED(layout->FindElementById(u"CaptionTitle", element.Put())) || !element) return false;
  LPCWSTR shown = nullptr;
  if (SUCCEEDED(element->GetOwnText(kText, &shown, u"")) && shown && title == shown) return false;
  element->SetText(kText, title.c_str());
  return true;
}

std::u16string WidgetWindowFrame::WindowText() const {
  std::u16string text(size_t(std::max(0, GetWindowTextLengthW(window_.Window()))) + 1, u'\0');
  text.resize(size_t(std::max(0, GetWindowTextW(window_.Window(), text.data(), int(text.size())))));
  return text;
}

LRESULT WidgetWindowFrame::OnNcPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool fullScreen = false;
  window_.IsFullScreen(&fullScreen);
  if (window_.MainLayout() || fullScreen) return 0;
  return window_.Default(window, message, wParam, lParam);
}

LRESULT WidgetWindowFrame::OnGetMinMaxInfo(HWND, UINT, WPARAM, LPARAM lParam) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  ComPtr<YzIXmlElement> root = Root(window_.Layout());
  if (!info || !root) return 0;
  const int frame = 2 * GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  auto apply = [&](INT code, POINT* size) {
    SIZE s{0, 0};
    root->GetSize(code, &s, 0, 0);
    if (s.cx > 0 && s.cy > 0) *size = POINT{s.cx + frame, s.cy + frame + caption};
  };
  apply(kMinSize, &info->ptMinTrackSize);
  apply(kMaxSize, &info->ptMaxTrackSize);
  return 0;
}

// --- the system menu ---

UINT WidgetWindowFrame::ShowSystemMenu(int x, int y) {
  if (x == -1 && y == -1) {
    POINT anchor{0, 0};
    ClientToScreen(window_.Window(), &anchor);
    if (ComPtr<YzIXmlElement> icon = FindElement(window_.Layout(), u"TitleIcon-img")) {
      const RECT r = OwnRect(icon.Get(), kRect);
      anchor = POINT{r.left, r.bottom};
      ClientToScreen(window_.Window(), &anchor);
      if (ComPtr<YzIXmlElement> rebar = FindElement(window_.Layout(), u"ClassicRebarBox")) {
        POINT bottom{0, OwnRect(rebar.Get(), kRect).bottom};
        ClientToScreen(window_.Window(), &bottom);
        anchor.y = bottom.y;
      }
    }
    x = anchor.x;
    y = anchor.y;
  }
  GetSystemMenu(window_.Window(), TRUE);
  HMENU menu = GetSystemMenu(window_.Window(), FALSE);
  bool maximized = false;
  window_.IsMaximized(&maximized);
  if (maximized) {
    for (UINT command : {UINT(SC_MOVE), UINT(SC_SIZE), UINT(SC_MAXIMIZE)}) EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
  } else {
    EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
  }
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (parameters) {
    parameters->SetValue(u"id", window_.Name().c_str());
    parameters->SetValue(u"window-id", window_.Name().c_str());
    parameters->SetValue(u"timing", u"before");
  }
  if (events && parameters) events->FireEventNow(u"XmlWidget.ShowSystemMenu", parameters.Get(), nullptr);
  const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                           ClampToNearestMonitorX(x, y), y, 0, window_.Window(), nullptr));
  if (events && parameters) {
    parameters->SetValue(u"timing", u"after");
    events->FireEventNow(u"XmlWidget.ShowSystemMenu", parameters.Get(), nullptr);
  }
  if (command == kMenuBarItem) {
    auto visible = YziStringDictionary::Create();
    if (events && visible) {
      visible->SetValue(u"id", u"TitleMenuWidget");
      events->FireEvent(u"Client.Widget.Visible", u"", visible.Get(), false, false, nullptr);
    }
  } else if (command >= 0xF000) {
    PostMessageW(window_.Window(), WM_SYSCOMMAND, command & 0xFFF0, 0);
  }
  return command;
}

void WidgetWindowFrame::ShowSystemMenuClosingOnSecondClick() {
  const DWORD before = GetTickCount();
  POINT start{};
  GetCursorPos(&start);
  const UINT command = ShowSystemMenu(-1, -1);
  const DWORD after = GetTickCount();
  POINT end{};
  GetCursorPos(&end);
  // The second click of a double click on the icon lands while the menu is open and dismisses
  // it: as in a system frame, that closes the window.
  if (command == 0 && !AnyKeyDown({VK_ESCAPE, VK_RETURN, VK_MENU}) && start.x == end.x && start.y == end.y &&
      after - before <= GetDoubleClickTime())
    PostMessageW(window_.Window(), WM_CLOSE, 0, 0);
}

namespace {

bool IsCaptionButton(WPARAM hit) { return hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE; }

}  // namespace

LRESULT WidgetWindowFrame::OnNcLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsCaptionButton(wParam)) {
    POINT point = ScreenPointOf(lParam);
    ScreenToClient(window, &point);
    window_.Input().DispatchMouseEvent(window, WM_LBUTTONUP, MK_LBUTTON, point.x, point.y);
  }
  // The command of a caption button comes last: it may lay the window out anew.
  return window_.Default(window, message, wParam, lParam);
}

LRESULT WidgetWindowFrame::OnNcLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT point = ScreenPointOf(lParam);
  ScreenToClient(window, &point);
  // A caption button is drawn pressed while the button is down on it, as a client widget is.
  if (IsCaptionButton(wParam)) window_.Input().DispatchMouseEvent(window, WM_LBUTTONDOWN, MK_LBUTTON, point.x, point.y);
  for (const auto& element : window_.Input().ElementsAt(point.x, point.y)) {
    bool icon = false;
    element->GetBoolByName(u"title-icon", &icon, false);
    if (!icon) continue;
    ShowSystemMenuClosingOnSecondClick();
    return 0;
  }
  return window_.Default(window, message, wParam, lParam);
}

LRESULT WidgetWindowFrame::OnNcRButtonUp(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
  const POINT screen = ScreenPointOf(lParam);
  POINT point = screen;
  ScreenToClient(window, &point);
  if ((wParam != HTCAPTION && wParam != HTSYSMENU) || !window_.Input().CollectMouseChain(point.x, point.y).empty())
    return window_.Input().DispatchMouseEvent(window, WM_NCRBUTTONUP, wParam, point.x, point.y);
  ShowSystemMenu(screen.x, screen.y);
  return 0;
}

HRESULT WidgetWindowFrame::OnShowSystemMenuEvent(LPCWSTR, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  if (Parameter(parameters.Get(), u"window-id") != window_.Name()) return S_OK;
  auto coordinate = [&](const char16_t* key) {
    return int(std::strtol(tw::Utf16ToUtf8(Parameter(parameters.Get(), key)).c_str(), nullptr, 10));
  };
  POINT point{coordinate(u"client-x"), coordinate(u"client-y")};
  ClientToScreen(window_.Window(), &point);
  bool maximized = false;
  window_.IsMaximized(&maximized);
  if (maximized) {
    ++point.x;
    ++point.y;
  }
  ShowSystemMenu(point.x, point.y);
  return S_OK;
}

LRESULT WidgetWindowFrame::OnInitMenuPopup(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The system menu's menu-bar item shows whether the menu bar is visible.
  const HMENU menu = reinterpret_cast<HMENU>(wParam);
  if (HIWORD(lParam) != 0 && IsMenu(menu)) {
    if (YzIClientWidgetFactory* factory = clientWidgets_.Get()) {
      const HRESULT visible = factory->IsWidgetVisible(u"MenuBarWidget");
      MENUITEMINFOW item{};
      item.cbSize = sizeof(item);
      item.fMask = MIIM_STATE;
      item.fState = visible == S_OK ? MFS_CHECKED : visible == S_FALSE ? 0u : MFS_GRAYED;
      SetMenuItemInfoW(menu, kMenuBarItem, FALSE, &item);
    }
  }
  return window_.Default(window, message, wParam, lParam);
}

// --- system commands ---

LRESULT WidgetWindowFrame::MaximizeOrRestore(bool maximize) {
  const HWND window = window_.Window();
  std::vector<HWND> children, hidden;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
  for (HWND child : children)
    if (IsWindowVisible(child)) {
      ShowWindow(child, SW_HIDE);
      hidden.push_back(child);
    }
  // The size change below sends its own WM_SIZE; the one of the placement change is ignored,
  // and no stale picture shows in the glass while the size changes.
  restoreFlag_ = true;
  window_.Presentation().ClearGlassBands();
  window_.SetMaximized(maximize);
  restoreFlag_ = false;
  RECT client{};
  GetClientRect(window, &client);
  SendMessageW(window, WM_SETREDRAW, FALSE, 0);
  SendMessageW(window, WM_SIZE, maximize ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  // The layout shows again the window widgets it moves; one whose place is the same in both
  // states (the tab strip in the caption line) stayed hidden, and the strip was gone for good.
  // What the layout handed to the hidden window is no longer ours to show.
  for (HWND child : hidden)
    if (IsWindow(child) && GetParent(child) == window && !IsWindowVisible(child)) ShowWindow(child, SW_SHOWNA);
  SendMessageW(window, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | (InSendMessage() ? 0 : RDW_UPDATENOW));
  return 0;
}

LRESULT WidgetWindowFrame::OnSysCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WPARAM command = wParam & 0xFFF0;
  if (wParam < 0xF000) {
    if (wParam == kMenuBarItem) {
      widget_events::FirePosted(u"Client.Widget.Visible", {{u"id", u"TitleMenuWidget"}});
    }
    return window_.Default(window, message, wParam, lParam);
  }
  switch (command) {
    case SC_KEYMENU:
      // Alt+Space opens the window's own system menu; other menu keys open nothing, since the
      // window has no system menu bar of its own to move into.
      if (lParam == VK_SPACE) ShowSystemMenu(-1, -1);
      return 1;
    case SC_MOUSEMENU:
      ShowSystemMenuClosingOnSecondClick();
      return 1;
    case SC_MINIMIZE:
      widget_events::FireNow(u"Client.Minimize");
      return window_.Default(window, message, wParam, lParam);
    case SC_RESTORE: {
      UINT flags = 0;
      const UINT show = PlacementShowCommand(window, &flags);
      if (show == SW_SHOWMAXIMIZED) return MaximizeOrRestore(false);
      if (show == SW_SHOWMINIMIZED) RestoreFromMinimized(window, flags);
      return 0;
    }
    case SC_MAXIMIZE: return MaximizeOrRestore(true);
    default: return window_.Default(window, message, wParam, lParam);
  }
}

void WidgetWindowFrame::OnSysCommandHook(MSG message, bool* swallow) {
  // Restoring the main window from the task bar comes as a posted SC_RESTORE: a window that is
  // not maximised is restored here, and the command does not reach the procedure, which would
  // restore it a second time.
  if (window_.Name() != kMainWindow || message.hwnd != window_.Window() || (message.wParam & 0xFFF0) != SC_RESTORE) return;
  UINT flags = 0;
  const UINT show = PlacementShowCommand(window_.Window(), &flags);
  if (show == SW_SHOWMAXIMIZED) return;
  if (show == SW_SHOWMINIMIZED) RestoreFromMinimized(window_.Window(), flags);
  *swallow = true;
}

// --- the caption's look ---

void WidgetWindowFrame::UpdateCaptionState(bool active, bool maximized) {
  YzIClientWidgetFactory* factory = clientWidgets_.Get();
  if (!factory) return;
  bool changed = false;
  auto want = [&](const char16_t* id, const std::u16string& value) {
    ComPtr<YzIString> current;
    if (SUCCEEDED(factory->GetWidgetAttribute(id, id == std::u16string_view(u"Mainbar") ? u"src-id" : u"aclass", false,
                                              current.Put())) &&
        GetStdStringFromInterface(current.Get(), u"") == value)
      return;
    if (SUCCEEDED(factory->SetWidgetAttribute(id, id == std::u16string_view(u"Mainbar") ? u"src-id" : u"aclass", value.c_str())))
      changed = true;
  };
  std::u16string mainbar;
  if (YzIXmlWidgetManager* manager = window_.Manager()) {
    ComPtr<YzIStringDictionary> style;
    if (SUCCEEDED(manager->GetStyle(u".Mainbar", style.Put())) && style)
      mainbar = Parameter(style.Get(), active ? u"src-id@active" : u"src-id@inactive");
  }
  const std::u16string inactive = active ? u"" : u"Inactive";
  want(u"Mainbar", mainbar);
  want(u"TitleMenuWidget", u"TitleMenuWidget" + inactive);
  want(u"SysMaxButton", (maximized ? u"SysRestoreButton" : u"SysMaxButton") + inactive);
  want(u"SysMinButton", u"SysMinButton" + inactive);
  want(u"SysCloseButton", u"SysCloseButton" + inactive);
  // Styles that follow the caption's look take the "src-id" of their active or inactive source.
  static const struct {
    const char16_t* target;
    const char16_t* activeSource;
    const char16_t* inactiveSource;
  } kFollowingStyles[] = {
      {u".BookmarkbarButton-text-ellipsis", u".BookmarkbarButton-text-ellipsis-a", u".BookmarkbarButton-text-ellipsis-ia"},
      {u".BookmarkbarButton-text-ellipsis:hover", u".BookmarkbarButton-text-ellipsis-a:hover",
       u".BookmarkbarButton-text-ellipsis-ia:hover"},
      {u".BookmarkbarFolderButton-text-ellipsis", u".BookmarkbarFolderButton-text-ellipsis-a",
       u".BookmarkbarFolderButton-text-ellipsis-ia"},
      {u".BookmarkbarFolderButton-text-ellipsis:hover", u".BookmarkbarFolderButton-text-ellipsis-a:hover",
       u".BookmarkbarFolderButton-text-ellipsis-ia:hover"},
      {u".PanelHeadDoking", u".PanelHeadDoking-a", u".PanelHeadDoking-ia"},
      {u".PanelHeadDoking-HLR", u".PanelHeadDoking-HLR-a", u".PanelHeadDoking-HLR-ia"},
  };
  if (auto xml = ServiceByName<YzIXmlService>("XmlService")) {
    for (const auto& row : kFollowingStyles) {
      ComPtr<YzIStringDictionary> target, source;
      if (FAILED(xml->GetStyle(row.target, target.Put())) || !target ||
          FAILED(xml->GetStyle(active ? row.activeSource : row.inactiveSource, source.Put())) || !source)
        continue;
      target->SetValue(u"src-id", Parameter(source.Get(), u"src-id").c_str());
      xml->RemoveStyle(row.target);
      xml->RegisterStyle(row.target, target.Get());
      changed = true;
    }
  }
  if (!changed) return;
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    auto parameters = YziStringDictionary::Create();
    if (parameters) parameters->SetValue(u"active", active ? u"true" : u"false");
    events->FireEventNow(u"MainWindow.ActiveChanged", parameters.Get(), nullptr);
  }
  factory->UpdateMainWindow();
}

void WidgetWindowFrame::CheckCaption() {
  // Repairs a caption left in the inactive look while the window is in front.
  YzIClientWidgetFactory* factory = clientWidgets_.Get();
  if (!factory) return;
  ComPtr<YzIString> look;
  factory->GetWidgetAttribute(u"TitleMenuWidget", u"aclass", true, look.Put());
  const HWND foreground = GetForegroundWindow();
  if ((foreground == window_.Window() || IsChild(window_.Window(), foreground)) &&
      GetStdStringFromInterface(look.Get(), u"") != u"TitleMenuWidget")
    UpdateCaptionState(true, IsZoomed(window_.Window()));
}
