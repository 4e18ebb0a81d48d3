// The client's small dialogs and housekeeping handlers over the real services: the close
// confirmation, the remove-browsing-data command with its check list, the account deletion and
// the recovery offer for damaged data, each answered as a user would.
#include <filesystem>
#include <fstream>

#include "AboutDialog.h"
#include "ClipboardViewer.h"
#include "ConfirmDialogPlugin.h"
#include "ExtensionInstalls.h"
#include "DataRecovery.h"
#include "MainWindowTestSupport.h"
#include "RemoveDataDialogs.h"
#include "core_library/BackupNames.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIClientProfile.h"
#include "core_library/YzIPlugin.h"
#include "platform/registry.h"
#include "core_library/testing/FakeBookmarkManager.h"
#include "core_library/testing/FakeWindow.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/Wait.h"
#include "platform/user/edit_listbox.h"

namespace {

using namespace client_testing;
namespace fs = std::filesystem;

// Its presence under the name "BrowserManager" is what the closing tests depend on: the tabs that
// download come from tabs->allTabs, not from here. Each method answers E_NOTIMPL, so code that
// starts to ask the manager for anything gets a failure in these tests.
class FakeBrowserManager final : public tw::ComObject<FakeBrowserManager, YzIBrowserManager> {
 public:
  STDMETHODIMP RegisterEngine(LPCWSTR, YzIBrowserEngine*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterEngine(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngineGuids(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngine(LPCWSTR, YzIBrowserEngine**) override { return E_NOTIMPL; }
  STDMETHODIMP OpenBrowser(LPCWSTR, LPCWSTR, IUnknown*, YzIBrowser**) override { return E_NOTIMPL; }
  STDMETHODIMP GetBrowserList(YzIBrowserList**) override { return E_NOTIMPL; }
  STDMETHODIMP RegisterBrowser(LPCWSTR, YzIBrowser*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterBrowser(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP FindBrowser(LPCWSTR, YzIBrowser**) override { return E_NOTIMPL; }
};

// Notes the results a listener adds.
class ResultEvent final : public tw::ComObject<ResultEvent, YzIEvent> {
 public:
  explicit ResultEvent(const Texts& parameters) : parameters_(Dictionary(parameters)) {}
  // The temporary ComPtr takes a reference of its own and Detach hands that one to the caller, who
  // must release it. The event keeps its own reference in parameters_, so the call can be
  // repeated.
  STDMETHODIMP GetParameters(YzIStringDictionary** parameters) override {
    *parameters = ComPtr<YzIStringDictionary>(parameters_).Detach();
    return S_OK;
  }
  STDMETHODIMP GetArguments(YzIStringArray**) override { return E_NOTIMPL; }
  // Results are kept in the order of the calls, duplicates included, so a test can tell a veto
  // given once from one given twice. The text must not be null, since a string is built straight
  // from it.
  STDMETHODIMP AddResult(LPCWSTR text) override {
    results.emplace_back(text);
    return S_OK;
  }
  STDMETHODIMP Reserved() override { return E_NOTIMPL; }

  std::vector<std::u16string> results;

 private:
  ComPtr<YzIStringDictionary> parameters_;
};

class ClientDialogsTest : public MainWindowTest {
 protected:
  // Set here, before any test body runs, because the product texts are expanded from values read
  // once for the process. A test that put in another name later could not count on it showing up
  // in the questions.
  ClientDialogsTest() { properties->SetValue(u"app.product.name", u"Tarnwick"); }

  // Adds one tab for each state. An empty state leaves "downloading" out of the page altogether,
  // which is a different case from the text "false". Tabs are appended, so a caller that wants a
  // fresh set clears tabs->allTabs first.
  void AddBrowsers(std::initializer_list<const char16_t*> downloading) {
    for (const char16_t* state : downloading) {
      Texts page;
      if (*state) page[u"downloading"] = state;
      tabs->allTabs.push_back(FakeTab::Make(u"t", FakeBrowser::Make(page)));
    }
  }
  void SetStorageFlag(const char16_t* key, bool value) {
    ComPtr<YzIDictionary> storage;
    // The local variable hides the fixture's member of the same name, hence the explicit this->.
    ASSERT_EQ(this->storage->GetStorage(storage.Put()), S_OK);
    storage->SetValue(key, static_cast<YzIVariant*>(YziVariant::Create(value).Get()));
  }
  std::u16string Setting(const char16_t* key) {
    StringPtr value;
    if (properties->GetValue(key, value.Put()) != S_OK) return u"<none>";
    return GetStdStringFromInterface(value.Get(), u"");
  }

  // Belongs to the base fixture, so the folder exists before a derived constructor runs;
  // DataRecoveryTest builds its data folder inside it.
  tw::testing::ScopedTempDir temp;
  tw::testing::ScriptedBoxes boxes;
  ComPtr<FakeBrowserManager> browsers = FakeBrowserManager::Make();
};

// The product texts are read once for the process: the expected questions take them the same way.
std::u16string Expanded(const char16_t* text) { return CStringToStdString(ExpandAppPlaceholders(text)); }

// Calls ConfirmClosing directly with a "before" event for each row and compares both the questions
// asked and the results added to the event. The rows share one fixture, so each must first undo
// what the row before it left behind.
TEST_F(ClientDialogsTest, ClosingAsksAccordingToDownloadsSettingsAndShutDownFlags) {
  plugins.Add("BrowserManager", static_cast<YzIBrowserManager*>(browsers.Get()));
  const std::u16string kDownloadQuestion =
      Expanded(u"ファイルをダウンロード中です。\n{appdisp} を終了するとダウンロードはキャンセルされます。\n\n{appdisp} を終了しますか?");
  const std::u16string kCloseQuestion = Expanded(u"{appdisp} を終了しますか？");
  struct Case {
    const char* name;
    std::initializer_list<const char16_t*> pages;
    // Null and "false" are separate cases: with the setting unset a running download is asked
    // about, with "false" it is not.
    const char16_t* confirmDownloading;  // null: unset
    const char16_t* confirmClose;
    bool restarting, endingSession;
    int answer;
    std::vector<std::u16string> asked;
    bool canceled;
  };
  // In the first row two of three tabs download, yet one question covers both, and IDNO adds
  // "canceled". In the second an accepted download question also settles the close question,
  // although that setting is on. With downloads not watched, the close question is asked instead.
  // A restart or a session end silences the close question, but the fourth row shows that even
  // both together leave the download question in place.
  const Case cases[] = {
      {"two downloads, one question, refused", {u"true", u"", u"true"}, nullptr, nullptr, false, false, IDNO, {kDownloadQuestion}, true},
      {"download accepted skips the close question", {u"true"}, nullptr, u"true", false, false, IDYES, {kDownloadQuestion}, false},
      {"downloads not watched", {u"true"}, u"false", u"true", false, false, IDNO, {kCloseQuestion}, true},
      {"download asked during a restart", {u"true"}, nullptr, nullptr, true, true, IDNO, {kDownloadQuestion}, true},
      {"restart closes unasked", {u""}, nullptr, u"true", true, false, IDNO, {}, false},
      {"session end closes unasked", {}, nullptr, u"true", false, true, IDNO, {}, false},
      {"nothing asked by default", {u"false"}, nullptr, nullptr, false, false, IDNO, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tabs->allTabs.clear();
    AddBrowsers(c.pages);
    // Both settings are removed before the row's values go in; otherwise a null in this row would
    // silently mean the value of the row before.
    properties->RemoveValue(u"client.StdActions-ConfirmDownloading");
    properties->RemoveValue(u"client.ClientSetting-ConfirmClose");
    if (c.confirmDownloading) properties->SetValue(u"client.StdActions-ConfirmDownloading", c.confirmDownloading);
    if (c.confirmClose) properties->SetValue(u"client.ClientSetting-ConfirmClose", c.confirmClose);
    // Written for each row, false included, since the storage keeps its values from one row to the
    // next.
    SetStorageFlag(u"system.restart", c.restarting);
    SetStorageFlag(u"system.endsession", c.endingSession);
    // The list of shown boxes grows over the whole test, so this mark separates the row's own
    // questions from earlier ones.
    const std::size_t before = boxes.shown().size();
    // Queues exactly as many answers as the row expects questions. Rows that expect none queue
    // none, so their IDNO goes unused and cannot be left over to answer a question of the next
    // row.
    for (std::size_t i = 0; i < c.asked.size(); ++i) boxes.Press(c.answer);
    auto event = ResultEvent::Make(Texts{{u"timing", u"before"}});
    EXPECT_EQ(client::ConfirmClosing(event.Get()), S_OK);
    const auto shown = boxes.shown();
    std::vector<std::u16string> asked;
    for (std::size_t i = before; i < shown.size(); ++i) asked.push_back(shown[i].text);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(event->results, c.canceled ? std::vector<std::u16string>{u"canceled"} : std::vector<std::u16string>{});
  }
}

// The timing is looked at before the browser manager: with no manager registered, the "after"
// event still gets S_OK, while the "before" event gets E_FAIL. The close setting is on, so the
// lack of a question does not come from the setting.
TEST_F(ClientDialogsTest, ClosingIsJudgedOnlyBeforeAndNeedsTheBrowserManager) {
  properties->SetValue(u"client.ClientSetting-ConfirmClose", u"true");
  auto after = ResultEvent::Make(Texts{{u"timing", u"after"}});
  EXPECT_EQ(client::ConfirmClosing(after.Get()), S_OK);
  auto before = ResultEvent::Make(Texts{{u"timing", u"before"}});
  // Without the browser manager the window closes unasked.
  EXPECT_EQ(client::ConfirmClosing(before.Get()), E_FAIL);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(before->results.empty());
}

TEST_F(ClientDialogsTest, TheClosingListenerVetoesThroughTheEvent) {
  plugins.Add("BrowserManager", static_cast<YzIBrowserManager*>(browsers.Get()));
  properties->SetValue(u"client.ClientSetting-ConfirmClose", u"true");
  // Creating the plug-in is enough to make it listen for Client.Closing; no Run call follows.
  // Adopt takes over the reference that the factory returns, and the Reset further down gives it
  // back.
  UnknownPtr plugin = UnknownPtr::Adopt(CreateConfirmDialogPlugin());
  boxes.Press(IDNO);
  ComPtr<YzIStringArray> results;
  ComPtr<YzIStringDictionary> parameters = Dictionary({{u"timing", u"before"}});
  ASSERT_EQ(events->FireEventNow(u"Client.Closing", parameters.Get(), results.Put()), S_OK);
  UINT count = 0;
  ASSERT_TRUE(results);
  results->GetCount(&count);
  ASSERT_EQ(count, 1u);
  StringPtr first;
  results->GetAt(0, first.Put());
  EXPECT_EQ(GetStdStringFromInterface(first.Get(), u""), u"canceled");
  // Gone with the plug-in: the next closing asks nobody.
  plugin.Reset();
  ASSERT_EQ(events->FireEventNow(u"Client.Closing", parameters.Get(), nullptr), S_OK);
  // The one box counted is the one from the first closing. The setting is still on, so a listener
  // that had stayed behind would have asked a second time.
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// --- the remove-browsing-data command ---

class RemoveBrowsingDataTest : public ClientDialogsTest {
 protected:
  // Member initializers run before this body, so the event logs are already listening when the
  // window is built.
  RemoveBrowsingDataTest() { Build(); }
  // Lists a name once for each firing, but in the order of logs, not in the order in which the
  // events came. The result proves which events fired and how often, and says nothing about their
  // sequence.
  std::vector<std::u16string> Fired() const {
    std::vector<std::u16string> names;
    for (const auto& [name, log] : logs)
      for (std::size_t i = 0; i < log->fired.size(); ++i) names.push_back(name);
    return names;
  }

  // The position ties three things together: the check box with the id 1002 + i, the entry i in
  // the expected lists, and the setting named after the kind. Cookie is 1002, History 1003 and
  // Favicon 1008, so a new kind in the middle would shift the ids used by the tests.
  const char16_t* kinds[7] = {u"Cookie", u"History", u"Cache", u"AddressBar", u"SearchBar", u"ClosedPage", u"Favicon"};
  // The tests index this list: 0 and 1 must remain the two engines. Each log sits behind a
  // unique_ptr, so it keeps its address when the vector grows and moves its elements.
  std::vector<std::pair<std::u16string, std::unique_ptr<EventLog>>> logs = [&] {
    std::vector<std::pair<std::u16string, std::unique_ptr<EventLog>>> made;
    for (const char16_t* name : {u"ChromiumEngine.RemoveBrowsingData", u"TridentEngine.RemoveBrowsingData",
                                 u"HistoryManager.RemoveHistory", u"AddressBar.ClearHistory", u"SearchBar.ClearHistory",
                                 u"TabManager.Action.ClearRecentlyTab", u"FaviconManagerV3.Clear"})
      made.emplace_back(name, std::make_unique<EventLog>(events.Get(), name));
    return made;
  }();
};

TEST_F(RemoveBrowsingDataTest, TheTickedKindsAreDeletedAndRemembered) {
  // A user choice presets its box; a default alone does not.
  properties->SetValue(u"client.RemoveBrowsingDataDialog-History", u"true");
  // Favicon gets its value through SetValue2 and its box still comes up clear, while History,
  // written with SetValue, comes up ticked. That difference is what the preset list checks.
  ASSERT_EQ(properties->SetValue2(u"client.RemoveBrowsingDataDialog-Favicon", u"true"), S_OK);
  std::vector<bool> preset;
  std::u16string title, label;
  // Runs while the dialog is open, inside the Fire call below, so the locals it captures by
  // reference are still alive.
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    title = box.caption;
    WCHAR text[128] = {};
    GetDlgItemTextW(box.box, 1001, text, 128);
    label = text;
    // The boxes must be read before the clicks below, since each click flips its box: History goes
    // from on to off, Cache and Favicon from off to on.
    for (int i = 0; i < 7; ++i) preset.push_back(SendDlgItemMessageW(box.box, 1002 + i, BM_GETCHECK, 0, 0) == BST_CHECKED);
    SendDlgItemMessageW(box.box, 1002 + 1, BM_CLICK, 0, 0);  // History off
    SendDlgItemMessageW(box.box, 1002 + 2, BM_CLICK, 0, 0);  // Cache on
    SendDlgItemMessageW(box.box, 1002 + 6, BM_CLICK, 0, 0);  // Favicon on
    // Posted and not sent, so this callback returns before the dialog handles the command and
    // ends.
    PostMessageW(box.box, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(Fire(u"Client.RemoveBrowsingData", {}), S_OK);
  EXPECT_EQ(title, u"閲覧履歴データの削除");
  EXPECT_EQ(label, u"削除するデータ:");
  EXPECT_EQ(preset, (std::vector<bool>{false, true, false, false, false, false, false}));
  EXPECT_EQ(Fired(), (std::vector<std::u16string>{u"ChromiumEngine.RemoveBrowsingData", u"TridentEngine.RemoveBrowsingData",
                                                  u"FaviconManagerV3.Clear"}));
  // Both engines get the same four kinds, with the unticked ones spelled out as "false" and not
  // left out. Cache appears only here, as it has no event of its own in the list, while Favicon is
  // absent here and fires its separate event.
  const Texts engines{{u"cookie", u"false"}, {u"history", u"false"}, {u"cache", u"true"}, {u"closed-page", u"false"}};
  EXPECT_EQ(logs[0].second->fired[0], engines);
  EXPECT_EQ(logs[1].second->fired[0], engines);
  // All seven kinds are stored, the unticked ones too. History shows this best: it was "true"
  // before the dialog and is "false" after it, so the next dialog would not preset it.
  const std::vector<std::u16string> saved = {u"false", u"false", u"true", u"false", u"false", u"false", u"true"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(Setting((u"client.RemoveBrowsingDataDialog-" + std::u16string(kinds[i])).c_str()), saved[i]) << i;
}

TEST_F(RemoveBrowsingDataTest, CancelDeletesNothingAndKeepsTheSettings) {
  properties->SetValue(u"client.RemoveBrowsingDataDialog-Cookie", u"true");
  boxes.Do([](const tw::ModalBoxInfo& box) {
    SendDlgItemMessageW(box.box, 1002, BM_CLICK, 0, 0);
    PostMessageW(box.box, WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_EQ(Fire(u"Client.RemoveBrowsingData", {}), S_OK);
  EXPECT_TRUE(Fired().empty());
  EXPECT_EQ(Setting(u"client.RemoveBrowsingDataDialog-Cookie"), u"true");
  EXPECT_EQ(Setting(u"client.RemoveBrowsingDataDialog-Cache"), u"<none>");
}

// DoModal copies the boxes into the check states whichever button ends the dialog, so
// GetCheckStates alone does not say that the user agreed. A caller has to look at the result of
// DoModal before acting on the states. A dialog without any items must also open and close.
TEST_F(ClientDialogsTest, TheCheckListWritesTheBoxesBackOnCancelAndPlacesItselfAtItsPoint) {
  client::RemoveBrowsingHistoryDialog empty;
  boxes.Press(IDCANCEL);
  EXPECT_EQ(empty.DoModal(nullptr), IDCANCEL);
  EXPECT_TRUE(empty.GetCheckStates().empty());

  client::RemoveBrowsingHistoryDialog dialog;
  dialog.AddCheckItem(u"one", true);
  dialog.AddCheckItem(u"two", false);
  // The point becomes the top left corner of the whole window in screen coordinates: GetWindowRect
  // gives 40 and 30 back unchanged.
  dialog.SetPlacement(POINT{40, 30});
  RECT placed{};
  bool secondShown = false;
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    GetWindowRect(box.box, &placed);
    // Items get consecutive ids from 1002 on, so two items make 1002 and 1003, and 1004 must not
    // exist.
    secondShown = IsWindowVisible(GetDlgItem(box.box, 1003)) && !GetDlgItem(box.box, 1004);
    SendDlgItemMessageW(box.box, 1003, BM_CLICK, 0, 0);
    PostMessageW(box.box, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  EXPECT_EQ(placed.left, 40);
  EXPECT_EQ(placed.top, 30);
  EXPECT_TRUE(secondShown);
  // Item two started as false and was clicked once, so it reads true although the dialog was
  // cancelled.
  EXPECT_EQ(dialog.GetCheckStates(), (std::vector<bool>{true, true}));
}

// --- the account deletion ---

class FakeAccountStore final : public client::AccountStore {
 public:
  explicit FakeAccountStore(std::u16string password) : password_(std::move(password)) {}
  // The attempt is noted before the password is compared, so refused attempts are counted as well.
  // A failure leaves its reason in lastError_ for a later GetStatus call, and a success does not
  // clear it.
  HRESULT RemoveAccount(const std::u16string& user, const std::u16string& password) override {
    attempts.emplace_back(user, password);
    if (password == password_) return S_OK;
    lastError_ = u"password mismatch";
    return E_FAIL;
  }
  // Knows only the key "lasterror"; any other key fails and leaves the text untouched. Before the
  // first refused attempt the answer is an empty text.
  HRESULT GetStatus(const char16_t* key, std::u16string& text) override {
    if (std::u16string(key) != u"lasterror") return E_INVALIDARG;
    text = lastError_;
    return S_OK;
  }
  HRESULT GetRevision(unsigned long long&) override { return E_FAIL; }

  std::vector<std::pair<std::u16string, std::u16string>> attempts;

 private:
  std::u16string password_, lastError_;
};

TEST_F(ClientDialogsTest, TheAccountIsDeletedOnlyWithItsPasswordAndAFailureKeepsTheDialogOpen) {
  properties->SetValue(u"client.BookmarkV3-Pass3UserName", u"someone");
  auto store = std::make_unique<FakeAccountStore>(u"right");
  // The store is moved into the dialog below, so this plain pointer is good only as long as the
  // dialog lives. Both are locals of the test, and the checks run before the dialog goes.
  FakeAccountStore* seen = store.get();
  std::vector<bool> okEnabled;
  std::u16string userShown;
  auto ok = [](HWND box) { return IsWindowEnabled(GetDlgItem(box, IDOK)) != FALSE; };
  // Sends the change notification itself. SendMessageW returns only after the dialog has handled
  // it, so the state of the OK button can be read right after this call.
  auto type = [](HWND box, const char16_t* text) {
    SetDlgItemTextW(box, 1050, text);
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(1050, EN_CHANGE), LPARAM(GetDlgItem(box, 1050)));
  };
  // The OK button follows the password field: off when the field is empty at the start, on after
  // "w", off again after clearing. After the refused "wrong" it is on, which also shows that the
  // dialog is still there and can take a second try.
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    WCHAR text[64] = {};
    GetDlgItemTextW(box.box, 1046, text, 64);
    userShown = text;
    okEnabled.push_back(ok(box.box));
    type(box.box, u"w");
    okEnabled.push_back(ok(box.box));
    type(box.box, u"");
    okEnabled.push_back(ok(box.box));
    type(box.box, u"wrong");
    // Sent, so the failure message has come and gone before the next line runs. The last OK is
    // posted instead, as it ends the dialog.
    SendMessageW(box.box, WM_COMMAND, IDOK, 0);  // fails: the message box, then the dialog again
    okEnabled.push_back(ok(box.box));
    type(box.box, u"right");
    PostMessageW(box.box, WM_COMMAND, IDOK, 0);
  });
  client::RemoveOnlineAccountDialog dialog(std::move(store));
  EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
  EXPECT_EQ(userShown, u"someone");
  EXPECT_EQ(okEnabled, (std::vector<bool>{false, true, false, true}));
  ASSERT_EQ(seen->attempts.size(), 2u);
  EXPECT_EQ(seen->attempts[0], std::make_pair(std::u16string(u"someone"), std::u16string(u"wrong")));
  const auto shown = boxes.shown();
  // Three boxes in order: the dialog itself, the failure message with the reason taken from the
  // store, and the success message.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].text, u"Ombrix Pass のアカウントの削除に失敗しました。\n\npassword mismatch");
  EXPECT_EQ(shown[1].caption, u"Ombrix Pass - アカウントの削除（退会）");
  EXPECT_NE(shown[2].text.find(u"アカウントを削除しました"), std::u16string::npos);
}

// With a null store, OK shows no message and leaves the dialog open: the one box counted is the
// dialog, and its result comes from the later cancel. Had OK ended the dialog, the result would
// have been IDOK.
TEST_F(ClientDialogsTest, WithoutABookmarkStoreDeletingDoesNothing) {
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    SetDlgItemTextW(box.box, 1050, u"x");
    SendMessageW(box.box, WM_COMMAND, MAKEWPARAM(1050, EN_CHANGE), LPARAM(GetDlgItem(box.box, 1050)));
    SendMessageW(box.box, WM_COMMAND, IDOK, 0);
    PostMessageW(box.box, WM_COMMAND, IDCANCEL, 0);
  });
  client::RemoveOnlineAccountDialog dialog(nullptr);
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// --- damaged data ---

class DataRecoveryTest : public ClientDialogsTest {
 protected:
  // The data paths and the recovery manager are put in place before Build, so they are there for
  // whatever the window sets up. The backups lie in the "backup" folder beside the two data files.
  DataRecoveryTest() {
    folder = fs::path(temp.path()) / "data";
    fs::create_directories(folder / "backup");
    directories->SetPath(u"file.tab.json", tw::Utf8ToUtf16((folder / "tab.json").string()).c_str());
    directories->SetPath(u"file.favorite3.json", tw::Utf8ToUtf16((folder / "favorite3.json").string()).c_str());
    plugins.Add("RecoveryManager", &recoveryManager);
    Build();
  }
  // The stream is a temporary, so the file is written and closed by the end of the statement and
  // can be listed at once.
  void Backup(const char* name) { std::ofstream(folder / "backup" / name) << "{}"; }

  fs::path folder;
  core_library::testing::FakePresentService recoveryManager;
  EventLog opened{events.Get(), u"ClientWidgetFactory.OpenRecoveryManager"};
  EventLog restarts{events.Get(), u"Client.Action.Restart"};
};

// The files are made out of order, and both lists come back with the oldest first. Digits in the
// right places are not enough for a tab name: the time 1230 is listed and 1231 is not. A bookmark
// name with seven date digits is left out, one with eight is listed.
TEST_F(DataRecoveryTest, OnlyWellFormedBackupNamesAreListed) {
  for (const char* name : {"tab_20240102_1230.json", "tab_2024010201230.json", "tab_20240102_1231.json", "tab_2024x102_1230.json",
                           "tab_20240101_0000.json", "favorite3_20240102.json", "favorite3_2024010.json", "favorite3_20231231.json"})
    Backup(name);
  const std::vector<std::u16string> tabsFound = client::ListTabBackups();
  ASSERT_EQ(tabsFound.size(), 2u);
  // The two lists differ in form: tab backups come as full paths, bookmark backups as bare file
  // names.
  EXPECT_EQ(fs::path(tw::Utf16ToUtf8(tabsFound[0])), folder / "backup" / "tab_20240101_0000.json");
  EXPECT_EQ(fs::path(tw::Utf16ToUtf8(tabsFound[1])).filename(), "tab_20240102_1230.json");
  EXPECT_EQ(client::ListBookmarkBackups(), (std::vector<std::u16string>{u"favorite3_20231231.json", u"favorite3_20240102.json"}));
}

// Reports of damage are only collected; the question waits for Client.Initialized. Two kinds are
// reported here, but one backup exists, so a single question names the bookmarks alone and
// "recover-tab" is passed as false. The management mode setting is handed on with the event.
TEST_F(DataRecoveryTest, DamagedDataWithBackupsLeadsToTheRecoveryManager) {
  Backup("favorite3_20240102.json");
  // A damaged tab session without a tab backup is only offered for the bookmarks.
  ASSERT_EQ(Fire(u"ClientWidgetFactory.UserDataCollapsed", {{u"type", u"tab"}}), S_OK);
  ASSERT_EQ(Fire(u"ClientWidgetFactory.UserDataCollapsed", {{u"type", u"bookmark"}}), S_OK);
  properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
  boxes.Press(IDYES);
  ASSERT_EQ(Fire(u"Client.Initialized", {}), S_OK);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, u"ブックマークが開けません。\nデータが破損している可能性があります。データの復元マネージャを開きますか？");
  ASSERT_EQ(opened.fired.size(), 1u);
  EXPECT_EQ(opened.fired[0], (Texts{{u"recover-tab", u"false"}, {u"recover-bookmark", u"true"},
                                    {u"bookmark-management-mode", u"ombrixfs"}}));
  // The set was emptied: a second start-up event asks nothing.
  ASSERT_EQ(Fire(u"Client.Initialized", {}), S_OK);
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// Damage is reported, but with no backup to restore there is nothing to offer, so the start-up
// event passes in silence.
TEST_F(DataRecoveryTest, DamageWithoutBackupsAsksNothing) {
  ASSERT_EQ(Fire(u"ClientWidgetFactory.UserDataCollapsed", {{u"type", u"tab"}}), S_OK);
  ASSERT_EQ(Fire(u"Client.Initialized", {}), S_OK);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(opened.fired.empty());
  // The menu command opens the manager unasked, for the kinds that have backups.
  Backup("tab_20240102_1230.json");
  ASSERT_EQ(Fire(u"MenuBarWidget.DataRecoveryMenuClicked", {}), S_OK);
  ASSERT_EQ(opened.fired.size(), 1u);
  EXPECT_EQ(opened.fired[0][u"recover-tab"], u"true");
  EXPECT_EQ(opened.fired[0][u"recover-bookmark"], u"false");
}

// A backup is there, so the message can only come from the manager not being registered; the null
// replaces the one that the fixture added.
TEST_F(DataRecoveryTest, WithoutTheRecoveryManagerTheMenuSaysItIsNotInstalled) {
  plugins.Add("RecoveryManager", nullptr);
  Backup("tab_20240102_1230.json");
  ASSERT_EQ(Fire(u"MenuBarWidget.DataRecoveryMenuClicked", {}), S_OK);
  EXPECT_TRUE(opened.fired.empty());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, u"この機能はインストールされていません。");
}

// The event names only a bookmark file. The tab choice stored earlier must survive, so a parameter
// that is not given leaves its setting alone and does not clear it.
TEST_F(DataRecoveryTest, TheChosenBackupIsStoredAndTheRestartOffered) {
  properties->SetValue(u"client.Recovery-TabBackup", u"tab_20240101_0000.json");
  boxes.Press(IDYES);
  ASSERT_EQ(Fire(u"ClientWidgetFactory.RecoveryUserData", {{u"bookmark-file", u"favorite3_20240102.json"}}), S_OK);
  EXPECT_EQ(Setting(u"client.Recovery-BookmarkBackup"), u"favorite3_20240102.json");
  EXPECT_EQ(Setting(u"client.Recovery-TabBackup"), u"tab_20240101_0000.json");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, u"データの復元");
  // Messages are pumped before counting, so a restart request that is delivered through the
  // message queue is counted too.
  tw::testing::PumpMessages();
  EXPECT_EQ(restarts.fired.size(), 1u);
}

// A name has to be a bare backup file name: a folder in front, a slash or backslash, or anything
// after the extension makes the whole request do nothing, with no box shown. In the last entry the
// tab name is well formed and only the bookmark name is not, yet neither is stored, so both names
// must be checked before the first is written.
TEST_F(DataRecoveryTest, AHostileBackupNameIsRefusedAndNothingStored) {
  const Texts hostile[] = {{{u"bookmark-file", u"../../favorite3_20240102.json"}},
                           {{u"bookmark-file", u"backup/favorite3_20240102.json"}},
                           {{u"bookmark-file", u"..\\favorite3_20240102.json"}},
                           {{u"tab-file", u"../tab_20240102_1230.json"}},
                           {{u"tab-file", u"tab_20240102_1230.json/.."}},
                           {{u"tab-file", u"tab_20240102_1230.json"}, {u"bookmark-file", u"../secret"}}};
  for (const Texts& parameters : hostile) {
    ASSERT_EQ(Fire(u"ClientWidgetFactory.RecoveryUserData", parameters), S_OK);
    EXPECT_EQ(Setting(u"client.Recovery-BookmarkBackup"), u"<none>");
    EXPECT_EQ(Setting(u"client.Recovery-TabBackup"), u"<none>");
  }
  EXPECT_TRUE(boxes.shown().empty());
  // The slash stands where the eighth date digit belongs, so the length is right. Its character
  // code comes directly before that of 0, which catches a digit test that is off by one at its
  // lower end.
  EXPECT_FALSE(backup_names::IsBookmarkBackupName(u"favorite3_2024010/.json"));
  EXPECT_TRUE(backup_names::IsTabBackupName(u"tab_20240102_1230.json"));
}

// --- the about box and the client information ---

std::vector<std::u16string> Lines(const std::u16string& report) {
  // Each step cuts at a CR LF and goes on two characters later: "a\r\nb\r\n" gives the starts 0, 3
  // and 6, and 6 is the length, so nothing is left over. Text after the last CR LF is reported as
  // a failure and is not in the result. An empty report gives no lines.
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = report.find(u"\r\n", start)) != std::u16string::npos; start = end + 2)
    lines.push_back(report.substr(start, end - start));
  EXPECT_EQ(start, report.size()) << "every line ends in CR LF";
  return lines;
}

class CountingStore final : public client::AccountStore {
 public:
  HRESULT RemoveAccount(const std::u16string&, const std::u16string&) override { return E_FAIL; }
  HRESULT GetStatus(const char16_t* key, std::u16string& text) override {
    if (std::u16string(key) != u"statuslist") return E_INVALIDARG;
    text = u"Pass:OK, Bookmark:NC, Connect:NC";
    return S_OK;
  }
  // The report prints this number as the bookmark count. It is the largest unsigned 64-bit value,
  // so a signed or narrower conversion on the way to the text would show up as a wrong number.
  HRESULT GetRevision(unsigned long long& revision) override {
    revision = 18446744073709551615ull;
    return S_OK;
  }
};

// Builds the report twice, first with no store and few settings, then with a store and the
// optional parts. The lines are checked by position, so a line added to the report moves the later
// indexes.
TEST_F(ClientDialogsTest, TheClientInformationReportHasItsLinesInOrder) {
  properties->SetValue(u"app.product.version", u"6.5.0");
  properties->SetValue(u"app.product.type", u"standard");
  properties->SetValue(u"client.ClientSetting-DefaultBrowserGuid", u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}");
  properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"folder");
  tabs->groups = {FakeGroup::Make(u"g1", Texts{}), FakeGroup::Make(u"g2", Texts{})};
  AddBrowsers({u"", u"", u""});
  // The answer ends in a comma and a space because the report appends its own group count:
  // "Trident:1, Blink:2, " becomes "Tabs: 3 (Trident:1, Blink:2, Groups:2)". The 3 matches the
  // tabs added above and the 2 the groups.
  auto counter = ComPtr<YzIEventListener>::Adopt(MakeEventListener([](LPCWSTR, YzIEvent* event) {
    return event->AddResult(u"Trident:1, Blink:2, ");
  }));
  events->AddEventListener(u"TabManager.Property.GetBrowserCount", counter.Get(), true);

  const std::vector<std::u16string> bare = Lines(client::BuildClientInformation(nullptr));
  ASSERT_EQ(bare.size(), 25u) << "no UserAgent line without the setting";
  EXPECT_EQ(bare[0], std::u16string(59, u'='));
  EXPECT_EQ(bare[1], u"Tarnwick Version: 6.5.0 クライアント情報");
  EXPECT_EQ(bare[2], std::u16string(59, u'-'));
  EXPECT_EQ(bare[3], u"");
  EXPECT_EQ(bare[4], u"■ マシン");
  const char16_t* machine[] = {u"OS: ", u"IE: ", u"CPU: ", u"RAM: ", u"IME: ", u"FlashPlayer: ", u"FireWall: "};
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // beginning of the line. The rest depends on the machine and is left open.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bare[5 + i].rfind(machine[i], 0), 0u) << tw::Utf16ToUtf8(bare[5 + i]);
  EXPECT_EQ(bare[9], u"IME: ");
  EXPECT_EQ(bare[12], u"");
  EXPECT_EQ(bare[13], u"■ 状況");
  EXPECT_EQ(bare[14], u"Type: standard");
  EXPECT_EQ(bare[16].rfind(u"Monitors: 1, DPI(X:96 Y:96), Desktop(W:", 0), 0u) << tw::Utf16ToUtf8(bare[16]);
  EXPECT_EQ(bare[18], u"Bookmark: Folder (count:N/A)");
  EXPECT_EQ(bare[19], u"RoboForm: not found, disabled, hidden");
  EXPECT_EQ(bare[20], u"OmbrixPass: N/A");
  EXPECT_EQ(bare[22], u"Engine: Blink");
  EXPECT_EQ(bare[23], u"Tabs: 3 (Trident:1, Blink:2, Groups:2)");
  EXPECT_EQ(bare[24], std::u16string(59, u'='));

  properties->SetValue(u"client.IEBrowser-Useragent", u"Agent/1.0");
  properties->SetValue(u"client.IEBrowser-UseMultiThread", u"true");
  // Without the mode the report says "unknown" and still prints the count from the store.
  properties->RemoveValue(u"client.ClientSetting-BookmarkManagementMode");
  CountingStore store;
  const std::vector<std::u16string> full = Lines(client::BuildClientInformation(&store));
  // One line more than before: the agent line goes in at index 18 and pushes the later ones down
  // by one, so the bookmark line moves from 18 to 19 and the engine line from 22 to 23.
  ASSERT_EQ(full.size(), 26u);
  EXPECT_EQ(full[18], u"UserAgent: Agent/1.0");
  EXPECT_EQ(full[19], u"Bookmark: unknown (count:18446744073709551615)");
  EXPECT_EQ(full[21], u"OmbrixPass: Pass:OK, Bookmark:NC, Connect:NC");
  EXPECT_EQ(full[23], u"Engine: Blink, (TridentMultiTread:true)");
  // The listener is a local, while the event service belongs to the fixture, so it is taken out
  // before the test ends.
  events->RemoveEventListener(u"TabManager.Property.GetBrowserCount", counter.Get());
}

TEST_F(ClientDialogsTest, TheReportCountsTheItemsOfTheBookmarkPlugin) {
  properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"folder");
  EXPECT_FALSE(client::FindAccountStore()) << "no store without the plug-in";
  // Outlives the fixture's plug-in service, which lets go of it at the end.
  static core_library::testing::FakeBookmarkManager store;
  store.itemCount = 42;
  plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&store));
  std::unique_ptr<client::AccountStore> found = client::FindAccountStore();
  ASSERT_TRUE(found);
  // Looks the line up by its text, so this test does not depend on its position. The count 42
  // comes from the plug-in through the store that FindAccountStore made; with no store the same
  // place reads "N/A".
  const std::vector<std::u16string> lines = Lines(client::BuildClientInformation(found.get()));
  EXPECT_NE(std::find(lines.begin(), lines.end(), u"Bookmark: Folder (count:42)"), lines.end());
}

TEST_F(ClientDialogsTest, TheAboutPluginHandsOutCopiesAndClearsTheReport) {
  UnknownPtr plugin = UnknownPtr::Adopt(CreateAboutDialog());
  ComPtr<YzIRunnablePlugin> runnable = plugin.As<YzIRunnablePlugin>();
  ComPtr<YzIEventListener> listener = plugin.As<YzIEventListener>();
  ASSERT_TRUE(runnable && listener);
  ComPtr<YzIStringDictionary> asking = Dictionary({{u"event", u"Client.Action.GetClientInformation"}});
  // A request for the report needs somewhere to put the answer, so a null output is refused.
  EXPECT_EQ(runnable->Run(asking.Get(), nullptr), E_INVALIDARG);
  UnknownPtr answer;
  ASSERT_EQ(runnable->Run(asking.Get(), answer.Put()), S_OK);
  // The free memory moves between two reports: they are compared without it.
  auto withoutMemory = [](const std::u16string& text) {
    // Index 8 is the RAM line, after the five heading lines and OS, IE and CPU. If a line is added
    // above it, this index has to move too, or the comparison may fail now and then.
    std::vector<std::u16string> lines = Lines(text);
    if (lines.size() > 8) lines.erase(lines.begin() + 8);
    return lines;
  };
  const std::u16string report = ToTexts(answer.As<YzIStringDictionary>().Get())[u"info"];
  EXPECT_EQ(withoutMemory(report), withoutMemory(client::BuildClientInformation(nullptr)));

  auto event = ResultEvent::Make(Texts{});
  ASSERT_EQ(listener->OnEvent(u"Client.Action.CopyClientInformation", event.Get()), S_OK);
  CStringW copied;
  ASSERT_TRUE(GetClipboardText(nullptr, copied));
  EXPECT_EQ(withoutMemory(CStringToStdString(copied)), withoutMemory(report));
  ASSERT_EQ(listener->OnEvent(u"Client.Action.CopyBugReport", event.Get()), S_OK);
  // Accepts either form of an empty clipboard: the read fails, or it succeeds with an empty text.
  // The report copied just before must be gone.
  EXPECT_FALSE(GetClipboardText(nullptr, copied) && !copied.IsEmpty());
  EXPECT_EQ(listener->OnEvent(u"Other", event.Get()), S_FALSE);
  EXPECT_EQ(listener->OnEvent(nullptr, event.Get()), E_INVALIDARG);
}

// An event name other than the report request, here an invented one with no output, opens the box.
// Run returns at once and the box comes later.
TEST_F(ClientDialogsTest, TheAboutBoxOpensAMomentAfterTheRequestAndClosesOnEscape) {
  UnknownPtr plugin = UnknownPtr::Adopt(CreateAboutDialog());
  ComPtr<YzIRunnablePlugin> runnable = plugin.As<YzIRunnablePlugin>();
  boxes.Press(IDCANCEL);
  ComPtr<YzIStringDictionary> other = Dictionary({{u"event", u"Something.Else"}});
  ASSERT_EQ(runnable->Run(other.Get(), nullptr), S_OK);
  tw::testing::PumpMessages();
  EXPECT_TRUE(boxes.shown().empty()) << "not before its delay";
  // The delay is measured on the fixture's clock, so moving it by 200 makes the box due without
  // waiting in real time.
  clock.Advance(200);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !boxes.shown().empty(); }));
  EXPECT_EQ(boxes.shown()[0].caption, u"Tarnwick");
}

// The current year is passed in, so the result does not depend on the day of the test. In 2011 the
// range would start and end in the same year, so one year is printed.
TEST(AboutNotice, TheFirstYearStandsAloneAndLaterYearsMakeARange) {
  EXPECT_EQ(client::MakeNoticeLine(2011, u"Ombrix Inc."), u"Copyright (C) 2011 Ombrix Inc.");
  EXPECT_EQ(client::MakeNoticeLine(2026, u"Ombrix Inc."), u"Copyright (C) 2011-2026 Ombrix Inc.");
}

// --- the clipboard watcher ---

TEST(ClipboardAddresses, AddressesAreCompletedCutAndListedOnce) {
  using List = std::vector<std::u16string>;
  const std::pair<const char16_t*, List> cases[] = {
      {u"see www.example.com and http://b.example/x", {u"http://www.example.com", u"http://b.example/x"}},
      {u"ttp://a.example", {u"http://a.example"}},
      {u"tp://a.example", {u"http://a.example"}},
      {u"ftp://files.example/f", {u"http://files.example/f"}},
      {u"gopher://g.example", {u"http://g.example"}},
      {u"https://s.example/?q=1", {u"https://s.example/?q=1"}},
      {u"\"http://q.example/a\" end", {u"http://q.example/a"}},
      {u"http://l.example/a\r\nnext", {u"http://l.example/a"}},
      {u"(http://p.example/a), http://p.example/b.", {u"http://p.example/a),", u"http://p.example/b."}},
      {u"http://same.example http://same.example", {u"http://same.example"}},
      {u"http://x.example\u3000www.y.example", {u"http://x.example", u"http://www.y.example"}},
      {u"no address here", {}},
      {u"", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(client::ExtractAddresses(text), expected) << tw::Utf16ToUtf8(text);
}

class ClipboardViewerTest : public ClientDialogsTest {
 protected:
  // Does not call Build: a plain test window is registered as the main window instead, so what the
  // watcher sends there ends up in copied.
  ClipboardViewerTest() {
    tabs->controller = FakeTabController::Make();
    EXPECT_TRUE(main.hwnd());
    widgets->Register(u"MainWindow", static_cast<YzIWindow*>(&mainWindow));
  }
  // Uninstall comes first, while the viewer and both window objects still exist; the members are
  // destroyed only after this body. The clipboard viewer chain is shared by the whole desktop, so
  // a watcher must not remain in it when its test ends.
  ~ClipboardViewerTest() override {
    Run(u"Uninstall");
    widgets->Unregister(u"MainWindow");
  }
  HRESULT Run(const char16_t* event) {
    ComPtr<YzIStringDictionary> arguments = Dictionary({{u"event", event}});
    return viewer.As<YzIRunnablePlugin>()->Run(arguments.Get(), nullptr);
  }

  // Declared before the window whose procedure writes to it, so it outlives that window. The
  // window in turn stands before mainWindow, which takes its handle.
  std::vector<std::u16string> copied;
  tw::testing::TestWindow main{[this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_COPYDATA) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // The sender's buffer is only valid during the message, so the text is copied here. It is
      // read up to its terminating null; the size in the structure is not used.
      copied.emplace_back(static_cast<const char16_t*>(data->lpData));
      return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }};
  core_library::testing::FakeWindow mainWindow{main.hwnd(), kYzHandleWindow};
  UnknownPtr viewer = UnknownPtr::Adopt(CreateClipboardViewer());
};

TEST_F(ClipboardViewerTest, CopiedAddressesOpenWhileWatchingAndTextFromBeforeJoiningDoesNot) {
  // Put on the clipboard before the watcher joins. Windows notifies a viewer when it joins the
  // chain, and that first notice must not open an address that was copied earlier.
  ASSERT_TRUE(SetClipboardText(main.hwnd(), u"http://before.example"));
  properties->SetValue(u"client.StdActions-WatchClipboard", u"true");
  ASSERT_EQ(Fire(u"Client.Initialized", {}), S_OK);
  tw::testing::PumpMessages();
  EXPECT_TRUE(copied.empty()) << tw::Utf16ToUtf8(copied.empty() ? u"" : copied[0]);

  ASSERT_TRUE(SetClipboardText(main.hwnd(), u"www.one.example http://two.example www.one.example"));
  tw::testing::PumpMessages();
  ASSERT_EQ(copied, (std::vector<std::u16string>{u"open:http://www.one.example\thttp://two.example"}));
  // The same address copied again is opened again.
  ASSERT_TRUE(SetClipboardText(main.hwnd(), u"http://two.example"));
  tw::testing::PumpMessages();
  EXPECT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied.back(), u"open:http://two.example");

  // Watching off: the change is only passed on.
  ASSERT_EQ(Run(u"WatchClipboard"), S_OK);
  // The command flips the setting: it was "true" at the start of the test and is now "false".
  EXPECT_EQ(Setting(u"client.StdActions-WatchClipboard"), u"false");
  ASSERT_TRUE(SetClipboardText(main.hwnd(), u"http://three.example"));
  tw::testing::PumpMessages();
  // Still the two messages from before, so the third address was not sent to the main window.
  EXPECT_EQ(copied.size(), 2u);
}

TEST_F(ClipboardViewerTest, TheWatcherPassesChangesAlongTheChainAndLeavesItAtTheEnd) {
  // A window that joined the chain earlier stands in for another program's viewer. The watcher
  // must pass changes on to it while it watches, and must give up its place at the end without
  // breaking the chain.
  tw::testing::TestWindow earlier{tw::testing::TestWindowOptions{.style = WS_OVERLAPPEDWINDOW, .parent = HWND_MESSAGE}};
  const HWND before = SetClipboardViewer(earlier.hwnd());
  // Drops whatever arrived on joining, so that the counts below cover the clipboard changes alone.
  earlier.ClearMessages();
  // A toggle before the start joins first.
  ASSERT_EQ(Run(u"WatchClipboard"), S_OK);
  // The setting was unset, which counts as off, so the first toggle turns it on.
  EXPECT_EQ(Setting(u"client.StdActions-WatchClipboard"), u"true");
  ASSERT_TRUE(SetClipboardText(main.hwnd(), u"plain text"));
  tw::testing::PumpMessages();
  EXPECT_EQ(earlier.Count(WM_DRAWCLIPBOARD), 1u);
  // The text holds no address, so the change is passed along but nothing is opened.
  EXPECT_TRUE(copied.empty());

  ASSERT_EQ(Fire(u"Client.Finalize", {}), S_OK);
  ASSERT_TRUE(SetClipboardText(main.hwnd(), u"http://after.example"));
  tw::testing::PumpMessages();
  EXPECT_TRUE(copied.empty());
  EXPECT_EQ(earlier.Count(WM_DRAWCLIPBOARD), 2u) << "the earlier viewer heads the chain again";
  // Final: installing again reports success and joins nothing.
  EXPECT_EQ(Run(u"Install"), S_OK);
  EXPECT_EQ(Run(u"Unknown"), E_INVALIDARG);
  // Takes the test's own viewer out again and names the window that was first before it as its
  // successor.
  ChangeClipboardChain(earlier.hwnd(), before);
}

// --- extension installs ---

// Notes each save of a section, and what the engine had been asked by then.
class FakeClientProfile final : public tw::ComObject<FakeClientProfile, YzIClientProfile> {
 public:
  explicit FakeClientProfile(std::function<void()> onSave) : onSave_(std::move(onSave)) {}
  STDMETHODIMP HasSection(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ClearSection(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP LoadSection(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP LoadDefaults(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  // Calls onSave_ inside the save, so a test sees the state of everything else at that very
  // moment, before the caller goes on. The callback must be set, as calling an empty std::function
  // throws. A null prefix or file is noted as an empty text.
  STDMETHODIMP SaveSection(LPCWSTR prefix, LPCWSTR file) override {
    saved.emplace_back(prefix ? prefix : u"", file ? file : u"");
    onSave_();
    return S_OK;
  }
  STDMETHODIMP GetOptions(YzIStringDictionary**) override { return E_NOTIMPL; }

  std::vector<std::pair<std::u16string, std::u16string>> saved;

 private:
  std::function<void()> onSave_;
};

class ExtensionInstallTest : public ClientDialogsTest {
 protected:
  ExtensionInstallTest() {
    tabs->controller = FakeTabController::Make();
    Build();
  }
  void SetRoboFormFolder(const fs::path& folder) {
    HKEY key = nullptr;
    // The assertion sits in a void helper: on failure it leaves the helper but not the test, which
    // then goes on without the folder being set.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Siber Systems", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string text = tw::Utf8ToUtf16(folder.string());
    // The size is in bytes and counts the terminating null: a path of 10 characters is stored as
    // 22 bytes.
    RegSetValueExW(key, u"RoboFormFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
  }

  EventLog unpacked{events.Get(), u"ChromiumEngine.InstallUnpackedExtension"};
  EventLog packed{events.Get(), u"ChromiumEngine.InstallPackedExtension"};
};

// The registered folder alone is not enough; its "Chrome" subfolder must exist. The state setting
// is worked out again at each Client.Initialized, so the event is fired a second time once the
// subfolder is there. The install command checks for it as well and fires nothing without it.
TEST_F(ExtensionInstallTest, RoboFormIsOfferedAndInstalledOnlyWithItsChromeFolder) {
  const fs::path folder = fs::path(temp.path()) / "RoboForm";
  fs::create_directories(folder);
  SetRoboFormFolder(folder);
  ASSERT_EQ(Fire(u"Client.Initialized", {}), S_OK);
  EXPECT_EQ(Setting(u"ui.state.WebKitRoboForm"), u"false");
  ASSERT_EQ(Fire(u"ClientWidgetFactory.InstallRoboForm", {}), S_OK);
  EXPECT_TRUE(unpacked.fired.empty());

  fs::create_directories(folder / "Chrome");
  ASSERT_EQ(Fire(u"Client.Initialized", {}), S_OK);
  EXPECT_EQ(Setting(u"ui.state.WebKitRoboForm"), u"true");
  ASSERT_EQ(Fire(u"ClientWidgetFactory.InstallRoboForm", {}), S_OK);
  ASSERT_EQ(unpacked.fired.size(), 1u);
  // The engine gets the subfolder, not the folder named in the registry.
  EXPECT_EQ(fs::path(tw::Utf16ToUtf8(unpacked.fired[0][u"path"])), folder / "Chrome");
}

// Pins the order: the setting is turned on, the settings are saved to the user file, and only then
// is the engine asked to install. The save callback takes a snapshot, since the end state alone
// could not show which came first.
TEST_F(ExtensionInstallTest, TheAmazonInstallSavesItsSettingBeforeTheEngineInstalls) {
  directories->SetPath(u"file.amazon1ba.crx", u"/install/amazon1ba.crx");
  directories->SetPath(u"file.user.ini", u"/profile/user.ini");
  // Starts at a value that no correct run gives, so the 0 expected below also proves that the
  // callback ran.
  std::size_t packedAtSave = 99;
  std::u16string settingAtSave;
  auto profile = FakeClientProfile::Make([&] {
    packedAtSave = packed.fired.size();
    settingAtSave = Setting(u"client.Extension-Amazon1BA");
  });
  plugins.Add("ClientProfile", static_cast<YzIClientProfile*>(profile.Get()));
  ASSERT_EQ(Fire(u"ClientWidgetFactory.InstallAmaon1BA", {}), S_OK);
  ASSERT_EQ(profile->saved.size(), 1u);
  EXPECT_EQ(profile->saved[0], std::make_pair(std::u16string(u"client"), std::u16string(u"/profile/user.ini")));
  EXPECT_EQ(packedAtSave, 0u);
  EXPECT_EQ(settingAtSave, u"true");
  ASSERT_EQ(packed.fired.size(), 1u);
  EXPECT_EQ(packed.fired[0][u"path"], u"/install/amazon1ba.crx");
}

}  // namespace
