/*
 * Implements a modal memo dialog that returns the edited text, a modal error box with the icons of
 * the services concerned, and an animated notice at the view's top left corner. Both dialogs build
 * their window in Prepare, and Execute enters the modal loop only if that succeeded. The notice
 * runs on a timer: Step asks NoticeFrameAt for the state at the elapsed time, and Paint draws it
 * until a closing frame ends the showing. In between, window hooks post a message when the view or
 * its owner moves, and the notice repaints its last frame at the new place.
 */
#include "forms/MemoDialogs.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "forms/MessageMemo.h"
#include "framework/MessageDialogs.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/ShellUtilities.h"
#include "framework/WindowUtilities.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr COLORREF kMemoPanelColour = RGB(0x94, 0x9B, 0xA5);
constexpr COLORREF kMemoCounterRed = RGB(0xEE, 0x00, 0x00);

// EaseOut starts fast and slows down, EaseIn does the reverse; both stay within 0 to 1, also for x
// outside the duration. Halfway, at 160 of 320, EaseOut gives 1 - 0.5^5 = 0.96875 and EaseIn 0.5^5
// = 0.03125.
double EaseOut(double duration, double x) { return x >= duration ? 1.0 : 1.0 - std::pow(1.0 - std::max(0.0, x) / duration, 5); }
double EaseIn(double duration, double x) { return x >= duration ? 1.0 : std::pow(std::max(0.0, x) / duration, 5); }

}  // namespace

TMobileMemoDialogForm::TMobileMemoDialogForm(IServiceCoreWrap* wrap, const TVaultExtLangEx* lang, TOmbrixPassImageRes& images,
                                             HWND owner)
    : wrap_(wrap), lang_(lang), images_(images), ownerHandle_(owner) {}

TMobileMemoDialogForm::~TMobileMemoDialogForm() {
  if (font_) DeleteObject(font_);
}

bool TMobileMemoDialogForm::Prepare(const RECT& browserArea, const std::u16string& text) {
  auto t = [&](const char16_t* key) { return lang_ ? (*lang_)[key] : std::u16string(); };
  font_ = CreateUiFont(wrap_);
  // Must come before the controls are added, as AddControl gives them the font set at that moment.
  SetFormFont(font_);
  const LONG centre = (browserArea.left + browserArea.right) / 2;
  // 322 px wide and 204 high, centred on the browser area and 19 px below its top, then moved onto
  // the work area if it sticks out.
  const RECT bounds = KeepRectOnDesktop(RECT{centre - 161, browserArea.top + 19, centre + 161, browserArea.top + 19 + 204});
  if (!CreateForm(ownerHandle_, WS_EX_TOOLWINDOW, WS_POPUP | WS_CLIPCHILDREN, bounds, u"Share")) return false;
  static const char16_t* const kSkin[kPartCount] = {u"PassDialog_TopLeft",    u"PassDialog_TopCenter",    u"PassDialog_TopRight",
                                                    u"PassDialog_MiddleLeft", u"PassDialog_Center",       u"PassDialog_MiddleRight",
                                                    u"MemoDialog_BottomLeft", u"MemoDialog_BottomCenter", u"MemoDialog_BottomRight"};
  // The index is cast to TPart, so the names in the table must stand in that enumeration's order.
  for (int part = 0; part < kPartCount; ++part) SetImage(TPart(part), images_.Get(kSkin[part]));
  UpdateRgn();
  memo_ = AddControl(u"EDIT", text, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP, kMemoId, RECT{14, 39, 308, 130});
  MakeMessageMemo(memo_);
  send_ = AddControl(u"BUTTON", t(u"DIALOG_BUTTON_MOBILE_NOTIFY"), BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, RECT{12, 161, 157, 191});
  AddControl(u"BUTTON", t(u"CANCEL_BUTTON_TEXT"), BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, RECT{165, 161, 310, 191});
  const int end = GetWindowTextLengthW(memo_);
  // Equal start and end select nothing and put the caret behind the given text.
  SendMessageW(memo_, EM_SETSEL, WPARAM(end), LPARAM(end));
  // Sets the counter and the send button for the initial text; it reads memo_ and send_, so both
  // must exist.
  Refresh();
  return true;
}

bool TMobileMemoDialogForm::Execute(const RECT& browserArea, std::u16string& text) {
  if (!Prepare(browserArea, text) || ShowModal() != IDOK) return false;
  // ShowModal only hides the window, so the memo still holds its text here. On cancel the caller's
  // text stays as it was.
  text = WindowText(memo_);
  return true;
}

void TMobileMemoDialogForm::Refresh() {
  const std::u16string text = WindowText(memo_);
  // A line break counts as the two characters of CR LF, however the memo keeps it.
  currentCharCount_ = int(text.size());
  // Only an LF without a CR before it adds one: a, LF, b has 3 characters and counts as 4, while
  // a, CR, LF, b has 4 already.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) ++currentCharCount_;
  EnableWindow(send_, currentCharCount_ > 0 && currentCharCount_ <= kMemoMaxChars);
  InvalidateRect(Handle(), nullptr, FALSE);
}

std::u16string TMobileMemoDialogForm::CounterText() const {
  // Goes below zero when the text is too long, by the number of characters to remove.
  return tw::Utf8ToUtf16(std::to_string(kMemoMaxChars - currentCharCount_));
}

void TMobileMemoDialogForm::PaintContent(HDC dc) {
  if (const TPngImage* icon = images_.Get(u"PassDialog_Text")) icon->Draw(dc, 11, 8);
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  const std::u16string title = lang_ ? (*lang_)[u"TITLE_MEMO_MOBILE_NOTIFY"] : u"";
  RECT at{43, 11, 310, 33};
  DrawTextW(dc, title.c_str(), int(title.size()), &at, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  HBRUSH panel = CreateSolidBrush(kMemoPanelColour);
  // One pixel larger on each side than the memo placed at 14, 39, 308, 130 in Prepare, so that the
  // frame shows around the control; the two rectangles have to change together.
  RECT frame{13, 38, 309, 131};
  FrameRect(dc, &frame, panel);
  DeleteObject(panel);
  SetTextColor(dc, CounterRed() ? kMemoCounterRed : RGB(0, 0, 0));
  const std::u16string counter = CounterText();
  RECT counterAt{13, 137, 160, 155};
  DrawTextW(dc, counter.c_str(), int(counter.size()), &counterAt, DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

LRESULT TMobileMemoDialogForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == kMemoId && HIWORD(wParam) == EN_CHANGE) Refresh();
    // IDOK can also come from IsDialogMessageW, which turns Enter into it, so the state of the
    // button is checked here to keep the length limit.
    if (LOWORD(wParam) == IDOK && IsWindowEnabled(send_)) Close(IDOK);
    if (LOWORD(wParam) == IDCANCEL) Close(IDCANCEL);
    return 0;
  }
  return TPartialTransRgnForm::WindowProc(message, wParam, lParam);
}

TFormError::TFormError(IServiceCoreWrap* wrap, TServiceIconMgr& icons, const TVaultExtLangEx* lang, TOmbrixPassImageRes& images,
                       HWND owner)
    : wrap_(wrap), icons_(icons), lang_(lang), images_(images), ownerHandle_(owner) {}

TFormError::~TFormError() {
  if (font_) DeleteObject(font_);
}

int TFormError::ClientHeight() const {
  RECT client{};
  if (Handle()) GetClientRect(Handle(), &client);
  return client.bottom;
}

bool TFormError::Prepare(TVaultLinkDetailedServiceType kind, const std::u16string& message,
                         const std::vector<std::u16string>& services) {
  const char16_t* key = NotificationTextsOf(kind).ErrorText;
  title_ = lang_ && key ? (*lang_)[key] : u"";
  message_ = message;
  services_ = services;
  const std::u16string product = wrap_ ? wrap_->GetProductName() : u"";
  // Without a detail text a task message takes the place of this form; it has been shown by the
  // time false keeps Execute from starting a modal loop.
  if (message_.empty()) {
    TaskMessageDlg(lang_ ? &lang_->MsgDlgLang() : nullptr, ownerHandle_, title_, product, nullptr, 0, {mbOK}, mtCustom);
    return false;
  }
  font_ = CreateUiFont(wrap_);
  SetFormFont(font_);
  // The detail box is the group box less its frame; the group box takes the dialog's width.
  constexpr int kClientWidth = 400, kDetailWidth = kClientWidth - 24 - 8, kGroupExtra = 22;
  // Has to equal the width of the text rectangle in Paint. The detail box runs from 16 to 384;
  // with one service the text goes from 64 to 372, which is 368 - 60 = 308, otherwise from 30 to
  // 372, which is 342.
  const int w = kDetailWidth - (services_.size() == 1 ? 60 : 26);
  // The bitmap only lends its device context for measuring.
  TBitmap measure(1, 1);
  HGDIOBJ old = SelectObject(measure.Canvas(), font_);
  int h = int(MeasureWrappedTextHeight(measure.Canvas(), message_, w));
  SelectObject(measure.Canvas(), old);
  int height = 0;
  if (services_.size() == 1) {
    oneLine_ = h <= 23;
    if (oneLine_) h = 24;
    // Leaves Paint h + 20 px for the text. With h = 100 the client height is 241, detail_ is 241 -
    // 104 = 137 high, and 5 px above and 12 below leave 120.
    height = h + kGroupExtra + 119;
  } else if (services_.empty()) {
    height = h + kGroupExtra + 119;
  } else {
    // The 31 px more than above are what Paint needs for the row of icons, where the text starts
    // 36 px below the top of the box instead of 5.
    height = h + kGroupExtra + 150;
  }
  RECT bounds{0, 0, kClientWidth, height};
  AdjustWindowRectEx(&bounds, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME);
  // AdjustWindowRectEx grows the client rectangle outwards and makes left and top negative; the
  // shift back to 0, 0 keeps the size.
  OffsetRect(&bounds, -bounds.left, -bounds.top);
  if (!CreateForm(ownerHandle_, WS_EX_DLGMODALFRAME, WS_POPUP | WS_CAPTION | WS_SYSMENU, bounds, product)) return false;
  AddControl(u"BUTTON", lang_ ? (*lang_)[u"NOTIFY_DETAIL"] : u"", BS_GROUPBOX, 0, RECT{12, 40, kClientWidth - 12, height - 44});
  detail_ = RECT{16, 56, kClientWidth - 16, height - 48};
  AddControl(u"BUTTON", lang_ ? (*lang_)[u"MSGDLG_CAPTION_OK"] : u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK,
             RECT{kClientWidth - 110, height - 36, kClientWidth - 12, height - 10});
  CenterFormOnWindow(ownerHandle_, Handle());
  return true;
}

void TFormError::Execute(TVaultLinkDetailedServiceType kind, const std::u16string& message,
                         const std::vector<std::u16string>& services) {
  if (Prepare(kind, message, services)) ShowModal();
}

void TFormError::Paint(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT title{12, 12, client.right - 12, 36};
  DrawTextW(dc, title_.c_str(), int(title_.size()), &title, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  const RECT& r = detail_;
  RECT text{r.left + 14, r.top + 5, r.right - 12, r.bottom - 12};
  UINT format = DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX;
  if (services_.size() == 1) {
    DrawServiceIcon(dc, GetServiceIcon(wrap_, icons_, images_, true, services_.front()), r.left + 14, r.top + 5);
    text.left = r.left + 48;
    // DT_VCENTER works only together with DT_SINGLELINE, so a one-line text beside its icon needs
    // a format of its own.
    if (oneLine_) format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  } else if (!services_.empty()) {
    for (std::size_t i = 0; i < services_.size(); ++i)
      DrawServiceIcon(dc, GetServiceIcon(wrap_, icons_, images_, true, services_[i]), r.left + 14 + 34 * int(i), r.top + 5);
    text.top = r.top + 36;
  }
  DrawTextW(dc, message_.c_str(), int(message_.size()), &text, format);
  SelectObject(dc, old);
}

LRESULT TFormError::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    Paint(dc);
    EndPaint(Handle(), &paint);
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    Close(IDOK);
    return 0;
  }
  return TVaultLinkForm::WindowProc(message, wParam, lParam);
}

// Computes the state from the elapsed milliseconds alone, so a late tick skips frames instead of
// stretching the animation. For ntSave and ntReadLater, X and Y tell how far the picture has slid
// in, from 0 (out of sight) to 1 (in place). For ntMobile, X is the curl's size, Zoom the sign's
// scale and Offset how far the sign has risen, as a part of its height.
TNoticeFrame NoticeFrameAt(TNotificationFormType type, double t) {
  TNoticeFrame f;
  if (type == ntSave || type == ntReadLater) {
    f.X = 1;
    if (t <= 320) {
      f.Y = EaseOut(320, t);
    } else if (t <= 1728) {
      f.Y = 1;
    } else if (t <= 2240) {
      // ntReadLater leaves to the left, ntSave upwards, the way it came. At t = 1984, half of the
      // 512 ms, v is still 0.96875, because EaseIn starts slowly.
      const double v = 1 - EaseIn(512, t - 1728);
      f.X = type == ntReadLater ? v : 1;
      f.Y = type == ntReadLater ? 1 : v;
    } else {
      f = TNoticeFrame{0, 0, 0, 0, true};
    }
    return f;
  }
  if (type != ntMobile) return TNoticeFrame{0, 0, 0, 0, true};
  f.X = f.Y = 1;
  f.Zoom = 1;
  if (t <= 448) {
    f.X = f.Y = EaseOut(448, t);
    f.Zoom = 0;
  } else if (t <= 652.8) {
    // The sign overshoots to 1.2 by 652.8 ms and settles back to 1 by 704; the next branch starts
    // at 1.2 too, so there is no jump.
    f.Zoom = 1.2 * EaseOut(204.8, t - 448);
  } else if (t <= 704) {
    f.Zoom = 1 + 0.2 * (1 - EaseOut(51.2, t - 652.8));
  } else if (t <= 1152) {
  } else if (t <= 1408) {
    f.Offset = EaseIn(256, t - 1152);
  } else if (t <= 1856) {
    // Offset stays 1 while the curl shrinks, which keeps the sign above the window's upper edge.
    f.X = f.Y = 1 - EaseOut(448, t - 1408);
    f.Offset = 1;
  } else {
    f = TNoticeFrame{0, 0, 1, 1, true};
  }
  return f;
}

namespace {

// The notice follows the view between its steps through these, under the lock; the hooks may
// run on the view's own thread and only post.
struct TNoticeHooks {
  HWND Notice = nullptr, View = nullptr, Owner = nullptr;
  HHOOK ViewHook = nullptr, OwnerHook = nullptr;
};
std::mutex g_noticeLock;
// One set for the process, as a hook procedure is given no context from which to find its form.
TNoticeHooks g_notice;

LRESULT NoticeCallWndRetHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0)
    if (const auto* ret = reinterpret_cast<const CWPRETSTRUCT*>(lParam)) {
      std::lock_guard<std::mutex> guard(g_noticeLock);
      const bool viewMoved = ret->hwnd == g_notice.View && (ret->message == WM_MOVE || ret->message == WM_SIZE);
      // A child window gets no WM_MOVE when its parent moves, though its place on the screen
      // changes, so the owner is watched as well as the view.
      const bool ownerMoved = ret->hwnd == g_notice.Owner && ret->message == WM_MOVE;
      if (g_notice.Notice && g_notice.View && (viewMoved || ownerMoved))
        PostMessageW(g_notice.Notice, TSaveNotificationForm::kFollowViewMessage, 0, 0);
    }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A hook on the view's thread when it is one of this process, and one on the owner's; one
// serves both when they share a thread.
void InstallNoticeHooks(HWND notice, HWND view, HWND owner) {
  std::lock_guard<std::mutex> guard(g_noticeLock);
  g_notice.Notice = notice;
  g_notice.View = view;
  g_notice.Owner = owner;
  DWORD viewProcess = 0;
  const DWORD viewThread = view ? GetWindowThreadProcessId(view, &viewProcess) : 0;
  const bool ownView = viewThread && viewProcess == GetCurrentProcessId();
  // An installed hook is kept, so repeated calls only refresh the handles and try again where a
  // hook is lacking.
  if (ownView && !g_notice.ViewHook)
    g_notice.ViewHook = SetWindowsHookExW(WH_CALLWNDPROCRET, NoticeCallWndRetHook, nullptr, viewThread);
  const DWORD ownerThread = owner ? GetWindowThreadProcessId(owner, nullptr) : 0;
  if (ownerThread && !(ownView && ownerThread == viewThread) && !g_notice.OwnerHook)
    g_notice.OwnerHook = SetWindowsHookExW(WH_CALLWNDPROCRET, NoticeCallWndRetHook, nullptr, ownerThread);
}

void RemoveNoticeHooks() {
  std::lock_guard<std::mutex> guard(g_noticeLock);
  for (HHOOK hook : {g_notice.ViewHook, g_notice.OwnerHook})
    if (hook) UnhookWindowsHookEx(hook);
  // Clearing the handles also stops a hook call that is waiting for the lock from posting to the
  // notice.
  g_notice = TNoticeHooks{};
}

}  // namespace

TSaveNotificationForm::TSaveNotificationForm(IServiceCoreWrap* wrap, TOmbrixPassImageRes& images)
    : wrap_(wrap), images_(images), parentHandle_(wrap ? wrap->GetMainWindowHandle() : nullptr) {
  animationTimer_.SetInterval(10);
  animationTimer_.SetOnTimer([this](TThreadTimer&) { Step(); });
}

TSaveNotificationForm::~TSaveNotificationForm() {
  animationTimer_.SetEnabled(false);
  RemoveNoticeHooks();
}

void TSaveNotificationForm::ShowNotification(TNotificationFormType type, HWND view) {
  if (!CreateForm(parentHandle_, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, RECT{0, 0, 100, 200}, u""))
    return;
  // The form is reused: a call during a running notice starts over with the new type and start
  // time.
  animationTimer_.SetEnabled(false);
  UpdateViewHandle(view);
  type_ = type;
  animationStart_ = GetTickCount();
  // Painted before the window is shown, so that it does not appear with the last picture of an
  // earlier showing.
  Paint(NoticeFrameAt(type_, 0));
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  InstallNoticeHooks(Handle(), view_, parentHandle_);
  animationTimer_.SetEnabled(true);
}

void TSaveNotificationForm::UpdateViewHandle(HWND view) {
  // InstallNoticeHooks keeps hooks that are already in place, and the old one may sit on another
  // view's thread, so a new view needs them removed first.
  if (view != view_) RemoveNoticeHooks();
  view_ = view;
}

LRESULT TSaveNotificationForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kFollowViewMessage) {
    // The message is posted and can still be in the queue when the notice is over.
    if (Playing()) {
      InstallNoticeHooks(Handle(), view_, parentHandle_);
      Paint(lastFrame_);
    }
    return 0;
  }
  return TVaultLinkForm::WindowProc(message, wParam, lParam);
}

void TSaveNotificationForm::Step() {
  // The timer rests while a frame is drawn, so slow painting does not pile up steps.
  animationTimer_.SetEnabled(false);
  // The unsigned difference stays right when GetTickCount wraps: from 0xFFFFFFF0 to 0x10 it is 32.
  const TNoticeFrame frame = NoticeFrameAt(type_, double(GetTickCount() - animationStart_));
  if (frame.Closes) {
    Close(IDOK);
    return;
  }
  Paint(frame);
  animationTimer_.SetEnabled(true);
}

void TSaveNotificationForm::OnClosed() {
  animationTimer_.SetEnabled(false);
  RemoveNoticeHooks();
}

void TSaveNotificationForm::Paint(const TNoticeFrame& frame) {
  lastFrame_ = frame;
  RECT view{};
  // Without a view the rectangle stays empty, w and h become 0, and the window gets no picture at
  // the end.
  if (view_ && IsWindow(view_)) GetWindowRect(view_, &view);
  int w = type_ == ntMobile ? 120 : 100, h = type_ == ntReadLater ? 180 : 200;
  w = std::min<int>(w, view.right - view.left);
  h = std::min<int>(h, view.bottom - view.top);
  TBitmap picture(std::max(w, 1), std::max(h, 1));
  // The pictures are drawn at a - w and c - h, which run from wholly outside to 0. For ntSave at t
  // = 160, with h = 200, c is 194 and the picture lies 6 px above its final place.
  const int a = int(std::lround(w * frame.X)), c = int(std::lround(h * frame.Y));
  HDC dc = picture.Canvas();
  if (type_ == ntSave) {
    if (const TPngImage* tag = images_.Get(u"FeedbackSaveTag")) tag->Draw(dc, a - w, c - h);
    if (const TPngImage* paper = images_.Get(u"FeedbackSavePaper")) paper->Draw(dc, a - w, c - h);
  } else if (type_ == ntReadLater) {
    if (const TPngImage* later = images_.Get(u"FeedbackLater")) later->Draw(dc, a - w, c - h);
  } else if (type_ == ntMobile) {
    if (const TPngImage* curl = images_.Get(u"FeedbackMobileCurl"); curl && !curl->Empty()) {
      const int cw = int(std::lround(curl->Width() * frame.X));
      // The height follows from the rounded width to keep the curl's proportions, so frame.Y has
      // no part in it.
      if (cw >= 1) curl->StretchDraw(dc, RECT{0, 0, cw, int(std::lround(double(curl->Height()) * cw / curl->Width()))});
    }
    if (const TPngImage* sign = images_.Get(u"FeedbackMobileSign"); sign && !sign->Empty()) {
      const int sw = int(std::lround(sign->Width() * frame.Zoom));
      const int sh = sw * sign->Height() / std::max(1, sign->Width());
      // The sign is scaled about the centre of its full size and then lifted. With a width of 100
      // and Zoom 1.2 it spans -10 to 110.
      const int rise = int(std::lround(sign->Height() * frame.Offset));
      if (sw >= 1)
        sign->StretchDraw(dc, RECT{(sign->Width() - sw) / 2, (sign->Height() - sh) / 2 - rise, (sign->Width() - sw) / 2 + sw,
                                   (sign->Height() - sh) / 2 - rise + sh});
    }
  }
  SetWindowPos(Handle(), nullptr, view.left, view.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateLayeredForm(Handle(), 255, w > 0 && h > 0 ? &picture : nullptr);
}
