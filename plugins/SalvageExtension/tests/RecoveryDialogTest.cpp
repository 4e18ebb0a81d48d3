/*
 * Runs the recovery dialog against fake services and a temporary client folder, with a script
 * acting as the user. A test writes backup files, queues its steps with boxes.Do and calls Run,
 * which returns when the dialog has closed. The steps therefore have to be queued first, and one
 * of them has to close the dialog. Afterwards the test reads the boxes that were shown and the
 * events that were fired.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"
#include "recovery/RecoveryDialog.h"

namespace {

namespace fs = std::filesystem;
using core_library::testing::FakeDirectoryService;
using core_library::testing::FakeEventService;
using core_library::testing::FakePropertyService;

// The event parameters the dialog makes through the plug-in's wrapper.
class DictionaryFactory final : public tw::UncountedComObject<YzIFactoryService, core_library::testing::FakeServicePart> {
 public:
  // Clears the result first, so a refused contract leaves null behind. On success Detach hands the
  // new dictionary's reference to the caller, who has to release it.
  STDMETHODIMP CreateInstance(LPCWSTR contract, IUnknown** out) override {
    *out = nullptr;
    if (tw::Utf16ToUtf8(contract) != MakeContract("YzIStringDictionary")) return E_FAIL;
    *out = UnknownPtr(static_cast<YzIStringDictionary*>(YziStringDictionary::Create().Get())).Detach();
    return S_OK;
  }
};

class RecoveryDialogTest : public ::testing::Test {
 protected:
  // The two live files are given paths but are not written; the tests put files into the backup
  // folder alone. The services are registered before the wrapper is made over the core.
  RecoveryDialogTest() {
    fs::create_directories(client / "backup");
    directories.paths[u"file.tab.json"] = tw::Utf8ToUtf16((client / "tab.json").string());
    directories.paths[u"file.favorite3.json"] = tw::Utf8ToUtf16((client / "favorite3.json").string());
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("EventService", static_cast<YzIEventService*>(&events));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    wrap = CreateServiceCoreWrap(&core, false);
  }
  void Backup(const std::string& name, const std::string& bytes) {
    std::ofstream(client / "backup" / name, std::ios::binary) << bytes;
  }
  void Run(bool tabs, bool bookmarks) {
    TRecoveryDialogArguments arguments;
    arguments.bTab = tabs;
    arguments.bBookMark = bookmarks;
    TRecoveryDialog dialog(wrap.Get(), lang, arguments, bookmarkLang.Get(), tabLang.Get());
    dialog.Execute();
  }
  // Returns the first event with this id, or null. The pointer leads into events.fired, so it is
  // good until that list changes.
  const FakeEventService::Fired* Fired(const std::u16string& id) const {
    for (const auto& fired : events.fired)
      if (fired.id == id) return &fired;
    return nullptr;
  }

  // Order matters here: client is computed from root, and destruction runs backwards, so the
  // wrapper goes before the core and the core before the fakes registered with it.
  tw::testing::ScopedPlatformRoot root;
  const fs::path client = fs::path(root.path()) / "client";
  DictionaryFactory factory;
  FakeEventService events{FakeEventService::HoldPosted};
  FakeDirectoryService directories;
  FakePropertyService properties;
  TestServiceCore core;
  ComPtr<IServiceCoreWrap> wrap;
  TRecoveryManLangEx* lang = TRecoveryManLangFactory::GetLang(1041, nullptr);
  ComPtr<IBookmarkItemLang> bookmarkLang = TBookmarkItemLangImpl::Make();
  ComPtr<ITabItemLang> tabLang = TTabItemLangImpl::Make();
  tw::testing::ScriptedBoxes boxes;
};

constexpr char kTabs[] = R"({"TabManager":[{"title":"g","sections":[[{"title":"t","uri":"http://a.example/"}]]}]})";

// The user picks the second newest session backup and presses 復元: the core hears of it later
// from the task queue, by its bare name alone, and the dialog is gone.
TEST_F(RecoveryDialogTest, RestoringHandsTheChosenBackupsBareNameToTheCoreQueuedAndCloses) {
  Backup("tab_20240101_1200.json", kTabs);
  Backup("tab_20240102_1200.json", kTabs);
  Backup("tab_20240103_1200.json", kTabs);
  boxes.Do([](const tw::ModalBoxInfo& shown) {
    // The list runs from newest to oldest, so index 1 is the backup of 20240102. CB_SETCURSEL
    // sends the dialog no selection notice, so the choice has to be read from the box when the
    // button is pressed. The press is posted, so it is handled after this step has returned.
    SendMessageW(GetDlgItem(shown.box, TRecoveryDialog::IDC_TAB_LIST), CB_SETCURSEL, 1, 0);
    PostMessageW(shown.box, WM_COMMAND, MAKEWPARAM(TRecoveryDialog::IDC_TAB_RECOVERY, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(shown.box, TRecoveryDialog::IDC_TAB_RECOVERY)));
  });
  Run(true, false);

  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, lang->GetRECOVERY_DIALOG_CAPTION());
  const auto* fired = Fired(u"ClientWidgetFactory.RecoveryUserData");
  ASSERT_NE(fired, nullptr);
  EXPECT_TRUE(fired->posted);
  EXPECT_EQ(fired->parameters, (FakeEventService::Texts{{u"tab-file", u"tab_20240102_1200.json"}}));
}

// A newest backup that is no JSON: one failure message over the dialog, which stays usable and
// is closed by the user; nothing is handed to the core.
TEST_F(RecoveryDialogTest, ABackupThatIsNoJsonIsReportedOnceAndNothingIsRestored) {
  Backup("favorite3_20240101.json", R"({"Items":{},"TreeStructures":{}})");
  // The broken file is the newer one, which the dialog loads first; the readable older one must
  // not quietly take its place.
  Backup("favorite3_20240102.json", "not json");
  HWND dialog = nullptr;
  std::u16string message;
  boxes.Do([&](const tw::ModalBoxInfo& shown) { dialog = shown.box; });
  boxes.Do([&](const tw::ModalBoxInfo& shown) {
    // The message form shows its text in its static control.
    WCHAR text[256] = {};
    GetWindowTextW(GetDlgItem(shown.box, 0xFFFF), text, 256);
    message = text;
    // Both messages go into the same thread's queue in this order, so the message form is closed
    // before the dialog gets its cancel.
    PostMessageW(shown.box, WM_COMMAND, IDOK, 0);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  Run(false, true);

  const auto shown = boxes.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(message, lang->GetBACKUP_FILE_LOAD_FAILED());
  EXPECT_EQ(Fired(u"ClientWidgetFactory.RecoveryUserData"), nullptr);
}

// The root rows' texts of a tree, in order.
std::vector<std::u16string> RootTexts(HWND tree) {
  std::vector<std::u16string> texts;
  for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
       item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    WCHAR text[64] = {};
    TVITEMW row{};
    row.mask = TVIF_TEXT;
    row.hItem = item;
    row.pszText = text;
    row.cchTextMax = 64;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
    texts.emplace_back(text);
  }
  return texts;
}

// What the dialog's test timer runs at each tick, on the dialog's thread.
std::function<void()> g_tick;
// A timer procedure is a plain function and cannot carry captures, so it reaches the test's lambda
// through g_tick.
void Tick(HWND, UINT, UINT_PTR, DWORD) { g_tick(); }

// CheckDlgButton changes the marks without telling the dialog, so the click is sent separately.
// SendMessageW returns after the dialog has handled it, so the caller can read the tree at once.
void Click(HWND dialog, int button) {
  for (int each : {TRecoveryDialog::IDC_RB_FOLDER, TRecoveryDialog::IDC_RB_LABEL})
    CheckDlgButton(dialog, each, each == button ? BST_CHECKED : BST_UNCHECKED);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

// The view chosen before the backup has loaded is the one it shows; a switch after the load
// shows the other at once.
TEST_F(RecoveryDialogTest, TheBookmarkViewChosenBeforeTheLoadIsShownAndASwitchAfterItRebuildsTheTree) {
  bookmarkLang->Set_BOOKMARK_BOOKMARKBAR(u"bar");
  bookmarkLang->Set_BOOKMARK_ALLITEMS(u"all");
  bookmarkLang->Set_BOOKMARK_NOLABELS(u"none");
  Backup("favorite3_20240101.json",
         R"({"Items":{"{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"root","permanent":1},)"
         R"("{00000000-0000-0000-1000-000000000004}":{"type":"folder","name":"Bookmark bar","permanent":1}},)"
         R"("TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":[]}]}})");
  std::vector<std::u16string> labelView, folderView;
  boxes.Do([&](const tw::ModalBoxInfo& shown) {
    HWND dialog = shown.box, tree = GetDlgItem(dialog, TRecoveryDialog::IDC_BOOKMARK_TREE);
    Click(dialog, TRecoveryDialog::IDC_RB_LABEL);
    // Ticks do nothing until the tree has rows. The first one that finds some records the label
    // view, switches, records the folder view, then stops the timer and closes the dialog. The
    // window handles are copied because the enclosing step has returned by then; the two result
    // lists outlive Run and are captured by reference.
    g_tick = [=, &labelView, &folderView] {
      if (RootTexts(tree).empty()) return;
      labelView = RootTexts(tree);
      Click(dialog, TRecoveryDialog::IDC_RB_FOLDER);
      folderView = RootTexts(tree);
      KillTimer(dialog, 1);
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    SetTimer(dialog, 1, 1, &Tick);
  });
  Run(false, true);
  g_tick = nullptr;

  EXPECT_EQ(labelView, (std::vector<std::u16string>{u"all", u"none"}));
  // The bar is stored as "Bookmark bar" but shown with the text set in bookmarkLang.
  EXPECT_EQ(folderView, std::vector<std::u16string>{u"bar"});
}

}  // namespace
