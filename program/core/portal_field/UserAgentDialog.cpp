/*
 * Shows a modal form for a name and a text and reports which button closed it. DoModal builds the
 * template for the current mode and passes the object along; DialogProc stores that pointer at
 * WM_INITDIALOG and routes later commands to OnCommand. name_ and text_ fill the fields at the
 * start and are overwritten only when the user adds or edits, so after deleting or cancelling they
 * still hold the opening values.
 */
#include "UserAgentDialog.h"

#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowTexts.h"

namespace portal_field {
namespace {

// The buffer has one more unit for the terminator, which the second resize drops again: "abc"
// gives a length of 3, a buffer of 4 and a result of 3.
std::u16string TextOf(HWND window) {
  std::u16string text(std::size_t(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}

}  // namespace

void UserAgentDialog::BuildTemplate() {
  using T = WTL::CMemDlgTemplate;
  const bool newer = IsOsVersionAtLeast(6, 0, 0);
  // The template is a member, so a second DoModal on the same object has to drop the earlier one
  // first.
  template_.Reset();
  template_.Create(false, u"ユーザーエージェント文字列", 0, 0, 261, 87,
                   WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, newer ? u"Segoe UI" : u"Tahoma",
                   newer ? 9 : 8, 400);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  template_.AddStdControl(T::CTRL_STATIC, WORD(-1), 6, 5, 47, 8, child | WS_GROUP, 0, u"名前(&N):");
  template_.AddStdControl(T::CTRL_STATIC, WORD(-1), 6, 20, 128, 8, child | WS_GROUP, 0, u"ユーザーエージェント文字列(&U):");
  template_.AddStdControl(T::CTRL_EDIT, kNameId, 53, 3, 204, 12, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, u"");
  template_.AddStdControl(T::CTRL_EDIT, kTextId, 6, 32, 251, 33, child | WS_BORDER | WS_TABSTOP | ES_MULTILINE, 0, u"");
  if (!editing_) {
    template_.AddStdControl(T::CTRL_BUTTON, kAddId, 131, 69, 60, 14, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"追加(&A)");
  } else {
    template_.AddStdControl(T::CTRL_BUTTON, kDeleteId, 6, 69, 60, 14, child | WS_TABSTOP, 0, u"削除(&D)");
    template_.AddStdControl(T::CTRL_BUTTON, kEditId, 131, 69, 60, 14, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"編集(&E)");
  }
  template_.AddStdControl(T::CTRL_BUTTON, IDCANCEL, 197, 69, 60, 14, child | WS_TABSTOP, 0, u"キャンセル");
}

INT_PTR UserAgentDialog::DoModal(HWND parent) {
  BuildTemplate();
  parent_ = parent;
  return DialogBoxIndirectParamW(nullptr, template_.GetTemplatePtr(), parent, &UserAgentDialog::DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

INT_PTR UserAgentDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    reinterpret_cast<UserAgentDialog*>(lParam)->OnInitDialog(dialog);
    return FALSE;  // the focus is placed by OnInitDialog
  }
  auto* box = reinterpret_cast<UserAgentDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages that come before WM_INITDIALOG find no pointer yet and get the default handling.
  if (!box || message != WM_COMMAND) return FALSE;
  return box->OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
}

void UserAgentDialog::OnInitDialog(HWND dialog) {
  TranslateWindowTexts(nullptr, dialog, false);
  RECT box{}, around{};
  GetWindowRect(dialog, &box);
  // Without a usable parent the dialog is centred on itself and stays put. With a parent from 100
  // to 900 and a dialog 300 wide, the left edge becomes 100 + (800 - 300) / 2 = 350.
  if (!parent_ || !GetWindowRect(parent_, &around)) around = box;
  const int width = box.right - box.left, height = box.bottom - box.top;
  SetWindowPos(dialog, nullptr, around.left + (around.right - around.left - width) / 2,
               around.top + (around.bottom - around.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetDlgItemTextW(dialog, kNameId, name_.c_str());
  HWND text = GetDlgItem(dialog, kTextId);
  SetWindowTextW(text, text_.c_str());
  if (!text_.empty()) {
    SetFocus(text);
    SendMessageW(text, EM_SETSEL, 0, -1);
    SendMessageW(text, EM_SCROLLCARET, 0, 0);
  }
  // Set by hand, since a multi-line edit sends no EN_CHANGE for text placed with SetWindowTextW;
  // from here on OnCommand keeps the button in step with the typing.
  EnableWindow(GetDlgItem(dialog, editing_ ? kEditId : kAddId), text_.empty() ? FALSE : TRUE);
}

bool UserAgentDialog::OnCommand(HWND dialog, WORD id, WORD code) {
  if (id == kTextId && code == EN_CHANGE) {
    EnableWindow(GetDlgItem(dialog, editing_ ? kEditId : kAddId),
                 GetWindowTextLengthW(GetDlgItem(dialog, kTextId)) > 0 ? TRUE : FALSE);
    return true;
  }
  if (code != BN_CLICKED) return false;
  switch (id) {
    case kAddId:
    case kEditId: {
      // A user agent needs its text; the name may stay empty.
      const std::u16string text = TextOf(GetDlgItem(dialog, kTextId));
      // Empty text keeps the dialog open and leaves name_ and text_ untouched, as both are
      // assigned after this test.
      if (text.empty()) return true;
      name_ = TextOf(GetDlgItem(dialog, kNameId));
      text_ = text;
      EndDialog(dialog, id == kAddId ? kAdded : kEdited);
      return true;
    }
    case kDeleteId:
      EndDialog(dialog, kDeleted);
      return true;
    case IDCANCEL:
      EndDialog(dialog, kCancelled);
      return true;
    default:
      return false;
  }
}

}  // namespace portal_field
