// The dialog that creates a label or changes one: its name, its colour and its label group.
// Made by the BookmarkDialog plug-in for one modal run on the UI thread; it records its changes
// in the store without committing them.
#pragma once

#include <string>
#include <vector>

#include "SkinImages.h"
#include "platform/user.h"

namespace bookmark_dialogs {

class EditLabelDialog {
 public:
  static constexpr int kName = 1001, kColor = 1015, kGroup = 1016;

  EditLabelDialog(std::u16string labelId, std::u16string presetGroupId)
      : labelId_(std::move(labelId)), presetGroupId_(std::move(presetGroupId)) {}
  INT_PTR DoModal(HWND owner);

 private:
  friend struct DialogHost;
  INT_PTR OnInitDialog(HWND window);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void FillBoxes();
  void FillGroups();
  // False, after telling the user why, when the name cannot be taken.
  bool CheckName(const std::u16string& name);
  void OnOk();

  HWND window_ = nullptr;
  std::u16string labelId_, presetGroupId_;
  std::vector<std::u16string> groupIds_;
  std::u16string initialName_, initialGroup_;
  long long initialColor_ = 0;
  int preselected_ = 0;
  ImageListHolder colours_;  // the colour box's images, by colour number
};

}  // namespace bookmark_dialogs
