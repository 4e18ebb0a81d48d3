#include "ImportProgressWindow.h"

#include "core_library/ScreenDpi.h"
#include "core_library/TextTranslation.h"

#define TR(text) TranslateText(text, "ImportExecuteWindow", __LINE__)

namespace importer {
namespace {

constexpr const char16_t* kClassName = u"TarnwickImportExecuteWindow";
constexpr COLORREF kGrey = RGB(0xAC, 0xAC, 0xAC);
enum Stage { kBookmarksStage, kHistoryStage, kOtherStage };

void DrawCentredLine(HDC dc, const std::u16string& text, HFONT font, COLORREF colour, RECT band) {
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), int(text.size()), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (previous) SelectObject(dc, previous);
}

int LineHeight(HDC dc, HFONT font) {
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (previous) SelectObject(dc, previous);
  return metrics.tmHeight;
}

}  // namespace

ImportExecuteWindow::~ImportExecuteWindow() {
  if (window_) DestroyWindow(window_);
  if (footerFont_) DeleteObject(footerFont_);
}

void ImportExecuteWindow::SetFonts(HFONT dialogFont, HFONT boldFont) {
  dialogFont_ = dialogFont;
  boldFont_ = boldFont;
  if (footerFont_) DeleteObject(footerFont_);
  footerFont_ = nullptr;
  LOGFONTW font{};
  if (dialogFont && GetObjectW(dialogFont, sizeof font, &font)) {
    // The usual negative character height: one more is one DIP smaller.
    font.lfHeight += ScaleByDpi(1);
    footerFont_ = CreateFontIndirectW(&font);
  }
}

void ImportExecuteWindow::SetStages(bool bookmarks, bool history, bool other) {
  bookmarks_ = bookmarks;
  history_ = history;
  other_ = other;
  total_ = int(bookmarks) + int(history) + int(other);
  completed_ = 0;
  cancelled_ = false;
}

bool ImportExecuteWindow::Create(HWND parent, const RECT& screen, DWORD style, DWORD exStyle) {
  static const ATOM registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &ImportExecuteWindow::WindowProc;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.lpszClassName = kClassName;
    return RegisterClassExW(&type);
  }();
  if (!registered) return false;
  window_ = CreateWindowExW(exStyle, kClassName, u"", style, screen.left, screen.top, screen.right - screen.left,
                            screen.bottom - screen.top, parent, nullptr, nullptr, this);
  return window_ != nullptr;
}

void ImportExecuteWindow::AdvanceStage() {
  ++completed_;
  if (!window_) return;
  InvalidateRect(window_, nullptr, FALSE);
  if (completed_ >= total_) UpdateWindow(window_);
}

LRESULT ImportExecuteWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<ImportExecuteWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<ImportExecuteWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

LRESULT ImportExecuteWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_CREATE:
      SetWindowTextW(window_, TR(u"ブックマークや履歴の読み込み"));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(window_, &paint);
      RECT client{};
      GetClientRect(window_, &client);
      // Drawn off screen and copied in one block, so that nothing flickers.
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
      HGDIOBJ previous = SelectObject(memory, bitmap);
      Paint(memory, client);
      BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      SelectObject(memory, previous);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (PtInRect(&cancelButton_, point)) {
        pressed_ = true;
        SetCapture(window_);
        InvalidateRect(window_, nullptr, FALSE);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == window_) {
        const bool inside = PtInRect(&cancelButton_, point) != FALSE;
        if (inside != pressed_) {
          pressed_ = inside;
          InvalidateRect(window_, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == window_) ReleaseCapture();
      if (pressed_) {
        pressed_ = false;
        const bool first = !cancelled_;
        cancelled_ = true;
        InvalidateRect(window_, nullptr, FALSE);
        if (first && onCancel_) onCancel_();
      }
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

std::u16string ImportExecuteWindow::StageText(int index) const {
  int position = 0;
  for (int stage : {kBookmarksStage, kHistoryStage, kOtherStage}) {
    const bool chosen = stage == kBookmarksStage ? bookmarks_ : stage == kHistoryStage ? history_ : other_;
    if (!chosen) continue;
    if (position++ != index) continue;
    const char16_t* text = stage == kBookmarksStage ? TR(u"ブックマークのデータを読み込みます")
                           : stage == kHistoryStage ? TR(u"履歴のデータを読み込みます")
                                                    : TR(u"その他のデータを読み込みます");
    return std::u16string(text) + u"...";
  }
  return {};
}

const DibImage* ImportExecuteWindow::StagePicture(int stage, int index) const {
  static const char16_t* const names[3][3] = {
      {u"ImportBookmarksDoing.png", u"ImportBookmarksDoing.png", u"ImportBookmarksDone.png"},
      {u"ImportHistoryReady.png", u"ImportHistoryDoing.png", u"ImportHistoryDone.png"},
      {u"ImportOtherReady.png", u"ImportOtherDoing.png", u"ImportOtherDone.png"},
  };
  const int state = index < completed_ ? 2 : index == completed_ ? 1 : 0;
  return pictures_.Get(names[stage][state]);
}

void ImportExecuteWindow::Paint(HDC dc, const RECT& client) {
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SkinPictures::DrawBands(dc, pictures_.Get(u"bg03.png"), client);
  const int header = ScaleByDpi(77);
  DrawCentredLine(dc, TR(u"ほかのブラウザから情報を読み込んでいます"), boldFont_, RGB(0, 0, 0),
                  RECT{0, 0, client.right, header});
  int y = (client.bottom - header) / 4 + header;
  const int iconWidth = ScaleByDpi(60), iconHeight = ScaleByDpi(46);
  int x = (client.right - total_ * iconWidth) / 2;
  int index = 0;
  for (int stage : {kBookmarksStage, kHistoryStage, kOtherStage}) {
    const bool chosen = stage == kBookmarksStage ? bookmarks_ : stage == kHistoryStage ? history_ : other_;
    if (!chosen) continue;
    SkinPictures::Draw(dc, StagePicture(stage, index++), x, y, iconWidth, iconHeight);
    x += iconWidth;
  }
  y += iconHeight + ScaleByDpi(10);
  const int line = LineHeight(dc, dialogFont_);
  DrawCentredLine(dc, completed_ < total_ ? StageText(completed_) : std::u16string(), dialogFont_, kGrey,
                  RECT{0, y, client.right, y + line});
  y += line + ScaleByDpi(10);
  const DibImage* bar = pictures_.Get(u"ImportProgressbarBackground.png");
  const int barWidth = bar ? bar->width : ScaleByDpi(240), barHeight = bar ? bar->height : ScaleByDpi(12);
  const int left = (client.right - barWidth) / 2;
  SkinPictures::Draw(dc, bar, left, y);
  if (total_ > 0 && completed_ > 0) {
    const int filled = std::min(completed_, total_) * barWidth / total_;
    const DibImage* leftCap = pictures_.Get(u"ImportProgressbar_01.png");
    const DibImage* middle = pictures_.Get(u"ImportProgressbar_02.png");
    const DibImage* rightCap = pictures_.Get(u"ImportProgressbar_03.png");
    const int leftWidth = leftCap ? leftCap->width : 0, rightWidth = rightCap ? rightCap->width : 0;
    SkinPictures::Draw(dc, leftCap, left, y, leftWidth, barHeight);
    if (filled > leftWidth + rightWidth)
      SkinPictures::Draw(dc, middle, left + leftWidth, y, filled - leftWidth - rightWidth, barHeight);
    SkinPictures::Draw(dc, rightCap, left + filled - rightWidth, y, rightWidth, barHeight);
  }
  const DibImage* cancel = pictures_.Get(pressed_ ? u"ImportCancelPressed.png" : u"ImportCancel.png");
  const int cancelLeft = left + barWidth + ScaleByDpi(5);
  const int cancelWidth = cancel ? cancel->width : barHeight;
  SkinPictures::Draw(dc, cancel, cancelLeft, y, cancelWidth, barHeight);
  cancelButton_ = RECT{cancelLeft, y, cancelLeft + cancelWidth, y + barHeight};
  y += barHeight + ScaleByDpi(10);
  DrawCentredLine(dc, TR(u"読み込む件数によっては時間がかかることがあります"), footerFont_, kGrey,
                  RECT{0, y, client.right, y + LineHeight(dc, footerFont_)});
}

}  // namespace importer
