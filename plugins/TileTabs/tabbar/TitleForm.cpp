/*
 * Shows a tab's favicon and title in a small layered pop-up centred on a given x, fading it in and
 * out. ShowTitle creates the window on first use, lays out its content, places it and starts a
 * fade towards 1; HideAnimation runs the same animation towards 0, and its finish hides the
 * window. Both fades and the immediate paths go through SetOpacity, so opacity_ holds the current
 * state from which the next fade continues.
 */
#include "tabbar/TitleForm.h"

#include <algorithm>
#include <cmath>

#include "layout/ModuleDpi.h"
#include "platform/kernel.h"
#include "platform/user/display.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kTitleFormClass[] = u"TTitleForm";
constexpr char16_t kTitleFormCaption[] = u"TitleForm";
constexpr double kFadeInDuration = 0.1;

std::u16string Number(int n) { return tw::Utf8ToUtf16(std::to_string(n)); }

// Passed through EnumWindows as its LPARAM: the process to match goes in, the window comes out.
struct PortalFieldSearch {
  DWORD process = 0;
  HWND found = nullptr;
};

BOOL FindPortalField(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<PortalFieldSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  std::u16string className(name);
  // Window class names ignore case, so the name is lowered before comparing. A name cut to the
  // buffer's 63 characters cannot match the 17 of the one sought.
  for (char16_t& c : className) c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
  if (process != search->process || className != u"portalfieldwindow") return TRUE;
  search->found = window;
  // FALSE ends the enumeration at the first match.
  return FALSE;
}

}  // namespace

TTitleForm::TTitleForm(IServiceCoreWrap* serviceCore, TTabbarImageRes* imageRes, HWND parentHandle)
    : ServiceCore_(serviceCore), ImageRes_(imageRes), ParentHandle_(parentHandle) {
  // The design, at 96 DPI.
  imgLeft_ = {0, 0, 36, 39};
  imgRight_ = {0, 0, 36, 39};
  imgFavicon_ = {17, 4, 16, 16};
  lbTitle_.Bounds = lbTitleShadow_.Bounds = {43, 2, 300, 20};
  lbTitle_.FaceName = lbTitleShadow_.FaceName = u"メイリオ";
  lbTitle_.Color = RGB(0x3E, 0x3E, 0x3E);
  lbTitleShadow_.Color = RGB(0xDE, 0xDE, 0xDE);
  for (TControlBounds* image : {&imgLeft_, &imgRight_, &imgFavicon_}) ScaleImageControl(image, false);
  ScaleLabelControl(&lbTitle_.Bounds, false);
  ScaleLabelControl(&lbTitleShadow_.Bounds, false);
  centerImage_ = u"TabNameBackgroundFill1";
  rightImage_ = u"TabNameBackgroundRight1";
  // Starting from the current opacity lets a fade that replaces another go on without a jump. The
  // finish handler runs for both directions, so it hides the window only when the opacity has
  // reached 0.
  RootlayoutOpacityAnimation_.StartFromCurrent = true;
  RootlayoutOpacityAnimation_.GetValue = [this] { return opacity_; };
  RootlayoutOpacityAnimation_.SetValue = [this](double value) { SetOpacity(value); };
  RootlayoutOpacityAnimation_.OnFinish = [this] {
    if (opacity_ <= 0) Hide();
  };
}

// The animation's callbacks capture this, so it must stop before the members go.
TTitleForm::~TTitleForm() { RootlayoutOpacityAnimation_.StopAtCurrent(); }

bool TTitleForm::Hiding() const {
  // A window still on the screen counts as hiding once its fade towards 0 runs.
  return !Visible() || (RootlayoutOpacityAnimation_.Running && RootlayoutOpacityAnimation_.StopValue == 0);
}

void TTitleForm::SetOpacity(double opacity) {
  // The value is kept even before the window exists; ShowTitle applies it later. As a byte, 0.5
  // becomes 128.
  opacity_ = std::clamp(opacity, 0.0, 1.0);
  if (Handle())
    SetLayeredWindowAttributes(Handle(), kFormColourKey, BYTE(std::lround(opacity_ * 255)), LWA_ALPHA | LWA_COLORKEY);
  Invalidate();
}

void TTitleForm::SetGroupImages(int groupIndex) {
  // An index outside 0 to 5 keeps the images of the last group. The image names count from 1, so
  // index 2 takes "TabNameBackgroundFill3".
  if (groupIndex == GroupIndex_ || groupIndex < 0 || groupIndex > 5) return;
  const std::u16string k = Number(groupIndex + 1);
  leftImage_ = u"TabNameBackgroundLeft" + k;
  centerImage_ = u"TabNameBackgroundFill" + k;
  rightImage_ = u"TabNameBackgroundRight" + k;
  GroupIndex_ = groupIndex;
}

void TTitleForm::InitTitleFont() {
  if (FontInit_) return;
  // Set before the attempt, so a failure is not retried and the constructor's font stays.
  FontInit_ = true;
  constexpr double kSizeOffset = -1;
  if (ApplyUIFontToLabel(ServiceCore_.Get(), true, &lbTitle_, 0, false, kSizeOffset)) {
    lbTitleShadow_.FaceName = lbTitle_.FaceName;
    lbTitleShadow_.Size = lbTitle_.Size;
    lbTitleShadow_.Bold = true;
  }
}

// The title's own size, cut to s(320) wide.
void TTitleForm::FitTitleLabel() {
  // An empty title takes no width but keeps a height, so the vertical centring in ShowTitle still
  // works. A wider title is cut here and gets its ellipsis in Paint.
  const SIZE natural = lbTitle_.NaturalSize();
  const double width = lbTitle_.Text.empty() ? 0 : natural.cx;
  const double height = natural.cy > 0 ? natural.cy : lbTitle_.Bounds.Height;
  lbTitle_.Bounds.Width = std::min<double>(width, ScaleInt(320));
  lbTitle_.Bounds.Height = height;
}

void TTitleForm::ShowTitle(TBitmap* favicon, const std::u16string& title, int groupIndex, double centerX, double y,
                           bool immediate, const std::u16string& tabId) {
  // Read before CreateHandle, since afterwards a new window looks like an old one.
  const bool made = !Handle();
  // The pointer passes through it: it stands over the tool bar's first buttons for a second after
  // each page has loaded, and a click on them there went to the title instead.
  if (!CreateHandle(kTitleFormClass, WS_EX_LAYERED | WS_EX_TRANSPARENT)) return;
  // The form's caption names its window on the desktop, where it lies over what is under the
  // tab for a second after each page has loaded.
  if (made) SetWindowTextW(Handle(), kTitleFormCaption);
  CurrentTabId_ = tabId;
  SetGroupImages(groupIndex);
  InitTitleFont();
  lbTitle_.Text = lbTitleShadow_.Text = title;
  FitTitleLabel();
  UpdateFavicon(favicon);
  const double gap = ScaleInt(4);
  const double content = std::round(imgFavicon_.Width) + gap + std::round(lbTitle_.Bounds.Width);
  // Favicon, gap and title are centred as one block with at least s(33) on each side. At 96 DPI a
  // 100 pixel title makes 16 + 4 + 100 = 120 of content and a width of 186, with the favicon at 33
  // and the title at 53. A 20 pixel title needs only 106, so the minimum of 112 applies.
  const int width = std::max<int>(int(content) + 2 * ScaleInt(33), ScaleInt(112)), height = ScaleInt(39);
  imgFavicon_.X = std::round((width - content) / 2);
  lbTitle_.Bounds.X = imgFavicon_.X + imgFavicon_.Width + gap;
  lbTitle_.Bounds.Y = imgFavicon_.Y + (imgFavicon_.Height - lbTitle_.Bounds.Height) / 2 + ScaleInt(1);
  lbTitleShadow_.Bounds = lbTitle_.Bounds;
  lbTitleShadow_.Bounds.Y += 1;
  SetBounds(int(std::lround(centerX - width / 2.0)), int(std::lround(y)), width, height);
  Invalidate();
  if (!Visible()) {
    AttachTo(ParentHandle_);
    KeepBehindPortalField();
    // A layered window shows nothing until its attributes are set, so the stored opacity is
    // applied before it is shown, without taking the focus.
    SetOpacity(opacity_);
    ShowNoActivate();
  }
  RootlayoutOpacityAnimation_.StopAtCurrent();
  RootlayoutOpacityAnimation_.Duration = kFadeInDuration;
  // The fade then starts at 1 and changes nothing visible, but it still replaces a stop value of 0
  // left by a hide.
  if (immediate) SetOpacity(1);
  RootlayoutOpacityAnimation_.StopValue = 1;
  RootlayoutOpacityAnimation_.Start();
}

// The address field's pop-up stays above the title.
void TTitleForm::KeepBehindPortalField() {
  // The windows are enumerated once and the answer is kept, even when it is null; IsWindow below
  // catches a handle whose window has gone since.
  if (!PortalFieldSearched_) {
    PortalFieldSearched_ = true;
    PortalFieldSearch search{GetCurrentProcessId(), nullptr};
    EnumWindows(&FindPortalField, reinterpret_cast<LPARAM>(&search));
    PortalFieldWindow_ = search.found;
  }
  if (PortalFieldWindow_ && IsWindow(PortalFieldWindow_))
    SetWindowPos(Handle(), PortalFieldWindow_, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void TTitleForm::UpdateFavicon(TBitmap* favicon) {
  // Null keeps the previous favicon. Only the pointer is stored, so the bitmap must live for as
  // long as Paint may draw it.
  if (!favicon) return;
  favicon_ = favicon;
  Invalidate();
}

void TTitleForm::UpdatePosition(double centerX, double y) {
  SetBounds(int(std::lround(centerX - Width() / 2.0)), int(std::lround(y)), Width(), Height());
}

void TTitleForm::HideAnimation(double duration) {
  // A call during a running fade is dropped, so repeated calls do not restart a fade-out.
  if (RootlayoutOpacityAnimation_.Running) return;
  RootlayoutOpacityAnimation_.Duration = duration;
  RootlayoutOpacityAnimation_.StopValue = 0;
  RootlayoutOpacityAnimation_.Start();
}

void TTitleForm::HideImmediately() {
  // Stopped first, or a further step of the fade could raise the opacity again.
  RootlayoutOpacityAnimation_.StopAtCurrent();
  SetOpacity(0);
  Hide();
}

// The strip in its group's colour on the window's colour key, then the favicon and the title.
void TTitleForm::Paint(HDC dc, const RECT& client) {
  // The end pieces keep their width and the middle stretches: 186 wide with ends of 36 leaves 114
  // from x = 36. An image that cannot be found is left out.
  const int end = int(imgLeft_.Width), width = client.right, height = client.bottom;
  PaintOnColourKey(dc, client, [&](Gdiplus::Graphics& canvas) {
    auto image = [&](const std::u16string& name) { return ImageRes_ && !name.empty() ? ImageRes_->Image(name) : nullptr; };
    if (TBitmap* center = image(centerImage_)) canvas.DrawImage(center, Gdiplus::Rect(end, 0, std::max(0, width - 2 * end), height));
    if (TBitmap* left = image(leftImage_)) canvas.DrawImage(left, Gdiplus::Rect(0, 0, end, height));
    if (TBitmap* right = image(rightImage_)) canvas.DrawImage(right, Gdiplus::Rect(width - end, 0, end, height));
  });
  Gdiplus::Graphics graphics(dc);
  if (favicon_)
    graphics.DrawImage(favicon_, Gdiplus::Rect(int(imgFavicon_.X), int(imgFavicon_.Y), int(imgFavicon_.Width),
                                               int(imgFavicon_.Height)));
  SetBkMode(dc, TRANSPARENT);
  // The shadow comes first so that the title is drawn over it.
  for (const TTextLabel* label : {&lbTitleShadow_, &lbTitle_}) {
    HFONT font = label->CreateFont();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, label->Color);
    RECT box{LONG(label->Bounds.X), LONG(label->Bounds.Y), LONG(label->Bounds.X + label->Bounds.Width),
             LONG(label->Bounds.Y + label->Bounds.Height)};
    // DT_NOPREFIX keeps an "&" in a page title as a character instead of an underline mark.
    DrawTextW(dc, label->Text.c_str(), int(label->Text.size()), &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The font must leave the device context before it can be deleted.
    if (old) SelectObject(dc, old);
    if (font) DeleteObject(font);
  }
}
