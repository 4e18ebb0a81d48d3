// The installer's progress window: a shaped, faded picture with the product logo, one line of
// text and an animated indicator. The caller's task runs on a thread of its own while the
// caller's UI thread waits in the modal window; the task changes the text as it goes. The
// window belongs to the UI thread; the text is handed over under a lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "installer/PendingChanges.h"
#include "runtime/InternalApi.h"
#include "platform/user.h"

class YLayeredProgressDialog;
using YLayeredProgressTask = bool (*)(int value, YLayeredProgressDialog* dialog, void* data, void* extra);

class OMBRIXLIB_INTERNAL_API YLayeredProgressDialog : public InstallerProgress {
 public:
  explicit YLayeredProgressDialog(HWND owner);
  ~YLayeredProgressDialog() override;
  YLayeredProgressDialog(const YLayeredProgressDialog&) = delete;
  YLayeredProgressDialog& operator=(const YLayeredProgressDialog&) = delete;

  void SetTask(int value, YLayeredProgressTask task, void* data, void* extra);
  // 1 when the task succeeded, 2 when it failed or there was none.
  INT_PTR Run();

  // Any thread.
  void SetTitle(const std::u16string& text) override;
  void SetFinalMessage(const std::u16string& text) override;
  void SetPercentage(int) override {}
  void Hide() override;

  // The text the window shows; any thread.
  std::u16string Text() const;
  HWND window() const { return window_; }
  // The frames the indicator has shown.
  unsigned frames() const { return frames_; }

 private:
  static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static DWORD TaskThread(void* self);
  static void OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
  void OnInitDialog();
  void DrawFrame(bool indicator);
  void SetAlpha(BYTE alpha);
  void FadeIn();
  void FadeOut();

  HWND owner_;
  HWND window_ = nullptr;
  int value_ = 0;
  YLayeredProgressTask task_ = nullptr;
  void* data_ = nullptr;
  void* extra_ = nullptr;
  bool animating_ = false;
  bool visible_ = false;
  unsigned frames_ = 0;
  int width_ = 0;
  int height_ = 0;
  struct Pictures;
  std::unique_ptr<Pictures> pictures_;
  mutable std::mutex lock_;
  std::u16string text_;
};

// Runs an installer task behind the progress window; false when it failed.
OMBRIXLIB_INTERNAL_API bool RunWithProgress(HWND owner, bool (*task)(InstallerProgress& progress, void* data),
                                            void* data);
