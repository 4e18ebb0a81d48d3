// The tool tip control model. A tool tip keeps its tools, delays, colours, margins and title; mouse messages reach
// it through TTM_RELAYEVENT (or the subclass that TTF_SUBCLASS installs on the tool window) and
// its own timers show and hide the tip on the platform clock. All of it runs on the thread that
// owns the tool tip window.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commctrl/ControlModels.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/kernel/thread.h"
#include "user/controls/ControlState.h"

namespace tw::user {

// --- the tool tip ---
namespace {

// Runs a tip through waiting, showing and hiding for a list of tools. Relay turns mouse moves into
// the hover index and starts the initial timer; when that fires, Show gets the text, sizes and
// places the window and starts the auto-pop timer, and Hide ends the tip. Tracked tips skip both
// timers and follow TTM_TRACKACTIVATE and TTM_TRACKPOSITION. ToolTipMessage sends each group of
// messages to its own handler, and all handlers share one ToolTip record. hover and current are
// indices into its tools, so removing a tool has to adjust them.
constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutoPopTimer = 2;
constexpr int kPaddingX = 3;  // between the border and the text
constexpr int kPaddingY = 2;

// A tool is identified by hwnd and id together. Its text takes one of three forms, which SetText
// keeps apart: a callback to the owner, a resource id, or a string held here.
struct Tool {
  UINT flags = 0;
  // Receives the notifications, and is also the window under the mouse unless TTF_IDISHWND is set.
  HWND hwnd = nullptr;
  // With TTF_IDISHWND this is the handle of the tool's window.
  UINT_PTR id = 0;
  // In client coordinates of the tool's window; with TTF_IDISHWND the whole client area counts
  // instead.
  RECT rect{};
  HINSTANCE instance = nullptr;
  bool callback = false;  // text from TTN_GETDISPINFOW
  UINT_PTR resource = 0;  // text given as a string resource id
  std::u16string text;
  LPARAM lParam = 0;
};

struct ToolTip {
  std::vector<Tool> tools;
  // Milliseconds. WM_NCCREATE replaces these values with ones based on the double-click time.
  int delays[4] = {0, 100, 5000, 500};  // indexed by TTDT_*; [0] unused
  RECT margin{};
  // Zero or less means a single line without wrapping.
  int maxWidth = -1;
  COLORREF bk = 0, fg = 0;
  std::u16string title;
  UINT titleIcon = TTI_NONE;
  bool active = true;
  // May differ from current: after a click the tip is gone while hover still names the tool under
  // the pointer.
  int hover = -1;    // the tool under the mouse
  int current = -1;  // the tool whose tip shows
  // True while the current tip was shown by TTM_TRACKACTIVATE; clicks, mouse moves and the
  // auto-pop timer then leave it alone.
  bool tracking = false;
  POINT trackPos{};
  POINT lastMouse{};  // screen position of the last relayed mouse message
  // Fetched when the tip is shown or updated, so that painting does not have to ask the owner.
  std::u16string shownText;
  std::u16string theme;
};

std::shared_ptr<ToolTip> TipOf(HWND hwnd) { return ControlState<ToolTip>::Of(hwnd); }

std::u16string CopyText(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// The record must at least cover the V1 layout. The lParam field lies beyond that, so Fill and
// CopyOut touch it only from the V2 size on.
bool RecordValid(const TOOLINFOW* ti) { return ti && ti->cbSize >= TTTOOLINFOW_V1_SIZE; }

// The window whose mouse messages belong to the tool.
HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

// The first match wins. TTM_ADDTOOLW does not look for duplicates, so of two tools with the same
// pair only the earlier one can be addressed until it is deleted.
int FindTool(const ToolTip& tip, HWND hwnd, UINT_PTR id) {
  for (std::size_t i = 0; i < tip.tools.size(); ++i)
    if (tip.tools[i].hwnd == hwnd && tip.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

// An invalid or null record gives -1, so callers that get an index of 0 or more may read the
// record without another check.
int FindTool(const ToolTip& tip, const TOOLINFOW* ti) { return RecordValid(ti) ? FindTool(tip, ti->hwnd, ti->uId) : -1; }

// Replaces whichever form of text the tool had before. The callback marker is not a readable
// pointer, so it has to be recognised before the text is treated as a string.
void SetText(Tool& t, LPWSTR text, HINSTANCE instance) {
  t.callback = text == LPSTR_TEXTCALLBACKW;
  t.resource = 0;
  t.text.clear();
  if (t.callback) return;
  // IS_INTRESOURCE is also true for null, hence the test for null first; a null text ends up as an
  // empty string below. A resource id of 101 is stored as the number and the text stays empty.
  if (text && IS_INTRESOURCE(text)) {
    t.resource = reinterpret_cast<UINT_PTR>(text);
    t.instance = instance;
    return;
  }
  t.text = CopyText(text);
}

void Fill(Tool& t, const TOOLINFOW* ti) {
  t.flags = ti->uFlags;
  t.hwnd = ti->hwnd;
  t.id = ti->uId;
  t.rect = ti->rect;
  t.instance = ti->hinst;
  SetText(t, ti->lpszText, ti->hinst);
  t.lParam = ti->cbSize >= TTTOOLINFOW_V2_SIZE ? ti->lParam : 0;
}

// Copies a tool into a caller's record; the text goes into the caller's buffer when it gave
// one, up to `capacity` characters with the terminator.
void CopyOut(const Tool& t, TOOLINFOW* ti, std::size_t capacity) {
  ti->uFlags = t.flags;
  ti->hwnd = t.hwnd;
  ti->uId = t.id;
  ti->rect = t.rect;
  ti->hinst = t.instance;
  if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) ti->lParam = t.lParam;
  if (t.callback) {
    ti->lpszText = LPSTR_TEXTCALLBACKW;
  } else if (t.resource) {
    ti->lpszText = reinterpret_cast<LPWSTR>(t.resource);
  } else if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(ti->lpszText) && capacity > 0) {
    // One place is kept for the terminator: 100 characters into a capacity of 80 copy 79 and a
    // zero. A callback or resource text replaces the caller's pointer instead and writes nothing
    // into the buffer.
    const std::size_t n = std::min(t.text.size(), capacity - 1);
    std::copy_n(t.text.data(), n, ti->lpszText);
    ti->lpszText[n] = 0;
  }
}

void Subclass(HWND tip, const Tool& t);
void Unsubclass(HWND tip, const ToolTip& state, const Tool& t);

// The send is synchronous, so the owner's handler may call back into the tool tip and change its
// tools before this returns. A tool without an owner window answers 0.
LRESULT SendNotify(HWND tip, const Tool& t, NMHDR* hdr) {
  hdr->hwndFrom = tip;
  hdr->idFrom = t.id;
  return t.hwnd ? SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// The text a tool shows now: its own, or what its window answers to TTN_GETDISPINFOW.
std::u16string TextOfTool(HWND tipWnd, ToolTip& tip, int index) {
  if (index < 0 || index >= static_cast<int>(tip.tools.size())) return {};
  // Works on a copy, since the owner may add or delete tools while it answers and a reference into
  // the vector could then dangle.
  Tool t = tip.tools[index];
  if (!t.callback) return t.text;
  NMTTDISPINFOW info{};
  info.hdr.code = TTN_GETDISPINFOW;
  info.hinst = t.instance;
  info.uFlags = t.flags;
  info.lParam = t.lParam;
  // The owner can either write into this built-in buffer or point lpszText at a string of its own.
  info.lpszText = info.szText;
  SendNotify(tipWnd, t, &info.hdr);
  std::u16string text;
  // An answer that is null, the callback marker or a resource id leaves the text empty.
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(info.lpszText)) {
    // The search stops after the 80 characters of the buffer, so a buffer filled to the end needs
    // no terminator.
    if (info.lpszText == info.szText)
      text.assign(info.szText, std::find(info.szText, info.szText + 80, u'\0'));
    else
      text = info.lpszText;
  }
  // The owner asks for its answer to be kept, so later calls use the stored text without a
  // notification. The tool is looked up again by window and id, because its index may have changed
  // during the callback.
  if (info.uFlags & TTF_DI_SETITEM) {
    auto again = TipOf(tipWnd);
    if (again) {
      int i = FindTool(*again, t.hwnd, t.id);
      if (i >= 0) {
        again->tools[i].callback = false;
        again->tools[i].text = text;
      }
    }
  }
  return text;
}

HFONT TipFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The size of the bubble around a text, with the title line when there is one.
SIZE BubbleSize(HWND hwnd, const ToolTip& tip, const std::u16string& text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, TipFont());
  RECT r{0, 0, tip.maxWidth > 0 ? tip.maxWidth : 0x7FFF, 0};
  UINT format = DT_CALCRECT | DT_NOPREFIX | (tip.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  if (!text.empty()) DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  SIZE s{r.right - r.left, r.bottom - r.top};
  // An empty text is still given the height of one line, which matters for tracked tips, as these
  // are shown without text too.
  if (text.empty()) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    s.cy = tm.tmHeight;
  }
  if (!tip.title.empty()) {
    SIZE t{};
    GetTextExtentPoint32W(dc, tip.title.c_str(), static_cast<int>(tip.title.size()), &t);
    // The title can widen the bubble and adds its own line. It is measured unwrapped, so it may
    // exceed maxWidth.
    s.cx = std::max(s.cx, t.cx);
    s.cy += t.cy;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // Paint insets its text by the same amounts, and the two have to stay in step. A text of 60 by
  // 13 without title or margins gives 66 by 17.
  s.cx += 2 * kPaddingX + tip.margin.left + tip.margin.right;
  s.cy += 2 * kPaddingY + tip.margin.top + tip.margin.bottom;
  return s;
}

// Sends a notification that has no data beyond its header. Only the window of the given tool
// receives it.
void NotifyAll(HWND tipWnd, const Tool& t, UINT code) {
  NMHDR hdr{};
  hdr.code = code;
  SendNotify(tipWnd, t, &hdr);
}

void Hide(HWND hwnd, ToolTip& tip) {
  // Done before the early return, so the timer is gone even when no tip is showing.
  KillTimer(hwnd, kAutoPopTimer);
  if (tip.current < 0) return;
  // The tool is copied and current is reset before the owner hears of it. A handler that triggers
  // another Hide then finds nothing showing, and TTN_POP is sent once. hover is left alone.
  Tool t = tip.tools[tip.current];
  tip.current = -1;
  tip.tracking = false;
  ShowWindow(hwnd, SW_HIDE);
  NotifyAll(hwnd, t, TTN_POP);
}

// Shows the tip of one tool, either at the tracked position or near the mouse. The index is tested
// again after the owner has been asked for the text, as the list may have become shorter.
void Show(HWND hwnd, int index, bool tracked) {
  auto tip = TipOf(hwnd);
  if (!tip || index < 0 || index >= static_cast<int>(tip->tools.size())) return;
  KillTimer(hwnd, kInitialTimer);
  // Another tool's tip is ended first, so its owner gets TTN_POP before this one gets TTN_SHOW.
  if (tip->current >= 0 && tip->current != index) Hide(hwnd, *tip);
  std::u16string text = TextOfTool(hwnd, *tip, index);
  tip = TipOf(hwnd);  // the owner may have changed the tool tip while answering
  if (!tip || index >= static_cast<int>(tip->tools.size())) return;
  if (text.empty() && !tracked) return;  // nothing to show
  // The text and index are in place before the window appears, because Paint draws shownText.
  tip->shownText = text;
  tip->current = index;
  tip->tracking = tracked;
  const Tool t = tip->tools[index];
  SIZE size = BubbleSize(hwnd, *tip, text);
  // The tip sits 20 pixels below the last mouse position, clear of the pointer.
  POINT at = tracked ? tip->trackPos : POINT{tip->lastMouse.x, tip->lastMouse.y + 20};
  if (!tracked && (t.flags & TTF_CENTERTIP)) {
    RECT r = t.rect;
    if (t.flags & TTF_IDISHWND) GetClientRect(ToolWindow(t), &r);
    POINT o{r.left, r.bottom};
    ClientToScreen(ToolWindow(t), &o);
    // Centred below the tool: a tool that starts at screen x 100 and is 100 wide, with a bubble of
    // 60, puts the tip at 100 + 20 = 120.
    at = POINT{o.x + (r.right - r.left - size.cx) / 2, o.y + 2};
  }
  NotifyAll(hwnd, t, TTN_SHOW);
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hwnd, nullptr, TRUE);
  // A tracked tip gets no auto-pop timer and stays until it is ended by a message.
  if (!tracked) SetTimer(hwnd, kAutoPopTimer, static_cast<UINT>(tip->delays[TTDT_AUTOPOP]), nullptr);
}

// The tool under a point given in the client coordinates of `window`.
int ToolAt(const ToolTip& tip, HWND window, POINT pt) {
  // Tools are tried in the order they were added, so the earlier one wins where rectangles
  // overlap.
  for (std::size_t i = 0; i < tip.tools.size(); ++i) {
    const Tool& t = tip.tools[i];
    // Tracking tools never react to the mouse; TTM_TRACKACTIVATE is what shows them.
    if (t.flags & TTF_TRACK) continue;
    if (ToolWindow(t) != window) continue;
    RECT r = t.rect;
    if (t.flags & TTF_IDISHWND) GetClientRect(window, &r);
    // The right and bottom edges are outside: a rectangle from 0 to 10 contains 9 but not 10.
    if (PtInRect(&r, pt)) return static_cast<int>(i);
  }
  return -1;
}

void Relay(HWND hwnd, const MSG& m) {
  auto tip = TipOf(hwnd);
  if (!tip || !m.hwnd) return;
  switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      // A click ends the tip; the pointer has to move again before another one shows.
      KillTimer(hwnd, kInitialTimer);
      // hover keeps its value, so moving on within the same tool returns early below and does not
      // start the timer again. The pointer has to reach another tool, or leave this one, first.
      if (!tip->tracking) Hide(hwnd, *tip);
      return;
    case WM_MOUSEMOVE: break;
    default: return;
  }
  POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  POINT screen = pt;
  ClientToScreen(m.hwnd, &screen);
  // Stored before the early return below, so that when the timer fires the tip appears where the
  // pointer is by then and not where it entered the tool.
  tip->lastMouse = screen;
  const int at = ToolAt(*tip, m.hwnd, pt);
  if (at == tip->hover) return;  // still over the same tool (or none): the timers run on
  tip->hover = at;
  KillTimer(hwnd, kInitialTimer);
  // Worked out before Hide resets current, because the choice of delay below needs it.
  const bool wasShowing = tip->current >= 0 && !tip->tracking;
  if (at < 0) {
    if (wasShowing) Hide(hwnd, *tip);
    return;
  }
  // hover has already been updated, so it stays correct while the tool tip is switched off.
  if (!tip->active) return;
  if (wasShowing) Hide(hwnd, *tip);
  // Moving straight from a tool whose tip was showing uses the shorter reshow delay. With a
  // double-click time of 500 the defaults are 100 instead of 500 milliseconds.
  SetTimer(hwnd, kInitialTimer, static_cast<UINT>(wasShowing ? tip->delays[TTDT_RESHOW] : tip->delays[TTDT_INITIAL]),
           nullptr);
}

// The subclass id carries the handle of the tool tip window. That tells the procedure where to
// relay, and lets several tool tips subclass the same window independently.
LRESULT RelaySubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCMOUSEMOVE) {
    MSG m{hwnd, msg, wParam, lParam, 0, {}};
    GetCursorPos(&m.pt);
    // Sent, not posted, since the message record lives on this stack frame.
    SendMessageW(reinterpret_cast<HWND>(id), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  // The tool's window still gets the message, so relaying does not change how it behaves.
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void Subclass(HWND tip, const Tool& t) {
  // Setting the same procedure and id again on a window adds no second entry, so several tools of
  // one window share a single subclass.
  if (t.flags & TTF_SUBCLASS) SetWindowSubclass(ToolWindow(t), &RelaySubclassProc, reinterpret_cast<UINT_PTR>(tip), 0);
}

// The subclass goes when no remaining tool of the window asks for it.
void Unsubclass(HWND tip, const ToolTip& state, const Tool& t) {
  if (!(t.flags & TTF_SUBCLASS)) return;
  const HWND window = ToolWindow(t);
  // The caller must already have erased or overwritten the tool in the list. Otherwise the loop
  // would find the tool itself and the subclass would stay.
  for (const Tool& o : state.tools)
    if ((o.flags & TTF_SUBCLASS) && ToolWindow(o) == window) return;
  // The tool's window may have been destroyed before the tool was removed.
  if (IsWindow(window)) RemoveWindowSubclass(window, &RelaySubclassProc, reinterpret_cast<UINT_PTR>(tip));
}

void Paint(HWND hwnd, HDC given) {
  PAINTSTRUCT ps{};
  HDC dc = given ? given : BeginPaint(hwnd, &ps);
  auto tip = TipOf(hwnd);
  if (dc && tip) {
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH bk = CreateSolidBrush(tip->bk);
    FillRect(dc, &r, bk);
    DeleteObject(bk);
    HBRUSH frame = CreateSolidBrush(tip->fg);
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    HGDIOBJ oldFont = SelectObject(dc, TipFont());
    SetTextColor(dc, tip->fg);
    SetBkMode(dc, TRANSPARENT);
    // Mirrors the padding and margins that BubbleSize added around the text.
    RECT text{r.left + kPaddingX + tip->margin.left, r.top + kPaddingY + tip->margin.top,
              r.right - kPaddingX - tip->margin.right, r.bottom - kPaddingY - tip->margin.bottom};
    if (!tip->title.empty()) {
      SIZE t{};
      GetTextExtentPoint32W(dc, tip->title.c_str(), static_cast<int>(tip->title.size()), &t);
      TextOutW(dc, text.left, text.top, tip->title.c_str(), static_cast<int>(tip->title.size()));
      text.top += t.cy;
    }
    // Wrapping follows the same rule as in BubbleSize, so the lines break as they were measured.
    UINT format = DT_NOPREFIX | (tip->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc, tip->shownText.c_str(), static_cast<int>(tip->shownText.size()), &text, format);
    SelectObject(dc, oldFont);
  }
  if (!given) EndPaint(hwnd, &ps);
}

// The timers that show and hide the tip, turning it on and off, and the delays.
LRESULT TimingMessage(HWND hwnd, const std::shared_ptr<ToolTip>& tip, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      if (wParam == kInitialTimer) {
        // Timers repeat until they are killed, and this one is meant to fire once per hover.
        KillTimer(hwnd, kInitialTimer);
        if (tip->active && tip->hover >= 0) Show(hwnd, tip->hover, false);
        return 0;
      }
      if (wParam == kAutoPopTimer) {
        if (!tip->tracking) Hide(hwnd, *tip);
        return 0;
      }
      // Timers with other ids are left to the default procedure.
      break;
    case TTM_ACTIVATE:
      tip->active = wParam != 0;
      if (!tip->active) {
        KillTimer(hwnd, kInitialTimer);
        // Switching off also ends a tracked tip, unlike the auto-pop timer and clicks.
        Hide(hwnd, *tip);
      }
      return 0;
    case TTM_SETDELAYTIME: {
      // The low word is read as signed, so -1 arrives as 0xFFFF and asks for the default. The
      // largest delay that can be given is therefore 32767.
      const int value = static_cast<short>(LOWORD(lParam));
      const int initial = value < 0 ? static_cast<int>(GetDoubleClickTime()) : value;
      switch (wParam) {
        case TTDT_AUTOMATIC:
          // The three delays keep a fixed ratio: an initial delay of 500 sets auto-pop to 5000 and
          // reshow to 100. The single settings below use the same factors when the value is
          // negative.
          tip->delays[TTDT_INITIAL] = initial;
          tip->delays[TTDT_AUTOPOP] = initial * 10;
          tip->delays[TTDT_RESHOW] = initial / 5;
          break;
        case TTDT_INITIAL: tip->delays[TTDT_INITIAL] = initial; break;
        case TTDT_AUTOPOP: tip->delays[TTDT_AUTOPOP] = value < 0 ? initial * 10 : value; break;
        case TTDT_RESHOW: tip->delays[TTDT_RESHOW] = value < 0 ? initial / 5 : value; break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wParam) {
        case TTDT_INITIAL:
        case TTDT_AUTOPOP:
        case TTDT_RESHOW: return tip->delays[wParam];
        // No automatic value is stored; the initial delay, from which the other two are derived,
        // stands for it.
        case TTDT_AUTOMATIC: return tip->delays[TTDT_INITIAL];
        default: return 0;
      }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Adding, removing and changing tools.
LRESULT ToolChangeMessage(HWND hwnd, const std::shared_ptr<ToolTip>& tip, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
  switch (msg) {
    case TTM_ADDTOOLW: {
      if (!RecordValid(ti)) return FALSE;
      Tool t;
      Fill(t, ti);
      tip->tools.push_back(t);
      Subclass(hwnd, t);
      return TRUE;
    }
    case TTM_DELTOOLW: {
      const int i = FindTool(*tip, ti);
      if (i < 0) return 0;
      // Hidden while the index is still valid, so the owner gets TTN_POP for the right tool.
      if (tip->current == i) Hide(hwnd, *tip);
      const Tool t = tip->tools[i];
      tip->tools.erase(tip->tools.begin() + i);
      // Later tools move down by one. After deleting tool 1, a hover of 3 becomes 2, a hover of 1
      // becomes -1 and a hover of 0 stays.
      auto shift = [i](int& index) { index = index == i ? -1 : (index > i ? index - 1 : index); };
      shift(tip->current);
      shift(tip->hover);
      // Runs after the erase, as Unsubclass searches the tools that remain.
      Unsubclass(hwnd, *tip, t);
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      const int i = FindTool(*tip, ti);
      if (i >= 0) tip->tools[i].rect = ti->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      const int i = FindTool(*tip, ti);
      if (i < 0) return 0;
      SetText(tip->tools[i], ti->lpszText, ti->hinst);
      // A tip on screen takes the new text at once; for a callback text this asks the owner now.
      if (tip->current == i) {
        tip->shownText = TextOfTool(hwnd, *tip, i);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_SETTOOLINFOW: {
      const int i = FindTool(*tip, ti);
      if (i < 0) return 0;
      // The old flags and window are needed after the overwrite, to release a subclass that the
      // new settings may no longer want.
      const Tool old = tip->tools[i];
      Fill(tip->tools[i], ti);
      // Released before the new one is set, and with the list already updated: if the tool keeps
      // its window and flag, it finds itself there and the subclass stays.
      Unsubclass(hwnd, *tip, old);
      Subclass(hwnd, tip->tools[i]);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// What the tool tip tells about its tools.
LRESULT ToolQueryMessage(HWND hwnd, const std::shared_ptr<ToolTip>& tip, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
  switch (msg) {
    case TTM_GETTOOLINFOW: {
      const int i = FindTool(*tip, ti);
      if (i < 0) return FALSE;
      CopyOut(tip->tools[i], ti, TOOLTIP_TEXT_RECORD_CHARS);
      return TRUE;
    }
    case TTM_ENUMTOOLSW:
      // Callers can enumerate by counting wParam up from 0 until the answer is FALSE.
      if (!RecordValid(ti) || wParam >= tip->tools.size()) return FALSE;
      CopyOut(tip->tools[wParam], ti, TOOLTIP_TEXT_RECORD_CHARS);
      return TRUE;
    case TTM_GETCURRENTTOOLW:
      if (tip->current < 0) return FALSE;
      // With no record given, the message just asks whether a tip is showing.
      if (!lParam) return TRUE;
      if (!RecordValid(ti)) return FALSE;
      CopyOut(tip->tools[tip->current], ti, TOOLTIP_TEXT_RECORD_CHARS);
      return TRUE;
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tip->tools.size());
    case TTM_GETTEXTW: {
      if (!RecordValid(ti) || !ti->lpszText || ti->lpszText == LPSTR_TEXTCALLBACKW) return 0;
      const int i = FindTool(*tip, ti);
      // A wParam of 0 means the default capacity, so capacity is at least 1 and the subtraction
      // below cannot wrap around.
      const std::size_t capacity = wParam ? wParam : TOOLTIP_TEXT_RECORD_CHARS;
      // An unknown tool yields an empty string in the caller's buffer, and a callback tool asks
      // its owner first.
      std::u16string text = i >= 0 ? TextOfTool(hwnd, *tip, i) : std::u16string();
      const std::size_t n = std::min(text.size(), capacity - 1);
      std::copy_n(text.data(), n, ti->lpszText);
      ti->lpszText[n] = 0;
      return 0;
    }
    case TTM_HITTESTW: {
      auto* hit = reinterpret_cast<TTHITTESTINFOW*>(lParam);
      if (!hit) return FALSE;
      const int i = ToolAt(*tip, hit->hwnd, hit->pt);
      if (i < 0) return FALSE;
      // The tool's data is filled in only when the caller has set cbSize; the hit itself is
      // reported either way.
      if (hit->ti.cbSize >= TTTOOLINFOW_V1_SIZE) CopyOut(tip->tools[i], &hit->ti, TOOLTIP_TEXT_RECORD_CHARS);
      return TRUE;
    }
    case TTM_WINDOWFROMPOINT: {
      const auto* pt = reinterpret_cast<const POINT*>(lParam);
      return pt ? reinterpret_cast<LRESULT>(WindowFromPoint(*pt)) : 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Mouse messages relayed from the tools, tracking, and showing or hiding the tip on request.
LRESULT ShowingMessage(HWND hwnd, const std::shared_ptr<ToolTip>& tip, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
  switch (msg) {
    case TTM_RELAYEVENT:
      if (lParam) Relay(hwnd, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_TRACKACTIVATE: {
      const int i = FindTool(*tip, ti);
      if (i < 0) return 0;
      if (wParam) {
        // Only a tool with TTF_TRACK can be tracked. Switching off below works only for the tool
        // whose tip is showing.
        if (tip->tools[i].flags & TTF_TRACK) Show(hwnd, i, true);
      } else if (tip->current == i) {
        Hide(hwnd, *tip);
      }
      return 0;
    }
    case TTM_TRACKPOSITION:
      // The position is remembered even when no tip is tracked, and Show uses it at the next
      // activation. A tracked tip that is already visible moves at once.
      tip->trackPos = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (tip->current >= 0 && tip->tracking)
        SetWindowPos(hwnd, nullptr, tip->trackPos.x, tip->trackPos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case TTM_POP:
      KillTimer(hwnd, kInitialTimer);
      Hide(hwnd, *tip);
      return 0;
    case TTM_POPUP: {
      POINT pt{};
      GetCursorPos(&pt);
      tip->lastMouse = pt;
      int at = tip->hover;
      // Without a known hover tool the cursor position is tried against each tool's window in
      // turn, converted to that window's client coordinates, until one matches.
      if (at < 0) {
        for (std::size_t i = 0; i < tip->tools.size() && at < 0; ++i) {
          POINT c = pt;
          ScreenToClient(ToolWindow(tip->tools[i]), &c);
          at = ToolAt(*tip, ToolWindow(tip->tools[i]), c);
        }
      }
      if (at >= 0) Show(hwnd, at, false);
      return 0;
    }
    case TTM_UPDATE:
      if (tip->current >= 0) {
        tip->shownText = TextOfTool(hwnd, *tip, tip->current);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The bubble's colours, width, margins, title and theme, and its size.
LRESULT AppearanceMessage(HWND hwnd, const std::shared_ptr<ToolTip>& tip, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
  switch (msg) {
    case TTM_SETTIPBKCOLOR:
      tip->bk = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      tip->fg = static_cast<COLORREF>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TTM_GETTIPBKCOLOR: return tip->bk;
    case TTM_GETTIPTEXTCOLOR: return tip->fg;
    // Returns the previous width. The new one counts from the next measurement and drawing on; no
    // repaint is requested here.
    case TTM_SETMAXTIPWIDTH: return std::exchange(tip->maxWidth, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH: return tip->maxWidth;
    case TTM_SETMARGIN:
      if (lParam) tip->margin = *reinterpret_cast<const RECT*>(lParam);
      return 0;
    case TTM_GETMARGIN:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = tip->margin;
      return 0;
    case TTM_GETBUBBLESIZE: {
      const int i = FindTool(*tip, ti);
      if (i < 0) return 0;
      SIZE s = BubbleSize(hwnd, *tip, TextOfTool(hwnd, *tip, i));
      return MAKELONG(s.cx, s.cy);
    }
    case TTM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      const int dl = kPaddingX + tip->margin.left, dr = kPaddingX + tip->margin.right;
      const int dt = kPaddingY + tip->margin.top, db = kPaddingY + tip->margin.bottom;
      // A nonzero wParam turns a text rectangle into the window rectangle around it, and zero does
      // the reverse. Without margins, 0, 0, 60, 13 grows to -3, -2, 63, 15, and the reverse call
      // restores it.
      const int sign = wParam ? 1 : -1;
      r->left -= sign * dl;
      r->top -= sign * dt;
      r->right += sign * dr;
      r->bottom += sign * db;
      return TRUE;
    }
    case TTM_SETTITLEW:
      tip->titleIcon = static_cast<UINT>(wParam);
      tip->title = CopyText(reinterpret_cast<LPCWSTR>(lParam));
      return TRUE;
    case TTM_GETTITLE: {
      auto* t = reinterpret_cast<TTGETTITLE*>(lParam);
      if (!t) return 0;
      t->uTitleBitmap = tip->titleIcon;
      // cch counts the terminator, so a zero capacity has to be excluded before 1 is subtracted.
      if (t->pszTitle && t->cch > 0) {
        const std::size_t n = std::min<std::size_t>(tip->title.size(), t->cch - 1);
        std::copy_n(tip->title.data(), n, t->pszTitle);
        t->pszTitle[n] = 0;
      }
      return 0;
    }
    case TTM_SETWINDOWTHEME:
      tip->theme = CopyText(reinterpret_cast<LPCWSTR>(lParam));
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT ToolTipMessage(HWND hwnd, const std::shared_ptr<ToolTip>& tip, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      // Set while the window is being created, so TTM_* messages sent afterwards override these
      // defaults.
      tip->bk = GetSysColor(COLOR_INFOBK);
      tip->fg = GetSysColor(COLOR_INFOTEXT);
      const int initial = static_cast<int>(GetDoubleClickTime());
      tip->delays[TTDT_INITIAL] = initial;
      tip->delays[TTDT_AUTOPOP] = initial * 10;
      tip->delays[TTDT_RESHOW] = initial / 5;
      // A tool tip is always a hidden pop-up tool window of its own.
      SetWindowLongPtrW(hwnd, GWL_STYLE, (GetWindowLongPtrW(hwnd, GWL_STYLE) & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP);
      SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
      break;
    }
    case WM_NCDESTROY: {
      // The relay procedure must not outlive the window it sends to. Every subclassing tool is
      // going, so there is no need to look for others that share a window, as Unsubclass does.
      for (const Tool& t : tip->tools) {
        if ((t.flags & TTF_SUBCLASS) && IsWindow(ToolWindow(t)))
          RemoveWindowSubclass(ToolWindow(t), &RelaySubclassProc, reinterpret_cast<UINT_PTR>(hwnd));
      }
      break;
    }
    case WM_PAINT: Paint(hwnd, reinterpret_cast<HDC>(wParam)); return 0;
    // Paint fills the whole client area, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return -1;  // HTTRANSPARENT: the mouse goes to what lies below
    case WM_TIMER:
    case TTM_ACTIVATE:
    case TTM_SETDELAYTIME:
    case TTM_GETDELAYTIME: return TimingMessage(hwnd, tip, msg, wParam, lParam);
    case TTM_ADDTOOLW:
    case TTM_DELTOOLW:
    case TTM_NEWTOOLRECTW:
    case TTM_UPDATETIPTEXTW:
    case TTM_SETTOOLINFOW: return ToolChangeMessage(hwnd, tip, msg, wParam, lParam);
    case TTM_GETTOOLINFOW:
    case TTM_ENUMTOOLSW:
    case TTM_GETCURRENTTOOLW:
    case TTM_GETTOOLCOUNT:
    case TTM_GETTEXTW:
    case TTM_HITTESTW:
    case TTM_WINDOWFROMPOINT: return ToolQueryMessage(hwnd, tip, msg, wParam, lParam);
    case TTM_RELAYEVENT:
    case TTM_TRACKACTIVATE:
    case TTM_TRACKPOSITION:
    case TTM_POP:
    case TTM_POPUP:
    case TTM_UPDATE: return ShowingMessage(hwnd, tip, msg, wParam, lParam);
    case TTM_SETTIPBKCOLOR:
    case TTM_SETTIPTEXTCOLOR:
    case TTM_GETTIPBKCOLOR:
    case TTM_GETTIPTEXTCOLOR:
    case TTM_SETMAXTIPWIDTH:
    case TTM_GETMAXTIPWIDTH:
    case TTM_SETMARGIN:
    case TTM_GETMARGIN:
    case TTM_GETBUBBLESIZE:
    case TTM_ADJUSTRECT:
    case TTM_SETTITLEW:
    case TTM_GETTITLE:
    case TTM_SETWINDOWTHEME: return AppearanceMessage(hwnd, tip, msg, wParam, lParam);
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Registers the model during static initialization, with ToolTip as the per-window state and
// ToolTipMessage as its handler.
const bool g_toolTipInstalled = InstallControlModel(TOOLTIPS_CLASSW, &ModelProc<ToolTip, &ToolTipMessage>);

}  // namespace
}  // namespace tw::user
