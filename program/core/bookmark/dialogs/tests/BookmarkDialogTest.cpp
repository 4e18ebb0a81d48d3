// The BookmarkDialog plug-in over the real store: its requests, the edit bookmark popup driven
// through scripted dialogs, and the auto-save timer on the virtual clock.
#include "BookmarkDialog.h"
#include "BookmarkTestSupport.h"
#include "AddToBookmarksDialog.h"
#include "EditBookmarkDialog.h"
#include "EditLabelDialog.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/MenuFont.h"
#include "core_library/ScreenDpi.h"
#include "core_library/testing/FakeRssManager.h"
#include "core_library/testing/NullTabModel.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;
using bookmark_dialogs::BookmarkDialog;
using bookmark_dialogs::EditBookmarkDialog;
using Dialog = EditBookmarkDialog;

constexpr char16_t kPage[] = u"https://page.example/";

// The buffer starts zeroed, so a control that is missing or empty reads as an empty string. Texts
// longer than 255 characters are cut.
std::u16string ControlText(HWND box, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(box, id, text, 256);
  return text;
}

// What the popup showed when it opened.
struct Seen {
  // Copied while the popup is open, because its controls are gone by the time the request returns
  // to the test.
  std::u16string heading, name, ok;
  bool deleteShown = false, treeShown = false, labelTextShown = false;
};

// Runs the plug-in over a started store with scripted popups. A test first plans what happens in
// the popup, then makes the request, which blocks until the popup has closed, and finally reads
// the store and what was seen.
class BookmarkDialogTest : public StoreFixture {
 protected:
  BookmarkDialogTest() {
    Start();
    // Fired before the plug-in is made, so the plug-in comes up in a client that has already been
    // initialised.
    Fire(u"Client.Initialize");
    plugin = BookmarkDialog::Make();
    plugins.Add("BookmarkDialog", static_cast<YzIEventListener*>(plugin.Get()));
  }
  // Takes the dialog's listeners off by their owner id, so that events fired later do not reach a
  // plug-in that is gone.
  ~BookmarkDialogTest() override { events->RemoveEventListenersOf(bookmark_dialogs::kDialogOwnerId); }

  // Plans one popup: records what it shows, lets `act` work its controls, then presses `button`.
  void Plan(int button, std::function<void(HWND)> act = {}) {
    // The button and the action are captured by value because the script runs long after Plan has
    // returned.
    boxes.Do([this, button, act](const tw::ModalBoxInfo& box) {
      seen.heading = ControlText(box.box, Dialog::kHeading);
      seen.name = ControlText(box.box, Dialog::kName);
      seen.ok = ControlText(box.box, IDOK);
      seen.deleteShown = IsWindowVisible(GetDlgItem(box.box, Dialog::kDelete));
      seen.treeShown = IsWindowVisible(GetDlgItem(box.box, Dialog::kFolderTree));
      seen.labelTextShown = IsWindowVisible(GetDlgItem(box.box, Dialog::kLabelText));
      // Comes after the recording, so "seen" holds what the popup opened with and not what the
      // action typed. The button is posted last and takes effect once the script has returned.
      if (act) act(box.box);
      PostMessageW(box.box, WM_COMMAND, button, 0);
    });
  }
  // The event is delivered within the call, so the popup has opened and closed by the time the
  // result comes back. An empty map still gives a dictionary, not a null one.
  HRESULT Request(const char16_t* name, std::map<std::u16string, std::u16string> parameters) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    return events->FireEventNow(name, dictionary.Get(), nullptr);
  }
  // Finds items of any type with this address, folders included, in the order of the store's
  // answer. A missing list leaves the count at zero and gives an empty result.
  std::vector<std::u16string> WithAddress(const char16_t* uri) {
    ComPtr<YzIStringArray> ids;
    store->FindItemsByProperty(u"uri", uri, ids.Put());
    std::vector<std::u16string> found;
    UINT count = 0;
    if (ids) ids->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> id;
      ids->GetAt(i, id.Put());
      found.push_back(GetStdStringFromInterface(id.Get(), u""));
    }
    return found;
  }
  // Every bookmark made here starts with the same page address; a test that needs another one
  // overwrites the property afterwards. The commit completes the item before a request is made.
  std::u16string Bookmark(const char16_t* parent, const char16_t* name, const char16_t* comment = u"") {
    const std::u16string id = Create(parent, kBookmarkItem, name);
    store->SetProperty(id.c_str(), u"uri", kPage);
    store->SetProperty(id.c_str(), u"comment", comment);
    store->Commit();
    return id;
  }

  tw::testing::ScriptedBoxes boxes;
  ComPtr<BookmarkDialog> plugin;
  Seen seen;
};

TEST_F(BookmarkDialogTest, ANewAddressIsAddedUnderTheRememberedFolderOrTheFolderRoot) {
  Plan(IDOK, [](HWND box) { SetDlgItemTextW(box, Dialog::kName, u"My page"); });
  ASSERT_EQ(Request(u"OpenBookmarkDialog", {{u"title", u"Page title"}, {u"uri", kPage}, {u"comment", u"a note"}}), S_OK);
  EXPECT_EQ(seen.heading, u"ブックマークに追加");
  EXPECT_EQ(seen.name, u"Page title");
  EXPECT_EQ(seen.ok, u"追加(&A)");
  EXPECT_FALSE(seen.deleteShown);
  EXPECT_TRUE(seen.treeShown);
  EXPECT_FALSE(seen.labelTextShown);
  const auto added = WithAddress(kPage);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(Property(added[0].c_str(), u"name"), u"My page");
  EXPECT_EQ(Property(added[0].c_str(), u"comment"), u"a note");
  EXPECT_EQ(Property(added[0].c_str(), u"_parent"), kRootFolderId) << "no folder remembered: the folder root";
  // The folder used is remembered even when it was only the fallback, so the next popup starts
  // from there.
  EXPECT_EQ(properties.values[u"client.BookmarkDialog-LastFolder"], kRootFolderId);

  // A remembered folder is selected and the next bookmark goes there.
  const std::u16string folder = Create(kBookmarkBarId, kFolderItem, u"Trips");
  store->Commit();
  // Set by hand to stand for an earlier choice. The second plan touches no control, so the parent
  // found below can only come from this value.
  properties.values[u"client.BookmarkDialog-LastFolder"] = folder;
  Plan(IDOK);
  ASSERT_EQ(Request(u"OpenBookmarkDialog", {{u"title", u"Other"}, {u"uri", u"https://other.example/"}}), S_OK);
  const auto other = WithAddress(u"https://other.example/");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(Property(other[0].c_str(), u"_parent"), folder);
  EXPECT_EQ(properties.values[u"client.BookmarkDialog-LastFolder"], folder);
}

// The new-folder button draws its image and then its caption from the left: in the font it
// draws with, the caption fits whole, with the image before it, inside the dialog.
TEST_F(BookmarkDialogTest, TheNewFolderButtonShowsItsWholeCaptionAfterItsImage) {
  RECT button{}, dialog{};
  int caption = 0;
  Plan(IDCANCEL, [&](HWND box) {
    HWND newFolder = GetDlgItem(box, Dialog::kNewFolder);
    GetWindowRect(newFolder, &button);
    GetWindowRect(box, &dialog);
    WCHAR text[64] = {};
    GetWindowTextW(newFolder, text, 64);
    HDC dc = GetDC(newFolder);
    // The same font the button draws with, since a caption measured in the device context's
    // default font would have another width.
    HFONT font = CreateMenuFont(false, false, false);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT measured{};
    // DT_CALCRECT only computes the rectangle and draws nothing, so the width is that of the whole
    // caption on one line.
    DrawTextW(dc, text, -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    // The old font goes back first, because a GDI font must not be deleted while it is selected
    // into a device context.
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(newFolder, dc);
    caption = measured.right - measured.left;
  });
  ASSERT_EQ(Request(u"OpenBookmarkDialog", {{u"title", u"Page title"}, {u"uri", kPage}}), S_OK);
  ASSERT_GT(caption, 0);
  // Room for a margin of 2, the scaled image, the caption and another 2. Where the scaled 20 is 20
  // pixels, a caption of 80 needs a button of at least 104.
  EXPECT_GE(button.right - button.left, 2 + ScaleByDpi(20) + caption + 2);
  // Guards the other side: a button made wider to fit the caption must not run out over the
  // dialog's left edge.
  EXPECT_GE(button.left, dialog.left);
}

TEST_F(BookmarkDialogTest, AnAddressAlreadyBookmarkedOpensInEditModeWithItsOwnNameAndOkRenamesIt) {
  // A folder carrying the address is passed over; the first bookmark of it is edited.
  const std::u16string folder = Create(kBookmarkBarId, kFolderItem, u"a folder");
  // With the page's address on it the folder turns up in the same search as the bookmarks, which
  // makes three matches in all.
  store->SetProperty(folder.c_str(), u"uri", kPage);
  const std::u16string first = Bookmark(kBookmarkBarId, u"Stored name", u"stored note");
  Bookmark(kUnclassifiedId, u"Second");
  const auto before = WithAddress(kPage);
  ASSERT_EQ(before.size(), 3u);
  // The store's answer decides which bookmark is the first.
  const std::u16string edited = before[0] == folder ? before[1] : before[0];
  // Read before the request, because OK replaces the name and the popup's opening text could no
  // longer be compared.
  const std::u16string storedName = Property(edited.c_str(), u"name");
  Plan(IDOK, [](HWND box) { SetDlgItemTextW(box, Dialog::kName, u"Renamed"); });
  ASSERT_EQ(Request(u"OpenBookmarkDialog", {{u"title", u"Page title"}, {u"uri", kPage}}), S_OK);
  EXPECT_EQ(seen.heading, u"ブックマークの編集");
  EXPECT_EQ(seen.ok, u"編集(&E)");
  EXPECT_TRUE(seen.deleteShown);
  EXPECT_EQ(seen.name, storedName);
  EXPECT_EQ(WithAddress(kPage).size(), 3u) << "no second bookmark is added";
  EXPECT_EQ(Property(edited.c_str(), u"name"), u"Renamed");
  // Its folder is where it was: the tree opened on its parent.
  EXPECT_EQ(Property(edited.c_str(), u"_parent"), edited == first ? kBookmarkBarId : kUnclassifiedId);
}

TEST_F(BookmarkDialogTest, CancelStoresNothingAndDeleteRemovesTheBookmark) {
  const std::u16string id = Bookmark(kBookmarkBarId, u"Kept");
  Plan(IDCANCEL, [](HWND box) { SetDlgItemTextW(box, Dialog::kName, u"Not kept"); });
  Request(u"OpenBookmarkDialog", {{u"uri", kPage}});
  EXPECT_EQ(Property(id.c_str(), u"name"), u"Kept");
  // Cancelling for an address that is not yet bookmarked must leave no half-made item behind.
  Plan(IDCANCEL);
  Request(u"OpenBookmarkDialog", {{u"uri", u"https://never.example/"}});
  EXPECT_TRUE(WithAddress(u"https://never.example/").empty());

  Plan(Dialog::kDelete);
  Request(u"OpenBookmarkDialog", {{u"uri", kPage}});
  store->Commit();
  EXPECT_TRUE(WithAddress(kPage).empty());
}

TEST_F(BookmarkDialogTest, OkOnAFeedBookmarkAsksTheFeedReaderForItsFeedAndOnAnotherAsksNothing) {
  core_library::testing::FakeRssManager feeds;
  plugins.Add("RssManager", static_cast<YzIRssManager*>(&feeds));
  struct Forget {
    core_library::testing::FakePluginService& plugins;
    // Runs also when a failed ASSERT leaves the test early. Being declared after "feeds", the
    // guard is destroyed first, so the service drops the pointer while the object still exists.
    ~Forget() { plugins.Add("RssManager", nullptr); }
  } forget{plugins};
  const std::u16string page = Bookmark(kBookmarkBarId, u"A page");
  constexpr char16_t kFeed[] = u"https://page.example/feed.xml";
  const std::u16string feed = Create(kBookmarkBarId, kBookmarkItem, u"News");
  store->SetProperty(feed.c_str(), u"uri", kFeed);
  // This property is what sets the feed apart from the plain page above; both are ordinary
  // bookmark items.
  store->SetProperty(feed.c_str(), u"feed", u"1");
  store->Commit();
  Plan(IDOK);
  ASSERT_EQ(Request(u"OpenBookmarkDialog", {{u"uri", kPage}}), S_OK);
  // The plain bookmark goes first, while the list is still empty, so any question asked for it
  // would show up here.
  EXPECT_TRUE(feeds.asked.empty());
  Plan(IDOK, [](HWND box) { SetDlgItemTextW(box, Dialog::kName, u"Renamed news"); });
  ASSERT_EQ(Request(u"OpenBookmarkDialog", {{u"uri", kFeed}}), S_OK);
  EXPECT_EQ(Property(feed.c_str(), u"name"), u"Renamed news");
  EXPECT_EQ(feeds.asked, std::vector<std::u16string>{kFeed});
  Plan(IDCANCEL);
  ASSERT_EQ(Request(u"OpenBookmarkDialog", {{u"uri", kFeed}}), S_OK);
  EXPECT_EQ(feeds.asked.size(), 1u) << "cancel asks nothing";
  EXPECT_EQ(Property(page.c_str(), u"name"), u"A page");
}

TEST_F(BookmarkDialogTest, OnlyTheExactRequestNamesOpenADialog) {
  // Called directly, not through the event service, to check that both a missing name and a
  // missing dictionary are turned down.
  EXPECT_EQ(plugin->OnEvent(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(plugin->OnEvent(u"OpenBookmarkDialog", nullptr), E_INVALIDARG);
  Request(u"openbookmarkdialog", {{u"uri", kPage}});
  EXPECT_TRUE(boxes.shown().empty());
  // The mode test is exact: another letter case is the folder mode.
  properties.values[u"client.ClientSetting-BookmarkManagementMode"] = u"OMBRIXFS";
  Plan(IDCANCEL);
  // The letters given as a position must not keep the popup from opening. Only one box is expected
  // in total, which also shows that the lower-case request above opened nothing.
  Request(u"OpenBookmarkDialog", {{u"uri", kPage}, {u"position-x", u"abc"}});
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(seen.treeShown);
}

TEST_F(BookmarkDialogTest, ThePropertyDialogAnswersThroughTheResultListOnOkOnly) {
  auto results = [&](int button) {
    // The answer is planned before the event is fired, because the dialog is modal within that
    // call.
    boxes.Press(button);
    auto parameters = YziStringDictionary::Create();
    parameters->SetValue(u"hwnd", u"0");
    parameters->SetValue(u"widget-id", u"NoSuchWidget");
    parameters->SetValue(u"property-json", uR"({"name":"n","uri":"https://a.example/","type":"item"})");
    ComPtr<YzIStringArray> answers;
    events->FireEventNow(u"OpenBookmarkPropertyDialog", parameters.Get(), answers.Put());
    std::vector<std::u16string> texts;
    UINT count = 0;
    // A list that was never handed out and an empty one both end as an empty vector, so the cancel
    // case accepts either.
    if (answers) answers->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> text;
      answers->GetAt(i, text.Put());
      texts.push_back(GetStdStringFromInterface(text.Get(), u""));
    }
    return texts;
  };
  EXPECT_TRUE(results(IDCANCEL).empty());
  const auto answered = results(IDOK);
  ASSERT_EQ(answered.size(), 1u);
  // Looks only for the name pair, so the order of the other fields in the answer does not matter.
  EXPECT_NE(answered[0].find(u"\"name\":\"n\""), std::u16string::npos);
}

TEST_F(BookmarkDialogTest, InLabelModeTheTypedLabelsAreAttachedOnceAndANewBookmarkJoinsTheWorkTray) {
  properties.values[u"client.ClientSetting-BookmarkManagementMode"] = u"ombrixfs";
  const std::u16string trip = Create(kLabelRootId, kLabelItem, u"旅");
  store->Commit();
  // Splits into 旅, an empty part, 新 and 旅 again. The empty part is dropped, the repeated 旅 counts
  // once and the unknown 新 is created. With the work tray that makes the three labels expected
  // below.
  Plan(IDOK, [](HWND box) { SetDlgItemTextW(box, Dialog::kLabelText, u"旅,,新,旅"); });
  ASSERT_EQ(Request(u"OpenBookmarkDialog", {{u"title", u"Page"}, {u"uri", kPage}}), S_OK);
  EXPECT_TRUE(seen.labelTextShown);
  EXPECT_FALSE(seen.treeShown);
  EXPECT_EQ(seen.ok, u"OK");
  const auto added = WithAddress(kPage);
  ASSERT_EQ(added.size(), 1u);
  ComPtr<YzIStringArray> labels;
  // Asks for the bookmark's "label" relation, so the list holds the labels attached to it and not
  // items lying beneath it.
  ASSERT_EQ(store->GetChildren(added[0].c_str(), u"label", labels.Put()), S_OK);
  UINT count = 0;
  labels->GetCount(&count);
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(BookmarkFacadeV3::IsChildOf(added[0].c_str(), trip.c_str()));
  EXPECT_TRUE(BookmarkFacadeV3::IsChildOf(added[0].c_str(), kWorkTrayId));
  const std::u16string made = BookmarkFacadeV3::FindItemByName(u"新", kLabelItem);
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(BookmarkFacadeV3::IsChildOf(added[0].c_str(), made.c_str()));
  // In label mode no folder is picked, yet the folder root is still stored as the last folder.
  EXPECT_EQ(properties.values[u"client.BookmarkDialog-LastFolder"], kRootFolderId);
}

TEST_F(BookmarkDialogTest, TheAutoSaveDefaultsAreRegisteredAndOnlyAPostAnswerRestartsTheTimer) {
  EXPECT_EQ(properties.defaults[u"client.LocalBookmark-AutoSaveEnable"], u"true");
  // In milliseconds: 1,800,000 is half an hour. The tests below use 1000 to keep the virtual waits
  // short.
  EXPECT_EQ(properties.defaults[u"client.LocalBookmark-AutoSaveInterval"], u"1800000");
  properties.values[u"client.LocalBookmark-AutoSaveInterval"] = u"1000";
  Request(u"LocalAdapter.Response", {{u"timing", u"after"}, {u"event", u"Post"}});
  ASSERT_NE(BookmarkDialog::AutoSaveTimer(), 0u);
  AdvanceAndPump(900);
  // Each of these differs from the accepted answer in one parameter only, so both the timing and
  // the event name are put to the test.
  for (auto [timing, name] : {std::pair{u"before", u"Post"}, {u"after", u"Get"}}) Request(u"LocalAdapter.Response", {{u"timing", timing}, {u"event", name}});
  AdvanceAndPump(200);
  // The clock stands at 1100 ms, past the first timer's 1000. Had one of the answers at 900
  // restarted it, it would be due at 1900 and still be pending.
  EXPECT_EQ(BookmarkDialog::AutoSaveTimer(), 0u) << "the other answers left the first timer to fire";
  Request(u"LocalAdapter.Response", {{u"timing", u"after"}, {u"event", u"Post"}});
  AdvanceAndPump(900);
  Request(u"LocalAdapter.Response", {{u"timing", u"after"}, {u"event", u"Post"}});
  AdvanceAndPump(200);
  // The timer restarted at 900 ms is due at 1900, so at 1100 it must still be running. The next
  // 900 ms bring the clock to 2000, where it has fired.
  EXPECT_NE(BookmarkDialog::AutoSaveTimer(), 0u) << "a Post answer replaced the pending timer";
  AdvanceAndPump(900);
  EXPECT_EQ(BookmarkDialog::AutoSaveTimer(), 0u);
  // An unreadable interval starts the timer with the smallest delay.
  properties.values[u"client.LocalBookmark-AutoSaveInterval"] = u"soon";
  Request(u"LocalAdapter.Response", {{u"timing", u"after"}, {u"event", u"Post"}});
  // 50 ms is enough here, which would not hold if the unreadable text fell back to the half-hour
  // default.
  AdvanceAndPump(50);
  EXPECT_EQ(BookmarkDialog::AutoSaveTimer(), 0u);
}

// One open tab without a browser yet: its title and address are the tab's own properties.
class FakeTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  FakeTab(std::u16string title = u"Tab title", std::u16string uri = kPage) : title(std::move(title)), uri(std::move(uri)) {}
  // The same id that FakeTabs::FindTab accepts; the two must be changed together.
  STDMETHODIMP GetId(YzIString** id) override { return HandOutText(id, u"tab-7"); }
  STDMETHODIMP GetProperty(LPCWSTR key, YzIVariant** value) override {
    const std::u16string name = key;
    // Any other key is refused and the out value left alone, so code asking this tab for more than
    // its title and address gets an error.
    if (name != u"title" && name != u"uri") return E_INVALIDARG;
    *value = YziVariant::Create(name == u"title" ? title : uri).Detach();
    return S_OK;
  }
  std::u16string title, uri;
};
class FakeGroup final : public tw::UncountedComObject<core_library::testing::NullTabGroup> {
 public:
  // Without an active tab the out pointer is cleared and the call fails, which is the state the
  // fake starts in.
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = active ? ComPtr<YzITab>(active).Detach() : nullptr;
    return active ? S_OK : E_FAIL;
  }
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(tabs.size());
    return S_OK;
  }
  // at() throws for an index outside the list, and a negative one becomes a huge unsigned value,
  // so callers must stay below GetTabCount.
  STDMETHODIMP GetTab(INT index, YzITab** tab) override {
    *tab = ComPtr<YzITab>(tabs.at(std::size_t(index))).Detach();
    return S_OK;
  }
  // Plain pointers without a reference: the test owns the tabs and has to keep them alive while
  // the group is in use.
  YzITab* active = nullptr;
  std::vector<YzITab*> tabs;
};
class FakeTabs final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetCurrentGroup(YzITabGroup** group) override {
    *group = ComPtr<YzITabGroup>(&current).Detach();
    return S_OK;
  }
  STDMETHODIMP FindTab(LPCWSTR id, YzITab** tab) override {
    // Depends on the active tab, so the id leads nowhere while no tab is open.
    if (!current.active || std::u16string(id) != u"tab-7") return E_NOINTERFACE;
    *tab = ComPtr<YzITab>(current.active).Detach();
    return S_OK;
  }
  STDMETHODIMP FindGroup(LPCWSTR id, YzITabGroup** group) override {
    if (std::u16string(id) != u"group-3") return E_INVALIDARG;
    *group = ComPtr<YzITabGroup>(&current).Detach();
    return S_OK;
  }
  FakeGroup current;
};

TEST_F(BookmarkDialogTest, AddToBookmarkAsksForThePopupOfTheActiveTabAndNothingWithoutOne) {
  FakeTab tab;
  FakeTabs tabs;
  plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs));
  std::vector<std::u16string> asked;
  // Collects the requests addressed to the tool bar, which are the only visible effect of the
  // command in this test.
  Listen(u"BookmarkStatusItem.OpenBookmarkDialog", &asked);
  bookmark_dialogs::RunAddToBookmark();
  EXPECT_TRUE(asked.empty()) << "no tab is open";
  EXPECT_TRUE(boxes.shown().empty());

  // With a tab, the request goes to the tool bar's add-bookmark button, which opens the popup
  // (its own tests); the plug-in opens none by itself, so there is one popup per request.
  tabs.current.active = &tab;
  bookmark_dialogs::RunAddToBookmark();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(boxes.shown().empty());
  plugins.Add("TabManager", nullptr);
}


// Adds a tab group of three tabs to the popup fixture. The tabs are chosen so that one title and
// one address each occur twice, which brings out both the renaming and the skipping.
class AddTabGroupTest : public BookmarkDialogTest {
 protected:
  AddTabGroupTest() {
    tabs.current.tabs = {&first, &second, &again};
    plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs));
  }
  // Unregisters in the destructor body, before the members are destroyed, so the service never
  // holds the address of a dead tab manager.
  ~AddTabGroupTest() override { plugins.Add("TabManager", nullptr); }
  HRESULT AddGroup() {
    // The group id is the one FakeTabs::FindGroup knows, and the colour index comes back as the
    // title label's colour in the label mode test.
    return Request(u"AddAllToBookmarkDialog", {{u"group-id", u"group-3"}, {u"title", u"Trip"}, {u"color-index", u"7"}});
  }
  // Lists the names of the folder's children in the order the store gives them, so a test checks
  // the order along with the names.
  std::vector<std::u16string> Names(const std::u16string& folder) {
    std::vector<std::u16string> names;
    ComPtr<YzIStringArray> ids;
    store->GetChildren(folder.c_str(), u"_children", ids.Put());
    UINT count = 0;
    if (ids) ids->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> id;
      ids->GetAt(i, id.Put());
      names.push_back(Property(GetStdStringFromInterface(id.Get(), u"").c_str(), u"name"));
    }
    return names;
  }

  // Two tabs of one title and a second tab of the first address.
  FakeTab first{u"Hotel", u"https://a.example/"}, second{u"Hotel", u"https://b.example/"}, again{u"Other", u"https://a.example/"};
  FakeTabs tabs;
  std::u16string shownTitle;
};

TEST_F(AddTabGroupTest, AFolderNamedAfterTheGroupGetsOneBookmarkPerAddressAndASecondAddAsksFirst) {
  boxes.Do([this](const tw::ModalBoxInfo& box) {
    shownTitle = ControlText(box.box, bookmark_dialogs::AddToBookmarksDialog::kNames);
    PostMessageW(box.box, WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(AddGroup(), S_OK);
  EXPECT_EQ(shownTitle, u"Trip");
  // The folder mode leaves its additions to the store's next commit.
  store->Commit();
  const std::u16string folder = BookmarkFacadeV3::FindItemByName(u"Trip", kFolderItem);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(Property(folder.c_str(), u"_parent"), kRootFolderId);
  // The first tab becomes "Hotel". The second has another address but a taken title, so it becomes
  // "Hotel (2)". The third repeats the first address and is left out, which is why "Other" does
  // not appear.
  EXPECT_EQ(Names(folder), (std::vector<std::u16string>{u"Hotel", u"Hotel (2)"}));
  // What is remembered is the folder chosen in the tree, not the "Trip" folder made inside it.
  EXPECT_EQ(properties.values[u"client.BookmarkDialog-LastFolder"], kRootFolderId);

  // The same group again: the question offers to skip what the folder has, and skipping adds
  // nothing here; adding duplicates renames them past the names taken.
  for (const int answer : {IDYES, IDNO}) {
    boxes.Press(IDOK);
    // Answers the question that follows the dialog. Yes skips what is already there; No adds the
    // group again.
    boxes.Press(answer);
    ASSERT_EQ(AddGroup(), S_OK);
  }
  store->Commit();
  // Only the No round adds anything: its two distinct addresses get the next free numbers, 3 and
  // 4.
  EXPECT_EQ(Names(folder), (std::vector<std::u16string>{u"Hotel", u"Hotel (2)", u"Hotel (3)", u"Hotel (4)"}));
  const auto shown = boxes.shown();
  // One dialog for the first add, then a dialog and a question for each of the two repeats: 1 + 2
  // × 2 = 5. Index 2 is thus the first question.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[2].caption, u"ブックマーク追加");
}

// Grown by its corner, the dialog keeps its buttons and its corner's grip in the corner and
// widens its name box and its folder tree; it gets no smaller than it opened.
TEST_F(AddTabGroupTest, TheDialogGrowsFromItsCornerWithItsGripAndButtonsFollowing) {
  using Dialog = bookmark_dialogs::AddToBookmarksDialog;
  std::vector<RECT> before, after;
  SIZE opened{}, shrunk{};
  auto places = [](HWND dialog) {
    std::vector<RECT> out;
    // The order fixes the indices used in the checks: 0 is the name box, 1 the tree, 2 the OK
    // button and 3 the grip.
    for (int id : {Dialog::kNames, Dialog::kFolderTree, int(IDOK), Dialog::kSizeGrip}) {
      RECT r{};
      GetWindowRect(GetDlgItem(dialog, id), &r);
      // Measured from the dialog's own client area, so the differences show movement inside the
      // dialog only.
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      out.push_back(r);
    }
    return out;
  };
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    before = places(box.box);
    RECT frame{};
    GetWindowRect(box.box, &frame);
    SetWindowPos(box.box, nullptr, 0, 0, frame.right - frame.left + 40, frame.bottom - frame.top + 30, SWP_NOMOVE | SWP_NOZORDER);
    after = places(box.box);
    // Asks for far less than the dialog can take, so that its minimum size has to step in.
    SetWindowPos(box.box, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
    // Taken before the frame is read again, since the same variable then receives the size after
    // shrinking.
    opened = SIZE{frame.right - frame.left, frame.bottom - frame.top};
    GetWindowRect(box.box, &frame);
    shrunk = SIZE{frame.right - frame.left, frame.bottom - frame.top};
    PostMessageW(box.box, WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_EQ(AddGroup(), S_OK);
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_GT(before[3].right, before[3].left) << "the grip is there";
  EXPECT_EQ(after[0].right - before[0].right, 40) << "the name box widens";
  EXPECT_EQ(after[1].bottom - before[1].bottom, 30) << "the tree grows down";
  // The OK button and the grip are expected to move by the full growth in both directions, without
  // being stretched.
  for (int i : {2, 3}) {
    EXPECT_EQ(after[i].left - before[i].left, 40) << i;
    EXPECT_EQ(after[i].top - before[i].top, 30) << i;
  }
  EXPECT_EQ(shrunk.cx, opened.cx) << "no narrower than it opened";
  EXPECT_EQ(shrunk.cy, opened.cy);
}

TEST_F(AddTabGroupTest, InLabelModeEveryAddressGetsTheNamedLabelsOnceAndTheTitlesLabelTheGroupsColour) {
  properties.values[u"client.ClientSetting-BookmarkManagementMode"] = u"ombrixfs";
  const std::u16string known = Bookmark(kBookmarkBarId, u"known");
  // Replaces the address set by the helper, so this bookmark matches the second tab and has to be
  // labelled in place.
  store->SetProperty(known.c_str(), u"uri", u"https://b.example/");
  store->Commit();
  // Leaves two labels, "Trip" and "food": the empty part is dropped and the repeated name counts
  // once.
  boxes.SetTextAndPress(bookmark_dialogs::AddToBookmarksDialog::kNames, u"Trip,,food,Trip", IDOK);
  ASSERT_EQ(AddGroup(), S_OK);
  store->Commit();
  const std::u16string trip = BookmarkFacadeV3::FindItemByName(u"Trip", kLabelItem);
  const std::u16string food = BookmarkFacadeV3::FindItemByName(u"food", kLabelItem);
  ASSERT_FALSE(trip.empty());
  ASSERT_FALSE(food.empty());
  EXPECT_EQ(Property(trip.c_str(), u"color"), u"7");
  EXPECT_TRUE(BookmarkFacadeV3::FindItemByName(u"", kLabelItem).empty()) << "a stray comma names no label";
  // The known address is labelled where it is; the other one becomes one new bookmark.
  EXPECT_TRUE(BookmarkFacadeV3::IsChildOf(known.c_str(), trip.c_str()));
  const auto added = WithAddress(u"https://a.example/");
  ASSERT_EQ(added.size(), 1u);
  // Two tabs share this address. The one bookmark made for it takes the title of the first,
  // "Hotel", not "Other".
  EXPECT_EQ(Property(added[0].c_str(), u"name"), u"Hotel");
  EXPECT_EQ(Property(added[0].c_str(), u"_parent"), kUnclassifiedId);
  EXPECT_TRUE(BookmarkFacadeV3::IsChildOf(added[0].c_str(), food.c_str()));
  EXPECT_EQ(WithAddress(u"https://b.example/").size(), 1u);
}

// A name the label dialog cannot take is refused with its reason, and the dialog stays open for
// another try: an empty name, the work tray's or the ribbon's name, another label's name.
TEST_F(BookmarkDialogTest, TheLabelDialogRefusesAnEmptyAReservedOrATakenNameAndStaysOpen) {
  using Label = bookmark_dialogs::EditLabelDialog;
  Create(kLabelRootId, kLabelItem, u"red");
  store->Commit();
  auto LabelCount = [&] {
    ComPtr<YzIStringArray> labels;
    UINT count = 0;
    // A failed call or a missing list leaves the count at zero.
    if (SUCCEEDED(store->GetChildren(kLabelRootId, u"_children", labels.Put())) && labels) labels->GetCount(&count);
    return count;
  };
  const UINT labelsBefore = LabelCount();
  // Read from the store instead of being written out, so the test follows whatever name the work
  // tray shows. The check for an empty value keeps this case from repeating the empty-name one.
  const std::u16string tray = Property(kWorkTrayId, u"_displayname");
  ASSERT_FALSE(tray.empty());
  // Each name in a dialog of its own: OK shows the refusal, whose answer leaves the dialog
  // open, and Cancel then closes it.
  for (const std::u16string& name : {std::u16string(), tray, std::u16string(u"red")}) {
    HWND dialog = nullptr;
    boxes.Do([&](const tw::ModalBoxInfo& box) {
      dialog = box.box;
      SetDlgItemTextW(dialog, Label::kName, name.c_str());
      // Posted, so this script has ended when OK is handled and the refusal opens. The next script
      // then runs for that box, with the dialog's handle still at hand.
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    boxes.Do([&](const tw::ModalBoxInfo& box) {
      EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open under its refusal";
      PostMessageW(box.box, WM_COMMAND, MAKEWPARAM(box.defaultButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box.box, box.defaultButton)));
      // Queued behind the answer to the refusal, so the box is dealt with first and the Cancel
      // then reaches the dialog underneath.
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    Request(u"OpenLabelDialog", {});
  }
  const auto shown = boxes.shown();
  // Three names with a dialog and a refusal each. The refusals therefore sit at the odd indices 1,
  // 3 and 5.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[1].text, u"名前を記入してください。");
  EXPECT_EQ(shown[3].text, u"このラベル名は予約されています。\n他の名前を指定してください。");
  EXPECT_EQ(shown[5].text, u"この名前のラベルはすでに存在します。\nユニークな名前を指定してください。");
  EXPECT_NE(shown[1].caption.find(u" - "), std::u16string::npos) << "the product's name, then the dialog's caption";
  store->Commit();
  // Counted after a commit, so a label created but not yet committed would be noticed as well.
  EXPECT_EQ(LabelCount(), labelsBefore) << "nothing was created";
}

TEST_F(BookmarkDialogTest, TheLabelDialogCreatesALabelInThePresetGroupAndMovesItBackKeepingAColourItCannotShow) {
  using Label = bookmark_dialogs::EditLabelDialog;
  const std::u16string group = Create(kLabelRootId, kGroupItem, u"Work");
  const std::u16string red = Create(kLabelRootId, kLabelItem, u"red");
  // Occupies colour 0, which makes 1 the first free colour for the label created below.
  store->SetProperty(red.c_str(), u"color", u"0");
  store->Commit();
  LRESULT preselected = -1;
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    preselected = SendDlgItemMessageW(box.box, Label::kGroup, CB_GETCURSEL, 0, 0);
    SetDlgItemTextW(box.box, Label::kName, u"fresh");
    PostMessageW(box.box, WM_COMMAND, IDOK, 0);
  });
  Request(u"OpenLabelDialog", {{u"select-group-id", group}});
  // Entry 0 stands for no group, so the only group is entry 1.
  EXPECT_EQ(preselected, 1);
  store->Commit();
  const std::u16string fresh = BookmarkFacadeV3::FindItemByName(u"fresh", kLabelItem);
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(Property(fresh.c_str(), u"_parent"), group);
  EXPECT_EQ(Property(fresh.c_str(), u"color"), u"1") << "the first colour no label uses";

  // Back to no group, and a colour the box cannot show is kept.
  store->SetProperty(fresh.c_str(), u"color", u"25");
  store->Commit();
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    // Setting the selection by message sends the dialog no change notification, so the move works
    // only if the dialog reads the box when OK is pressed.
    SendDlgItemMessageW(box.box, Label::kGroup, CB_SETCURSEL, 0, 0);
    PostMessageW(box.box, WM_COMMAND, IDOK, 0);
  });
  Request(u"OpenLabelDialog", {{u"item-id", fresh}});
  store->Commit();
  EXPECT_EQ(Property(fresh.c_str(), u"_parent"), kLabelRootId);
  EXPECT_EQ(Property(fresh.c_str(), u"color"), u"25");
}

// The colour box shows each of the twenty colours with its own image, image i for colour i,
// and opens on the label's colour.
TEST_F(BookmarkDialogTest, TheLabelDialogsColourBoxShowsEachColourBesideItsOwnImage) {
  using Label = bookmark_dialogs::EditLabelDialog;
  const std::u16string yellow = Create(kLabelRootId, kLabelItem, u"sun");
  store->SetProperty(yellow.c_str(), u"color", u"3");
  store->Commit();
  std::vector<int> images;
  std::u16string selectedText;
  int listed = 0;
  LRESULT selected = -1;
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    const HWND colours = GetDlgItem(box.box, Label::kColor);
    listed = ImageList_GetImageCount(reinterpret_cast<HIMAGELIST>(SendMessageW(colours, CBEM_GETIMAGELIST, 0, 0)));
    selected = SendMessageW(colours, CB_GETCURSEL, 0, 0);
    for (int i = 0; i < int(SendMessageW(colours, CB_GETCOUNT, 0, 0)); ++i) {
      WCHAR text[64] = {};
      COMBOBOXEXITEMW item{};
      // All three fields have to be named in the mask, or the control would not fill them in.
      item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
      item.iItem = i;
      item.pszText = text;
      item.cchTextMax = 64;
      SendMessageW(colours, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      // An entry whose normal and selected images differ is recorded as -2, which matches no
      // expected index and so fails the comparison.
      images.push_back(item.iImage == item.iSelectedImage ? item.iImage : -2);
      if (i == selected) selectedText = text;
    }
    PostMessageW(box.box, WM_COMMAND, IDCANCEL, 0);
  });
  Request(u"OpenLabelDialog", {{u"item-id", yellow}});
  std::vector<int> expected(20);
  // Entry i must carry image i, so a swapped or shifted picture fails even when the number of
  // entries is right.
  for (int i = 0; i < 20; ++i) expected[std::size_t(i)] = i;
  EXPECT_EQ(images, expected);
  EXPECT_EQ(listed, 20) << "a picture the skin lacks still has its place";
  EXPECT_EQ(selected, 3);
  EXPECT_EQ(selectedText, u"黄色");
}

// The heading's icon and the tree's images are there even though this skin has none of the
// pictures: the folders and the twenty label colours each keep their place in the list.
TEST_F(AddTabGroupTest, TheDialogShowsItsIconAndGivesItsTreeTheFolderAndLabelColourImages) {
  using Dialog = bookmark_dialogs::AddToBookmarksDialog;
  bool icon = false;
  int images = 0;
  boxes.Do([&](const tw::ModalBoxInfo& box) {
    // The handle is reduced to a yes or no while the dialog is open, as neither the icon control
    // nor the tree can be asked once it has closed.
    icon = SendDlgItemMessageW(box.box, Dialog::kIcon, STM_GETICON, 0, 0) != 0;
    images = ImageList_GetImageCount(
        reinterpret_cast<HIMAGELIST>(SendDlgItemMessageW(box.box, Dialog::kFolderTree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)));
    PostMessageW(box.box, WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_EQ(AddGroup(), S_OK);
  EXPECT_TRUE(icon);
  // Three images besides the twenty label colours. A picture dropped for being absent would lower
  // the count and shift the index of each image after it.
  EXPECT_EQ(images, 3 + 20);
}

}  // namespace
