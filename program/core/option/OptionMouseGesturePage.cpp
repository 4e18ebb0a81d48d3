// The mouse gesture page: gestures (strokes up, down, left, right, shown as arrows) bound to the
// named actions, a gesture built with the arrow buttons and added with an action or removed, and
// the recognition tolerance. The page edits a copy; Apply hands the gestures to InputHandler and
// writes the tolerance.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OptionSubDialog.h"
#include "core_library/MessageBoxes.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIInputHandler.h"
#include "core_library/YzIServices.h"
#include "platform/commctrl/listview.h"
#include "platform/user/edit_listbox.h"

namespace {

// Each id is used twice, in AddControls to make the control and later to address it or to
// recognise its messages, so the two uses must stay in step.
constexpr WORD kRangeField = 1016, kGestureList = 1001, kUp = 1002, kLeft = 1003, kBack = 1004, kRight = 1005, kDown = 1006;
constexpr WORD kGestureField = 1013, kCategoryList = 1009, kActionList = 1011, kAddButton = 1015, kRemoveButton = 1017;
// Passed to InputHandler for reading, clearing and registering alike. With a different kind in one
// of these calls, Save would clear other bindings than the ones LoadSettings read.
constexpr INT kGestureKind = 2;
constexpr char16_t kRangeKey[] = u"client.MouseExtension-RecognizedRange";
constexpr int kDefaultRange = 15;

// The Japanese text is itself the lookup key, so changing a literal here also changes what is
// looked up.
const char16_t* Text(const char16_t* japanese) { return TranslateText(japanese, "MouseGestureDialogPage", 0); }

// The answers of the event's listeners; nullopt when nobody gave a list.
std::optional<std::vector<std::u16string>> Ask(const char16_t* event, const std::vector<std::pair<const char16_t*, std::u16string>>& with) {
  // A missing service, a failed call and an absent result array all end as nullopt, while
  // listeners that answered with nothing give an empty list. Both callers treat the two alike and
  // use their fallback.
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return std::nullopt;
  for (const auto& [key, value] : with) parameters->SetValue(key, value.c_str());
  ComPtr<YzIStringArray> results;
  if (FAILED(events->FireEventNow(event, parameters.Get(), results.Put())) || !results) return std::nullopt;
  return StringsOf(results.Get());
}

// Turns a code into what the user sees, stroke by stroke: "LU" becomes "←↑". Letters other than L,
// R, U and D add nothing, so a code made only of those shows as empty.
std::u16string Arrows(const std::u16string& code) {
  std::u16string shown;
  for (char16_t stroke : code) {
    switch (stroke) {
      case u'L': shown += Text(u"←"); break;
      case u'R': shown += Text(u"→"); break;
      case u'U': shown += Text(u"↑"); break;
      case u'D': shown += Text(u"↓"); break;
      default: break;
    }
  }
  return shown;
}

// The name identifies the action towards InputHandler and the event listeners; the text is for
// display and sorting only.
struct ActionEntry {
  std::u16string name;
  std::u16string text;
};

// Gesture codes with their actions, in the order they came.
class GestureTable {
 public:
  // Overwriting a known code replaces its action but keeps its place in the order.
  void Insert(const std::u16string& code, const ActionEntry& action) {
    if (!Contains(code)) order_.push_back(code);
    actions_[code] = action;
  }
  void Remove(const std::u16string& code) {
    actions_.erase(code);
    order_.erase(std::remove(order_.begin(), order_.end(), code), order_.end());
  }
  bool Contains(const std::u16string& code) const { return std::find(order_.begin(), order_.end(), code) != order_.end(); }
  const std::vector<std::u16string>& Order() const { return order_; }
  // Throws for an unknown code, so ask only for codes taken from Order() or checked with
  // Contains().
  const ActionEntry& ActionOf(const std::u16string& code) const { return actions_.at(code); }

 private:
  // Both members hold the same set of codes: the map finds the action, the vector keeps the order
  // of insertion. Insert and Remove must change them together.
  std::map<std::u16string, ActionEntry> actions_;
  std::vector<std::u16string> order_;
};

// LoadSettings fills table_ and keeps a copy in loaded_. The buttons change only table_ and
// current_, the gesture being built or looked at, and FillGestureList rebuilds rows_ and the list
// view from table_. Nothing reaches the services before Save, which compares table_ with loaded_
// to find the removed gestures.
class MouseGesturePage final : public ClassicOptionPage {
 public:
  std::u16string Title() override { return Text(u"マウスジェスチャ"); }

  void AddControls(WTL::CMemDlgTemplate& page) override {
    using T = WTL::CMemDlgTemplate;
    const DWORD child = WS_CHILD | WS_VISIBLE, stop = child | WS_TABSTOP;
    // Each label is added directly before its field, because the access key of a static control
    // moves the focus to the next control in creation order.
    page.AddStdControl(T::CTRL_STATIC, 1018, 192, 9, 48, 8, child | WS_GROUP, 0, Text(u"許容範囲(&R):"));
    page.AddStdControl(T::CTRL_EDIT, kRangeField, 242, 7, 40, 14, stop | WS_BORDER | ES_AUTOHSCROLL, 0, u"");
    // The list sorts itself by the arrow text, so a row's position says nothing about its index in
    // rows_; the item value carries that. RemoveGesture relies on the single selection.
    page.AddControl(WC_LISTVIEWW, kGestureList, 7, 24, 275, 72,
                    stop | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING | LVS_NOSORTHEADER, 0,
                    u"");
    page.AddStdControl(T::CTRL_BUTTON, 1019, 7, 99, 275, 61, child | BS_GROUPBOX, WS_EX_TRANSPARENT, Text(u"ジェスチャの追加と削除"));
    page.AddStdControl(T::CTRL_BUTTON, kUp, 32, 111, 16, 13, stop, 0, Text(u"↑"));
    page.AddStdControl(T::CTRL_BUTTON, kLeft, 14, 125, 16, 13, stop, 0, Text(u"←"));
    page.AddStdControl(T::CTRL_BUTTON, kBack, 32, 125, 16, 13, stop, 0, u"BS");
    page.AddStdControl(T::CTRL_BUTTON, kRight, 50, 125, 16, 13, stop, 0, Text(u"→"));
    page.AddStdControl(T::CTRL_BUTTON, kDown, 32, 139, 16, 13, stop, 0, Text(u"↓"));
    page.AddStdControl(T::CTRL_STATIC, 1020, 72, 111, 66, 8, child | WS_GROUP, 0, Text(u"ジェスチャ(&G):"));
    // Read-only, because the code grows and shrinks only through the arrow and BS buttons; the
    // field just shows the arrows.
    page.AddStdControl(T::CTRL_EDIT, kGestureField, 140, 110, 136, 12, stop | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0, u"");
    page.AddStdControl(T::CTRL_STATIC, 1021, 72, 127, 56, 8, child | WS_GROUP, 0, Text(u"カテゴリ(&C):"));
    page.AddStdControl(T::CTRL_COMBOBOX, kCategoryList, 140, 126, 136, 133, stop | CBS_DROPDOWNLIST | WS_VSCROLL, 0, u"");
    page.AddStdControl(T::CTRL_STATIC, 1022, 72, 143, 55, 8, child | WS_GROUP, 0, Text(u"アイテム(&M):"));
    page.AddStdControl(T::CTRL_COMBOBOX, kActionList, 140, 141, 136, 200, stop | CBS_DROPDOWNLIST | WS_VSCROLL, 0, u"");
    page.AddStdControl(T::CTRL_BUTTON, kAddButton, 178, 163, 50, 14, stop, 0, Text(u"追加(&A)..."));
    page.AddStdControl(T::CTRL_BUTTON, kRemoveButton, 232, 163, 50, 14, stop, 0, Text(u"削除(&D)"));
  }

  // The order matters: the window handles come first, then the settings, then the columns, and the
  // rows last, since filling them needs both the table and the columns to write into.
  bool Initialize(HWND page) override {
    page_ = page;
    list_ = GetDlgItem(page, kGestureList);
    LoadSettings();
    // Decimal digits are ASCII, so widening them one by one gives the right UTF-16 text.
    const std::string range = std::to_string(range_);
    SetDlgItemTextW(page_, kRangeField, std::u16string(range.begin(), range.end()).c_str());
    SendDlgItemMessageW(page_, kCategoryList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(u"アクションから...")));
    SendDlgItemMessageW(page_, kCategoryList, CB_SETCURSEL, 0, 0);
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // The third column has width 0: it carries the action's internal name in the row without
    // showing it.
    const std::pair<const char16_t*, int> columns[] = {{Text(u"ジェスチャ"), 125}, {Text(u"アクション"), 260}, {Text(u"アクション"), 0}};
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      column.fmt = LVCFMT_LEFT;
      column.cx = columns[i].second;
      column.pszText = const_cast<LPWSTR>(columns[i].first);
      SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    FillGestureList();
    UpdateButtons();
    ShowGestureAction();
    return true;
  }

  bool Command(WORD code, WORD id, HWND, LRESULT* result) override {
    *result = 0;
    const std::pair<WORD, char16_t> strokes[] = {{kUp, u'U'}, {kLeft, u'L'}, {kRight, u'R'}, {kDown, u'D'}};
    for (const auto& [button, stroke] : strokes) {
      if (id != button) continue;
      // With "L" entered, the up button makes "LU". Only code and arrows change; current_ keeps
      // its action name, and the action chosen in the combo box stays as it is.
      SetCode(current_.code + stroke);
      return true;
    }
    if (id == kBack) {
      // The check for an empty code keeps size() - 1 from wrapping around.
      if (!current_.code.empty()) SetCode(current_.code.substr(0, current_.code.size() - 1));
    } else if (id == kCategoryList && code == CBN_SELCHANGE) {
      FillActionList();
    } else if (id == kAddButton) {
      AddGesture();
    } else if (id == kRemoveButton) {
      RemoveGesture();
    }
    return true;
  }

  bool Notify(const NMHDR& header, LRESULT* result) override {
    if (header.idFrom != kGestureList || header.code != LVN_ITEMCHANGED) return false;
    *result = 0;
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // A selection change also reports the row that loses the selection; only the one gaining it
    // counts. The item value is checked against rows_ before it serves as an index.
    if (!(change.uNewState & LVIS_SELECTED) || change.lParam < 0 || size_t(change.lParam) >= rows_.size()) return true;
    // A copy, so the current gesture outlives the next rebuild of rows_.
    current_ = rows_[size_t(change.lParam)];
    UpdateButtons();
    ShowGestureAction();
    return true;
  }

  bool Save() override {
    char16_t field[32] = {};
    GetDlgItemTextW(page_, kRangeField, field, 32);
    // Parsing stops at the first character that is no digit, so "12px" is stored as 12 and an
    // empty field as 0.
    range_ = int(std::strtol(std::string(field, field + std::char_traits<char16_t>::length(field)).c_str(), nullptr, 10));
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
      const std::string number = std::to_string(range_);
      properties->SetValue(kRangeKey, std::u16string(number.begin(), number.end()).c_str());
    }
    auto input = PluginByName<YzIInputHandler>("InputHandler");
    // Without InputHandler the tolerance is still written and the page counts as saved.
    if (!input) return true;
    // Clearing has to come before the registrations, which it would otherwise wipe out. If "L" and
    // "U" were loaded and the table now holds "L" and "R", the calls register "L" and "R" with
    // their actions and then "U" with an empty one.
    input->ClearBindings(kGestureKind);
    for (const auto& code : table_.Order()) input->RegisterAction(code.c_str(), table_.ActionOf(code).name.c_str(), kGestureKind);
    // A removed gesture is written empty, so that one the defaults give stays removed.
    for (const auto& code : loaded_.Order())
      if (!table_.Contains(code)) input->RegisterAction(code.c_str(), u"", kGestureKind);
    // Comes last, so that the removals registered as empty are saved too.
    input->SaveBindings();
    return true;
  }

 private:
  // One line of the gesture list: arrows, text and name fill columns 0, 1 and 2, while code is the
  // key into the table.
  struct Row {
    std::u16string code, arrows, name, text;
  };

  void LoadSettings() {
    range_ = kDefaultRange;
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
      ComPtr<YzIString> value;
      if (SUCCEEDED(properties->GetValue(kRangeKey, value.Put())) && value) {
        const std::u16string text = GetStdStringFromInterface(value.Get(), u"");
        const long long number = std::strtoll(std::string(text.begin(), text.end()).c_str(), nullptr, 10);
        // A stored "-3" or a number above 0x7FFFFFFF falls back to 15. strtoll saturates on
        // overflow, so a huge number is caught here as well.
        range_ = number < 0 || number > 0x7FFFFFFF ? kDefaultRange : int(number);
      }
    }
    // Must run before the bindings are read, because the loop below asks InputHandler for the
    // gestures of each entry in actions_. If two actions report the same code, the later one wins.
    LoadActionNames();
    if (auto input = PluginByName<YzIInputHandler>("InputHandler")) {
      for (const ActionEntry& action : actions_) {
        ComPtr<YzIStringArray> codes;
        if (SUCCEEDED(input->GetBoundChords(action.name.c_str(), kGestureKind, codes.Put())))
          for (const auto& code : StringsOf(codes.Get())) table_.Insert(code, action);
      }
    }
    // Taken after loading and before any edit; Save needs this state to tell which gestures were
    // removed.
    loaded_ = table_;
  }

  // Listeners of the event may supply the names; ActionManager's own list is used only when they
  // give none. The descriptions come from ActionManager in both cases.
  void LoadActionNames() {
    auto manager = PluginByName<YzIActionManager>("ActionManager");
    std::optional<std::vector<std::u16string>> names = Ask(u"get_action_names", {});
    if (!names || names->empty()) {
      // The optional may hold nothing at this point, and the assignment and the loop below need a
      // list in it.
      names.emplace();
      ComPtr<YzIStringArray> registered;
      if (manager && SUCCEEDED(manager->GetActionNames(registered.Put()))) *names = StringsOf(registered.Get());
    }
    for (const auto& name : *names) {
      std::u16string text;
      ComPtr<YzIString> description;
      if (manager && SUCCEEDED(manager->GetActionDescription(name.c_str(), description.Put())))
        text = GetStdStringFromInterface(description.Get(), u"");
      actions_.push_back(ActionEntry{name, text.empty() ? name : text});
    }
    // The combo box entries store indexes into this vector, so it must not be reordered once they
    // are filled. Equal texts keep the order they arrived in.
    std::stable_sort(actions_.begin(), actions_.end(), [](const ActionEntry& a, const ActionEntry& b) { return a.text < b.text; });
  }

  void FillGestureList() {
    // The rows and the list view are emptied together, as the item values point into rows_.
    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
    rows_.clear();
    for (const auto& code : table_.Order()) {
      const ActionEntry& action = table_.ActionOf(code);
      Row row{code, Arrows(code), action.name, action.text};
      // A listener may give a better text for the action; the first answer is shown. It affects
      // this row only, not the entry in the action combo box.
      const auto shown = Ask(u"get_action_display_text", {{u"action", action.name}});
      if (shown && !shown->empty()) row.text = shown->front();
      rows_.push_back(row);
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = int(rows_.size());
      item.pszText = const_cast<LPWSTR>(row.arrows.c_str());
      item.lParam = LPARAM(rows_.size() - 1);
      // The sorted list picks the position itself and returns it. The other two columns must be
      // written at that index, not at the one asked for.
      const int at = int(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
      for (const auto& [column, text] : {std::pair{1, &row.text}, std::pair{2, &row.name}}) {
        LVITEMW cell{};
        cell.iSubItem = column;
        cell.pszText = const_cast<LPWSTR>(text->c_str());
        SendMessageW(list_, LVM_SETITEMTEXTW, at, reinterpret_cast<LPARAM>(&cell));
      }
    }
  }

  void FillActionList() {
    HWND list = GetDlgItem(page_, kActionList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < actions_.size(); ++i) {
      const std::u16string& shown = actions_[i].text.empty() ? actions_[i].name : actions_[i].text;
      const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
      // The item value leads back to actions_, whatever text is shown.
      SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
    }
    SendMessageW(list, CB_SETCURSEL, 0, 0);
  }

  // Leaves current_.name alone, so the action belonging to the gesture picked earlier is still
  // known.
  void SetCode(const std::u16string& code) {
    current_.code = code;
    current_.arrows = Arrows(code);
    UpdateButtons();
  }

  void UpdateButtons() {
    SetDlgItemTextW(page_, kGestureField, current_.arrows.c_str());
    // Adding needs at least one visible stroke; removing needs a code that is already in the
    // table.
    EnableWindow(GetDlgItem(page_, kAddButton), !current_.arrows.empty());
    EnableWindow(GetDlgItem(page_, kRemoveButton), table_.Contains(current_.code));
  }

  // The action list shows every action, the current gesture's one chosen (by its name).
  void ShowGestureAction() {
    HWND categories = GetDlgItem(page_, kCategoryList);
    // Chooses the last category. With the single entry that Initialize adds, the count is 1 and
    // the index 0.
    SendMessageW(categories, CB_SETCURSEL, SendMessageW(categories, CB_GETCOUNT, 0, 0) - 1, 0);
    FillActionList();
    HWND list = GetDlgItem(page_, kActionList);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    // Stays -1, which clears the combo box selection, when the gesture has no action name or the
    // name is not in the list.
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < count && !current_.name.empty(); ++i) {
      const size_t entry = size_t(SendMessageW(list, CB_GETITEMDATA, WPARAM(i), 0));
      if (entry < actions_.size() && actions_[entry].name == current_.name) chosen = i;
    }
    SendMessageW(list, CB_SETCURSEL, WPARAM(chosen), 0);
  }

  // Does not refresh the gesture field or the buttons, so UpdateButtons has to follow.
  void ClearCurrent() {
    current_ = Row{};
    SendDlgItemMessageW(page_, kActionList, CB_SETCURSEL, WPARAM(-1), 0);
  }

  void AddGesture() {
    HWND list = GetDlgItem(page_, kActionList);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    // No selection is mapped to an index just past the end, so the one check below covers it
    // together with an invalid item value.
    const size_t entry = selected == CB_ERR ? actions_.size() : size_t(SendMessageW(list, CB_GETITEMDATA, WPARAM(selected), 0));
    if (entry >= actions_.size()) {
      ShowMessageBox(Text(u"コマンドを指定してください"), MB_OK | MB_ICONWARNING, 0, u"MouseExtension", 0, nullptr);
      return;
    }
    if (table_.Contains(current_.code)) {
      std::u16string question = Text(u"そのジェスチャは既に登録されています。\n上書きしますか?");
      // Turns a lone line feed into CR LF. In "a\nb" it is found at 1; after the insertion it
      // stands at 2, so the search goes on at 3, which is at + 2. Resuming any earlier would find
      // the same one again.
      for (size_t at = question.find(u'\n'); at != std::u16string::npos; at = question.find(u'\n', at + 2))
        if (at == 0 || question[at - 1] != u'\r') question.insert(at, 1, u'\r');
      if (ShowMessageBox(question.c_str(), MB_YESNO | MB_ICONWARNING, 0, u"MouseExtension", 0, nullptr) != IDYES) return;
    }
    // Uses current_.code, so it must come before ClearCurrent.
    table_.Insert(current_.code, actions_[entry]);
    FillGestureList();
    ClearCurrent();
    UpdateButtons();
    ShowGestureAction();
  }

  void RemoveGesture() {
    const int row = int(SendMessageW(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (row < 0) return;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // The row number is a sorted position; only the item value tells which entry of rows_ it
    // shows.
    SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (size_t(item.lParam) >= rows_.size()) return;
    current_ = rows_[size_t(item.lParam)];
    std::u16string question = Text(u"ジェスチャ(%s)を削除しますか?");
    // A translation without the placeholder is shown unchanged.
    if (const size_t at = question.find(u"%s"); at != std::u16string::npos) question.replace(at, 2, current_.arrows);
    if (ShowMessageBox(question.c_str(), MB_YESNO | MB_ICONINFORMATION, 0, u"MouseExtension", 0, nullptr) != IDYES) return;
    table_.Remove(current_.code);
    ClearCurrent();
    FillGestureList();
    UpdateButtons();
    ShowGestureAction();
    // Counted after the rebuild, so the removed row is no longer included.
    const int rows = int(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
    if (rows == 0) return;
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Keeps the selection in place: removing row 1 of 5 selects the gesture that followed it,
    // removing the last row, 4, selects row 3.
    const int next = std::min(row, rows - 1);
    // The selection change comes back through Notify, which makes the gesture of that row the
    // current one.
    SendMessageW(list_, LVM_SETITEMSTATE, next, reinterpret_cast<LPARAM>(&state));
    SendMessageW(list_, LVM_ENSUREVISIBLE, next, FALSE);
  }

  HWND page_ = nullptr;
  HWND list_ = nullptr;
  int range_ = kDefaultRange;
  std::vector<ActionEntry> actions_;
  GestureTable table_;
  // The gestures as they were when the page opened; only LoadSettings writes it.
  GestureTable loaded_;
  std::vector<Row> rows_;  // the gesture list's rows, by their item value
  // The gesture in the edit controls. Its code may differ from every row, as the arrow buttons
  // change it while the name stays that of the row picked last.
  Row current_;
};

}  // namespace

std::unique_ptr<ClassicOptionPage> MakeMouseGesturePage() { return std::make_unique<MouseGesturePage>(); }
