// The session file: TabManager::LoadSession over a "tab.json" and "tab.json.tmp" that the input
// gives (its first two parts, split at NUL bytes) beside a sound "backup/tab.json.bak", a save
// after a tab is opened, and LoadRecentlyClosed over the third part as "recently-tab.json". A
// load that finds the session damaged falls back to the backup's tabs, and no load followed by a
// save may lose the tabs that only the backup still holds.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "PostedMessages.h"
#include "TabModelSupport.h"
#include "TabTestSupport.h"

namespace {

using tab_testing::TabModel;

// Two groups of the backup, three tabs that no input names.
constexpr char kBackup[] =
    "{\"TabManager\": [{\"sections\": [[{\"tab-id\": \"bak-one\", \"uri\": \"http://one.example/\"},"
    "{\"tab-id\": \"bak-two\", \"uri\": \"http://two.example/\"}]]},"
    "{\"sections\": [[{\"tab-id\": \"bak-three\", \"uri\": \"http://three.example/\"}]]}]}";
const char* const kBackupTabs[] = {"bak-one", "bak-two", "bak-three"};

std::vector<std::string_view> Parts(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::size_t nul = input.find('\0');
    parts.push_back(input.substr(0, nul));
    input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  }
  parts.push_back(input);
  return parts;
}

std::set<std::u16string> OpenTabIds(TabModel& model) {
  std::set<std::u16string> ids;
  INT groups = 0;
  model.manager->GetGroupCount(&groups);
  for (INT g = 0; g < groups; ++g) {
    ComPtr<YzITabGroup> group = model.Group(g);
    INT tabs = 0;
    if (group) group->GetTabCount(&tabs);
    for (INT t = 0; t < tabs; ++t) {
      ComPtr<YzITab> tab;
      if (SUCCEEDED(group->GetTab(t, tab.Put())) && tab) ids.insert(tab::IdOf(tab.Get()));
    }
  }
  return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  static TabModel* model = [] {
    auto* made = new TabModel;  // kept for the whole run, as the services of a process are
    made->properties.values[u"app.status.inittypen"] = u"1";
    return made;
  }();
  static auto* notices = [] {
    auto* seen = new std::vector<std::map<std::u16string, std::u16string>>;
    model->Record(u"ClientWidgetFactory.UserDataCollapsed", seen);
    return seen;
  }();
  notices->clear();

  fuzz::ScratchFolder folder;
  const std::vector<std::string_view> parts = Parts(fuzz::Bytes(data, size), 3);
  fuzz::WriteFile(folder.PathOf("tab.json"), parts[0]);
  if (!parts[1].empty()) fuzz::WriteFile(folder.PathOf("tab.json.tmp"), parts[1]);
  fuzz::WriteFile(folder.PathOf("recently-tab.json"), parts[2]);
  std::filesystem::create_directories(folder.PathOf("backup"));
  fuzz::WriteFile(folder.PathOf("backup/tab.json.bak"), kBackup);

  auto& paths = model->directories.paths;
  paths[u"file.tab.json"] = folder.WidePathOf("tab.json");
  paths[u"user.setting.client"] = tw::Utf8ToUtf16(folder.Path());
  paths[u"file.default.tab.json"] = folder.WidePathOf("default.tab.json");
  // A manager made this way saves nothing of the run before it on its way out.
  model->properties.values[u"app.status.inittypen"] = u"1";
  model->RemakeManager();
  model->properties.values.erase(u"app.status.inittypen");

  const HRESULT loaded = model->manager->LoadSession();
  fuzz::Check(loaded == S_OK || loaded == S_FALSE, "an unexpected answer to loading the session");
  const std::set<std::u16string> restored = OpenTabIds(*model);
  const bool fellBack = !notices->empty();
  if (fellBack) {
    // Damaged: the fall-back chain ends at the sound backup.
    for (const char* id : kBackupTabs)
      fuzz::Check(restored.count(tw::Utf8ToUtf16(id)) == 1, "a damaged session did not fall back to the backup");
  }

  model->Open(u"http://later.example/", {{u"new", u"true"}});
  const HRESULT saved = model->manager->SaveSession();
  fuzz::Check(saved == S_OK || saved == S_FALSE, "an unexpected answer to saving the session");
  const std::string backup = fuzz::ReadFile(folder.PathOf("backup/tab.json.bak"));
  // After a fall-back the backup's tabs are the session's, and still the backup's after a save.
  if (fellBack) {
    for (const char* id : kBackupTabs)
      fuzz::Check(backup.find(id) != std::string::npos, "a save after a fall-back lost the backup's tabs");
  }

  fuzz::Check(model->manager->Recent().LoadRecentlyClosed() == S_OK, "the recently closed tabs do not load");
  fuzz::Check(model->manager->Recent().RecentlyClosed().size() <= tab::RecentlyClosedTabs::RecentlyClosedLimit() + restored.size() + 1,
              "more recently closed tabs than the limit");
  fuzz::RunPosted();
  return 0;
}
