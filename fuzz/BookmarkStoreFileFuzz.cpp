// The bookmark store's file: the input is "favorite3.json" of a profile whose ".bak" and dated
// backups hold good stores, read by BookmarkManagerV3 at "Client.Initialize" and saved by
// BookmarkFileStorage after a bookmark is added and again at "Client.Finalize". A file that does
// not read, or holds no document, is damaged: the notice is shown once, ".bak" keeps the damaged
// original (or what it held, when the file was empty), the dated backups stay as they were, and
// each save still writes the store whole. A file that reads saves a document that reads back as
// the same tree, and the tree's own text reads back as itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BookmarkManagerV3.h"
#include "EventService.h"
#include "FuzzSupport.h"
#include "QuorwynBookmarkTree.h"
#include "TaskService.h"
#include "core_library/CallableAdapters.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/kernel/time.h"

namespace {

constexpr char kGoodStore[] =
    R"({"Items":{"{B0000000-0000-0000-0000-000000000001}":{"type":"item","name":"kept","uri":"https://kept.example/"}},)"
    R"("TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":)"
    R"(["{B0000000-0000-0000-0000-000000000001}"]}]}})";
constexpr char kOlderCopy[] = "an older copy of the store";
constexpr char16_t kRevision[] = u"{REVISION}";

// The services the store looks up, kept for the whole run as a process keeps its services.
struct Services {
  Services() {
    for (auto [name, service] : std::initializer_list<std::pair<const char*, YzIService*>>{
             {"TaskService", tasks->AsService()}, {"EventService", events->AsService()}}) {
      service->AddRef();
      core.Add(name, service);
    }
    core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent*) -> HRESULT {
      ++collapsed;
      return S_OK;
    }));
    events->AddEventListener(u"ClientWidgetFactory.UserDataCollapsed", listener.Get(), true);
  }
  void Fire(const char16_t* id) {
    auto parameters = YziStringDictionary::Create();
    events->FireEventNow(id, parameters.Get(), nullptr);
  }

  core_library::testing::FakePluginService plugins;
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeDirectoryService directories;
  TestServiceCore core;
  ComPtr<TaskService> tasks = TaskService::Create();
  ComPtr<EventService> events = EventService::Create();
  int collapsed = 0;
};

std::string TodaysBackupName() {
  SYSTEMTIME today{};
  GetLocalTime(&today);
  char name[64];
  std::snprintf(name, sizeof name, "favorite3_%04d%02d%02d.json", today.wYear, today.wMonth, today.wDay);
  return name;
}

// The names and bytes of the dated backups.
std::map<std::string, std::string> Backups(const std::string& folder) {
  std::map<std::string, std::string> backups;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    backups[entry.path().filename().string()] = fuzz::ReadFile(entry.path().string());
  return backups;
}

// Nothing but JSON's blanks, or an object with nothing in it.
bool HoldsNoDocument(std::u16string_view text) {
  std::u16string bare;
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') bare += c;
  return bare.empty() || bare == u"{}";
}

std::u16string Serialized(const bookmark::QuorwynBookmarkTree& tree) {
  std::u16string text;
  fuzz::Check(tree.SerializeSyncPayload(text) == S_OK, "a tree does not serialize");
  return text;
}

// The document read into a tree of its own, as the store reads it at the next start (with the
// revision it ended with), and written again; false when it does not read.
bool Reread(const std::u16string& document, std::u16string& written, const std::u16string& revision = kRevision) {
  bookmark::QuorwynBookmarkTree tree;
  tree.SetClientId(u"Tarnwick 3");
  if (tree.ParseSyncPayload(document, revision, false) != S_OK) return false;
  written = Serialized(tree);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  static Services* services = new Services;  // kept for the whole run
  const std::string_view input = fuzz::Bytes(data, size);

  fuzz::ScratchFolder folder;
  const std::string client = folder.PathOf("client");
  const std::string main = client + "/favorite3.json", backupFolder = client + "/backup";
  std::filesystem::create_directories(backupFolder);
  fuzz::WriteFile(main, input);
  fuzz::WriteFile(main + ".bak", kOlderCopy);
  for (const std::string& name : {std::string("favorite3_20240101.json"), TodaysBackupName()})
    fuzz::WriteFile(backupFolder + "/" + name, kGoodStore);
  for (auto [key, name] : std::initializer_list<std::pair<const char16_t*, const char*>>{
           {u"file.favorite3.json", "favorite3.json"},
           {u"file.favorite.json", "favorite.json"},
           {u"file.default.favorite3.json", "default_favorite3.json"},
           {u"file.favorite3_base.json", "favorite3_base.json"},
           {u"file.favorite_extra.json", "favorite_extra.json"}})
    services->directories.paths[key] = tw::Utf8ToUtf16(client + "/" + name);
  services->directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(client + "/");
  services->properties.values.clear();
  services->properties.values[u"client.BookmarkV3-Pass3LastRevision"] = kRevision;
  services->collapsed = 0;
  const std::map<std::string, std::string> backups = Backups(backupFolder);

  ComPtr<bookmark::BookmarkManagerV3> store = bookmark::BookmarkManagerV3::Make();
  services->plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(store.Get()));
  services->Fire(u"Client.Initialize");

  // The file as the store reads it, read into a tree of its own.
  const std::u16string text = ReadUtf8TextFile(tw::Utf8ToUtf16(main).c_str());
  std::u16string readBack;
  const bool reads = Reread(text.empty() ? u"{}" : text, readBack);
  const bool damaged = store->Storage() && store->Storage()->IsDamaged();
  if (!reads || HoldsNoDocument(text)) fuzz::Check(damaged, "a damaged store file was taken for a sound one");
  fuzz::Check(services->collapsed == (damaged ? 1 : 0), "the damaged store's notice was not shown once");
  if (!damaged) {
    std::u16string again;
    fuzz::Check(Reread(readBack, again) && again == readBack, "the tree's text reads back as another tree");
  }

  const std::string keptAside = damaged && !input.empty() ? std::string(input) : std::string(kOlderCopy);
  const auto checkSave = [&](const char* after) {
    const std::string saved = fuzz::ReadFile(main);
    std::u16string revision, written;
    store->Tree().GetRevision(revision);
    if (!Reread(tw::Utf8ToUtf16(saved), written, revision)) fuzz::Fail(after);
    if (damaged) {
      fuzz::Check(fuzz::ReadFile(main + ".bak") == keptAside, "a save after a damaged read replaced .bak");
      fuzz::Check(Backups(backupFolder) == backups, "a save after a damaged read changed the dated backups");
    } else {
      fuzz::Check(written == tw::Utf8ToUtf16(saved), "a saved store reads back as another tree");
    }
  };
  ComPtr<YzIString> made;
  fuzz::Check(store->CreateItem(bookmark::kBookmarkBarId, bookmark::kBookmarkItem, made.Put()) == S_OK,
              "no bookmark can be added to the bar");
  fuzz::Check(store->Commit() == S_OK, "the change does not commit");
  checkSave("the store saved after a change does not read");
  services->Fire(u"Client.Finalize");
  checkSave("the store saved at the end does not read");

  services->plugins.ReleaseAllPlugins();
  store.Reset();
  return 0;
}
