// The option sub-dialog around a classic page (its size from the page, its buttons, its end codes
// and a page that refuses to apply or close) and the classic pages in it: on the keyboard page
// chords moved between actions, a removed default binding written empty, a removed user binding
// taken away; on the gesture page strokes built with the arrows and backspace, overwriting after
// a question, removing, the tolerance, and nothing stored before Apply.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OptionSubDialog.h"
#include "OptionTestSupport.h"
#include "OptionValueStore.h"
#include "SearchEngineDialog.h"
#include "core_library/YzIInputHandler.h"
#include "platform/commctrl/hotkey.h"
#include "platform/commctrl/listview.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"

namespace {

using namespace option_testing;

// Runs `steps` from the dialog's modal loop once its window is up.
void Soon(std::function<void()> steps) {
  static std::function<void()> pending;
  pending = std::move(steps);
  SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    auto run = std::move(pending);
    if (run) run();
  });
}

class FakePage final : public OptionSubPage {
 public:
  HRESULT GetSize(short* width, short* height) override {
    *width = 300;
    *height = 200;
    return S_OK;
  }
  HRESULT SetFont(WORD, LPCWSTR, WORD, BYTE, BYTE) override { return S_OK; }
  HRESULT Create(YzIHandle* parent, YzIHandle** page) override {
    HANDLE value = nullptr;
    parent->GetValue(&value);
    // Made as a popup: the dialog makes it its child.
    window = CreateWindowExW(0, u"Static", caption.c_str(), WS_POPUP, 0, 0, 10, 10, static_cast<HWND>(value), nullptr,
                             nullptr, nullptr);
    *page = giveWindow ? YziHandle::CreateWindow(window) : nullptr;
    return S_OK;
  }
  HRESULT Initialize() override {
    ++initialized;
    return S_OK;
  }
  HRESULT Close() override {
    ++closes;
    return closeFails ? E_FAIL : S_OK;
  }
  HRESULT Apply() override {
    ++applies;
    return applyFails ? E_FAIL : S_OK;
  }
  std::u16string caption = u"Page caption";
  bool giveWindow = true, applyFails = false, closeFails = false;
  int initialized = 0, closes = 0, applies = 0;
  HWND window = nullptr;
};

class OptionSubDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The dialog waits for the test's steps, as for a user, instead of being answered at once.
    tw::SetModalBoxScript([](const tw::ModalBoxInfo&) {});
  }
  void TearDown() override {
    tw::SetModalBoxScript(nullptr);
    CoUninitialize();
  }
  OptionWorld world_;
  tw::testing::TestWindow owner_{tw::testing::TestWindowOptions{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 800, 700}};
};

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
// The rectangle in dialog units, as the dialog's own unit sizes (pixels per unit across and
// down) turn it into pixels, within a pixel of rounding.
bool Near(const RECT& pixels, const RECT& units, double across, double down) {
  auto near = [](long have, double want) { return std::abs(double(have) - want) <= 1.0; };
  return near(pixels.left, units.left * across) && near(pixels.right, units.right * across) &&
         near(pixels.top, units.top * down) && near(pixels.bottom, units.bottom * down);
}

TEST_F(OptionSubDialogTest, ThePageSizesTheDialogAndBecomesItsChildUnderItsCaption) {
  FakePage page;
  OptionSubDialog dialog;
  dialog.SetPage(&page);
  bool okPlace = false, cancelPlace = false, pagePlace = false, child = false;
  std::u16string caption, okText;
  Soon([&] {
    HWND window = dialog.Window();
    // The OK button is 60 x 16 units: what a unit is here.
    const RECT ok = ClientRectOf(window, GetDlgItem(window, IDOK));
    const double across = (ok.right - ok.left) / 60.0, down = (ok.bottom - ok.top) / 16.0;
    RECT client{};
    GetClientRect(window, &client);
    okPlace = Near(ok, RECT{177, 215, 237, 231}, across, down) && Near(client, RECT{0, 0, 314, 237}, across, down);
    cancelPlace = Near(ClientRectOf(window, GetDlgItem(window, IDCANCEL)), RECT{247, 215, 307, 231}, across, down);
    const RECT placed = ClientRectOf(window, page.window);
    pagePlace = Near(placed, RECT{7, 7, 307, 208}, across, down);
    if (!pagePlace)
      ADD_FAILURE() << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom << " units " << across
                    << " x " << down;
    child = (GetWindowLongW(page.window, GWL_STYLE) & (WS_CHILD | WS_POPUP)) == WS_CHILD &&
            (GetWindowLongW(page.window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    char16_t text[64] = {};
    GetWindowTextW(window, text, 64);
    caption = text;
    GetDlgItemTextW(window, IDOK, text, 64);
    okText = text;
    PostMessageW(window, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialog.DoModal(owner_, 0), 1);
  EXPECT_TRUE(okPlace);
  EXPECT_TRUE(cancelPlace);
  EXPECT_TRUE(pagePlace);
  EXPECT_TRUE(child);
  EXPECT_EQ(caption, u"Page caption");
  EXPECT_EQ(okText, u"適用");
  EXPECT_EQ(page.initialized, 1);
  EXPECT_EQ(page.applies, 1);
  EXPECT_EQ(page.closes, 1);
}

TEST_F(OptionSubDialogTest, AFailedApplyOrCloseKeepsTheDialogAndTheEndCodesTellWhatWentWrong) {
  {
    FakePage page;
    page.applyFails = true;
    OptionSubDialog dialog;
    dialog.SetPage(&page);
    bool stayed = false;
    Soon([&] {
      SendMessageW(dialog.Window(), WM_COMMAND, IDOK, 0);
      stayed = IsWindowVisible(dialog.Window());
      PostMessageW(dialog.Window(), WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dialog.DoModal(owner_, 0), 2);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(page.closes, 1);  // not after the failed apply, only at Cancel
  }
  {
    FakePage page;
    page.closeFails = true;
    OptionSubDialog dialog;
    dialog.SetPage(&page);
    Soon([&] {
      SendMessageW(dialog.Window(), WM_COMMAND, IDCANCEL, 0);
      SendMessageW(dialog.Window(), WM_COMMAND, IDOK, 0);
      const bool stayed = IsWindowVisible(dialog.Window());
      page.closeFails = false;
      if (stayed) PostMessageW(dialog.Window(), WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dialog.DoModal(owner_, 0), 2);
    EXPECT_EQ(page.closes, 3);
  }
  FakePage windowless;
  windowless.giveWindow = false;
  OptionSubDialog dialog;
  dialog.SetPage(&windowless);
  EXPECT_EQ(dialog.DoModal(owner_, 0), -2);
  OptionSubDialog empty;
  EXPECT_EQ(empty.DoModal(owner_, 0), -1);
}

TEST_F(OptionSubDialogTest, TheSearchEngineEditorAddsANewEngineToThePendingValuesUnderAnOkButton) {
  world_.directories.paths[u"rc.skins.default"] = u"/skins/default/";
  OptionValueStore store;
  std::u16string stored;
  auto page = MakeSubOptionPage(MakeSearchEnginePage(store, u"", &stored));
  OptionSubDialog dialog;
  dialog.SetPage(page.get());
  dialog.SetOkText(u"OK");
  std::u16string okText;
  Soon([&] {
    char16_t text[16] = {};
    GetDlgItemTextW(dialog.Window(), IDOK, text, 16);
    okText = text;
    // The engine form's fields lie on the page window inside the dialog.
    for (HWND child = GetWindow(dialog.Window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      SetDlgItemTextW(child, search::SearchEngineDialog::kNameEdit, u"Example search");
      SetDlgItemTextW(child, search::SearchEngineDialog::kRequestEdit, u"https://search.example/?q={searchTerms}");
    }
    PostMessageW(dialog.Window(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialog.DoModal(owner_, 0), 1);
  EXPECT_EQ(okText, u"OK");
  EXPECT_NE(stored.find(u"Example search"), std::u16string::npos) << tw::Utf16ToUtf8(stored);
  EXPECT_EQ(store.Get(u"SearchBarSetting-Count"), u"1");
}

// The chords of each action as InputHandler holds them; what the page registers is recorded.
class Bindings final : public tw::UncountedComObject<YzIInputHandler> {
 public:
  STDMETHODIMP RegisterAction(LPCWSTR chord, LPCWSTR action, INT kind) override {
    registered.emplace_back(chord, action);
    return S_OK;
  }
  STDMETHODIMP UnRegisterAction(LPCWSTR, INT) override { return E_NOTIMPL; }
  STDMETHODIMP GetBoundChords(LPCWSTR action, INT, YzIStringArray** chords) override {
    auto list = YziStringArray::Create();
    for (const auto& [chord, holder] : bound)
      if (holder == action) list->Add(chord.c_str());
    *chords = static_cast<YzIStringArray*>(list.Detach());
    return S_OK;
  }
  STDMETHODIMP ClearBindings(INT) override {
    ++cleared;
    return S_OK;
  }
  STDMETHODIMP SaveBindings() override {
    ++saved;
    return S_OK;
  }
  STDMETHODIMP ReloadBindings() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved1(INT) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved2() override { return E_NOTIMPL; }
  STDMETHODIMP SetInputEnabled(bool) override { return E_NOTIMPL; }

  std::map<std::u16string, std::u16string> bound;  // chord -> action
  std::vector<std::pair<std::u16string, std::u16string>> registered;
  int cleared = 0, saved = 0;
};

// A classic page made in the adapter under the test's window and initialised, with the
// bindings the test gives InputHandler.
class ClassicPageTest : public OptionSubDialogTest {
 protected:
  void Open(std::unique_ptr<ClassicOptionPage> page, int listId) {
    world_.AddListPlugins();
    world_.plugins.Add("InputHandler", static_cast<YzIInputHandler*>(&bindings_));
    page_ = MakeSubOptionPage(std::move(page));
    auto parent = ComPtr<YzIHandle>::Adopt(YziHandle::CreateWindow(owner_));
    ComPtr<YzIHandle> made;
    ASSERT_EQ(page_->Create(parent.Get(), made.Put()), S_OK);
    HANDLE value = nullptr;
    made->GetValue(&value);
    window_ = static_cast<HWND>(value);
    ASSERT_EQ(page_->Initialize(), S_OK);
    list_ = GetDlgItem(window_, listId);
  }
  void TearDown() override {
    page_.reset();
    world_.plugins.Remove("InputHandler");
    OptionSubDialogTest::TearDown();
  }
  std::u16string Cell(int row, int column) {
    char16_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(list_, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
  }
  void ChooseRow(int row) {
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
  }
  void Press(WORD button) { SendMessageW(window_, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }
  std::u16string Field(int id) {
    char16_t text[64] = {};
    GetDlgItemTextW(window_, id, text, 64);
    return text;
  }

  Bindings bindings_;
  std::unique_ptr<OptionSubPage, void (*)(OptionSubPage*)> page_{nullptr, nullptr};
  HWND window_ = nullptr;
  HWND list_ = nullptr;
};

class KeyBindPageTest : public ClassicPageTest {
 protected:
  void SetUp() override {
    ClassicPageTest::SetUp();
    world_.actions.descriptions = {{u"FullScreen", u"全画面表示"}, {u"Reload", u"再読み込み"}, {u"Close", u""}};
    bindings_.bound = {{u"F11", u"FullScreen"}, {u"Ctrl + R", u"Reload"}, {u"F5", u"Reload"}};
    world_.properties.defaults[u"client.ShortcutAction1-F11"] = u"FullScreen";
    world_.properties.values[u"client.ShortcutAction1-F5"] = u"Reload";
    world_.properties.values[u"client.ShortcutAction1-Ctrl + Q"] = u"QuitAll";  // registered by nobody
    Open(MakeKeyBindPage(), 1044);
  }
  int RowOf(const std::u16string& display) {
    for (int i = 0; i < int(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); ++i)
      if (Cell(i, 0) == display) return i;
    return -1;
  }
  void Choose(const std::u16string& display) { ChooseRow(RowOf(display)); }
  void Type(WORD first, WORD second = 0) {
    SendDlgItemMessageW(window_, 1045, HKM_SETHOTKEY, first, 0);
    SendDlgItemMessageW(window_, 1047, HKM_SETHOTKEY, second, 0);
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(1045, EN_CHANGE), 0);
  }
  std::u16string Holder() { return Field(1049); }
};

TEST_F(KeyBindPageTest, ActionsAreListedByTheirTextsWithTheirChordsAndTheSettingsOnes) {
  EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 4);
  EXPECT_EQ(Cell(RowOf(u"全画面表示"), 1), u"F11");
  // Two chords joined without a space; an action without a display text under its name.
  const std::u16string reload = Cell(RowOf(u"再読み込み"), 1);
  EXPECT_TRUE(reload == u"Ctrl + R,F5" || reload == u"F5,Ctrl + R") << tw::Utf16ToUtf8(reload);
  EXPECT_GE(RowOf(u"Close"), 0);
  EXPECT_GE(RowOf(u"QuitAll"), 0);
  // Typing a chord shows who holds it: the action's name, not its text.
  Type(MAKEWORD('R', HOTKEYF_CONTROL));
  EXPECT_EQ(Holder(), u"Reload");
  Type(MAKEWORD('Y', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
  EXPECT_EQ(Holder(), u"(なし)");
}

TEST_F(KeyBindPageTest, AChordMovedBetweenActionsAndRemovedBindingsAreSavedOnlyByApply) {
  // Ctrl+R moves from Reload to FullScreen; a new one-step chord goes to FullScreen too.
  Choose(u"全画面表示");
  Type(MAKEWORD('R', HOTKEYF_CONTROL));
  Press(1013);
  Type(MAKEWORD('Y', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
  Press(1013);
  EXPECT_EQ(Cell(RowOf(u"全画面表示"), 1), u"F11,Ctrl + R,Ctrl + Shift + Y");
  EXPECT_EQ(Cell(RowOf(u"再読み込み"), 1), u"F5");
  // F11 (a default binding) and F5 (the user's own) taken away.
  SendDlgItemMessageW(window_, 1046, LB_SETCURSEL, 0, 0);  // F11, the first of FullScreen's
  Press(1006);
  Choose(u"再読み込み");
  Press(1006);  // F5
  EXPECT_EQ(Cell(RowOf(u"再読み込み"), 1), u"");
  EXPECT_TRUE(bindings_.registered.empty());
  ASSERT_EQ(page_->Apply(), S_OK);
  EXPECT_EQ(bindings_.cleared, 1);
  EXPECT_EQ(bindings_.saved, 1);
  const auto& r = bindings_.registered;
  auto has = [&](const std::u16string& chord, const std::u16string& action) {
    return std::find(r.begin(), r.end(), std::make_pair(chord, action)) != r.end();
  };
  EXPECT_TRUE(has(u"Ctrl + R", u"FullScreen"));
  EXPECT_TRUE(has(u"Ctrl + Shift + Y", u"FullScreen"));
  EXPECT_TRUE(has(u"F11", u""));  // the empty value overrides the default binding
  EXPECT_FALSE(has(u"F5", u""));
  EXPECT_EQ(world_.properties.values.count(u"client.ShortcutAction1-F5"), 0u);
}

class GesturePageTest : public ClassicPageTest {
 protected:
  void SetUp() override {
    ClassicPageTest::SetUp();
    // Message boxes get the answer the test holds; the page's own windows are left alone.
    tw::SetModalBoxScript([this](const tw::ModalBoxInfo& box) {
      if (box.isDialog) return;
      asked_.push_back(box.text);
      PostMessageW(box.box, WM_COMMAND, answer_, 0);
    });
    world_.actions.descriptions = {{u"Back", u"戻る"}, {u"Reload", u"再読み込み"}, {u"Close", u"閉じる"}};
    bindings_.bound = {{u"L", u"Back"}, {u"UD", u"Reload"}, {u"DR", u"Close"}};
    Open(MakeMouseGesturePage(), 1001);
  }
  std::vector<std::u16string> Rows(int column) {
    std::vector<std::u16string> rows;
    for (int i = 0; i < int(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); ++i) rows.push_back(Cell(i, column));
    return rows;
  }
  void ChooseAction(const std::u16string& text) {
    HWND actions = GetDlgItem(window_, 1011);
    SendMessageW(actions, CB_SETCURSEL, SendMessageW(actions, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text.c_str())), 0);
  }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(window_, id)); }

  WPARAM answer_ = IDYES;
  std::vector<std::u16string> asked_;
};

TEST_F(GesturePageTest, TheArrowButtonsBuildTheGestureAndBackspaceTakesItsLastStroke) {
  EXPECT_EQ(Field(1016), u"15");  // no setting yet
  // Sorted by their arrows; each with its action's text.
  EXPECT_EQ(Rows(0), (std::vector<std::u16string>{u"←", u"↑↓", u"↓→"}));
  EXPECT_EQ(Rows(1), (std::vector<std::u16string>{u"戻る", u"再読み込み", u"閉じる"}));
  EXPECT_FALSE(Enabled(1015));
  Press(1002);
  EXPECT_TRUE(Enabled(1015));
  Press(1005);
  Press(1006);
  EXPECT_EQ(Field(1013), u"↑→↓");
  EXPECT_FALSE(Enabled(1017));
  Press(1004);
  EXPECT_EQ(Field(1013), u"↑→");
  for (int i = 0; i < 3; ++i) Press(1004);  // past the empty gesture: nothing more
  EXPECT_EQ(Field(1013), u"");
  Press(1002);
  Press(1006);
  EXPECT_TRUE(Enabled(1017));  // "↑↓" is bound
  EXPECT_TRUE(bindings_.registered.empty());
}

TEST_F(GesturePageTest, AnExistingGestureIsOverwrittenOnlyAfterYesAndRemovedOnesAreWrittenEmptyOnApply) {
  // "↑↓" again, with another action: the question, No keeps it; Yes replaces it.
  Press(1002);
  Press(1006);
  ChooseAction(u"閉じる");
  answer_ = IDNO;
  Press(1015);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_NE(asked_[0].find(u"\r\n"), std::u16string::npos);
  EXPECT_EQ(Rows(1)[1], u"再読み込み");
  answer_ = IDYES;
  Press(1015);
  EXPECT_EQ(Rows(1), (std::vector<std::u16string>{u"戻る", u"閉じる", u"閉じる"}));
  // The last row removed: the new last one is chosen.
  ChooseRow(2);
  Press(1017);
  EXPECT_EQ(Rows(0), (std::vector<std::u16string>{u"←", u"↑↓"}));
  EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);
  SetDlgItemTextW(window_, 1016, u"abc");
  EXPECT_TRUE(bindings_.registered.empty());
  ASSERT_EQ(page_->Apply(), S_OK);
  EXPECT_EQ(world_.properties.values[u"client.MouseExtension-RecognizedRange"], u"0");
  EXPECT_EQ(bindings_.cleared, 1);
  EXPECT_EQ(bindings_.saved, 1);
  using Binding = std::pair<std::u16string, std::u16string>;
  // In the order the gestures were loaded (their actions' texts): a replaced one keeps its place.
  EXPECT_EQ(bindings_.registered, (std::vector<Binding>{{u"UD", u"Close"}, {u"L", u"Back"}, {u"DR", u""}}));
}

}  // namespace
