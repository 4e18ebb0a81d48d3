// The keyboard shortcut page: the registered actions (and those only the settings name) with
// their chords, a chord typed into two hot-key boxes assigned to the chosen action or taken from
// it. The page edits a copy of the bindings; Apply hands them to InputHandler, which stores them
// as "client.ShortcutAction1-<chord>".
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "OptionSubDialog.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIInputHandler.h"
#include "core_library/YzIServices.h"
#include "ChordText.h"
#include "platform/commctrl/hotkey.h"
#include "platform/commctrl/listview.h"

namespace {

// Lets the user view and change which key chords start which action. Load fills the rows and
// table_ from the action manager, the input handler and the settings, then keeps a copy in
// loaded_. Assign and Delete change table_ alone and refresh the controls from it; Save passes the
// result to the input handler. Chords are compared as text throughout, and the hot-key boxes are
// converted to and from that text by way of ChordStep.
constexpr WORD kActionList = 1044, kFirstKey = 1045, kChordList = 1046, kSecondKey = 1047, kHolderLabel = 1049;
constexpr WORD kAssignButton = 1013, kDeleteButton = 1006;
// The page passes this same kind to GetBoundChords, ClearBindings and RegisterAction. They have to
// agree, or Save would clear a different set of bindings from the one Load has read.
constexpr INT kChordKind = 1;
// The chord's text follows the prefix directly. Load lists the keys that begin with it, and Save
// appends a chord to address a single setting.
constexpr char16_t kSettingPrefix[] = u"client.ShortcutAction1-";

const char16_t* Text(const char16_t* japanese) { return TranslateText(japanese, "KeyBindDialogPage", 0); }

// A hot-key box's word as a chord step, and back.
input::ChordStep StepOf(WORD hotKey) {
  input::ChordStep step;
  // The word has the virtual key in its low byte and the modifier flags in its high byte. Ctrl+K
  // is 0x024B: 0x02 is HOTKEYF_CONTROL and 0x4B is the key.
  const BYTE modifiers = HIBYTE(hotKey);
  step.ctrl = modifiers & HOTKEYF_CONTROL;
  step.shift = modifiers & HOTKEYF_SHIFT;
  step.alt = modifiers & HOTKEYF_ALT;
  step.key = LOBYTE(hotKey);
  return step;
}
WORD HotKeyOf(const input::ChordStep& step) {
  const BYTE modifiers = BYTE((step.ctrl ? HOTKEYF_CONTROL : 0) | (step.shift ? HOTKEYF_SHIFT : 0) | (step.alt ? HOTKEYF_ALT : 0));
  // A step without a key becomes 0, the value of an empty box, even if it has modifiers.
  return step.key > 0 ? MAKEWORD(BYTE(step.key), modifiers) : 0;
}

using BindingTable = std::vector<std::pair<std::u16string, std::vector<std::u16string>>>;

// Finds an action's chords and adds an empty entry when there is none, so even a lookup can grow
// the table. The reference is good only until the next call that adds an entry, because growth may
// move the vector's elements.
std::vector<std::u16string>& ChordsOf(BindingTable& table, const std::u16string& action) {
  for (auto& [name, chords] : table)
    if (name == action) return chords;
  table.emplace_back(action, std::vector<std::u16string>());
  return table.back().second;
}

// Searches every action, since the caller does not know the owner. Erasing one match per action is
// enough: AssignChord removes a chord before adding it, so no list holds it twice.
void RemoveChord(BindingTable& table, const std::u16string& chord) {
  for (auto& entry : table) {
    auto found = std::find(entry.second.begin(), entry.second.end(), chord);
    if (found != entry.second.end()) entry.second.erase(found);
  }
}

// The page object exists before its window. AddControls describes the controls, and Initialize
// stores the handles that the other methods use, so it must run before Command, Notify or Save.
class KeyBindPage final : public ClassicOptionPage {
 public:
  std::u16string Title() override { return Text(u"キーボード"); }

  void AddControls(WTL::CMemDlgTemplate& page) override {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // Other methods rely on these styles. LVS_SINGLESEL lets SelectedRow stop at the first hit,
    // and LVS_SORTASCENDING moves rows away from their insertion order. LVS_SHOWSELALWAYS keeps
    // the chosen action visible while the focus is in a key box.
    page.AddControl(WC_LISTVIEWW, kActionList, 7, 7, 275, 98,
                    child | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING |
                        LVS_NOSORTHEADER,
                    0, u"");
    // Each label with an access key stands directly before its control. A static text passes its
    // mnemonic on to the next control in the dialog's order, so moving one of these lines changes
    // where Alt+N, Alt+S or Alt+K leads.
    page.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, 1051, 10, 109, 78, 8, child, 0, Text(u"新しい割り当て(&N):"));
    page.AddControl(HOTKEY_CLASSW, kFirstKey, 8, 119, 80, 14, child | WS_BORDER | WS_TABSTOP, 0, u"");
    page.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, 1050, 9, 138, 78, 8, child, 0, Text(u"２番目のキー(&S):"));
    page.AddControl(HOTKEY_CLASSW, kSecondKey, 7, 148, 80, 14, child | WS_BORDER | WS_TABSTOP, 0, u"");
    page.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, 1052, 93, 109, 141, 8, child, 0, Text(u"割り当てキー(&K):"));
    page.AddStdControl(WTL::CMemDlgTemplate::CTRL_LISTBOX, kChordList, 93, 119, 113, 43,
                       child | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, u"");
    page.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, 1048, 9, 169, 78, 8, child, 0, Text(u"現在の割り当て:"));
    page.AddStdControl(WTL::CMemDlgTemplate::CTRL_STATIC, kHolderLabel, 89, 169, 117, 8, child, 0, u"");
    page.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, kAssignButton, 213, 119, 69, 14, child | BS_PUSHBUTTON | WS_TABSTOP, 0,
                       Text(u"割り当て(&A)"));
    page.AddStdControl(WTL::CMemDlgTemplate::CTRL_BUTTON, kDeleteButton, 213, 135, 69, 14, child | BS_PUSHBUTTON | WS_TABSTOP, 0,
                       Text(u"削除(&D)"));
  }

  bool Initialize(HWND page) override {
    page_ = page;
    list_ = GetDlgItem(page, kActionList);
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const struct {
      const char16_t* text;
      int width;
    } columns[] = {{Text(u"アクション"), 200}, {Text(u"割り当て"), 190}, {Text(u"アクション"), 0}};
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      column.cx = columns[i].width;
      column.pszText = const_cast<LPWSTR>(columns[i].text);
      column.iSubItem = i;
      SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    // The columns must exist by now, as Load inserts rows and FillChordColumn writes to the second
    // column. The order of these two matters as well: the second reads the table that the first
    // fills.
    Load();
    FillChordColumn();
    SetDlgItemTextW(page_, kHolderLabel, Text(u"(なし)"));
    return true;
  }

  bool Command(WORD, WORD id, HWND, LRESULT* result) override {
    *result = 0;
    switch (id) {
      case kDeleteButton: Delete(); break;
      case kAssignButton: Assign(); break;
      case kFirstKey:
      case kSecondKey: ShowHolder(); break;
      case kChordList: ShowSelectedChord(); break;
      default: break;
    }
    return true;
  }

  bool Notify(const NMHDR& header, LRESULT* result) override {
    // The list reports many events; the others return false and stay unhandled.
    if (header.idFrom != kActionList || header.code != LVN_ITEMCHANGED) return false;
    *result = 0;
    SelectionChanged();
    return true;
  }

  bool Save() override {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    auto input = PluginByName<YzIInputHandler>("InputHandler");
    if (!properties || !input) return true;
    // The handler's bindings of this kind are emptied first, then all of table_ is registered, so
    // a chord that was removed on the page does not survive in the handler.
    input->ClearBindings(kChordKind);
    for (const auto& [action, chords] : table_)
      for (const auto& chord : chords) input->RegisterAction(chord.c_str(), action.c_str(), kChordKind);
    for (const auto& [action, loaded] : loaded_) {
      const auto now = std::find_if(table_.begin(), table_.end(), [&](const auto& entry) { return entry.first == action; });
      if (now == table_.end()) {
        for (const auto& chord : loaded) input->RegisterAction(chord.c_str(), u"", kChordKind);
        continue;
      }
      // The comparison includes the order. Loaded "a", "b" against "b", "a" passes this test, but
      // the search below then finds both chords and changes nothing.
      if (now->second == loaded) continue;
      for (const auto& chord : loaded) {
        if (std::find(now->second.begin(), now->second.end(), chord) != now->second.end()) continue;
        // A default binding is overridden by an empty one; a user's own one just goes.
        const std::u16string key = kSettingPrefix + chord;
        ComPtr<YzIString> fallback;
        if (SUCCEEDED(properties->GetValue2(key.c_str(), fallback.Put()))) {
          input->RegisterAction(chord.c_str(), u"", kChordKind);
        } else {
          properties->RemoveValue(key.c_str());
        }
      }
    }
    // Comes after all the registrations, so that the handler saves the finished set.
    input->SaveBindings();
    return true;
  }

 private:
  // Takes the registered actions first, then those named only by a setting. The seen list keeps an
  // action with several chords, or one that is also registered, from getting a second row. An
  // empty setting value names no action and is skipped.
  void Load() {
    std::vector<std::u16string> seen;
    auto actions = PluginByName<YzIActionManager>("ActionManager");
    ComPtr<YzIStringArray> names;
    if (actions && SUCCEEDED(actions->GetActionNames(names.Put())))
      for (const auto& name : StringsOf(names.Get())) {
        AddActionRow(name);
        seen.push_back(name);
      }
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
      ComPtr<YzIStringArray> keys;
      if (SUCCEEDED(properties->GetKeysByPrefix(kSettingPrefix, keys.Put())))
        for (const auto& key : StringsOf(keys.Get())) {
          ComPtr<YzIString> value;
          if (FAILED(properties->GetValue(key.c_str(), value.Put()))) continue;
          const std::u16string action = GetStdStringFromInterface(value.Get(), u"");
          if (action.empty() || std::find(seen.begin(), seen.end(), action) != seen.end()) continue;
          AddActionRow(action);
          seen.push_back(action);
        }
    }
    // The copy is taken before FillChordColumn runs, so it lacks the empty entries that lookups
    // add later.
    loaded_ = table_;
  }

  void AddActionRow(const std::u16string& name) {
    auto input = PluginByName<YzIInputHandler>("InputHandler");
    if (!input) return;
    std::u16string display;
    if (auto actions = PluginByName<YzIActionManager>("ActionManager")) {
      ComPtr<YzIString> description;
      if (SUCCEEDED(actions->GetActionDescription(name.c_str(), description.Put())))
        display = GetStdStringFromInterface(description.Get(), u"");
    }
    if (display.empty()) display = name;
    names_.push_back(name);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = int(names_.size());
    item.pszText = const_cast<LPWSTR>(display.c_str());
    // The row carries its index in names_, because sorting by display text breaks the match
    // between row number and insertion order. If "Zoom" is added first and "Back" second, "Back"
    // is row 0 but holds the value 1.
    item.lParam = LPARAM(names_.size() - 1);
    SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    ComPtr<YzIStringArray> chords;
    if (SUCCEEDED(input->GetBoundChords(name.c_str(), kChordKind, chords.Put())))
      for (const auto& chord : StringsOf(chords.Get())) AssignChord(chord, name);
  }

  // Keeps the rule that a chord belongs to at most one action: it is taken from its present owner
  // before it is added. This also applies while loading, where the action added later keeps a
  // chord that two of them report.
  void AssignChord(const std::u16string& chord, const std::u16string& action) {
    RemoveChord(table_, chord);
    ChordsOf(table_, action).push_back(chord);
  }

  // Translates a row number to an action through the stored index. Use it wherever a row is known;
  // names_[row] would give the wrong action after sorting. A row that cannot be read gives an
  // empty name.
  std::u16string ActionOfRow(int row) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return u"";
    return size_t(item.lParam) < names_.size() ? names_[size_t(item.lParam)] : u"";
  }
  // Starting at -1 makes the search include row 0. The result is -1 when nothing is selected.
  int SelectedRow() const { return int(SendMessageW(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }

  // Rewrites the chord text of every row, not just the selected one, because assigning a chord may
  // have taken it from another action. The chords "A" and "B" appear as "A,B".
  void FillChordColumn() {
    const int rows = int(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
      std::u16string joined;
      for (const auto& chord : ChordsOf(table_, ActionOfRow(row))) joined += (joined.empty() ? u"" : u",") + chord;
      LVITEMW item{};
      item.iSubItem = 1;
      item.pszText = const_cast<LPWSTR>(joined.c_str());
      SendMessageW(list_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    }
    InvalidateRect(list_, nullptr, TRUE);
  }

  void SelectionChanged() {
    const int row = SelectedRow();
    // A change of selection is also reported for the row that loses it, when none may be selected
    // yet. The chord list then keeps its content until the new row is reported.
    if (row < 0) return;
    HWND chords = GetDlgItem(page_, kChordList);
    SendMessageW(chords, LB_RESETCONTENT, 0, 0);
    const auto& list = ChordsOf(table_, ActionOfRow(row));
    for (const auto& chord : list) SendMessageW(chords, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(chord.c_str()));
    // Selecting the first chord from code sends no notification, so the key boxes are updated by
    // the explicit call below.
    if (!list.empty()) SendMessageW(chords, LB_SETCURSEL, 0, 0);
    ShowSelectedChord();
  }

  std::u16string SelectedChord() const {
    HWND chords = GetDlgItem(page_, kChordList);
    const LRESULT index = SendMessageW(chords, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return u"";
    // One more character than the reported length leaves room for the terminator: a text of 6
    // needs 7. A failed length query gives -1, which is raised to 0 so that the buffer still has
    // one character. The resize below then cuts the terminator off.
    std::u16string text(size_t(std::max<LRESULT>(SendMessageW(chords, LB_GETTEXTLEN, index, 0), 0)) + 1, u'\0');
    SendMessageW(chords, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }

  void ShowSelectedChord() {
    const std::u16string chord = SelectedChord();
    // The boxes show up to two steps. A chord with one step clears the second box, and no
    // selection clears both, so no key of an earlier chord stays visible.
    const input::Chord steps = chord.empty() ? input::Chord() : input::ParseChordText(chord);
    SendDlgItemMessageW(page_, kFirstKey, HKM_SETHOTKEY, steps.empty() ? 0 : HotKeyOf(steps[0]), 0);
    SendDlgItemMessageW(page_, kSecondKey, HKM_SETHOTKEY, steps.size() < 2 ? 0 : HotKeyOf(steps[1]), 0);
  }

  // The chord of the two boxes; empty when the first holds no key.
  std::u16string TypedChord() const {
    const WORD first = WORD(SendDlgItemMessageW(page_, kFirstKey, HKM_GETHOTKEY, 0, 0));
    const WORD second = WORD(SendDlgItemMessageW(page_, kSecondKey, HKM_GETHOTKEY, 0, 0));
    // The low byte is the key, so modifiers alone do not count. A second key without a first gives
    // no chord at all, while an empty second box gives a chord of one step.
    if (!LOBYTE(first)) return u"";
    input::Chord chord{StepOf(first)};
    if (LOBYTE(second)) chord.push_back(StepOf(second));
    return input::FormatChordText(chord);
  }

  // Looks up the typed chord in table_, so it reflects changes made on the page but not yet saved.
  // The match is on the formatted text, which must be spelled like the chords in the table.
  void ShowHolder() {
    const std::u16string chord = TypedChord();
    std::u16string holder = Text(u"(なし)");
    for (const auto& [action, chords] : table_)
      if (!chord.empty() && std::find(chords.begin(), chords.end(), chord) != chords.end()) holder = action;
    SetDlgItemTextW(page_, kHolderLabel, holder.c_str());
  }

  void Assign() {
    const int row = SelectedRow();
    if (row < 0) return;
    const std::u16string chord = TypedChord();
    if (!chord.empty()) {
      AssignChord(chord, ActionOfRow(row));
      // All rows are redrawn first, then the chord list is reloaded, which also puts the action's
      // first chord into the key boxes. ShowHolder therefore reads the boxes as that reload left
      // them, not as they were typed.
      FillChordColumn();
      SelectionChanged();
    }
    ShowHolder();
  }

  void Delete() {
    // Works on the chord selected in the list, not on the one in the key boxes. With nothing
    // selected it does nothing.
    const std::u16string chord = SelectedChord();
    if (chord.empty()) return;
    RemoveChord(table_, chord);
    SelectionChanged();
    FillChordColumn();
    SetDlgItemTextW(page_, kHolderLabel, Text(u"(なし)"));
  }

  HWND page_ = nullptr;
  HWND list_ = nullptr;
  std::vector<std::u16string> names_;  // the action of each row, by its item value
  BindingTable table_;
  // The table as Load left it. Save compares it with table_ to find the chords an action has lost,
  // which table_ alone cannot show.
  BindingTable loaded_;
};

}  // namespace

std::unique_ptr<ClassicOptionPage> MakeKeyBindPage() { return std::make_unique<KeyBindPage>(); }
