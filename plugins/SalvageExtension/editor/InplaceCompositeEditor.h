// The edit control laid over a cell of the Bookmark Editor's list to change a title, an address
// or a comment. While an input method composes, the composition is part of the control's own
// text (the text before the composition point, the composition, the text after it), so every
// update of it is a text change that the list sizes the editor by, and the caret follows the
// input method's cursor. The comment column's editor has several lines and grows and shrinks
// with them. UI thread; owns its window.
#pragma once

#include <functional>
#include <string>

#include "platform/user.h"

class TInplaceCompositeEditor {
 public:
  // An edit child of `parent`, hidden until placed; a multi-line one takes Return as a line break
  // and does not wrap its lines.
  TInplaceCompositeEditor(HWND parent, int id, bool multiLine, HFONT font);
  ~TInplaceCompositeEditor();
  TInplaceCompositeEditor(const TInplaceCompositeEditor&) = delete;
  TInplaceCompositeEditor& operator=(const TInplaceCompositeEditor&) = delete;

  HWND Window() const { return FWindow; }
  bool MultiLine() const { return FMultiLine; }
  bool InComposition() const { return FInComposition; }
  const std::u16string& CompositionString() const { return FCompositionString; }
  std::u16string Text() const;
  // The input method's cursor inside the composition, counted from the text's start, while one
  // runs; otherwise the end of the selection.
  int GetCaretPos() const;
  // Makes `text` the input method's composition and has it committed.
  void SetCompositionStringAndDone(const std::u16string& text);
  // The height the text's lines take: the border and one font height a line.
  int AdjustMultiLineHeight() const;
  // The width of the text's widest line in the editor's font.
  int TextWidth() const;

  // Sees each message before the edit does; true swallows it with the answer given.
  std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer)> OnMessage;
  // The text changed, by typing, by the program or by the composition.
  std::function<void()> OnChange;
  // The editor lost the focus, after it committed what was being composed.
  std::function<void()> OnExit;

 private:
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void StartComposition();
  void EndComposition();
  // Shows the input method's news in the text; true when the edit must not see the message (a
  // committed result it would insert again).
  bool UpdateComposition(LPARAM flags);
  std::u16string ReadComposition(DWORD index) const;
  LONG ReadCursor() const;
  void SetTextAndCaret(const std::u16string& text, int caret);

  HWND FWindow = nullptr;
  WNDPROC FBaseProc = nullptr;
  HFONT FFont = nullptr;
  bool FMultiLine = false;
  std::u16string FLastText;  // to tell a change of the text from other messages
  bool FInComposition = false;
  int FCompositionSelStart = -1;
  int FCompositionSelLength = -1;
  std::u16string FCompositionAHeadString;
  std::u16string FCompositionString;
  std::u16string FCompositionTrailString;
};
