// The Bookmark Editor's search box: one rounded field at the tool bar's right, painted from the
// skin's three looks (resting, the pointer over it, the keyboard in it) and holding the glass,
// the text and a clear button that shows while there is text. An empty box without the keyboard
// shows its placeholder in grey.
#include <algorithm>
#include <stdexcept>

#include "editor/BookmarkEditorForm.h"
#include "framework/Application.h"
#include "framework/WindowClass.h"
#include "platform/gdi.h"
#include "platform/kernel/file.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/owner_draw.h"

namespace {

constexpr char16_t kPanelClass[] = u"TPaintPanel";
// Design pixels: each of these goes through ScaleForDpi where it is used, so a change here holds
// for every scale.
constexpr int kSearchWidth = 177, kSearchHeight = 23, kGlassSize = 16, kDeleteSize = 16;
// Right of the box and between it and the settings button, as the tool bar keeps them.
constexpr int kRightMargin = 3, kGapToButtons = 5;
constexpr int kCellWidth = 24, kCellHeight = 25, kCellBorder = 5;
// Both are greys with three equal channels, so the blue-green-red order of a COLORREF makes no
// difference.
constexpr COLORREF kSearchBoxFace = 0xF0F0F0, kNoTextColour = 0x797979;

// Gives a path only when a file exists there; without a service core, a path or the file it gives
// an empty string, which callers take as "no picture".
std::u16string SearchSkinFile(IServiceCoreWrap* serviceCore, const char16_t* name) {
  const std::u16string path =
      serviceCore ? serviceCore->GetSkinImagePath((std::u16string(u"skin://widget/module/BookmarkEditor/") + name).c_str())
                  : std::u16string();
  return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ? path : std::u16string();
}

// The part of the picture from (x, y), width by height; empty where the picture is smaller.
TPngImage CutPicture(const TPngImage& picture, int x, int y, int width, int height) {
  TPngImage part;
  if (picture.Empty() || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > picture.Width() ||
      y + height > picture.Height())
    return part;
  auto bitmap = std::make_unique<TBitmap>(width, height);
  // Pixels are copied as stored, not drawn, so nothing is blended with the new bitmap's content.
  for (int row = 0; row < height; ++row)
    std::copy_n(picture.Bitmap()->ScanLine(y + row) + x, width, bitmap->ScanLine(row));
  part.Assign(std::move(bitmap));
  return part;
}

std::unique_ptr<TBitmap> CopyOfPart(TBitmap& from, const RECT& part) {
  auto bitmap = std::make_unique<TBitmap>(part.right - part.left, part.bottom - part.top);
  if (!bitmap->Empty()) BitBlt(bitmap->Canvas(), 0, 0, bitmap->Width(), bitmap->Height(), from.Canvas(), part.left, part.top, SRCCOPY);
  return bitmap;
}

// The rectangle is mapped as its two corner points, from the screen to the parent's client area.
RECT RectInParent(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace

void TBookmarkEditorForm::CreateSearchBox() {
  RegisterWindowClassOnce(kPanelClass, &SearchPanelProc, LoadCursorW(nullptr, IDC_ARROW));
  FSearchPanel = CreateWindowExW(0, kPanelClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, ScaleForDpi(kSearchWidth),
                                 ScaleForDpi(kSearchHeight), FWindow, nullptr, nullptr, nullptr);
  if (!FSearchPanel) return;
  // Messages sent while the panel is being created find no form here yet, and SearchPanelProc
  // hands them to DefWindowProcW.
  SetWindowLongPtrW(FSearchPanel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  FSearch = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10, FSearchPanel,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SEARCH)), nullptr, nullptr);
  if (FSearch && FFont) SendMessageW(FSearch, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  // Stored before the procedure is replaced, so the form's pointer is in place from the first
  // message EditorProc gets.
  SetWindowLongPtrW(FSearch, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  FSearchProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(FSearch, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditorProc)));
  // Made without WS_VISIBLE: OnSearchTextChanged shows it once there is text.
  FSearchDelete = CreateWindowExW(0, u"Button", u"", WS_CHILD | BS_OWNERDRAW, 0, 0, ScaleForDpi(kDeleteSize),
                                  ScaleForDpi(kDeleteSize), FSearchPanel, nullptr, nullptr, nullptr);
  FNoText = FLang ? FLang->GetBOOKMARK_EDITOR_SEARCH_NOTEXT() : std::u16string();
  // The layout has to come before the skin, because the backgrounds are cut out at the places
  // where the edit and the clear button stand.
  LayoutSearchBox();
  LoadSearchBoxSkin();
}

void TBookmarkEditorForm::LoadSearchBoxSkin() {
  if (const std::u16string glass = SearchSkinFile(FServiceCore, u"Search.ico"); !glass.empty())
    FGlassIcon = static_cast<HICON>(LoadImageW(nullptr, glass.c_str(), IMAGE_ICON, ScaleForDpi(kGlassSize),
                                               ScaleForDpi(kGlassSize), LR_LOADFROMFILE));
  TPngImage strip;
  if (const std::u16string file = SearchSkinFile(FServiceCore, u"search_delete.png"); !file.empty()) {
    try {
      strip.LoadFromFile(file);
    } catch (const std::exception&) {
      strip = TPngImage();  // a picture that cannot be read is left out
    }
  }
  // Three pictures side by side, each a third of the strip: a strip 48 wide is cut at 0, 16 and
  // 32. With no strip all three stay empty and only the button's background is painted.
  for (int i = 0; i < 3; ++i) FSearchDeleteImages[i] = CutPicture(strip, i * strip.Width() / 3, 0, strip.Width() / 3, strip.Height());
  BuildSearchBoxBitmaps();
}

// The three looks, each a cell of the skin's picture stretched over the whole box, and from it
// the parts the text and the clear button cover.
void TBookmarkEditorForm::BuildSearchBoxBitmaps() {
  RECT panel{};
  GetClientRect(FSearchPanel, &panel);
  // The width alone decides, as LayoutSearchBox gives the box a fixed height for a scale. The
  // field starts at -1, so the first call gets through.
  if (panel.right == FSearchEditPanelWidth) return;
  FSearchEditPanelWidth = panel.right;
  TPngImage skin;
  if (const std::u16string file = SearchSkinFile(FServiceCore, u"search_back.png"); !file.empty()) {
    try {
      skin.LoadFromFile(file);
    } catch (const std::exception&) {
      skin = TPngImage();
    }
  }
  for (int state = 0; state < 3; ++state) {
    FPnlEditBackGroundBmp[state].reset();
    FEDSearchBackGroundBmp[state].reset();
    FDeleteButtonPanelBackGroundBmp[state].reset();
    if (FSearchBrushes[state]) DeleteObject(FSearchBrushes[state]);
    FSearchBrushes[state] = nullptr;
    // Both edges are scaled from the design, so neighbouring cells meet without a gap. At scale 1
    // the second cell spans 24 to 48; without its outer pixel on each side the cut starts at (25,
    // 1) and is 22 by 23.
    const int left = ScaleForDpi(state * kCellWidth), right = ScaleForDpi(state * kCellWidth + kCellWidth);
    const TPngImage cell = CutPicture(skin, left + 1, 1, right - left - 2, ScaleForDpi(kCellHeight) - 2);
    // A look without a picture keeps null bitmaps and no brush, and the painting code then falls
    // back to white.
    if (cell.Empty() || panel.right <= 0 || panel.bottom <= 0) continue;
    auto whole = std::make_unique<TBitmap>(panel.right, panel.bottom);
    HBRUSH face = CreateSolidBrush(kSearchBoxFace);
    // Laid under the cell, so that whatever the cell does not cover has a defined colour.
    FillRect(whole->Canvas(), &panel, face);
    DeleteObject(face);
    DrawNineGrid(whole->Canvas(), panel, cell, kCellBorder);
    FEDSearchBackGroundBmp[state] = CopyOfPart(*whole, RectInParent(FSearch));
    FDeleteButtonPanelBackGroundBmp[state] = CopyOfPart(*whole, RectInParent(FSearchDelete));
    // The pattern is exactly as large as the edit, so the brush continues the box's picture behind
    // the text without visible tiling.
    if (!FEDSearchBackGroundBmp[state]->Empty()) FSearchBrushes[state] = CreatePatternBrush(FEDSearchBackGroundBmp[state]->Handle());
    // Handed over last, since both copies above are taken from it.
    FPnlEditBackGroundBmp[state] = std::move(whole);
  }
}

// Frees the brushes and the icon, which are bare handles; the bitmaps belong to smart pointers.
// Handles are set to null, so a second call does nothing.
void TBookmarkEditorForm::FreeSearchBox() {
  for (HBRUSH& brush : FSearchBrushes) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
  if (FGlassIcon) DestroyIcon(FGlassIcon);
  FGlassIcon = nullptr;
}

// At the tool bar's right, no wider than the design and never over the buttons; the text is
// centred in the box's height, between the glass and the clear button.
void TBookmarkEditorForm::LayoutSearchBox() {
  if (!FSearchPanel) return;
  RECT client{}, setting{};
  GetClientRect(FWindow, &client);
  if (HWND button = ToolButton(TEditorAction::Setting)) setting = RectInParent(button);
  // At scale 1, with the settings button ending at 400, a window 600 wide has room for 192 and the
  // box takes its 177; one 500 wide leaves 92; one 400 wide leaves nothing and the box gets width
  // 0.
  const int width = std::max(0, std::min(ScaleForDpi(kSearchWidth), int(client.right) - ScaleForDpi(kRightMargin) -
                                                                         ScaleForDpi(kGapToButtons) - int(setting.right)));
  const int height = ScaleForDpi(kSearchHeight), glass = ScaleForDpi(kGlassSize), clear = ScaleForDpi(kDeleteSize);
  MoveWindow(FSearchPanel, int(client.right) - ScaleForDpi(kRightMargin) - width, (ScaleForDpi(26) - height) / 2, width, height,
             TRUE);
  const int fontHeight = FontTextHeight();
  // With a font 13 high in a box of 23, top and bottom are both 5, and the edit stands at 4 with a
  // height of 15: the text and one pixel above and below.
  const int top = std::max(0, (height - fontHeight - 1) / 2 + 1), bottom = std::max(0, height - fontHeight - top);
  // At scale 1 and full width the text runs from 22 to 157 and the clear button starts at 158. The
  // 4 on the left is also where PaintSearchPanel draws the glass, so the two must change together.
  const int textLeft = 4 + glass + 2, textRight = std::max(textLeft, width - clear - 4);
  MoveWindow(FSearch, textLeft, top - 1, textRight - textLeft, height - top - bottom + 2, TRUE);
  MoveWindow(FSearchDelete, width - clear - 3, (height - clear) / 2, clear, clear, TRUE);
  InvalidateRect(FSearchPanel, nullptr, TRUE);
}

int TBookmarkEditorForm::FontTextHeight() const {
  HDC dc = GetDC(FSearch);
  // A fresh device context has the system font selected, so the edit's font must be put in before
  // measuring. The old one goes back before the release.
  HGDIOBJ old = SelectObject(dc, FFont ? static_cast<HGDIOBJ>(FFont) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(FSearch, dc);
  return metrics.tmHeight;
}

// 1 while the pointer is over the box, else 2 while the keyboard is in it, else 0.
int TBookmarkEditorForm::GetSearchBoxState() const {
  POINT at{};
  GetCursorPos(&at);
  RECT box{};
  GetWindowRect(FSearchPanel, &box);
  if (Visible() && PtInRect(&box, at)) return 1;
  HWND focused = GetFocus();
  return focused && (focused == FSearchPanel || IsChild(FSearchPanel, focused)) ? 2 : 0;
}

void TBookmarkEditorForm::UpdateSearchBoxLook() {
  const int state = GetSearchBoxState();
  // Mouse moves come in great numbers; without this test each would repaint the box. The new look
  // is stored before the repaint is asked for, as the painting code reads it from FEditStatus.
  if (state == FEditStatus) return;
  FEditStatus = state;
  InvalidateRect(FSearchPanel, nullptr, TRUE);
  InvalidateRect(FSearch, nullptr, TRUE);
  InvalidateRect(FSearchDelete, nullptr, TRUE);
}

// The pointer over any part of the box changes its look, and its leaving does too.
void TBookmarkEditorForm::OnSearchBoxMouse(const MSG& message) {
  if (!message.hwnd || (message.hwnd != FSearchPanel && !IsChild(FSearchPanel, message.hwnd))) return;
  if (message.message == WM_MOUSEMOVE) {
    // A leave request is used up once its message has come, so every move renews it. It names the
    // window under the pointer, since panel, edit and button are left separately; passing from one
    // to another keeps the look, because GetSearchBoxState tests the whole box.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = message.hwnd;
    TrackMouseEvent(&track);
  }
  UpdateSearchBoxLook();
}

void TBookmarkEditorForm::OnSearchTextChanged() {
  const bool any = GetWindowTextLengthW(FSearch) > 0;
  // Acts only on a change, so typing further letters does not show the button again. SW_SHOWNA
  // shows it without activating it.
  if (bool(IsWindowVisible(FSearchDelete)) != any) ShowWindow(FSearchDelete, any ? SW_SHOWNA : SW_HIDE);
  // The text is drawn with a transparent background and does not cover what stood there before, so
  // the whole edit is repainted.
  InvalidateRect(FSearch, nullptr, TRUE);
}

LRESULT TBookmarkEditorForm::SearchPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TBookmarkEditorForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  LRESULT answer = 0;
  bool handled = false;
  if (self) CallAtModuleBoundary([&] { handled = self->HandleSearchPanel(message, wParam, lParam, &answer); });
  return handled ? answer : DefWindowProcW(window, message, wParam, lParam);
}

bool TBookmarkEditorForm::HandleSearchPanel(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  switch (message) {
    // Claimed without erasing: PaintSearchPanel covers the whole panel, and erasing first would
    // flicker.
    case WM_ERASEBKGND: *answer = 1; return true;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(FSearchPanel, &paint);
      if (dc) PaintSearchPanel(dc);
      EndPaint(FSearchPanel, &paint);
      return true;
    }
    case WM_CTLCOLOREDIT: {
      // The text on the look's own background, in black.
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // The edit fills its background with the answered brush. The brush stays the form's, which
      // deletes it when the looks are rebuilt or the box is freed.
      HBRUSH brush = FSearchBrushes[std::clamp(FEditStatus, 0, 2)];
      *answer = reinterpret_cast<LRESULT>(brush ? brush : GetStockObject(WHITE_BRUSH));
      return true;
    }
    case WM_DRAWITEM: {
      const auto& draw = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw.hwndItem != FSearchDelete) return false;
      PaintSearchDelete(draw);
      *answer = TRUE;
      return true;
    }
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == FSearchDelete && HIWORD(wParam) == BN_CLICKED) {
        // Emptying the edit raises EN_CHANGE, which hides this button through OnSearchTextChanged;
        // the keyboard then goes to the edit for the next search.
        SetWindowTextW(FSearch, u"");
        SetFocus(FSearch);
        return true;
      }
      if (LOWORD(wParam) == IDC_SEARCH && HIWORD(wParam) == EN_CHANGE) OnSearchTextChanged();
      // The edit's notifications reach the panel as its parent, so they are passed on to the
      // form's own handler.
      return Handle(message, wParam, lParam, answer);
    default: return false;
  }
}

void TBookmarkEditorForm::PaintSearchPanel(HDC dc) {
  RECT panel{};
  GetClientRect(FSearchPanel, &panel);
  TBitmap* back = FPnlEditBackGroundBmp[std::clamp(FEditStatus, 0, 2)].get();
  if (back && !back->Empty()) {
    BitBlt(dc, 0, 0, back->Width(), back->Height(), back->Canvas(), 0, 0, SRCCOPY);
  } else {
    // Without the skin's picture the box is a plain white field.
    FillRect(dc, &panel, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  const int glass = ScaleForDpi(kGlassSize);
  if (FGlassIcon) DrawIconEx(dc, 4, (panel.bottom - glass) / 2, FGlassIcon, glass, glass, 0, nullptr, DI_NORMAL);
}

// The clear button over the box's background: its resting, hovered or pressed picture.
void TBookmarkEditorForm::PaintSearchDelete(const DRAWITEMSTRUCT& draw) {
  TBitmap* back = FDeleteButtonPanelBackGroundBmp[std::clamp(FEditStatus, 0, 2)].get();
  if (back && !back->Empty()) BitBlt(draw.hDC, 0, 0, back->Width(), back->Height(), back->Canvas(), 0, 0, SRCCOPY);
  else FillRect(draw.hDC, &draw.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  POINT at{};
  GetCursorPos(&at);
  RECT button{};
  GetWindowRect(FSearchDelete, &button);
  // Pressed outranks hovered, as the pointer is usually over the button in both cases.
  const int look = (draw.itemState & ODS_SELECTED) ? 2 : PtInRect(&button, at) ? 1 : 0;
  const TPngImage& picture = FSearchDeleteImages[look];
  if (!picture.Empty())
    picture.Draw(draw.hDC, (int(draw.rcItem.right) - picture.Width()) / 2, (int(draw.rcItem.bottom) - picture.Height()) / 2);
}

// The placeholder, in grey over the look's background, while the box is empty and without the
// keyboard; else the edit's own painting.
bool TBookmarkEditorForm::PaintSearchPlaceholder(HWND window, WPARAM given) {
  if (FNoText.empty() || GetFocus() == window || GetWindowTextLengthW(window) > 0) return false;
  PAINTSTRUCT paint{};
  // A device context given by the caller is painted on directly. Otherwise BeginPaint and EndPaint
  // must enclose the work even when no context was obtained, or the window would stay marked for
  // painting.
  HDC dc = given ? reinterpret_cast<HDC>(given) : BeginPaint(window, &paint);
  if (dc) {
    RECT client{};
    GetClientRect(window, &client);
    // The look is worked out anew here, so the background is right even if FEditStatus has not
    // been brought up to date yet.
    TBitmap* back = FEDSearchBackGroundBmp[std::clamp(GetSearchBoxState(), 0, 2)].get();
    if (back && !back->Empty()) BitBlt(dc, 0, 0, back->Width(), back->Height(), back->Canvas(), 0, 0, SRCCOPY);
    else FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old = SelectObject(dc, FFont ? static_cast<HGDIOBJ>(FFont) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kNoTextColour);
    RECT text{client.left + 2, client.top + 1, client.right, client.bottom};
    DrawTextW(dc, FNoText.c_str(), int(FNoText.size()), &text, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
  }
  if (!given) EndPaint(window, &paint);
  return true;
}
