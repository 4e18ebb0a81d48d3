// UserAgentDialog: the modal dialog in which the user names a user agent and writes its text,
// in two modes: adding (the add button) and editing (edit or delete). Built in memory for each
// showing; the texts it was opened with are replaced by those it ends with. UI thread.
#pragma once

#include <string>

#include "platform/atl/dialog.h"
#include "platform/user.h"

namespace portal_field {

class UserAgentDialog {
 public:
  enum Result : INT_PTR { kAdded = 0, kEdited = 1, kDeleted = 2, kCancelled = 3 };
  static constexpr WORD kNameId = 1003, kTextId = 1004, kAddId = 1000, kEditId = 1001, kDeleteId = 1002;

  UserAgentDialog(bool editing, std::u16string name, std::u16string text)
      : editing_(editing), name_(std::move(name)), text_(std::move(text)) {}

  INT_PTR DoModal(HWND parent);
  const std::u16string& Name() const { return name_; }
  const std::u16string& Text() const { return text_; }

 private:
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  bool OnCommand(HWND dialog, WORD id, WORD code);
  void BuildTemplate();

  bool editing_;
  std::u16string name_, text_;
  HWND parent_ = nullptr;
  WTL::CMemDlgTemplate template_;
};

}  // namespace portal_field
