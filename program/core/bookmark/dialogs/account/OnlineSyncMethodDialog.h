// The first synchronisation method dialog: how the first sync of an account treats the
// bookmarks of the server and of this computer. It only answers the chosen value (0 merge,
// 1 the server's, 2 this computer's); its callers store it. Lives on its caller's stack for one
// modal run on the UI thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "DialogFrame.h"

namespace bookmark_dialogs {

class OnlineSyncMethodDialog {
 public:
  static constexpr int kIcon = 1116;
  static constexpr int kHeading = 1035;
  static constexpr int kGroup = 1002;
  static constexpr int kExplanation = 1003;
  static constexpr int kChoices = 1001;

  OnlineSyncMethodDialog();
  ~OnlineSyncMethodDialog();
  OnlineSyncMethodDialog(const OnlineSyncMethodDialog&) = delete;
  OnlineSyncMethodDialog& operator=(const OnlineSyncMethodDialog&) = delete;

  INT_PTR DoModal(HWND owner);
  // The value of the choice selected when the dialog closed.
  int result() const { return result_; }

 private:
  friend struct DialogHost;
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnInitDialog(HWND window);
  void End(int code);

  DialogFrame frame_{0.23, FrameColours::kWindowStyle};
  std::vector<std::pair<int, std::u16string>> choices_;
  HICON icon_ = nullptr;
  int result_ = 0;
};

// The setting text of a method value ("auto" for any value but 1 and 2), and the sync method
// number that BookmarkManagerV3::StartSync takes for a method text ("server" 3, "client" 2, any
// other 1).
const char16_t* SyncMethodText(int value);
int SyncMethodNumber(const std::u16string& text);

}  // namespace bookmark_dialogs
