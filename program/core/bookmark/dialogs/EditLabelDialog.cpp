/*
 * Runs the dialog that creates a label or changes the name, colour and group of an existing one;
 * an empty labelId_ means a new label. DoModal builds the template in memory and hands it to
 * DialogHost, OnInitDialog fills the boxes from the store, and Handle passes OK on to OnOk, which
 * checks the input and writes it. The values shown at the start are kept in initialName_,
 * initialColor_ and initialGroup_, so that OnOk can write just what was changed. The group box and
 * groupIds_ run in parallel, and the selected index leads back to a store id through them.
 */
#include "EditLabelDialog.h"

#include <algorithm>

#include "DialogHost.h"
#include "SkinImages.h"
#include "StoreAccess.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/TimedMessageBox.h"
#include "platform/atl/dialog.h"
#include "platform/utf16.h"

namespace bookmark_dialogs {

namespace {

#define TR(text) TranslateText(text, "EditLabelDialog.cpp", __LINE__)

// The position in this table is the colour number that gets stored: blue, at index 2, is saved as
// "2". It is also the image index, so reordering the entries would give existing labels a wrong
// colour name.
constexpr const char16_t* kColorTexts[] = {u"赤",   u"緑",     u"青", u"黄色", u"ライム", u"紫",     u"水色",
                                           u"銀色", u"赤紫",   u"茶色", u"オリーブ", u"紺", u"灰色", u"黒",
                                           u"白",   u"青緑",   u"薄緑", u"空色", u"オレンジ", u"ピンク"};

// Translated once for the process, as the first dialog met them.
const std::vector<std::u16string>& ColorTexts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> made;
    for (const char16_t* text : kColorTexts) made.emplace_back(TranslateText(text, "EditLabelDialog.cpp", 0));
    return made;
  }();
  return texts;
}

// Appends an entry to an extended combo box: its text and, from 0 on, its image when closed and
// when selected.
void AddEntry(HWND box, const std::u16string& text, int image) {
  // A negative image leaves the image flags out of the mask, so the -1 in the image fields is
  // ignored; group entries are added this way. Item index -1 appends at the end, which keeps the
  // entries in the order of the calls.
  COMBOBOXEXITEMW item{};
  item.mask = CBEIF_TEXT | (image >= 0 ? CBEIF_IMAGE | CBEIF_SELECTEDIMAGE : 0);
  item.iItem = -1;
  item.pszText = const_cast<LPWSTR>(text.c_str());
  item.iImage = item.iSelectedImage = image;
  SendMessageW(box, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// Lays the dialog out in dialog units with empty texts; FillBoxes puts the translated ones in once
// the window exists.
INT_PTR EditLabelDialog::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  t.Create(false, u"", 0, 0, 203, 89, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 0,
           u"MS Shell Dlg", 8);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // The height of 84 given to the two combo boxes below includes the dropped-down list, which is
  // why it reaches past the controls underneath.
  const DWORD list = child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
  t.AddStdControl(C::CTRL_STATIC, 1008, 7, 9, 73, 12, child, 0, u"");
  t.AddStdControl(C::CTRL_EDIT, kName, 84, 7, 108, 13, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, 1009, 7, 27, 73, 10, child, 0, u"");
  t.AddControl(WC_COMBOBOXEXW, kColor, 84, 25, 108, 84, list, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, 1025, 7, 45, 73, 11, child, 0, u"");
  t.AddControl(WC_COMBOBOXEXW, kGroup, 84, 43, 108, 84, list, 0, u"");
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 84, 67, 53, 15, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 139, 67, 53, 15, child | WS_TABSTOP, 0, u"");
  return DialogHost::RunModal(t, owner, this);
}

// Commands other than OK and Cancel, such as notifications from the boxes, are reported as handled
// with nothing done. IDCANCEL also arrives for the Esc key.
INT_PTR EditLabelDialog::Handle(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDOK) OnOk();
  else if (LOWORD(wParam) == IDCANCEL) EndDialog(window_, IDCANCEL);
  return TRUE;
}

// FALSE tells the dialog manager to leave the focus where FillBoxes has put it.
INT_PTR EditLabelDialog::OnInitDialog(HWND window) {
  window_ = window;
  CentreWindowOver(window_, GetParent(window_));
  FillBoxes();
  return FALSE;
}

// Sets the texts, fills both combo boxes and then selects the starting values. FillGroups has to
// run before the group is selected, because it both adds the entries and works out preselected_.
void EditLabelDialog::FillBoxes() {
  auto store = Store();
  if (!store) return;
  SetWindowTextW(window_, labelId_.empty() ? TR(u"新規ラベルの作成") : TR(u"ラベルの変更"));
  SetDlgItemTextW(window_, 1008, TR(u"ラベルの名前(&N):"));
  SetDlgItemTextW(window_, 1009, TR(u"ラベルの色(&C):"));
  SetDlgItemTextW(window_, 1025, TR(u"ラベルグループ(&G):"));
  SetDlgItemTextW(window_, IDOK, TR(u"OK"));
  SetDlgItemTextW(window_, IDCANCEL, TR(u"キャンセル"));
  // The colour of entry i is image i, also where a picture is missing (a blank image holds its
  // place).
  colours_ = MakeSkinImageList(16, 16, LabelTagAddresses());
  // The combo box does not take ownership of the image list, so colours_ has to keep it alive as
  // long as the box uses it.
  SendDlgItemMessageW(window_, kColor, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(colours_.get()));
  for (std::size_t i = 0; i < ColorTexts().size(); ++i) AddEntry(GetDlgItem(window_, kColor), ColorTexts()[i], int(i));
  FillGroups();
  if (!labelId_.empty()) {
    initialName_ = StringProperty(store.Get(), labelId_, u"name");
    initialColor_ = IntProperty(store.Get(), labelId_, u"color");
  } else {
    // A new label starts with a proposed name and colour, which the user can accept with OK
    // straight away.
    initialName_ = BookmarkFacadeV3::MakeNewLabelName();
    initialColor_ = BookmarkFacadeV3::PickFreeLabelColor();
  }
  SetDlgItemTextW(window_, kName, initialName_.c_str());
  // Selects the whole name, so that typing replaces it.
  SendDlgItemMessageW(window_, kName, EM_SETSEL, 0, -1);
  // A colour outside the twenty (from a file or the server) selects nothing, and OK keeps it.
  SendDlgItemMessageW(window_, kColor, CB_SETCURSEL, initialColor_ >= 0 && initialColor_ < 20 ? WPARAM(initialColor_) : WPARAM(-1), 0);
  SendDlgItemMessageW(window_, kGroup, CB_SETCURSEL, WPARAM(preselected_), 0);
  SetFocus(GetDlgItem(window_, kName));
}

// Adds the "no group" entry, which stands for the label root, and then one entry for each group.
// With groups G and H and a label that sits in H, groupIds_ is root, G, H, preselected_ becomes 2
// and initialGroup_ becomes H.
void EditLabelDialog::FillGroups() {
  auto store = Store();
  const HWND box = GetDlgItem(window_, kGroup);
  AddEntry(box, TR(u"グループなし"), -1);
  groupIds_ = {kLabelRootId};
  initialGroup_ = kLabelRootId;
  for (const std::u16string& id : ChildIds(store.Get(), kLabelRootId)) {
    if (IntProperty(store.Get(), id, u"type") != 4) continue;
    const std::u16string name = StringProperty(store.Get(), id, u"name");
    AddEntry(box, name, -1);
    groupIds_.push_back(id);
    const std::vector<std::u16string> children = ChildIds(store.Get(), id);
    const bool holds = !labelId_.empty() && std::find(children.begin(), children.end(), labelId_) != children.end();
    if (holds) initialGroup_ = id;
    // The preset group counts only for a new label; an existing one shows the group that holds it.
    if (holds || (labelId_.empty() && !presetGroupId_.empty() && presetGroupId_ == id)) preselected_ = int(groupIds_.size() - 1);
  }
}

// Shows a message and returns false for an empty, reserved or already used name. The search for a
// duplicate is skipped while the name is unchanged, as it would find the very label being edited.
bool EditLabelDialog::CheckName(const std::u16string& name) {
  auto store = Store();
  const char16_t* refusal = nullptr;
  if (name.empty()) refusal = TR(u"名前を記入してください。");
  else if (name == StringProperty(store.Get(), kWorkTrayId, u"_displayname") || name == StringProperty(store.Get(), kRibbonId, u"_displayname"))
    refusal = TR(u"このラベル名は予約されています。\n他の名前を指定してください。");
  else if (name != initialName_ && !BookmarkFacadeV3::FindItemByName(name.c_str(), 3).empty())
    refusal = TR(u"この名前のラベルはすでに存在します。\nユニークな名前を指定してください。");
  if (!refusal) return true;
  const std::u16string caption = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"app.product.name") +
                                 u" - " + GetWindowTextString(window_);
  ShowMessageBox(refusal, MB_OK | MB_ICONINFORMATION, 0, caption.c_str(), 0, nullptr);
  return false;
}

void EditLabelDialog::OnOk() {
  auto store = Store();
  if (!store || !ServiceByName<YzIPropertyService>("PropertyService")) return;
  const std::u16string name = GetWindowTextString(GetDlgItem(window_, kName));
  const LRESULT selectedColor = SendDlgItemMessageW(window_, kColor, CB_GETCURSEL, 0, 0);
  // With no entry selected the index is -1 and the starting colour is kept. A label of colour 25
  // shows no selection, yields 25 again here and so has no colour written below.
  const long long color = selectedColor >= 0 && selectedColor < 20 ? selectedColor : initialColor_;
  const LRESULT group = SendDlgItemMessageW(window_, kGroup, CB_GETCURSEL, 0, 0);
  // The negative test comes before the cast, which would turn -1 into a huge index. CheckName
  // comes last, so its message appears only when the group is usable; after a refusal the dialog
  // stays open for a correction.
  if (group < 0 || std::size_t(group) >= groupIds_.size() || !CheckName(name)) return;
  const std::u16string& groupId = groupIds_[std::size_t(group)];
  const std::u16string colorText = tw::WideFormat(u"%I64d", color);
  if (!labelId_.empty()) {
    if (name != initialName_) store->SetProperty(labelId_.c_str(), u"name", name.c_str());
    if (color != initialColor_) store->SetProperty(labelId_.c_str(), u"color", colorText.c_str());
    if (groupId != initialGroup_) store->MoveItem(labelId_.c_str(), groupId.c_str(), 1.0);
  } else {
    ComPtr<YzIString> made;
    // A new label is created under the label root and moved afterwards if a group was chosen. If
    // creation fails, the dialog stays open with the entries intact.
    if (FAILED(store->CreateItem(kLabelRootId, 3, made.Put()))) return;
    const std::u16string id = GetStdStringFromInterface(made.Get(), u"");
    store->SetProperty(id.c_str(), u"name", name.c_str());
    store->SetProperty(id.c_str(), u"color", colorText.c_str());
    if (groupId != kLabelRootId) store->MoveItem(id.c_str(), groupId.c_str(), 1.0);
  }
  EndDialog(window_, IDOK);
}

}  // namespace bookmark_dialogs
