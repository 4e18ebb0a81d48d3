/*
 * Wraps a platform edit control used as a cell editor and keeps its text and caret in step with
 * input-method composition. The constructor makes the control and puts Proc in front of its own
 * procedure; Proc finds the object through the window's user data and passes each message to
 * Handle. Handle offers it to OnMessage, then to the composition methods, then to the edit itself,
 * and compares the text afterwards to raise OnChange. A composition is held as the text ahead of
 * it, the composed string and the text behind it, so StartComposition must have split the text
 * before UpdateComposition can rebuild it.
 */
#include "editor/InplaceCompositeEditor.h"

#include <algorithm>
#include <vector>

#include "framework/Application.h"
#include "framework/WindowUtilities.h"
#include "platform/gdi.h"
#include "platform/user/edit_listbox.h"
#include "platform/user/imm.h"

namespace {

// The window's input context for one call, released again on every way out.
class TInputContext {
 public:
  explicit TInputContext(HWND window) : FWindow(window), FContext(ImmGetContext(window)) {}
  ~TInputContext() {
    if (FContext) ImmReleaseContext(FWindow, FContext);
  }
  // A copy would release the same input context twice.
  TInputContext(const TInputContext&) = delete;
  TInputContext& operator=(const TInputContext&) = delete;
  HIMC Get() const { return FContext; }

 private:
  HWND FWindow;
  HIMC FContext;
};

// The messages after which the edit's text may differ.
bool MayChangeText(UINT message) {
  switch (message) {
    case WM_CHAR: case WM_KEYDOWN: case WM_SETTEXT: case WM_PASTE: case WM_CUT: case WM_CLEAR: case WM_UNDO:
    // WM_KILLFOCUS must stay in this list: losing the focus can complete a composition, and Handle
    // reaches OnExit only for messages accepted here.
    case EM_UNDO: case EM_REPLACESEL: case WM_IME_COMPOSITION: case WM_KILLFOCUS: return true;
    default: return false;
  }
}

std::u16string WindowText(HWND window) {
  // One more than the length, for the terminator. The reported length may exceed the real one, so
  // the result is cut at the terminator, not at the buffer's end.
  std::vector<char16_t> text(std::size_t(GetWindowTextLengthW(window)) + 1);
  GetWindowTextW(window, text.data(), int(text.size()));
  return std::u16string(text.data());
}

}  // namespace

TInplaceCompositeEditor::TInplaceCompositeEditor(HWND parent, int id, bool multiLine, HFONT font)
    : FFont(font), FMultiLine(multiLine) {
  // Made hidden and with a token size; showing and placing it is left to the owner. Both styles
  // scroll sideways instead of wrapping, so a line ends only at a line break.
  DWORD style = WS_CHILD | WS_BORDER;
  style |= multiLine ? ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
  FWindow = CreateWindowExW(0, u"Edit", u"", style, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            nullptr, nullptr);
  if (!FWindow) return;
  if (FFont) SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  // What is being composed when the editor loses the focus is kept, not dropped.
  const LRESULT status = SendMessageW(FWindow, EM_GETIMESTATUS, EMSIS_COMPOSITIONSTRING, 0);
  SendMessageW(FWindow, EM_SETIMESTATUS, EMSIS_COMPOSITIONSTRING, status | EIMES_COMPLETECOMPSTRKILLFOCUS);
  // The object is stored before the procedure is replaced, because Proc gives messages to
  // DefWindowProcW while the pointer is null.
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  FBaseProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
}

TInplaceCompositeEditor::~TInplaceCompositeEditor() {
  if (!FWindow) return;
  // Cleared first, so that the messages sent during DestroyWindow no longer reach an object being
  // destroyed.
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
  DestroyWindow(FWindow);
}

std::u16string TInplaceCompositeEditor::Text() const { return FWindow ? WindowText(FWindow) : std::u16string(); }

LRESULT TInplaceCompositeEditor::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TInplaceCompositeEditor*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT answer = 0;
  // Read before Handle runs, since a handler may end the edit. It serves the message when Handle
  // did not get to its end and done is still false.
  const WNDPROC base = self->FBaseProc;
  bool done = false;
  CallAtModuleBoundary([&] {
    answer = self->Handle(message, wParam, lParam);
    done = true;
  });
  return done ? answer : CallWindowProcW(base, window, message, wParam, lParam);
}

LRESULT TInplaceCompositeEditor::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  // Each handler is called through a copy: it may end the edit and drop the handlers it runs in.
  if (auto onMessage = OnMessage; onMessage && onMessage(message, wParam, lParam, &answer)) return answer;
  switch (message) {
    case WM_IME_STARTCOMPOSITION: StartComposition(); break;
    case WM_IME_ENDCOMPOSITION: EndComposition(); break;
    case WM_IME_COMPOSITION:
      // True means the new text is already in place, so the edit must not insert the result a
      // second time.
      if (UpdateComposition(lParam)) return 0;
      break;
    default: break;
  }
  answer = CallWindowProcW(FBaseProc, FWindow, message, wParam, lParam);
  if (!MayChangeText(message) || !IsWindow(FWindow)) return answer;
  // A change of the text is told once the edit has made it, whatever made it.
  if (std::u16string text = WindowText(FWindow); text != FLastText) {
    // Stored before the handler is called, so that messages the handler causes do not tell the
    // same change again.
    FLastText = std::move(text);
    if (auto onChange = OnChange) onChange();
  }
  // Comes after the change above, so the final text has been told before the exit.
  if (message == WM_KILLFOCUS)
    if (auto onExit = OnExit) onExit();
  return answer;
}

// Splits the text around the selection, which the composition replaces. With "abcdef" and 2 to 4
// selected, the text ahead is "ab", the text behind is "ef", the start is 2 and the length 2.
void TInplaceCompositeEditor::StartComposition() {
  DWORD from = 0, to = 0;
  SendMessageW(FWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  const std::u16string text = Text();
  from = std::min<DWORD>(from, DWORD(text.size()));
  to = std::clamp<DWORD>(to, from, DWORD(text.size()));
  FInComposition = true;
  FCompositionSelStart = int(from);
  FCompositionSelLength = int(to - from);
  FCompositionAHeadString = text.substr(0, from);
  FCompositionString.clear();
  FCompositionTrailString = text.substr(to);
}

void TInplaceCompositeEditor::EndComposition() {
  FInComposition = false;
  FCompositionSelStart = FCompositionSelLength = -1;
  FCompositionAHeadString.clear();
  FCompositionString.clear();
  FCompositionTrailString.clear();
}

std::u16string TInplaceCompositeEditor::ReadComposition(DWORD index) const {
  TInputContext context(FWindow);
  if (!context.Get()) return {};
  // The first call asks for the size in bytes, without a terminator: 6 bytes make 3 characters.
  // Zero or a negative error code gives an empty string.
  const LONG bytes = ImmGetCompositionStringW(context.Get(), index, nullptr, 0);
  if (bytes <= 0) return {};
  std::u16string text(std::size_t(bytes) / sizeof(char16_t), u'\0');
  if (ImmGetCompositionStringW(context.Get(), index, text.data(), DWORD(bytes)) != bytes) return {};
  return text;
}

LONG TInplaceCompositeEditor::ReadCursor() const {
  TInputContext context(FWindow);
  return context.Get() ? ImmGetCompositionStringW(context.Get(), GCS_CURSORPOS, nullptr, 0) : -1;
}

// Setting the text sends WM_SETTEXT back through Proc, which is how OnChange hears of composed
// text. It also resets the caret, hence the selection is set afterwards.
void TInplaceCompositeEditor::SetTextAndCaret(const std::u16string& text, int caret) {
  SetWindowTextW(FWindow, text.c_str());
  SendMessageW(FWindow, EM_SETSEL, WPARAM(caret), LPARAM(caret));
  SendMessageW(FWindow, EM_SCROLLCARET, 0, 0);
}

bool TInplaceCompositeEditor::UpdateComposition(LPARAM flags) {
  if (!FInComposition) return false;
  const bool result = (flags & GCS_RESULTSTR) != 0, composition = (flags & GCS_COMPSTR) != 0;
  if (result && composition) {
    // A part committed while the composition goes on: it joins the text before the composition.
    FCompositionString = ReadComposition(GCS_RESULTSTR);
    SetTextAndCaret(FCompositionAHeadString + FCompositionString + FCompositionTrailString,
                    int((FCompositionAHeadString + FCompositionString).size()));
    // The committed part becomes fixed text: with "ab" ahead and "cd" committed, the text ahead
    // becomes "abcd" and the start moves from 2 to 4.
    FCompositionAHeadString += FCompositionString;
    FCompositionSelStart += int(FCompositionString.size());
    return true;
  }
  if (composition) {
    FCompositionString = ReadComposition(GCS_COMPSTR);
    // No window of the input method shows its cursor here, so the edit's own caret does.
    SetTextAndCaret(FCompositionAHeadString + FCompositionString + FCompositionTrailString, GetCaretPos());
    return false;
  }
  if (result) {
    FCompositionString = ReadComposition(GCS_RESULTSTR);
    SetTextAndCaret(FCompositionAHeadString + FCompositionString + FCompositionTrailString,
                    FCompositionSelStart + int(FCompositionString.size()));
    return true;
  }
  // No flags means the composition was cancelled: the text ahead and behind are joined, with the
  // caret between them.
  if (flags == 0) {
    FCompositionString.clear();
    SetTextAndCaret(FCompositionAHeadString + FCompositionTrailString, FCompositionSelStart);
  }
  return false;
}

// A character index into the whole text, unlike the platform function of this name. While
// composing, cursor 1 after "ab" gives 3; otherwise it is the selection's end.
int TInplaceCompositeEditor::GetCaretPos() const {
  if (FInComposition) {
    const LONG cursor = ReadCursor();
    if (cursor >= 0) return int(cursor) + int(FCompositionAHeadString.size());
  }
  DWORD from = 0, to = 0;
  SendMessageW(FWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return int(from + (to - from));
}

void TInplaceCompositeEditor::SetCompositionStringAndDone(const std::u16string& text) {
  TInputContext context(FWindow);
  if (!context.Get()) return;
  ImmSetCompositionStringW(context.Get(), SCS_SETSTR, const_cast<char16_t*>(text.c_str()),
                           DWORD(text.size() * sizeof(char16_t)), nullptr, 0);
  // Completing makes the input method commit the string, which then arrives as a result in
  // WM_IME_COMPOSITION. The length above is in bytes.
  ImmNotifyIME(context.Get(), NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
}

int TInplaceCompositeEditor::AdjustMultiLineHeight() const {
  // With a border of 1, a text height of 16 and three lines, the result is 6 + 48 = 54.
  const int border = GetSystemMetrics(SM_CYBORDER) * 6;
  const int lines = FMultiLine ? std::max(1, int(SendMessageW(FWindow, EM_GETLINECOUNT, 0, 0))) : 1;
  return border + lines * int(GetFontTextHeight(FFont));
}

int TInplaceCompositeEditor::TextWidth() const {
  const std::u16string text = Text();
  int widest = 0;
  // In "ab\r\ncde" the break is at 3 and the return before it is dropped, so "ab" is measured,
  // then "cde" from 4. Start then becomes 8, past the size of 7, and the loop ends; empty text
  // takes one pass.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::size_t lineEnd = end > start && text[end - 1] == u'\r' ? end - 1 : end;
    widest = std::max(widest, int(GetTextWidthInFont(FFont, text.substr(start, lineEnd - start))));
    start = end + 1;
  }
  return widest;
}
