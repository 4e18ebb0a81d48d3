// Hints for rectangles that a window paints itself (links, icons): one tool-tip window of the
// common controls per parent window, with tools by caller-chosen ids, sent only their changes.
// UI thread (the parent window's).
#pragma once

#include <string>

#include "framework/SearchLists.h"
#include "platform/commctrl.h"
#include "platform/user.h"

struct TCustomControlToolTipItem {
  explicit TCustomControlToolTipItem(INT id) : Id(id) {}
  const INT Id;
  HWND Handle = nullptr;
  RECT ItemRect{};
  std::u16string HintText;
};

class TCustomControlToolTip {
 public:
  // `maxWidth` 0: tips of any width.
  TCustomControlToolTip(HWND parent, INT maxWidth);
  ~TCustomControlToolTip();
  TCustomControlToolTip(const TCustomControlToolTip&) = delete;
  TCustomControlToolTip& operator=(const TCustomControlToolTip&) = delete;

  // The tool-tip window, made on first use.
  HWND Handle();
  // Adds the tool, or sends what changed of a known one (text first, then rectangle). `window`
  // none: the parent window.
  void UpdateTool(INT id, const std::u16string& hintText, const RECT& rect, HWND window = nullptr);
  void DeleteTool(INT id);
  void DeleteToolFromIndex(int index);
  int FindTool(INT id) const;
  void ClearTools();
  int ToolCount() const { return items_.Count(); }
  const TCustomControlToolTipItem& Tool(int index) const { return *items_.Objects(index); }
  bool Active() const { return active_; }
  void SetActive(bool active);
  // Pops a shown tip and deactivates the window; Active stays.
  void DeActivate();
  INT CursorOffsetX = 0, CursorOffsetY = 0;

 private:
  TOOLINFOW InfoOf(INT id, HWND window) const;

  HWND handle_ = nullptr;
  HWND parent_;
  INT maxWidth_;
  bool active_ = false;
  TIntegerSearchList<TCustomControlToolTipItem> items_;
};
