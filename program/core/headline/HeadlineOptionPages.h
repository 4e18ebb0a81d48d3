// The feed reader sheet's five pages: each a table of its controls (their place in the page's
// template, placeholder caption, text and the setting each edits) with its enabling rules, and
// the page object that fills the controls on its first showing and saves them when the sheet
// is confirmed. UI thread only; a page object lives for one run of the sheet.
#pragma once

#include <memory>
#include <vector>

#include "platform/atl/dialog.h"
#include "platform/commctrl/propsheet.h"

namespace headline {

enum class PageKind { kFeed, kArticle, kColorLabel, kRefresh, kExtension };
constexpr int kPageCount = 5;

class HeadlineOptionPage {
 public:
  explicit HeadlineOptionPage(PageKind kind);
  HeadlineOptionPage(const HeadlineOptionPage&) = delete;
  HeadlineOptionPage& operator=(const HeadlineOptionPage&) = delete;

  // The record the sheet is given for this page: its template, translated tab title and
  // procedure. Valid while the page lives.
  PROPSHEETPAGEW Record();
  HWND Window() const { return window_; }

 private:
  static INT_PTR Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  void Activate();
  void SetTexts();
  void Load();
  bool Save();
  void UpdateEnabling();
  void Command(WORD id, WORD code);
  void RestoreDefaultLabels();
  void TakeSystemProxy();

  PageKind kind_;
  HWND window_ = nullptr;
  bool firstActivation_ = true;
  std::u16string title_;
  WTL::CMemDlgTemplate template_;
};

}  // namespace headline
