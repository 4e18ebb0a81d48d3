// What the tests of the panel trees share: the real event, task, property, widget and XML
// services with the hidden window and the skin's pictures of the test, a recorder of the events
// fired, and a small bookmark store. Test thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EventService.h"
#include "PropertyService.h"
#include "TaskService.h"
#include "WidgetService.h"
#include "XmlService.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeHiddenWindowService.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestImageFiles.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace panel_testing {

using Parameters = std::map<std::u16string, std::u16string>;

struct FiredEvent {
  std::u16string name;
  Parameters parameters;
};

// A bookmark store of folders and bookmarks held in memory; MoveItem is recorded, not done.
class FakeStore final : public core_library::testing::NullBookmarkManager {
 public:
  struct Item {
    std::u16string parent;
    std::vector<std::u16string> children;
    std::map<std::u16string, std::u16string> texts;
    std::map<std::u16string, long long> numbers;
  };
  struct Move {
    std::u16string id, parent;
    double position;
  };

  // A folder (type 2) or bookmark (type 1) appended to the parent.
  void Put(const std::u16string& id, const std::u16string& parent, long long type, const std::u16string& name,
           const std::u16string& uri = u"") {
    Item& item = items[id];
    item.parent = parent;
    item.texts[u"_displayname"] = item.texts[u"name"] = name;
    item.texts[u"_parent"] = parent;
    if (!uri.empty()) item.texts[u"uri"] = uri;
    if (type == 2) item.texts[u"foldercolor"] = u"Gray";
    item.numbers[u"type"] = type;
    auto& siblings = items[parent].children;
    item.numbers[u"_position"] = static_cast<long long>(siblings.size());
    siblings.push_back(id);
  }

  STDMETHODIMP IsEnabled(BOOL* enabled) override {
    *enabled = available;
    return S_OK;
  }
  STDMETHODIMP GetChildren(LPCWSTR id, LPCWSTR, YzIStringArray** ids) override {
    auto found = items.find(id);
    if (found == items.end()) return E_FAIL;
    auto array = YziStringArray::Create();
    for (const auto& child : found->second.children) array->Add(child.c_str());
    *ids = ComPtr<YzIStringArray>(std::move(array)).Detach();
    return S_OK;
  }
  STDMETHODIMP GetStringProperty(LPCWSTR id, LPCWSTR key, YzIString** value) override {
    auto found = items.find(id);
    if (found == items.end()) return E_FAIL;
    auto text = found->second.texts.find(key);
    if (text == found->second.texts.end()) return E_FAIL;
    *value = YziString::FromStdString(text->second);
    return S_OK;
  }
  STDMETHODIMP GetIntProperty(LPCWSTR id, LPCWSTR key, LONGLONG* value) override {
    auto found = items.find(id);
    if (found == items.end()) return E_FAIL;
    auto number = found->second.numbers.find(key);
    if (number == found->second.numbers.end()) return E_FAIL;
    *value = number->second;
    return S_OK;
  }
  STDMETHODIMP CreateItem(LPCWSTR parent, INT type, YzIString** id) override {
    const std::u16string made = u"{new-" + tw::Utf8ToUtf16(std::to_string(++created)) + u"}";
    Put(made, parent, type, u"");
    *id = YziString::FromStdString(made);
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR id, LPCWSTR key, LPCWSTR value) override {
    items[id].texts[key] = value;
    return S_OK;
  }
  STDMETHODIMP MoveItem(LPCWSTR id, LPCWSTR parent, double position) override {
    moves.push_back(Move{id, parent, position});
    return S_OK;
  }

  std::map<std::u16string, Item> items;
  std::vector<Move> moves;
  BOOL available = TRUE;
  int created = 0;
};

// A tab controller that records the addresses it is asked to open with their options.
class RecordingTabs final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  class Controller final : public tw::UncountedComObject<core_library::testing::NullTabController> {
   public:
    STDMETHODIMP OpenUri(LPCWSTR uri, YzITabGroup*, YzIStringDictionary* options, YzITab**) override {
      Parameters values;
      for (const char16_t* key : {u"new", u"activate", u"individual"}) {
        StringPtr value;
        if (options && SUCCEEDED(options->GetValue(key, value.Put())) && value) values[key] = tab::TextOf(value.Get());
      }
      opened.emplace_back(uri, values);
      return S_OK;
    }
    // Each list's (title, uri) pairs.
    STDMETHODIMP OpenTabsAnnounced(YzITabGroup*, YzIArray* tabs, INT) override {
      std::vector<std::pair<std::u16string, std::u16string>> list;
      UINT count = 0;
      tabs->GetCount(&count);
      for (UINT i = 0; i < count; ++i) {
        UnknownPtr item;
        tabs->GetAt(i, item.Put());
        auto entry = item.As<YzIDictionary>();
        list.emplace_back(tab::TextIn(entry.Get(), u"title"), tab::TextIn(entry.Get(), u"uri"));
      }
      lists.push_back(std::move(list));
      return S_OK;
    }
    std::vector<std::pair<std::u16string, Parameters>> opened;
    std::vector<std::vector<std::pair<std::u16string, std::u16string>>> lists;
  };
  STDMETHODIMP GetTabController(YzITabController** controller) override {
    *controller = &controller_;
    controller_.AddRef();
    return S_OK;
  }
  Controller& controller() { return controller_; }

 private:
  Controller controller_;
};

class PanelServices {
 public:
  PanelServices() {
    core.Add("EventService", ComPtr<YzIEventService>(events.Get()).Detach());
    core.Add("TaskService", ComPtr<YzITaskService>(tasks.Get()).Detach());
    core.Add("PropertyService", ComPtr<YzIPropertyService>(properties.Get()).Detach());
    core.Add("WidgetService", ComPtr<YzIWidgetService>(widgets.Get()).Detach());
    core.Add("XmlService", ComPtr<YzIXmlService>(xml.Get()).Detach());
    core.Add("HiddenWindowService", static_cast<YzIHiddenWindowService*>(&hidden));
    core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&skin));
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    hidden.CreateHiddenWindow(u"HiddenWindow");
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    skinRoot = tw::Utf16ToUtf8(temp) + "panel-skin/";
    skin.skinFolder = tw::Utf8ToUtf16(skinRoot);
  }
  // Small pictures at the skin addresses ("widget/common/FolderGray.png").
  void WriteSkinPictures(std::initializer_list<const char*> relatives) {
    for (const char* relative : relatives) {
      const std::filesystem::path path = skinRoot + relative;
      std::filesystem::create_directories(path.parent_path());
      WritePng(path.string(), 16, 16);
    }
  }
  ~PanelServices() {
    for (auto& [name, listener] : listeners_) events->RemoveEventListener(name.c_str(), listener.Get());
  }

  // Records every firing of the event, synchronously when it arrives.
  void Record(const std::u16string& name) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR id, YzIEvent* event) {
      FiredEvent fired{id, {}};
      ComPtr<YzIStringDictionary> parameters;
      ComPtr<YzIStringArray> keys;
      if (SUCCEEDED(event->GetParameters(parameters.Put())) && parameters &&
          SUCCEEDED(parameters->GetKeys(keys.Put())) && keys) {
        UINT count = 0;
        keys->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
          StringPtr key, value;
          keys->GetAt(i, key.Put());
          parameters->GetValue(tab::TextOf(key.Get()).c_str(), value.Put());
          fired.parameters[tab::TextOf(key.Get())] = tab::TextOf(value.Get());
        }
      }
      fired_.push_back(std::move(fired));
      return S_OK;
    }));
    events->AddEventListener(name.c_str(), listener.Get(), true);
    listeners_.emplace_back(name, listener);
  }
  // The recorded firings after the posted ones have been delivered.
  std::vector<FiredEvent> Fired() {
    tw::testing::PumpMessages();
    return fired_;
  }
  void ClearFired() {
    tw::testing::PumpMessages();
    fired_.clear();
  }
  void Set(const char16_t* key, const char16_t* value) { properties->SetValue(key, value); }
  HRESULT FireNow(const char16_t* name, std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
    auto parameters = YziStringDictionary::Create();
    for (const auto& [key, value] : pairs) parameters->SetValue(key, value);
    return events->FireEventNow(name, static_cast<YzIStringDictionary*>(parameters.Get()), nullptr);
  }

  ComPtr<EventService> events = EventService::Create();
  ComPtr<TaskService> tasks = TaskService::Create();
  ComPtr<PropertyService> properties = PropertyService::Create();
  ComPtr<WidgetService> widgets = WidgetService::Create();
  ComPtr<XmlService> xml = XmlService::Create();
  core_library::testing::FakeHiddenWindowService hidden;
  core_library::testing::FakeSkinResources skin;
  core_library::testing::TestPluginService plugins;
  TestServiceCore core;
  std::string skinRoot;

 private:
  std::vector<FiredEvent> fired_;
  std::vector<std::pair<std::u16string, ComPtr<YzIEventListener>>> listeners_;
};

}  // namespace panel_testing
