/*
 * Shows two modal dialogs that edit a bookmark's properties, with JSON text going in and coming
 * out. BookmarkPropertyExDialog parses the JSON into members, copies the edit fields back on OK
 * and lets ResultJson merge them into a fresh parse of the same input. Its button opens
 * IndividualSettingsDialog, which works on a key/value list such as "image:on,plugin:off" and
 * hands the list back only after OK. Both build their templates in memory and run through
 * DialogHost, which needs window_ set in OnInitDialog before other methods reach the controls.
 */
#include "BookmarkPropertyExDialog.h"

#include "BookmarkDialogRequests.h"
#include "DialogFrame.h"
#include "DialogHost.h"
#include "ValueHelpers.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/TextTranslation.h"
#include "core_library/TimedMessageBox.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowTexts.h"
#include "platform/atl/dialog.h"

namespace bookmark_dialogs {

namespace {

// The line is a number handed in by the caller, not __LINE__, so moving code does not change what
// TranslateText receives. Keep each text paired with its number.
#define TR(text, line) TranslateText(text, "BookmarkPropertyExDialog.cpp", line)

// Styles of the system's controls that the platform's headers do not name.
constexpr DWORD kDropDownList = 0x0003;  // CBS_DROPDOWNLIST
constexpr DWORD kGroupBox = 0x0007;      // BS_GROUPBOX

// Must stay sorted by seconds with the "no refresh" entry first: OnInitDialog takes the first
// entry that is long enough, and WriteSettings treats index 0 as off. The loop in OnInitDialog has
// the count 6 written out.
constexpr struct {
  const char16_t* text;
  int line;
  unsigned seconds;
} kRefreshEntries[] = {{u"自動更新しない", 90, 0}, {u"15 秒", 93, 15}, {u"30 秒", 96, 30},
                       {u"1 分", 99, 60},         {u"3 分", 102, 180}, {u"5 分", 105, 300}};
// The text is what the user sees, the word is what the settings store. A position here is also the
// position in the combo box, so WriteSettings can index this table with the selection. The loops
// and the range check have the count 9 written out.
constexpr struct {
  const char16_t* text;
  int line;
  const char16_t* word;
} kColorEntries[] = {{u"黄色", 126, u"yellow"}, {u"赤", 127, u"red"},      {u"紫", 128, u"purple"},
                     {u"青", 129, u"blue"},     {u"水色", 130, u"aqua"},   {u"オリーブ", 131, u"olive"},
                     {u"緑", 132, u"green"},    {u"灰色", 133, u"gray"},   {u"黒", 134, u"black"}};
// Index of "gray" in kColorEntries, counted from 0; it has to follow if entries are inserted or
// reordered.
constexpr int kGrayEntry = 7;

// Empty text can mean a missing member, a failed read or a value that is really empty. Where the
// difference matters, HasMember has to be asked as well.
std::u16string MemberText(YzIDictionary* dictionary, const char16_t* key) {
  UnknownPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put())) || !value) return {};
  return CStringToStdString(ValueToCString(RefHolder::Create(value.Detach()), CStringW()));
}

bool HasMember(YzIDictionary* dictionary, const char16_t* key) {
  UnknownPtr value;
  return dictionary && SUCCEEDED(dictionary->GetValue(key, value.Put())) && value;
}

void SetMember(YzIDictionary* dictionary, const char16_t* key, const std::u16string& text) {
  ComPtr<YzIString> value = ComPtr<YzIString>::Adopt(YziString::FromStdString(text));
  if (value) dictionary->SetValue(key, value.Get());
}

// Callers test the result for null, which stands for text that did not parse.
ComPtr<YzIDictionary> ParseObject(const std::u16string& json) {
  return ComPtr<YzIDictionary>::FromHolder(ParseJsonTextToDictionary(json));
}

void Check(HWND window, int id, bool on) { CheckDlgButton(window, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }

void CentreAndTranslate(HWND window) {
  CentreWindowOver(window, GetParent(window));
  // Without a font of its own the controls get one that outlives them until the graphics
  // service's font replaces it.
  TranslateWindowTexts(nullptr, window, true);
  SetGraphicsServiceFontOnChildren(window);
}

}  // namespace

// Joins the entries as key:value with commas and drops those with an empty value, which is how a
// setting is removed from the text. For image "on", autorefresh empty and plugin "off" the pieces
// are "image:on" and "plugin:off", joined by one comma.
std::u16string BuildIndividualText(const IndividualSettings& settings) {
  std::u16string text;
  for (const auto& [key, value] : settings) {
    if (value.empty()) continue;
    // Tests the text built so far, not the position, so a skipped first entry leaves no leading
    // comma.
    if (!text.empty()) text += u',';
    text += key + u":" + value;
  }
  return text;
}

// --- individual settings ---

IndividualSettingsDialog::IndividualSettingsDialog(bool enabled, const std::u16string& text, bool isFolder)
    : enabled_(enabled), isFolder_(isFolder), settings_(ParseKeyValueList(text)) {}

// The template lives only for this call, which is enough because the dialog is modal. Coordinates
// are dialog units, and the order of the AddStdControl calls is the tab order.
INT_PTR IndividualSettingsDialog::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"個別設定", 259, 154, kFramedModalStyle | WS_VISIBLE);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD check = child | BS_AUTOCHECKBOX | WS_TABSTOP;
  const DWORD combo = child | kDropDownList | WS_VSCROLL | WS_TABSTOP;
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 133, 132, 52, 15, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 195, 132, 52, 15, child | WS_TABSTOP, 0, u"キャンセル");
  t.AddStdControl(C::CTRL_BUTTON, kJavaScript, 16, 15, 231, 10, check, 0, u"JavaScript の実行を許可する");
  t.AddStdControl(C::CTRL_BUTTON, kPlugin, 16, 28, 231, 10, check, 0, u"プラグインの実行を許可する");
  t.AddStdControl(C::CTRL_BUTTON, kImage, 16, 41, 231, 10, check, 0, u"画像をロードする");
  // These three captions have ids of their own because EnableControls greys them together with
  // their combo boxes; the group boxes further down share 0xFFFF as nothing looks them up.
  t.AddStdControl(C::CTRL_STATIC, 1008, 16, 70, 99, 8, child | WS_GROUP, 0, u"自動更新:");
  t.AddStdControl(C::CTRL_STATIC, 1009, 16, 88, 99, 8, child | WS_GROUP, 0, u"タブの保護:");
  t.AddStdControl(C::CTRL_STATIC, 1010, 16, 106, 99, 8, child | WS_GROUP, 0, u"フォルダの色:");
  // The height of 96 covers the opened list as well; the closed box takes its height from the
  // font.
  t.AddStdControl(C::CTRL_COMBOBOX, kRefresh, 133, 68, 114, 96, combo, 0, u"");
  t.AddStdControl(C::CTRL_COMBOBOX, kTabProtect, 133, 86, 114, 96, combo, 0, u"");
  t.AddStdControl(C::CTRL_COMBOBOX, kFolderColor, 133, 104, 114, 96, combo, 0, u"");
  t.AddStdControl(C::CTRL_BUTTON, 0xFFFF, 7, 3, 245, 52, child | kGroupBox, 0, u"セキュリティ");
  t.AddStdControl(C::CTRL_BUTTON, 0xFFFF, 7, 57, 245, 66, child | kGroupBox, 0, u"設定");
  t.AddStdControl(C::CTRL_BUTTON, kEnabled, 7, 134, 122, 10, check, 0, u"個別設定を有効にする");
  return DialogHost::RunModal(t, owner, this);
}

INT_PTR IndividualSettingsDialog::Handle(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  const WORD id = LOWORD(wParam);
  if (id == kEnabled) {
    // The tick has to be copied into enabled_ first, since EnableControls reads the member and not
    // the check box.
    ReadChecks();
    EnableControls();
  } else if (id == IDOK || id == IDCANCEL) {
    // WriteSettings takes the three permissions from the members, so they are refreshed before it
    // runs. On Cancel only the members change; settings_ keeps its old content.
    ReadChecks();
    if (id == IDOK) WriteSettings();
    EndDialog(window_, id);
  }
  return TRUE;
}

INT_PTR IndividualSettingsDialog::OnInitDialog(HWND window) {
  window_ = window;
  CentreAndTranslate(window_);
  const HWND refresh = GetDlgItem(window_, kRefresh), protect = GetDlgItem(window_, kTabProtect),
             color = GetDlgItem(window_, kFolderColor);
  auto add = [](HWND box, const char16_t* text, LPARAM data) {
    // CB_ADDSTRING returns the index of the new entry, and the data must be attached to exactly
    // that one. The boxes are created without a sort style, so entries stay in table order, which
    // the selection by index below depends on.
    const LRESULT index = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(box, CB_SETITEMDATA, WPARAM(index), data);
  };
  for (const auto& entry : kRefreshEntries) add(refresh, TR(entry.text, entry.line), LPARAM(entry.seconds));
  add(protect, TR(u"無効", 111), 0);
  add(protect, TR(u"有効", 114), 1);
  for (int i = 0; i < 9; ++i) add(color, TR(kColorEntries[i].text, kColorEntries[i].line), i);
  // A key that is absent leaves the member at its initial value; a key that is present counts as
  // ticked only if its value is exactly "on".
  auto flag = [&](const char16_t* key, bool& value) {
    const auto found = settings_.find(key);
    if (found != settings_.end()) value = found->second == u"on";
  };
  flag(u"javascript", javaScript_);
  flag(u"plugin", plugin_);
  flag(u"image", image_);
  const auto refreshText = settings_.find(u"autorefresh");
  const unsigned long seconds = refreshText == settings_.end() ? 0 : ParseULongOr(refreshText->second.c_str(), 0, 10);
  int refreshIndex = 0;
  // Rounds up to the next offered interval: a stored 45 skips 0, 15 and 30 and selects index 3, 60
  // seconds. Zero matches index 0 at once, and so does a value above 300, because no entry matches
  // and refreshIndex stays 0.
  for (int i = 0; i < 6; ++i)
    if (kRefreshEntries[i].seconds >= seconds) {
      refreshIndex = i;
      break;
    }
  SendMessageW(refresh, CB_SETCURSEL, WPARAM(refreshIndex), 0);
  const auto protectText = settings_.find(u"tabprotect");
  SendMessageW(protect, CB_SETCURSEL, protectText != settings_.end() && protectText->second == u"on" ? 1 : 0, 0);
  // Gray is preselected for a missing colour and also for a word the table does not know.
  int colorIndex = kGrayEntry;
  if (const auto word = settings_.find(u"foldercolor"); word != settings_.end())
    for (int i = 0; i < 9; ++i)
      if (word->second == kColorEntries[i].word) colorIndex = i;
  SendMessageW(color, CB_SETCURSEL, WPARAM(colorIndex), 0);
  EnableControls();
  Check(window_, kEnabled, enabled_);
  Check(window_, kJavaScript, javaScript_);
  Check(window_, kPlugin, plugin_);
  Check(window_, kImage, image_);
  return TRUE;
}

// The folder colour needs two conditions: individual settings switched on and the item being a
// folder. For a plain bookmark it stays grey whatever the main check box says.
void IndividualSettingsDialog::EnableControls() {
  for (int id : {kJavaScript, kPlugin, kImage, kRefresh, kTabProtect, 1008, 1009}) EnableWindow(GetDlgItem(window_, id), enabled_);
  for (int id : {kFolderColor, 1010}) EnableWindow(GetDlgItem(window_, id), enabled_ && isFolder_);
}

void IndividualSettingsDialog::ReadChecks() {
  enabled_ = Checked(window_, kEnabled);
  javaScript_ = Checked(window_, kJavaScript);
  plugin_ = Checked(window_, kPlugin);
  image_ = Checked(window_, kImage);
}

// Overwrites the six keys this dialog knows and leaves any other parsed key alone, so such keys
// reach BuildIndividualText again. The three permissions are written as "on" or "off" and are
// never dropped, while an empty refresh or protection value disappears from the text.
void IndividualSettingsDialog::WriteSettings() {
  settings_[u"javascript"] = javaScript_ ? u"on" : u"off";
  settings_[u"plugin"] = plugin_ ? u"on" : u"off";
  settings_[u"image"] = image_ ? u"on" : u"off";
  const LRESULT refresh = SendDlgItemMessageW(window_, kRefresh, CB_GETCURSEL, 0, 0);
  const auto seconds = unsigned(SendDlgItemMessageW(window_, kRefresh, CB_GETITEMDATA, WPARAM(refresh), 0));
  // Index 0 means no refresh and CB_ERR is -1, so both store empty text. Index 3 carries 60 as its
  // item data and stores "60".
  settings_[u"autorefresh"] = refresh > 0 ? CStringToStdString(UIntToCString(seconds)) : u"";
  const LRESULT protect = SendDlgItemMessageW(window_, kTabProtect, CB_GETCURSEL, 0, 0);
  settings_[u"tabprotect"] = SendDlgItemMessageW(window_, kTabProtect, CB_GETITEMDATA, WPARAM(protect), 0) == 1 ? u"on" : u"";
  const LRESULT color = SendDlgItemMessageW(window_, kFolderColor, CB_GETCURSEL, 0, 0);
  // The range check keeps CB_ERR from indexing the table. With individual settings switched off
  // the colour falls back to "gray", even if another one is still selected in the box.
  settings_[u"foldercolor"] = enabled_ && color >= 0 && color < 9 ? kColorEntries[color].word : u"gray";
}

// --- bookmark settings ---

BookmarkPropertyExDialog::BookmarkPropertyExDialog(const std::u16string& propertyJson) : json_(propertyJson) {
  ComPtr<YzIDictionary> input = ParseObject(json_);
  // Unparsable input leaves the members at their initial values; the dialog can still be shown,
  // but ResultJson will return empty text.
  if (!input) return;
  type_ = MemberText(input.Get(), u"type");
  name_ = MemberText(input.Get(), u"name");
  uri_ = MemberText(input.Get(), u"uri");
  comment_ = MemberText(input.Get(), u"comment");
  individual_ = MemberText(input.Get(), u"individual");
  // There is no separate flag in the JSON: a non-empty "individual" text is what counts as
  // enabled.
  individualEnabled_ = !individual_.empty();
  UnknownPtr permanent;
  input->GetValue(u"permanent", permanent.Put());
  // Only the value 1 marks the item as permanent; a missing member reads as 0.
  permanent_ = ValueToIntOrDefault(permanent ? RefHolder::Create(permanent.Detach()) : nullptr, 0, 10) == 1;
}

INT_PTR BookmarkPropertyExDialog::DoModal(HWND owner) {
  WTL::CMemDlgTemplate t;
  StartFrameTemplate(t, u"ブックマークの設定", 251, 98, kFramedModalStyle | WS_VISIBLE);
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD edit = child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  t.AddStdControl(C::CTRL_STATIC, 1000, 7, 9, 63, 12, child | WS_GROUP, 0, u"名前(&N):");
  t.AddStdControl(C::CTRL_EDIT, kName, 73, 7, 173, 12, edit, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, 1001, 7, 26, 63, 12, child | WS_GROUP, 0, u"URL(&U):");
  t.AddStdControl(C::CTRL_EDIT, kAddress, 73, 24, 173, 12, edit, 0, u"");
  t.AddStdControl(C::CTRL_STATIC, 1002, 7, 42, 63, 12, child | WS_GROUP, 0, u"コメント(&C):");
  t.AddStdControl(C::CTRL_EDIT, kComment, 73, 41, 173, 32,
                  child | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, u"");
  t.AddStdControl(C::CTRL_BUTTON, kIndividual, 5, 79, 95, 15, child | WS_TABSTOP, 0, u"個別設定(&I)...");
  t.AddStdControl(C::CTRL_BUTTON, IDOK, 134, 79, 55, 15, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK");
  t.AddStdControl(C::CTRL_BUTTON, IDCANCEL, 192, 79, 55, 15, child | WS_TABSTOP, 0, u"キャンセル");
  return DialogHost::RunModal(t, owner, this);
}

INT_PTR BookmarkPropertyExDialog::Handle(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  const WORD id = LOWORD(wParam);
  if (id == kIndividual) {
    // The inner dialog works on its own copy parsed from the text, so cancelling it needs no undo
    // here. Whether the settings are enabled is kept apart from the text, because the text is
    // non-empty after OK even when the main check box is off.
    IndividualSettingsDialog settings(individualEnabled_, individual_, type_ == u"folder");
    if (settings.DoModal(window_) == IDOK) {
      individualEnabled_ = settings.Enabled();
      individual_ = BuildIndividualText(settings.Settings());
    }
  } else if (id == IDOK) {
    // The texts have to be fetched while the controls still exist: ResultJson runs after DoModal
    // has returned and can use only the members.
    name_ = GetWindowTextString(GetDlgItem(window_, kName));
    uri_ = GetWindowTextString(GetDlgItem(window_, kAddress));
    comment_ = GetWindowTextString(GetDlgItem(window_, kComment));
    EndDialog(window_, IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(window_, IDCANCEL);
  }
  return TRUE;
}

INT_PTR BookmarkPropertyExDialog::OnInitDialog(HWND window) {
  window_ = window;
  SetDlgItemTextW(window_, kName, name_.c_str());
  SetDlgItemTextW(window_, kAddress, uri_.c_str());
  SetDlgItemTextW(window_, kComment, comment_.c_str());
  CentreAndTranslate(window_);
  // A permanent item keeps its address and individual settings fixed, and the address is also
  // locked for everything that is not an "item", such as a folder. Name and comment stay editable
  // in all cases.
  if (permanent_) EnableWindow(GetDlgItem(window_, kIndividual), FALSE);
  if (permanent_ || type_ != u"item") EnableWindow(GetDlgItem(window_, kAddress), FALSE);
  return TRUE;
}

// Starts from the original JSON instead of an empty object, so members this dialog does not know
// are carried through to the result.
std::u16string BookmarkPropertyExDialog::ResultJson() const {
  ComPtr<YzIDictionary> result = ParseObject(json_);
  if (!result) return {};
  SetMember(result.Get(), u"name", name_);
  SetMember(result.Get(), u"uri", uri_);
  // An empty comment is written only if the input had the member. Clearing an old comment is thus
  // passed on, while an item that never had one does not gain an empty member.
  if (!comment_.empty() || HasMember(result.Get(), u"comment")) SetMember(result.Get(), u"comment", comment_);
  // Switching the settings off blanks an existing member instead of removing it, and the empty
  // text reads as disabled the next time the constructor sees it. If the member was absent it
  // stays absent.
  if (individualEnabled_) SetMember(result.Get(), u"individual", individual_);
  else if (HasMember(result.Get(), u"individual")) SetMember(result.Get(), u"individual", u"");
  SetMember(result.Get(), u"type", type_);
  return ValueToJsonText(result.Get());
}

bool OpenBookmarkPropertyDialog(const std::u16string& propertyJson, HWND owner, std::u16string& result) {
  BookmarkPropertyExDialog dialog(propertyJson);
  // Anything other than OK, including a dialog that could not be opened, returns false and leaves
  // the caller's result untouched.
  if (dialog.DoModal(owner) != IDOK) return false;
  result = dialog.ResultJson();
  return true;
}

}  // namespace bookmark_dialogs
