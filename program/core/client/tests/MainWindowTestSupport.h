// The main window's widget factory built in the test's own process, over the real services of
// the core (tasks, events, widgets, XML, graphics, settings, directories and skin resources)
// and the default skin of the source tree, with stand-ins for the plug-ins around it: the popup
// plug-in's menu sources, the action registry and a small tab model. Test thread only; the
// thread is the services' UI thread.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ClientWidgetFactory.h"
#include "DirectoryService.h"
#include "Event.h"
#include "EventService.h"
#include "GlobalStorageService.h"
#include "GraphicResourceService.h"
#include "GraphicsService.h"
#include "PropertyService.h"
#include "TaskService.h"
#include "WidgetService.h"
#include "XmlService.h"
#include "XmlWidgetManager.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/com/object.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace client_testing {

using Texts = std::map<std::u16string, std::u16string>;

inline std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

// A file's bytes; empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are on disk. A stream that failed to open yields no
  // characters, which gives the empty result.
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Copies a dictionary into a map that can be compared and printed. A null dictionary and an empty
// one both give an empty map, so a caller that must tell them apart has to check the pointer
// itself.
inline Texts ToTexts(YzIStringDictionary* dictionary) {
  Texts texts;
  ComPtr<YzIStringArray> keys, values;
  if (!dictionary || FAILED(dictionary->GetKeysAndValues(keys.Put(), values.Put())) || !keys || !values) return texts;
  UINT count = 0;
  keys->GetCount(&count);
  // Keys and values are two parallel arrays; the same index in both makes one pair.
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> key, value;
    keys->GetAt(i, key.Put());
    values->GetAt(i, value.Put());
    texts[GetStdStringFromInterface(key.Get(), u"")] = GetStdStringFromInterface(value.Get(), u"");
  }
  return texts;
}

// The reverse of ToTexts, used to build the parameters of events.
inline ComPtr<YzIStringDictionary> Dictionary(const Texts& texts) {
  ComPtr<YzIStringDictionary> dictionary = YziStringDictionary::Create();
  for (const auto& [key, value] : texts) dictionary->SetValue(key.c_str(), value.c_str());
  return dictionary;
}

// The popup plug-in's registry of menu sources.
class FakePopup final : public tw::ComObject<FakePopup, YzIXmlWidgetPopup> {
 public:
  STDMETHODIMP GetOpenMenuIds(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP IsMenuOpen(LPCWSTR, bool*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuSourceNames(YzIStringArray**) override { return E_NOTIMPL; }
  // Registering an id again replaces its source and still raises the count, even for the same
  // document. Null arguments are refused before anything is changed.
  STDMETHODIMP SetMenuSource(LPCWSTR id, IUnknown* source) override {
    if (!id || !source) return E_INVALIDARG;
    sources[id] = UnknownPtr(source);
    ++registrations[id];
    return S_OK;
  }
  // Removing an id that is not there succeeds, and the count of registrations stays as it was.
  STDMETHODIMP RemoveMenuSource(LPCWSTR id) override {
    sources.erase(id);
    return S_OK;
  }
  // The caller receives a reference of its own, detached from a copy, so the registry keeps its
  // entry. For an unknown id the out pointer is not written.
  STDMETHODIMP GetMenuSource(LPCWSTR id, IUnknown** source) override {
    auto it = sources.find(id);
    if (it == sources.end()) return E_INVALIDARG;
    *source = UnknownPtr(it->second).Detach();
    return S_OK;
  }
  STDMETHODIMP GetMenuWindowRect(LPCWSTR, RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuWindowRect(LPCWSTR, const RECT*) override { return E_NOTIMPL; }

  // Gives the tests typed access without an out parameter; the result is empty when nothing is
  // registered under the id.
  ComPtr<YzIXmlDocument> Menu(const std::u16string& id) const {
    auto it = sources.find(id);
    return it == sources.end() ? ComPtr<YzIXmlDocument>() : it->second.As<YzIXmlDocument>();
  }

  std::map<std::u16string, UnknownPtr> sources;
  // Counts successful SetMenuSource() calls for each id. This shows a document that was registered
  // again, which the sources map alone cannot.
  std::map<std::u16string, int> registrations;
};

// The action registry: notes every run it is asked for.
struct ActionRun {
  std::u16string name;
  // Needed because parameters is empty both for a null dictionary and for one without entries.
  bool withParameters = false;
  Texts parameters;
};
class FakeActionManager final : public tw::ComObject<FakeActionManager, YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT, LPCWSTR, YzIAction*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return E_NOTIMPL; }
  // Runs nothing and reports success. A null name is noted as "<null>", since a string cannot be
  // built from a null pointer.
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary* parameters) override {
    runs.push_back({action ? action : u"<null>", parameters != nullptr, ToTexts(parameters)});
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }

  std::vector<ActionRun> runs;
};

// A page whose properties are texts.
class FakeBrowser final : public tw::ComObject<FakeBrowser, YzIBrowser> {
 public:
  explicit FakeBrowser(Texts properties) : properties_(std::move(properties)) {}
  STDMETHODIMP GetBrowserId(YzIString**) override { return E_NOTIMPL; }
  // A property that was not given fails with E_FAIL, unlike in FakeGroup, where a missing one
  // reads as empty text. The caller owns the new string.
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    auto it = properties_.find(name);
    if (it == properties_.end()) return E_FAIL;
    *value = static_cast<YzIString*>(YziString::FromChars(it->second.c_str()));
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR, YzIStringDictionary*, IUnknown**) override { return E_NOTIMPL; }

 private:
  Texts properties_;
};

class FakeTab final : public tw::ComObject<FakeTab, core_library::testing::NullTab> {
 public:
  // The browser may be null for a tab without a page; GetBrowser() then fails.
  FakeTab(std::u16string id, ComPtr<YzIBrowser> browser) : id_(std::move(id)), browser_(std::move(browser)) {}
  STDMETHODIMP GetId(YzIString** id) override {
    *id = YziString::FromChars(id_.c_str());
    return S_OK;
  }
  // Detaching a copy hands the caller one reference and leaves the tab's own in place.
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override {
    if (!browser_) return E_FAIL;
    *browser = ComPtr<YzIBrowser>(browser_).Detach();
    return S_OK;
  }

 private:
  std::u16string id_;
  ComPtr<YzIBrowser> browser_;
};

// A group with its id, properties ("title", "private") and tabs.
class FakeGroup final : public tw::ComObject<FakeGroup, core_library::testing::NullTabGroup> {
 public:
  // The tabs are fixed at construction; none of the controller's operations takes them away again.
  FakeGroup(std::u16string id, Texts properties, std::vector<ComPtr<YzITab>> tabs = {})
      : id_(std::move(id)), properties_(std::move(properties)), tabs_(std::move(tabs)) {}
  STDMETHODIMP GetId(YzIString** id) override {
    *id = YziString::FromChars(id_.c_str());
    return S_OK;
  }
  // Always succeeds: a missing "title" or "private" comes back as empty text, so a group made with
  // no properties is untitled and public.
  STDMETHODIMP GetProperty(LPCWSTR key, YzIString** value) override {
    auto it = properties_.find(key);
    *value = YziString::FromChars(it == properties_.end() ? u"" : it->second.c_str());
    return S_OK;
  }
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(tabs_.size());
    return S_OK;
  }
  STDMETHODIMP GetTab(INT index, YzITab** tab) override {
    // Both ends are checked, so an index equal to the count or below zero leaves the out pointer
    // alone.
    if (index < 0 || index >= INT(tabs_.size())) return E_INVALIDARG;
    *tab = ComPtr<YzITab>(tabs_[index]).Detach();
    return S_OK;
  }

 private:
  std::u16string id_;
  Texts properties_;
  std::vector<ComPtr<YzITab>> tabs_;
};

// The tab controller: notes the group operations it is asked for.
class FakeTabController final : public tw::ComObject<FakeTabController, core_library::testing::NullTabController> {
 public:
  // Only the call is noted; the tab stays in its group unchanged.
  STDMETHODIMP SuspendTab(YzITab* tab) override {
    suspended.push_back(tab);
    return S_OK;
  }
  // Carries no group, so a test that cares which group is meant has to look at
  // FakeTabManager::targeted.
  STDMETHODIMP CloseAllTab() override {
    ++closeAllCalls;
    return S_OK;
  }
  STDMETHODIMP RenameGroup(YzITabGroup* group) override {
    renamed.push_back(group);
    return S_OK;
  }
  STDMETHODIMP AddGroupToBookmarks(YzITabGroup* group) override {
    bookmarked.push_back(group);
    return S_OK;
  }

  std::vector<YzITab*> suspended;  // borrowed: the tabs stay with their groups
  int closeAllCalls = 0;
  // Borrowed pointers as well, valid while the test holds the groups.
  std::vector<YzITabGroup*> renamed;
  std::vector<YzITabGroup*> bookmarked;
};

// The tab manager: its groups in order, the current one (none for -1), the active tab, and the
// tab controller it hands out (none when empty). Notes the groups it is told to make current
// and target.
class FakeTabManager final : public tw::ComObject<FakeTabManager, core_library::testing::NullTabManager> {
 public:
  // Compares the ids in order and returns the first match. An unknown id is an error, which the
  // selection of a group relies on for its fallback.
  STDMETHODIMP FindGroup(LPCWSTR id, YzITabGroup** group) override {
    for (const auto& g : groups) {
      ComPtr<YzIString> own;
      g->GetId(own.Put());
      if (GetStdStringFromInterface(own.Get(), u"") == id) {
        *group = ComPtr<YzITabGroup>(g).Detach();
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }
  // Counts allTabs, which a test fills itself; tabs given to a FakeGroup do not appear here on
  // their own.
  STDMETHODIMP GetTabCount(INT* count) override {
    *count = INT(allTabs.size());
    return S_OK;
  }
  STDMETHODIMP GetTabAt(INT index, YzITab** tab) override {
    if (index < 0 || index >= INT(allTabs.size())) return E_INVALIDARG;
    *tab = ComPtr<YzITab>(allTabs[index]).Detach();
    return S_OK;
  }
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    if (!activeTab) return E_FAIL;
    *tab = ComPtr<YzITab>(activeTab).Detach();
    return S_OK;
  }
  STDMETHODIMP GetGroupCount(INT* count) override {
    *count = INT(groups.size());
    return S_OK;
  }
  STDMETHODIMP GetGroup(INT index, YzITabGroup** group) override {
    if (index < 0 || index >= INT(groups.size())) return E_INVALIDARG;
    *group = ComPtr<YzITabGroup>(groups[index]).Detach();
    return S_OK;
  }
  // There is no fallback to the first group here: a `current` outside the list, such as -1 or 0
  // with no groups, gives E_FAIL. Tests use this to play the state without a current group.
  STDMETHODIMP GetCurrentGroupOrFirst(YzITabGroup** group) override {
    if (current < 0 || current >= INT(groups.size())) return E_FAIL;
    *group = ComPtr<YzITabGroup>(groups[current]).Detach();
    return S_OK;
  }
  // Leaves `current` as it is, so a test that needs the new state afterwards must set the index
  // itself.
  STDMETHODIMP SetCurrentGroup(YzITabGroup* group) override {
    madeCurrent.push_back(group);
    return S_OK;
  }
  // An explicit target wins; otherwise the current group answers, together with its failure when
  // there is none.
  STDMETHODIMP GetTargetGroup(YzITabGroup** group) override {
    if (target) {
      *group = ComPtr<YzITabGroup>(target).Detach();
      return S_OK;
    }
    return GetCurrentGroupOrFirst(group);
  }
  // Null is noted like any group, so clearing the target leaves a trace. `target` itself does not
  // change.
  STDMETHODIMP SetTargetGroup(YzITabGroup* group) override {
    targeted.push_back(group);
    return S_OK;
  }
  // With two or more groups this is the one at index 1; a single group is returned itself.
  STDMETHODIMP GetDefaultGroup(YzITabGroup** group) override {
    if (groups.empty()) return E_FAIL;
    *group = ComPtr<YzITabGroup>(groups.size() > 1 ? groups[1] : groups[0]).Detach();
    return S_OK;
  }
  // An empty controller gives a null pointer and E_NOINTERFACE, which is the state the tests start
  // from.
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = ComPtr<YzITabController>(controller.Get()).Detach();
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP GetCabinetTab(YzITab**) override { return E_NOINTERFACE; }

  std::vector<ComPtr<YzITabGroup>> groups;
  std::vector<ComPtr<YzITab>> allTabs;  // every tab of every group, in the manager's order
  // Index into groups. The default 0 means the first group added is the current one without
  // further setup.
  INT current = 0;
  ComPtr<YzITabGroup> target;
  ComPtr<YzITab> activeTab;
  // Concrete type, so tests can read its logs; GetTabController() hands it out as the interface.
  ComPtr<FakeTabController> controller;
  std::vector<YzITabGroup*> madeCurrent;  // borrowed: the groups stay in `groups`
  std::vector<YzITabGroup*> targeted;
};

// Notes the events of one name that reach it, with their parameters.
class EventLog {
 public:
  // The listener captures this, so the log must stay at its address for as long as it is
  // registered.
  EventLog(YzIEventService* events, const char16_t* name) : events_(events), name_(name) {
    listener_ = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      // The parameters are copied into texts at once, so the entries do not depend on the event
      // living on.
      event->GetParameters(parameters.Put());
      fired.push_back(ToTexts(parameters.Get()));
      return S_OK;
    }));
    events_->AddEventListener(name, listener_.Get(), true);
  }
  // Without this the service would go on calling a listener whose log no longer exists.
  ~EventLog() { events_->RemoveEventListener(name_.c_str(), listener_.Get()); }

  std::vector<Texts> fired;

 private:
  // Holds the service for the destructor, which needs it to take the listener off again.
  ComPtr<YzIEventService> events_;
  std::u16string name_;
  ComPtr<YzIEventListener> listener_;
};

// The default skin of the source tree.
inline std::u16string SkinFolder(const char* below) {
  // The result ends in a slash: "skins" becomes the resource directory followed by "/skins/".
  return tw::Utf8ToUtf16(std::string(CLIENT_RESOURCES_DIR) + "/" + below + "/");
}

// The constructor sets up the services and plug-ins but not the factory. A test can therefore
// change properties or register menus first and then call Build().
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    // The DPI state is shared by the whole process, and Build() overrides it. It is reset here and
    // in the destructor, so no test starts with the scale of another.
    ScreenDpi::Instance() = ScreenDpi{};
    Add("TaskService", tasks->AsService());
    Add("EventService", events->AsService());
    Add("WidgetService", widgets->AsService());
    Add("XmlService", xml->AsService());
    Add("GraphicsService", graphics->AsService());
    Add("GlobalStorageService", storage->AsService());
    Add("PropertyService", properties->AsService());
    Add("DirectoryService", directories->AsService());
    Add("GraphicResourceService", resources->AsService());
    // Goes to the core directly, not through Add(): the plug-in service is a plain member, not
    // held by a ComPtr.
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    // Made once the services are there: it registers the window factory with WidgetService.
    manager = XmlWidgetManager::Create();
    // Both paths are in place before any test can call Build().
    directories->SetPath(u"rc.skins", SkinFolder("skins").c_str());
    directories->SetPath(u"client.chrome", SkinFolder("chrome").c_str());
    plugins.Add("XmlWidgetManager", static_cast<YzIXmlWidgetManager*>(manager.Get()));
    plugins.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(popup.Get()));
    plugins.Add("ActionManager", static_cast<YzIActionManager*>(actions.Get()));
    plugins.Add("TabManager", static_cast<YzITabManager*>(tabs.Get()));
  }
  ~MainWindowTest() override {
    // The factory goes first, while the services and plug-ins it works with still exist. The
    // plug-ins are released next, before the members they point to are destroyed.
    factory.Reset();
    plugins.ReleaseAllPlugins();
    ScreenDpi::Instance() = ScreenDpi{};
  }

  // Builds the factory as the first request for the plug-in does, at the logical DPI given.
  void Build(int dpi = 96) {
    // Set before the factory is made, so that it is built at this scale from the start.
    SetScreenDpiOverride(dpi);
    factory = client::ClientWidgetFactory::Make();
    // A failed assertion here only leaves Build(); the test body goes on and would meet an empty
    // factory.
    ASSERT_TRUE(factory);
  }

  // The listeners run before this returns, so a test can check their effects on the next line; the
  // result is the one FireEventNow() gives.
  HRESULT Fire(const char16_t* name, const Texts& parameters) {
    ComPtr<YzIStringDictionary> dictionary = Dictionary(parameters);
    return events->FireEventNow(name, dictionary.Get(), nullptr);
  }
  // An event as a listener receives it.
  static ComPtr<YzIEvent> MakeEvent(const Texts& parameters) {
    ComPtr<YzIStringDictionary> dictionary = Dictionary(parameters);
    return ComPtr<YzIEvent>(Event::Create(dictionary.Get(), nullptr));
  }

  std::u16string Attribute(const char16_t* id, const char16_t* name) {
    ComPtr<YzIString> value;
    if (factory->GetWidgetAttribute(id, name, false, value.Put()) != S_OK) return u"<none>";
    return GetStdStringFromInterface(value.Get(), u"");
  }

  // Before the services, so that TaskService runs its delayed tasks by it.
  tw::testing::VirtualClock clock;
  core_library::testing::FakePluginService plugins;  // before the core, which hands it out to the end
  // Declared before the services and so destroyed after them, as members go in reverse order.
  TestServiceCore core;
  ComPtr<TaskService> tasks = TaskService::Create();
  ComPtr<EventService> events = EventService::Create();
  ComPtr<WidgetService> widgets = WidgetService::Create();
  ComPtr<XmlService> xml = XmlService::Create();
  ComPtr<GraphicsService> graphics = GraphicsService::Create();
  ComPtr<GlobalStorageService> storage = GlobalStorageService::Create();
  ComPtr<PropertyService> properties = PropertyService::Create();
  ComPtr<DirectoryService> directories = DirectoryService::Create();
  ComPtr<GraphicResourceService> resources = GraphicResourceService::Create();
  ComPtr<XmlWidgetManager> manager;
  ComPtr<FakePopup> popup = FakePopup::Make();
  ComPtr<FakeActionManager> actions = FakeActionManager::Make();
  ComPtr<FakeTabManager> tabs = FakeTabManager::Make();
  // Empty until Build() is called.
  ComPtr<client::ClientWidgetFactory> factory;

 private:
  // The fixture's ComPtr and the core each hold a reference. Without the extra one, both would let
  // go of the same reference at the end.
  void Add(const char* name, YzIService* service) {
    service->AddRef();  // the service core's own
    core.Add(name, service);
  }
};

}  // namespace client_testing
