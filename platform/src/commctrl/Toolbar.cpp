// The "ToolbarWindow32" model: buttons as state per window, a one-row layout, hot tracking,
// press, check and click handling, drop-down notifications and painting with the custom-draw
// stages. Each window's record lives from WM_NCCREATE to WM_NCDESTROY and is used only on the
// window's thread. Notifications may change the bar
// (delete buttons, swap lists), so indices are checked again after every one of them.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "user/controls/ControlState.h"

namespace tw::user {

namespace {

// Answers the toolbar messages from one Bar record per window: BarMessage passes a message to the
// handler for its group, which reads or edits the buttons and asks for a repaint where the look
// may change. Layout works out the rectangles afresh from that record, and hit testing, sizing and
// painting share them, so clicks land where buttons are drawn. The hot and pressed buttons are
// kept as indices, which inserting and deleting must shift. A press runs from OnButtonDown through
// OnMouseMove to OnButtonUp, which posts WM_COMMAND. SendNotify calls out to the parent in the
// middle of SetHot, DropDown and Paint, so list positions held across it may be stale.
constexpr int kArrowWidth = 14;  // the drop-down part of a button with drawn arrows
// The width of a separator whose iBitmap gives none; see Layout.
constexpr int kSeparatorWidth = 8;

// One button as the caller described it, plus a private copy of its label. Measuring and drawing
// use text, not data.iString, so the caller's string need not outlive the message that brought it.
struct Button {
  TBBUTTON data{};
  std::u16string text;
  // Tells a button without a label from one with an empty label. Both are laid out and drawn
  // without text, but only a button with hasText gets its iString replaced in ToTbButton.
  bool hasText = false;
  int cx = 0;  // a width set through TBIF_SIZE; 0 lays the button out by its content
};

// The whole state of one bar. No rectangles are kept here, so a change to a button, size or style
// needs only a Redraw and no cached layout has to be refreshed.
struct Bar {
  std::vector<Button> buttons;
  // Indexed by slot: TB_SETIMAGELIST writes 0, TB_SETHOTIMAGELIST 1 and TB_SETDISABLEDIMAGELIST 2.
  // DrawDefaultButton falls back to slot 0 when the hot or disabled list is null.
  HIMAGELIST lists[3] = {nullptr, nullptr, nullptr};  // normal, hot, disabled
  SIZE bitmap{16, 15};
  // The least button size, before any text row is added. The default follows the rule used for new
  // bitmap sizes: 16 + 8 = 24 wide and 15 + 7 = 22 high.
  SIZE button{24, 22};
  // Set by TB_SETBUTTONSIZE. From then on a new bitmap size or image list no longer changes the
  // button size.
  bool buttonSizeSet = false;
  DWORD exStyle = 0;
  // An index into buttons, or -1 when no button is hot. TB_INSERTBUTTONW and TB_DELETEBUTTON move
  // it along with its button.
  int hot = -1;
  int pressed = -1;  // the button held down by the left mouse button
  HWND tooltips = nullptr;
  HWND notify = nullptr;  // TB_SETPARENT's window; the parent when null
  HFONT font = nullptr;
  UINT structSize = sizeof(TBBUTTON);
  bool trackingLeave = false;  // a WM_MOUSELEAVE is asked for
};


bool IsSeparator(const Button& b) { return b.data.fsStyle & BTNS_SEP; }
bool IsHidden(const Button& b) { return b.data.fsState & TBSTATE_HIDDEN; }
bool IsEnabled(const Button& b) { return b.data.fsState & TBSTATE_ENABLED; }
DWORD WindowStyle(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// The drop-down part drawn beside the button: with drawn arrows for drop-down buttons, always
// for whole drop-downs.
bool HasArrowPart(const Bar& bar, const Button& b) {
  // Layout, TextRect and DrawDefaultButton all ask here whether to set kArrowWidth aside, so the
  // three must keep using the same test or text and arrow would overlap.
  return (b.data.fsStyle & BTNS_WHOLEDROPDOWN) ||
         ((b.data.fsStyle & BTNS_DROPDOWN) && (bar.exStyle & TBSTYLE_EX_DRAWDDARROWS));
}

// The stock font stands in until WM_SETFONT supplies one. The bar deletes neither of them.
HFONT FontOf(const Bar& bar) {
  return bar.font ? bar.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Measures in a temporary memory DC, so it works outside painting too. It must use the same font
// that Paint selects, or labels would be cut off or spaced wrongly.
SIZE MeasureText(const Bar& bar, const std::u16string& text) {
  SIZE size{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOf(bar));
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The old font goes back first, because a font should not stay selected in a DC that is being
  // deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

// Whether the row gets extra height for labels under the images. One visible button with a label
// is enough to make the whole row taller; list style puts labels beside the images and needs no
// extra height.
bool TextBelow(HWND hwnd, const Bar& bar) {
  if (WindowStyle(hwnd) & TBSTYLE_LIST) return false;
  for (const Button& b : bar.buttons)
    if (b.hasText && !b.text.empty() && !IsSeparator(b) && !IsHidden(b)) return true;
  return false;
}

// The font's line height plus 2 pixels: a tmHeight of 13 gives a text row of 15, and with the
// default 22 pixel button a bar height of 37.
int TextRowHeight(const Bar& bar) {
  TEXTMETRICW metrics{};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOf(bar));
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  return metrics.tmHeight + 2;
}

// Every button's rectangle in client coordinates (empty for hidden buttons), left to right.
std::vector<RECT> Layout(HWND hwnd, const Bar& bar) {
  // One rectangle is pushed for each button, hidden ones included, so that rects[i] belongs to
  // buttons[i]. Callers index with button positions and rely on this.
  const bool list = WindowStyle(hwnd) & TBSTYLE_LIST;
  const bool below = TextBelow(hwnd, bar);
  const int height = bar.button.cy + (below ? TextRowHeight(bar) : 0);
  std::vector<RECT> rects;
  int x = 0;
  for (const Button& b : bar.buttons) {
    if (IsHidden(b)) {
      // An empty rectangle at the current x takes no room, and PtInRect cannot hit it.
      rects.push_back(RECT{x, 0, x, 0});
      continue;
    }
    int width;
    if (IsSeparator(b)) {
      // For a separator iBitmap is a width in pixels and not an image index.
      width = b.data.iBitmap > 0 ? b.data.iBitmap : kSeparatorWidth;
    } else if (b.cx) {
      // A width set by the caller is the full width: the arrow part is not added to it but taken
      // out of it when drawing.
      width = b.cx;
    } else {
      // I_IMAGECALLBACK is negative, so it needs its own test to have image space reserved.
      const bool image = b.data.iBitmap >= 0 || b.data.iBitmap == I_IMAGECALLBACK;
      // In list style with TBSTYLE_EX_MIXEDBUTTONS a label counts towards the width only when the
      // button has BTNS_SHOWTEXT. In the other cases any label that isn't empty counts.
      const bool text = b.hasText && !b.text.empty() && (!list || !(bar.exStyle & TBSTYLE_EX_MIXEDBUTTONS) ||
                                                         (b.data.fsStyle & BTNS_SHOWTEXT));
      const int textWidth = text ? MeasureText(bar, b.text).cx : 0;
      // With a 16 pixel image and a 40 pixel label, list style gives 16 + 8 + 40 + 4 = 68, while a
      // label below gives max(16 + 8, 40 + 6) = 46.
      int content;
      if (list)
        content = (image ? bar.bitmap.cx : 0) + 8 + (text ? textWidth + (image ? 4 : 0) : 0);
      else
        content = std::max(bar.bitmap.cx + 8, text ? textWidth + 6 : 0);
      // BTNS_AUTOSIZE lets a button be narrower than the common width; the others are widened to
      // at least bar.button.cx. The arrow comes on top, so a content width of 68 becomes 82.
      width = (b.data.fsStyle & BTNS_AUTOSIZE) ? content : std::max<int>(bar.button.cx, content);
      if (HasArrowPart(bar, b)) width += kArrowWidth;
    }
    rects.push_back(RECT{x, 0, x + width, height});
    x += width;
  }
  return rects;
}

// Command ids are not required to be unique here: the first button with the id wins. The result is
// -1 when none has it, which callers must check before indexing.
int IndexOfCommand(const Bar& bar, WPARAM id) {
  for (std::size_t i = 0; i < bar.buttons.size(); ++i)
    if (bar.buttons[i].data.idCommand == static_cast<int>(id)) return static_cast<int>(i);
  return -1;
}

// The button under a client point: its index, -index for a separator, -1 for none.
int HitTest(HWND hwnd, const Bar& bar, POINT pt) {
  // The layout is computed on each call, so the answer reflects the buttons as they are now, even
  // right after a notification changed them.
  auto rects = Layout(hwnd, bar);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (PtInRect(&rects[i], pt))
      return IsSeparator(bar.buttons[i]) ? -static_cast<int>(i) : static_cast<int>(i);
  }
  return -1;
}

// Looked up for each notification and not stored, so a change of parent or a TB_SETPARENT takes
// effect at once.
HWND NotifyTarget(HWND hwnd, const Bar& bar) { return bar.notify ? bar.notify : GetParent(hwnd); }

// Fills the common header and sends synchronously, so the parent's handler runs before this
// returns and may send messages back that change bar. The header must be the first member of the
// larger structure, since the receiver casts its address back. Without a target the answer is 0,
// which callers take as the default.
LRESULT SendNotify(HWND hwnd, const Bar& bar, NMHDR* header, UINT code) {
  header->hwndFrom = hwnd;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  header->code = code;
  HWND target = NotifyTarget(hwnd, bar);
  return target ? SendMessageW(target, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Moves the hot state to index, or to no button with -1, after asking the parent. Callers pass a
// valid index or -1, and an unchanged index returns early so that mouse moves within one button
// send nothing.
void SetHot(HWND hwnd, Bar& bar, int index, DWORD flags) {
  if (index == bar.hot) return;
  NMTBHOTITEM change{};
  // The old index is checked against the list before use; id 0 stands for no button, with
  // HICF_ENTERING or HICF_LEAVING telling which side is missing.
  change.idOld = bar.hot >= 0 && bar.hot < static_cast<int>(bar.buttons.size()) ? bar.buttons[bar.hot].data.idCommand : 0;
  change.idNew = index >= 0 ? bar.buttons[index].data.idCommand : 0;
  change.dwFlags = flags | (bar.hot < 0 ? HICF_ENTERING : 0) | (index < 0 ? HICF_LEAVING : 0);
  // A nonzero answer refuses the change, so the old button stays hot and nothing is repainted.
  if (SendNotify(hwnd, bar, &change.hdr, TBN_HOTITEMCHANGE)) return;
  // The parent may have removed buttons during the notification, so the index is kept only if it
  // still fits the list.
  bar.hot = index < static_cast<int>(bar.buttons.size()) ? index : -1;
  Redraw(hwnd);
}

// A button that can become hot or be pressed.
int ActiveButtonAt(HWND hwnd, const Bar& bar, POINT pt) {
  int i = HitTest(hwnd, bar, pt);
  // The separator test is still needed after i < 0: HitTest gives minus the index for a separator,
  // and for one at index 0 that is 0.
  if (i < 0 || IsSeparator(bar.buttons[i]) || !IsEnabled(bar.buttons[i])) return -1;
  return i;
}

// Applies a completed click to the check state. It sends nothing itself; OnButtonUp tells the
// parent afterwards. Buttons without a check style are left as they are.
void ToggleCheck(Bar& bar, int index) {
  Button& b = bar.buttons[index];
  // BTNS_CHECKGROUP is two bits together, so it is compared whole; a plain mask test would also
  // accept a button with just one of them.
  if ((b.data.fsStyle & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) {
    // A group is the run of group buttons around this one; checking one clears the others.
    int first = index, last = index;
    while (first > 0 && (bar.buttons[first - 1].data.fsStyle & BTNS_GROUP)) --first;
    while (last + 1 < static_cast<int>(bar.buttons.size()) && (bar.buttons[last + 1].data.fsStyle & BTNS_GROUP)) ++last;
    // Clearing the whole run and then setting the clicked button leaves exactly one checked. With
    // group buttons at 2 to 4, a click on 3 clears 2, 3 and 4 and sets 3; clicking 3 again leaves
    // it checked.
    for (int i = first; i <= last; ++i) bar.buttons[i].data.fsState &= ~TBSTATE_CHECKED;
    b.data.fsState |= TBSTATE_CHECKED;
  } else if (b.data.fsStyle & BTNS_CHECK) {
    b.data.fsState ^= TBSTATE_CHECKED;
  }
}

// Sends TBN_DROPDOWN with the button shown pressed; true when the parent asks for an ordinary
// press instead.
bool DropDown(HWND hwnd, Bar& bar, int index, const RECT& rect) {
  // Set before the notification, so that the button looks held if the bar is painted while the
  // parent's handler runs, for example during a menu loop.
  bar.buttons[index].data.fsState |= TBSTATE_PRESSED;
  Redraw(hwnd);
  NMTOOLBARW info{};
  info.iItem = bar.buttons[index].data.idCommand;
  info.tbButton = bar.buttons[index].data;
  info.rcButton = rect;
  // The command id is what identifies the button after the call; index may by then belong to
  // another button or to none.
  const int id = info.iItem;
  LRESULT answer = SendNotify(hwnd, bar, &info.hdr, TBN_DROPDOWN);
  int now = IndexOfCommand(bar, static_cast<WPARAM>(id));
  // Clears the pressed look on the button wherever it is now. If it was deleted meanwhile there is
  // nothing to clear, and the function returns false.
  if (now >= 0) bar.buttons[now].data.fsState &= ~TBSTATE_PRESSED;
  Redraw(hwnd);
  return answer == TBDDRET_TREATPRESSED && now >= 0;
}

// Starts a press: a hit on the drop-down part goes to DropDown first, anything else is held with
// the mouse captured until OnButtonUp.
void OnButtonDown(HWND hwnd, Bar& bar, POINT pt) {
  int i = ActiveButtonAt(hwnd, bar, pt);
  if (i < 0) return;
  auto rects = Layout(hwnd, bar);
  const Button& b = bar.buttons[i];
  const bool dropStyle = b.data.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN);
  // Without drawn arrows the whole button opens the drop-down. With them only the last 14 pixels
  // do: for a button ending at x = 82, a click from x = 68 on.
  const bool onArrow = (b.data.fsStyle & BTNS_WHOLEDROPDOWN) || !(bar.exStyle & TBSTYLE_EX_DRAWDDARROWS) ||
                       pt.x >= rects[i].right - kArrowWidth;
  if (dropStyle && onArrow) {
    // The id is copied out because b refers into the vector and may dangle once DropDown has let
    // the parent change the list.
    const int id = b.data.idCommand;
    if (!DropDown(hwnd, bar, i, rects[i])) return;
    i = IndexOfCommand(bar, static_cast<WPARAM>(id));
    if (i < 0) return;
  }
  // Recorded together with the capture: OnMouseMove and OnButtonUp read pressed to know that a
  // press is under way.
  bar.pressed = i;
  bar.buttons[i].data.fsState |= TBSTATE_PRESSED;
  // With the capture, moves and the button release reach this window even when the pointer is
  // outside it, so the press can be ended properly.
  SetCapture(hwnd);
  Redraw(hwnd);
}

// Ends a press. It counts as a click only if the pointer is released over the same button and that
// button is still enabled; releasing elsewhere just lifts it.
void OnButtonUp(HWND hwnd, Bar& bar, POINT pt) {
  if (bar.pressed < 0) return;
  const int i = bar.pressed;
  bar.pressed = -1;  // before ReleaseCapture, whose WM_CAPTURECHANGED would cancel the press
  ReleaseCapture();
  // ReleaseCapture can run message handlers, so the saved index is checked again before use.
  if (i >= static_cast<int>(bar.buttons.size())) return;
  bar.buttons[i].data.fsState &= ~TBSTATE_PRESSED;
  Redraw(hwnd);
  if (ActiveButtonAt(hwnd, bar, pt) != i) return;
  // The check state changes before the command goes out, so a parent that asks for it in its
  // handler reads the new value.
  ToggleCheck(bar, i);
  HWND target = NotifyTarget(hwnd, bar);
  // Posted and not sent: the parent's handler runs after this function has returned, so it can
  // delete buttons or the bar without pulling the state from under this code.
  if (target)
    PostMessageW(target, WM_COMMAND, MAKEWPARAM(bar.buttons[i].data.idCommand, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

// During a press only the held button reacts and hot tracking stands still; otherwise the button
// under the pointer becomes hot.
void OnMouseMove(HWND hwnd, Bar& bar, POINT pt) {
  if (bar.pressed >= 0) {
    // The held button shows pressed only while the pointer is over it.
    Button& b = bar.buttons[bar.pressed];
    bool over = ActiveButtonAt(hwnd, bar, pt) == bar.pressed;
    BYTE state = over ? (b.data.fsState | TBSTATE_PRESSED) : (b.data.fsState & ~TBSTATE_PRESSED);
    // Repaints only when the pointer crosses the button's edge, not on each move.
    if (state != b.data.fsState) {
      b.data.fsState = state;
      Redraw(hwnd);
    }
    return;
  }
  if (!bar.trackingLeave) {
    // The hot button cools down when the pointer leaves the bar.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
    // A TME_LEAVE request is used up by one WM_MOUSELEAVE, so the flag stops repeated requests and
    // is cleared by that message. If the request fails, the next move tries again.
    bar.trackingLeave = TrackMouseEvent(&track) != FALSE;
  }
  SetHot(hwnd, bar, ActiveButtonAt(hwnd, bar, pt), HICF_MOUSE);
}

// --- painting ---

void FillLine(HDC dc, int left, int top, int right, int bottom, int colorIndex) {
  RECT r{left, top, right, bottom};
  FillRect(dc, &r, GetSysColorBrush(colorIndex));
}

// The dark pair is drawn last and so owns the top right and bottom left corners. Swapping the two
// colours turns a raised edge into a sunken one.
void DrawEdgeLines(HDC dc, const RECT& r, bool sunken) {
  const int lightIndex = sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
  const int darkIndex = sunken ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW;
  FillLine(dc, r.left, r.top, r.right, r.top + 1, lightIndex);
  FillLine(dc, r.left, r.top, r.left + 1, r.bottom, lightIndex);
  FillLine(dc, r.left, r.bottom - 1, r.right, r.bottom, darkIndex);
  FillLine(dc, r.right - 1, r.top, r.right, r.bottom, darkIndex);
}

// Three rows, 5, 3 and 1 pixels wide, make a triangle pointing down. In a part from x = 0 to 14
// the centre is 7 and the rows cover 4 to 9, 5 to 8 and 6 to 7, right ends excluded.
void DrawArrow(HDC dc, const RECT& part, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  const int cx = (part.left + part.right) / 2, cy = (part.top + part.bottom) / 2 - 1;
  for (int row = 0; row < 3; ++row) {
    RECT line{cx - 3 + row, cy + row, cx + 2 - row, cy + row + 1};
    FillRect(dc, &line, brush);
  }
  DeleteObject(brush);
}

// Translates the button's state byte into custom-draw flags. Hot comes from the bar and not from
// the button, and disabled is the absence of TBSTATE_ENABLED.
UINT ItemState(const Bar& bar, int index) {
  const BYTE state = bar.buttons[index].data.fsState;
  UINT item = 0;
  if (index == bar.hot) item |= CDIS_HOT;
  if (state & TBSTATE_PRESSED) item |= CDIS_SELECTED;
  if (state & TBSTATE_CHECKED) item |= CDIS_CHECKED;
  if (!(state & TBSTATE_ENABLED)) item |= CDIS_DISABLED;
  if (state & TBSTATE_INDETERMINATE) item |= CDIS_INDETERMINATE;
  if (state & TBSTATE_MARKED) item |= CDIS_MARKED;
  return item;
}

RECT TextRect(HWND hwnd, const Bar& bar, const Button& b, const RECT& r) {
  RECT content = r;
  if (HasArrowPart(bar, b)) content.right -= kArrowWidth;
  if (WindowStyle(hwnd) & TBSTYLE_LIST) {
    const bool image = b.data.iBitmap >= 0 || b.data.iBitmap == I_IMAGECALLBACK;
    // Matches the list widths in Layout: 4 pixels, the image, 4 more, then the label. With a 16
    // pixel image the text starts 24 pixels in.
    return RECT{content.left + 4 + (image ? bar.bitmap.cx + 4 : 0), content.top, content.right - 2, content.bottom};
  }
  // Starts directly under the image, which DrawDefaultButton puts 3 pixels from the top when
  // labels are below; change both offsets together.
  return RECT{content.left + 1, content.top + 3 + bar.bitmap.cy, content.right - 1, content.bottom - 1};
}

RECT Shifted(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right + by, r.bottom + by}; }

// Draws one button from cd and not straight from the bar, so a parent that altered the rectangle,
// state flags, text colour or text rectangle in its CDDS_ITEMPREPAINT handler sees its values
// used.
void DrawDefaultButton(HWND hwnd, const Bar& bar, int index, const NMTBCUSTOMDRAW& cd) {
  HDC dc = cd.nmcd.hdc;
  const Button& b = bar.buttons[index];
  const RECT& r = cd.nmcd.rc;
  const UINT state = cd.nmcd.uItemState;
  const bool flat = WindowStyle(hwnd) & TBSTYLE_FLAT;
  const bool sunken = state & (CDIS_SELECTED | CDIS_CHECKED);
  const bool arrow = HasArrowPart(bar, b);
  RECT main = r;
  // A plain drop-down with a drawn arrow has two separate edges, one for the button and one for
  // its arrow. A whole drop-down keeps a single edge around both.
  if (arrow && (b.data.fsStyle & BTNS_DROPDOWN) && !(b.data.fsStyle & BTNS_WHOLEDROPDOWN)) main.right -= kArrowWidth;
  // On a flat bar only hot, pressed or checked buttons get an edge; on other bars all buttons do.
  if (sunken || !flat || (state & CDIS_HOT)) {
    DrawEdgeLines(dc, main, sunken);
    if (main.right != r.right) DrawEdgeLines(dc, RECT{main.right, r.top, r.right, r.bottom}, false);
  }
  // A sunken button moves its image and text one pixel right and down, in step with the swapped
  // edge colours.
  const int shift = sunken ? 1 : 0;
  RECT content = r;
  if (arrow) content.right -= kArrowWidth;
  const bool list = WindowStyle(hwnd) & TBSTYLE_LIST;
  const bool below = TextBelow(hwnd, bar);
  if (b.data.iBitmap >= 0) {
    HIMAGELIST images = bar.lists[0];
    // Disabled is tested before hot, so a button with both flags gets the disabled look.
    if ((state & CDIS_DISABLED) && bar.lists[2]) images = bar.lists[2];
    else if ((state & CDIS_HOT) && bar.lists[1]) images = bar.lists[1];
    // Without list style the image is centred in what the arrow leaves: 24 pixels of content and a
    // 16 pixel image give an offset of 4.
    int x = list ? content.left + 4 : content.left + (content.right - content.left - bar.bitmap.cx) / 2;
    int y = below ? content.top + 3 : content.top + (content.bottom - content.top - bar.bitmap.cy) / 2;
    UINT style = ILD_TRANSPARENT;
    // With no disabled list the normal image is blended to look faded.
    if ((state & CDIS_DISABLED) && !bar.lists[2]) style |= ILD_BLEND50;
    ImageList_Draw(images, b.data.iBitmap, dc, x + shift, y + shift, style);
  }
  if (b.hasText && !b.text.empty()) {
    RECT text = Shifted(cd.rcText, shift);
    SetTextColor(dc, (state & CDIS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : cd.clrText);
    SetBkMode(dc, cd.nStringBkMode);
    // Unless BTNS_NOPREFIX is set, DrawTextW takes an ampersand in the label as the mark for an
    // underlined letter.
    UINT format = DT_SINGLELINE | DT_END_ELLIPSIS | ((b.data.fsStyle & BTNS_NOPREFIX) ? DT_NOPREFIX : 0);
    format |= list ? (DT_LEFT | DT_VCENTER) : (DT_CENTER | DT_TOP);
    DrawTextW(dc, b.text.c_str(), static_cast<int>(b.text.size()), &text, format);
  }
  if (arrow) {
    RECT part{r.right - kArrowWidth, r.top, r.right, r.bottom};
    if (sunken && (b.data.fsStyle & BTNS_WHOLEDROPDOWN)) part = Shifted(part, 1);
    DrawArrow(dc, part, (state & CDIS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : cd.clrText);
  }
}

// Two lines side by side, shadow then highlight, look like an engraved groove. They stop 2 pixels
// short of the top and bottom.
void DrawSeparator(HDC dc, const RECT& r) {
  const int x = (r.left + r.right) / 2 - 1;
  FillLine(dc, x, r.top + 2, x + 1, r.bottom - 2, COLOR_BTNSHADOW);
  FillLine(dc, x + 1, r.top + 2, x + 2, r.bottom - 2, COLOR_BTNHIGHLIGHT);
}

// Runs the custom-draw stages in order: the whole bar before painting, then each visible button,
// then the whole bar afterwards. The answer to the first stage decides whether the later
// notifications are sent at all.
void Paint(HWND hwnd, const std::shared_ptr<Bar>& barRef, HDC dc) {
  Bar& bar = *barRef;
  NMTBCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  GetClientRect(hwnd, &cd.nmcd.rc);
  cd.clrText = GetSysColor(COLOR_BTNTEXT);
  cd.clrTextHighlight = GetSysColor(COLOR_HIGHLIGHTTEXT);
  cd.clrBtnFace = GetSysColor(COLOR_BTNFACE);
  cd.clrBtnHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  cd.clrHighlightHotTrack = GetSysColor(COLOR_HIGHLIGHT);
  cd.nStringBkMode = TRANSPARENT;
  cd.nHLStringBkMode = TRANSPARENT;
  const LRESULT answer = SendNotify(hwnd, bar, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  // The parent has drawn everything itself. Returning here is fine because nothing has been
  // selected into the DC yet.
  if (answer & CDRF_SKIPDEFAULT) return;
  HGDIOBJ oldFont = SelectObject(dc, FontOf(bar));
  const int oldMode = GetBkMode(dc);
  const COLORREF oldColor = GetTextColor(dc);
  // Computed after the first notification, so changes the parent made to the list there are
  // already in it.
  auto rects = Layout(hwnd, bar);
  // Both sizes are tested because the parent may change the list inside the loop while rects stays
  // as it was.
  for (std::size_t i = 0; i < rects.size() && i < bar.buttons.size(); ++i) {
    if (IsHidden(bar.buttons[i])) continue;
    if (IsSeparator(bar.buttons[i])) {
      DrawSeparator(dc, rects[i]);
      continue;
    }
    NMTBCUSTOMDRAW item{};
    item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    item.nmcd.hdc = dc;
    item.nmcd.rc = rects[i];
    // Going through UINT keeps a negative command id from being sign-extended: -1 arrives as
    // 0xFFFFFFFF also where DWORD_PTR has 64 bits.
    item.nmcd.dwItemSpec = static_cast<DWORD_PTR>(static_cast<UINT>(bar.buttons[i].data.idCommand));
    item.nmcd.uItemState = ItemState(bar, static_cast<int>(i));
    item.nmcd.lItemlParam = static_cast<LPARAM>(bar.buttons[i].data.dwData);
    // Colours the parent changed during the first stage carry over to each button, since they are
    // copied from cd and not read from the system again.
    item.clrText = cd.clrText;
    item.clrTextHighlight = cd.clrTextHighlight;
    item.clrBtnFace = cd.clrBtnFace;
    item.clrBtnHighlight = cd.clrBtnHighlight;
    item.clrHighlightHotTrack = cd.clrHighlightHotTrack;
    item.rcText = TextRect(hwnd, bar, bar.buttons[i], rects[i]);
    item.nStringBkMode = cd.nStringBkMode;
    item.nHLStringBkMode = cd.nHLStringBkMode;
    LRESULT itemAnswer = CDRF_DODEFAULT;
    if (answer & CDRF_NOTIFYITEMDRAW) {
      itemAnswer = SendNotify(hwnd, bar, &item.nmcd.hdr, NM_CUSTOMDRAW);
      // The handler may have deleted this button. Leaving the loop, and not the function, still
      // restores the DC below.
      if (i >= bar.buttons.size()) break;
    }
    if (!(itemAnswer & CDRF_SKIPDEFAULT)) DrawDefaultButton(hwnd, bar, static_cast<int>(i), item);
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT) {
      item.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
      SendNotify(hwnd, bar, &item.nmcd.hdr, NM_CUSTOMDRAW);
    }
  }
  // Drawing labels changed the colour and background mode, and the DC may belong to a WM_PAINT
  // sender, so the earlier values and font go back before the last notification.
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(hwnd, bar, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
}

// --- buttons ---

Button FromTbButton(const TBBUTTON& b) {
  Button button;
  button.data = b;
  if (b.iString && !IS_INTRESOURCE(b.iString)) {
    button.text = reinterpret_cast<LPCWSTR>(b.iString);
    button.hasText = true;
  }
  return button;
}

// The returned iString points into the bar's own string. It is good only until that button's text
// changes or the list is altered, so a caller that keeps it must copy the text.
TBBUTTON ToTbButton(const Button& b) {
  TBBUTTON out = b.data;
  if (b.hasText) out.iString = reinterpret_cast<INT_PTR>(b.text.c_str());
  return out;
}

int ButtonForInfo(const Bar& bar, WPARAM id, const TBBUTTONINFOW* info) {
  // The id is unsigned, so a negative index from the caller turns into a huge value and is
  // rejected by the same comparison.
  if (info->dwMask & TBIF_BYINDEX) return id < bar.buttons.size() ? static_cast<int>(id) : -1;
  return IndexOfCommand(bar, id);
}

// Sizes the bar to the parent's client width and one row of buttons. The height is the sum Layout
// uses, so change the two together.
void AutoSize(HWND hwnd, const Bar& bar) {
  const DWORD style = WindowStyle(hwnd);
  if (style & CCS_NORESIZE) return;
  auto rects = Layout(hwnd, bar);
  // The right edge of the last button serves as the width when there is no parent to take it from;
  // an empty bar gets 0.
  int width = rects.empty() ? 0 : static_cast<int>(rects.back().right);
  int height = bar.button.cy + (TextBelow(hwnd, bar) ? TextRowHeight(bar) : 0);
  RECT parentClient{};
  HWND parent = GetParent(hwnd);
  if (parent && GetClientRect(parent, &parentClient)) width = parentClient.right - parentClient.left;
  // This style keeps the bar where it is. GetWindowRect answers in screen coordinates while
  // SetWindowPos takes a child's position in its parent's, hence the conversion. Otherwise the bar
  // goes to the parent's top left corner.
  if (style & CCS_NOPARENTALIGN) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT origin{r.left, r.top};
    if (parent) ScreenToClient(parent, &origin);
    SetWindowPos(hwnd, nullptr, origin.x, origin.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The signed macros matter while the mouse is captured: left of the bar x can be -5, which LOWORD
// would turn into 65531.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// Adding, removing and finding buttons.
LRESULT ButtonListMessage(HWND hwnd, const std::shared_ptr<Bar>& barRef, UINT msg, WPARAM wParam, LPARAM lParam) {
  Bar& bar = *barRef;
  const int count = static_cast<int>(bar.buttons.size());
  switch (msg) {
    case TB_BUTTONSTRUCTSIZE: bar.structSize = static_cast<UINT>(wParam); return 0;
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONW: {
      if (!lParam) return FALSE;
      const auto* given = reinterpret_cast<const TBBUTTON*>(lParam);
      if (msg == TB_ADDBUTTONSW) {
        for (WPARAM i = 0; i < wParam; ++i) bar.buttons.push_back(FromTbButton(given[i]));
      } else {
        int at = static_cast<int>(wParam);
        // A position outside the list, such as -1, means append.
        if (at < 0 || at > count) at = count;
        bar.buttons.insert(bar.buttons.begin() + at, FromTbButton(*given));
        // Buttons from the insertion point on move up by one, so inserting at 2 turns hot index 3
        // into 4. The value -1 is never changed, because at is 0 or more here.
        if (bar.hot >= at) ++bar.hot;
        if (bar.pressed >= at) ++bar.pressed;
      }
      Redraw(hwnd);
      return TRUE;
    }
    case TB_DELETEBUTTON: {
      const int at = static_cast<int>(wParam);
      if (at < 0 || at >= count) return FALSE;
      bar.buttons.erase(bar.buttons.begin() + at);
      if (bar.hot == at) bar.hot = -1;
      else if (bar.hot > at) --bar.hot;
      if (bar.pressed == at) {
        // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED it causes doesn't treat the
        // button now at this index as the held one.
        bar.pressed = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
      } else if (bar.pressed > at) {
        --bar.pressed;
      }
      Redraw(hwnd);
      return TRUE;
    }
    case TB_BUTTONCOUNT: return count;
    case TB_GETBUTTON: {
      const int at = static_cast<int>(wParam);
      if (at < 0 || at >= count || !lParam) return FALSE;
      *reinterpret_cast<TBBUTTON*>(lParam) = ToTbButton(bar.buttons[at]);
      return TRUE;
    }
    case TB_COMMANDTOINDEX: return IndexOfCommand(bar, wParam);
    case TB_GETITEMRECT:
    case TB_GETRECT: {
      // TB_GETRECT names the button by command id, TB_GETITEMRECT by index. An unknown id gives -1
      // and is rejected with the other bad positions below.
      const int at = msg == TB_GETRECT ? IndexOfCommand(bar, wParam) : static_cast<int>(wParam);
      if (at < 0 || at >= count || !lParam || IsHidden(bar.buttons[at])) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = Layout(hwnd, bar)[at];
      return TRUE;
    }
    case TB_HITTEST: return lParam ? HitTest(hwnd, bar, *reinterpret_cast<const POINT*>(lParam)) : -1;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A button's values, read and written by index or command, and its text.
LRESULT ButtonInfoMessage(HWND hwnd, const std::shared_ptr<Bar>& barRef, UINT msg, WPARAM wParam, LPARAM lParam) {
  Bar& bar = *barRef;
  switch (msg) {
    case TB_GETBUTTONINFOW: {
      auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
      // The caller must fill in cbSize first; a smaller structure is refused before any field
      // beyond it is touched.
      if (!info || info->cbSize < sizeof(TBBUTTONINFOW)) return -1;
      const int at = ButtonForInfo(bar, wParam, info);
      if (at < 0) return -1;
      const Button& b = bar.buttons[at];
      if (info->dwMask & TBIF_COMMAND) info->idCommand = b.data.idCommand;
      if (info->dwMask & TBIF_IMAGE) info->iImage = b.data.iBitmap;
      if (info->dwMask & TBIF_STATE) info->fsState = b.data.fsState;
      if (info->dwMask & TBIF_STYLE) info->fsStyle = b.data.fsStyle;
      if (info->dwMask & TBIF_LPARAM) info->lParam = b.data.dwData;
      if (info->dwMask & TBIF_SIZE) {
        // Reports the width as laid out, arrow included, and not the stored cx. Writing this value
        // back with TB_SETBUTTONINFOW therefore fixes the width.
        RECT r = Layout(hwnd, bar)[at];
        info->cx = static_cast<WORD>(r.right - r.left);
      }
      if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
        // Leaves room for the terminating null: a 10 character label with cchText 5 is cut to 4
        // characters plus the null.
        const std::size_t n = std::min<std::size_t>(b.text.size(), static_cast<std::size_t>(info->cchText - 1));
        std::copy_n(b.text.data(), n, info->pszText);
        info->pszText[n] = 0;
      }
      return at;
    }
    case TB_SETBUTTONINFOW: {
      const auto* info = reinterpret_cast<const TBBUTTONINFOW*>(lParam);
      if (!info || info->cbSize < sizeof(TBBUTTONINFOW)) return FALSE;
      const int at = ButtonForInfo(bar, wParam, info);
      if (at < 0) return FALSE;
      // Only fields named in dwMask change. The button has already been found, so giving it a new
      // command id here is fine, but later lookups must use the new id.
      Button& b = bar.buttons[at];
      if (info->dwMask & TBIF_COMMAND) b.data.idCommand = info->idCommand;
      if (info->dwMask & TBIF_IMAGE) b.data.iBitmap = info->iImage;
      if (info->dwMask & TBIF_STATE) b.data.fsState = info->fsState;
      if (info->dwMask & TBIF_STYLE) b.data.fsStyle = info->fsStyle;
      if (info->dwMask & TBIF_LPARAM) b.data.dwData = info->lParam;
      // Zero returns the button to a width worked out from its content.
      if (info->dwMask & TBIF_SIZE) b.cx = info->cx;
      if (info->dwMask & TBIF_TEXT) {
        b.hasText = info->pszText != nullptr;
        b.text = info->pszText ? info->pszText : u"";
      }
      Redraw(hwnd);
      return TRUE;
    }
    case TB_GETBUTTONTEXTW: {
      const int at = IndexOfCommand(bar, wParam);
      if (at < 0) return -1;
      const std::u16string& text = bar.buttons[at].text;
      // A null buffer just asks for the length, which excludes the null. Otherwise the caller must
      // provide that many characters plus one, since the message carries no buffer size.
      if (lParam) {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
      }
      return static_cast<LRESULT>(text.size());
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A button's state bits: checked, enabled, pressed, hidden.
LRESULT ButtonStateMessage(HWND hwnd, const std::shared_ptr<Bar>& barRef, UINT msg, WPARAM wParam, LPARAM lParam) {
  Bar& bar = *barRef;
  switch (msg) {
    case TB_SETSTATE:
    case TB_GETSTATE: {
      const int at = IndexOfCommand(bar, wParam);
      if (msg == TB_GETSTATE) return at < 0 ? -1 : bar.buttons[at].data.fsState;
      if (at < 0) return FALSE;
      // Replaces the whole state byte, so bits the caller leaves out are cleared; a state without
      // TBSTATE_ENABLED disables the button.
      bar.buttons[at].data.fsState = static_cast<BYTE>(LOWORD(lParam));
      Redraw(hwnd);
      return TRUE;
    }
    case TB_CHECKBUTTON:
    case TB_ENABLEBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON: {
      const int at = IndexOfCommand(bar, wParam);
      if (at < 0) return FALSE;
      const BYTE bit = msg == TB_CHECKBUTTON    ? TBSTATE_CHECKED
                       : msg == TB_ENABLEBUTTON ? TBSTATE_ENABLED
                       : msg == TB_PRESSBUTTON  ? TBSTATE_PRESSED
                                                : TBSTATE_HIDDEN;
      BYTE& state = bar.buttons[at].data.fsState;
      // Changes one bit and leaves the others: enabling a checked button keeps it checked.
      state = LOWORD(lParam) ? (state | bit) : (state & ~bit);
      // A disabled button can't stay hot. The index is reset directly, without the
      // TBN_HOTITEMCHANGE that SetHot would send and the parent could refuse.
      if (msg == TB_ENABLEBUTTON && !LOWORD(lParam) && bar.hot == at) bar.hot = -1;
      Redraw(hwnd);
      return TRUE;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: {
      const int at = IndexOfCommand(bar, wParam);
      // An unknown id gives -1, which is nonzero too, so callers should not treat any nonzero
      // answer as yes.
      if (at < 0) return -1;
      const BYTE bit = msg == TB_ISBUTTONCHECKED   ? TBSTATE_CHECKED
                       : msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED
                       : msg == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                                                   : TBSTATE_HIDDEN;
      return (bar.buttons[at].data.fsState & bit) ? TRUE : FALSE;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Button and bitmap sizes, the bar sizing itself, and the image lists.
LRESULT SizeAndImageMessage(HWND hwnd, const std::shared_ptr<Bar>& barRef, UINT msg, WPARAM wParam, LPARAM lParam) {
  Bar& bar = *barRef;
  switch (msg) {
    case TB_SETBUTTONSIZE:
      bar.button = SIZE{std::max<LONG>(LOWORD(lParam), 0), std::max<LONG>(HIWORD(lParam), 0)};
      bar.buttonSizeSet = true;
      Redraw(hwnd);
      return TRUE;
    case TB_GETBUTTONSIZE: return MAKELONG(bar.button.cx, bar.button.cy);
    case TB_SETBITMAPSIZE:
      bar.bitmap = SIZE{LOWORD(lParam), HIWORD(lParam)};
      // The same margins as the defaults: a 32 by 32 bitmap gives buttons of 40 by 39.
      if (!bar.buttonSizeSet) bar.button = SIZE{bar.bitmap.cx + 8, bar.bitmap.cy + 7};
      Redraw(hwnd);
      return TRUE;
    case TB_AUTOSIZE: AutoSize(hwnd, bar); return 0;
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
      const int slot = msg == TB_SETIMAGELIST ? 0 : msg == TB_SETHOTIMAGELIST ? 1 : 2;
      // The old handle is returned so that the caller can dispose of it; the bar itself does not
      // destroy image lists.
      HIMAGELIST previous = bar.lists[slot];
      bar.lists[slot] = reinterpret_cast<HIMAGELIST>(lParam);
      int cx = 0, cy = 0;
      // Only the normal list sets the bitmap size. Hot and disabled images are drawn at positions
      // worked out from it, so they should have the same size.
      if (slot == 0 && ImageList_GetIconSize(bar.lists[0], &cx, &cy)) {
        bar.bitmap = SIZE{cx, cy};
        if (!bar.buttonSizeSet) bar.button = SIZE{cx + 8, cy + 7};
      }
      Redraw(hwnd);
      return reinterpret_cast<LRESULT>(previous);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(bar.lists[0]);
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(bar.lists[1]);
    case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(bar.lists[2]);
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The hot item, extended styles, the tool tip, the notified window and the font.
LRESULT SettingsMessage(HWND hwnd, const std::shared_ptr<Bar>& barRef, UINT msg, WPARAM wParam, LPARAM lParam) {
  Bar& bar = *barRef;
  const int count = static_cast<int>(bar.buttons.size());
  switch (msg) {
    case TB_GETHOTITEM: return bar.hot;
    case TB_SETHOTITEM: {
      const int previous = bar.hot;
      int at = static_cast<int>(wParam);
      // A position that can't be hot is turned into -1, which cools the current hot button instead
      // of failing.
      if (at < 0 || at >= count || IsSeparator(bar.buttons[at]) || !IsEnabled(bar.buttons[at])) at = -1;
      SetHot(hwnd, bar, at, HICF_OTHER);
      // The index from before the call, whether or not the parent let the change through.
      return previous;
    }
    case TB_SETEXTENDEDSTYLE: {
      const DWORD previous = bar.exStyle;
      bar.exStyle = static_cast<DWORD>(lParam);
      Redraw(hwnd);
      return previous;
    }
    case TB_GETEXTENDEDSTYLE: return bar.exStyle;
    case TB_SETTOOLTIPS: bar.tooltips = reinterpret_cast<HWND>(wParam); return 0;
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(bar.tooltips);
    case TB_SETPARENT: {
      // Read before the field is overwritten. If no window had been set, this is the real parent
      // and not null.
      HWND previous = NotifyTarget(hwnd, bar);
      bar.notify = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_SETFONT:
      bar.font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(bar.font);
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Hot tracking, pressing and clicking with the mouse.
LRESULT MouseMessage(HWND hwnd, const std::shared_ptr<Bar>& barRef, UINT msg, WPARAM wParam, LPARAM lParam) {
  Bar& bar = *barRef;
  const int count = static_cast<int>(bar.buttons.size());
  switch (msg) {
    case WM_MOUSEMOVE: OnMouseMove(hwnd, bar, PointOf(lParam)); return 0;
    case WM_MOUSELEAVE:
      // The request is spent, so the next WM_MOUSEMOVE has to ask for a new one.
      bar.trackingLeave = false;
      // During a press the hot button stays as it is, like in OnMouseMove.
      if (bar.pressed < 0) SetHot(hwnd, bar, -1, HICF_MOUSE);
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a fast double click arrives as WM_LBUTTONDBLCLK; handling it as a normal
    // press keeps quick repeated clicks from being lost.
    case WM_LBUTTONDBLCLK: OnButtonDown(hwnd, bar, PointOf(lParam)); return 0;
    case WM_LBUTTONUP: OnButtonUp(hwnd, bar, PointOf(lParam)); return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so no release will arrive here: the press is dropped
      // without a command. After a normal release pressed is already -1 and this does nothing.
      if (bar.pressed >= 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
        if (bar.pressed < count) bar.buttons[bar.pressed].data.fsState &= ~TBSTATE_PRESSED;
        bar.pressed = -1;
        Redraw(hwnd);
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The background and the buttons.
LRESULT PaintMessage(HWND hwnd, const std::shared_ptr<Bar>& barRef, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      // A transparent bar leaves whatever is behind it. Returning 1 reports the background as
      // dealt with.
      if (!wParam || (WindowStyle(hwnd) & TBSTYLE_TRANSPARENT)) return 1;
      RECT client{};
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      // A DC in wParam comes from a caller that wants the bar drawn there, so BeginPaint and
      // EndPaint are left out.
      if (wParam) {
        Paint(hwnd, barRef, reinterpret_cast<HDC>(wParam));
        return 0;
      }
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        // fErase says the background still has to be drawn, which must happen before the buttons
        // go on top.
        if (ps.fErase) SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        Paint(hwnd, barRef, dc);
      }
      // Paired with BeginPaint even when no DC was obtained.
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A message must be listed both here and in its group's handler; one missing here goes to
// DefWindowProcW, and so does one missing in the handler.
LRESULT BarMessage(HWND hwnd, const std::shared_ptr<Bar>& barRef, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TB_BUTTONSTRUCTSIZE:
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONW:
    case TB_DELETEBUTTON:
    case TB_BUTTONCOUNT:
    case TB_GETBUTTON:
    case TB_COMMANDTOINDEX:
    case TB_GETITEMRECT:
    case TB_GETRECT:
    case TB_HITTEST: return ButtonListMessage(hwnd, barRef, msg, wParam, lParam);
    case TB_GETBUTTONINFOW:
    case TB_SETBUTTONINFOW:
    case TB_GETBUTTONTEXTW: return ButtonInfoMessage(hwnd, barRef, msg, wParam, lParam);
    case TB_SETSTATE:
    case TB_GETSTATE:
    case TB_CHECKBUTTON:
    case TB_ENABLEBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON:
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: return ButtonStateMessage(hwnd, barRef, msg, wParam, lParam);
    case TB_SETBUTTONSIZE:
    case TB_GETBUTTONSIZE:
    case TB_SETBITMAPSIZE:
    case TB_AUTOSIZE:
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST:
    case TB_GETIMAGELIST:
    case TB_GETHOTIMAGELIST:
    case TB_GETDISABLEDIMAGELIST: return SizeAndImageMessage(hwnd, barRef, msg, wParam, lParam);
    case TB_GETHOTITEM:
    case TB_SETHOTITEM:
    case TB_SETEXTENDEDSTYLE:
    case TB_GETEXTENDEDSTYLE:
    case TB_SETTOOLTIPS:
    case TB_GETTOOLTIPS:
    case TB_SETPARENT:
    case WM_SETFONT:
    case WM_GETFONT: return SettingsMessage(hwnd, barRef, msg, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: return MouseMessage(hwnd, barRef, msg, wParam, lParam);
    case WM_ERASEBKGND:
    case WM_PAINT: return PaintMessage(hwnd, barRef, msg, wParam, lParam);
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace {


// The initializer does the installing: it runs with the program's static initialization and ties
// the class name to Bar and BarMessage through ModelProc. The variable gives that call a place to
// run.
const bool g_toolbarInstalled = InstallControlModel(TOOLBARCLASSNAMEW, &ModelProc<Bar, &BarMessage>);

}  // namespace
}  // namespace tw::user
