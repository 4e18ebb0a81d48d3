// The bookmark store's tests: a profile folder of the test's own, the real task and event
// services over a virtual clock, fakes for the settings, the directories and the plug-ins, and
// helpers that read and write the profile's files. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BookmarkManagerV3.h"
#include "EventService.h"
#include "QuorwynBookmarkTree.h"
#include "TaskService.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace bookmark_testing {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, just like an empty file, so
// a test that must tell them apart asks fs::exists. Binary mode keeps line ends and NUL bytes as
// they are on disk.
inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates the parent folders first, so a test can put a file into the backup folder before the
// store has made one. The stream is a temporary and closes at the end of the statement, so the
// bytes can be read back on the next line.
inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }
inline std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }

inline std::string DataFile(const char* name) { return ReadBytes(fs::path(BOOKMARK_TEST_DATA) / name); }

// A tree read from a document, with show errors off.
inline std::unique_ptr<bookmark::QuorwynBookmarkTree> TreeOf(const std::string& json, HRESULT* result = nullptr) {
  // The tree is returned even when the parse fails. A caller that cares passes a result pointer;
  // the others go on with whatever the tree then holds.
  auto tree = std::make_unique<bookmark::QuorwynBookmarkTree>();
  tree->SetClientId(u"Tarnwick 3");
  const HRESULT read = tree->ParseSyncPayload(Wide(json), u"{REVISION}", false);
  if (result) *result = read;
  return tree;
}

// Gives UTF-8, so the text can go straight back into TreeOf to check that a tree survives a save
// and a read. A failed write marks the calling test as failed but does not stop it.
inline std::string Written(const bookmark::QuorwynBookmarkTree& tree) {
  std::u16string text;
  EXPECT_EQ(tree.SerializeSyncPayload(text), S_OK);
  return Narrow(text);
}

// A null item gives an empty list, so the result of a failed Find can be passed in directly and
// shows up as a difference instead of a crash.
inline std::vector<std::u16string> ChildIds(const bookmark::BookmarkTreeItem* item) {
  std::vector<std::u16string> ids;
  if (item)
    for (const auto* child : item->children) ids.push_back(child->id);
  return ids;
}

// The services and the profile of one test (or of a child process of one); the store is made by
// Start().
class StoreServices {
 public:
  explicit StoreServices(const fs::path& profile = fs::path(tw::testing::CurrentTestRoot()) / "profile") {
    for (auto [name, service] : std::initializer_list<std::pair<const char*, YzIService*>>{
             {"TaskService", tasks->AsService()}, {"EventService", events->AsService()}}) {
      // Gives the core a counted reference besides the one held by the ComPtr member. The fakes
      // below are plain members and are added without one.
      service->AddRef();
      core.Add(name, service);
    }
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    client = profile / "client";
    fs::create_directories(client);
    // This maps keys to paths and creates no files; a test writes those it wants the store to
    // find.
    for (auto [key, name] : std::initializer_list<std::pair<const char16_t*, const char*>>{
             {u"file.favorite3.json", "favorite3.json"},
             {u"file.favorite.json", "favorite.json"},
             {u"file.default.favorite3.json", "default_favorite3.json"},
             {u"file.favorite3_base.json", "favorite3_base.json"},
             {u"file.favorite_extra.json", "favorite_extra.json"}})
      directories.SetPath(key, Wide((client / name).string()).c_str());
    directories.SetPath(u"user.setting.client", Wide(client.string() + "/").c_str());
    // Both logs are attached before a store exists, so they also catch what it fires while it
    // loads.
    Listen(u"ClientWidgetFactory.UserDataCollapsed", &collapsed);
    Listen(u"BookmarkManagerV3.Update", &updates);
  }
  ~StoreServices() {
    // The store goes while the services are still alive: the body of a destructor runs before the
    // members are destroyed. The plug-in service holds its own reference, so both have to be
    // released.
    store.Reset();
    plugins.ReleaseAllPlugins();
  }
  StoreServices(const StoreServices&) = delete;
  StoreServices& operator=(const StoreServices&) = delete;

  // Makes and registers the store; the test then fires Client.Initialize or Client.Install itself.
  // To start a second time, first reset the store and call ReleaseAllPlugins(), so that the
  // earlier one is gone.
  void Start() {
    store = bookmark::BookmarkManagerV3::Make();
    plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(store.Get()));
  }
  void Fire(const char16_t* id, std::map<std::u16string, std::u16string> parameters = {}) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    // The event is handled before this returns, so tests check its effects without pumping
    // messages.
    events->FireEventNow(id, dictionary.Get(), nullptr);
  }
  // Records the "type" parameter of every firing.
  void Listen(const char16_t* id, std::vector<std::u16string>* log) {
    // Adopt takes over the reference that MakeEventListener returns. The lambda keeps a bare
    // pointer to the log, so the log must live for as long as such events may be fired.
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([log](LPCWSTR, YzIEvent* event) -> HRESULT {
      ComPtr<YzIStringDictionary> parameters;
      event->GetParameters(parameters.Put());
      ComPtr<YzIString> type;
      parameters->GetValue(u"type", type.Put());
      log->push_back(GetStdStringFromInterface(type.Get(), u""));
      return S_OK;
    }));
    events->AddEventListener(id, listener.Get(), true);
  }
  // Moves the clock in 10 ms steps, letting the task timer run after each.
  void AdvanceAndPump(std::uint64_t millis) {
    // Handles what is already queued before time moves. The small steps let a timer run close to
    // the moment it is due, where one big jump would hide by how much it was late. The last step
    // is cut to fit: 25 ms is moved as 10, 10 and 5.
    Pump();
    for (std::uint64_t moved = 0; moved < millis; moved += 10) {
      clock.Advance(std::min<std::uint64_t>(10, millis - moved));
      Pump();
    }
  }
  static void Pump() {
    MSG message;
    // PeekMessageW does not wait, so the loop ends as soon as the thread's queue is empty.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  std::u16string Property(const char16_t* id, const char16_t* key) {
    ComPtr<YzIString> value;
    // The marker sets a refused call apart from a property that is there but empty.
    if (FAILED(store->GetStringProperty(id, key, value.Put()))) return u"<failed>";
    return GetStdStringFromInterface(value.Get(), u"");
  }
  // Returns the id that the store chose. The new item and its name are changes like any other, so
  // a test that needs them in the file commits afterwards.
  std::u16string Create(const char16_t* parent, INT type, const char16_t* name) {
    ComPtr<YzIString> id;
    EXPECT_EQ(store->CreateItem(parent, type, id.Put()), S_OK);
    const std::u16string made = GetStdStringFromInterface(id.Get(), u"");
    store->SetProperty(made.c_str(), u"name", name);
    return made;
  }
  fs::path Backups() const { return client / "backup"; }
  std::vector<std::string> BackupNames() const {
    std::vector<std::string> names;
    if (fs::exists(Backups()))
      for (const auto& entry : fs::directory_iterator(Backups())) names.push_back(entry.path().filename().string());
    // Directory order is not specified. Sorted, the dated names run from oldest to newest, so
    // front() is the next one that the rotation would delete.
    std::sort(names.begin(), names.end());
    return names;
  }

  tw::testing::VirtualClock clock;  // before the task service, whose timer runs on it
  // The fakes before the core, which hands them out to its end.
  core_library::testing::FakePluginService plugins;
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeDirectoryService directories;
  TestServiceCore core;
  ComPtr<TaskService> tasks = TaskService::Create();
  ComPtr<EventService> events = EventService::Create();
  fs::path client;
  std::vector<std::u16string> collapsed, updates;
  // Declared last, so that it would be destroyed before the services it uses.
  ComPtr<bookmark::BookmarkManagerV3> store;
};

// GoogleTest makes a new fixture object for every test, so clock, services, logs and settings
// start fresh each time.
class StoreFixture : public ::testing::Test, public StoreServices {};

}  // namespace bookmark_testing
