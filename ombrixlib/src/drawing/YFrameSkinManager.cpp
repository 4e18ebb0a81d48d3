/*
 * Draws and runs a skinned window frame: caption, borders, window region, caption buttons and
 * their tool tips. WindowProc takes the window's messages and hands them to handlers; its return
 * value says whether a message is finished or still needs default processing.
 * OnChangeFrameSkinManager puts the skin on or takes it off, and on applying clears the cached
 * part rectangles that hit testing, size calculation and painting share. Mouse handlers change the
 * hot and pressed button ids, repaint single buttons through WM_NCPAINT, and post a system command
 * on release. The skin can be applied only once the window handle is known.
 */
#include "ombrixlib/YFrameSkinManager.h"

#include <algorithm>

#include "ombrixlib/YDC.h"
#include "ombrixlib/YDWManager.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YSetting.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YToolTipCtrl.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace {

constexpr DWORD kDwmNcRenderingPolicy = 2;  // DWMWA_NCRENDERING_POLICY
constexpr int kIconSize = 16;
// Returned as WM_NCHITTEST answers, so these two carry the system's values for HTCAPTION and
// HTSYSMENU.
constexpr int kCaptionHitCaption = 2;
constexpr int kCaptionHitIcon = 3;
constexpr UINT kAutoHideLeft = 1, kAutoHideRight = 2, kAutoHideTop = 4, kAutoHideBottom = 8;
constexpr UINT_PTR kToolTipTool = 1;
constexpr DWORD kStateHot = 16, kStatePressed = 256, kStateInactive = 0x200000;

// Borrowed from the host's skin module: its own reference is given back at once.
YISkinManager* g_frameSkin = nullptr;

// The caption-button texts; switched to English once, for good, outside Japanese locales.
const WCHAR* g_closeText = u"閉じる";
const WCHAR* g_maximizeText = u"最大化";
const WCHAR* g_minimizeText = u"最小化";
const WCHAR* g_restoreText = u"元に戻す (縮小)";

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool IsAllZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }
RECT Shifted(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
// PtInRect leaves out the right and bottom edges, so two buttons that touch never both claim a
// point, and a zero-sized button claims none.
bool Holds(RECT r, POINT p) { return ::PtInRect(&r, p) != 0; }

// Restores a counter when the scope ends.
class GuardScope {
 public:
  explicit GuardScope(int& counter) : counter_(counter) { ++counter_; }
  ~GuardScope() { --counter_; }
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

 private:
  int& counter_;
};

// Used for painting and for the click alike, so the picture on a button and the command it posts
// agree: kMaximize gives SC_RESTORE on a maximized window and SC_MAXIMIZE otherwise. An unknown id
// gives 0.
UINT CommandOf(UINT id, bool maximized, bool minimized) {
  switch (id) {
    case YSysButton::kClose: return SC_CLOSE;
    case YSysButton::kMaximize: return maximized ? SC_RESTORE : SC_MAXIMIZE;
    case YSysButton::kMinimize: return minimized ? SC_RESTORE : SC_MINIMIZE;
    default: return 0;
  }
}

}  // namespace

// Ids of timers on the host's window. OnTimer tells the two tool tip timers apart by id alone, so
// they must differ from each other and from other timer ids on that window.
UINT YFrameSkinManager::s_uToolTip_InitShowDelayTimerId = 79;
DWORD YFrameSkinManager::s_dwToolTip_ShowDelayTime = 1000;
DWORD YFrameSkinManager::s_dwToolTip_MonitoringTime = 100;
UINT YFrameSkinManager::s_uToolTip_InitAutoPopTimerId = 77;
DWORD YFrameSkinManager::s_dwToolTip_AutoPopTime = 4000;

// --- YSysButton ---

YSysButton::YSysButton(UINT id)
    : m_bPressed(false), m_bHot(false), m_bEnabled(true), m_uId(id), m_rc{}, m_size{}, m_pos{} {}

YSysButton::~YSysButton() = default;

// Takes the size and the place of the button from the skin's rectangle. The place is an offset
// that UpdateCaption adds to the caption's left or right edge, so it may be negative. On failure
// both keep their old values; a new button then stays zero-sized.
bool YSysButton::LoadSize(YISkinManager* skin, UINT command) {
  RECT rect{};
  if (!skin || !skin->GetCaptionButtonRect(&rect, command)) return false;
  m_size = SIZE{Width(rect), Height(rect)};
  m_pos = POINT{rect.left, rect.top};
  return true;
}

void YSysButton::Reserved() {}
UINT YSysButton::GetId() const { return m_uId; }
POINT YSysButton::GetPos() const { return m_pos; }
RECT YSysButton::GetRect() const { return m_rc; }
void YSysButton::SetRect(int left, int top, int right, int bottom) { m_rc = RECT{left, top, right, bottom}; }
SIZE YSysButton::GetSize() const { return m_size; }

void YSysButton::SetText(const WCHAR* normal, const WCHAR* alternate) {
  m_strText = normal ? normal : u"";
  m_strAltText = alternate ? alternate : u"";
}

const YString& YSysButton::GetText(bool maximized) const { return maximized ? m_strAltText : m_strText; }

// --- YFrameSkinManager: life cycle and routing ---

YFrameSkinManager::YFrameSkinManager()
    : m_hWnd(nullptr),
      m_bRegionSet(false),
      m_bWindowActive(true),
      m_bSkinApplied(false),
      m_bFullScreen(false),
      m_nSizePhase(0),
      m_nStyleChangeGuard(0),
      m_uHotButton(0),
      m_uPressedButton(0),
      m_uAutoHideEdges(0),
      m_rcCaptionUpdate{},
      m_rcIcon{},
      m_nLastCaptionHit(0),
      m_nSysButtonPlacement(0),
      m_rcFrame{},
      m_rcParts{},
      m_uTitleTextHeight(0),
      m_hIcon(nullptr),
      m_bWindowArrangementActive(false),
      m_pToolTip(nullptr),
      m_pToolTipButton(nullptr),
      m_bToolTipMaximized(false),
      m_uShowDelayTimer(0),
      m_uAutoPopTimer(0),
      m_bToolTipPopped(false),
      m_pLastToolTipButton(nullptr),
      m_fnDefault(nullptr),
      m_pDefaultContext(nullptr) {}

// The tip is hidden while its control and the buttons still exist, which also stops both timers;
// only then are they deleted. The icon is ours to destroy because DrawNcCaption loads it without
// LR_SHARED.
YFrameSkinManager::~YFrameSkinManager() {
  HideToolTip();
  DestroySystemButton();
  delete m_pToolTip;
  if (m_hIcon) ::DestroyIcon(m_hIcon);
  // The host's skin module may be gone after the library stops; a later manager asks again.
  g_frameSkin = nullptr;
}

void YFrameSkinManager::Initialize() { OnSettingChangeImpl(); }
void YFrameSkinManager::Finalize() {}
void YFrameSkinManager::OnWindowDestroy() {}
bool YFrameSkinManager::OnEraseBkgnd(HDC) { return true; }

// Asks the host's client for the skin module, then the module for the frame-skin interface. Only a
// success is cached, so a failed lookup is tried again on the next call, and callers must handle
// null.
YISkinManager* YFrameSkinManager::FrameSkin() {
  if (g_frameSkin) return g_frameSkin;
  YIClient* client = YyxGetClient();
  if (!client) return nullptr;
  IUnknown* module = nullptr;
  client->GetModuleInterface(IID_YISkinManagerModule, reinterpret_cast<void**>(&module));
  if (!module) return nullptr;
  YISkinManager* skin = nullptr;
  if (SUCCEEDED(module->QueryInterface(IID_YISkinManagerGradation, reinterpret_cast<void**>(&skin))) && skin) {
    g_frameSkin = skin;
    skin->Release();
  }
  module->Release();
  return g_frameSkin;
}

bool YFrameSkinManager::IsFrameSkinEnabled() {
  YISkinManager* skin = FrameSkin();
  return skin && skin->IsFrameSkinEnabled();
}

bool YFrameSkinManager::IsWindowActive() { return m_bWindowActive; }

bool YFrameSkinManager::IsMaximized() const {
  return m_hWnd && (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_MAXIMIZE) != 0;
}

// Runs the default procedure of the message being handled. Outside WindowProc there is none, and
// the answer is false. A caller that has no use for the result may pass null.
bool YFrameSkinManager::CallDefault(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT ignored = 0;
  return m_fnDefault && m_fnDefault(m_pDefaultContext, message, wParam, lParam, result ? result : &ignored);
}

void YFrameSkinManager::OnWindowCreate(HWND window) {
  m_hWnd = window;
  CreateSystemButton();
}

// False tells the caller to go on with its own processing; true means the message is finished and
// *result holds the answer. Handlers that only watch a message therefore end in false. The first
// window seen is adopted if OnWindowCreate has not set one, and messages of other windows are
// passed by.
bool YFrameSkinManager::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   YFrameDefaultProc defaultProc, void* context, LRESULT* result) {
  if (!IsFrameSkinEnabled()) return false;
  if (!m_hWnd) m_hWnd = window;
  if (window != m_hWnd) return false;
  LRESULT ignored = 0;
  if (!result) result = &ignored;
  // A handler may send messages that come back here; each keeps its own default processing.
  const YFrameDefaultProc outerDefault = m_fnDefault;
  void* const outerContext = m_pDefaultContext;
  m_fnDefault = defaultProc;
  m_pDefaultContext = context;
  struct Restore {
    YFrameSkinManager* self;
    YFrameDefaultProc proc;
    void* context;
    ~Restore() {
      self->m_fnDefault = proc;
      self->m_pDefaultContext = context;
    }
  } restore{this, outerDefault, outerContext};

  if (m_pToolTip && !m_pToolTip->IsNull()) m_pToolTip->RelayEvent(window, message, wParam, lParam);
  // Signed words, because coordinates are negative on a monitor left of or above the primary one:
  // 0xFFF6 must become -10, not 65526. For messages that carry no point the value is not used.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_SIZE:
      // Phase 0 ignores frame changes until a first WM_SIZE, 2 means inside WM_SIZE, and 1 after
      // it. A frame change that arrives during phase 2 is handled once and drops the phase to 0,
      // so further ones are skipped until WM_SIZE ends and sets 1.
      m_nSizePhase = 2;
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      m_nSizePhase = 1;
      return false;
    case WM_ACTIVATE:
      OnActivate(wParam, lParam);
      *result = 0;
      return true;
    case WM_ERASEBKGND:
      if (!OnEraseBkgnd(reinterpret_cast<HDC>(wParam))) return false;
      *result = 1;
      return true;
    case WM_SETTINGCHANGE: OnSettingChange(static_cast<UINT>(wParam), reinterpret_cast<const WCHAR*>(lParam)); return false;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return false;
    case WM_WINDOWPOSCHANGED: {
      auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
      if (position && (position->flags & SWP_FRAMECHANGED) && m_nSizePhase != 0) {
        OnWindowPosChanging(position);
        if (m_nSizePhase == 2) m_nSizePhase = 0;
      }
      return false;
    }
    case WM_NCCREATE: OnNcCreate(reinterpret_cast<CREATESTRUCTW*>(lParam)); return false;
    // With wParam TRUE, lParam points to NCCALCSIZE_PARAMS, whose first member is the proposed
    // window rectangle, so the cast to RECT fits both forms.
    case WM_NCCALCSIZE:
      *result = 0;
      return OnNcCalcSize(wParam != 0, reinterpret_cast<RECT*>(lParam));
    case WM_NCHITTEST: {
      const int code = OnNcHitTest(point);
      if (!code) return false;
      *result = code;
      return true;
    }
    case WM_NCPAINT:
      OnNcPaint(reinterpret_cast<HRGN>(wParam));
      *result = 0;
      return true;
    case WM_NCACTIVATE: return OnNcActivate(wParam, lParam, result);
    case WM_NCMOUSEMOVE: OnNcMouseMove(static_cast<UINT>(wParam), point); return false;
    case WM_NCLBUTTONDOWN: OnNcLButtonDown(static_cast<UINT>(wParam), point); return false;
    case WM_NCLBUTTONUP: OnNcLButtonUp(static_cast<UINT>(wParam), point); return false;
    case WM_NCRBUTTONUP: OnNcRButtonUp(static_cast<UINT>(wParam), point); return false;
    case WM_TIMER:
      if (!OnTimer(wParam)) return false;
      *result = 0;
      return true;
    case WM_INITMENUPOPUP: return OnInitMenuPopup(wParam, lParam, result);
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), point); return false;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), point); return false;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), point); return false;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wParam), point); return false;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wParam), point); return false;
    default: return false;
  }
}

// The skin is taken off only where it was put on; a window that never had it keeps its style and
// region untouched.
void YFrameSkinManager::OnSkinChanged() {
  if (IsFrameSkinEnabled())
    OnChangeFrameSkinManager(true);
  else if (m_bSkinApplied)
    OnChangeFrameSkinManager(false);
}

bool YFrameSkinManager::OnClientFullScreenStateChanged(bool fullScreen) {
  m_bFullScreen = fullScreen;
  if (IsFrameSkinEnabled()) {
    if (fullScreen)
      SetFullScreen(true);
    else
      OnChangeFrameSkinManager(true);
  }
  return true;
}

bool YFrameSkinManager::OnNcCreate(CREATESTRUCTW*) {
  OnChangeFrameSkinManager(true);
  return true;
}

// --- applying and removing the skin ---

bool YFrameSkinManager::WorkAreaOf(RECT* monitor, RECT* work, bool* primary) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR handle = ::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
  if (handle && ::GetMonitorInfoW(handle, &info)) {
    *monitor = info.rcMonitor;
    *work = info.rcWork;
    *primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    return true;
  }
  // An unreadable monitor: the primary one's work area.
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, work, 0);
  *monitor = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  *primary = true;
  return false;
}

void YFrameSkinManager::MoveToMonitor(UINT flags) {
  RECT monitor{}, work{};
  bool primary = true;
  if (!WorkAreaOf(&monitor, &work, &primary)) monitor = work;
  ::SetWindowPos(m_hWnd, nullptr, monitor.left, monitor.top, Width(monitor), Height(monitor), flags);
}

// Applying works in order: forget the old skin's measures, drop the system caption, cut the
// region, rebuild the buttons, then fit the window. Removing undoes the style, the region and the
// buttons and makes the system compute its frame again. Without a window nothing happens.
void YFrameSkinManager::OnChangeFrameSkinManager(bool apply) {
  if (!m_hWnd) return;
  if (apply) {
    m_bSkinApplied = true;
    // Zero means not known yet to FetchPartRects, GetFrameRect and UpdateCaption. Without this
    // reset a new skin would be laid out with the measures of the old one.
    m_rcIcon = RECT{};
    m_rcFrame = RECT{};
    std::fill(std::begin(m_rcParts), std::end(m_rcParts), RECT{});
    m_nSysButtonPlacement = 0;
    if (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CAPTION) {
      // ModifyStyle makes the system send frame-change messages that come back to
      // OnWindowPosChanging; the guard keeps that method from setting a region in the middle of
      // the switch.
      GuardScope guard(m_nStyleChangeGuard);
      ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
    }
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    m_bRegionSet = OnSetWindowRegion(Width(window), Height(window));
    CreateSystemButton();
    if (m_bFullScreen) {
      SetFullScreen(true);
    } else if (IsMaximized()) {
      MINMAXINFO info{};
      OnGetMinMaxInfo(&info);
      RECT monitor{}, work{};
      bool primary = true;
      WorkAreaOf(&monitor, &work, &primary);
      const int x = info.ptMaxPosition.x + (primary ? 0 : monitor.left);
      ::SetWindowPos(m_hWnd, nullptr, x, info.ptMaxPosition.y, info.ptMaxSize.x, info.ptMaxSize.y,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    YIClient* client = YyxGetClient();
    WCHAR* folder = nullptr;
    YSettingManager* settings = YyxGetSettingManager();
    if (client && settings && client->GetSpecialPath(3, &folder) && folder) {
      YString path(folder);
      path += u"skin.ini";
      YyxFree(folder);
      if (YSetting* setting = settings->GetSetting(path.c_str())) {
        setting->SetSection(u"Controls");
        // In points; 0, also the default for a missing entry, lets DrawTitleText choose 9.
        m_uTitleTextHeight = setting->ReadDWord(u"TitleBarTextHeight", 0);
      }
    }
  } else {
    m_bSkinApplied = false;
    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    {
      GuardScope guard(m_nStyleChangeGuard);
      if (m_bFullScreen && (style & WS_CAPTION))
        ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
      else if (!m_bFullScreen && !(style & WS_CAPTION))
        ModifyStyle(0, WS_CAPTION, SWP_FRAMECHANGED);
    }
    if (m_bRegionSet) {
      ::SetWindowRgn(m_hWnd, nullptr, TRUE);
      m_bRegionSet = false;
    }
    DestroySystemButton();
    if (m_bFullScreen) {
      MoveToMonitor(SWP_NOZORDER);
    } else if (IsMaximized()) {
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      ::AdjustWindowRectEx(&client, ::GetWindowLongW(m_hWnd, GWL_STYLE), FALSE,
                           ::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
      RECT monitor{}, work{};
      bool primary = true;
      WorkAreaOf(&monitor, &work, &primary);
      if (!primary) {
        client = Shifted(client, monitor.left, 0);
        client.bottom -= client.top;
        client.top = 0;
      }
      ::SetWindowPos(m_hWnd, nullptr, client.left, client.top, Width(client), Height(client),
                     SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
    } else {
      // A size change makes the system compute the standard frame again.
      RECT window{};
      ::GetWindowRect(m_hWnd, &window);
      const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, Width(window) + 1, Height(window) + 1, flags);
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, Width(window), Height(window), flags);
    }
  }
  int composition = 0;
  if (SUCCEEDED(YDWManager::DwmIsCompositionEnabled(composition)) && composition) {
    if (YThemeManager* themes = YyxGetThemeManager()) {
      const DWORD policy = apply ? 1 : 0;
      themes->DwmSetWindowAttribute(m_hWnd, kDwmNcRenderingPolicy, &policy, sizeof policy);
    }
  }
  UpdateCaption();
}

bool YFrameSkinManager::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  const DWORD old = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
  // Removal comes before adding, so a bit named in both ends up set. An unchanged style returns
  // false and sends no messages.
  const DWORD style = (old & ~remove) | add;
  if (style == old) return false;
  ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
  if (flags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void YFrameSkinManager::SetFullScreen(bool fullScreen) {
  if (fullScreen) MoveToMonitor(SWP_FRAMECHANGED | SWP_NOZORDER);
}

// --- geometry ---

void YFrameSkinManager::FetchPartRects() {
  // The eight parts run clockwise from the top edge: 0 top, 1 top right, 2 right, 3 bottom right,
  // 4 bottom, 5 bottom left, 6 left, 7 top left. A part the skin cannot give stays zero and is
  // asked for again on the next call; the others are not fetched twice.
  YISkinManager* skin = FrameSkin();
  if (!skin) return;
  for (int part = 0; part < 8; ++part) {
    if (!IsAllZero(m_rcParts[part])) continue;
    RECT rect{};
    if (skin->GetFramePartRect(&rect, part)) m_rcParts[part] = rect;
  }
}

void YFrameSkinManager::GetFrameRect(RECT* rect) {
  if (!rect) return;
  // m_rcFrame holds four thicknesses, not a place. {4, 3, 4, 5} counts as empty since right is not
  // beyond left, so the all-zero test is what shows that it has not been computed.
  if (IsEmptyRect(m_rcFrame) && IsAllZero(m_rcFrame) && FrameSkin()) {
    FetchPartRects();
    RECT& left = m_rcParts[6];
    RECT& right = m_rcParts[2];
    RECT& bottom = m_rcParts[4];
    // An edge is cut down to the narrower of its two corners: a left edge 8 wide between corners
    // of 6 and 10 becomes 6. The cut is written back into m_rcParts, so later readers see it too.
    left.right = left.left + std::min(Width(left), std::min(Width(m_rcParts[7]), Width(m_rcParts[5])));
    right.right = right.left + std::min(Width(right), std::min(Width(m_rcParts[1]), Width(m_rcParts[3])));
    bottom.bottom = bottom.top + std::min(Height(bottom), std::min(Height(m_rcParts[5]), Height(m_rcParts[3])));
    m_rcFrame = RECT{Width(left), Height(m_rcParts[0]), Width(right), Height(bottom)};
  }
  *rect = m_rcFrame;
}

void YFrameSkinManager::GetCaptionRect(RECT* rect) {
  if (!rect) return;
  FetchPartRects();
  RECT window{};
  if (m_hWnd) ::GetWindowRect(m_hWnd, &window);
  *rect = RECT{0, 0, Width(window), std::max(16, static_cast<int>(Height(m_rcParts[7])))};
}

bool YFrameSkinManager::OnNcCalcSize(bool, RECT* proposed) {
  if (m_bFullScreen) return true;
  if (!proposed) return false;
  RECT frame{}, caption{};
  GetFrameRect(&frame);
  GetCaptionRect(&caption);
  if (IsMaximized()) {
    // The height taken here matches the caption OnNcPaint draws for a maximized window, which is
    // also shorter by the top edge: 30 - 3 = 27.
    proposed->top += Height(caption) - frame.top;
    return true;
  }
  // Default processing still follows and takes off the system border, so that border is subtracted
  // in advance. With a system border of 4 and a left edge of 6, left moves by 6 - 4 + 1 = 3, then
  // by 4, and the client starts 7 in, one more than the skin's edge.
  const int cx = ::GetSystemMetrics(SM_CXFRAME), cy = ::GetSystemMetrics(SM_CYFRAME);
  proposed->left += frame.left - cx + 1;
  proposed->right += cx - frame.right - 1;
  proposed->top += Height(caption) - cy + 1;
  proposed->bottom += cy - frame.bottom - 1;
  return false;
}

bool YFrameSkinManager::OnSetWindowRegion(int width, int height) {
  if (IsMaximized() || m_bFullScreen) {
    ::SetWindowRgn(m_hWnd, nullptr, TRUE);
    return false;
  }
  YISkinManager* skin = FrameSkin();
  if (!skin) return false;
  HRGN region = nullptr;
  const RECT size{0, 0, width, height};
  if (!skin->CreateFrameRegion(&region, &size) || !region) return false;
  // The window owns a region it accepted; one it refused is still ours.
  const bool set = ::SetWindowRgn(m_hWnd, region, TRUE) != 0;
  if (!set) ::DeleteObject(region);
  return set;
}

void YFrameSkinManager::OnWindowPosChanging(WINDOWPOS* position) {
  if (!position || m_nStyleChangeGuard) return;
  if ((position->flags & SWP_NOSIZE) && !(position->flags & SWP_FRAMECHANGED)) return;
  // SetWindowRgn itself sends position messages to the window; the guard stops them from setting
  // the region again from within.
  GuardScope guard(m_nStyleChangeGuard);
  m_bRegionSet = OnSetWindowRegion(position->cx, position->cy);
}

void YFrameSkinManager::OnSize(UINT type, int width, int height) {
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  // WM_SIZE brings the client size, while the region needs the size of the whole window, so a
  // position record is made up from the window rectangle.
  WINDOWPOS position{m_hWnd, nullptr, window.left, window.top, Width(window), Height(window), SWP_FRAMECHANGED};
  OnWindowPosChanging(&position);
  UpdateCaption();
  if (type != SIZE_MINIMIZED) CallDefault(WM_SIZE, type, MAKELPARAM(width, height), nullptr);
}

void YFrameSkinManager::OnGetMinMaxInfo(MINMAXINFO* info) {
  if (!info) return;
  YISkinManager* skin = FrameSkin();
  RECT minimize{};
  if (skin) skin->GetCaptionButtonRect(&minimize, SC_MINIMIZE);
  // The minimize button's left is negative when the buttons hang from the right edge: -90 gives 50
  // + 90 = 140, while -60 gives 110 and the floor of 123 wins.
  info->ptMinTrackSize.x = std::max(123, 50 - static_cast<int>(minimize.left));
  FetchPartRects();
  info->ptMinTrackSize.y = m_rcParts[7].bottom + m_rcParts[4].bottom;
  RECT monitor{}, work{};
  bool primary = true;
  if (!WorkAreaOf(&monitor, &work, &primary)) monitor = RECT{0, 0, 0, 0};
  // The maximized position is relative to its monitor: a work area from 1920 to 3840 on a monitor
  // that begins at 1920 becomes 0 to 1920.
  RECT area = Shifted(work, -monitor.left, -monitor.top);
  // Two pixels stay free along an auto-hide bar, so that the window does not cover the screen edge
  // where the pointer calls it up. With one at the bottom, a height of 1080 becomes 1078.
  if (m_uAutoHideEdges & kAutoHideLeft) area.left += 2;
  if (m_uAutoHideEdges & kAutoHideTop) area.top += 2;
  if (m_uAutoHideEdges & kAutoHideRight) area.right -= 2;
  if (m_uAutoHideEdges & kAutoHideBottom) area.bottom -= 2;
  info->ptMaxPosition = POINT{area.left, area.top};
  info->ptMaxSize = POINT{Width(area), Height(area)};
}

// --- hit testing ---

RECT YFrameSkinManager::ButtonHitRect(const YSysButton* button) {
  RECT rect = button->GetRect();
  // UpdateCaption places buttons by the window's width, but a maximized caption is painted wider
  // by both side borders. With borders of 4, a button at 770 in an 800 wide window is tested and
  // drawn at 778, which lands on window x 774 after the bitmap's shift of 4.
  if (IsMaximized()) {
    RECT frame{};
    GetFrameRect(&frame);
    rect = Shifted(rect, frame.left + frame.right, 0);
  }
  return rect;
}

POINT YFrameSkinManager::HitPoint(POINT screenPoint) {
  // The caption's coordinates, in which the buttons are placed and drawn: the window's, except
  // that a maximized caption is painted from the left border's width before the window's edge.
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  POINT local{screenPoint.x - window.left, screenPoint.y - window.top};
  if (IsMaximized()) {
    RECT frame{};
    GetFrameRect(&frame);
    local.x += frame.left;
  }
  return local;
}

RECT YFrameSkinManager::CaptionHitRect() {
  // The caption without the borders around it, which stay for resizing.
  RECT frame{}, caption{};
  GetFrameRect(&frame);
  GetCaptionRect(&caption);
  return RECT{caption.left + frame.left, caption.top + frame.top, caption.right - frame.right, caption.bottom};
}

YSysButton* YFrameSkinManager::ButtonAt(POINT screenPoint) {
  if (!m_hWnd) return nullptr;
  const POINT local = HitPoint(screenPoint);
  for (YSysButton* button : m_buttons)
    if (Holds(ButtonHitRect(button), local)) return button;
  return nullptr;
}

int YFrameSkinManager::OnNcHitTest(POINT screenPoint) {
  // Reset first, since OnLButtonUp reads it to decide on the icon menu; 0 then means that the last
  // test was not on the caption.
  m_nLastCaptionHit = 0;
  if (!m_hWnd) return 0;
  if (YSysButton* button = ButtonAt(screenPoint)) return static_cast<int>(button->GetId());
  RECT frame{}, caption{}, window{};
  GetFrameRect(&frame);
  GetCaptionRect(&caption);
  ::GetWindowRect(m_hWnd, &window);
  const POINT local = HitPoint(screenPoint);
  if (Holds(CaptionHitRect(), local)) {
    // m_rcIcon is set while painting, in the same caption coordinates as local; until the icon has
    // been painted it is empty and no point hits it.
    const int hit = ::PtInRect(&m_rcIcon, local) ? kCaptionHitIcon : kCaptionHitCaption;
    m_nLastCaptionHit = hit;
    // A maximized caption answers HTCLIENT while window arrangement is off, so its clicks arrive
    // as client mouse messages. With arrangement on, the system gets HTCAPTION and can drag the
    // window off. The last hit still records the caption in both cases.
    if (hit == kCaptionHitCaption && IsMaximized() && !m_bWindowArrangementActive) return HTCLIENT;
    return hit;
  }
  if (IsMaximized()) return 0;
  enum { kTop = 1, kBottom = 2, kLeft = 4, kRight = 8 };
  int region = 0;
  const POINT& p = screenPoint;
  // CaptionHitRect has already taken the inside of the caption, so what is left of this band is
  // the border around it. Corners reach 16 pixels along the top and bottom. With a top edge of 3,
  // a point 10 right of and 1 below the window's corner is in the top band and within 16, giving
  // HTTOPLEFT.
  const bool topBand = p.y <= window.top + caption.bottom;
  const bool bottomBand = p.y >= window.bottom - frame.bottom;
  if (topBand || bottomBand) {
    region |= topBand ? kTop : kBottom;
    if (p.x <= window.left + 16) region |= kLeft;
    if (p.x >= window.right - 16) region |= kRight;
  } else {
    if (p.x <= window.left + frame.left) region |= kLeft;
    if (p.x >= window.right - frame.right) region |= kRight;
  }
  switch (region) {
    case kTop: return HTTOP;
    case kRight: return HTRIGHT;
    case kTop | kRight: return HTTOPRIGHT;
    case kBottom: return HTBOTTOM;
    case kBottom | kRight: return HTBOTTOMRIGHT;
    case kLeft: return HTLEFT;
    case kTop | kLeft: return HTTOPLEFT;
    case kBottom | kLeft: return HTBOTTOMLEFT;
    default: return 0;
  }
}

// --- caption buttons ---

void YFrameSkinManager::CreateSystemButton() {
  DestroySystemButton();
  if (YMisc::GetOSLocaleLangID() != 1041) {
    g_closeText = u"Close";
    g_maximizeText = u"Maximize";
    g_minimizeText = u"Minimize";
    g_restoreText = u"Restore Down";
  }
  YISkinManager* skin = FrameSkin();
  struct Def {
    UINT id, command;
    const WCHAR* text;
    const WCHAR* alternate;
  } defs[] = {{YSysButton::kClose, SC_CLOSE, g_closeText, g_closeText},
              {YSysButton::kMaximize, SC_MAXIMIZE, g_maximizeText, g_restoreText},
              {YSysButton::kMinimize, SC_MINIMIZE, g_minimizeText, g_minimizeText}};
  for (const Def& def : defs) {
    auto* button = new YSysButton(def.id);
    button->SetText(def.text, def.alternate);
    // Without a skin the button is still made, but with no size, so nothing can hit it until the
    // next rebuild.
    button->LoadSize(skin, def.command);
    m_buttons.push_back(button);
  }
}

void YFrameSkinManager::DestroySystemButton() {
  // The tip code keeps bare pointers to these buttons, so they are dropped before the delete. The
  // hot and pressed ids are cleared as well, or a rebuilt button would be taken as still held
  // down.
  if (m_pToolTipButton || m_pLastToolTipButton) HideToolTip();
  m_pToolTipButton = nullptr;
  m_pLastToolTipButton = nullptr;
  for (YSysButton* button : m_buttons) delete button;
  m_buttons.clear();
  m_uHotButton = 0;
  m_uPressedButton = 0;
}

YSysButton* YFrameSkinManager::GetSysButton(UINT id) {
  for (YSysButton* button : m_buttons)
    if (button->GetId() == id) return button;
  return nullptr;
}

YSysButton* YFrameSkinManager::GetSysButtonByCursor() {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  return ButtonAt(cursor);
}

bool YFrameSkinManager::IsSystemMenuEnabled(UINT command) {
  HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return true;
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE;
  if (!::GetMenuItemInfoW(menu, command, FALSE, &item)) return true;
  return (item.fState & (MFS_GRAYED | MFS_DISABLED)) == 0;
}

void YFrameSkinManager::RedrawFrame() {
  if (!m_hWnd) return;
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
}

void YFrameSkinManager::UpdateCaption() {
  YISkinManager* skin = FrameSkin();
  if (skin && m_nSysButtonPlacement == 0) m_nSysButtonPlacement = skin->GetSystemButtonPosition();
  RECT caption{};
  GetCaptionRect(&caption);
  for (YSysButton* button : m_buttons) {
    const POINT pos = button->GetPos();
    const SIZE size = button->GetSize();
    int x = 0, y = 0;
    // 2 hangs the buttons from the right edge, 1 from the left. With a caption 800 wide, an offset
    // of -45 and a width of 43, the button covers 755 to 798. OnSize runs this again so that the
    // buttons follow the edge.
    if (m_nSysButtonPlacement == 2) {
      x = caption.right + pos.x;
      y = pos.y + caption.top;
    } else if (m_nSysButtonPlacement == 1) {
      x = caption.left + pos.x;
      y = pos.y + caption.top;
    }
    button->SetRect(x, y, x + size.cx, y + size.cy);
  }
  RedrawFrame();
}

void YFrameSkinManager::OnTrackCaptionButtons(POINT screenPoint) {
  YSysButton* under = ButtonAt(screenPoint);
  const UINT hot = under && under->m_bEnabled ? under->GetId() : 0;
  if (hot != m_uHotButton) {
    YSysButton* old = GetSysButton(m_uHotButton);
    m_uHotButton = hot;
    if (YSysButton* now = GetSysButton(hot)) {
      now->m_bHot = true;
      RedrawCaptionButton(now);
    }
    if (old) {
      old->m_bHot = false;
      RedrawCaptionButton(old);
    }
  }
  // With the capture, moves outside the frame still arrive, and the highlight can be taken off
  // when the pointer leaves. While a button is pressed the capture is left alone, so that the
  // release is seen off the button too.
  if (m_uPressedButton == 0) {
    if (m_uHotButton && ::GetCapture() != m_hWnd)
      ::SetCapture(m_hWnd);
    else if (!m_uHotButton && ::GetCapture() == m_hWnd)
      MyReleaseCapture();
  }
}

void YFrameSkinManager::OnNcMouseMove(UINT, POINT screenPoint) { OnTrackCaptionButtons(screenPoint); }

void YFrameSkinManager::OnMouseMove(UINT, POINT point) {
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  // Once a hot button has taken the capture, moves come as client messages, also over the caption.
  // That is why the tool tip is driven from here and not from OnNcMouseMove. Tracking goes first,
  // as leaving a button releases the capture and hides the tip.
  OnTrackCaptionButtons(screen);
  WorkToolTip(screen);
}

void YFrameSkinManager::OnNcLButtonDown(UINT, POINT screenPoint) {
  YSysButton* under = ButtonAt(screenPoint);
  // A press can come without a move before it, so the hot button is worked out again here.
  if (under && under->m_bEnabled) {
    under->m_bHot = true;
    m_uHotButton = under->GetId();
  }
  if (YSysButton* hot = GetSysButton(m_uHotButton)) {
    m_uPressedButton = hot->GetId();
    hot->m_bPressed = true;
    RedrawCaptionButton(hot);
  }
}

void YFrameSkinManager::OnNcLButtonUp(UINT, POINT screenPoint) {
  POINT client = screenPoint;
  ::ScreenToClient(m_hWnd, &client);
  OnLButtonUp(0, client);
}

void YFrameSkinManager::OnLButtonDown(UINT, POINT) {
  if (YSysButton* hot = GetSysButton(m_uHotButton)) {
    m_uPressedButton = hot->GetId();
    hot->m_bPressed = true;
    RedrawCaptionButton(hot);
  }
  ::PostMessageW(m_hWnd, WM_ACTIVATE, WA_CLICKACTIVE, 0);
}

void YFrameSkinManager::OnLButtonUp(UINT, POINT point) {
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  // Copied first, because StopCaptionButtonsTracking sets the member to 0.
  const UINT pressed = m_uPressedButton;
  if (pressed == YSysButton::kClose || pressed == YSysButton::kMaximize || pressed == YSysButton::kMinimize) {
    StopCaptionButtonsTracking();
    YSysButton* released = ButtonAt(screen);
    // The command goes out only when press and release fall on the same button, so sliding off
    // cancels it. It is posted, and so runs after this handler has finished.
    if (released && released->GetId() == pressed) {
      const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
      const UINT command = CommandOf(pressed, (style & WS_MAXIMIZE) != 0, (style & WS_MINIMIZE) != 0);
      ::PostMessageW(m_hWnd, WM_SYSCOMMAND, command, 0);
    }
  }
  if (m_nLastCaptionHit == kCaptionHitIcon) {
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    ::PostMessageW(m_hWnd, WM_POPUPSYSTEMMENU, 0, MAKELPARAM(origin.x, origin.y));
  }
}

void YFrameSkinManager::StopCaptionButtonsTracking() {
  // Each flag and id is cleared before the repaint, so that the button is drawn in its plain
  // state. The ids are set to 0 once more outside the branches for the case that no button with
  // that id exists.
  if (YSysButton* pressed = GetSysButton(m_uPressedButton)) {
    pressed->m_bPressed = false;
    m_uPressedButton = 0;
    MyReleaseCapture();
    RedrawCaptionButton(pressed);
  }
  m_uPressedButton = 0;
  if (YSysButton* hot = GetSysButton(m_uHotButton)) {
    hot->m_bHot = false;
    m_uHotButton = 0;
    MyReleaseCapture();
    RedrawCaptionButton(hot);
  }
  m_uHotButton = 0;
}

void YFrameSkinManager::OnLButtonDblClk(UINT, POINT) {
  if (IsMaximized()) ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

void YFrameSkinManager::OnRButtonUp(UINT, POINT point) {
  if (!IsMaximized()) return;
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  // In a maximized window OnNcHitTest gives HTCLIENT only for the caption; the real client area
  // gives 0 and opens no system menu.
  if (OnNcHitTest(screen) == HTCLIENT) ::PostMessageW(m_hWnd, WM_POPUPSYSTEMMENU, 0, MAKELPARAM(screen.x, screen.y));
}

void YFrameSkinManager::OnNcRButtonUp(UINT, POINT screenPoint) {
  if (Holds(CaptionHitRect(), HitPoint(screenPoint)))
    ::PostMessageW(m_hWnd, WM_POPUPSYSTEMMENU, 0, MAKELPARAM(screenPoint.x, screenPoint.y));
}

void YFrameSkinManager::RedrawCaptionButton(YSysButton* button) {
  if (!button || !m_hWnd) return;
  // The clip is taken on the window DC, so the button's caption place goes back to the window's
  // coordinates.
  m_rcCaptionUpdate = ButtonHitRect(button);
  if (IsMaximized()) {
    RECT frame{};
    GetFrameRect(&frame);
    m_rcCaptionUpdate = Shifted(m_rcCaptionUpdate, -static_cast<int>(frame.left), 0);
  }
  ::SendMessageW(m_hWnd, WM_NCPAINT, 1, 0);
  // WM_NCPAINT was sent, not posted, so the painting is done by now. Left in place, the rectangle
  // would clip the next full frame paint to this one button.
  m_rcCaptionUpdate = RECT{};
  ::UpdateWindow(m_hWnd);
}

bool YFrameSkinManager::OnInitMenuPopup(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The high word is set for the window's own menu. Only that one is run through the default
  // procedure here and claimed; other popups go on to the caller.
  if (!HIWORD(lParam)) return false;
  CallDefault(WM_INITMENUPOPUP, wParam, lParam, result);
  return true;
}

// --- activation and painting ---

bool YFrameSkinManager::OnNcActivate(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!::IsWindowVisible(m_hWnd)) return false;
  LRESULT answer = 0;
  // Default processing runs first because it may paint the standard caption; the skin is then
  // painted over it. If it does not run, the active state stays as it was.
  if (!CallDefault(WM_NCACTIVATE, wParam, lParam, &answer)) return false;
  m_bWindowActive = wParam != 0;
  ::SendMessageW(m_hWnd, WM_NCPAINT, 1, 0);
  RedrawFrame();
  if (result) *result = answer;
  return true;
}

void YFrameSkinManager::OnActivate(WPARAM wParam, LPARAM lParam) {
  CallDefault(WM_ACTIVATE, wParam, lParam, nullptr);
  if (LOWORD(wParam) == WA_CLICKACTIVE) ::UpdateWindow(m_hWnd);
}

void YFrameSkinManager::OnNcPaint(HRGN) {
  if (m_bFullScreen || !m_hWnd) return;
  YWindowDC dc(m_hWnd);
  if (!dc) return;
  if (!IsEmptyRect(m_rcCaptionUpdate))
    ::IntersectClipRect(dc, m_rcCaptionUpdate.left, m_rcCaptionUpdate.top, m_rcCaptionUpdate.right,
                        m_rcCaptionUpdate.bottom);
  RECT frame{}, caption{}, window{};
  GetFrameRect(&frame);
  GetCaptionRect(&caption);
  ::GetWindowRect(m_hWnd, &window);
  const RECT whole{0, 0, Width(window), Height(window)};
  const bool maximized = IsMaximized();
  ::ExcludeClipRect(dc, frame.left, Height(caption), whole.right - frame.right, whole.bottom - frame.bottom);
  // The client area is already out of the clip. The caption is taken out too once it is drawn, so
  // the borders that follow cannot paint over it.
  RECT captionArea = caption;
  if (maximized) captionArea.bottom -= frame.top;
  DrawNcCaption(dc, &captionArea);
  ::ExcludeClipRect(dc, captionArea.left, captionArea.top, captionArea.right, captionArea.bottom);
  if (!maximized) {
    const RECT border{0, captionArea.bottom, whole.right, whole.bottom};
    DrawNcFrame(dc, &border);
  }
}

void YFrameSkinManager::DrawNcCaption(HDC dc, const RECT* rect) {
  if (!rect) return;
  YISkinManager* skin = FrameSkin();
  RECT frame{};
  GetFrameRect(&frame);
  const bool maximized = IsMaximized();
  const int width = Width(*rect) + (maximized ? frame.left + frame.right : 0);
  const int height = Height(*rect);
  if (width <= 0 || height <= 0) return;
  // The bitmap goes first (selected back out of the memory DC), then the DC.
  YDCT<1> memory;
  memory.CreateCompatibleDC(dc);
  YBitmapT bitmap;
  bitmap.CreateCompatibleBitmap(dc, width, height);
  bitmap.SelectObject(memory);
  // The bitmap starts the left border's width before the window's edge, so the side borders of the
  // caption fall outside the window: with borders of 4, an 800 wide caption is drawn 808 wide and
  // copied to x = -4.
  const int sourceX = maximized ? frame.left : 0;
  if (maximized) ::BitBlt(memory, 0, 0, width, height, dc, -static_cast<int>(frame.left), rect->top, SRCCOPY);
  const RECT area{0, 0, width, height};
  DrawCaption(memory, &area);

  RECT title = area;
  if (skin) {
    const int iconPlacement = skin->GetApplicationIconPosition();
    if (iconPlacement == 1 || iconPlacement == 2) {
      POINT offset{};
      skin->GetApplicationIconOffset(&offset);
      int x = iconPlacement == 1 ? offset.x : width + offset.x - kIconSize;
      int y = offset.y;
      // An icon that would stick out below is centred: for height 20 and offset 8, 8 + 16 = 24 is
      // too much, and y becomes 10 + 0.5 - 8 = 2.5, cut to 2.
      if (height < offset.y + kIconSize) y = static_cast<int>(static_cast<int>(height / 2) + 0.5 - 8);
      if (width < offset.x + kIconSize) x = 0;
      if (!m_hIcon) {
        YIClient* client = YyxGetClient();
        m_hIcon = static_cast<HICON>(::LoadImageW(client ? client->GetModuleInstance() : nullptr,
                                                  MAKEINTRESOURCEW(128), IMAGE_ICON, kIconSize, kIconSize, 0));
      }
      if (m_hIcon) ::DrawIconEx(memory, x, y, m_hIcon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
      m_rcIcon = RECT{x, y, x + kIconSize, y + kIconSize};
      if (iconPlacement == 1) title.left = std::max(title.left, m_rcIcon.right);
    }
    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    for (YSysButton* button : m_buttons) {
      const UINT command = CommandOf(button->GetId(), (style & WS_MAXIMIZE) != 0, (style & WS_MINIMIZE) != 0);
      // A pressed button shows as pressed only while it is also hot, as a release elsewhere posts
      // no command. In an inactive window a hot button looks hot even when pressed.
      DWORD state = 0;
      if (!m_bWindowActive)
        state = button->m_bHot ? kStateHot : kStateInactive;
      else if (button->m_bPressed && button->m_bHot)
        state = kStatePressed;
      else if (button->m_bHot)
        state = kStateHot;
      RECT place = ButtonHitRect(button);
      skin->DrawCaptionButton(memory, &place, command, state);
      // The title stays clear of the buttons.
      if (m_nSysButtonPlacement == 2)
        title.right = std::min(title.right, place.left);
      else if (m_nSysButtonPlacement == 1)
        title.left = std::max(title.left, place.right);
    }
    POINT offset{};
    // Applied after the buttons have limited the title, so the left edge may pass the right one;
    // then no text is drawn.
    if (skin->GetTitleBarTextOffset(&offset)) {
      title.left += offset.x;
      title.top += offset.y;
    }
  }
  if (title.right > title.left) DrawTitleText(memory, &title);
  ::BitBlt(dc, rect->left - sourceX, rect->top, width, height, memory, 0, 0, SRCCOPY);
}

void YFrameSkinManager::DrawCaption(HDC dc, const RECT* rect) {
  YISkinManager* skin = FrameSkin();
  if (!rect || !skin || !skin->IsFrameSkinEnabled()) return;
  skin->DrawTitleBar(dc, rect, m_bWindowActive);
  FetchPartRects();
  const int leftWidth = Width(m_rcParts[7]), rightWidth = Width(m_rcParts[1]);
  const RECT middle{rect->left + leftWidth, rect->top, rect->right - rightWidth, rect->top + Height(m_rcParts[0])};
  skin->DrawFramePart(dc, &middle, 0, m_bWindowActive);
  const RECT left{rect->left, rect->top, rect->left + leftWidth, rect->top + Height(m_rcParts[7])};
  skin->DrawFramePart(dc, &left, 7, m_bWindowActive);
  const RECT right{rect->right - rightWidth, rect->top, rect->right, rect->top + Height(m_rcParts[1])};
  skin->DrawFramePart(dc, &right, 1, m_bWindowActive);
}

void YFrameSkinManager::DrawTitleText(HDC dc, const RECT* rect) {
  if (!rect || !m_hWnd) return;
  const int length = ::GetWindowTextLengthW(m_hWnd);
  if (length <= 0) return;
  std::vector<WCHAR> title(static_cast<size_t>(length) + 1, 0);
  ::GetWindowTextW(m_hWnd, title.data(), length + 1);
  YISkinManager* skin = FrameSkin();
  const int placement = skin ? skin->GetTitleBarTextPosition() : 0;
  if (placement != 1 && placement != 3) return;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  LOGFONTW font{};
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font = metrics.lfCaptionFont;
  else
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  const UINT points = m_uTitleTextHeight ? m_uTitleTextHeight : 9;
  // A negative height asks for the character height without internal leading. 9 points at 96 dots
  // per inch give 9 * 96 / 72 = 12, so -12.
  font.lfHeight = -static_cast<LONG>(points * ::GetDeviceCaps(dc, LOGPIXELSY) / 72);
  HFONT handle = ::CreateFontIndirectW(&font);
  HGDIOBJ previous = handle ? ::SelectObject(dc, handle) : nullptr;
  const int mode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF color = ::SetTextColor(dc, YyxGetColor(m_bWindowActive ? 34 : 35));
  RECT place = *rect;
  const UINT format = (placement == 1 ? DT_LEFT : DT_CENTER) | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP |
                      DT_NOPREFIX | DT_END_ELLIPSIS;
  ::DrawTextW(dc, title.data(), length, &place, format);
  ::SetTextColor(dc, color);
  ::SetBkMode(dc, mode);
  if (previous) ::SelectObject(dc, previous);
  if (handle) ::DeleteObject(handle);
}

void YFrameSkinManager::DrawNcFrame(HDC dc, const RECT* rect) {
  YISkinManager* skin = FrameSkin();
  if (!rect || !skin || !skin->IsFrameSkinEnabled()) return;
  FetchPartRects();
  // Each edge is as thick as the larger of its two corners.
  const int leftWidth = std::max(Width(m_rcParts[7]), Width(m_rcParts[5]));
  const int rightWidth = std::max(Width(m_rcParts[1]), Width(m_rcParts[3]));
  const int bottomHeight = std::max(Height(m_rcParts[5]), Height(m_rcParts[3]));
  const RECT left{rect->left, rect->top, rect->left + leftWidth, rect->bottom - bottomHeight};
  skin->DrawFramePart(dc, &left, 6, m_bWindowActive);
  const RECT right{rect->right - rightWidth, rect->top, rect->right, rect->bottom - bottomHeight};
  skin->DrawFramePart(dc, &right, 2, m_bWindowActive);
  const RECT bottom{rect->left + Width(m_rcParts[5]), rect->bottom - bottomHeight,
                    rect->right - Width(m_rcParts[3]), rect->bottom};
  skin->DrawFramePart(dc, &bottom, 4, m_bWindowActive);
  const RECT bottomLeft{rect->left, rect->bottom - Height(m_rcParts[5]), rect->left + Width(m_rcParts[5]),
                        rect->bottom};
  skin->DrawFramePart(dc, &bottomLeft, 5, m_bWindowActive);
  const RECT bottomRight{rect->right - Width(m_rcParts[3]), rect->bottom - Height(m_rcParts[3]), rect->right,
                         rect->bottom};
  skin->DrawFramePart(dc, &bottomRight, 3, m_bWindowActive);
}

// --- tool tips over the caption buttons ---

void YFrameSkinManager::WorkToolTip(POINT screenPoint) {
  if (!ButtonAt(screenPoint)) {
    HideToolTip();
    return;
  }
  const bool shown = m_pToolTipButton != nullptr && m_uAutoPopTimer != 0;
  // The delay timer keeps running while the tip is up, so moves over a button do nothing until
  // HideToolTip clears it.
  if (shown || m_uShowDelayTimer) return;
  if (m_uAutoPopTimer) {
    ::KillTimer(m_hWnd, m_uAutoPopTimer);
    m_uAutoPopTimer = 0;
  }
  m_pToolTipButton = ButtonAt(screenPoint);
  m_bToolTipMaximized = IsMaximized();
  m_uShowDelayTimer = ::SetTimer(m_hWnd, s_uToolTip_InitShowDelayTimerId, s_dwToolTip_ShowDelayTime, nullptr)
                          ? s_uToolTip_InitShowDelayTimerId
                          : 0;
}

bool YFrameSkinManager::OnTimer(UINT_PTR id) {
  // The same id is used twice: after the first delay of 1000 ms the timer is set again with 100
  // ms, and from then on it polls the pointer and moves the tip along.
  if (m_uShowDelayTimer && id == m_uShowDelayTimer) {
    TimerTooltipCallback(true);
    ::SetTimer(m_hWnd, m_uShowDelayTimer, s_dwToolTip_MonitoringTime, nullptr);
    return true;
  }
  if (m_uAutoPopTimer && id == m_uAutoPopTimer) {
    TimerTooltipCallback(false);
    return true;
  }
  return false;
}

void YFrameSkinManager::TimerTooltipCallback(bool show) {
  if (!show) {
    HideToolTip();
    // Remembers that the time ran out, so the same button does not show its tip again until the
    // pointer has been elsewhere or MyReleaseCapture clears the flag.
    m_bToolTipPopped = true;
    return;
  }
  YSysButton* under = GetSysButtonByCursor();
  if (!under) {
    m_pLastToolTipButton = nullptr;
    return;
  }
  if (m_bToolTipPopped && under == m_pLastToolTipButton) return;
  m_bToolTipPopped = false;
  const bool maximizedForm = under->GetId() == YSysButton::kMaximize && IsMaximized();
  const YString& text = under->GetText(maximizedForm);
  // Worked out before the two members are overwritten below. The text counts as well as the
  // button: when the same button goes from Maximize to Restore Down, the 4000 ms start again.
  const bool changed = under != m_pLastToolTipButton || !(m_strToolTipText == text.c_str());
  m_strToolTipText = text;
  m_pLastToolTipButton = under;
  bool created = false;
  if (!m_pToolTip) {
    YIClient* client = YyxGetClient();
    HWND owner = client ? client->GetMainWindow() : nullptr;
    auto* tip = new YToolTipCtrl;
    if (tip->Create(owner, owner, 0, TTS_ALWAYSTIP)) {
      m_pToolTip = tip;
      YToolInfo info = m_pToolTip->NewInfo(kToolTipTool, text.c_str(), nullptr, TTF_TRACK | TTF_ABSOLUTE, 0);
      m_pToolTip->AddTool(&info);
      created = true;
    } else {
      delete tip;
    }
  } else {
    YToolInfo info = m_pToolTip->NewInfo(kToolTipTool, text.c_str(), nullptr, TTF_TRACK | TTF_ABSOLUTE, 0);
    m_pToolTip->UpdateTipText(&info);
  }
  if (m_pToolTip) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    m_pToolTip->TrackPosition(cursor.x, cursor.y + 20);
    YToolInfo info = m_pToolTip->NewInfo(kToolTipTool, text.c_str(), nullptr, TTF_TRACK | TTF_ABSOLUTE, 0);
    m_pToolTip->TrackActivate(&info, true);
    m_pToolTip->Update();
  }
  // Ticks that change nothing leave this timer alone; restarting it every 100 ms would keep the
  // tip up for ever.
  if (changed || created) {
    if (m_uAutoPopTimer) ::KillTimer(m_hWnd, m_uAutoPopTimer);
    m_uAutoPopTimer = ::SetTimer(m_hWnd, s_uToolTip_InitAutoPopTimerId, s_dwToolTip_AutoPopTime, nullptr)
                          ? s_uToolTip_InitAutoPopTimerId
                          : 0;
  }
}

// The control is switched off, not destroyed, and used again later. m_pLastToolTipButton stays
// set, since TimerTooltipCallback needs it to know the button whose tip has run out.
void YFrameSkinManager::HideToolTip() {
  if (m_pToolTip && !m_pToolTip->IsNull()) {
    YToolInfo info = m_pToolTip->NewInfo(kToolTipTool, nullptr, nullptr, TTF_TRACK | TTF_ABSOLUTE, 0);
    m_pToolTip->TrackActivate(&info, false);
  }
  if (m_hWnd && m_uShowDelayTimer) ::KillTimer(m_hWnd, m_uShowDelayTimer);
  if (m_hWnd && m_uAutoPopTimer) ::KillTimer(m_hWnd, m_uAutoPopTimer);
  m_uShowDelayTimer = 0;
  m_uAutoPopTimer = 0;
  m_pToolTipButton = nullptr;
}

void YFrameSkinManager::MyReleaseCapture() {
  HideToolTip();
  // A later visit to the same button may then show its tip again. The capture is given up only if
  // this window holds it, so another window's capture is not broken.
  m_bToolTipPopped = false;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

// --- settings ---

void YFrameSkinManager::OnSettingChange(UINT, const WCHAR*) { OnSettingChangeImpl(); }

void YFrameSkinManager::OnSettingChangeImpl() {
  if (YMisc::IsWin9X()) return;
  m_uAutoHideEdges = 0;
  const struct {
    UINT edge, bit;
  } edges[] = {{ABE_BOTTOM, kAutoHideBottom}, {ABE_TOP, kAutoHideTop}, {ABE_LEFT, kAutoHideLeft},
               {ABE_RIGHT, kAutoHideRight}};
  for (const auto& e : edges) {
    APPBARDATA data{};
    data.cbSize = sizeof data;
    data.uEdge = e.edge;
    if (::SHAppBarMessage(ABM_GETAUTOHIDEBAR, &data)) m_uAutoHideEdges |= e.bit;
  }
  // The arrangement setting is read only from version 6.1, which is Windows 7, on; below that the
  // flag stays false.
  if (!YMisc::IsWinNT() || !(YMisc::IsWinVerEqual(6, 1) || YMisc::IsWinVerUpper(6, 1))) return;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, 0x2001F, &key) != ERROR_SUCCESS) return;
  WCHAR value[16] = {};
  // One WCHAR is held back from the size, so the zeroed buffer always ends in a terminator, even
  // if the stored text has none; 15 characters at most fit. A longer value fails the query, and
  // the flag keeps its old state.
  DWORD type = 0, size = sizeof value - sizeof(WCHAR);
  if (::RegQueryValueExW(key, u"WindowArrangementActive", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
          ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    m_bWindowArrangementActive = std::u16string(value) == u"1";
  }
  ::RegCloseKey(key);
}
