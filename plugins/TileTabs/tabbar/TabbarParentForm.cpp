#include "tabbar/TabbarParentForm.h"

#include <utility>
#include <vector>

#include "framework/AnimationDriver.h"
#include "framework/LanguageTables.h"
#include "framework/ResourceReleaser.h"
#include "framework/WindowClass.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "images/TabbarImageRes.h"
#include "layout/ModuleDpi.h"
#include "tabbar/TabUtilities.h"
#include "platform/com/dragdrop.h"
#include "platform/com/object.h"
#include "platform/gdi.h"
#include "platform/user/nonclient.h"
#include "platform/user/synthetic_input.h"
#include "platform/user/window_extras.h"

namespace {

constexpr char16_t kFormClass[] = u"TTabbarParentForm";
constexpr UINT kTouchMessage = 0x0240;  // WM_TOUCH
constexpr DWORD kTouchPrimary = 0x0010;  // TOUCHEVENTF_PRIMARY

// The one live form, which the hooks serve; they do nothing without it.
TTabbarParentForm* ActiveTabbarParentForm = nullptr;
HHOOK GetMessageHookHandle = nullptr;
HHOOK CallWndProcHookHandle = nullptr;
constexpr COLORREF kBarBackground = RGB(222, 226, 232);  // without the skin's background

void UnregisterFormClass() { UnregisterClassW(kFormClass, nullptr); }

bool RegisterFormClass(WNDPROC procedure) {
  const TWindowClassRegistration made = RegisterWindowClassOnce(kFormClass, procedure, LoadCursorW(nullptr, IDC_ARROW));
  // The class goes with the module's last window, so that the module can unload.
  if (made == TWindowClassRegistration::Registered) RegisterReleaseOnLastUse(&UnregisterFormClass);
  return made != TWindowClassRegistration::Failed;
}

// The whole form is one drop target that takes every drag as a link and opens what is dropped.
class TTabbarDropTarget final : public tw::ComObject<TTabbarDropTarget, IDropTarget> {
 public:
  explicit TTabbarDropTarget(IServiceCoreWrap* serviceCore) : serviceCore_(serviceCore) {}
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return Accept(effect); }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override { return Accept(effect); }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    Accept(effect);
    OpenDroppedLinks(serviceCore_.Get(), data);
    return S_OK;
  }

 private:
  static HRESULT Accept(DWORD* effect) {
    if (effect) *effect = DROPEFFECT_LINK;
    return S_OK;
  }
  ComPtr<IServiceCoreWrap> serviceCore_;
};

}  // namespace

TTabbarParentForm::TTabbarParentForm(TTabbarImageRes* imageRes, IServiceCoreWrap* serviceCore, HWND mainWindow,
                                     std::u16string cacheDir)
    : serviceCore_(serviceCore), imageRes_(imageRes), thumbnails_(std::move(cacheDir)) {
  // Before the bar's first animation; a second bar (or the cabinet icon bar) finds it installed.
  InstallAnimationDriver();
  if (!RegisterFormClass(&TTabbarParentForm::WindowProc)) return;
  RECT main{};
  if (mainWindow) GetWindowRect(mainWindow, &main);
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kFormClass, u"", WS_POPUP | WS_CLIPCHILDREN, main.left, main.top,
                            main.right - main.left, kTabbarHeight, nullptr, nullptr, nullptr, this);
  if (window_) frame_ = std::make_unique<TTabbarFrame>(imageRes_, serviceCore, window_, &thumbnails_);
  if (frame_) {
    frame_->ParentForm = this;
    frame_->OnTabbarWidthChanged = [this] { UpdateToolTip(); };
    frame_->OnWidgetUpdate = [this] { UpdateRebarBorder(); };
  }
  BuildRebarBorders();
  UpdateRebarBorder();
  RegisterDropTarget();
  ActiveTabbarParentForm = this;
  InstallHooks();
}

TTabbarParentForm::~TTabbarParentForm() {
  Editing_ = false;
  RemoveHooks();
  RevokeDropTarget();
  ToolTip_.reset();
  if (ActiveTabbarParentForm == this) ActiveTabbarParentForm = nullptr;
  frame_.reset();
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (TitleFont_) DeleteObject(TitleFont_);
}

TRectD TTabbarParentForm::GetChildFrameRect() const {
  RECT client{};
  if (!window_ || !GetClientRect(window_, &client)) return {};
  POINT topLeft{0, 0};
  ClientToScreen(window_, &topLeft);
  return BoundsD(topLeft.x, topLeft.y, client.right, client.bottom);
}

void TTabbarParentForm::SaveThumbnailCache(IServiceCoreWrap* wrap) {
  std::vector<std::u16string> open, privateIds;
  CollectTabIds(wrap, &open, &privateIds);
  thumbnails_.SaveThumbnailCache(open, privateIds);
}

void TTabbarParentForm::RegisterDropTarget() {
  if (!window_) return;
  dropTarget_ = TTabbarDropTarget::Make(serviceCore_.Get());
  if (dropTarget_ && FAILED(RegisterDragDrop(window_, dropTarget_.Get()))) dropTarget_.Reset();
}

void TTabbarParentForm::RevokeDropTarget() {
  if (dropTarget_ && window_ && IsWindow(window_)) RevokeDragDrop(window_);
  dropTarget_.Reset();
}

void TTabbarParentForm::FormResize() {
  if (frame_) frame_->layoutSubviews(false);
  if (!InitGroupbar_) InitGroupbar();
  if (!TabGroupbarSetupDone_) SetupTabGroupbar();
  UpdateGroupbarLayout();
}

void TTabbarParentForm::InstallHooks() {
  const DWORD thread = GetCurrentThreadId();
  if (GetMessageHookHandle) UnhookWindowsHookEx(GetMessageHookHandle);
  GetMessageHookHandle = SetWindowsHookExW(WH_GETMESSAGE, &WheelRedirectHookProc, nullptr, thread);
  if (!CallWndProcHookHandle) CallWndProcHookHandle = SetWindowsHookExW(WH_CALLWNDPROC, &SentMessageHookProc, nullptr, thread);
}

void TTabbarParentForm::RemoveHooks() {
  if (CallWndProcHookHandle) UnhookWindowsHookEx(std::exchange(CallWndProcHookHandle, nullptr));
  if (GetMessageHookHandle) UnhookWindowsHookEx(std::exchange(GetMessageHookHandle, nullptr));
}

void TTabbarParentForm::UpdateToolTip() {
  const bool shown = window_ && IsWindowVisible(window_);
  if (shown != ShowingToolTip_) {
    ShowingToolTip_ = shown;
    ToolTip_.reset();
    if (shown) ToolTip_ = std::make_unique<TCustomControlToolTip>(window_, 0);
  }
  if (!ToolTip_ || !shown || !frame_) return;
  // The texts are the translator's keys; a text it does not know stays as the key says it.
  ComPtr<YzITranslatorService> service;
  if (serviceCore_) serviceCore_->GetTranslatorService(service.Put());
  const ComPtr<IExternalTranslator> translator = CreateV3Translator(service.Get());
  auto text = [&](const char16_t* key) { return translator ? translator->Translate(key) : std::u16string(key); };
  if (GroupbarVisible_) {
    ToolTip_->UpdateTool(101, text(u"キャビネット画面を閉じる"), ExitCabinetButtonRect());
    ToolTip_->DeleteTool(102);
    return;
  }
  ToolTip_->UpdateTool(101, text(u"お気にタブを表示（右ダブルクリックでも入ります）"),
                       frame_->ButtonRect(TTabbarFrame::kGroupButton));
  ToolTip_->UpdateTool(102, text(u"新規タブを追加"), frame_->ButtonRect(TTabbarFrame::kAddTabButton));
}

// Both lines are the skin's top bar background's row below the bar's own height.
void TTabbarParentForm::BuildRebarBorders() {
  const std::u16string file =
      serviceCore_ ? serviceCore_->GetSkinImagePath(u"skin://widget/toolbar/TileTabs/TopBarBackground.png") : u"";
  std::unique_ptr<TBitmap> source(file.empty() ? nullptr : TBitmap::FromFile(file.c_str()));
  if (!source || source->GetLastStatus() != Gdiplus::Ok || source->GetWidth() == 0) return;
  const int top = ScaleInt(53), height = ScaleInt(54) - ScaleInt(53), width = int(source->GetWidth());
  for (std::unique_ptr<TBitmap>* made : {&RebarBorderBitmap_, &RebarBorderBitmapLight_}) {
    *made = std::make_unique<TBitmap>(width, std::max(height, 1), Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics canvas(made->get());
    canvas.Clear(Gdiplus::Color(0, 0, 0, 0));
    canvas.DrawImage(source.get(), Gdiplus::Rect(0, 0, width, height), 0, top, width, height, Gdiplus::UnitPixel);
  }
}

void TTabbarParentForm::UpdateRebarBorder() {
  ComPtr<YzIClientWidgetFactory> widgets;
  if (serviceCore_) serviceCore_->GetClientWidgetFactory(widgets.Put());
  const bool barBelow =
      widgets && (widgets->IsWidgetVisible(u"BookmarkBarWidget") == S_OK || widgets->IsWidgetVisible(u"CabinetBarWidget") == S_OK);
  TBitmap* chosen = barBelow ? RebarBorderBitmapLight_.get() : RebarBorderBitmap_.get();
  if (chosen == rebarBorder_) return;
  rebarBorder_ = chosen;
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

bool TTabbarParentForm::IsSelfWindow(HWND window) const {
  return window_ && window && (window == window_ || IsChild(window_, window));
}

bool TTabbarParentForm::IsHitTestTranparent(int x, int y) const {
  if (!frame_ || !window_) return false;
  POINT at{x, y};
  ScreenToClient(window_, &at);
  return GroupbarVisible_ ? IsHitTestTranparentOnGroupbar(at) : frame_->IsHitTestTranparent(at);
}

void TTabbarParentForm::HandleTouchMessage(WPARAM wParam, LPARAM lParam) {
  const UINT count = LOWORD(wParam);
  if (!frame_ || count == 0) return;
  std::vector<TOUCHINPUT> records(count);
  if (!GetTouchInputInfo(reinterpret_cast<HTOUCHINPUT>(lParam), count, records.data(), sizeof(TOUCHINPUT))) return;
  const TOUCHINPUT& first = records[0];
  if (!(first.dwFlags & kTouchPrimary)) return;
  const double x = first.x / 100.0, y = first.y / 100.0;
  if (first.dwFlags & TOUCHEVENTF_DOWN) frame_->TouchEventDown(x, y);
  else if (first.dwFlags & TOUCHEVENTF_UP) frame_->TouchEventUp(x, y);
  else if (first.dwFlags & TOUCHEVENTF_MOVE) frame_->TouchEventMove(x, y);
}

// The wheel goes to the strip when the pointer is over it, wherever the keyboard focus is: the
// queued message is sent to the bar and taken away from its target.
LRESULT TTabbarParentForm::WheelRedirectHookProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  TTabbarParentForm* form = ActiveTabbarParentForm;
  if (code >= 0 && wParam == PM_REMOVE && form && msg &&
      (msg->message == WM_MOUSEWHEEL || msg->message == WM_MOUSEHWHEEL)) {
    const HWND under = WindowFromPoint(POINT{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)});
    if (under && under != msg->hwnd && form->IsSelfWindow(under)) {
      SendMessageW(under, msg->message, msg->wParam, msg->lParam);
      msg->message = WM_NULL;
      msg->wParam = 0;
      msg->lParam = 0;
      return 0;
    }
  }
  return CallNextHookEx(GetMessageHookHandle, code, wParam, lParam);
}

LRESULT TTabbarParentForm::SentMessageHookProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* sent = reinterpret_cast<CWPSTRUCT*>(lParam);
  TTabbarParentForm* form = ActiveTabbarParentForm;
  if (code == 0 && form && sent) {
    if (sent->message == WM_MOUSEHWHEEL &&
        form->IsSelfWindow(WindowFromPoint(POINT{GET_X_LPARAM(sent->lParam), GET_Y_LPARAM(sent->lParam)})) &&
        SendMessageW(form->window_, WM_MOUSEWHEEL, sent->wParam, sent->lParam) != 0)
      return 0;
    if (sent->message == kTouchMessage && sent->hwnd == form->window_) form->HandleTouchMessage(sent->wParam, sent->lParam);
    if (sent->message == WM_KILLFOCUS && sent->hwnd == form->window_) {
      form->LastFocus_ = nullptr;
      form->HideEditAndUpdateTitle(false);
    }
  }
  return CallNextHookEx(CallWndProcHookHandle, code, wParam, lParam);
}

bool TTabbarParentForm::HandlePointer(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The group bar covers the strip while it shows.
  if (GroupbarVisible_ && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL &&
      message != WM_MOUSEHWHEEL) {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) SetCapture(window_);
    if ((message == WM_LBUTTONUP || message == WM_RBUTTONUP) && GetCapture() == window_) ReleaseCapture();
    GroupbarMouse(message, client);
    return true;
  }
  const TPointD strip(client.x - TTabbarFrame::StripLeft(), client.y);
  if (message == WM_MOUSELEAVE) frame_->ButtonMouse(message, client);
  if (message == WM_MOUSEMOVE) {
    // Asked for over the buttons as over the strip: a pointer that came straight onto a button
    // and went straight off the form would get no leave and leave the button lit.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
    TrackMouseEvent(&track);
  }
  if (message != WM_MOUSELEAVE && message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL &&
      frame_->ButtonMouse(message, client)) {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) SetCapture(window_);
    if ((message == WM_LBUTTONUP || message == WM_RBUTTONUP) && GetCapture() == window_) ReleaseCapture();
    return true;
  }
  const int button = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP   ? 1
                     : message == WM_RBUTTONDOWN || message == WM_RBUTTONUP ? 2
                                                                            : 3;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetCapture(window_);
      frame_->TabScrollBoxMouseDown(button, strip);
      return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (GetCapture() == window_) ReleaseCapture();
      // The click comes first, while the close button is still captured.
      frame_->TabScrollBoxBeforeMouseUp();
      if (button == 1) frame_->TabScrollBoxClick();
      frame_->TabScrollBoxMouseUp(button, strip);
      frame_->TabScrollBoxAfterMouseUp(button, strip);
      return true;
    case WM_MOUSEMOVE:
      if (!trackingLeave_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
        trackingLeave_ = TrackMouseEvent(&track);
        frame_->TabScrollBoxMouseEnter(strip);
      }
      frame_->TabScrollBoxMouseMove(strip);
      return true;
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      frame_->TabScrollBoxMouseLeave();
      return true;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return frame_->ScrollBox().MouseWheel(short(HIWORD(wParam)));
    default:
      return false;
  }
}

void TTabbarParentForm::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  RECT client{};
  GetClientRect(window_, &client);
  TBitmap* back = imageRes_ ? imageRes_->Image(u"TabbarBack") : nullptr;
  if (GroupbarVisible_) {
    PaintGroupbar(dc, client);
  } else if (frame_) {
    frame_->Paint(dc, client);
  } else if (back) {
    Gdiplus::Graphics graphics(dc);
    graphics.DrawImage(back, Gdiplus::Rect(0, 0, client.right, client.bottom));
  } else {
    HBRUSH brush = CreateSolidBrush(kBarBackground);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  // The bottom line under the form and the frame alike.
  if (rebarBorder_) {
    Gdiplus::Graphics graphics(dc);
    const int height = int(rebarBorder_->GetHeight());
    graphics.DrawImage(rebarBorder_, Gdiplus::Rect(0, client.bottom - height, client.right, height));
  }
  EndPaint(window_, &paint);
}

LRESULT TTabbarParentForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TTabbarParentForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form && message == WM_PAINT) {
    form->Paint();
    return 0;
  }
  if (form && form->frame_) {
    if (message == WM_NCHITTEST && form->IsHitTestTranparent(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
      return HTTRANSPARENT;
    if (form->HandlePointer(message, wParam, lParam)) return message == WM_MOUSEWHEEL ? 1 : 0;
    if (message == WM_SIZE) form->FormResize();
    if (message == WM_SIZE || message == WM_SHOWWINDOW || message == WM_WINDOWPOSCHANGED) form->UpdateToolTip();
  }
  // The main window took the form's window with it: the strip and its tabs go now, so that
  // nothing of the tab model outlives the window that showed it.
  if (form && message == WM_DESTROY) form->RevokeDropTarget();
  if (form && message == WM_NCDESTROY) {
    form->frame_.reset();
    form->window_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}
