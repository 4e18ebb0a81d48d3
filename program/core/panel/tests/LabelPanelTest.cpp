/*
 * Drives a LabelPanel over a small JSON bookmark store and checks its trees, menus, settings,
 * drops and tool bar. The fixture registers recording doubles for feeds and tabs as plug-ins,
 * hands the panel a fake host, and builds the label tree before the test body runs. Input mostly
 * goes in as named events through the services' Fire, which returns the handlers' answers. Results
 * are read from the panel's models, the store and what the doubles recorded. Label edits reach the
 * store in steps, so many tests call Commit on it before reading labels back. Pending ribbon marks
 * live outside the panel and are cleared at teardown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "BookmarkBarItems.h"
#include "LabelPanel.h"
#include "LabelMenus.h"
#include "LabelPanelTestSupport.h"
#include "LabelSupport.h"
#include "LabelTrees.h"
#include "core_library/InputBox.h"
#include "core_library/Settings.h"
#include "core_library/ValueFunctions.h"
#include "core_library/YzIBasicToolBarManager.h"
#include "core_library/YzIPlugin.h"
#include "core_library/testing/FakeRssManager.h"
#include "core_library/testing/NullTabModel.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/Wait.h"

namespace {

using namespace label_tests;
using panel_labels::LabelPanel;

// The ids from here to kInner are written out again as keys in kStore, so a change to one has to
// be made in both places.
constexpr char16_t kA[] = u"{A0000000-0000-0000-0000-000000000001}";
constexpr char16_t kB[] = u"{A0000000-0000-0000-0000-000000000002}";
constexpr char16_t kC[] = u"{A0000000-0000-0000-0000-000000000003}";
constexpr char16_t kFeed[] = u"{A0000000-0000-0000-0000-000000000004}";
constexpr char16_t kWork[] = u"{A0000000-0000-0000-0000-00000000000A}";
constexpr char16_t kHome[] = u"{A0000000-0000-0000-0000-00000000000B}";
constexpr char16_t kGroup[] = u"{A0000000-0000-0000-0000-00000000000C}";
constexpr char16_t kInner[] = u"{A0000000-0000-0000-0000-00000000000D}";
// These four ids have no entry under Items in kStore, yet the panel lists a row for each. The tray
// and the ribbon can be carried by a bookmark like a label, as Alpha carries the tray; the two
// views refuse drops.
constexpr char16_t kTray[] = u"{00000000-0000-0000-3000-000000000002}";
constexpr char16_t kRibbon[] = u"{00000000-0000-0000-3000-000000000001}";
constexpr char16_t kAllView[] = u"{FFFFFFFF-0000-0000-3000-000000000002}";
constexpr char16_t kNoLabelView[] = u"{FFFFFFFF-0000-0000-3000-000000000001}";

// Alpha carries Work and sits in the work tray; Beta carries Work and Home; Gamma Home; a feed;
// the labels Work (red) and Home (grey) and the group holding Inner.
constexpr char kStore[] = R"({"Items":{
  "{A0000000-0000-0000-0000-000000000001}":{"type":"item","name":"Alpha","uri":"http://a.example/",
     "label":["{A0000000-0000-0000-0000-00000000000A}","{00000000-0000-0000-3000-000000000002}"]},
  "{A0000000-0000-0000-0000-000000000002}":{"type":"item","name":"Beta","uri":"http://b.example/",
     "label":["{A0000000-0000-0000-0000-00000000000A}","{A0000000-0000-0000-0000-00000000000B}"]},
  "{A0000000-0000-0000-0000-000000000003}":{"type":"item","name":"Gamma","uri":"http://c.example/",
     "label":["{A0000000-0000-0000-0000-00000000000B}"]},
  "{A0000000-0000-0000-0000-000000000004}":{"type":"item","name":"News","uri":"https://news.example/feed.xml","feed":1},
  "{A0000000-0000-0000-0000-00000000000A}":{"type":"label","name":"Work","color":0},
  "{A0000000-0000-0000-0000-00000000000B}":{"type":"label","name":"Home","color":12},
  "{A0000000-0000-0000-0000-00000000000C}":{"type":"group","name":"Group"},
  "{A0000000-0000-0000-0000-00000000000D}":{"type":"label","name":"Inner","color":3}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[
    "{A0000000-0000-0000-0000-000000000001}","{A0000000-0000-0000-0000-000000000002}",
    "{A0000000-0000-0000-0000-000000000003}","{A0000000-0000-0000-0000-000000000004}"],
  "{00000000-0000-0000-2000-000000000001}":["{A0000000-0000-0000-0000-00000000000A}",
    "{A0000000-0000-0000-0000-00000000000B}",
    {"{A0000000-0000-0000-0000-00000000000C}":["{A0000000-0000-0000-0000-00000000000D}"]}]}})";

// The tabs a label opens, with the insertion index they were given. The entries are read as the
// tab model reads its records: dictionaries of value objects, anything else passed over.
class RecordingController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  // Compared member by member, so a test can check a whole OpenTabs call against a literal list,
  // order included.
  struct Entry {
    std::u16string title, uri;
    bool delayed = false;
    bool operator==(const Entry&) const = default;
  };
  // Each call adds one list to opened, even when no record could be read, so the size of opened is
  // the number of calls. The tab group and the last flag are ignored.
  STDMETHODIMP OpenTabs(YzITabGroup*, YzIArray* tabs, INT index, BOOL) override {
    std::vector<Entry> entries;
    VisitArray(tabs, [&](IUnknown* item) {
      ComPtr<YzIDictionary> record = UnknownPtr(item).As<YzIDictionary>();
      // Leaves the lambda alone: this element is skipped and adds no entry.
      if (!record) return;
      auto text = [&](LPCWSTR key) {
        UnknownPtr value;
        ComPtr<YzIString> held;
        // A missing key, or a value that is not a string, leaves held null, and the fallback text
        // is used instead of failing the call.
        if (SUCCEEDED(record->GetValue(key, value.Put())) && value) held = value.As<YzIString>();
        return GetStdStringFromInterface(held.Get(), u"");
      };
      UnknownPtr flag;
      // The result is not checked because a missing key leaves flag null, and the conversion below
      // is given false for that case.
      record->GetValue(u"delay-loader", flag.Put());
      entries.push_back({text(u"title"), text(u"uri"), ValueToBool(flag.Get(), false)});
    });
    opened.push_back(entries);
    lastIndex = index;
    return S_OK;
  }
  std::vector<std::vector<Entry>> opened;
  // Stays -1 until the first OpenTabs call, which tells "not called" apart from an index of 0.
  INT lastIndex = -1;
};

// Hands out its own controller member, so a controller obtained from it is usable only while this
// object lives.
class RecordingTabs final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  // The temporary ComPtr takes a reference and Detach gives it up without releasing, so the caller
  // owns one reference, as COM expects of an out parameter.
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = ComPtr<YzITabController>(&controller).Detach();
    return S_OK;
  }
  // There is no current group in these tests. The out pointer is cleared before failing, and code
  // that opens tabs has to carry on without a group for OpenTabs to be reached.
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** group) override {
    *group = nullptr;
    return E_FAIL;
  }
  RecordingController controller;
};

// The state sits in public fields that tests set directly. Only calls made through the interface
// are logged, so the logs show what the panel asked for and not what the test arranged.
class FakeHost final : public panel_labels::LabelPanelHost {
 public:
  int GetDisplayMode() override { return displayMode; }
  int GetLayoutType() override { return layoutType; }
  // Both the current type and the history are kept: the history reveals a repeated or missing
  // request that the final value alone would hide.
  void SetLayoutType(int type) override {
    layoutType = type;
    layouts.push_back(type);
  }
  bool IsShown() override { return shown; }
  void SetShown(bool value) override { shown = value; }
  void SetLayoutDirty() override {}
  std::u16string ActiveTabGuid() override { return panel_labels::kBookmarkTabGuid; }
  std::u16string ActivePageType() override { return u"bookmark"; }
  std::u16string HostWindowId() override { return u"MainWindow"; }
  std::u16string DropEffectWord() override { return effect; }
  bool IsSortApplied() override { return false; }
  std::u16string GetProductType() override { return productType; }
  // Keyed by the element alone, without the first argument, so the same element name under two
  // owners would share one entry.
  void SetElementSource(const std::u16string&, const std::u16string& element, const std::u16string& source) override {
    sources[element] = source;
  }
  void SetElementHold(const std::u16string&, const std::u16string& element, bool hold) override { holds[element] = hold; }
  // Looking up an unknown element with operator[] inserts it as false, so it reads as not held and
  // then appears in the map.
  bool IsElementHold(const std::u16string&, const std::u16string& element) override { return holds[element]; }

  // The tests use mode 3 as docked and mode 2 as popup. Layout 101 is the closed sub-panel, 103
  // the open one when docked and 102 the open one as a popup.
  int displayMode = 3, layoutType = 101;
  bool shown = true;
  // Stands for the drop effect that the keyboard picks; drag tests switch it between "move" and
  // "copy".
  std::u16string effect = u"move";
  std::u16string productType;
  std::vector<int> layouts;
  std::map<std::u16string, std::u16string> sources;
  std::map<std::u16string, bool> holds;
};

// The tool bar manager's calls in order, and the documents it holds.
class RecordingToolBars final : public tw::UncountedComObject<YzIBasicToolBarManager> {
 public:
  // The call is logged before the document is looked at. A null document, or one that is not a
  // YzIXmlDocument, is stored as null, and registering a known name replaces its document.
  STDMETHODIMP RegisterToolBar(LPCWSTR name, IUnknown* document) override {
    calls.push_back(u"register " + std::u16string(name));
    ComPtr<YzIXmlDocument> given;
    if (document) document->QueryInterface(__uuidof(YzIXmlDocument), given.PutVoid());
    documents[name] = given;
    return S_OK;
  }
  // Logged even when no bar has that name, since erasing an unknown key does nothing. The log
  // therefore shows requests, not effects.
  STDMETHODIMP RemoveToolBar(LPCWSTR name) override {
    calls.push_back(u"remove " + std::u16string(name));
    documents.erase(name);
    return S_OK;
  }
  // The stored pointer is copied before Detach, so the caller gets a reference of its own and the
  // map keeps its one. An unknown name and a bar stored with a null document both answer E_FAIL.
  STDMETHODIMP GetToolBarDocument(LPCWSTR name, YzIXmlDocument** document) override {
    if (!document) return E_POINTER;
    auto found = documents.find(name);
    *document = found == documents.end() ? nullptr : ComPtr<YzIXmlDocument>(found->second).Detach();
    return *document ? S_OK : E_FAIL;
  }
  // The comma expression sets the flag and yields S_OK, so every name is reported visible,
  // registered or not.
  STDMETHODIMP GetToolBarVisible(LPCWSTR, bool* visible) override { return visible ? (*visible = true, S_OK) : E_POINTER; }
  STDMETHODIMP SetToolBarVisible(LPCWSTR, bool) override { return S_OK; }

  std::vector<std::u16string> calls;
  std::map<std::u16string, ComPtr<YzIXmlDocument>> documents;
};

class LabelPanelTest : public ::testing::Test {
 protected:
  // The store, the menu file and the plug-ins are put in place before the panel is constructed, so
  // they are there both for its constructor and for the first build of the tree.
  void SetUp() override {
    services_.UseStore(kStore);
    // Maps the menu's address to a file on disk. The path is joined by literal concatenation, so
    // PANEL_MENU_FOLDER has to be defined by the build as a string literal without a closing
    // slash.
    services_.images.files[u"menu://Panel/OmbrixFSBookItemMenu.xml"] = tw::Utf8ToUtf16(PANEL_MENU_FOLDER "/OmbrixFSBookItemMenu.xml");
    services_.plugins.Add("RssManager", static_cast<YzIRssManager*>(&feeds_));
    services_.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    panel_ = std::make_unique<LabelPanel>(host_);
    for (LabelPanel* panel : {panel_.get()}) {
      // The same id that FakeHost::HostWindowId returns and Click sends as window-id. It is set
      // before the tree is rebuilt.
      panel->BookmarkTree().SetHostWindowId(u"MainWindow");
      panel->RebuildLabelTree();
    }
  }
  void TearDown() override {
    // The panel goes first, while the feeds and tabs it may use are still registered.
    panel_.reset();
    // This list is shared by the whole process, so a mark left over from one test would otherwise
    // be committed by a later one.
    bookmark_bar::PendingFavorites().clear();
    // The registered pointers lead to members of this fixture, so they are taken out before the
    // fixture is destroyed.
    services_.plugins.Remove("RssManager");
    services_.plugins.Remove("TabManager");
  }
  // Gives the direct children in document order, without descending, so labels inside an open
  // group do not appear in the root's list.
  std::vector<std::u16string> ChildIdsOf(YzIXmlElement* element) {
    std::vector<std::u16string> ids;
    for (const auto& child : Kids(element)) ids.push_back(Own(child.Get(), u"id"));
    return ids;
  }
  // Reads the sub-panel's model, which holds the listed items. The rows drawn from it are in
  // BreadcrumbTree().RowsDocument().
  std::vector<std::u16string> SubPanelRows() {
    return ChildIdsOf(RootOf(panel_->State().breadcrumbTreeModel.Get()).Get());
  }
  // Fires the event that a row's mouse attribute would send, so no layout or mouse position is
  // needed. The return value holds the handlers' answers, such as "no-redraw".
  std::vector<std::u16string> Click(const std::u16string& id) {
    return services_.Fire(u"BookmarkTree.ItemClicked", {{u"target-id", id}, {u"window-id", u"MainWindow"}});
  }
  // Asks the store, not the panel, so it shows whether a change has got past the panel's own
  // state.
  bool Carries(const std::u16string& item, const std::u16string& label) {
    const auto labels = services_.LabelsOf(item);
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  }
  // A row of the label tree laid out in the window at the top.
  void LayRow(const std::u16string& id, int top) {
    // The row is 20 high: a top of 120 covers 120 to 140. Rows are added to the host document and
    // never removed by this helper, and several may share one position because each has its own
    // id.
    auto row = panel_labels::AppendChild(RootOf(services_.host.document.Get()).Get());
    row->SetTextByName(u"id", (u"BookmarkTree-" + id).c_str());
    row->SetRectByName(u"rect", 0, top, 100, top + 20);
  }
  // The map is taken by value because the helper adds the target, the event word and the height to
  // it; callers can reuse one drag description for several targets. The height matters: 110 falls
  // in the middle of a row laid at 100, while a point near the bottom edge means "after this row".
  std::vector<std::u16string> Drag(const char16_t* stage, const std::u16string& target, int y,
                                   std::map<std::u16string, std::u16string> drag) {
    drag[u"id"] = u"BookmarkTree-" + target;
    drag[u"event"] = std::u16string(stage) == u"TreeTableWidget.DragFeedback" ? u"dragfeedback" : u"drop";
    drag[u"client-y"] = panel_labels::DecimalText(y);
    return services_.Fire(stage, drag);
  }
  // Starts from 0, so a call that fails and leaves count alone reads as an empty store.
  ULONGLONG ItemCount() {
    ULONGLONG count = 0;
    services_.store->GetItemCount(&count);
    return count;
  }

  LabelServices services_;
  core_library::testing::FakeRssManager feeds_;
  RecordingTabs tabs_;
  FakeHost host_;
  // Declared last, so even without the reset in TearDown the panel would be destroyed before the
  // host and services it works with.
  std::unique_ptr<LabelPanel> panel_;
};

TEST_F(LabelPanelTest, TheLabelTreeListsTheBuiltInRowsThenLabelsAndGroupsOpenOnlyWhenExpanded) {
  auto root = RootOf(panel_->State().bookmarkTreeModel.Get());
  // Labels follow the order of the label list in kStore. Inner is missing here because it belongs
  // to the group and not to the root.
  EXPECT_EQ(ChildIdsOf(root.Get()), (std::vector<std::u16string>{kTray, kAllView, kRibbon, kNoLabelView, u"separator-1",
                                                                  kWork, kHome, kGroup}));
  auto group = ById(panel_->State().bookmarkTreeModel.Get(), kGroup);
  EXPECT_EQ(Own(group.Get(), u"@tagname"), u"folder");
  EXPECT_EQ(Own(group.Get(), u"item-type"), u"group");
  // A closed group has no children in the model at all; they are not merely hidden when drawn.
  EXPECT_TRUE(Kids(group.Get()).empty());
  // A click opens the group and lists its labels under it.
  Click(kGroup);
  // Looked up afresh, so the check does not depend on whether the click changed the old element or
  // replaced it.
  group = ById(panel_->State().bookmarkTreeModel.Get(), kGroup);
  EXPECT_EQ(ChildIdsOf(group.Get()), std::vector<std::u16string>{kInner});
  // The open state is kept under the row id, tree prefix included, and not under the bare guid.
  EXPECT_TRUE(panel_labels::IsFolderExpanded(std::u16string(u"BookmarkTree-") + kGroup));
}

TEST_F(LabelPanelTest, AClickOnALabelListsItsBookmarksAndASecondDockedClickClosesTheSubPanel) {
  EXPECT_EQ(Click(kWork), std::vector<std::u16string>{u"no-redraw"});
  EXPECT_EQ(SubPanelRows(), (std::vector<std::u16string>{kA, kB}));
  // The docked open layout is requested exactly once for the first click; the next click on the
  // same label adds the closing 101.
  EXPECT_EQ(host_.layouts, std::vector<int>{103});
  Click(kWork);
  EXPECT_EQ(host_.layouts, (std::vector<int>{103, 101}));
  // In the popup mode the same click lists the label again.
  host_.displayMode = 2;
  // Two clicks add a single 102 to the log below: the second one lists the label again without
  // asking for a layout change.
  Click(kWork);
  Click(kWork);
  EXPECT_EQ(host_.layouts, (std::vector<int>{103, 101, 102}));
  EXPECT_EQ(SubPanelRows(), (std::vector<std::u16string>{kA, kB}));
  // Closed by its "Open all", the docked sub-panel opens again at the first click on its label.
  host_.displayMode = 3;
  // Written straight to the field, so this reset leaves no entry in host_.layouts.
  host_.layoutType = 101;
  Click(kHome);
  services_.Fire(u"BookmarkTreeWidget.OpenURL",
                 {{u"bookmark-guid", kHome}, {u"item-type", u"label"}, {u"close-panel", u"true"}});
  EXPECT_EQ(host_.layoutType, 101);
  // Home is still the label listed last, so closing on a second click has to depend on the
  // sub-panel being up and not just on the label being the same.
  Click(kHome);
  EXPECT_EQ(host_.layoutType, 103);
  EXPECT_EQ(SubPanelRows(), (std::vector<std::u16string>{kB, kC}));
}

TEST_F(LabelPanelTest, RibbonMarksReachTheStoreOnlyAtTheNextLabelClick) {
  Click(kWork);
  services_.Fire(u"BookmarkTreeWidget.FavoriteLabel", {{u"bookmark-guid", kB}});
  // The mark is drawn in the row at once, while the store still lacks it. Both halves are checked,
  // as the screen runs ahead of the store until the marks are handed over.
  auto ribbon = ById(panel_->BreadcrumbTree().RowsDocument(), std::u16string(u"BreadcrumbTree-") + kB + u"-ribbon");
  EXPECT_EQ(Own(ribbon.Get(), u"icon-src-id"), u"skin://widget/module/LabelBookmark/FavoriteChecked.png");
  EXPECT_FALSE(Carries(kB, kRibbon));
  // Pressed twice before a commit: nothing changes.
  services_.Fire(u"BookmarkTreeWidget.FavoriteLabel", {{u"bookmark-guid", kA}});
  services_.Fire(u"BookmarkTreeWidget.FavoriteLabel", {{u"bookmark-guid", kA}});
  // Clicking another label hands the pending marks to the store; the Commit after it completes the
  // change before the labels are read.
  Click(kHome);
  services_.store->Commit();
  EXPECT_TRUE(Carries(kB, kRibbon));
  EXPECT_FALSE(Carries(kA, kRibbon));
  EXPECT_TRUE(bookmark_bar::PendingFavorites().empty());
}

TEST_F(LabelPanelTest, RibbonMarksMadeWhileTheStoreIsAwayWaitForTheNextCommit) {
  Click(kWork);
  services_.Fire(u"BookmarkTreeWidget.FavoriteLabel", {{u"bookmark-guid", kB}});
  // Unregistering the plug-in makes the store unreachable for the panel, while services_.store
  // keeps the object itself alive to be registered again below.
  services_.plugins.Remove("BookmarkManagerV3");
  panel_->CommitRibbonMarks();
  // The mark must stay in the list when it cannot be delivered. Clearing the list regardless would
  // lose the user's click.
  EXPECT_EQ(bookmark_bar::PendingFavorites().size(), 1u);
  services_.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(services_.store.Get()));
  panel_->CommitRibbonMarks();
  services_.store->Commit();
  EXPECT_TRUE(Carries(kB, kRibbon));
  EXPECT_TRUE(bookmark_bar::PendingFavorites().empty());
}

TEST_F(LabelPanelTest, TogglingALabelOffLeavesTheBookmarkInTheWorkTray) {
  // Beta starts with Work and Home and without the tray. Taking Work off adds the tray even though
  // Home remains, so the tray is not just a refuge for bookmarks left with no label.
  services_.Fire(u"BookmarkTreeWidget.ToggleLabel", {{u"target-id", kB}, {u"label-id", kWork}});
  services_.store->Commit();
  EXPECT_FALSE(Carries(kB, kWork));
  EXPECT_TRUE(Carries(kB, kTray));
  EXPECT_TRUE(Carries(kB, kHome));
  services_.Fire(u"BookmarkTreeWidget.ToggleLabel", {{u"target-id", kB}, {u"label-id", kWork}});
  services_.store->Commit();
  EXPECT_TRUE(Carries(kB, kWork));
  // The book-item menu was built again with the new marks.
  auto menu = services_.Menu(u"ombrixfs-bookitem-menu");
  ASSERT_TRUE(menu);
  // Archive is enabled for a bookmark in the tray, so this also shows that putting Work back did
  // not take Beta out of it.
  EXPECT_EQ(Own(ById(menu.Get(), u"archive").Get(), u"enabled"), u"true");
}

TEST_F(LabelPanelTest, TheBookItemMenuFollowsTheWorkTrayAndListsGroupsBeforeLabels) {
  ASSERT_EQ(panel_labels::BuildBookItemMenu(kA), S_OK);
  auto menu = services_.Menu(u"ombrixfs-bookitem-menu");
  // Alpha is in the tray, so it can be archived but not sent there again. Gamma, used at the end
  // of the test, is not in the tray and has archive disabled.
  EXPECT_EQ(Own(ById(menu.Get(), u"archive").Get(), u"enabled"), u"true");
  EXPECT_EQ(Own(ById(menu.Get(), u"worktray").Get(), u"enabled"), u"false");
  std::vector<std::u16string> names;
  for (const auto& entry : Kids(ById(menu.Get(), u"label-move").Get())) names.push_back(Own(entry.Get(), u"name"));
  // Separators carry the name "-". Inner is absent because this level shows the group itself and
  // not the labels inside it.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"-", u"Group", u"-", u"Work", u"Home"}));
  auto selected = Kids(ById(menu.Get(), u"selected-label-base").Get());
  // Alpha carries Work and the tray, yet one entry is listed: the tray is not offered as a label
  // to tick.
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(Own(selected[0].Get(), u"check"), u"true");
  // The command is compared as exact text, spaces included, so a change in how the menu writes its
  // parameters fails here.
  EXPECT_EQ(Own(selected[0].Get(), u"event-toggled"),
            std::u16string(u"BookmarkTreeWidget.ToggleLabel({'stay':'true' , 'target-id':'") + kA +
                u"', 'label-id':'" + kWork + u"'})");
  // Building for another bookmark changes the menu stored under the same id, so it is fetched
  // again before being read.
  ASSERT_EQ(panel_labels::BuildBookItemMenu(kC), S_OK);
  menu = services_.Menu(u"ombrixfs-bookitem-menu");
  EXPECT_EQ(Own(ById(menu.Get(), u"archive").Get(), u"enabled"), u"false");
}

TEST_F(LabelPanelTest, FeedEntriesReplaceTheFolderRowsWithNoticesWhileFetching) {
  auto& state = panel_->State();
  // The label tree has no row for the feed, so one is appended by hand. Its tag turns out as
  // rssfolder because the stored item has the feed property.
  auto feed = panel_labels::AppendItemRow(RootOf(state.bookmarkTreeModel.Get()).Get(), kFeed, nullptr);
  EXPECT_EQ(Own(feed.Get(), u"@tagname"), u"rssfolder");
  feeds_.feeds[u"https://news.example/feed.xml"] = {2, {{u"one", u"http://1/"}, {u"two", u"http://2/"}, {u"three", u"http://3/"}}};
  // The second pass proves that filling replaces the old rows. If it appended, six ids would be
  // found instead of three.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(panel_labels::FillFeedEntries(state, kFeed), S_OK);
    const std::u16string prefix = std::u16string(kFeed) + u"-";
    EXPECT_EQ(ChildIdsOf(feed.Get()), (std::vector<std::u16string>{prefix + u"0", prefix + u"1", prefix + u"2"}));
  }
  // With no entries yet, the three entry rows give way to two item rows with a separator between
  // them.
  feeds_.feeds[u"https://news.example/feed.xml"] = {1, {}};
  ASSERT_EQ(panel_labels::FillFeedEntries(state, kFeed), S_OK);
  std::vector<std::u16string> tags;
  for (const auto& row : Kids(feed.Get())) tags.push_back(Own(row.Get(), u"@tagname"));
  EXPECT_EQ(tags, (std::vector<std::u16string>{u"item", u"separator", u"item"}));
}

TEST_F(LabelPanelTest, SortCommandsWriteTheirGroupsKeysAndPostAChangeOnlyWhenTheValueChanges) {
  EventRecorder changes;
  services_.Listen(u"PanelWidget.ChangeSortCondition", changes);
  struct Case {
    std::map<std::u16string, std::u16string> command;
    const char16_t* key;
    const char16_t* value;
    // Counts the posts since the start of the test, not per command, so the cases depend on their
    // order.
    size_t posted;
  };
  // Running totals are 1, 2, 2, 2: the third command repeats the second and posts nothing, and the
  // fourth posts nothing either. The sequence command stores a boolean, so "descending" becomes
  // "false" under SortAscending.
  const Case cases[] = {
      {{{u"mode", u"folder"}, {u"type", u"sort"}, {u"value", u"uri"}}, u"client.FolderBookmark-SortType", u"uri", 1},
      {{{u"mode", u"ombrixfs"}, {u"type", u"sequence"}, {u"value", u"descending"}}, u"client.OmbrixFS-SortAscending",
       u"false", 2},
      {{{u"mode", u"ombrixfs"}, {u"type", u"sequence"}, {u"value", u"descending"}}, u"client.OmbrixFS-SortAscending",
       u"false", 2},
      {{{u"mode", u"ombrixfs"}, {u"type", u"sort"}, {u"value", u"none"}}, u"client.OmbrixFS-SortType", u"none", 2},
  };
  for (const Case& c : cases) {
    services_.Fire(u"BookmarkTreeWidget.Sort", c.command);
    // The change arrives as a posted message, so the queue has to be pumped. This wait ends at
    // once when the count is already reached; the extra pump after it lets a surplus post arrive
    // and fail the equality check.
    tw::testing::PumpUntil([&] { return changes.records.size() >= c.posted; });
    tw::testing::PumpMessages();
    EXPECT_EQ(ReadSettingText(services_.properties.Get(), c.key), c.value) << tw::Utf16ToUtf8(c.key);
    EXPECT_EQ(changes.records.size(), c.posted) << tw::Utf16ToUtf8(c.key);
  }
}

TEST_F(LabelPanelTest, TheFilterMenuCountsLabelsAndEveryStoreUpdateForgetsTheFilter) {
  Click(kHome);
  ASSERT_EQ(SubPanelRows(), (std::vector<std::u16string>{kB, kC}));
  // The menu is filled on the event sent before it is shown, so this event has to come first for
  // the entries to exist.
  services_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"subpanel-filter-menu"}, {u"timing", u"before"}});
  auto entries = Kids(RootOf(services_.Menu(u"subpanel-filter-menu").Get()).Get());
  // Home lists Beta and Gamma, and of these Beta also carries Work, hence one entry with a count
  // of 1. Home itself is not offered, since every listed row has it.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Own(entries[0].Get(), u"name"), u"Work (1)");
  // Selecting a label in this menu hides the bookmarks that carry it: Beta goes and Gamma stays.
  services_.Fire(u"BreadcrumbLabelMenu.Select", {{u"guid", kWork}});
  EXPECT_EQ(SubPanelRows(), std::vector<std::u16string>{kC});
  host_.layoutType = 103;
  // An update from the store empties the exclusions and lists the label again, which brings Beta
  // back.
  services_.Fire(u"BookmarkManagerV3.Update");
  EXPECT_TRUE(panel_->State().excludedLabels.empty());
  EXPECT_EQ(SubPanelRows(), (std::vector<std::u16string>{kB, kC}));
}

TEST_F(LabelPanelTest, RowFeedbackFollowsTheRulesAndTheKeyboard) {
  // The rows overlap on purpose: the drag names its target by id, and the height 110 is the middle
  // of each.
  for (const char16_t* id : {kWork, kHome, kAllView, kTray}) LayRow(id, 100);
  const std::map<std::u16string, std::u16string> bookmark = {{u"drag-object", std::u16string(u"bookmark://") + kA}};
  // A link has a title and an address but no drag-object, which is what sets it apart from a
  // bookmark or a tab.
  const std::map<std::u16string, std::u16string> link = {{u"drag-title", u"T"}, {u"drag-uri", u"http://t.example/"}};
  const std::map<std::u16string, std::u16string> tab = {{u"drag-object", u"tab://7"}};
  struct Case {
    std::u16string target;
    std::map<std::u16string, std::u16string> drag;
    const char16_t* effect;
    const char16_t* answer;
  };
  // A bookmark follows the host's effect word, while a link answers "cursor:link" even when the
  // word is "move". The view refuses every kind tried, and a label is refused on itself and on the
  // tray but may move onto another label.
  const Case cases[] = {
      {kHome, bookmark, u"move", u"cursor:move"},  {kHome, bookmark, u"copy", u"cursor:copy"},
      {kHome, link, u"move", u"cursor:link"},      {kAllView, link, u"move", u"cursor:none"},
      {kAllView, tab, u"move", u"cursor:none"},    {kAllView, bookmark, u"move", u"cursor:none"},
      {kHome, {{u"drag-object", std::u16string(u"bookmark://") + kHome}}, u"move", u"cursor:none"},
      {kTray, {{u"drag-object", std::u16string(u"bookmark://") + kWork}}, u"move", u"cursor:none"},
      {kHome, {{u"drag-object", std::u16string(u"bookmark://") + kWork}}, u"move", u"cursor:move"},
  };
  for (const Case& c : cases) {
    // Set anew for each case because the host, not the drag parameters, supplies the effect.
    host_.effect = c.effect;
    EXPECT_EQ(Drag(u"TreeTableWidget.DragFeedback", c.target, 110, c.drag), std::vector<std::u16string>{c.answer})
        << tw::Utf16ToUtf8(c.target) << " " << tw::Utf16ToUtf8(c.effect);
  }
}

TEST_F(LabelPanelTest, DropsOnALabelHonourCopyAndMoveAndRefusedDropsChangeNothing) {
  for (const char16_t* id : {kHome, kAllView, kNoLabelView}) LayRow(id, 100);
  // With "copy" Alpha gains Home and keeps the tray. The later "move" takes the tray away, so the
  // pair of drops separates the two effects.
  host_.effect = u"copy";
  Click(kWork);
  Drag(u"TreeTableWidget.DropOnItem", kHome, 110, {{u"drag-object", std::u16string(u"bookmark://") + kA}});
  // The sub-panel turns to the label dropped on, with the bookmark just given it.
  EXPECT_EQ(panel_->State().subPanelLabelId, kHome);
  const auto rows = SubPanelRows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), kA), rows.end());
  EXPECT_TRUE(Carries(kA, kHome));
  EXPECT_TRUE(Carries(kA, kTray));
  host_.effect = u"move";
  // Takes Home off again, so the move below has something to add and its result cannot be left
  // over from the copy.
  services_.Fire(u"BookmarkTreeWidget.ToggleLabel", {{u"target-id", kA}, {u"label-id", kHome}});
  services_.store->Commit();
  Drag(u"TreeTableWidget.DropOnItem", kHome, 110, {{u"drag-object", std::u16string(u"bookmark://") + kA}});
  services_.store->Commit();
  EXPECT_TRUE(Carries(kA, kHome));
  EXPECT_FALSE(Carries(kA, kTray));
  // A drop on the label the sub-panel already shows keeps it up, where a click would close it.
  EXPECT_EQ(host_.layoutType, 103);
  EXPECT_EQ(panel_->State().subPanelItemId, kHome);
  const auto after = SubPanelRows();
  EXPECT_NE(std::find(after.begin(), after.end(), kA), after.end());
  // An actual click on the listed label does close the sub-panel, which confirms that the drop was
  // not handled as one.
  Click(kHome);
  EXPECT_EQ(host_.layoutType, 101);
  // The virtual views take no tab and no link, at the drop as at the feedback.
  const ULONGLONG before = ItemCount();
  for (const char16_t* view : {kAllView, kNoLabelView}) {
    Drag(u"TreeTableWidget.DropOnItem", view, 110, {{u"drag-title", u"T"}, {u"drag-uri", u"http://t.example/"}});
    Drag(u"TreeTableWidget.DropOnItem", view, 110, {{u"drag-object", u"tab://7"}});
    // This event is the step behind the row's drop handler. Firing it directly shows that the
    // refusal holds there too, and not only where the row is hit.
    services_.Fire(u"BookmarkTree.OnDropOnItem", {{u"dest-id", view}, {u"drop-mode", u"move"},
                                                  {u"drag-title", u"T"}, {u"drag-uri", u"http://t.example/"}});
  }
  services_.store->Commit();
  // An accepted link would become a new item, so an unchanged count proves that none was made.
  EXPECT_EQ(ItemCount(), before);
}

TEST_F(LabelPanelTest, DropsBelowTheRowsReachTheFrameHandlers) {
  // The id is the bare tree name with no guid behind it, which is how a drop on the frame and not
  // on a row is told apart.
  EXPECT_EQ(services_.Fire(u"TreeTableWidget.DragFeedback",
                           {{u"id", u"BookmarkTree"}, {u"event", u"dragfeedback"},
                            {u"drag-object", std::u16string(u"bookmark://") + kA}}),
            std::vector<std::u16string>{u"cursor:none"});
  Click(kWork);
  // The sub-panel's frame stands for the label it lists, so it accepts a bookmark once Work has
  // been clicked. Gamma carries just Home at first and gains Work from the drop.
  EXPECT_EQ(services_.Fire(u"TreeTableWidget.DragFeedback", {{u"id", u"BreadcrumbTree"}, {u"event", u"dragfeedback"},
                                                             {u"drag-object", std::u16string(u"bookmark://") + kC}}),
            std::vector<std::u16string>{u"cursor:move"});
  services_.Fire(u"TreeTableWidget.DropOnItem",
                 {{u"id", u"BreadcrumbTree"}, {u"event", u"drop"}, {u"drag-object", std::u16string(u"bookmark://") + kC}});
  services_.store->Commit();
  EXPECT_TRUE(Carries(kC, kWork));
}

TEST_F(LabelPanelTest, TreeRowsActOnPressForLabelsAndOnReleaseForBookmarksAndFixedRowsDoNotDrag) {
  auto model = panel_->State().bookmarkTreeModel.Get();
  struct Case {
    std::u16string source;
    const char16_t* factory;
    const char16_t* pressAttribute;
    bool drags;
  };
  // The tray answers clicks like a label but carries no drag-object, since its place is fixed. A
  // group uses the simpler row factory without an accessory.
  const Case cases[] = {{kWork, u"TreeTableRowWithAccessory", u"onMouseDown", true},
                        {kTray, u"TreeTableRowWithAccessory", u"onMouseDown", false},
                        {kGroup, u"TreeTableRowSimpleWidget", u"onMouseDown", true}};
  for (const Case& c : cases) {
    auto row = ById(panel_->BookmarkTree().RowsDocument(), u"BookmarkTree-" + c.source);
    ASSERT_TRUE(row) << tw::Utf16ToUtf8(c.source);
    EXPECT_EQ(Own(row.Get(), u"factory-id"), c.factory);
    EXPECT_EQ(Own(row.Get(), c.pressAttribute), u"BookmarkTree.ItemClicked({'target-id':'" + c.source + u"'})");
    EXPECT_EQ(Own(row.Get(), u"drag-object") != u"<none>", c.drags) << tw::Utf16ToUtf8(c.source);
  }
  // A group row is drawn as a grey folder, open or closed.
  auto group = ById(panel_->BookmarkTree().RowsDocument(), std::u16string(u"BookmarkTree-") + kGroup);
  EXPECT_EQ(Own(group.Get(), u"icon-src-id"), u"skin://widget/common/FolderGray.png");
  // The state is changed without a click, so the tree has to be rebuilt before the icon can
  // follow.
  panel_labels::SetFolderExpanded(std::u16string(u"BookmarkTree-") + kGroup, true);
  panel_->RebuildLabelTree();
  group = ById(panel_->BookmarkTree().RowsDocument(), std::u16string(u"BookmarkTree-") + kGroup);
  EXPECT_EQ(Own(group.Get(), u"icon-src-id"), u"skin://widget/common/ExpandedFolderGray.png");
  // A bookmark row opens on release, and in a new tab with the middle button.
  auto source = panel_labels::AppendItemRow(RootOf(model).Get(), kA, nullptr);
  // The row is built into a separate document, so the panel's own rows stay as they are.
  auto rows = services_.Parse(u"<root/>");
  auto built = panel_labels::AppendChild(RootOf(rows.Get()).Get());
  panel_labels::BuildBookmarkTreeRow(built.Get(), source.Get());
  EXPECT_EQ(Own(built.Get(), u"onMouseUp"), std::u16string(u"BookmarkTree.ItemClicked({'target-id':'") + kA + u"'})");
  // The middle button sends the same command with force-new-tab added.
  EXPECT_EQ(Own(built.Get(), u"onMMouseUp"),
            std::u16string(u"BookmarkTree.ItemClicked({'target-id':'") + kA + u"','force-new-tab':'true'})");
}

TEST_F(LabelPanelTest, ToolTipsFollowTheThreeSettings) {
  struct Case {
    const char16_t* title;
    const char16_t* uri;
    const char16_t* comment;
    std::u16string uriText;
    std::u16string tip;
  };
  // Title and address each bring a line break after them, even when the address is empty: "T" with
  // no address gives "T\r\n". The comment comes last and has none. A setting of "yes" does not
  // count as true, so the final case shows the comment alone.
  const Case cases[] = {{u"false", u"true", u"false", u"", u""},
                        {u"true", u"true", u"false", u"", u"T\r\n"},
                        {u"true", u"true", u"true", u"u", u"T\r\nu\r\nc"},
                        {u"yes", u"false", u"true", u"u", u"c"}};
  for (const Case& c : cases) {
    // Written before each call, as the tip is made from the settings current at that moment.
    services_.Set(u"client.BookmarkPanelSetting-ShowTitleInToolTip", c.title);
    services_.Set(u"client.BookmarkPanelSetting-ShowUriInToolTip", c.uri);
    services_.Set(u"client.BookmarkPanelSetting-ShowCommentInToolTip", c.comment);
    EXPECT_EQ(panel_labels::BuildToolTip(u"T", c.uriText, u"c"), c.tip);
  }
}

TEST_F(LabelPanelTest, SubPanelRowsShowTheArchiveButtonInTheWorkTrayAndChipsForOtherLabels) {
  auto source = services_.Parse(u"<root/>");
  auto item = panel_labels::AppendItemRow(RootOf(source.Get()).Get(), kB, nullptr);
  // Keeps every built document referenced until the test ends, while the rows taken from them are
  // still being read.
  std::vector<ComPtr<YzIXmlDocument>> documents;
  auto build = [&](const std::u16string& current) {
    documents.push_back(services_.Parse(u"<root/>"));
    auto row = panel_labels::AppendChild(RootOf(documents.back().Get()).Get());
    EXPECT_EQ(panel_labels::BuildBreadcrumbRow(current, row.Get(), item.Get()), S_OK);
    return row;
  };
  auto tray = build(kTray);
  std::vector<std::u16string> ids;
  for (const auto& part : Kids(tray.Get())) ids.push_back(Own(part.Get(), u"id"));
  const std::u16string prefix = std::u16string(u"BreadcrumbTree-") + kB;
  // The order of the parts is fixed: ribbon, main cell, archive button, label button. The checks
  // below rely on it when they pick children by index.
  EXPECT_EQ(ids, (std::vector<std::u16string>{prefix + u"-ribbon", prefix, prefix + u"-archive", prefix + u"-label"}));
  EXPECT_EQ(Own(Kids(tray.Get())[3].Get(), u"margin-rect"), u"3,0,5,0");
  // With Work as the current label its mark comes first and only Home gets a chip, in white.
  auto work = build(kWork);
  // Index 1 is the main cell, right after the ribbon.
  auto cell = Kids(work.Get())[1];
  auto parts = Kids(cell.Get());
  ASSERT_EQ(parts.size(), 4u);  // icon, mark, one chip, name
  EXPECT_EQ(Own(Kids(parts[2].Get())[0].Get(), u"text"), u"Home");
  EXPECT_EQ(Own(Kids(parts[2].Get())[0].Get(), u"font-id"), u",0,0xffffff,");
  EXPECT_EQ(Kids(work.Get()).size(), 3u);  // no archive button
  // With no current label there is no mark, but Work and Home both get a chip, so the count is 4
  // again for a different reason.
  auto none = build(u"");
  EXPECT_EQ(Kids(Kids(none.Get())[1].Get()).size(), 4u);  // icon, two chips, name
}

TEST_F(LabelPanelTest, RowMenusAreChosenByTheItemAndItsTree) {
  EventRecorder opened;
  services_.Listen(u"XmlWidget.MenuOpen", opened);
  // The entry starts disabled, so finding it enabled at the end shows that opening the group's
  // menu changed it.
  auto groupMenu = services_.Parse(u"<menu><item id='active-add' enabled='false'/></menu>");
  panel_labels::StoreMenu(u"ombrixfs-labelgroup-menu", groupMenu.Get());
  const std::pair<std::u16string, const char16_t*> cases[] = {
      {std::u16string(u"BookmarkTree-") + kTray, u"ombrixfs-worktray-menu"},
      {std::u16string(u"BookmarkTree-") + kRibbon, u"ombrixfs-ribbon-menu"},
      {std::u16string(u"BookmarkTree-") + kAllView, u"ombrixfs-all-items-menu"},
      {std::u16string(u"BookmarkTree-") + kNoLabelView, u"ombrixfs-unlabeld-items-group-menu"},
      {std::u16string(u"BookmarkTree-") + kWork, u"ombrixfs-label-menu"},
      {std::u16string(u"BookmarkTree-") + kGroup, u"ombrixfs-labelgroup-menu"},
      {std::u16string(u"BreadcrumbTree-") + kA, u"ombrixfs-bookitem-menu"},
  };
  for (const auto& [row, menu] : cases) {
    services_.Fire(u"OmbrixFSItem.ShowMenu", {{u"id", row}, {u"window-id", u"MainWindow"}});
    // Stops the test before back() is called on an empty list, which would be undefined behaviour.
    ASSERT_FALSE(opened.records.empty());
    EXPECT_EQ(opened.records.back().parameters[u"menu-id"], menu) << tw::Utf16ToUtf8(row);
  }
  // The group's and the bookmark's menus were opened after the label's, and the remembered label
  // is still Work.
  EXPECT_EQ(panel_->State().menuLabelId, kWork);
  EXPECT_EQ(Own(ById(groupMenu.Get(), u"active-add").Get(), u"enabled"), u"true");
}

TEST_F(LabelPanelTest, SortAndColourMarksShowTheStoredSettings) {
  auto menu = services_.Parse(
      u"<menu><item id='sort-none'/><item id='sort-name'/><item id='sort-ascending'/><item id='sort-descending'/>"
      u"<folder id='ColorChange'><item/><item/><item/><item/><item/><item/><item/><item/><item/></folder></menu>");
  // With no sort type stored, neither sort-none nor sort-name is ticked. The direction has a
  // setting of its own and is marked regardless.
  services_.properties->RemoveValue(u"client.OmbrixFS-SortType");
  panel_labels::StoreMenu(u"ombrixfs-label-menu", menu.Get());
  services_.Fire(u"BookmarkTreeWidget.Color", {{u"bookmark-guid", kWork}, {u"color-idx", u"7"}});
  services_.store->Commit();
  // Opening the row's menu first makes Work the menu's label; the event sent before the menu is
  // shown then sets the marks for that label.
  services_.Fire(u"OmbrixFSItem.ShowMenu", {{u"id", std::u16string(u"BookmarkTree-") + kWork}});
  services_.Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"ombrixfs-label-menu"}, {u"timing", u"before"}});
  const std::pair<const char16_t*, const char16_t*> marks[] = {
      {u"sort-none", u"false"}, {u"sort-name", u"false"}, {u"sort-ascending", u"false"}, {u"sort-descending", u"true"}};
  for (const auto& [id, check] : marks) EXPECT_EQ(Own(ById(menu.Get(), id).Get(), u"check"), check) << tw::Utf16ToUtf8(id);
  auto colours = Kids(ById(menu.Get(), u"ColorChange").Get());
  // The colour entries have no ids and are matched by position, so index 7 in the folder stands
  // for color-idx 7.
  EXPECT_EQ(Own(colours[7].Get(), u"check"), u"true");
  EXPECT_EQ(Own(colours[7].Get(), u"bold"), u"true");
  EXPECT_EQ(Own(colours[6].Get(), u"check"), u"false");
}

TEST_F(LabelPanelTest, OpeningALabelAppendsItsBookmarksAtTheEndOfTheCurrentGroup) {
  using Entry = RecordingController::Entry;
  services_.Fire(u"BookmarkTreeWidget.OpenURL", {{u"bookmark-guid", kWork}, {u"item-type", u"label"}});
  ASSERT_EQ(tabs_.controller.opened.size(), 1u);
  // Each page loads when its tab is first shown.
  EXPECT_EQ(tabs_.controller.opened.back(),
            (std::vector<Entry>{{u"Alpha", u"http://a.example/", true}, {u"Beta", u"http://b.example/", true}}));
  // "refine" keeps the items that also carry Home.
  services_.Fire(u"BookmarkTreeWidget.OpenURL",
                 {{u"bookmark-guid", kWork}, {u"item-type", u"label"}, {u"refine", kHome}});
  // Work opens Alpha and Beta; of the two, Beta alone also carries Home, so the refined call opens
  // one tab.
  EXPECT_EQ(tabs_.controller.opened.back(), (std::vector<Entry>{{u"Beta", u"http://b.example/", true}}));
}

TEST_F(LabelPanelTest, DropsAfterARowGoBeforeTheNextAndAfterTheLastStayLast) {
  EventRecorder requests;
  // Listens to the request that the row's drop handler passes on, to see which neighbour and side
  // it worked out.
  services_.Listen(u"BookmarkTree.OnDropOnItem", requests);
  LayRow(kHome, 120);
  LayRow(kGroup, 140);
  const std::map<std::u16string, std::u16string> label = {{u"drag-object", std::u16string(u"bookmark://") + kWork}};
  // Home covers 120 to 140, so 137 lies near its lower edge and means "after Home". That is passed
  // on as "before the group", the next row.
  Drag(u"TreeTableWidget.DropOnItem", kHome, 137, label);
  ASSERT_EQ(requests.records.size(), 1u);
  EXPECT_EQ(requests.records[0].parameters[u"dest-id"], kGroup);
  EXPECT_EQ(requests.records[0].parameters[u"insert-last-sibling"], u"false");
  // The group covers 140 to 160 and has no row after it. The request names the group itself and
  // sets insert-last-sibling to say "behind it".
  Drag(u"TreeTableWidget.DropOnItem", kGroup, 157, label);
  EXPECT_EQ(requests.records[1].parameters[u"dest-id"], kGroup);
  EXPECT_EQ(requests.records[1].parameters[u"insert-last-sibling"], u"true");
  services_.store->Commit();
  // Work was first in the root's list in kStore, so finding it last shows that the drops moved it.
  EXPECT_EQ(services_.LabelsOf(u"{00000000-0000-0000-2000-000000000001}", u"_children").back(), kWork);
}

// The recovery manager's plug-in as far as the panel reaches it: present.
class FakeRecoveryManager final : public tw::UncountedComObject<YzIPlugin> {
 public:
  // Being registered is enough for the panel's check; code that went on to ask for the id or
  // version would get an error.
  STDMETHODIMP GetGUID(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
};

TEST_F(LabelPanelTest, InFileOrganiserModeTheBookmarkEditorConnectsTheOrganiserButTheInstallerOpensTheWorkTray) {
  struct Case {
    const char16_t* product;
    const char16_t* status;  // the store's mirror state after the command
    std::size_t trays;
  };
  EventRecorder tray;
  services_.Listen(u"Panel.OpenWorktray", tray);
  // The first two products try to connect the organiser and leave the tray alone. The installer
  // opens the tray once and does not touch the status.
  for (const Case& c : {Case{u"standard", u"disconnected", 0}, Case{u"", u"disconnected", 0}, Case{u"installer", u"", 1}}) {
    SCOPED_TRACE(tw::Utf16ToUtf8(c.product));
    const std::size_t before = tray.records.size();
    host_.productType = c.product;
    EXPECT_EQ(panel_->RunBookmarkEditorAction(), S_OK);
    ComPtr<YzIString> status;
    ASSERT_EQ(services_.store->GetOmbrixFSValue(u"status", status.Put()), S_OK);
    // No organiser is installed here: a link that finds none running says so.
    EXPECT_EQ(GetStdStringFromInterface(status.Get(), u""), c.status);
    // The recorder gathers events over all cases, so the number is taken as the difference from
    // before this command.
    EXPECT_EQ(tray.records.size() - before, c.trays);
    // Drops the link after each case, so the next one does not read a status left by the previous
    // one.
    EXPECT_EQ(services_.store->DisconnectOmbrixFS(), S_OK);
  }
}

TEST_F(LabelPanelTest, TheBookmarkEditorOpensTheRecoveryManagerOrSaysItIsMissing) {
  EventRecorder editor;
  services_.Listen(u"BookmarkEditor.Active", editor);
  // In folder mode the editor depends on the recovery manager and not on the organiser.
  services_.Set(u"client.ClientSetting-BookmarkManagementMode", u"folder");
  tw::testing::ScriptedBoxes boxes;
  panel_->RunBookmarkEditorAction();
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(editor.records.empty());
  FakeRecoveryManager recovery;
  services_.plugins.Add("RecoveryManager", static_cast<YzIPlugin*>(&recovery));
  panel_->RunBookmarkEditorAction();
  EXPECT_EQ(editor.records.size(), 1u);
  // The count is still 1, so the second action showed no further box.
  EXPECT_EQ(boxes.shown().size(), 1u);
  // The installer's editor works on the file: the store first takes what another program wrote.
  host_.productType = u"installer";
  // The stream is a temporary that is flushed and closed at the end of this statement, so the file
  // is complete before the editor action runs.
  std::ofstream(std::filesystem::path(services_.dir.path()) / "client" / "favorite3.json", std::ios::binary)
      << R"({"Items":{"{B0000000-0000-0000-0000-00000000000E}":{"type":"item","name":"edited","uri":"https://e.example/"}},)"
         R"("TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{B0000000-0000-0000-0000-00000000000E}"]}]}})";
  panel_->RunBookmarkEditorAction();
  // The fake is a local of this test and would be gone before the fixture is torn down, so it must
  // not stay registered.
  services_.plugins.Remove("RecoveryManager");
  ComPtr<YzIString> name;
  // The test itself never reloads the store, so finding the new name proves that the action did.
  services_.store->GetStringProperty(u"{B0000000-0000-0000-0000-00000000000E}", u"name", name.Put());
  EXPECT_EQ(GetStdStringFromInterface(name.Get(), u""), u"edited");
  EXPECT_EQ(editor.records.size(), 2u);
}

TEST_F(LabelPanelTest, DeletingAGroupKeepsItsLabelsUngroupedAndNoChangesNothing) {
  tw::testing::ScriptedBoxes boxes;
  // The answers are used in order: No for the first delete, Yes for the second.
  boxes.Press(IDNO);
  boxes.Press(IDYES);
  services_.Fire(u"BookmarkTreeWidget.DeleteItem", {{u"item-type", u"group"}, {u"bookmark-guid", kGroup}});
  services_.store->Commit();
  EXPECT_EQ(services_.LabelsOf(kGroup, u"_children"), std::vector<std::u16string>{kInner});
  services_.Fire(u"BookmarkTreeWidget.DeleteItem", {{u"item-type", u"group"}, {u"bookmark-guid", kGroup}});
  services_.store->Commit();
  const auto root = services_.LabelsOf(u"{00000000-0000-0000-2000-000000000001}", u"_children");
  // The group has left the root's list and Inner has taken a place there exactly once, neither
  // lost nor doubled.
  EXPECT_EQ(std::count(root.begin(), root.end(), kGroup), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), kInner), 1);
  EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(LabelPanelTest, RenamingKeepsAGroupsNameWhenEmptiedButABookmarkMayGoNameless) {
  struct Case {
    const char16_t* event;
    const char16_t* type;
    std::u16string id;
    const char16_t* entered;
    const char16_t* stored;
  };
  // The order matters: the emptied name is tried while the group is still called Group, and the
  // rename follows.
  const Case cases[] = {
      {u"BookmarkTreeWidget.ChangeItem", u"group", kGroup, u"", u"Group"},
      {u"BookmarkTreeWidget.ChangeItem", u"group", kGroup, u"Renamed", u"Renamed"},
      {u"BookmarkTreeWidget.ChangeItem", u"item", kA, u"", u""},
      {u"BookmarkTreeWidget.RenameItem", u"item", kB, u"Bravo", u"Bravo"},
  };
  for (const Case& c : cases) {
    // Created anew for each case, so the check for one shown box counts this rename alone.
    tw::testing::ScriptedBoxes boxes;
    boxes.SetTextAndPress(InputBox::kEditId, c.entered, IDOK);
    services_.Fire(c.event, {{u"item-type", c.type}, {u"bookmark-guid", c.id}});
    services_.store->Commit();
    ComPtr<YzIString> name;
    services_.store->GetStringProperty(c.id.c_str(), u"name", name.Put());
    EXPECT_EQ(GetStdStringFromInterface(name.Get(), u""), c.stored) << tw::Utf16ToUtf8(c.entered);
    EXPECT_EQ(boxes.shown().size(), 1u);
  }
}

TEST_F(LabelPanelTest, TheSubPanelToolBarOpensTheListedLabelAndIsRegisteredAnewWhenItChanges) {
  RecordingToolBars bars;
  services_.plugins.Add("BasicToolBarManager", static_cast<YzIBasicToolBarManager*>(&bars));
  // Stands for one layout pass. It returns the document so that the holder placed in it can be
  // inspected afterwards.
  auto build = [&] {
    ComPtr<YzIXmlDocument> layout = services_.Parse(u"<layout/>");
    panel_->BuildSubPanelToolbar(RootOf(layout.Get()).Get());
    return layout;
  };
  Click(kWork);
  ComPtr<YzIXmlDocument> layout = build();
  EXPECT_EQ(bars.calls, std::vector<std::u16string>{u"register SidePanelToolbar"});
  auto holder = ById(layout.Get(), u"SubPanelToolbar-R");
  EXPECT_EQ(Own(holder.Get(), u"class"), u"Panel-toolbar");
  ASSERT_EQ(Kids(holder.Get()).size(), 1u);
  // The layout holds just an element with the bar's name; the buttons are in the document
  // registered with the tool bar manager.
  EXPECT_EQ(Own(Kids(holder.Get())[0].Get(), u"id"), u"SidePanelToolbar");
  auto bar = RootOf(bars.documents[u"SidePanelToolbar"].Get());
  EXPECT_EQ(Own(bar.Get(), u"class"), u"ToolBar");
  EXPECT_EQ(Own(bar.Get(), u"r-mouse-up"), u"XmlWidget.MenuHideDelay({'delay-time':'1'})");
  const auto items = Kids(bar.Get());
  ASSERT_EQ(items.size(), 4u);
  std::vector<std::u16string> tags;
  for (const auto& item : items) tags.push_back(Own(item.Get(), u"@tagname"));
  EXPECT_EQ(tags, (std::vector<std::u16string>{u"button", u"button", u"separator", u"button"}));
  // The label has bookmarks, the ribbon none: only the first button can open anything.
  EXPECT_EQ(Own(items[0].Get(), u"enabled"), u"true");
  EXPECT_NE(Own(items[0].Get(), u"mouse-up").find(std::u16string(u"'bookmark-guid':'") + kWork + u"'"), std::u16string::npos);
  EXPECT_EQ(Own(items[1].Get(), u"enabled"), u"false");
  // The second button opens the ribbon's bookmarks narrowed down to the listed label, so Work
  // appears as refine and not as the bookmark-guid.
  EXPECT_NE(Own(items[1].Get(), u"mouse-up").find(std::u16string(u"'refine':'") + kWork + u"'"), std::u16string::npos);
  EXPECT_EQ(Own(items[3].Get(), u"menu-id"), u"subpanel-filter-menu");
  // Each layout pass builds the bar again: one that would show the same keeps its widget.
  build();
  EXPECT_EQ(bars.calls, std::vector<std::u16string>{u"register SidePanelToolbar"});

  // A rebuild for one of the two virtual views replaces the bar with an empty one.
  Click(kWork);
  // The click before this one closed the docked sub-panel, as Work was already listed; this one
  // opens it again for the view.
  Click(kAllView);
  build();
  // A changed bar is removed before it is registered again. One register in the log up to here
  // shows that the unchanged pass did neither.
  EXPECT_EQ(bars.calls, (std::vector<std::u16string>{u"register SidePanelToolbar", u"remove SidePanelToolbar",
                                                     u"register SidePanelToolbar"}));
  EXPECT_TRUE(Kids(RootOf(bars.documents[u"SidePanelToolbar"].Get()).Get()).empty());
  // The manager is a local of this test, and the panel outlives it until TearDown, so the pointer
  // is taken out here.
  services_.plugins.Remove("BasicToolBarManager");
}

}  // namespace
