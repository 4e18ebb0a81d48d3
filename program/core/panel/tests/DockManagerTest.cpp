/*
 * Runs the dock manager on the real event, task, widget, XML, storage and property services, with
 * fakes for the extensions and for the legacy dock helper. Adding a dock makes the manager fire an
 * event at the helper, which puts the dock's initial state into the global storage and answers
 * with its key. Events of the client then make the manager load or save its layout. The tests read
 * the outcome through the manager's getters, the settings, the serialized layout of the area
 * widgets, and two logs of the helper's calls and the announced changes.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DockAreaWidget.h"
#include "DockManager.h"
#include "EventService.h"
#include "GlobalStorageService.h"
#include "PropertyService.h"
#include "TabModelSupport.h"
#include "TaskService.h"
#include "WidgetService.h"
#include "XmlService.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIExtensionManager.h"
#include "core_library/testing/FakeWindow.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/gdi/icon.h"
#include "platform/utf16.h"

namespace {

using panel::DockManager;
using panel::kSearchDockId;

// The loading test uses these together: the dock of the first becomes visible only when the second
// is the panel's last tab.
constexpr char16_t kPanelDock[] = u"{31C7C31C-F6EF-4753-A43A-74C610510DFA}";
constexpr char16_t kFeedTab[] = u"{57FE1EF6-04CD-4036-A532-30BF1223A7D9}";

// One installed extension: its id, its "module" JSON and whether the user has it on.
class FakeExtension final : public tw::ComObject<FakeExtension, YzIExtensionModuleInfo> {
 public:
  FakeExtension(std::u16string id, std::u16string modules) : id_(std::move(id)), modules_(std::move(modules)) {}
  // Any name but "id" is answered with the module text. An empty module text makes "module" fail,
  // so an extension without modules differs from one whose text is merely odd.
  STDMETHODIMP GetValue(LPCWSTR name, YzIString** value) override {
    const std::u16string& text = std::u16string(name) == u"id" ? id_ : modules_;
    if (std::u16string(name) == u"module" && modules_.empty()) return E_FAIL;
    *value = YziString::FromStdString(text);
    return S_OK;
  }

 private:
  std::u16string id_, modules_;
};

// Not reference counted: it lives on a test's stack and is registered by plain pointer, so the
// test has to unregister it before returning.
class FakeExtensionManager final : public tw::UncountedComObject<YzIExtensionManager> {
 public:
  struct Row {
    std::u16string id, modules;
    std::optional<bool> enabled;  // none: the state cannot be read
  };
  std::vector<Row> rows;
  // Builds fresh objects from the rows at each call. A kind other than plug-ins gets an error, so
  // a manager that asked for the wrong kind would be noticed.
  STDMETHODIMP GetExtensions(INT kind, YzIArray** extensions) override {
    auto list = YziArray::Create();
    for (const Row& row : rows) list->Add(static_cast<YzIExtensionModuleInfo*>(FakeExtension::Make(row.id, row.modules).Get()));
    *extensions = list.Detach();
    return kind == kYzExtensionPlugins ? S_OK : E_UNEXPECTED;
  }
  STDMETHODIMP Unsupported(void*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtensionEnabled(LPCWSTR, bool) override { return E_NOTIMPL; }
  // Fails for an unknown id and also for a row without a state. The second case lets a test play
  // an extension that is listed but can't be judged on or off.
  STDMETHODIMP IsExtensionEnabled(LPCWSTR id, bool* enabled) override {
    for (const Row& row : rows)
      if (row.id == id && row.enabled) return *enabled = *row.enabled, S_OK;
    return E_FAIL;
  }
};

// The services a dock manager meets, with the legacy host's dock helper played by the test: it
// answers "GetInitDockState" with the initial state it was given for the dock.
class DockManagerTest : public ::testing::Test {
 protected:
  // The services are registered first and the manager is made last, so it finds all of them, and
  // both listeners, during its own start.
  DockManagerTest() {
    // Each Detach hands one reference to the core while the member keeps its own; the plug-in
    // service is a plain member and is passed as a pointer.
    core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
    core.Add("TaskService", ComPtr<YzITaskService>(tasks.Get()).Detach());
    core.Add("WidgetService", ComPtr<YzIWidgetService>(widgets.Get()).Detach());
    core.Add("XmlService", ComPtr<YzIXmlService>(xml.Get()).Detach());
    core.Add("GlobalStorageService", ComPtr<YzIGlobalStorageService>(storage.Get()).Detach());
    core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    // Plays the legacy helper. Every call is logged as method and dock id before it is answered,
    // so a test can also show that no call was made.
    helper = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      const std::u16string method = tab::EventParameter(event, u"method");
      invoked.push_back(method + u" " + tab::EventParameter(event, u"plugin-guid"));
      if (method != u"GetInitDockState") return S_OK;
      auto state = initial.find(tab::EventParameter(event, u"plugin-guid"));
      // A dock without a prepared state gets success but no result. The manager must take the
      // missing key as a failure, which the end of the layout test checks.
      if (state == initial.end()) return S_OK;
      ComPtr<YzIDictionary> dictionary;
      storage->GetStorage(dictionary.Put());
      auto values = YziStringDictionary::Create();
      for (const auto& [key, value] : state->second) values->SetValue(key.c_str(), value.c_str());
      // The state travels by key: the dictionary lies in the storage and the event carries only
      // its name. One key serves all docks, so a later call overwrites an earlier state.
      dictionary->SetValue(u"{state-key}", static_cast<YzIStringDictionary*>(values.Get()));
      event->AddResult(u"{state-key}");
      return S_OK;
    }));
    events->AddEventListener(u"DockManagerHelper.Invoke", helper.Get(), true);
    // Logs each change as event, timing and state, for example "SetDockIndex before 1".
    changes = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      changed.push_back(tab::EventParameter(event, u"event") + u" " + tab::EventParameter(event, u"timing") + u" " +
                        tab::EventParameter(event, u"state"));
      return S_OK;
    }));
    events->AddEventListener(u"YzDockManager.Changed", changes.Get(), true);
    manager = DockManager::Make();
    plugins.Add("DockManager", static_cast<YzIDockManager*>(manager.Get()));
  }
  // The listeners hold a pointer to this fixture, so they are taken off first. Terminate comes
  // while all services still exist, since the members go only after this body.
  ~DockManagerTest() override {
    events->RemoveEventListener(u"DockManagerHelper.Invoke", helper.Get());
    events->RemoveEventListener(u"YzDockManager.Changed", changes.Get());
    plugins.Remove("DockManager");
    manager->Terminate();
  }

  // Plays a client event such as "Client.Loaded" or "Client.Closing", with the timing "before".
  void Fire(LPCWSTR name) {
    auto parameters = tab::MakeParameters({{u"timing", u"before"}});
    tab::FireNow(name, parameters.Get());
  }
  std::u16string Setting(LPCWSTR key) {
    StringPtr value;
    if (FAILED(properties->GetValue(key, value.Put()))) return u"<none>";
    return tab::TextOf(value.Get());
  }
  // The order matters to the tests: it is the order of the docks within the area, which
  // SetDockIndex changes.
  std::vector<std::u16string> Docks(INT area) {
    ComPtr<YzIStringArray> ids;
    manager->GetDocks(area, ids.Put());
    std::vector<std::u16string> all;
    VisitStringArray(ids.Get(), [&](const CStringW& id) { all.emplace_back(id.GetString()); });
    return all;
  }
  // The area widget's layout as its serialized text.
  std::u16string Layout(LPCWSTR name) {
    // Asks the registered area widget for its document, as a host would, and turns it into text to
    // search in. The two failures give different words, which shows in a failed test which step
    // was missing.
    UnknownPtr found;
    if (FAILED(widgets->Find(name, found.Put())) || !found) return u"<no widget>";
    ComPtr<YzIXmlDocument> document;
    if (FAILED(found.As<YzIWidget>()->GetElement(document.Put())) || !document) return u"<no layout>";
    StringPtr text;
    document->Serialize(text.Put());
    return tab::TextOf(text.Get());
  }
  // The state has to be stored before AddDock, because the helper is asked during that call. For a
  // top dock the one size is its height, and 40 is the lowest height a drag may reach. The dock's
  // name is its id with ".yx" added.
  void AddTop(const std::u16string& id, const std::u16string& size, bool visible = true, bool resizable = true) {
    initial[id] = {{u"position", u"top"}, {u"visible", visible ? u"true" : u"false"}, {u"size", size},
                   {u"minsize", u"40"}, {u"resizable", resizable ? u"true" : u"false"}};
    ASSERT_EQ(manager->AddDock(id.c_str(), (id + u".yx").c_str()), S_OK);
  }

  ComPtr<EventService> events = EventService::Create();
  ComPtr<TaskService> tasks = TaskService::Create();
  ComPtr<WidgetService> widgets = WidgetService::Create();
  ComPtr<XmlService> xml = XmlService::Create();
  ComPtr<GlobalStorageService> storage = GlobalStorageService::Create();
  ComPtr<PropertyService> properties = PropertyService::Create();
  core_library::testing::TestPluginService plugins;
  // Keyed by the id the manager asks for, which is the file name for a dock that has no id.
  std::map<std::u16string, std::map<std::u16string, std::u16string>> initial;
  std::vector<std::u16string> invoked, changed;
  ComPtr<YzIEventListener> helper, changes;
  ComPtr<DockManager> manager;
  // Declared last, so it is destroyed first, before the services and the manager it refers to.
  TestServiceCore core;
};

// One extension of each sort: switched on with a dock and a tool, switched on without module text,
// switched off, and with an unreadable state.
TEST_F(DockManagerTest, LoadingSyncsTheDocksWithTheExtensionsSwitchedOnAndOff) {
  FakeExtensionManager extensions;
  extensions.rows = {
      {u"Notes", u"{\"a\":{\"type\":\"dock\",\"guid\":\"{dock-notes}\",\"name\":\"notes.yx\"},"
                 u"\"b\":{\"type\":\"tool\",\"guid\":\"{tool}\",\"name\":\"tool.yx\"}}", true},
      {u"Plain", u"", true},
      {u"Old", u"{\"a\":{\"type\":\"dock\",\"guid\":\"{dock-old}\",\"name\":\"old.yx\"}}", false},
      {u"Unknown", u"", std::nullopt},
  };
  plugins.Add("ExtensionManager", static_cast<YzIExtensionManager*>(&extensions));
  initial[u"{dock-old}"] = {{u"position", u"top"}, {u"size", u"20"}};
  // The dock of the extension that is off has to exist beforehand, or there would be nothing to
  // unload.
  ASSERT_EQ(manager->AddDock(u"{dock-old}", u"old.yx"), S_OK);
  initial[u"{dock-notes}"] = {{u"position", u"left"}, {u"size", u"150"}, {u"visible", u"true"}};
  // The extension "Plain" has no module text, so its dock is known by a name made from the
  // extension's id, "plain.yx", and has no id of its own.
  initial[u"plain.yx"] = {{u"position", u"bottom"}, {u"size", u"30"}};
  std::vector<std::u16string> loads;
  // Reads the lists while the event is being handled; afterwards they are gone from the storage.
  // Each entry is followed by a semicolon, so an empty id still shows: "{dock-notes};;" means one
  // id and then an empty one.
  auto loader = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR name, YzIEvent* event) {
    ComPtr<YzIDictionary> dictionary;
    storage->GetStorage(dictionary.Put());
    std::u16string line = name;
    for (LPCWSTR key : {u"name-key", u"guid-key"}) {
      UnknownPtr value;
      dictionary->GetValue(tab::EventParameter(event, key).c_str(), value.Put());
      auto texts = value.As<YzIStringArray>();
      line += u" [";
      if (texts) VisitStringArray(texts.Get(), [&](const CStringW& text) { line += std::u16string(text.GetString()) + u";"; });
      line += u"]";
    }
    loads.push_back(line);
    return S_OK;
  }));
  for (LPCWSTR name : {u"DockManagerHelper.LoadPlugin", u"DockManagerHelper.UnLoadPlugin"})
    events->AddEventListener(name, loader.Get(), true);
  Fire(u"Client.Loaded");
  // The listener captures locals of this test by reference, so it must not stay registered beyond
  // it.
  for (LPCWSTR name : {u"DockManagerHelper.LoadPlugin", u"DockManagerHelper.UnLoadPlugin"})
    events->RemoveEventListener(name, loader.Get());
  plugins.Remove("ExtensionManager");

  // Unloading comes before loading. The tool module isn't listed, and the extension with the
  // unreadable state is in neither list.
  EXPECT_EQ(loads, (std::vector<std::u16string>{u"DockManagerHelper.UnLoadPlugin [old.yx;] [{dock-old};]",
                                                u"DockManagerHelper.LoadPlugin [notes.yx;plain.yx;] [{dock-notes};;]"}));
  EXPECT_EQ(manager->HasDock(u"{dock-old}"), S_FALSE);
  EXPECT_EQ(Docks(kYzDockLeft), std::vector<std::u16string>{u"{dock-notes}"});
  EXPECT_EQ(Docks(kYzDockBottom), std::vector<std::u16string>{u"plain.yx"}) << "a dock without an id goes by its name";
  // The values were only lent to the helper.
  ComPtr<YzIDictionary> dictionary;
  storage->GetStorage(dictionary.Put());
  // Starts at -1, so a count that failed would not pass for an empty storage.
  INT count = -1;
  dictionary->GetCount(&count);
  EXPECT_EQ(count, 0);
}

// Follows sizes and positions from the helper's answer through the getters to the settings written
// at closing.
TEST_F(DockManagerTest, AddedDocksTakeTheHelpersStateAndClosingWritesTheirLayout) {
  AddTop(u"{dock-a}", u"120");
  AddTop(u"{dock-b}", u"30", false, false);
  initial[u"{dock-c}"] = {{u"position", u"left"}, {u"size", u"200"}, {u"visible", u"true"}};
  ASSERT_EQ(manager->AddDock(u"{dock-c}", u"c.yx"), S_OK);
  // Adding a known dock again is no error, but its new name and state are not taken over: the size
  // below is still the first one.
  EXPECT_EQ(manager->AddDock(u"{dock-a}", u"again"), S_FALSE);
  INT width = 0, height = 0;
  manager->GetDockSize(u"{dock-a}", &width, &height);
  // A top or bottom dock is given a height and leaves its width open; a left or right one is given
  // a width.
  EXPECT_EQ(width, panel::kUnconstrained);
  EXPECT_EQ(height, 120);
  manager->GetDockSize(u"{dock-c}", &width, &height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(Docks(kYzDockTop), (std::vector<std::u16string>{u"{dock-a}", u"{dock-b}"}));
  EXPECT_EQ(Docks(kYzDockLeft), std::vector<std::u16string>{u"{dock-c}"});
  // Before the client has loaded, changes are announced but the layout is not asked for.
  EXPECT_TRUE(manager->layoutSuspended());

  // A leftover entry of a dock that no longer exists. Saving has to clear it, or the next start
  // would read it again.
  properties->SetValue(u"client.DockManager-dock.right.1", u"{gone},true,1,1");
  Fire(u"Client.Closing");
  // The value is id, visible, width and height, and the key ends in the dock's place in its area,
  // counted from 1. The open direction is written as 30000, so {dock-a} with height 120 gives
  // "30000,120" and {dock-c} with width 200 gives "200,30000".
  EXPECT_EQ(Setting(u"client.DockManager-dock.top.1"), u"{dock-a},true,30000,120");
  EXPECT_EQ(Setting(u"client.DockManager-dock.top.2"), u"{dock-b},false,30000,30");
  EXPECT_EQ(Setting(u"client.DockManager-dock.left.1"), u"{dock-c},true,200,30000");
  EXPECT_EQ(Setting(u"client.DockManager-dock.right.1"), u"<none>");

  // A dock without an initial state stays as created, in no area.
  EXPECT_TRUE(FAILED(manager->AddDock(u"{no-state}", u"x")));
  EXPECT_EQ(manager->HasDock(u"{no-state}"), S_OK);
  EXPECT_EQ(manager->AddDock(u"{no-state}", u"x"), S_FALSE);
}

// All three docks start hidden, so one that is visible afterwards was made so by the settings.
TEST_F(DockManagerTest, LoadingRestoresOnlyKnownDocksAndFollowsItsRules) {
  AddTop(kSearchDockId, u"25", false);
  AddTop(kPanelDock, u"100", false);
  AddTop(u"{dock-a}", u"50", false);
  properties->SetValue(u"client.DockManager-dock.sideways.1", u"{dock-a},true,7,8");  // an unknown area word: top
  properties->SetValue(std::u16string(u"client.DockManager-dock.bottom.1").c_str(),
                       (std::u16string(kSearchDockId) + u",true,30000,99").c_str());
  // The value ends after the visible flag. Loading must accept that and leave the sizes alone,
  // hence the 100 further down.
  properties->SetValue(u"client.DockManager-dock.left.1", (std::u16string(kPanelDock) + u",true").c_str());
  // A dock nobody added must be passed over and not created from its setting.
  properties->SetValue(u"client.DockManager-dock.top.9", u"{nobody},true,1,1");
  properties->SetValue(u"client.PanelWidget-ShowInDock", u"true");
  properties->SetValue(u"client.PanelWidget-LastTab", u"{B17D5384-28A8-4825-B689-EB96E194E4B0}");
  properties->SetValue(u"client.SearchDock-TopDocking", u"false");
  // Called directly, so no extensions are synced and only the settings are at work.
  manager->LoadState();

  INT area = -1, width = 0, height = 0;
  EXPECT_EQ(manager->IsDockVisible(u"{dock-a}"), S_OK);
  manager->GetDockSize(u"{dock-a}", &width, &height);
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(7, 8));
  manager->GetDockPosition(u"{dock-a}", &area);
  EXPECT_EQ(area, kYzDockTop);
  // The search dock's height stays its own; its area follows its own setting.
  manager->GetDockSize(kSearchDockId, &width, &height);
  EXPECT_EQ(height, 25);
  EXPECT_EQ(manager->IsDockVisible(kSearchDockId), S_OK);
  manager->GetDockPosition(kSearchDockId, &area);
  EXPECT_EQ(area, kYzDockBottom);
  // The feed panel's dock shows only with the feed reader's tab; its sizes were not in the value.
  EXPECT_EQ(manager->IsDockVisible(kPanelDock), S_FALSE);
  manager->GetDockSize(kPanelDock, &width, &height);
  EXPECT_EQ(height, 100);
  manager->GetDockPosition(kPanelDock, &area);
  EXPECT_EQ(area, kYzDockLeft);
  EXPECT_EQ(manager->HasDock(u"{nobody}"), S_FALSE);

  // Only the last tab changes between the two loads, so the dock's showing now must come from it.
  properties->SetValue(u"client.PanelWidget-LastTab", kFeedTab);
  manager->LoadState();
  EXPECT_EQ(manager->IsDockVisible(kPanelDock), S_OK);
}

// S_OK is for a change made, S_FALSE for a value that already held.
TEST_F(DockManagerTest, SettersAnswerUnchangedValuesWithoutEvents) {
  AddTop(u"{dock-a}", u"120");
  AddTop(u"{dock-b}", u"20");
  // Adding the docks has filled both logs; they are emptied so that the checks see the setters'
  // doings only.
  changed.clear();
  invoked.clear();
  EXPECT_EQ(manager->SetDockSize(u"{dock-a}", panel::kUnconstrained, 120), S_FALSE);
  EXPECT_TRUE(invoked.empty());
  // An index of -1 means the last place: {dock-a} goes from 0 to 1, and 1 is also the state in
  // both announcements.
  EXPECT_EQ(manager->SetDockIndex(kYzDockTop, u"{dock-a}", -1), S_OK);
  EXPECT_EQ(Docks(kYzDockTop), (std::vector<std::u16string>{u"{dock-b}", u"{dock-a}"}));
  EXPECT_EQ(changed, (std::vector<std::u16string>{u"SetDockIndex before 1", u"SetDockIndex after 1"}));
  EXPECT_EQ(manager->SetDockIndex(kYzDockTop, u"{dock-a}", 1), S_FALSE);
  EXPECT_EQ(manager->SetDockResizable(u"{dock-a}", true), S_FALSE);
  EXPECT_EQ(manager->SetDockVisible(u"{dock-a}", 2), E_FAIL) << "no window of the dock is registered";
  EXPECT_EQ(manager->RemoveDock(u"{dock-a}"), S_OK);
  // Removing a dock that is gone is harmless and gives S_FALSE, but asking for its state is an
  // error.
  EXPECT_EQ(manager->RemoveDock(u"{dock-a}"), S_FALSE);
  EXPECT_EQ(manager->IsDockVisible(u"{dock-a}"), E_INVALIDARG);
  StringPtr id;
  EXPECT_EQ(manager->GetDockIdByName(u"{dock-b}.yx", id.Put()), S_OK);
  EXPECT_EQ(manager->GetDockIdByName(u"none", id.Put()), HRESULT_FROM_WIN32(1168));
  EXPECT_EQ(manager->AddDock(u"", u"x"), E_INVALIDARG);
  EXPECT_EQ(manager->AddDockToolBarItem(u"a", u"b", u"c", u"d"), S_FALSE);
}

// Checks the layout the area widgets build from the docks, then resizing by the splitter.
TEST_F(DockManagerTest, AreasLayOutTheirVisibleDocksWithSplittersAndDragsAreClamped) {
  core_library::testing::FakeWindow windowA(nullptr, 0), windowC(nullptr, 0);
  AddTop(u"{dock-a}", u"120");
  AddTop(u"{dock-hidden}", u"50", false);
  initial[u"{dock-c}"] = {{u"position", u"left"}, {u"size", u"200"}, {u"visible", u"true"}};
  manager->AddDock(u"{dock-c}", u"c.yx");
  // The dock's window is registered under the dock's id. It is a local of this test, so it is
  // unregistered at the end.
  widgets->Register(u"{dock-a}", static_cast<YzIWindow*>(&windowA));
  widgets->Register(u"{dock-c}", static_cast<YzIWindow*>(&windowC));

  const std::u16string top = Layout(u"DockTopWidget");
  EXPECT_NE(top.find(u"DockTopWidgetVBox"), std::u16string::npos) << tw::Utf16ToUtf8(top);
  // In the layout the open direction is -1, unlike the 30000 in the settings.
  EXPECT_NE(top.find(u"size=\"-1,120\""), std::u16string::npos) << tw::Utf16ToUtf8(top);
  EXPECT_NE(top.find(u"{dock-a}-Splitter"), std::u16string::npos);
  EXPECT_NE(top.find(u"VDockSplitterWidget"), std::u16string::npos);
  EXPECT_NE(top.find(u"size=\"-1,6\""), std::u16string::npos);
  // The quotes make the first search match the dock's own entry only, as the splitter's name
  // begins with the same id. The splitter has to come after its dock.
  EXPECT_LT(top.find(u"\"{dock-a}\""), top.find(u"{dock-a}-Splitter"));
  EXPECT_EQ(top.find(u"{dock-hidden}"), std::u16string::npos);
  const std::u16string left = Layout(u"DockLeftWidget");
  EXPECT_NE(left.find(u"size=\"200,-1\""), std::u16string::npos) << tw::Utf16ToUtf8(left);
  EXPECT_EQ(left.find(u"Splitter"), std::u16string::npos) << "a dock that is not resizable has no splitter";
  // Also fails if the area widget is missing, because Layout would then give "<no widget>", which
  // contains the word.
  EXPECT_EQ(Layout(u"DockBottomWidget").find(u"widget"), std::u16string::npos) << "no docks, no box";

  // Dragging the top dock's splitter: 30 pixels down, then 200 up against the minimum of 40.
  auto drag = [&](LPCWSTR kind, POINT at) {
    // The events carry no coordinates; the cursor itself has to be moved, since its position is
    // the only thing that tells one step from the next.
    SetCursorPos(at.x, at.y);
    auto parameters = tab::MakeParameters({{u"event", kind}, {u"drag-object", u"no-drop://{dock-a}"}, {u"drag-direction", u"down"}});
    ComPtr<YzIStringArray> results;
    tab::FireNow(u"VDockSplitter.onDragEvent", parameters.Get(), &results);
    return results;
  };
  drag(u"dragstart", {300, 300});
  EXPECT_TRUE(tab::HasResult(drag(u"dragfeedback", {300, 310}).Get(), u"cursor:move"));
  // From y 300 to 330 is 30 down, so 120 becomes 150, already during the move.
  drag(u"dragmove", {300, 330});
  INT width = 0, height = 0;
  manager->GetDockSize(u"{dock-a}", &width, &height);
  EXPECT_EQ(height, 150);
  // A new start takes the present height of 150 as its base.
  drag(u"dragstart", {300, 330});
  // From 330 to 130 would make 150 - 200 = -50, so the minimum of 40 applies. There was no move
  // before, so the end of a drag sets the size by itself.
  drag(u"dragend", {300, 130});
  manager->GetDockSize(u"{dock-a}", &width, &height);
  EXPECT_EQ(height, 40);
  widgets->Unregister(u"{dock-a}");
  widgets->Unregister(u"{dock-c}");
}

}  // namespace
