#include "forms/BalloonForm.h"

#include <algorithm>
#include <mutex>

#include "framework/ControlToolTip.h"
#include "framework/ShellUtilities.h"
#include "framework/SkinButtons.h"
#include "framework/WindowUtilities.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

struct TTextColours {
  COLORREF Font, Background;
};
constexpr TTextColours kTextColours[] = {
    {RGB(0xFF, 0xFF, 0xFF), RGB(0x2B, 0x2B, 0x2B)},
    {RGB(0xFF, 0xFF, 0xFF), RGB(0x15, 0x13, 0x15)},
    {RGB(0x00, 0x00, 0x00), RGB(0xD0, 0xD0, 0xD0)},
};
constexpr UINT_PTR kDefaultButtonSide = 48;

// The hooks see the balloon and its owner through these, under the lock; they only post, as
// those on the page's thread run there.
struct THookState {
  HWND Balloon = nullptr, Owner = nullptr;
  HHOOK Mouse = nullptr, Keyboard = nullptr, CallWndRet = nullptr;
  HHOOK ViewMouse = nullptr, ViewKeyboard = nullptr;  // on the page's thread
};
std::mutex g_hookLock;
THookState g_hooks;
DWORD g_lastBalloonCloseTick = 0;
DWORD g_lastBalloonOutsideClickTick = 0;

LRESULT BalloonMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0 && (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_NCLBUTTONDOWN ||
                    wParam == WM_NCRBUTTONDOWN)) {
    const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    std::lock_guard<std::mutex> guard(g_hookLock);
    if (g_hooks.Balloon && info && info->hwnd != g_hooks.Balloon && !IsChild(g_hooks.Balloon, info->hwnd)) {
      g_lastBalloonOutsideClickTick = GetTickCount();
      PostMessageW(g_hooks.Balloon, WM_CLOSE, 0, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT BalloonKeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0 && wParam == VK_ESCAPE && !(lParam & 0x80000000)) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    if (g_hooks.Balloon) PostMessageW(g_hooks.Balloon, WM_CLOSE, 0, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The balloon never takes activation, so it learns that the user went elsewhere from its owner
// handing activation to a window that is not the balloon.
LRESULT BalloonCallWndRetHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0) {
    const auto* ret = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    std::lock_guard<std::mutex> guard(g_hookLock);
    if (ret && g_hooks.Balloon && g_hooks.Owner && ret->hwnd == g_hooks.Owner && ret->message == WM_ACTIVATE &&
        LOWORD(ret->wParam) == WA_INACTIVE && ret->lResult == 0 && reinterpret_cast<HWND>(ret->lParam) != g_hooks.Balloon)
      PostMessageW(g_hooks.Balloon, WM_CLOSE, 0, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void InstallHooks(HWND balloon, HWND owner, HWND view) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  g_hooks.Balloon = balloon;
  g_hooks.Owner = owner;
  const DWORD self = GetCurrentThreadId();
  if (!g_hooks.Mouse) g_hooks.Mouse = SetWindowsHookExW(WH_MOUSE, BalloonMouseHook, nullptr, self);
  if (!g_hooks.Keyboard) g_hooks.Keyboard = SetWindowsHookExW(WH_KEYBOARD, BalloonKeyboardHook, nullptr, self);
  if (!g_hooks.CallWndRet) g_hooks.CallWndRet = SetWindowsHookExW(WH_CALLWNDPROCRET, BalloonCallWndRetHook, nullptr, self);
  // A page shown by a thread of its own takes its clicks and keys there.
  DWORD process = 0;
  const DWORD viewThread = view ? GetWindowThreadProcessId(view, &process) : 0;
  if (!viewThread || viewThread == self || process != GetCurrentProcessId()) return;
  if (!g_hooks.ViewMouse) g_hooks.ViewMouse = SetWindowsHookExW(WH_MOUSE, BalloonMouseHook, nullptr, viewThread);
  if (!g_hooks.ViewKeyboard) g_hooks.ViewKeyboard = SetWindowsHookExW(WH_KEYBOARD, BalloonKeyboardHook, nullptr, viewThread);
}

void RemoveHooks() {
  std::lock_guard<std::mutex> guard(g_hookLock);
  for (HHOOK hook : {g_hooks.Mouse, g_hooks.Keyboard, g_hooks.CallWndRet, g_hooks.ViewMouse, g_hooks.ViewKeyboard})
    if (hook) UnhookWindowsHookEx(hook);
  g_hooks = THookState{};
}

const TPngImage& ImageOr(TOmbrixPassImageRes& images, const std::u16string& name) {
  static const TPngImage kNone;
  const TPngImage* image = images.Get(name);
  return image ? *image : kNone;
}

}  // namespace

DWORD LastBalloonCloseTick() { return g_lastBalloonCloseTick; }
DWORD LastBalloonOutsideClickTick() { return g_lastBalloonOutsideClickTick; }

TBalloonForm::TBalloonForm(IServiceCoreWrap* wrap, TServiceIconMgr& icons, const TVaultExtLangEx* lang, TOmbrixPassImageRes& images)
    : wrap_(wrap), icons_(icons), lang_(lang), images_(images), parentHandle_(wrap ? wrap->GetMainWindowHandle() : nullptr) {
  font_ = CreateUiFont(wrap);
  LOGFONTW underline{};
  GetObjectW(font_, sizeof(underline), &underline);
  underline.lfUnderline = TRUE;
  underlineFont_ = CreateFontIndirectW(&underline);
  SetFormFont(font_);
  generalTimer_.SetInterval(200);
  generalTimer_.SetOnTimer([this](TThreadTimer&) { GeneralTick(); });
  fadeTimer_.SetInterval(kBalloonFadeStepMillis);
  fadeTimer_.SetOnTimer([this](TThreadTimer&) { FadeTick(); });
  longClickTimer_.SetInterval(kBalloonLongClickMillis);
  longClickTimer_.SetOnTimer([this](TThreadTimer&) { LongClickElapsed(); });
}

TBalloonForm::~TBalloonForm() {
  generalTimer_.SetEnabled(false);
  fadeTimer_.SetEnabled(false);
  longClickTimer_.SetEnabled(false);
  RemoveHooks();
  toolTip_.reset();
  if (font_) DeleteObject(font_);
  if (underlineFont_) DeleteObject(underlineFont_);
}

RECT TBalloonForm::BalloonClientRect() const {
  return RECT{2, args_.ShowArrow ? 13 : 1, width_ - 2, height_ - 3};
}

int TBalloonForm::ErrorIdx() const {
  if (!args_.ErrorDataList || args_.ErrorDataList->empty()) return -1;
  return std::clamp(errorIndex_, 0, int(args_.ErrorDataList->size()) - 1);
}

void TBalloonForm::ShowForm(const TBalloonShowArgs& args) {
  args_ = args;
  if (args_.Mode != bfmErrorNotification) args_.NotificationErrorInfo.reset();
  errorPanelHeightCache_ = 0;
  errorIndex_ = args.ErrorIndex;
  mode_ = args.Mode;
  hotButton_ = capturedButton_ = lastHotButton_ = lastCapturedButton_ = bfbNone;
  drawOnce_ = false;
  if (!CreateForm(parentHandle_, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP,
                  RECT{0, 0, 249, 133}, u""))
    return;
  Layout();
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  InstallHooks(Handle(), parentHandle_, args_.ViewWindow);
  generalTimer_.SetEnabled(true);
  if (!toolTip_) toolTip_ = std::make_unique<TCustomControlToolTip>(Handle(), 0);
  if (args.IsFullScreen) SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RegisterToolTips();
  RestartAutoHide();
}

std::u16string TBalloonForm::NotificationText() const {
  const TNotificationTexts texts = NotificationTextsOf(args_.NotificationDetailedService);
  return Text(mode_ == bfmSuccessNotification ? texts.SuccessText : texts.ErrorText);
}

SIZE TBalloonForm::TextSize(const std::u16string& text, bool underline) {
  SIZE size{};
  if (text.empty()) return size;
  if (tempBitmap_.Empty()) tempBitmap_.SetSize(1, 1);
  HDC dc = tempBitmap_.Canvas();
  HGDIOBJ old = SelectObject(dc, underline ? underlineFont_ : font_);
  RECT rect{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

LONG TBalloonForm::WrappedHeight(const std::u16string& text, LONG width) {
  if (tempBitmap_.Empty()) tempBitmap_.SetSize(1, 1);
  HDC dc = tempBitmap_.Canvas();
  HGDIOBJ old = SelectObject(dc, font_);
  const LONG height = MeasureWrappedTextHeight(dc, text, width);
  SelectObject(dc, old);
  return height;
}

int TBalloonForm::FormWidth() {
  int w = 249;
  if (mode_ == bfmSuccessNotification) w = TextSize(NotificationText()).cx + 24;
  if (mode_ == bfmErrorNotification) w = TextSize(NotificationText()).cx + TextSize(Text(u"NOTIFY_DETAIL"), true).cx + 35;
  if (mode_ == bfmServicePagePopup) w = 205;
  return std::max(w + 4, 135);
}

int TBalloonForm::ErrorPanelHeight() {
  if (errorPanelHeightCache_) return errorPanelHeightCache_;
  const int index = ErrorIdx();
  if (index < 0) return 0;
  const IVaultLinkErrorInfo& error = (*args_.ErrorDataList)[std::size_t(index)];
  const LONG w = width_ - 46;
  const std::u16string title = Text(NotificationTextsOf(error->DetailedServiceType).ErrorText);
  const std::u16string message = error->ErrorType == vleRetriableError ? u""
                                 : error->ErrorType == vleAuthError    ? Text(u"AUTH_ERROR")
                                                                       : error->ErrorMsg;
  errorPanelHeightCache_ = int(WrappedHeight(title, w)) + 32 + int(std::min<LONG>(WrappedHeight(message, w), 200)) +
                           28 * int(error->ServiceList.size()) + 56;
  return errorPanelHeightCache_;
}

int TBalloonForm::FormHeight() {
  int h = 133;
  if (mode_ == bfmPassWebServiceDisabled) h = int(WrappedHeight(Text(u"SERVICE_DISABLED"), 227)) + 170;
  if (mode_ == bfmShare && ErrorIdx() >= 0) h = ErrorPanelHeight() + 132;
  if (mode_ == bfmSuccessNotification || mode_ == bfmErrorNotification) h = 77;
  if (mode_ == bfmServicePagePopup) {
    const std::u16string message = args_.ServicePagePopupService.empty()
                                       ? Text(u"SERVICE_POPUP_MESSAGE_2")
                                       : tw::WideFormat(Text(u"SERVICE_POPUP_MESSAGE").c_str(), args_.ServicePagePopupService.c_str());
    h = int(WrappedHeight(message, 188)) + 40;
  }
  return h + (args_.ShowArrow ? 16 : 4);
}

void TBalloonForm::Layout() {
  width_ = FormWidth();
  height_ = FormHeight();
  RECT box = args_.ClientBox;
  InflateRect(&box, -5, -5);
  int left = 0, top = 0;
  if (args_.ShowArrow) {
    left = args_.ArrowPoint.x - width_ / 2;
    if (left + width_ > box.right) left = box.right - width_;
    if (left < box.left) left = box.left;
    top = args_.ArrowPoint.y;
  } else {
    left = box.right - width_;
    top = box.top;
  }
  SetWindowPos(Handle(), nullptr, left, top, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
  drawOnce_ = false;
  UpdateAll();
}

void TBalloonForm::UpdateAll() {
  if (!Handle()) return;
  if (drawOnce_ && hotButton_ == lastHotButton_ && capturedButton_ == lastCapturedButton_) return;
  tempBitmap_.SetSize(width_, height_);
  displayBitmap_.SetSize(width_, height_);
  spots_.clear();
  states_.clear();
  links_.clear();
  PaintFrame();
  const RECT b = BalloonClientRect();
  if (mode_ <= bfmShare) PaintActionPanel(b);
  if (mode_ == bfmSuccessNotification || mode_ == bfmErrorNotification) PaintNotification(b);
  if (mode_ == bfmServicePagePopup) PaintPopup(b);
  for (int y = 0; y < height_; ++y) std::copy_n(tempBitmap_.ScanLine(y), width_, displayBitmap_.ScanLine(y));
  UpdateLayeredForm(Handle(), 255, &displayBitmap_);
  alpha_ = 255;
  drawOnce_ = true;
  lastHotButton_ = hotButton_;
  lastCapturedButton_ = capturedButton_;
  ++paints_;
}

void TBalloonForm::PaintFrame() {
  static const char16_t* const kFrame[9] = {u"AnticonPanel_TopLeft",    u"AnticonPanel_TopCenter",    u"AnticonPanel_TopRight",
                                            u"AnticonPanel_MiddleLeft", u"AnticonPanel_Center",       u"AnticonPanel_MiddleRight",
                                            u"AnticonPanel_BottomLeft", u"AnticonPanel_BottomCenter", u"AnticonPanel_BottomRight"};
  const TPngImage* f[9];
  for (int i = 0; i < 9; ++i) f[i] = &ImageOr(images_, kFrame[i]);
  if (!args_.ShowArrow) {
    DrawNinePatch(tempBitmap_.Canvas(), RECT{0, 0, width_, height_}, *f[0], *f[1], *f[2], *f[3], *f[4], *f[5], *f[6], *f[7], *f[8]);
    return;
  }
  RECT window{};
  GetWindowRect(Handle(), &window);
  const TPngImage& arrow = ImageOr(images_, u"AnticonPanel_Arrow");
  const int arrowX = std::clamp(int(args_.ArrowPoint.x - window.left), 27, std::max(27, width_ - 22));
  const RECT arrowRect{arrowX - arrow.Width() / 2, 0, arrowX - arrow.Width() / 2 + arrow.Width(), arrow.Height()};
  DrawSkinFrameExcluding(tempBitmap_, RECT{0, 12, width_, height_}, {arrowRect}, *f[0], *f[1], *f[2], *f[3], *f[4], *f[5], *f[6],
                         *f[7], *f[8]);
  arrow.Draw(tempBitmap_.Canvas(), arrowRect.left, 0);
}

void TBalloonForm::DrawText(const std::u16string& text, const RECT& rect, int colourIndex, UINT format, bool underline) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (text.empty() || w <= 0 || h <= 0) return;
  const TTextColours colours = kTextColours[colourIndex];
  TBitmap layer(w, h);
  HDC dc = layer.Canvas();
  HBRUSH background = CreateSolidBrush(colours.Background);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, background);
  DeleteObject(background);
  HGDIOBJ old = SelectObject(dc, underline ? underlineFont_ : font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colours.Font);
  DrawTextW(dc, text.c_str(), int(text.size()), &all, format | DT_NOPREFIX);
  SelectObject(dc, old);
  const DWORD key = (DWORD(GetRValue(colours.Background)) << 16) | (DWORD(GetGValue(colours.Background)) << 8) |
                    GetBValue(colours.Background);
  // Only the glyphs' pixels go over the panel; its alpha stays.
  for (int y = 0; y < h; ++y) {
    const int ty = rect.top + y;
    if (ty < 0 || ty >= tempBitmap_.Height()) continue;
    const DWORD* from = layer.ScanLine(y);
    DWORD* to = tempBitmap_.ScanLine(ty);
    for (int x = 0; x < w; ++x) {
      const int tx = rect.left + x;
      if (tx < 0 || tx >= tempBitmap_.Width() || (from[x] & 0xFFFFFF) == key) continue;
      to[tx] = (to[tx] & 0xFF000000) | (from[x] & 0xFFFFFF);
    }
  }
}

void TBalloonForm::DrawButton(TBalloonFormButtons button, const char16_t* imageBase, int x, int y) {
  const TBalloonButtonState state = ButtonState(button);
  if (state == bbsHidden) return;
  const std::u16string base = imageBase;
  const TPngImage& normal = ImageOr(images_, base + u"N");
  const int w = normal.Empty() ? int(kDefaultButtonSide) : normal.Width(), h = normal.Empty() ? int(kDefaultButtonSide) : normal.Height();
  const TPngImage& picture = ImageOr(images_, base + (state == bbsHot ? u"H" : state == bbsDisabled ? u"D" : u"N"));
  picture.Draw(tempBitmap_.Canvas(), x, y);
  spots_.push_back({button, RECT{x, y, x + w, y + h}});
}

TBalloonButtonState TBalloonForm::ButtonState(TBalloonFormButtons button) const {
  const auto live = [&](bool enabled) {
    if (!enabled) return bbsDisabled;
    if (capturedButton_ == button) return bbsPressed;
    return hotButton_ == button ? bbsHot : bbsNormal;
  };
  switch (button) {
    case bfbSetting:
      return mode_ == bfmPassWebServiceDisabled ? bbsDisabled : mode_ == bfmShare ? live(true) : bbsHidden;
    case bfbShare:
    case bfbReadLater:
    case bfbSave:
      return mode_ > bfmShare ? bbsHidden : live(mode_ == bfmShare && args_.PassGetStatusSuccess);
    case bfbSendToMobile: return mode_ > bfmShare ? bbsHidden : live(mode_ == bfmShare && args_.MobileStatus != mnsUnAvailable);
    case bfbErrorPanelPrev:
    case bfbErrorPanelNext:
    case bfbErrorPanelRetry:
    case bfbErrorPanelOK:
    case bfbErrorPanelIgnore: {
      const auto found = states_.find(button);
      if (found == states_.end()) return bbsHidden;
      return found->second == bbsDisabled ? bbsDisabled : live(true);
    }
    default: return bbsHidden;
  }
}

RECT TBalloonForm::ButtonRect(TBalloonFormButtons button) const {
  for (const TButtonSpot& spot : spots_)
    if (spot.Button == button) return spot.Rect;
  return RECT{};
}

RECT TBalloonForm::LinkRect(TBalloonLink link) const {
  const auto found = links_.find(link);
  return found == links_.end() ? RECT{} : found->second;
}

bool TBalloonForm::Skippable(TBalloonFormButtons button) {
  if (button != bfbReadLater && button != bfbSave) return false;
  return OnCheckCanSkip && OnCheckCanSkip(button == bfbReadLater ? sdstPageReadLater : sdstPageSave);
}

void TBalloonForm::PaintActionPanel(const RECT& b) {
  DrawText(Text(u"SHARE_THIS_PAGE"), RECT{b.left + 11, b.top + 11, b.right - 40, b.top + 31}, 0, DT_SINGLELINE, false);
  if (mode_ == bfmPassNotLogon) {
    const std::u16string login = Text(u"LOGIN_LINK_TEXT");
    const SIZE size = TextSize(login, true);
    const RECT at{b.right - 10 - size.cx, b.top + 12, b.right - 10, b.top + 12 + size.cy};
    DrawText(login, at, 0, DT_SINGLELINE, true);
    links_[blLogin] = at;
  } else {
    DrawButton(bfbSetting, u"ActionPanel_Setting", b.right - 34, b.top + 7);
  }
  const TPngImage& separator = ImageOr(images_, u"AnticonPanel_Separator");
  separator.StretchDraw(tempBitmap_.Canvas(), RECT{b.left + 12, b.top + 35, b.right - 12, b.top + 35 + separator.Height()});
  DrawButton(bfbShare, u"ActionPanel_Share", b.left + 12, b.top + 63);
  DrawButton(bfbReadLater, Skippable(bfbReadLater) ? u"ActionPanel_LaterHold" : u"ActionPanel_Later", b.left + 73, b.top + 63);
  DrawButton(bfbSave, Skippable(bfbSave) ? u"ActionPanel_SaveHold" : u"ActionPanel_Save", b.left + 134, b.top + 63);
  DrawButton(bfbSendToMobile, u"ActionPanel_Phone", b.left + 195, b.top + 63);
  if (mode_ == bfmPassWebServiceDisabled) {
    separator.StretchDraw(tempBitmap_.Canvas(), RECT{b.left + 12, b.top + 131, b.right - 12, b.top + 131 + separator.Height()});
    const std::u16string disabled = Text(u"SERVICE_DISABLED");
    const LONG h = WrappedHeight(disabled, b.right - b.left - 22);
    DrawText(disabled, RECT{b.left + 11, b.top + 143, b.right - 11, b.top + 143 + h}, 0, DT_WORDBREAK, false);
    const std::u16string link = Text(u"SETTING_LINK_TEXT");
    const SIZE size = TextSize(link, true);
    const RECT at{b.right - 12 - size.cx, b.bottom - 9 - size.cy, b.right - 12, b.bottom - 9};
    DrawText(link, at, 0, DT_SINGLELINE, true);
    links_[blSetting] = at;
  }
  if (mode_ == bfmShare && ErrorIdx() >= 0) PaintErrorPanel(b);
}

void TBalloonForm::PaintErrorPanel(const RECT& b) {
  const RECT p{b.left + 11, b.top + 130, b.right - 11, b.bottom - 10};
  static const char16_t* const kInfo[9] = {u"AnticonPanelInfo_TopLeft",    u"AnticonPanelInfo_TopCenter",    u"AnticonPanelInfo_TopRight",
                                           u"AnticonPanelInfo_MiddleLeft", u"AnticonPanelInfo_Center",       u"AnticonPanelInfo_MiddleRight",
                                           u"AnticonPanelInfo_BottomLeft", u"AnticonPanelInfo_BottomCenter", u"AnticonPanelInfo_BottomRight"};
  const TPngImage* f[9];
  for (int i = 0; i < 9; ++i) f[i] = &ImageOr(images_, kInfo[i]);
  DrawNinePatch(tempBitmap_.Canvas(), p, *f[0], *f[1], *f[2], *f[3], *f[4], *f[5], *f[6], *f[7], *f[8]);
  DrawText(Text(u"ERROR_TEXT"), RECT{p.left + 10, p.top + 6, p.right - 90, p.top + 24}, 1, DT_SINGLELINE, false);
  const int index = ErrorIdx(), count = int(args_.ErrorDataList->size());
  if (count > 1) {
    const std::u16string counter = tw::Utf8ToUtf16(std::to_string(index + 1) + "/" + std::to_string(count));
    const SIZE size = TextSize(counter);
    DrawText(counter, RECT{p.right - 36 - size.cx, p.top + 6, p.right - 36, p.top + 6 + size.cy}, 1, DT_CENTER | DT_SINGLELINE, false);
    states_[bfbErrorPanelPrev] = index == 0 ? bbsDisabled : bbsNormal;
    states_[bfbErrorPanelNext] = index == count - 1 ? bbsDisabled : bbsNormal;
    DrawButton(bfbErrorPanelPrev, u"ActionPanel_GoBack", p.right - size.cx - 63, p.top + 3);
    const TPngImage& forward = ImageOr(images_, u"ActionPanel_ForwardN");
    DrawButton(bfbErrorPanelNext, u"ActionPanel_Forward", p.right - 6 - forward.Width(), p.top + 3);
  }
  const TPngImage& separator = ImageOr(images_, u"AnticonPanel_Separator");
  separator.StretchDraw(tempBitmap_.Canvas(), RECT{p.left + 8, p.top + 26, p.right - 8, p.top + 26 + separator.Height()});
  const IVaultLinkErrorInfo& error = (*args_.ErrorDataList)[std::size_t(index)];
  const std::u16string title = Text(NotificationTextsOf(error->DetailedServiceType).ErrorText);
  const SIZE titleSize = TextSize(title);
  DrawText(title, RECT{p.left + 8, p.top + 33, p.right - 8, p.top + 33 + titleSize.cy}, 0, DT_SINGLELINE, false);
  const std::u16string message = error->ErrorType == vleRetriableError ? u""
                                 : error->ErrorType == vleAuthError    ? Text(u"AUTH_ERROR")
                                                                       : error->ErrorMsg;
  int y = title.empty() ? p.top + 30 : p.top + 33 + titleSize.cy + 5;
  if (!message.empty()) {
    const LONG h = std::min<LONG>(WrappedHeight(message, p.right - p.left - 16), 200);
    DrawText(message, RECT{p.left + 8, p.top + 53, p.right - 8, p.top + 53 + h}, 0, DT_WORDBREAK | DT_END_ELLIPSIS, false);
    y = p.top + 53 + h + 5;
  }
  for (const std::u16string& service : error->ServiceList) {
    ISharedWICImage* icon = GetServiceIcon(wrap_, icons_, images_, true, service);
    const int ih = icon ? icon->GetHeight() : 24, iw = icon ? icon->GetWidth() : 24;
    DrawServiceIcon(tempBitmap_.Canvas(), icon, p.left + 10, y);
    std::u16string name;
    if (args_.ServiceDisplayNameDict)
      if (auto found = args_.ServiceDisplayNameDict->find(service); found != args_.ServiceDisplayNameDict->end()) name = found->second;
    DrawText(name, RECT{p.left + 10 + iw + 7, y, p.right - 8, y + ih}, 0, DT_SINGLELINE | DT_VCENTER, false);
    y += 28;
  }
  const TPngImage& button = ImageOr(images_, u"ActionPanel_BtnN");
  const int bw = button.Empty() ? 80 : button.Width(), bh = button.Empty() ? 24 : button.Height();
  const auto captioned = [&](TBalloonFormButtons id, const char16_t* caption, int x) {
    states_[id] = bbsNormal;
    DrawButton(id, u"ActionPanel_Btn", x, p.bottom - 9 - bh);
    DrawText(Text(caption), RECT{x, p.bottom - 9 - bh, x + bw, p.bottom - 9}, 2, DT_CENTER | DT_SINGLELINE | DT_VCENTER, false);
  };
  if (error->ErrorType == vleRetriableError) {
    captioned(bfbErrorPanelRetry, u"RETRY_CAPTION", p.left + 9);
    captioned(bfbErrorPanelIgnore, u"IGNORE_CAPTION", p.right - 9 - bw);
  } else {
    captioned(bfbErrorPanelOK, u"MSGDLG_CAPTION_OK", p.right - 9 - bw);
  }
}

void TBalloonForm::PaintNotification(const RECT& b) {
  const int boxLeft = b.left + (b.right - b.left - 74) / 2;
  const auto boxed = [&](const TPngImage& image, int left) {
    image.Draw(tempBitmap_.Canvas(), left + (42 - image.Width()) / 2, b.top + 7 + (42 - image.Height()) / 2);
  };
  boxed(ImageOr(images_, mode_ == bfmSuccessNotification ? u"ActionPanel_Success" : u"ActionPanel_Error"), boxLeft);
  if (const char16_t* icon = NotificationTextsOf(args_.NotificationDetailedService).ActionIcon)
    boxed(ImageOr(images_, icon), boxLeft + 32);
  const std::u16string text = NotificationText();
  const SIZE size = TextSize(text);
  if (mode_ == bfmSuccessNotification) {
    DrawText(text, RECT{b.left, b.top + 52, b.right, b.top + 52 + size.cy}, 0, DT_CENTER | DT_SINGLELINE, false);
    return;
  }
  DrawText(text, RECT{12, b.top + 52, 12 + size.cx, b.top + 52 + size.cy}, 0, DT_SINGLELINE, false);
  const std::u16string detail = Text(u"NOTIFY_DETAIL");
  const SIZE detailSize = TextSize(detail, true);
  const RECT at{b.right - 12 - detailSize.cx, b.top + 52, b.right - 12, b.top + 52 + detailSize.cy};
  DrawText(detail, at, 0, DT_SINGLELINE, true);
  links_[blDetail] = at;
}

void TBalloonForm::PaintPopup(const RECT& b) {
  const std::u16string message = args_.ServicePagePopupService.empty()
                                     ? Text(u"SERVICE_POPUP_MESSAGE_2")
                                     : tw::WideFormat(Text(u"SERVICE_POPUP_MESSAGE").c_str(), args_.ServicePagePopupService.c_str());
  const LONG h = WrappedHeight(message, b.right - b.left - 22);
  DrawText(message, RECT{b.left + 11, b.top + 11, b.right - 11, b.top + 11 + h}, 0, DT_WORDBREAK, false);
  const std::u16string link = Text(u"DISABLE_SERVICE_POPUP_MESSAGE");
  const SIZE size = TextSize(link, true);
  const RECT at{b.right - 12 - size.cx, b.bottom - 7 - size.cy, b.right - 12, b.bottom - 7};
  DrawText(link, at, 0, DT_SINGLELINE, true);
  links_[blDisablePopup] = at;
}

TBalloonFormButtons TBalloonForm::HitTest(POINT at) const {
  static constexpr TBalloonFormButtons kOrder[] = {bfbSetting,        bfbShare,          bfbReadLater,       bfbSave,
                                                   bfbSendToMobile,   bfbErrorPanelPrev, bfbErrorPanelNext,  bfbErrorPanelRetry,
                                                   bfbErrorPanelOK,   bfbErrorPanelIgnore};
  for (TBalloonFormButtons button : kOrder) {
    const TBalloonButtonState state = ButtonState(button);
    if (state == bbsHidden || state == bbsDisabled) continue;
    const RECT rect = ButtonRect(button);
    if (PtInRect(&rect, at)) return button;
  }
  return bfbNone;
}

TBalloonLink TBalloonForm::LinkAt(POINT at) const {
  for (const auto& [link, rect] : links_)
    if (PtInRect(&rect, at)) return link;
  return blNone;
}

void TBalloonForm::RestartAutoHide() {
  autoHideTimeStart_ = GetTickCount();
  fadeTimer_.SetEnabled(false);
  SetAlpha(255);
}

void TBalloonForm::SetAlpha(int alpha) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == alpha_) return;
  alpha_ = BYTE(alpha);
  if (Handle()) UpdateLayeredForm(Handle(), alpha_, nullptr);
}

void TBalloonForm::MouseMove(POINT at) {
  RestartAutoHide();
  hotButton_ = HitTest(at);
  UpdateAll();
}

void TBalloonForm::MouseDown(POINT at, bool right) {
  rightButtonDown_ = longMouseDown_ = false;
  hotButton_ = bfbNone;
  mouseDownPoint_ = at;
  capturedButton_ = HitTest(at);
  if (Skippable(capturedButton_)) {
    rightButtonDown_ = right;
    longClickTimer_.SetEnabled(true);
  }
  UpdateAll();
}

void TBalloonForm::MouseUp(POINT at, bool right) {
  longClickTimer_.SetEnabled(false);
  mouseDownPoint_ = POINT{-1, -1};
  if (!right || rightButtonDown_) Click(at);
  if (!Handle()) return;
  capturedButton_ = bfbNone;
  UpdateAll();
}

void TBalloonForm::LongClickElapsed() {
  longClickTimer_.SetEnabled(false);
  const RECT b = BalloonClientRect();
  if (!PtInRect(&b, mouseDownPoint_)) return;
  longMouseDown_ = true;
  PostMessageW(Handle(), WM_LBUTTONUP, 0, MAKELPARAM(mouseDownPoint_.x, mouseDownPoint_.y));
}

void TBalloonForm::CloseAndFire(const TNotify& event) {
  Close(IDOK);
  if (event) event();
}

void TBalloonForm::DeleteCurrentError() {
  const int index = ErrorIdx();
  if (index < 0) return;
  args_.ErrorDataList->erase(args_.ErrorDataList->begin() + index);
  UpdateErrorPanel(ErrorIdx());
}

void TBalloonForm::Click(POINT at) {
  const TBalloonFormButtons hit = HitTest(at);
  if (hit == bfbNone || hit != capturedButton_) {
    if (hit == bfbNone) ClickLink(LinkAt(at));
    return;
  }
  switch (hit) {
    case bfbSetting: return CloseAndFire(OnSetting);
    case bfbShare: return CloseAndFire(OnShare);
    case bfbReadLater: return CloseAndFire(OnReadLater);
    case bfbSave: return CloseAndFire(OnSave);
    case bfbSendToMobile: return CloseAndFire(OnSendToMobile);
    case bfbErrorPanelPrev:
      if (ErrorIdx() - 1 >= 0) UpdateErrorPanel(ErrorIdx() - 1);
      return;
    case bfbErrorPanelNext:
      if (ErrorIdx() + 1 < int(args_.ErrorDataList->size())) UpdateErrorPanel(ErrorIdx() + 1);
      return;
    case bfbErrorPanelRetry:
      if (ErrorIdx() >= 0 && OnRetry) OnRetry((*args_.ErrorDataList)[std::size_t(ErrorIdx())]);
      DeleteCurrentError();
      return;
    case bfbErrorPanelOK:
    case bfbErrorPanelIgnore: DeleteCurrentError(); return;
    default: return;
  }
}

void TBalloonForm::ClickLink(TBalloonLink link) {
  switch (link) {
    case blLogin: return CloseAndFire(OnLogin);
    case blSetting: return CloseAndFire(OnSettingLink);
    case blDetail: return CloseAndFire(OnErrorDetail);
    case blDisablePopup: return CloseAndFire(OnDisableServicePagePopup);
    default: return;
  }
}

void TBalloonForm::UpdateErrorPanel(int newIndex) {
  errorPanelHeightCache_ = 0;
  errorIndex_ = newIndex;
  hotButton_ = capturedButton_ = lastHotButton_ = lastCapturedButton_ = bfbNone;
  drawOnce_ = false;
  Layout();
}

void TBalloonForm::PassStatusChanged(bool passGetStatusSuccess, TMobileNotificationStatus mobileStatus) {
  args_.PassGetStatusSuccess = passGetStatusSuccess;
  args_.MobileStatus = mobileStatus;
  drawOnce_ = false;
  if (Handle()) Layout();
}

void TBalloonForm::GeneralTick() {
  if (!Visible()) return;
  PlaceWindowAbove(Owner(), Handle());
  if (args_.AutoHide && !fadeTimer_.GetEnabled() && GetTickCount() - autoHideTimeStart_ > kBalloonAutoHideMillis)
    fadeTimer_.SetEnabled(true);
}

void TBalloonForm::FadeTick() {
  if (!Visible()) {
    fadeTimer_.SetEnabled(false);
    return;
  }
  SetAlpha(std::max(0, int(alpha_) - kBalloonFadeStep));
  if (alpha_ == 0) Close(IDOK);
}

void TBalloonForm::RegisterToolTips() {
  if (toolTipInit_ || !toolTip_ || mode_ > bfmShare) return;
  toolTipInit_ = true;
  static const struct {
    TBalloonFormButtons Button;
    const char16_t* Key;
  } kTips[] = {{bfbSetting, u"BALLOON_TOOLTIP_SETTING"},
               {bfbShare, u"BALLOON_TOOLTIP_SHARE"},
               {bfbReadLater, u"BALLOON_TOOLTIP_READLATER"},
               {bfbSave, u"BALLOON_TOOLTIP_SAVE"},
               {bfbSendToMobile, u"BALLOON_TOOLTIP_MOBILE"}};
  for (std::size_t i = 0; i < std::size(kTips); ++i) {
    const std::u16string text = Text(kTips[i].Key);
    if (!text.empty()) toolTip_->UpdateTool(INT(i + 1), text, ButtonRect(kTips[i].Button));
  }
}

void TBalloonForm::OnClosed() {
  RemoveHooks();
  toolTip_.reset();
  toolTipInit_ = false;
  generalTimer_.SetEnabled(false);
  fadeTimer_.SetEnabled(false);
  longClickTimer_.SetEnabled(false);
  g_lastBalloonCloseTick = GetTickCount();
  args_.ViewWindow = nullptr;
}

LRESULT TBalloonForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE: MouseMove(at); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: MouseDown(at, false); return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: MouseDown(at, true); return 0;
    case WM_LBUTTONUP: MouseUp(at, false); return 0;
    case WM_RBUTTONUP: MouseUp(at, true); return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) Close(IDCANCEL);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) Close(IDCANCEL);
      return 0;
    case WM_CLOSE: Close(IDCANCEL); return 0;
    default: return TVaultLinkForm::WindowProc(message, wParam, lParam);
  }
}
