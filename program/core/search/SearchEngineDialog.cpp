#include "SearchEngineDialog.h"

#include <set>

#include "SearchEngineRecord.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueConversions.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/utf16.h"

namespace search {
namespace {

constexpr char kSource[] = "SearchEngineDialog";
constexpr DWORD kEncodeChoices[] = {0, 16, 256, 4096};
// Window styles the platform's headers leave out: a drop-down list without an edit part, and a
// dialog that lives as a control inside its frame.
constexpr DWORD kDropDownListStyle = 0x0003L;
constexpr DWORD kDialogAsControlStyle = 0x0400L;

// A decimal count as the option pages store it; 0 when it is no number or out of range.
int CountOf(const std::u16string& text) {
  if (text.empty() || text.size() > 9) return 0;
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
  }
  return value;
}

std::u16string ItemName(int index) { return tw::WideFormat(u"SearchBarSetting-Item%d", index); }

std::u16string DialogText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return {};
  std::u16string text(std::size_t(GetWindowTextLengthW(control)) + 1, u'\0');
  text.resize(std::size_t(GetWindowTextW(control, text.data(), int(text.size()))));
  return text;
}

void SetDialogText(YziStringDictionary* item, HWND dialog, int id, LPCWSTR key) {
  if (GetDlgItem(dialog, id)) item->SetValue(key, DialogText(dialog, id).c_str());
}

}  // namespace

SearchEngineDialog::SearchEngineDialog(OptionValueStore& values, std::u16string guid)
    : values_(values), guid_(std::move(guid)) {}

std::u16string SearchEngineDialog::Caption() const { return TranslateText(u"検索エンジン", kSource, 18); }

void SearchEngineDialog::BuildTemplate(WTL::CMemDlgTemplate& t) const {
  using C = WTL::CMemDlgTemplate;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  t.Create(false, Caption().c_str(), 0, 0, 281, 92, WS_CHILD | kDialogAsControlStyle | DS_SETFONT, 0, u"MS Shell Dlg", 8);
  const struct {
    WORD id;
    short x, y, cx;
    const char16_t* text;
    int line;
  } labels[] = {{4176, 3, 6, 30, u"名前(&N):", 27},
                {4177, 3, 29, 42, u"リクエスト(&R):", 28},
                {4178, 3, 53, 43, u"エンコード(&E):", 29},
                {4179, 150, 53, 36, u"メソッド(&M):", 30},
                {4180, 3, 78, 52, u"ショートカット(&S):", 31}};
  for (const auto& label : labels)
    t.AddStdControl(C::CTRL_STATIC, label.id, label.x, label.y, label.cx, 8, child | WS_GROUP, 0,
                    TranslateText(label.text, kSource, label.line));
  const DWORD edit = child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  const DWORD list = child | kDropDownListStyle | WS_VSCROLL | WS_TABSTOP;
  t.AddStdControl(C::CTRL_EDIT, kNameEdit, 67, 4, 211, 12, edit, 0, u"");
  t.AddStdControl(C::CTRL_EDIT, kRequestEdit, 67, 27, 211, 12, edit, 0, u"");
  t.AddStdControl(C::CTRL_COMBOBOX, kEncodeList, 67, 51, 69, 77, list, 0, u"");
  t.AddStdControl(C::CTRL_COMBOBOX, kMethodList, 209, 51, 69, 77, list, 0, u"");
  t.AddStdControl(C::CTRL_EDIT, kShortcutEdit, 67, 76, 69, 12, edit, 0, u"");
}

bool SearchEngineDialog::Initialize(HWND dialog) {
  const std::u16string none = TranslateText(u"なし", kSource, 56);
  for (const char16_t* choice : {none.c_str(), u"EUC-JP", u"UTF8", u"URL ENCODE"})
    SendDlgItemMessageW(dialog, kEncodeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
  SendDlgItemMessageW(dialog, kEncodeList, CB_SETCURSEL, 0, 0);
  for (const char16_t* choice : {u"GET", u"POST"})
    SendDlgItemMessageW(dialog, kMethodList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
  SendDlgItemMessageW(dialog, kMethodList, CB_SETCURSEL, 0, 0);
  if (!guid_.empty()) LoadEngine(dialog);
  SetFocus(GetDlgItem(dialog, kNameEdit));
  return true;
}

int SearchEngineDialog::FindShownItem() const {
  if (guid_.empty()) return -1;
  const int count = CountOf(values_.GetValue(u"SearchBarSetting-Count"));
  for (int i = 0; i < count; ++i)
    if (DictionaryText(ParseEngineItem(values_.GetValue(ItemName(i))).Get(), u"Guid") == guid_) return i;
  return -1;
}

void SearchEngineDialog::LoadEngine(HWND dialog) {
  const int index = FindShownItem();
  if (index < 0) return;
  ComPtr<YzIStringDictionary> item = ParseEngineItem(values_.GetValue(ItemName(index)));
  SetDlgItemTextW(dialog, kNameEdit, DictionaryText(item.Get(), u"Name").c_str());
  SetDlgItemTextW(dialog, kRequestEdit, DictionaryText(item.Get(), u"Request").c_str());
  SetDlgItemTextW(dialog, kShortcutEdit, DictionaryText(item.Get(), u"Shortcut").c_str());
  const SearchEngineRecord record = RecordFromDictionary(item.Get());
  int encode = 0;
  for (int i = 1; i < 4; ++i)
    if (record.encode == kEncodeChoices[i]) encode = i;
  SendDlgItemMessageW(dialog, kEncodeList, CB_SETCURSEL, WPARAM(encode), 0);
  SendDlgItemMessageW(dialog, kMethodList, CB_SETCURSEL, record.method <= 1 ? WPARAM(record.method) : WPARAM(-1), 0);
  builtIn_ = DictionaryText(item.Get(), u"Embed") == u"true";
  if (!builtIn_) return;
  for (int id : {kNameEdit, kRequestEdit, kEncodeList, kMethodList}) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

bool SearchEngineDialog::Ok(HWND dialog) {
  const int count = CountOf(values_.GetValue(u"SearchBarSetting-Count"));
  const int shown = FindShownItem();
  // An edited engine is replaced where it stands, keeping its identity and its place, so that
  // editing never adds a second copy of it.
  ComPtr<YziStringDictionary> item = YziStringDictionary::Create();
  if (!item) return false;
  if (shown >= 0) {
    if (auto stored = ParseEngineItem(values_.GetValue(ItemName(shown)))) item->Merge(stored.Get());
  } else {
    std::set<std::u16string> taken;
    for (int i = 0; i < count; ++i) taken.insert(DictionaryText(ParseEngineItem(values_.GetValue(ItemName(i))).Get(), u"ActionName"));
    std::u16string action;
    for (int n = 0; n <= 9999 && action.empty(); ++n)
      if (!taken.count(tw::WideFormat(u"USER%04d", n))) action = tw::WideFormat(u"USER%04d", n);
    const std::u16string skin = DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"rc.skins.default");
    item->SetValue(u"Icon", u"Search.png");
    item->SetValue(u"Order", tw::WideFormat(u"%d", count + 1).c_str());
    item->SetValue(u"ActionName", action.c_str());
    item->SetValue(u"Guid", std::u16string(CreateGuidString().GetString()).c_str());
    item->SetValue(u"Embed", u"false");
    item->SetValue(u"SmartSearch", u"true");
    item->SetValue(u"IconPath", (skin + u"widget/module/SearchEngine/Search.png").c_str());
  }
  SetDialogText(item.Get(), dialog, kNameEdit, u"Name");
  SetDialogText(item.Get(), dialog, kRequestEdit, u"Request");
  SetDialogText(item.Get(), dialog, kShortcutEdit, u"Shortcut");
  const LRESULT encode = SendDlgItemMessageW(dialog, kEncodeList, CB_GETCURSEL, 0, 0);
  item->SetValue(u"Encode", tw::WideFormat(u"%lu", static_cast<unsigned long>(encode >= 0 && encode < 4 ? kEncodeChoices[encode] : 0)).c_str());
  item->SetValue(u"Method", SendDlgItemMessageW(dialog, kMethodList, CB_GETCURSEL, 0, 0) == 1 ? u"1" : u"0");
  result_ = ValueToPtreeJsonText(item.Get());
  if (shown >= 0) {
    values_.SetValue(ItemName(shown), result_);
  } else {
    values_.SetValue(u"SearchBarSetting-Count", tw::WideFormat(u"%d", count + 1));
    values_.SetValue(ItemName(count), result_);
  }
  return true;
}

bool SearchEngineDialog::HandleMessage(HWND, UINT message, WPARAM, LPARAM) { return message == WM_COMMAND; }

}  // namespace search
