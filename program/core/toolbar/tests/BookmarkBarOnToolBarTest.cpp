// The bookmark bar over the real tool bar manager, popup plug-in, widget, XML, event and task
// services and the real bookmark store read from a bookmark file: the lazy rebuild at the bar's
// construction request, opening bookmarks and feed links through the tab controller, drops on
// the buttons, the context menus' entries, delayed folder menus filled through the popup's own
// "XmlWidget.DelayMenu", and the title menu's bookmark part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BarContent.h"
#include "BarMenus.h"
#include "BarSupport.h"
#include "BookmarkBar.h"
#include "BookmarkBarItems.h"
#include "BookmarkManagerV3.h"
#include "MenuBuilder.h"
#include "TitleMenuBuilders.h"
#include "ToolBarTestSupport.h"
#include "core_library/BookmarkFacadeV3.h"
#include "core_library/InputBox.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIRssManager.h"
#include "core_library/testing/FakeRssManager.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

using bookmark_bar::BookmarkBar;
using toolbar::BasicToolBarManager;

// These ids must stay the same as the ones spelled out in kStore below, since the tests find each
// stored entry by them.
constexpr char16_t kOne[] = u"{D0000000-0000-0000-0000-000000000001}";
constexpr char16_t kTwo[] = u"{D0000000-0000-0000-0000-000000000002}";
constexpr char16_t kFolder[] = u"{D0000000-0000-0000-0000-000000000003}";
constexpr char16_t kInside[] = u"{D0000000-0000-0000-0000-000000000004}";
constexpr char16_t kFeed[] = u"{D0000000-0000-0000-0000-000000000005}";
// The folder whose children are the bar's buttons in folder mode. In kStore it sits one level
// below the tree's outermost id.
constexpr char16_t kBarRoot[] = u"{00000000-0000-0000-1000-000000000004}";

// The bar folder holds two bookmarks, a folder with a third and a feed.
constexpr char kStore[] = R"({"Items":{
  "{D0000000-0000-0000-0000-000000000001}":{"type":"item","name":"One","uri":"https://one.example/"},
  "{D0000000-0000-0000-0000-000000000002}":{"type":"item","name":"Two","uri":"https://two.example/","individual":"javascript:false"},
  "{D0000000-0000-0000-0000-000000000003}":{"type":"folder","name":"Things"},
  "{D0000000-0000-0000-0000-000000000004}":{"type":"item","name":"Three","uri":"https://three.example/"},
  "{D0000000-0000-0000-0000-000000000005}":{"type":"item","name":"News","uri":"https://news.example/feed.xml"}},
  "TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":[
  "{D0000000-0000-0000-0000-000000000001}","{D0000000-0000-0000-0000-000000000002}",
  {"{D0000000-0000-0000-0000-000000000003}":["{D0000000-0000-0000-0000-000000000004}"]},
  "{D0000000-0000-0000-0000-000000000005}"]}]}})";

// Each OpenUri with its options.
struct Opened {
  std::u16string uri;
  std::map<std::u16string, std::u16string> options;
};

// Stands in for the tab controller at the end of every open: it notes what it was asked and
// reports success without making a tab, so the tests judge only the address and options that
// reached it.
class RecordingTabController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  // Answers that there is no group, with a null pointer and a success code. OpenUri ignores its
  // group argument, so nothing recorded depends on this.
  STDMETHODIMP GetGroupForNewTab(YzITabGroup** group) override {
    *group = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP OpenUri(LPCWSTR uri, YzITabGroup*, YzIStringDictionary* options, YzITab** tab) override {
    Opened record{uri, {}};
    // Exactly these three keys are copied, whatever else the dictionary holds. Each record
    // therefore has all three entries: at() on them cannot throw, and a whole-map comparison has
    // to name all three.
    for (const char16_t* key : {u"new", u"activate", u"individual"})
      record.options[key] = bookmark_bar::Text(options, key);
    opened.push_back(record);
    // The out pointer is optional for the caller, so it is cleared only when one was given.
    if (tab) *tab = nullptr;
    return S_OK;
  }
  // Grows in call order and is not emptied within a test, so opened[0] is the first open since the
  // fixture was set up.
  std::vector<Opened> opened;
};

using FakeTabManager = ActiveTabManager<RecordingTabController>;

// Image ids are the addresses themselves.
class EchoImages final : public tw::UncountedComObject<YzIGraphicResourceService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP RegisterSchemeHandler(LPCWSTR, YzIGraphicResourceHandler*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterSchemeHandler(LPCWSTR) override { return E_NOTIMPL; }
  // Echoing the address keeps icon attributes independent of real image files. The new string's
  // reference passes to the caller through the out pointer.
  STDMETHODIMP GetResourcePath(LPCWSTR url, YzIString** path, BYTE) override {
    *path = YziString::FromChars(url);
    return S_OK;
  }
  STDMETHODIMP GetImage(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImage(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImageFor(LPCWSTR, IUnknown*, UINT) override { return E_NOTIMPL; }
  STDMETHODIMP RemoveCachedImage(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ClearAll() override { return E_NOTIMPL; }
  STDMETHODIMP DiscardGeneratedFiles() override { return E_NOTIMPL; }
};

// Builds the whole stack anew for each test: fakes first, then the services, the tool bar manager,
// the store read from a file on disk, and last the bar. Tests drive it with events and then
// inspect the registered documents, the store or the recording fakes.
class BookmarkBarOnToolBarTest : public ::testing::Test {
 protected:
  // The order matters: paths and settings have to be in place before the store and the bar are
  // made, and the plug-ins have to be registered before the bar starts asking for them.
  void SetUp() override {
    const fs::path client = fs::path(services_.dir.path()) / "client";
    fs::create_directories(client);
    // The stream is a temporary, so it is closed and flushed at the end of this statement, well
    // before the store is created and initialised.
    std::ofstream(client / "favorite3.json", std::ios::binary) << kStore;
    directories_.SetPath(u"file.favorite3.json", tw::Utf8ToUtf16((client / "favorite3.json").string()).c_str());
    // These neighbours get paths in the same temporary folder, but no file is written for them, so
    // the store's content can come from favorite3.json alone.
    for (const char* name : {"favorite.json", "default_favorite3.json", "favorite3_base.json", "favorite_extra.json"})
      directories_.SetPath((u"file." + tw::Utf8ToUtf16(name)).c_str(), tw::Utf8ToUtf16((client / name).string()).c_str());
    directories_.SetPath(u"user.setting.client", tw::Utf8ToUtf16(client.string() + "/").c_str());
    // The casts pick the interface pointer that is registered for each service name, rather than
    // leaving the choice to a conversion from the concrete class.
    services_.core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
    services_.core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&images_));
    // Folder mode is the starting point for every test. Those about the other mode switch over
    // with "PanelWidget.ChangeBookmarkManagement".
    services_.SetSetting(u"client.ClientSetting-BookmarkManagementMode", u"folder");
    // Without sorting the buttons follow the stored order, which lets the tests compare names and
    // ids as plain lists.
    services_.SetSetting(u"client.FolderBookmark-SortType", u"none");
    // The first construction test expects this number back as the width part of "text-max-size".
    services_.SetSetting(u"client.PersonalBar-ButtonSize", u"120");
    manager_ = BasicToolBarManager::Create();
    services_.plugins.Add("BasicToolBarManager", static_cast<YzIBasicToolBarManager*>(manager_.Get()));
    services_.plugins.Add("XmlWidgetManager", static_cast<YzIXmlWidgetManager*>(services_.manager.Get()));
    services_.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    services_.plugins.Add("RssManager", static_cast<YzIRssManager*>(&feeds_));
    store_ = bookmark::BookmarkManagerV3::Make();
    services_.plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(store_.Get()));
    // Fired while only the store exists, so the store is initialised before the bar is made. The
    // bar then hears "Client.Loaded" as its first event.
    Fire(u"Client.Initialize");
    bar_ = BookmarkBar::Make();
    Fire(u"Client.Loaded");
  }
  // Takes things down in the reverse of their use: the bar goes while the store and the services
  // still answer.
  void TearDown() override {
    bar_.Reset();
    // The builders are reached through a global accessor and would otherwise outlast this fixture
    // and be found by the next test.
    client::ClearTitleMenuBuilders();
    // The plug-in entry is replaced by null before the fixture drops its own reference, so a
    // lookup during the remaining teardown no longer finds the store.
    services_.plugins.Add("BookmarkManagerV3", nullptr);
    store_.Reset();
  }

  // Fires synchronously and returns the texts the listeners added, in their order. An empty vector
  // means that nobody answered, which many tests use as the sign that no rebuild was due.
  std::vector<std::u16string> Fire(const char16_t* name, std::map<std::u16string, std::u16string> parameters = {}) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    ComPtr<YzIStringArray> results;
    services_.events->FireEventNow(name, dictionary.Get(), results.Put());
    std::vector<std::u16string> texts;
    UINT count = 0;
    // The results array may stay null. The count then remains zero and the loop is skipped.
    if (results) results->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> text;
      results->GetAt(i, text.Put());
      texts.push_back(GetStdStringFromInterface(text.Get(), u""));
    }
    return texts;
  }
  // A widget command as the widget system fires it: its JSON members become the parameters.
  void Command(const std::u16string& command, std::map<std::u16string, std::u16string> extra = {}) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : extra) dictionary->SetValue(key.c_str(), value.c_str());
    // No results array is passed, so answers are lost. Where an answer matters, as with the drag
    // feedback, the tests send the command through Fire instead.
    services_.events->FireEventNow(command.c_str(), dictionary.Get(), nullptr);
  }
  // Asks the way the tool bar does before it shows the bar. The answer "updated" means that a
  // rebuild was due and has been done. The request also uses up that due rebuild, so a second call
  // tells whether another was asked for in between.
  std::vector<std::u16string> Construction() {
    return Fire(u"BasicToolBar.OnGetConstruction", {{u"id", u"BookmarkBarWidget"}, {u"timing", u"before"}});
  }
  // The bar's registered buttons: their text, or their tag for those without.
  std::vector<std::u16string> Buttons() {
    ComPtr<YzIXmlDocument> document;
    EXPECT_EQ(manager_->GetToolBarDocument(u"BookmarkBarWidget", document.Put()), S_OK);
    std::vector<std::u16string> texts;
    // Only direct children of the root are read, in document order, which is the order of the
    // buttons on the bar.
    for (const auto& child : bookmark_bar::Children(RootOf(document.Get()).Get())) {
      const std::u16string text = Attr(child.Get(), u"text");
      if (text != u"<none>") texts.push_back(text);
    }
    return texts;
  }
  // Returns the first button with this text, or a null pointer when there is none. It reads the
  // document registered at that moment, so an element kept across a rebuild belongs to the old
  // layout.
  ComPtr<YzIXmlElement> Button(const std::u16string& text) {
    ComPtr<YzIXmlDocument> document;
    manager_->GetToolBarDocument(u"BookmarkBarWidget", document.Put());
    for (const auto& child : bookmark_bar::Children(RootOf(document.Get()).Get()))
      if (Attr(child.Get(), u"text") == text) return child;
    return {};
  }
  // Gives the menu source registered with the popup plug-in under this id. Failure and an absent
  // source both give a null pointer, which the tests use to show that a menu was not made.
  ComPtr<YzIXmlDocument> Menu(const std::u16string& id) {
    UnknownPtr source;
    if (FAILED(services_.popupPlugin->GetMenuSource(id.c_str(), source.Put())) || !source) return {};
    return source.As<YzIXmlDocument>();
  }
  // Separators appear in this list as "-", because their name is read like that of any other
  // entry.
  std::vector<std::u16string> Names(YzIXmlElement* element) {
    std::vector<std::u16string> names;
    for (const auto& child : bookmark_bar::Children(element)) names.push_back(Attr(child.Get(), u"name"));
    return names;
  }
  // Compares better than ids where a test creates items, since new ids are not known beforehand.
  std::vector<std::u16string> NamesIn(const char16_t* folder) {
    std::vector<std::u16string> names;
    for (const std::u16string& id : ChildrenOf(folder)) names.push_back(Name(id));
    return names;
  }
  std::vector<std::u16string> BarOrder() { return ChildrenOf(kBarRoot); }
  // Reads the order from the store itself, not from the buttons, so it shows the effect of a
  // command even when the bar has not been rebuilt.
  std::vector<std::u16string> ChildrenOf(const char16_t* folder) {
    std::vector<std::u16string> ids;
    ComPtr<YzIStringArray> children;
    store_->GetChildren(folder, u"_children", children.Put());
    UINT count = 0;
    children->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> id;
      children->GetAt(i, id.Put());
      ids.push_back(GetStdStringFromInterface(id.Get(), u""));
    }
    return ids;
  }

  // A live bar window whose four buttons "item-0" to "item-3" are 50 pixels wide, in window
  // coordinates; the window's redraw after a drop lays it out again (at no size), so they are
  // placed again before each drop.
  ComPtr<YzIWidget> DropWindow() {
    services_.AddDefinitions(u"<widgets><XmlWidget factory-id='DropLayout'><widget id='bar'/></XmlWidget></widgets>");
    return services_.CreateWindow(u"DropWindow", u"DropLayout");
  }
  // Can be called repeatedly on the same window: existing buttons are moved back into place and
  // only absent ones are added.
  void PlaceButtons(YzIWidget* window) {
    ComPtr<YzIXmlDocument> tree;
    // A failed ASSERT leaves only this helper, not the test that called it, though the test is
    // still marked as failed.
    ASSERT_EQ(window->GetElement(tree.Put()), S_OK);
    ComPtr<YzIXmlElement> root = RootOf(tree.Get());
    ASSERT_TRUE(root);
    for (int i = 0; i < 4; ++i) {
      // The digit is made by adding to the character '0', which works for the single-digit numbers
      // used here.
      const std::u16string id = u"item-" + std::u16string(1, char16_t(u'0' + i));
      ComPtr<YzIXmlElement> button;
      // Looking the id up first prevents duplicates. With two elements of one id, a later lookup
      // could find the one that was not placed.
      if (FAILED(tree->FindElementById(id.c_str(), button.Put())) || !button) {
        button = bookmark_bar::Append(tree.Get(), root.Get());
        button->SetTextByName(u"id", id.c_str());
      }
      // Button i covers x from i*50 to i*50+50. For "item-1" that is 50 to 100 with its centre at
      // 75, so a drop at 90 is on its right half.
      button->SetRectByName(u"rect", i * 50, 0, i * 50 + 50, 24);
    }
  }
  // The new id is returned before anything is committed, so the caller has to commit before
  // relying on the tree. The tests pass type 3 for a label and type 4 for a label group.
  std::u16string NewItem(const char16_t* parent, INT type, const char16_t* name) {
    ComPtr<YzIString> made;
    EXPECT_EQ(store_->CreateItem(parent, type, made.Put()), S_OK);
    const std::u16string id = GetStdStringFromInterface(made.Get(), u"");
    store_->SetProperty(id.c_str(), u"name", name);
    return id;
  }
  // Gives the one place an item is stored in. A label put on a bookmark does not change it, which
  // the label drop test relies on.
  std::u16string Parent(const std::u16string& id) {
    ComPtr<YzIString> parent;
    store_->GetStringProperty(id.c_str(), u"_parent", parent.Put());
    return GetStdStringFromInterface(parent.Get(), u"");
  }

  std::u16string Name(const std::u16string& id) {
    ComPtr<YzIString> name;
    store_->GetStringProperty(id.c_str(), u"name", name.Put());
    return GetStdStringFromInterface(name.Get(), u"");
  }

  // The fakes outlive the services that hand them out.
  core_library::testing::FakeDirectoryService directories_;
  EchoImages images_;
  FakeTabManager tabs_;
  core_library::testing::FakeRssManager feeds_;
  // Members are destroyed in reverse order of declaration, so the bar, the store and the manager
  // below go before the services they use. Moving this line below them would turn that round.
  ToolBarServices services_;
  ComPtr<BasicToolBarManager> manager_;
  ComPtr<bookmark::BookmarkManagerV3> store_;
  ComPtr<BookmarkBar> bar_;
};

// Checks the lazy path: the store's event only marks the bar as out of date, and the construction
// request does the work and says so.
TEST_F(BookmarkBarOnToolBarTest, AConstructionRequestAfterAChangeRebuildsTheBarOnceFromTheStore) {
  Fire(u"BookmarkManagerV3.Update");
  EXPECT_EQ(Construction(), std::vector<std::u16string>{u"updated"});
  EXPECT_EQ(Buttons(), (std::vector<std::u16string>{u"One", u"Two", u"Things", u"News"}));
  EXPECT_TRUE(Construction().empty()) << "a second request rebuilt again";
  // The bar must answer for its own id only, or it would report an update for another tool bar.
  EXPECT_TRUE(Fire(u"BasicToolBar.OnGetConstruction", {{u"id", u"Other"}, {u"timing", u"before"}}).empty());

  // The folder shows the two ways a button acts: a folder names a drop-down menu built from its
  // id, while a bookmark carries a command holding its own id.
  ComPtr<YzIXmlElement> folder = Button(u"Things");
  ASSERT_TRUE(folder);
  EXPECT_EQ(Attr(folder.Get(), u"button-style"), u"bookmark-folder-text-with-icon");
  EXPECT_EQ(Attr(folder.Get(), u"menu-id"), std::u16string(u"Bookmarkbar-lmenu-") + kFolder);
  EXPECT_EQ(Attr(Button(u"One").Get(), u"mouse-up"), std::u16string(u"BookmarkBar.OpenLink({'item-id':'") + kOne + u"'})");
  // ButtonSize 120 in the style that shows both: 120 - 0.
  EXPECT_EQ(Attr(Button(u"One").Get(), u"text-max-size"), u"120,999");
  ComPtr<YzIXmlDocument> document;
  manager_->GetToolBarDocument(u"BookmarkBarWidget", document.Put());
  EXPECT_EQ(Attr(RootOf(document.Get()).Get(), u"class"), u"BookmarkToolBar");
}

// Tells a rebuild from a reuse by the identity of the registered document: the same pointer means
// the same buttons, a different one means they were built again.
TEST_F(BookmarkBarOnToolBarTest, ACachedLayoutIsReusedUntilTheStoreOrTheOptionsChange) {
  Fire(u"Client.Initialized");
  Fire(u"BookmarkManagerV3.Update");
  Construction();
  ComPtr<YzIXmlDocument> first;
  manager_->GetToolBarDocument(u"BookmarkBarWidget", first.Put());
  // Invalidating asks for a new construction, so the request is answered with "updated", yet the
  // layout behind it may be the cached one.
  Fire(u"BookmarkBarWidget.Invalidate");
  EXPECT_EQ(Construction(), std::vector<std::u16string>{u"updated"});
  ComPtr<YzIXmlDocument> again;
  manager_->GetToolBarDocument(u"BookmarkBarWidget", again.Put());
  EXPECT_EQ(first.Get(), again.Get()) << "an invalidation alone rebuilt the buttons";
  // Each of these events can change what the buttons look like or contain, so each has to discard
  // the cached layout on its own.
  for (const char16_t* change : {u"Option.Changed", u"LayoutCustomize.Changed", u"BookmarkManagerV3.Update"}) {
    Fire(change);
    Construction();
    ComPtr<YzIXmlDocument> rebuilt;
    manager_->GetToolBarDocument(u"BookmarkBarWidget", rebuilt.Put());
    EXPECT_NE(rebuilt.Get(), first.Get()) << tw::Utf16ToUtf8(change);
    // The next change is compared with the layout just built. Holding the older document until
    // here also keeps its address from being used again for a new one, which would make two
    // layouts look equal.
    first = rebuilt;
  }
}

// Separates two things that look alike: a rebuild done at once, seen in the document, and a
// rebuild still owed, seen in the answer to the next construction request.
TEST_F(BookmarkBarOnToolBarTest, ClosingTheOptionsRebuildsAtOnceAndLeavesAPendingRebuildPending) {
  // Uses up any rebuild still owed from the start, so what follows comes only from the events
  // fired below.
  Construction();
  ComPtr<YzIXmlDocument> before;
  manager_->GetToolBarDocument(u"BookmarkBarWidget", before.Put());
  // Leaves a rebuild owed on purpose. The options' close must neither answer it nor forget it.
  Fire(u"BookmarkManagerV3.Update");
  Fire(u"Option.Closed");
  ComPtr<YzIXmlDocument> after;
  manager_->GetToolBarDocument(u"BookmarkBarWidget", after.Put());
  EXPECT_NE(before.Get(), after.Get()) << "the options' close did not rebuild at once";
  EXPECT_EQ(Construction(), std::vector<std::u16string>{u"updated"}) << "the pending rebuild was answered";
  // This time nothing is owed, so the empty answer shows that the close rebuilds directly and does
  // not ask for another round.
  Fire(u"Option.Closed");
  EXPECT_TRUE(Construction().empty()) << "the options' close asked for a rebuild of its own";
}

// Walks one bar through a table of steps. Both lists are checked after every step, so a folder
// made in the wrong parent is noticed as well.
TEST_F(BookmarkBarOnToolBarTest, RenamingAndNewFoldersTakeTheNameTypedInTheirBoxAndCancelChangesNothing) {
  // One after another, each on what the one before left.
  const struct {
    const char16_t* command;
    const char16_t* target;
    const char16_t* typed;
    int button;
    std::vector<std::u16string> bar;     // the bar's names after it
    std::vector<std::u16string> folder;  // the folder's
  } steps[] = {
      {u"BookmarkBar.Rename", kOne, u"Uno", IDOK, {u"Uno", u"Two", u"Things", u"News"}, {u"Three"}},
      {u"BookmarkBar.Rename", kOne, u"Ignored", IDCANCEL, {u"Uno", u"Two", u"Things", u"News"}, {u"Three"}},
      // A new folder goes last into the folder it was asked in: a bookmark's menu asks in its
      // parent, the bar.
      {u"BookmarkBar.AddFolder", kBarRoot, u"Fresh", IDOK, {u"Uno", u"Two", u"Things", u"News", u"Fresh"}, {u"Three"}},
      {u"BookmarkBar.AddFolder", kFolder, u"Inner", IDOK, {u"Uno", u"Two", u"Things", u"News", u"Fresh"},
       {u"Three", u"Inner"}},
      {u"BookmarkBar.AddFolder", kBarRoot, u"Ignored", IDCANCEL, {u"Uno", u"Two", u"Things", u"News", u"Fresh"},
       {u"Three", u"Inner"}},
  };
  for (const auto& step : steps) {
    const std::string label = tw::Utf16ToUtf8(step.command) + " " + tw::Utf16ToUtf8(step.typed);
    // A new script for each step keeps the count of shown boxes at one per command. The text and
    // the button are set beforehand, because the command shows its box while it runs.
    tw::testing::ScriptedBoxes boxes;
    boxes.SetTextAndPress(InputBox::kEditId, step.typed, step.button);
    Command(step.command, {{u"item-id", step.target}});
    // The box has to appear for the cancelled steps too. Otherwise an unchanged name could simply
    // mean that the command did nothing.
    EXPECT_EQ(boxes.shown().size(), 1u) << label;
    // Committed even after a cancel, so that a change wrongly left waiting in the store would show
    // in the lists.
    store_->Commit();
    EXPECT_EQ(NamesIn(kBarRoot), step.bar) << label;
    EXPECT_EQ(NamesIn(kFolder), step.folder) << label;
  }
}

TEST_F(BookmarkBarOnToolBarTest, TheActivePageIsAddedFirstOnTheBarAndOnlyFeedsAreUpdated) {
  tabs_.active.page.texts = {{u"uri", u"https://page.example/"}, {u"title", u"Page"}};
  Command(u"BookmarkBar.AddToBookmarkBar");
  store_->Commit();
  const std::vector<std::u16string> order = BarOrder();
  // The four stored entries and the new one. Checking the size first keeps order.front() valid.
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(Name(order.front()), u"Page");
  ComPtr<YzIString> uri;
  store_->GetStringProperty(order.front().c_str(), u"uri", uri.Put());
  EXPECT_EQ(GetStdStringFromInterface(uri.Get(), u""), u"https://page.example/");

  // The stored entry becomes a feed through this property. Its address ending in "feed.xml" is not
  // what the test relies on.
  store_->SetProperty(kFeed, u"feed", u"1");
  store_->Commit();
  Command(u"BookmarkBar.UpdateRssItem", {{u"item-id", kOne}});
  EXPECT_TRUE(feeds_.updates.empty()) << "a bookmark that is no feed was updated";
  // The command is given the id under "id" here and under "item-id" above, so both names have to
  // be understood.
  Command(u"BookmarkBar.UpdateRssItem", {{u"id", kFeed}});
  // The update is asked for by the feed's address, not by its id in the store.
  EXPECT_EQ(feeds_.updates, std::vector<std::u16string>{u"https://news.example/feed.xml"});
}

// Starts from one event that should count and changes a single parameter at a time, so each
// condition the bar checks is tested by itself.
TEST_F(BookmarkBarOnToolBarTest, ANewFaviconOfABarBookmarkDiscardsTheCachedLayoutAndOthersDoNot) {
  Fire(u"Client.Initialized");
  Fire(u"BookmarkManagerV3.Update");
  Construction();
  // Returns a counted reference. The document held in "cached" therefore stays alive, and
  // comparing pointers later is meaningful.
  const auto document = [&] {
    ComPtr<YzIXmlDocument> shown;
    manager_->GetToolBarDocument(u"BookmarkBarWidget", shown.Put());
    return shown;
  };
  ComPtr<YzIXmlDocument> cached = document();
  // The event that matches in every respect: a finished, successful request for the address of
  // "Two", which is a button on the bar.
  const std::map<std::u16string, std::u16string> found = {
      {u"event", u"Request"}, {u"timing", u"after"}, {u"result", u"true"}, {u"uri-id", u"https://two.example/"}};
  const struct {
    const char16_t* key;
    // The last address, three.example, is in the store but inside the folder. Its icon is on no
    // button of the bar, so the cached layout stays good.
    const char16_t* value;
  } unrelated[] = {{u"timing", u"before"}, {u"result", u"false"}, {u"event", u"Delete"},
                   {u"uri-id", u"https://elsewhere.example/"}, {u"uri-id", u"https://three.example/"}};
  for (const auto& change : unrelated) {
    auto parameters = found;
    // Overwrites one entry in a copy, leaving "found" whole for the next round and for the
    // matching event after the loop.
    parameters[change.key] = change.value;
    Fire(u"FaviconManager.Changed", parameters);
    EXPECT_TRUE(Construction().empty()) << tw::Utf16ToUtf8(change.value);
  }
  // Checked after all the unrelated events, so none of them may have replaced the document without
  // an answer.
  EXPECT_EQ(document().Get(), cached.Get());
  Fire(u"FaviconManager.Changed", found);
  EXPECT_EQ(Construction(), std::vector<std::u16string>{u"updated"});
  EXPECT_NE(document().Get(), cached.Get()) << "the bar kept showing the old icons";
}

// These events rebuild without waiting for a construction request, so the test looks at the
// registered document straight after each one.
TEST_F(BookmarkBarOnToolBarTest, ThePanelAndTheFeedReaderDockRebuildTheBarAtOnce) {
  Construction();
  const auto shown = [&] {
    ComPtr<YzIXmlDocument> document;
    manager_->GetToolBarDocument(u"BookmarkBarWidget", document.Put());
    return document;
  };
  const auto dock = [&](const char16_t* timing, const char16_t* guid) {
    Fire(u"YzDockManager.Changed", {{u"event", u"SetDockVisible"}, {u"timing", timing}, {u"guid", guid}});
  };
  constexpr char16_t kFeedReader[] = u"{57FE1EF6-04CD-4036-A532-30BF1223A7D9}";
  ComPtr<YzIXmlDocument> before = shown();
  // One wrong guid with the right timing, then the right guid with the wrong timing: both have to
  // match before the bar reacts.
  dock(u"after", u"{00000000-0000-0000-0000-000000000000}");
  dock(u"before", kFeedReader);
  EXPECT_EQ(shown().Get(), before.Get()) << "another dock or the time before rebuilt the bar";
  dock(u"after", kFeedReader);
  ComPtr<YzIXmlDocument> afterDock = shown();
  EXPECT_NE(afterDock.Get(), before.Get()) << "the feed reader's dock did not rebuild the bar";
  Fire(u"BookmarkPanel.VisibleChage");
  EXPECT_NE(shown().Get(), afterDock.Get()) << "the panel did not rebuild the bar";
  // An immediate rebuild must not leave one owed as well, or the bar would be built twice.
  EXPECT_TRUE(Construction().empty()) << "a rebuild done at once was asked for again";
  // While the bar is hidden the panel's state changes ask for nothing.
  Fire(u"Panel.NotifyState");
  EXPECT_TRUE(Construction().empty());
}

// Opens in three ways: by id with a competing address, by id with a new tab, and by address alone.
TEST_F(BookmarkBarOnToolBarTest, OpenLinkPassesTheStoredAddressAndSettingsToTheTabController) {
  // Read when a link is opened, not when the buttons are built. It comes back as "activate" in the
  // recorded options.
  services_.SetSetting(u"client.PersonalBar-ActivateNewWindow", u"true");
  // Both an id and an address are given. The address stored for the id wins, so the record below
  // holds two.example and not other.example.
  Command(std::u16string(u"BookmarkBar.OpenLink({'item-id':'") + kTwo + u"','uri':'https://other.example/'})");
  Command(std::u16string(u"BookmarkBar.OpenLink({'item-id':'") + kOne + u"','new-tab':'true'})");
  Command(u"BookmarkBar.OpenLink({'uri':'https://given.example/','new-tab':'TRUE','force-new-tab':'true'})");
  const auto& opened = tabs_.controller.opened;
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0].uri, u"https://two.example/");
  // The whole map is compared: without a 'new-tab' member "new" is "false", and "individual"
  // carries the setting stored with the bookmark unchanged.
  EXPECT_EQ(opened[0].options, (std::map<std::u16string, std::u16string>{
                                   {u"new", u"false"}, {u"activate", u"true"}, {u"individual", u"javascript:false"}}));
  EXPECT_EQ(opened[1].options.at(u"new"), u"true");
  EXPECT_EQ(opened[2].uri, u"https://given.example/");
  EXPECT_EQ(opened[2].options.at(u"new"), u"true");
}

TEST_F(BookmarkBarOnToolBarTest, FeedLinksAndTheirSettingsOpenAsTheyAreWhateverCharactersTheyHold) {
  // Single quotes, double quotes and a backslash are the characters that delimit or escape values
  // in a widget command, so they break the link if any step between the feed and the tab
  // controller quotes it wrongly.
  const std::u16string link = u"https://news.example/a?q='x'&r=\"y\"&s=\\z";
  feeds_.feeds[u"https://news.example/feed.xml"] = {2, {{u"Quoted", link}}};
  // Marks the entry as a feed, so its drop-down lists the feed's links.
  store_->SetProperty(kFeed, u"feed", u"1");
  store_->SetProperty(kFeed, u"individual", u"plugin:'true'");
  store_->Commit();
  // The popup announces a menu before showing it, and this is the moment the bar fills in the
  // source that is read next.
  Fire(u"XmlWidgetPopup.ShowMenu", {{u"timing", u"before"}, {u"id", std::u16string(u"Bookmarkbar-lmenu-") + kFeed}});
  ComPtr<YzIXmlDocument> menu = Menu(std::u16string(u"Bookmarkbar-lmenu-") + kFeed);
  ASSERT_TRUE(menu);
  // The first entry reads "open all", followed by a separator and then the feed's links.
  EXPECT_EQ(Names(RootOf(menu.Get()).Get()), (std::vector<std::u16string>{u"すべて開く(&G)", u"-", u"Quoted"}));
  ComPtr<YzIXmlElement> entry;
  // Feed links have no id of their own in the store. Their entries are named after the feed's id
  // and the link's index, so the first is "-0".
  ASSERT_EQ(menu->FindElementById((std::u16string(kFeed) + u"-0").c_str(), entry.Put()), S_OK);
  // Runs the command exactly as it is written in the menu, so quoting and parsing are tested
  // together.
  Command(Attr(entry.Get(), u"event"));
  ASSERT_EQ(tabs_.controller.opened.size(), 1u);
  EXPECT_EQ(tabs_.controller.opened[0].uri, link);
  EXPECT_EQ(tabs_.controller.opened[0].options.at(u"individual"), u"plugin:'true'");
}

// Each drop works on the order the previous one left, so the target id and the button index have
// to be read against the current bar. The window coordinates decide between before, behind and
// into.
TEST_F(BookmarkBarOnToolBarTest, DropsLandWhereTheMarkShowed) {
  ComPtr<YzIWidget> window = DropWindow();
  ASSERT_TRUE(window);
  auto placeButtons = [&] { PlaceButtons(window.Get()); };
  auto drop = [&](const std::u16string& target, const char16_t* element, int x, const std::u16string& object,
                  std::map<std::u16string, std::u16string> more = {}) {
    placeButtons();
    // insert keeps keys that are already there, so a caller's value in "more" takes precedence
    // over these defaults.
    more.insert({{u"event", u"drop"}, {u"window-id", u"DropWindow"}, {u"id", element}, {u"client-x", tw::Utf8ToUtf16(std::to_string(x))},
                 {u"drag-object", object}});
    Command(u"BookmarkBar.DragEvent({'bookitem-id':'" + target + u"'})", more);
    store_->Commit();
  };
  // "One" onto the right half of "Two": behind it.
  drop(kTwo, u"item-1", 90, std::u16string(u"bookmark://") + kOne);
  // "Two" was at index 1 and "One" at index 0. Landing behind the target gives Two, One, then the
  // rest.
  EXPECT_EQ(BarOrder(), (std::vector<std::u16string>{kTwo, kOne, kFolder, kFeed}));
  // A link onto the right half of the button at index 1 of 4: a new bookmark at index 2.
  drop(kOne, u"item-1", 90, u"", {{u"drag-title", u"Link"}, {u"drag-uri", u"https://link.example/"}});
  const std::vector<std::u16string> order = BarOrder();
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(Name(order[2]), u"Link");
  // Into the middle of the folder: its end.
  drop(kFolder, u"item-2", 125, std::u16string(u"bookmark://") + kTwo);
  // The bar had five entries after the link was added. "Two" has left it for the folder, which
  // makes four.
  EXPECT_EQ(BarOrder().size(), 4u);
  ComPtr<YzIString> parent;
  store_->GetStringProperty(kTwo, u"_parent", parent.Put());
  EXPECT_EQ(GetStdStringFromInterface(parent.Get(), u""), kFolder);
}

// Fills the same menu repeatedly and reads the entries' attributes, because the states have to be
// worked out each time it is shown.
TEST_F(BookmarkBarOnToolBarTest, ContextMenusAreEnabledForTheItemAndTickTheSortOrder) {
  Fire(u"BookmarkManagerV3.Update");
  Construction();
  services_.SetSetting(u"client.FolderBookmark-SortType", u"visited-count");
  services_.SetSetting(u"client.FolderBookmark-SortAscending", u"false");
  // Returns the id under which the menu is registered. The same id is used for the show event and
  // for reading the source.
  const std::u16string barMenu = bookmark_bar::BuildFolderContextMenu(kBarRoot);
  // The second showing must give the same states as the first, so ticks may neither pile up nor
  // flip.
  for (int showing = 0; showing < 2; ++showing) {
    Fire(u"XmlWidgetPopup.ShowMenu", {{u"timing", u"before"}, {u"id", barMenu}});
    ComPtr<YzIXmlDocument> menu = Menu(barMenu);
    ASSERT_TRUE(menu);
    std::map<std::u16string, std::u16string> state;
    for (const char16_t* id : {u"delete", u"rename", u"mkdir", u"property"}) {
      ComPtr<YzIXmlElement> entry;
      menu->FindElementById(id, entry.Put());
      state[id] = Attr(entry.Get(), u"enabled");
    }
    // The bar folder itself can take a new folder, but it cannot be deleted or renamed and offers
    // no properties.
    EXPECT_EQ(state, (std::map<std::u16string, std::u16string>{
                         {u"delete", u"false"}, {u"rename", u"false"}, {u"mkdir", u"true"}, {u"property", u"false"}}));
    std::vector<std::u16string> ticked;
    for (const char16_t* id : {u"sort-none", u"sort-name", u"sort-uri", u"sort-visited-time", u"sort-visited-count",
                               u"sort-ascending", u"sort-descending"}) {
      ComPtr<YzIXmlElement> entry;
      menu->FindElementById(id, entry.Put());
      if (Attr(entry.Get(), u"check") == u"true") ticked.push_back(id);
    }
    // One tick for the sort key and one for the direction. With SortAscending at "false" the
    // direction ticked is descending.
    EXPECT_EQ(ticked, (std::vector<std::u16string>{u"sort-visited-count", u"sort-descending"}));
  }
  // Without the store's consent nothing of the item can be changed.
  store_->SetEnabled(FALSE);
  Fire(u"XmlWidgetPopup.ShowMenu", {{u"timing", u"before"}, {u"id", barMenu}});
  for (const char16_t* id : {u"delete", u"rename", u"mkdir", u"property"}) {
    ComPtr<YzIXmlElement> entry;
    Menu(barMenu)->FindElementById(id, entry.Put());
    EXPECT_EQ(Attr(entry.Get(), u"enabled"), u"false") << tw::Utf16ToUtf8(id);
  }
  // Put back before the next menu is shown, since that one expects its entries to be enabled.
  store_->SetEnabled(TRUE);
  // A bookmark's menu offers everything, with its new folder in its parent.
  const std::u16string itemMenu = std::u16string(u"Bookmarkbar-rmenu-") + kOne;
  Fire(u"XmlWidgetPopup.ShowMenu", {{u"timing", u"before"}, {u"id", itemMenu}});
  ComPtr<YzIXmlElement> mkdir;
  ASSERT_TRUE(Menu(itemMenu));
  Menu(itemMenu)->FindElementById(u"mkdir", mkdir.Put());
  EXPECT_EQ(Attr(mkdir.Get(), u"enabled"), u"true");
  EXPECT_EQ(Attr(mkdir.Get(), u"event"), std::u16string(u"BookmarkBar.AddFolder({'item-id':'") + kBarRoot + u"'})");
}

// Plays the part of the menu item that asks for its content, then checks both the entries
// registered and the event that opens the sub-menu.
TEST_F(BookmarkBarOnToolBarTest, ADelayedFolderIsFilledThroughTheMenuEventBeforeItOpens) {
  services_.AddDefinitions(u"<widgets><XmlWidget factory-id='ParentLayout'><widget id='menu'/></XmlWidget></widgets>");
  // The parent has to be a live window, because the request is dropped when the named parent
  // cannot be found.
  ComPtr<YzIWidget> parent = services_.CreateWindow(u"ParentMenu", u"ParentLayout");
  EventRecorder opens;
  services_.Listen(u"XmlWidget.MenuOpenDelay", opens);
  Command(u"XmlWidget.DelayMenu", {{u"delay-id", kFolder}, {u"menu-id", u"sub-1"}, {u"menu-parent-id", u"ParentMenu"},
                                   {u"menu-pos", u"right"}});
  ComPtr<YzIXmlDocument> menu = Menu(u"sub-1");
  ASSERT_TRUE(menu);
  EXPECT_EQ(Names(RootOf(menu.Get()).Get()), (std::vector<std::u16string>{u"すべて開く(&G)", u"-", u"Three"}));
  ASSERT_EQ(opens.records.size(), 1u);
  // The position given in the request has to be handed on unchanged, so that the sub-menu opens on
  // the right side.
  EXPECT_EQ(opens.records[0].parameters.at(u"menu-pos"), u"right");
  // The continuation of the bar folder from its third child.
  Command(u"XmlWidget.DelayMenu", {{u"delay-id", std::u16string(u"next-delay:") + kBarRoot + u":2"},
                                   {u"menu-id", u"sub-2"}, {u"menu-parent-id", u"ParentMenu"}});
  ASSERT_TRUE(Menu(u"sub-2"));
  EXPECT_EQ(Names(RootOf(Menu(u"sub-2").Get()).Get()), (std::vector<std::u16string>{u"Things", u"News"}));
  // A menu whose parent is gone gets nothing and opens nothing.
  Command(u"XmlWidget.DelayMenu", {{u"delay-id", kFolder}, {u"menu-id", u"sub-3"}, {u"menu-parent-id", u"Gone"}});
  EXPECT_FALSE(Menu(u"sub-3"));
  // Still the two openings from the requests above, so the refused one fired nothing.
  EXPECT_EQ(opens.records.size(), 2u);
}

// Calls the builder that the bar registered with the title menu and lets it fill a menu element
// supplied by the test.
TEST_F(BookmarkBarOnToolBarTest, TheTitleMenuListsTheBarFolderFirstAndItsFolders) {
  const client::TitleMenuBuilders& builders = client::GetTitleMenuBuilders();
  ASSERT_TRUE(builders.bookmarkFolderItems);
  ComPtr<YzIXmlDocument> menu = services_.Parse(u"<menu><folder id='title-menu-favorite'/></menu>");
  ComPtr<YzIXmlElement> favorites;
  menu->FindElementById(u"title-menu-favorite", favorites.Put());
  builders.bookmarkFolderItems(favorites.Get());
  const std::vector<std::u16string> names = Names(favorites.Get());
  // Five fixed entries and at least one folder. The check also guards the range of five names
  // taken below.
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(std::vector<std::u16string>(names.begin(), names.begin() + 5),
            (std::vector<std::u16string>{u"ブックマークに追加(&A)...", u"ブックマークの整理(&E)", u"-", u"すべて開く(&G)", u"-"}));
  ComPtr<YzIXmlElement> bar;
  ASSERT_EQ(menu->FindElementById(kBarRoot, bar.Put()), S_OK);
  // The folder is only named here with its id as "delay-id". Its content is fetched later through
  // the delayed menu event.
  EXPECT_EQ(Attr(bar.Get(), u"delay-id"), kBarRoot);
  EXPECT_EQ(Attr(bar.Get(), u"delay"), u"true");
  // The unclassified folder is empty: it is left out.
  ComPtr<YzIXmlElement> unclassified;
  EXPECT_NE(menu->FindElementById(u"{00000000-0000-0000-1000-000000000003}", unclassified.Put()), S_OK);
}

// Tests the listeners in two ways: by what a command still does in each mode and by the bar's own
// count of its subscriptions.
TEST_F(BookmarkBarOnToolBarTest, EachModeAnswersItsOwnCommandsAndAModeSwitchLeavesNoListenerOfTheOther) {
  const std::size_t folderMode = bar_->SubscriptionCount();
  Command(std::u16string(u"BookmarkBar.DeleteItem({'item-id':'") + kOne + u"'})");
  store_->Commit();
  // One of the four entries is gone, with no box scripted to confirm it.
  EXPECT_EQ(BarOrder().size(), 3u) << "the folder mode deletes without asking";
  Fire(u"PanelWidget.ChangeBookmarkManagement", {{u"mode", u"ombrixfs"}});
  Command(std::u16string(u"BookmarkBar.DeleteItem({'item-id':'") + kTwo + u"'})");
  store_->Commit();
  EXPECT_EQ(BarOrder().size(), 3u) << "the file-organiser mode answers a folder-mode command";
  Fire(u"PanelWidget.ChangeBookmarkManagement", {{u"mode", u"folder"}});
  // Going to the other mode and back has to end at the same count. A higher one would mean that
  // listeners were left behind and a command might be handled twice.
  EXPECT_EQ(bar_->SubscriptionCount(), folderMode);
  // "Client.Loaded" is answered once only.
  Fire(u"Client.Loaded");
  EXPECT_EQ(bar_->SubscriptionCount(), folderMode);
}

// Follows a star from the pending list into the store. The menu shows it immediately, while the
// store is changed only once the whole menu is done.
TEST_F(BookmarkBarOnToolBarTest, StarsToggledInAMenuReachTheStoreWhenTheTopLevelMenuCloses) {
  Fire(u"PanelWidget.ChangeBookmarkManagement", {{u"mode", u"ombrixfs"}});
  constexpr char16_t kRibbon[] = u"{00000000-0000-0000-3000-000000000001}";
  Command(std::u16string(u"OmbrixFSToolBarWidget.ToggleFavorite({'item-id':'") + kOne + u"'})");
  EXPECT_TRUE(bookmark_bar::IsRibbonItem(kOne)) << "the star shows at once";
  // A sub-menu closes while the menu above it is still open, so the pending stars have to wait.
  Fire(u"XmlWidgetPopup.DoModal", {{u"timing", u"after"}, {u"top-level", u"false"}});
  store_->Commit();
  EXPECT_FALSE(BookmarkFacadeV3::IsChildOf(kOne, kRibbon)) << "a sub-menu's closing applied the stars";
  Fire(u"XmlWidgetPopup.DoModal", {{u"timing", u"after"}, {u"top-level", u"true"}});
  store_->Commit();
  EXPECT_TRUE(BookmarkFacadeV3::IsChildOf(kOne, kRibbon));
  // The list is emptied once applied, otherwise the next menu to close would apply the same stars
  // again.
  EXPECT_TRUE(bookmark_bar::PendingFavorites().empty());
}

// Calls the builder directly, without switching modes, and reads back the menu it registers under
// the menu bar's id.
TEST_F(BookmarkBarOnToolBarTest, TheFileOrganiserModesBookmarksMenuIsRegisteredForTheMenuBar) {
  const client::TitleMenuBuilders& builders = client::GetTitleMenuBuilders();
  ASSERT_TRUE(builders.bookmarksMenu);
  builders.bookmarksMenu();
  ComPtr<YzIXmlDocument> menu = Menu(u"MenuBarWidget.Favorite.Popup-menu");
  ASSERT_TRUE(menu);
  const std::vector<std::u16string> names = Names(RootOf(menu.Get()).Get());
  ASSERT_GE(names.size(), 6u);
  EXPECT_EQ(std::vector<std::u16string>(names.begin(), names.begin() + 3),
            (std::vector<std::u16string>{u"ブックマークに追加(&A)...", u"ブックマークの整理(&E)", u"-"}));
  EXPECT_EQ(names.back(), u"-") << "no labels but the work tray and the ribbon";
  // Entries may name their drop-down in either of two attributes, so both are gathered. The result
  // has to be the work tray first and then the ribbon.
  std::vector<std::u16string> menus;
  for (const auto& entry : bookmark_bar::Children(RootOf(menu.Get()).Get())) {
    const std::u16string combo = Attr(entry.Get(), u"combo-menu-id"), plain = Attr(entry.Get(), u"menu-id");
    if (combo != u"<none>") menus.push_back(combo);
    if (plain != u"<none>") menus.push_back(plain);
  }
  EXPECT_EQ(menus, (std::vector<std::u16string>{u"Bookmarkbar-lmenu-{00000000-0000-0000-3000-000000000002}",
                                                 u"Bookmarkbar-lmenu-{00000000-0000-0000-3000-000000000001}"}));
}

// The popup's side of a delayed folder: an entry that names its content becomes an item that asks
// its owner through "XmlWidget.DelayMenu" and stays enabled while it has no entries yet.
TEST_F(BookmarkBarOnToolBarTest, ADelayedFolderNamingItsContentIsBuiltToAskForIt) {
  // Two empty folders that differ in one respect: only the first has a "delay-id", and that alone
  // must decide which kind of item is built.
  ComPtr<YzIXmlDocument> source = services_.Parse(
      u"<menu><folder id='f' name='Named' delay='true' delay-id='{F}'/><folder name='Plain' delay='true'/></menu>");
  popup::MenuBuildRequest request;
  request.menuId = u"m";
  request.source = source.Get();
  std::vector<std::u16string> subMenus;
  ComPtr<YzIXmlDocument> definitions;
  ASSERT_EQ(popup::MakeMenuDefinitions(request, u"", 10, &subMenus, &definitions), S_OK);
  ComPtr<YzIXmlElement> menu = bookmark_bar::Children(RootOf(definitions.Get()).Get()).at(0);
  const auto items = bookmark_bar::Children(menu.Get());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(Attr(items[0].Get(), u"factory-id"), u"MenuItemSubDelayId");
  EXPECT_EQ(Attr(items[0].Get(), u"delay-id"), u"{F}");
  EXPECT_EQ(Attr(items[1].Get(), u"factory-id"), u"MenuItemWithoutEvent") << "an empty folder of the popup's own";
  // The skin's item fires the owner's event with the menu's place.
  std::ifstream skin(TOOLBAR_SKIN_WIDGETS, std::ios::binary);
  const std::string widgets((std::istreambuf_iterator<char>(skin)), std::istreambuf_iterator<char>());
  const std::size_t item = widgets.find("factory-id=\"MenuItemSubDelayId\"");
  // Has to stop the test on failure, because substr with a start beyond the text throws.
  ASSERT_NE(item, std::string::npos);
  // Cut off at the item's own closing tag, so the keys searched for below cannot be found in some
  // other widget.
  const std::string body = widgets.substr(item, widgets.find("</XmlWidget>", item) - item);
  EXPECT_NE(body.find("XmlWidget.DelayMenu({'delay-id':'{$J:delay-id}','menu-id':'{$J:submenu-id}'"), std::string::npos);
  for (const char* key : {"menu-owner-id", "menu-parent-id", "menu-sub", "menu-pos"})
    EXPECT_NE(body.find(key), std::string::npos) << key;
}

// The other mode's counterpart to the feed link test: an address full of quotes and a backslash
// has to pass through a label's menu entry unchanged.
TEST_F(BookmarkBarOnToolBarTest, TheFileOrganiserBarShowsItsLabelsAndTheirEntriesOpenTheirAddressesExactly) {
  const std::u16string uri = u"https://q.example/?a='b'&c=\"d\"&e=\\f";
  ComPtr<YzIString> label;
  ASSERT_EQ(store_->CreateItem(u"{00000000-0000-0000-2000-000000000001}", 3, label.Put()), S_OK);
  const std::u16string labelId = GetStdStringFromInterface(label.Get(), u"");
  store_->SetProperty(labelId.c_str(), u"name", u"Reading");
  store_->SetProperty(kOne, u"uri", uri.c_str());
  // The label and the new address are committed before the bookmark is given the label.
  store_->Commit();
  store_->AddLabel(kOne, labelId.c_str());
  store_->Commit();
  Fire(u"PanelWidget.ChangeBookmarkManagement", {{u"mode", u"ombrixfs"}});
  // The event switches the bar over and the setting is brought to the same mode, so both agree
  // before the rebuild.
  services_.SetSetting(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
  Fire(u"BookmarkManagerV3.Update");
  EXPECT_EQ(Construction(), std::vector<std::u16string>{u"updated"});
  // Only the label made here becomes a button. The folder mode's buttons are gone, and the ribbon
  // and the work tray are not shown among the labels.
  EXPECT_EQ(Buttons(), std::vector<std::u16string>{u"Reading"});
  EXPECT_EQ(Attr(Button(u"Reading").Get(), u"menu-id"), u"Bookmarkbar-lmenu-" + labelId);

  // Opening the label's drop-down builds it.
  Fire(u"XmlWidgetPopup.ShowMenu", {{u"timing", u"before"}, {u"id", u"Bookmarkbar-lmenu-" + labelId}});
  ComPtr<YzIXmlDocument> menu = Menu(u"Bookmarkbar-lmenu-" + labelId);
  ASSERT_TRUE(menu);
  ComPtr<YzIXmlElement> entry;
  // In a label's menu an entry carries the bookmark's own id, unlike the numbered entries of a
  // feed.
  ASSERT_EQ(menu->FindElementById(kOne, entry.Put()), S_OK);
  Command(Attr(entry.Get(), u"event"));
  ASSERT_EQ(tabs_.controller.opened.size(), 1u);
  EXPECT_EQ(tabs_.controller.opened[0].uri, uri);
}

// Runs a chain of drags over three labels and a group, with feedback first and drops afterwards.
// Each expected order builds on the drop before it.
TEST_F(BookmarkBarOnToolBarTest, FileOrganiserDropsLabelBookmarksAndPlaceLabelsAndRefuseWhatCannotLand) {
  constexpr char16_t kLabels[] = u"{00000000-0000-0000-2000-000000000001}";
  const std::u16string a = NewItem(kLabels, 3, u"A"), b = NewItem(kLabels, 3, u"B"), c = NewItem(kLabels, 3, u"C");
  const std::u16string group = NewItem(kLabels, 4, u"Group");
  store_->Commit();
  // The ribbon and the work tray come first.
  const std::u16string ribbon = u"{00000000-0000-0000-3000-000000000001}";
  const std::u16string tray = u"{00000000-0000-0000-3000-000000000002}";
  ASSERT_EQ(ChildrenOf(kLabels), (std::vector<std::u16string>{ribbon, tray, a, b, c, group}));
  Fire(u"PanelWidget.ChangeBookmarkManagement", {{u"mode", u"ombrixfs"}});
  ComPtr<YzIWidget> window = DropWindow();
  ASSERT_TRUE(window);
  // The labels' buttons in order: a, b, c, then the group.
  auto drag = [&](const char16_t* stage, const std::u16string& target, const char16_t* element, int x,
                  const std::u16string& object, std::map<std::u16string, std::u16string> more = {}) {
    PlaceButtons(window.Get());
    more.insert({{u"event", stage}, {u"window-id", u"DropWindow"}, {u"id", element},
                 {u"client-x", tw::Utf8ToUtf16(std::to_string(x))}, {u"drag-object", object}});
    const std::vector<std::u16string> answers =
        Fire((u"OmbrixFSToolBarWidget.DragEvent({'bookitem-id':'" + target + u"'})").c_str(), more);
    store_->Commit();
    return answers;
  };
  const std::vector<std::u16string> refused{u"cursor:none"};
  // Refused: a label onto itself, a link onto a label group.
  EXPECT_EQ(drag(u"dragfeedback", a, u"item-0", 10, u"bookmark://" + a), refused);
  // The work tray refuses a label as well, so its fixed place after the ribbon cannot be used as a
  // landing spot.
  EXPECT_EQ(drag(u"dragfeedback", tray, u"item-0", 10, u"bookmark://" + a), refused);
  const std::map<std::u16string, std::u16string> link{{u"drag-title", u"L"}, {u"drag-uri", u"https://l.example/"}};
  EXPECT_EQ(drag(u"dragfeedback", group, u"item-3", 175, u"", link), refused);

  // A bookmark dropped on a label carries it and stays where it was.
  drag(u"drop", a, u"item-0", 10, std::u16string(u"bookmark://") + kOne);
  // The label counts as a parent in this question although the bookmark's stored parent is still
  // the bar folder.
  EXPECT_TRUE(BookmarkFacadeV3::IsChildOf(kOne, a.c_str()));
  EXPECT_EQ(Parent(kOne), kBarRoot);

  // A label on the right half of the label at index 4 of 6 lands behind it.
  Construction();
  // "item-2" covers 100 to 150, so 140 is on its right half. Taking out the first label and
  // putting it behind the third gives the order expected below.
  drag(u"drop", c, u"item-2", 140, u"bookmark://" + a);
  EXPECT_EQ(ChildrenOf(kLabels), (std::vector<std::u16string>{ribbon, tray, b, c, a, group}));
  EXPECT_EQ(Construction(), std::vector<std::u16string>{u"updated"}) << "the moved label was not shown";
  // In the middle half of a label group: into it, at its end.
  drag(u"drop", group, u"item-3", 175, u"bookmark://" + b);
  EXPECT_EQ(Parent(b), group);
  EXPECT_EQ(ChildrenOf(kLabels), (std::vector<std::u16string>{ribbon, tray, c, a, group}));

  // Dropped on the bar beside the buttons, a label goes last.
  PlaceButtons(window.Get());
  // The last button ends at 200, so 300 is beyond all of them and the event names the bar itself
  // as its element.
  Fire(u"OmbrixFSToolBarWidget.DragOnWidgetEvent",
       {{u"event", u"drop"}, {u"window-id", u"DropWindow"}, {u"id", u"bar"}, {u"client-x", u"300"},
        {u"client-y", u"10"}, {u"drag-object", u"bookmark://" + c}});
  store_->Commit();
  EXPECT_EQ(ChildrenOf(kLabels), (std::vector<std::u16string>{ribbon, tray, a, group, c}));
}

// The link becomes a real bookmark that has to be stored somewhere, so the test checks both its
// parent folder and the labels it carries.
TEST_F(BookmarkBarOnToolBarTest, ALinkDroppedOnALabelBecomesABookmarkCarryingThatLabel) {
  ComPtr<YzIString> label;
  ASSERT_EQ(store_->CreateItem(u"{00000000-0000-0000-2000-000000000001}", 3, label.Put()), S_OK);
  const std::u16string labelId = GetStdStringFromInterface(label.Get(), u"");
  store_->Commit();
  Fire(u"PanelWidget.ChangeBookmarkManagement", {{u"mode", u"ombrixfs"}});
  Command(u"OmbrixFSToolBarWidget.DragEvent({'bookitem-id':'" + labelId + u"'})",
          {{u"event", u"drop"}, {u"drag-title", u"Dropped"}, {u"drag-uri", u"https://dropped.example/"}});
  store_->Commit();
  ComPtr<YzIStringArray> found;
  // The drop does not return the new id, so the bookmark is looked up by the title it was given.
  // Exactly one match also shows that the drop was handled once.
  ASSERT_EQ(store_->FindItemsByProperty(u"name", u"Dropped", found.Put()), S_OK);
  UINT count = 0;
  found->GetCount(&count);
  ASSERT_EQ(count, 1u);
  ComPtr<YzIString> id, parent;
  found->GetAt(0, id.Put());
  const std::u16string made = GetStdStringFromInterface(id.Get(), u"");
  store_->GetStringProperty(made.c_str(), u"_parent", parent.Put());
  // The new bookmark is stored in the unclassified folder, and the label is added on top of that.
  EXPECT_EQ(GetStdStringFromInterface(parent.Get(), u""), u"{00000000-0000-0000-1000-000000000003}");
  EXPECT_TRUE(BookmarkFacadeV3::IsChildOf(made.c_str(), labelId.c_str()));
  // It already carries the label it was dropped on, so it must not appear in the work tray too.
  EXPECT_FALSE(BookmarkFacadeV3::IsChildOf(made.c_str(), u"{00000000-0000-0000-3000-000000000002}"));
}

}  // namespace
