/*
 * Drives a panel widget through named events and checks what comes out: widget attributes and
 * visibility set in the main window, saved settings, menu requests, state announcements and built
 * layouts. The fixture wires real event, task, widget, XML and property services into a test core,
 * while the main window and the tabs' windows are fakes. A test first writes its settings and adds
 * its plug-ins, then creates the panel and announces its data, then fires requests; each firing
 * pumps messages before anything is checked. Settings have two layers, defaults and user values,
 * and many checks depend on which one was written. The last test stands apart and checks the
 * pointer-rest timing alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BookmarkBarItems.h"
#include "EventService.h"
#include "LabelPanelTestSupport.h"
#include "PanelAutoShowRest.h"
#include "PanelLabelHost.h"
#include "PanelWidget.h"
#include "PanelWidgetPlugin.h"
#include "PropertyService.h"
#include "TabModelSupport.h"
#include "TaskService.h"
#include "WidgetElementAccess.h"
#include "WidgetService.h"
#include "XmlService.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/testing/FakeActionManager.h"
#include "core_library/testing/FakeWindow.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using panel::AutoShowRest;
using panel::PanelWidget;

// Each id plays two parts: it is the value of a client.PanelWidget-TabN setting, and the name
// under which that tab's window is registered with the widget service.
constexpr char16_t kBookmark[] = u"{B17D5384-28A8-4825-B689-EB96E194E4B0}";
constexpr char16_t kHistory[] = u"{B2C321AB-FB63-45a8-BC38-587EEBDEF4A4}";
constexpr char16_t kFeed[] = u"{57FE1EF6-04CD-4036-A532-30BF1223A7D9}";

// The main window's widgets as the panel changes them: each attribute and visibility it sets.
class RecordingClientWidgets final : public tw::UncountedComObject<YzIClientWidgetFactory> {
 public:
  std::map<std::u16string, std::u16string> attributes;  // "id name" to value
  // An id enters this map when something sets it. Reading with operator[] adds a missing id as
  // hidden, so use count() where "not set yet" must differ from "hidden".
  std::map<std::u16string, bool> visible;
  int relayouts = 0;
  // There is no real main window behind this fake, so there is no name to give.
  STDMETHODIMP GetMainWindowName(YzIString**) override { return E_FAIL; }
  STDMETHODIMP UpdateMainWindow() override { return ++relayouts, S_OK; }
  // Hidden is S_FALSE, which SUCCEEDED also accepts; a caller has to compare with S_OK. An id
  // nobody has shown or hidden is an error instead.
  STDMETHODIMP IsWidgetVisible(LPCWSTR id) override {
    auto found = visible.find(id);
    if (found == visible.end()) return E_INVALIDARG;
    return found->second ? S_OK : S_FALSE;
  }
  STDMETHODIMP SetWidgetVisible(LPCWSTR id, bool shown) override { return visible[id] = shown, S_OK; }
  STDMETHODIMP Reserved1(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved2(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  // An attribute that was not stored before fails and leaves the out value untouched. What a test
  // seeds and what the panel sets share one map, so the panel reads its own changes back.
  STDMETHODIMP GetWidgetAttribute(LPCWSTR id, LPCWSTR name, bool, YzIString** value) override {
    auto found = attributes.find(std::u16string(id) + u" " + name);
    if (found == attributes.end()) return E_FAIL;
    *value = YziString::FromStdString(found->second);
    return S_OK;
  }
  // The key is the id, a space and the name, such as "PanelWidget size". A later value replaces
  // the earlier one, so tests see the last state and not the history.
  STDMETHODIMP SetWidgetAttribute(LPCWSTR id, LPCWSTR name, LPCWSTR value) override {
    attributes[std::u16string(id) + u" " + name] = value;
    return S_OK;
  }
};

// The panel over the real event, task, widget, XML and property services, with the main
// window's widgets recorded and the panel's own events listened to.
class PanelWidgetTest : public ::testing::Test {
 protected:
  PanelWidgetTest() {
    // Detach gives up a counted reference made for this call, so the fixture's own ComPtr keeps
    // its separate one. The fakes further down are plain members and are passed as bare pointers.
    core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
    core.Add("TaskService", ComPtr<YzITaskService>(tasks.Get()).Detach());
    core.Add("WidgetService", ComPtr<YzIWidgetService>(widgets.Get()).Detach());
    core.Add("XmlService", ComPtr<YzIXmlService>(xml.Get()).Detach());
    core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    plugins.Add("ClientWidgetFactory", static_cast<YzIClientWidgetFactory*>(&client));
    // These go into the default layer, so a test can override one with SetValue and can still tell
    // a default from a value the panel saved.
    Default(u"client.PanelWidget-Tab1", kBookmark);
    Default(u"client.PanelWidget-Tab2", kHistory);
    Default(u"client.PanelWidget-LastTab", kBookmark);
    Default(u"client.PanelWidget-Width", u"240");
    Default(u"client.PanelWidget-Height", u"400");
    // The fake fails for attributes it does not hold, so the side bar's size must be present
    // before the panel can read it.
    client.attributes[u"SideBarWidget size"] = u"4,-1";
    // One line per announcement, display mode first: "3 bookmark" is the docked bookmark tab, "1
    // bookmark" the same tab with the panel hidden.
    Listen(u"Panel.NotifyState", [this](YzIEvent* event) {
      states.push_back(tab::EventParameter(event, u"state") + u" " + tab::EventParameter(event, u"active-type"));
    });
    Listen(u"XmlWidget.MenuOpen", [this](YzIEvent* event) { menuOpens.push_back(Parameters(event)); });
    // Plays the part of a button that offers itself as the popup's anchor. With an empty anchor no
    // result is added, which is how a test makes the panel look for another place.
    Listen(u"Panel.GetPopupWidget", [this](YzIEvent* event) {
      if (!anchor.empty()) event->AddResult(anchor.c_str());
    });
    widgets->Register(kBookmark, &bookmarkWindow);
    widgets->Register(kHistory, &historyWindow);
    widgets->Register(kFeed, &feedWindow);  // the feed reader's plug-in window
  }
  // The panel must end here in the body, not with the members: core is declared last, so it is
  // destroyed first and would be gone before the panel's pointer is released. The listeners go
  // after the panel, so they still hear whatever it fires while ending.
  ~PanelWidgetTest() override {
    if (panel) panel->Terminate();
    panel.Reset();
    for (auto& [name, listener] : listeners) events->RemoveEventListener(name.c_str(), listener.Get());
  }

  void Default(const char16_t* key, const std::u16string& value) { properties->SetValue2(key, value.c_str()); }
  // The value in effect: the user's if there is one, else the default. Use UserSetting to prove
  // that something was really saved.
  std::u16string Setting(const char16_t* key) {
    StringPtr value;
    if (FAILED(properties->GetValue(key, value.Put()))) return u"<none>";
    return tab::TextOf(value.Get());
  }
  std::u16string UserSetting(const char16_t* key) {
    StringPtr value;
    if (FAILED(properties->GetValue1(key, value.Put()))) return u"<none>";
    return tab::TextOf(value.Get());
  }
  // Registers a handler until the fixture is destroyed, which is later than the end of the test
  // body. Each pair of name and listener is kept because removal needs both.
  void Listen(const char16_t* name, std::function<void(YzIEvent*)> handler) {
    // Adopt takes over the reference that MakeEventListener returns instead of adding another.
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([handler](LPCWSTR, YzIEvent* event) {
      handler(event);
      return S_OK;
    }));
    events->AddEventListener(name, listener.Get(), true);
    listeners.emplace_back(name, listener);
  }
  // Copies an event's parameters into a map of its own, so a test can look at them after the event
  // has been handled.
  static std::map<std::u16string, std::u16string> Parameters(YzIEvent* event) {
    std::map<std::u16string, std::u16string> all;
    ComPtr<YzIStringDictionary> parameters;
    event->GetParameters(parameters.Put());
    ForEachStringDictionaryEntry(parameters.Get(), [&](const CStringW& key, const CStringW& value) {
      all[key.GetString()] = value.GetString();
    });
    return all;
  }
  // The name may carry its parameters inside it, as in "Panel.ShowChanged({'show':'dock'})", or
  // they come as pairs. Pumping afterwards lets work that was posted as window messages finish
  // before the test checks anything.
  void Fire(const char16_t* name, tab::TextPairs pairs = {}) {
    tab::FireNow(name, tab::MakeParameters(pairs).Get());
    tw::testing::PumpMessages();
  }
  // The panel as the program has it once the legacy host announced its panels.
  void Make() {
    // Settings and plug-ins a test wants seen at the start must be in place before this. An older
    // panel should be terminated first: the new one is created before the assignment lets go of
    // the old.
    panel = PanelWidget::Make();
    Fire(u"Panel.DataLoaded");
  }

  // The panel's layout built into a fresh element of a window's document.
  ComPtr<YzIXmlDocument> Build(bool mainWindow) {
    ComPtr<YzIXmlDocument> document;
    // The root's mainwindow attribute and the widget's id are what tell the two windows apart for
    // the panel.
    xml->CreateDocument(mainWindow ? u"<layout mainwindow='true'><widget id='PanelWidget'/></layout>"
                                   : u"<layout><widget id='PanelPopupWidget'/></layout>",
                        document.Put());
    ComPtr<YzIXmlElement> element = widget_access::FindElement(document.Get(), mainWindow ? u"PanelWidget" : u"PanelPopupWidget");
    // Kept in a member because the document is the return value; a test can then tell S_OK from
    // S_FALSE, the answer for a window that does not show the panel.
    built = panel->BuildElement(element.Get(), 1);
    return document;
  }
  static std::u16string Attr(YzIXmlDocument* document, const char16_t* id, const char16_t* name) {
    ComPtr<YzIXmlElement> element = widget_access::FindElement(document, id);
    return element ? widget_access::OwnTextByName(element.Get(), name, u"<none>") : u"<no element>";
  }

  ComPtr<EventService> events = EventService::Create();
  ComPtr<TaskService> tasks = TaskService::Create();
  ComPtr<WidgetService> widgets = WidgetService::Create();
  ComPtr<XmlService> xml = XmlService::Create();
  ComPtr<PropertyService> properties = PropertyService::Create();
  RecordingClientWidgets client;
  core_library::testing::TestPluginService plugins;
  core_library::testing::FakeWindow bookmarkWindow{HWND(0x51), 0x10001};
  core_library::testing::FakeWindow historyWindow{HWND(0x52), 0x10001};
  core_library::testing::FakeWindow feedWindow{HWND(0x53), 0x10001};
  std::vector<std::pair<std::u16string, ComPtr<YzIEventListener>>> listeners;
  std::vector<std::u16string> states;
  std::vector<std::map<std::u16string, std::u16string>> menuOpens;
  std::u16string anchor;
  // Starts as a failure so that a test which forgets to call Build cannot pass on it.
  HRESULT built = E_FAIL;
  ComPtr<PanelWidget> panel;
  // Must stay the last member: it is given pointers to the services and fakes above, so it is
  // created after them and destroyed before them.
  TestServiceCore core;
};

TEST_F(PanelWidgetTest, DockRequestShowsThePanelInTheMainWindowAndTheSameRequestHidesItAgain) {
  Make();
  // No "toggle" is given here, so this request flips the panel: it docks a hidden one and hides a
  // docked one.
  Fire(u"Panel.ShowChanged({'show':'dock'})");
  ASSERT_EQ(states.back(), u"3 bookmark");
  EXPECT_EQ(client.attributes[u"PanelWidget size"], u"240,-1");
  EXPECT_TRUE(client.visible[u"PanelWidget"]);
  EXPECT_TRUE(client.visible[u"PanelSplitter"]);
  EXPECT_EQ(client.attributes[u"SideBarWidget src-rect"], u"2,0,4,9");
  EXPECT_EQ(client.attributes[u"SideBarWidget margin-rect"], u"0,0,-4,0");
  // The side bar carries the opposite of the current state: "hide" while the panel is docked,
  // "dock" once it is hidden.
  EXPECT_EQ(client.attributes[u"SideBarWidget onMouseDown"], u"Panel.ShowChanged({'show':'hide'})");
  // Size, splitter, side bar and visibility all change, yet the window is laid out once for the
  // whole request.
  EXPECT_EQ(client.relayouts, 1);
  EXPECT_EQ(Setting(u"client.PanelWidget-ShowInDock"), u"true");
  EXPECT_EQ(Setting(u"client.PanelWidget-Docked"), u"true");
  EXPECT_EQ(panel->hostWindowId(), u"MainWindow");

  // With toggle off the same request leaves a docked panel docked; the state stays at 3.
  Fire(u"Panel.ShowChanged({'show':'dock','toggle':'false'})");
  EXPECT_EQ(states.back(), u"3 bookmark");
  Fire(u"Panel.ShowChanged({'show':'dock'})");
  EXPECT_EQ(states.back(), u"1 bookmark");
  EXPECT_FALSE(client.visible[u"PanelWidget"]);
  EXPECT_EQ(client.attributes[u"SideBarWidget onMouseDown"], u"Panel.ShowChanged({'show':'dock'})");
  EXPECT_EQ(Setting(u"client.PanelWidget-ShowInDock"), u"false");
  // Hiding clears ShowInDock but leaves Docked set. The one says whether the panel is shown, the
  // other which form it takes when it comes back.
  EXPECT_EQ(Setting(u"client.PanelWidget-Docked"), u"true");
  EXPECT_EQ(panel->hostWindowId(), u"");
}

TEST_F(PanelWidgetTest, StartsDockedFromTheSavedStateAndARequestWithoutShowHidesAndUndocks) {
  // Must be written before Make, since the panel takes its starting state from it.
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  Make();
  EXPECT_EQ(panel->GetDisplayMode(), panel::kPanelDocked);
  EXPECT_TRUE(client.visible[u"PanelWidget"]);
  EXPECT_EQ(client.relayouts, 0);  // the first layout is still to come
  // Leaving out "show" differs from 'hide': both flags are cleared, so the panel also forgets that
  // it was docked.
  Fire(u"Panel.ShowChanged");
  EXPECT_EQ(panel->GetDisplayMode(), panel::kPanelHidden);
  EXPECT_EQ(Setting(u"client.PanelWidget-Docked"), u"false");
  EXPECT_EQ(Setting(u"client.PanelWidget-ShowInDock"), u"false");
}

TEST_F(PanelWidgetTest, PopupOpensAtItsAnchorAndClosingTheMenuHidesItKeepingTheDockedFlag) {
  // Docked alone, without ShowInDock: the panel's form is remembered but it is not asked to show
  // at the start.
  properties->SetValue(u"client.PanelWidget-Docked", u"true");
  Make();
  anchor = u"BookmarkBarPanelButton";
  Fire(u"Panel.ShowChanged({'show':'auto'})");
  EXPECT_EQ(panel->GetDisplayMode(), panel::kPanelDocked);  // "auto" keeps the docked flag
  // Going from docked to popup moves the panel: its place in the main window is hidden and a menu
  // is opened at the anchor in its stead.
  Fire(u"Panel.ShowChanged({'show':'popup'})");
  ASSERT_EQ(panel->GetDisplayMode(), panel::kPanelPopup);
  ASSERT_EQ(menuOpens.size(), 1u);
  std::map<std::u16string, std::u16string> open = menuOpens.back();
  EXPECT_EQ(open[u"id"], anchor);
  EXPECT_EQ(open[u"menu-id"], u"panel-popup");
  EXPECT_EQ(open[u"menu-owner-id"], anchor);
  EXPECT_EQ(open[u"menu-pos"], u"bottom");
  EXPECT_EQ(open[u"menu-shadow"], u"true");
  EXPECT_EQ(open[u"offset-x"], u"-2");
  EXPECT_EQ(open[u"offset-y"], u"0");
  EXPECT_FALSE(client.visible[u"PanelWidget"]);
  EXPECT_EQ(panel->hostWindowId(), u"panel-popup");

  // The id tells the panel which menu closed. It has to match the popup's own, "panel-popup",
  // which hostWindowId returned above.
  Fire(u"XmlWidgetPopup.MenuClosed", {{u"id", u"panel-popup"}});
  EXPECT_EQ(panel->GetDisplayMode(), panel::kPanelHidden);
  EXPECT_EQ(Setting(u"client.PanelWidget-Docked"), u"false");  // "popup" undocked it

  // With nobody answering as anchor and the left side asked for, the menu hangs to the right of
  // Mainbar, is owned by the side bar, and has neither shadow nor offsets.
  anchor.clear();
  Fire(u"Panel.ShowChanged({'show':'popup-leftside'})");
  ASSERT_EQ(menuOpens.size(), 2u);
  open = menuOpens.back();
  EXPECT_EQ(open[u"id"], u"Mainbar");
  EXPECT_EQ(open[u"menu-owner-id"], u"SideBarWidget");
  EXPECT_EQ(open[u"menu-pos"], u"right");
  EXPECT_EQ(open[u"menu-noshadow"], u"true");
  // count() is used because reading a missing key with [] would give an empty text and hide the
  // difference between empty and absent.
  EXPECT_EQ(open.count(u"offset-x"), 0u);
  EXPECT_EQ(open.count(u"offset-y"), 0u);
}

TEST_F(PanelWidgetTest, PopupWithoutAStoredHeightReachesDownThePageAreaInsteadOfShowingItsHeadAlone) {
  // No main window here: the page area measures nothing, so the popup takes its least height.
  for (const auto& [stored, size] : {std::pair<const char16_t*, const char16_t*>{u"0", u"240,200"},
                                     {u"-5", u"240,200"},
                                     {u"400", u"240,400"}}) {
    // Names the failing height in the output. Copying char16_t to char one by one is enough, as
    // these texts are plain ASCII.
    SCOPED_TRACE(std::string(stored, stored + std::char_traits<char16_t>::length(stored)));
    // Each round overrides the default height of 400. Zero and -5 both count as no height and give
    // 200, while 400 is taken as it is; the width stays 240 throughout.
    properties->SetValue(u"client.PanelWidget-Height", stored);
    Make();
    Fire(u"Panel.ShowChanged({'show':'popup'})");
    ASSERT_EQ(panel->GetDisplayMode(), panel::kPanelPopup);
    ComPtr<YzIXmlDocument> layout = Build(false);
    EXPECT_EQ(Attr(layout.Get(), u"PanelWidget", u"size"), size);
    // Each round needs a panel that has read the new height, so the old one is ended before the
    // next Make.
    panel->Terminate();
    panel.Reset();
  }
}

TEST_F(PanelWidgetTest, FileOrganiserPopupAttachesTheSubPanelAndItsToolBarRightOfTheLabelTree) {
  // This mode is what brings in the sub-panel; the other popup tests leave it unset and get the
  // panel alone.
  properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
  Default(u"client.SubPanelWidget-Width", u"180");
  Make();
  Fire(u"Panel.ShowChanged({'show':'popup'})");
  ASSERT_EQ(panel->layoutType(), panel::kLayoutPopupWithSubPanel);
  // The two widths add up: 240 for the panel and 180 for the sub-panel make 420.
  EXPECT_EQ(client.attributes[u"PanelWidget size"], u"420,-1");
  ComPtr<YzIXmlDocument> layout = Build(false);
  EXPECT_EQ(Attr(layout.Get(), u"PanelWidget-Main", u"class"), u"PanelMainFloating");
  EXPECT_EQ(Attr(layout.Get(), u"PanelMainPanel", u"padding-rect"), u"8,2,7,8");
  EXPECT_EQ(Attr(layout.Get(), u"PanelWidget-Sub", u"class"), u"PanelSubFloating");
  EXPECT_EQ(Attr(layout.Get(), u"PanelWidget-Sub", u"weight"), u"180,1");
  EXPECT_EQ(Attr(layout.Get(), u"PanelSubPanel", u"padding-rect"), u"0,2,7,8");
  // The head's tool bar row: the label tree's bar as wide as the panel, the sub-panel's after it.
  EXPECT_EQ(Attr(layout.Get(), u"OmbrixFSToolbar", u"padding-rect"), u"0,0,6,0");
  // The head's row is split like the body below it, 240 for the tree's bar and 180 for the
  // sub-panel's, so each bar sits over its own part.
  EXPECT_EQ(Attr(layout.Get(), u"OmbrixFSToolbar", u"max-size"), u"240,9999");
  EXPECT_EQ(Attr(layout.Get(), u"toolbar-r", u"weight"), u"180,1");
  EXPECT_EQ(Attr(layout.Get(), u"SubPanelToolbar-R", u"size"), u"-1,29");
}

TEST_F(PanelWidgetTest, DockedSubPanelPopupOpensBesideThePanelAndItsClosingCommitsTheRibbonMarks) {
  properties->SetValue(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  Make();
  // This store is not part of the fixture and outlives it. The mark is put in before the popup
  // opens to see when a commit is tried, and is taken out again at the end so that later tests
  // start without it.
  bookmark_bar::PendingFavorites()[u"{A0000000-0000-0000-0000-000000000001}"] = true;
  ASSERT_EQ(panel->SetLayoutType(panel::kLayoutSubPanelPopup), S_OK);
  // SetLayoutType is called directly and not through Fire, so the messages it may have posted have
  // to be pumped by hand.
  tw::testing::PumpMessages();
  // The splitter is hidden while the sub-panel is open beside the docked panel, and returns when
  // the popup closes.
  EXPECT_FALSE(client.visible[u"PanelSplitter"]);
  ASSERT_FALSE(menuOpens.empty());
  std::map<std::u16string, std::u16string> open = menuOpens.back();
  EXPECT_EQ(open[u"menu-id"], u"subpanel-popup");
  EXPECT_EQ(open[u"id"], u"PanelWidget");
  EXPECT_EQ(open[u"menu-pos"], u"right");
  EXPECT_EQ(open[u"offset-x"], u"-5");
  // Opening the popup alone must not commit or drop the mark.
  EXPECT_EQ(bookmark_bar::PendingFavorites().size(), 1u);
  // The popup's head: the tool bar at the left, the panel's buttons after it.
  ComPtr<YzIXmlDocument> content;
  ASSERT_EQ(panel::SubPanelPopupWidget::Make(panel)->GetElement(content.Put()), S_OK);
  ComPtr<YzIXmlElement> row = widget_access::FindElement(content.Get(), u"subpane-toobar-layout");
  ASSERT_TRUE(row);
  ComPtr<YzIXmlElement> first;
  // The order in the row is the point: child 0 has to be the tool bar, with the system buttons
  // behind it.
  row->GetChild(0, first.Put());
  EXPECT_EQ(widget_access::OwnTextByName(first.Get(), u"id", u""), u"SubPanelToolbar-R");
  // The bar builds its buttons for the width it gets: the buttons' spacer leaves it the room.
  EXPECT_EQ(Attr(content.Get(), u"PanelSystemButton-sp", u"weight"), u"0,1");
  EXPECT_EQ(Attr(content.Get(), u"PanelSystemButton-hide", u"factory-id"), u"PanelButton");

  // Closing the sub-panel's menu changes the layout type back to single; the docked panel itself
  // stays, unlike when its own popup closes.
  Fire(u"XmlWidgetPopup.MenuClosed", {{u"id", u"subpanel-popup"}});
  EXPECT_EQ(panel->layoutType(), panel::kLayoutSingle);
  EXPECT_TRUE(client.visible[u"PanelSplitter"]);
  // The closing commits the marks; with no store here to take them they wait for the next commit.
  EXPECT_EQ(bookmark_bar::PendingFavorites().size(), 1u);
  // Needed for the tests that follow, as the mark is still waiting here.
  bookmark_bar::PendingFavorites().clear();
}

TEST_F(PanelWidgetTest, ARowIconShownWhileThePointerRestsOnTheRowIsDrawnAgain) {
  Make();
  label_tests::HostWidget popup;
  ASSERT_EQ(xml->CreateDocument(u"<layout><item id='Row-label-ic'/></layout>", popup.document.Put()), S_OK);
  // Registered by a bare pointer to a local object, so it has to be unregistered before this test
  // returns.
  widgets->Register(u"subpanel-popup", static_cast<YzIWidget*>(&popup));
  // Shared with the handler, which stays registered until the fixture is destroyed, after this
  // test's locals are gone.
  auto redrawn = std::make_shared<std::vector<std::u16string>>();
  Listen(u"XmlWidget.Update", [redrawn](YzIEvent* event) { redrawn->push_back(tab::EventParameter(event, u"target-id")); });
  // The item starts without a src-id. Changing the attribute alone would not repaint it, so the
  // call must also fire an update for that very item, and just one.
  panel::PanelLabelHost(*panel.Get()).SetElementSource(u"subpanel-popup", u"Row-label-ic", u"skin://widget/Panel/AddLabel.png");
  EXPECT_EQ(Attr(popup.document.Get(), u"Row-label-ic", u"src-id"), u"skin://widget/Panel/AddLabel.png");
  EXPECT_EQ(*redrawn, std::vector<std::u16string>{u"Row-label-ic"});
  widgets->Unregister(u"subpanel-popup");
}

TEST_F(PanelWidgetTest, ATabButtonsPressGivesUpTheCaptureSoThatClicksReachTheNewTab) {
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  Make();
  // SetCapture works on a window of the calling thread, so a real window is needed here; the
  // made-up handles of the fixture's fakes would not do.
  tw::testing::TestWindow pressed;
  SetCapture(pressed.hwnd());
  ASSERT_EQ(GetCapture(), pressed.hwnd());
  // Nothing sends a button release here, so the capture can only be gone because selecting the tab
  // gave it up.
  Fire(u"PanelTab.SelectTab", {{u"tab-id", kHistory}});
  EXPECT_EQ(panel->activeTab(), kHistory);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PanelWidgetTest, FeedReaderTabShowsDockedEvenWhenAPopupIsAsked) {
  Default(u"client.PanelWidget-Tab3", kFeed);
  Make();
  // The type picks the tab and overrules the form: the state is 3, docked, and no menu is asked
  // for, although the request says popup.
  Fire(u"Panel.ShowChanged({'show':'popup','type':'feedreader'})");
  EXPECT_EQ(panel->activeTab(), kFeed);
  EXPECT_EQ(states.back(), u"3 feedreader");
  EXPECT_TRUE(menuOpens.empty());
  ComPtr<YzIXmlDocument> layout = Build(true);
  EXPECT_EQ(Attr(layout.Get(), u"PanelWidget-Head", u"class"), u"PanelHeadDoking-HLR");
  EXPECT_EQ(Attr(layout.Get(), u"PanelWidget-Head", u"size"), u"-1,25");
  // A tab that cannot be shown as a popup gets no float button; the hide button stays.
  EXPECT_EQ(Attr(layout.Get(), u"PanelSystemButton-float", u"id"), u"<no element>");
  EXPECT_EQ(Attr(layout.Get(), u"PanelSystemButton-hide", u"factory-id"), u"PanelButton");
}

TEST_F(PanelWidgetTest, UnreadableWidthStopsTheDisplayBeforeItsStateIsAnnounced) {
  // Text that is no number, put in the default layer where no user value covers it.
  Default(u"client.PanelWidget-Width", u"wide");
  Make();
  Fire(u"Panel.ShowChanged({'show':'dock'})");
  EXPECT_TRUE(states.empty());
  // Checked with count(), since [] would add the id and look the same as a panel that was hidden
  // on purpose.
  EXPECT_EQ(client.visible.count(u"PanelWidget"), 0u);
  // The docked flag is saved before the width is read, so it is set even though the display stops
  // there.
  EXPECT_EQ(Setting(u"client.PanelWidget-Docked"), u"true");
}

TEST_F(PanelWidgetTest, TabButtonsFollowTheConfiguredKeysWithGapsAndOnlyTheFirst98) {
  // Leaves Tab2 without a default and so makes a gap in the numbering.
  properties->SetValue2(u"client.PanelWidget-Tab2", u"");
  properties->RemoveValue2(u"client.PanelWidget-Tab2");
  Default(u"client.PanelWidget-Tab3", kHistory);
  // One past the last number that is read, so this tab must not turn up.
  Default(u"client.PanelWidget-Tab99", kFeed);
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  Make();
  // Buttons are numbered by place in this list, not by setting: Tab3 moves up to index 1 and
  // becomes PanelTab1.
  EXPECT_EQ(panel->tabIds(), (std::vector<std::u16string>{kBookmark, kHistory}));
  // Announcing the data a second time must rebuild the list and not append to it; a doubled list
  // would show up as PanelTab2 below.
  Fire(u"Panel.DataLoaded");
  ComPtr<YzIXmlDocument> layout = Build(true);
  EXPECT_EQ(built, S_OK);
  EXPECT_EQ(Attr(layout.Get(), u"PanelTab0", u"class"), u"Panel-BookmarkButtonA");
  // The active tab's button has the class ending in A and no press action, so pressing it cannot
  // select the tab again.
  EXPECT_EQ(Attr(layout.Get(), u"PanelTab0", u"onMouseDown"), u"<none>");
  EXPECT_EQ(Attr(layout.Get(), u"PanelTab1", u"class"), u"Panel-HistoryButton");
  EXPECT_EQ(Attr(layout.Get(), u"PanelTab1", u"onMouseDown"), u"PanelTab.SelectTab({'tab-id':'" + std::u16string(kHistory) + u"'})");
  EXPECT_EQ(Attr(layout.Get(), u"PanelTab2", u"id"), u"<no element>");
  EXPECT_EQ(Attr(layout.Get(), u"PanelSystemButton-float", u"onMouseUp"), u"Panel.RequestPopup({'show':'popup'})");
  EXPECT_EQ(Attr(layout.Get(), u"PanelSystemButton-hide", u"onMouseUp"), u"Panel.ShowChanged({'show':'hide'})");
  EXPECT_EQ(Attr(layout.Get(), u"BookmarkToolBarNoSync", u"class"), u"Panel-toolbar");
  // The content element's id is the tab's id, and its widget-id leads to the window registered
  // under the same name.
  EXPECT_EQ(Attr(layout.Get(), kBookmark, u"widget-id"), kBookmark);
  EXPECT_EQ(Attr(layout.Get(), kBookmark, u"type"), u"WindowWidget");
  EXPECT_EQ(Attr(layout.Get(), kBookmark, u"margin-rect"), u"5,1,6,5");
}

TEST_F(PanelWidgetTest, LayoutIsBuiltOnlyInTheWindowThatShowsThePanel) {
  Make();
  // While the panel is hidden no window is its host: the element gets its class but no head, tabs
  // or content.
  ComPtr<YzIXmlDocument> hidden = Build(true);
  EXPECT_EQ(Attr(hidden.Get(), u"PanelWidget", u"class"), u"Panel");
  EXPECT_EQ(Attr(hidden.Get(), u"PanelWidget-Head", u"id"), u"<no element>");
  Fire(u"Panel.ShowChanged({'show':'popup','type':'history'})");
  ComPtr<YzIXmlDocument> inMain = Build(true);
  // S_FALSE says the build was skipped, not that it failed: the popup is the host now, and the
  // main window must not get a second copy.
  EXPECT_EQ(built, S_FALSE);
  EXPECT_EQ(Attr(inMain.Get(), u"PanelWidget-Head", u"id"), u"<no element>");
  ComPtr<YzIXmlDocument> inPopup = Build(false);
  EXPECT_EQ(Attr(inPopup.Get(), u"PanelWidget", u"nctype"), u"resize");
  EXPECT_EQ(Attr(inPopup.Get(), u"PanelSystemButton-dock", u"class"), u"Panel-dock-button");
  EXPECT_EQ(Attr(inPopup.Get(), u"HistoryPanelToolBar", u"class"), u"Panel-toolbar");
  // The margins depend on the host: 6,1,5,7 in the popup against 5,1,6,5 when docked.
  EXPECT_EQ(Attr(inPopup.Get(), kHistory, u"margin-rect"), u"6,1,5,7");
  EXPECT_EQ(Attr(inPopup.Get(), u"PanelWidget-Main", u"onMouseUp"), u"XmlWidget.MenuHideDelay({'delay-time':'1'})");
}

TEST_F(PanelWidgetTest, MissingPluginTabIsReportedOncePerProcess) {
  // Has to exist before the panel meets the missing tab, or a real message box would open and wait
  // for someone to close it.
  tw::testing::ScriptedBoxes boxes;
  // Keep this id to this test. It is reported a single time, so another test that used it first
  // would leave no box to find here.
  const std::u16string plugin = u"{0A0B0C0D-0000-0000-0000-000000000001}";
  Default(u"client.PanelWidget-Tab3", plugin);
  properties->SetValue(u"client.PanelWidget-LastTab", plugin.c_str());
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  Make();
  Fire(u"Panel.DataLoaded");
  ComPtr<YzIXmlDocument> first = Build(true);
  Build(true);
  // The tab stays active though it has no window; it only loses its button.
  EXPECT_EQ(panel->activeTab(), plugin);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, u"PanelWidget::UpdateLayoutXml");
  EXPECT_EQ(boxes.shown()[0].text, u"Widget is not found !!GUID: " + plugin + u"\n");
  EXPECT_EQ(Attr(first.Get(), u"PanelTab2", u"id"), u"<no element>");  // no window, no button
}

TEST_F(PanelWidgetTest, SelectingTheCurrentTabStillSavesItAndAnnouncesTheState) {
  Make();
  Fire(u"Panel.DataLoaded");
  // LastTab's default is the bookmark tab as well, so a save would go unnoticed in the value in
  // effect. With the user value removed, UserSetting shows whether the selection wrote it.
  properties->RemoveValue(u"client.PanelWidget-LastTab");
  states.clear();
  Fire(u"PanelTab.SelectTab", {{u"tab-id", kBookmark}});
  EXPECT_EQ(UserSetting(u"client.PanelWidget-LastTab"), kBookmark);
  // Exactly one announcement, with mode 1: selecting a tab does not show a hidden panel.
  EXPECT_EQ(states, (std::vector<std::u16string>{u"1 bookmark"}));
  Fire(u"PanelTab.SelectTab", {{u"tab-id", kHistory}});
  EXPECT_EQ(Setting(u"client.PanelWidget-LastTab"), kHistory);
  EXPECT_EQ(states.back(), u"1 history");
}

TEST_F(PanelWidgetTest, DataLoadedFallsBackToTheFirstTabOrToNone) {
  // A saved tab that is no longer among the configured ones gives way to the first one, here the
  // bookmark tab.
  properties->SetValue(u"client.PanelWidget-LastTab", u"{not-configured}");
  properties->SetValue(u"panel.{B2C321AB-FB63-45a8-BC38-587EEBDEF4A4}-name", u"History");
  Make();
  Fire(u"Panel.DataLoaded");
  EXPECT_EQ(panel->activeTab(), kBookmark);
  EXPECT_EQ(panel->TabName(kHistory), u"History");
  // Only the history tab was given a name setting; without one a tab still has some name to show.
  EXPECT_FALSE(panel->TabName(kBookmark).empty());
  // Ended before the tabs are taken away, so that the next Make has a single panel listening for
  // the events.
  panel->Terminate();
  properties->RemoveValue2(u"client.PanelWidget-Tab1");
  properties->RemoveValue2(u"client.PanelWidget-Tab2");
  Make();
  Fire(u"Panel.DataLoaded");
  EXPECT_EQ(panel->activeTab(), u"");
}

TEST_F(PanelWidgetTest, ResizingSavesTheWidthAsDecimalTextThatReadsBackWhole) {
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  Make();
  Fire(u"PanelWidget.OnSize", {{u"size", u"240,600"}});
  // 240 equals the current width, so nothing is written and the user layer stays empty.
  EXPECT_EQ(UserSetting(u"client.PanelWidget-Width"), u"<none>");  // unchanged
  Fire(u"PanelWidget.OnSize", {{u"size", u"301,600"}});
  // Saved with six decimals. The steps below hide and dock the panel again to show that this text
  // comes back as 301 and is not cut or misread.
  EXPECT_EQ(Setting(u"client.PanelWidget-Width"), u"301.000000");
  EXPECT_EQ(Setting(u"client.PanelWidget-Height"), u"400");  // docked: the height is the popup's
  Fire(u"Panel.ShowChanged({'show':'hide'})");
  Fire(u"Panel.ShowChanged({'show':'dock'})");
  EXPECT_EQ(client.attributes[u"PanelWidget size"], u"301,-1");
}

TEST_F(PanelWidgetTest, PanelButtonHidesAShownBookmarkOrHistoryPanelElseShowsIt) {
  Make();
  std::vector<std::u16string> asked;
  // Added after Make, so only the requests that the button causes are recorded.
  Listen(u"Panel.ShowChanged", [&](YzIEvent* event) { asked.push_back(tab::EventParameter(event, u"show")); });
  // The button asks for "auto" while the panel is hidden. No docked flag is set here, so that ends
  // as a popup; with the flag set it would dock, as in the anchor test.
  Fire(u"PanelBookmarkButton.Click");
  EXPECT_EQ(panel->GetDisplayMode(), panel::kPanelPopup);
  Fire(u"PanelBookmarkButton.Click");
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"auto", u"hide"}));
  EXPECT_EQ(panel->GetDisplayMode(), panel::kPanelHidden);
}

TEST_F(PanelWidgetTest, FolderExpansionAndSortConditionReadTheirSettings) {
  Make();
  EXPECT_TRUE(panel->IsSortApplied());  // no key: sorted
  properties->SetValue(u"client.FolderBookmark-SortType", u"none");
  EXPECT_FALSE(panel->IsSortApplied());
  // Same key as the one that holds the folder's state, but in the default layer.
  Default(u"client.BookmarkTreeWidget-{F1}", u"1");
  EXPECT_FALSE(panel->IsFolderExpanded(u"{F1}"));  // the defaults do not count
  panel->SetFolderExpanded(u"{F1}", true);
  EXPECT_TRUE(panel->IsFolderExpanded(u"{F1}"));
  panel->SetFolderExpanded(u"{F1}", false);
  EXPECT_FALSE(panel->IsFolderExpanded(u"{F1}"));
  EXPECT_FALSE(panel->IsFolderExpanded(u""));
}

TEST_F(PanelWidgetTest, PluginRegistersThePanelUnderBothFactoryNames) {
  // Creating the plug-in is enough to register its widgets. The fixture's own panel stays empty in
  // this test, which the destructor allows for.
  auto plugin = panel::PanelWidgetPlugin::Make();
  UnknownPtr main, popup, sub;
  ASSERT_EQ(widgets->Find(u"PanelWidget", main.Put()), S_OK);
  ASSERT_EQ(widgets->Find(u"PanelPopupWidget", popup.Put()), S_OK);
  // Both names lead to one object, so the main window and the popup share the panel's state and it
  // can move between them.
  EXPECT_EQ(main.Get(), popup.Get());
  EXPECT_EQ(widgets->Find(u"SubPanelPopupWidget", sub.Put()), S_OK);
  StringPtr guid;
  ASSERT_EQ(plugin->GetGUID(guid.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(guid.Get()), u"{F1077C69-7960-4F9F-A6D9-5E51032C35BB}");
  EXPECT_EQ(plugin->GetVersion(nullptr), E_POINTER);
  widgets->Unregister(u"PanelWidget");
  widgets->Unregister(u"PanelPopupWidget");
  widgets->Unregister(u"SubPanelPopupWidget");
}

// Present by name only: both methods fail, so nothing can be learned from it beyond that it is
// there.
class FakeRecoveryManager final : public tw::UncountedComObject<YzIPlugin> {
 public:
  STDMETHODIMP GetGUID(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetVersion(YzIString**) override { return E_NOTIMPL; }
};

TEST_F(PanelWidgetTest, ThePanelsActionsReachTheActionPluginAndTheBookmarkEditorRunsByName) {
  // The registry as the program has it: a plug-in, not a core service.
  ComPtr<core_library::testing::FakeActionManager> registry = core_library::testing::FakeActionManager::Make();
  // Must be added before Make, since the panel registers its actions while starting.
  plugins.Add("ActionManager", static_cast<YzIActionManager*>(registry.Get()));
  FakeRecoveryManager recovery;
  plugins.Add("RecoveryManager", static_cast<YzIPlugin*>(&recovery));
  int editors = 0;
  Listen(u"BookmarkEditor.Active", [&](YzIEvent*) { ++editors; });
  Make();
  std::vector<std::u16string> names;
  for (const auto& [name, action] : registry->actions) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"BookmarkEditor", u"SetFocusPanelSeach", u"ShowPanel", u"ShowPanelSeach"}));
  // The test pumps no messages after this call, so the editor's event has to be fired within it
  // for the count below to be 1.
  EXPECT_EQ(registry->ExecuteAction(u"BookmarkEditor", nullptr), S_OK);
  EXPECT_EQ(editors, 1);
  // The fixture's destructor terminates the panel once more, so Terminate has to bear a second
  // call.
  panel->Terminate();
  EXPECT_TRUE(registry->actions.empty()) << "the panel's actions outlive it";
  // The recovery manager is a local object that was added by bare pointer, so it must leave the
  // list before the test returns.
  plugins.Remove("RecoveryManager");
  plugins.Remove("ActionManager");
}

TEST_F(PanelWidgetTest, ATabsToolBarSizedWithoutItemsBuildsThePanelAgainOncePerWidth) {
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  Make();
  std::vector<std::u16string> updated;
  // Added after Make, so updates fired while the panel starts are not counted.
  Listen(u"XmlWidget.Update", [&](YzIEvent* event) { updated.push_back(tab::EventParameter(event, u"target-id")); });
  const std::pair<const char16_t*, const char16_t*> sizes[] = {
      {u"HistoryPanelToolBar", u"0,0"},     // laid out before the panel has a width
      {u"HistoryPanelToolBar", u"230,0"},   // its width, no items yet: built again
      {u"HistoryPanelToolBar", u"230,0"},   // nothing fits at that width: not again
      {u"HistoryPanelToolBar", u"230,24"},  // with its items
      {u"BookmarkBarWidget", u"600,0"},     // not the panel's
      {u"BookmarkToolBarNoSync", u"230,0"},
  };
  // Only two of the six sizes cause an update: the first 230,0 of the history bar, and the last
  // row. The width already tried for the history bar does not hold back the bookmark bar.
  for (const auto& [bar, size] : sizes) Fire(u"BasicToolBar.OnSize", {{u"id", bar}, {u"size", size}});
  EXPECT_EQ(updated, (std::vector<std::u16string>{u"PanelWidget", u"PanelWidget"}));
}

// The shown tab, as the tab controller answers for it.
class OneTab final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  class Tab final : public tw::UncountedComObject<core_library::testing::NullTab> {
   public:
    // Only the id is answered here; everything else comes from the base class.
    STDMETHODIMP GetId(YzIString** id) override { return *id = YziString::FromStdString(u"{7AB0}"), S_OK; }
  };
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = &tab_;
    // COM's rule for out pointers: the caller gets a reference of its own to release.
    tab_.AddRef();
    return S_OK;
  }

 private:
  // Lives inside the manager, so a tab pointer is good only as long as the manager is.
  Tab tab_;
};

TEST_F(PanelWidgetTest, PluginAnswersTheMenusAddBookmarkEntryAndAsksBeforeClearingAllHistory) {
  OneTab tabs;
  plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs));
  auto plugin = panel::PanelWidgetPlugin::Make();
  std::vector<std::map<std::u16string, std::u16string>> dialogs;
  int cleared = 0;
  Listen(u"BookmarkStatusItem.OpenBookmarkDialog", [&](YzIEvent* event) { dialogs.push_back(Parameters(event)); });
  Listen(u"HistoryManager.RemoveHistory", [&](YzIEvent*) { ++cleared; });

  // No panel is made here, so the plug-in itself answers. It adds the active tab's id and passes
  // the given parameter on unchanged.
  Fire(u"Panel.OpenBookmarkDialog", {{u"ombrixfs-dialog", u"false"}});
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0][u"tab-id"], u"{7AB0}");
  EXPECT_EQ(dialogs[0][u"ombrixfs-dialog"], u"false");

  tw::testing::ScriptedBoxes boxes;
  // Sets the answer for the box that the next request opens.
  boxes.Press(IDCANCEL);
  Fire(u"PanelWidget.RemoveHistory");
  EXPECT_EQ(cleared, 0) << "cleared though the user said no";
  boxes.Press(IDOK);
  Fire(u"PanelWidget.RemoveHistory");
  EXPECT_EQ(cleared, 1);
  // Both requests asked first; the second did not rely on an earlier answer.
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[1].caption, u"履歴の消去");

  // With the plug-in gone the same request must reach nobody, so the number of dialogs stays at 1.
  plugin.Reset();  // the requests go with the plug-in
  Fire(u"Panel.OpenBookmarkDialog");
  EXPECT_EQ(dialogs.size(), 1u);
  widgets->Unregister(u"PanelWidget");
  widgets->Unregister(u"PanelPopupWidget");
  widgets->Unregister(u"SubPanelPopupWidget");
  // The tab manager is a local object, so it is taken out before it goes.
  plugins.Remove("TabManager");
}

TEST(AutoShowRestTest, PointerMustRestForCheckTimeLessFourHundredWithFivePixelsOfJitter) {
  struct Case {
    long long checkTime;
    int dx;             // the move of the second run
    DWORD secondAfter;  // ms after the first still run
    // Expected from the first still look when checkTime is 400 or less, from the second one
    // otherwise.
    bool rested;
  } cases[] = {
      {400, 0, 0, true},  {300, 0, 0, true},   {900, 0, 499, false},
      {900, 0, 500, true}, {900, 5, 500, true}, {900, 6, 500, false},
  };
  for (const Case& c : cases) {
    AutoShowRest rest;
    // The wait is checkTime less 400: 900 gives 500, and 400 gives 0. 300 must give 0 too; as an
    // unsigned DWORD, -100 would wrap round to a wait of weeks.
    const DWORD wait = AutoShowRest::RestFor(c.checkTime);
    EXPECT_FALSE(rest.Rested({10, 100}, 1000, wait));  // the first look is a move
    const bool first = rest.Rested({10, 100}, 1100, wait);
    // Time counts from the first still look at 1100, not from the move at 1000. With a wait of
    // 500, 1599 is one short although 599 ms have passed since the move, and 1600 is enough. A
    // shift of 5 pixels still counts as resting, 6 is a new move.
    const bool second = rest.Rested({10 + c.dx, 100}, 1100 + c.secondAfter, wait);
    EXPECT_EQ(c.checkTime <= 400 ? first : second, c.rested) << c.checkTime << " " << c.dx << " " << c.secondAfter;
  }
}

}  // namespace
