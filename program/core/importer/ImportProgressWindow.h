// The window that covers the import wizard while an import runs: one icon per chosen stage with
// its state, a line naming the running stage, a progress bar and a cancel button, painted from
// the skin's pictures. The run's worker never touches it: the wizard advances it on the UI
// thread as each stage ends, and the run reads the cancel through its own flag. UI thread.
#pragma once

#include <functional>
#include <string>

#include "SkinPictures.h"
#include "platform/user.h"

namespace importer {

class ImportExecuteWindow {
 public:
  ImportExecuteWindow() = default;
  ~ImportExecuteWindow();
  ImportExecuteWindow(const ImportExecuteWindow&) = delete;
  ImportExecuteWindow& operator=(const ImportExecuteWindow&) = delete;

  // Borrowed; the footer font, one DIP smaller than the dialog font, is the window's own.
  void SetFonts(HFONT dialogFont, HFONT boldFont);
  void SetStages(bool bookmarks, bool history, bool other);
  bool Create(HWND parent, const RECT& screen, DWORD style, DWORD exStyle);
  // The user pressed and released the cancel button; called once.
  void OnCancel(std::function<void()> cancelled) { onCancel_ = std::move(cancelled); }

  void AdvanceStage();
  bool IsCancelled() const { return cancelled_; }
  int completed() const { return completed_; }
  HWND window() const { return window_; }

 private:
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc, const RECT& client);
  // The stage's running text, for the stage at that position in the row.
  std::u16string StageText(int index) const;
  const DibImage* StagePicture(int stage, int index) const;

  HWND window_ = nullptr;
  bool bookmarks_ = false, history_ = false, other_ = false;
  int total_ = 0;
  int completed_ = 0;
  bool cancelled_ = false;
  bool pressed_ = false;
  RECT cancelButton_{};
  HFONT dialogFont_ = nullptr, boldFont_ = nullptr, footerFont_ = nullptr;
  std::function<void()> onCancel_;
  mutable SkinPictures pictures_;
};

}  // namespace importer
