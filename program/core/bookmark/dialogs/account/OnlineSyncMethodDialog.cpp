#include "OnlineSyncMethodDialog.h"

#include "DialogHost.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIGraphicResourceService.h"
#include "platform/user/edit_listbox.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "OnlineSyncMethodDialog.cpp", __LINE__)

constexpr char16_t kIconAddress[] = u"skin://widget/dialog/AddBookmark/Sync.ico";

HICON LoadSkinIcon() {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  ComPtr<YzIString> path;
  if (!resources || FAILED(resources->GetResourcePath(kIconAddress, path.Put(), 0)) || !path) return nullptr;
  const std::u16string file = GetStdStringFromInterface(path.Get(), {});
  if (file.empty()) return nullptr;
  return static_cast<HICON>(LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
}

}  // namespace

const char16_t* SyncMethodText(int value) { return value == 1 ? u"server" : value == 2 ? u"client" : u"auto"; }

int SyncMethodNumber(const std::u16string& text) { return text == u"server" ? 3 : text == u"client" ? 2 : 1; }

OnlineSyncMethodDialog::OnlineSyncMethodDialog()
    : choices_{{0, TR(u"すべてのブックマークをひとつにまとめる（推奨）")},
               {1, TR(u"サーバー上のブックマークのみを残して始める")},
               {2, TR(u"このコンピューターのブックマークのみを残して始める")}} {}

OnlineSyncMethodDialog::~OnlineSyncMethodDialog() {
  if (icon_) DestroyIcon(icon_);
}

INT_PTR OnlineSyncMethodDialog::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"Ombrix Pass Bookmark", 263, 130, kFramedModalStyle);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  t.AddStdControl(C::CTRL_STATIC, kIcon, 12, 10, 20, 20, child | SS_ICON, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, kHeading, 40, 14, 210, 12, child, 0, u"ブックマークの自動同期を開始します。");
  t.AddStdControl(C::CTRL_STATIC, kExplanation, 20, 50, 224, 12, child, 0,
                  u"必要に応じてブックマークを置き換えて使い始めることができます。");
  t.AddStdControl(C::CTRL_COMBOBOX, kChoices, 20, 66, 224, 80, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                  u"");
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 144, 106, 52, 16, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 199, 106, 52, 16, child | WS_TABSTOP, 0, u"キャンセル");
  // The frame comes last: a point over the choices finds them first.
  t.AddStdControl(C::CTRL_BUTTON, kGroup, 12, 36, 239, 58, child | BS_GROUPBOX, 0, u"同期方法:");
  return DialogHost::RunModal(t, owner, this);
}

INT_PTR OnlineSyncMethodDialog::OnInitDialog(HWND window) {
  frame_.Initialize(window, {.centreOverParent = true, .menuFontIds = {kHeading, kExplanation, kChoices, kGroup}});
  if (HICON icon = LoadSkinIcon()) {
    if (icon_) DestroyIcon(icon_);
    icon_ = icon;
    SendDlgItemMessageW(window, kIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
  }
  const HWND list = GetDlgItem(window, kChoices);
  for (const auto& [value, text] : choices_) {
    const auto at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(list, CB_SETITEMDATA, WPARAM(at), value);
  }
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  SetFocus(GetDlgItem(window, IDOK));
  return FALSE;  // the focus is on OK
}

void OnlineSyncMethodDialog::End(int code) {
  const HWND list = GetDlgItem(frame_.window(), kChoices);
  const auto selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (selected >= 0) result_ = int(SendMessageW(list, CB_GETITEMDATA, WPARAM(selected), 0));
  frame_.Close();
  EndDialog(frame_.window(), code);
}

INT_PTR OnlineSyncMethodDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) End(LOWORD(wParam));
      return TRUE;
    case WM_PAINT: return frame_.Paint();
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: return frame_.ControlColour(message, reinterpret_cast<HDC>(wParam));
    default: (void)lParam; return FALSE;
  }
}

}  // namespace bookmark_dialogs
