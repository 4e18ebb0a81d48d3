// The backups the recovery tests lay out before the browser starts: sessions of the first few of
// four coloured pages, bookmark stores of one named bookmark, and the names the browser gives the
// backups of now's ten minutes and of today on this machine.
#pragma once

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "XvfbBrowser.h"

namespace host_testing::recovery {

inline constexpr TitledPage kPages[] = {{"/ash", "Ash page", 0x2E8B57},
                                        {"/beech", "Beech page", 0x4682B4},
                                        {"/cedar", "Cedar page", 0xB8860B},
                                        {"/dogwood", "Dogwood page", 0x8B008B}};

inline void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each named file's bytes now, to compare with what was written.
inline std::map<std::string, std::string> Contents(const std::filesystem::path& folder,
                                                   const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> seen;
  for (const auto& [name, bytes] : files) seen[name] = FileContents(folder / name);
  return seen;
}

// A session of the first `count` pages with the last one in front.
inline std::string SessionOf(XvfbBrowser& browser, int count) {
  std::string tabs;
  for (int i = 0; i < count; ++i)
    tabs += std::string(i ? "," : "") + "{\"tab-id\":\"{2000000" + std::to_string(i) + "-0000-0000-0000-00000000000" +
            std::to_string(count) + "}\",\"uri\":\"" + AsInSession(browser.pages().Url(kPages[i].path)) +
            "\",\"title\":\"" + kPages[i].title + "\"}";
  return "{\"TabManager\":[{\"title\":\"{default}\",\"sections\":[[" + tabs + "]],\"sections-data\":[]}],\"active-tab\":\"{2000000" +
         std::to_string(count - 1) + "-0000-0000-0000-00000000000" + std::to_string(count) + "}\"}";
}

// A store of the root, the bookmark bar and one bookmark on the bar, named `name`.
inline std::string StoreWith(const std::string& name) {
  return R"({"Items":{"{00000000-0000-0000-1000-000000000001}":{"type":"folder","name":"root","permanent":1},)"
         R"("{00000000-0000-0000-1000-000000000004}":{"type":"folder","name":"Bookmark bar","permanent":1},)"
         R"("{D0000000-0000-0000-0000-000000000001}":{"type":"item","name":")" +
         name + R"(","uri":"https://)" + name +
         R"(.example/"}},"TreeStructures":{"{00000000-0000-0000-1000-000000000001}":[{"{00000000-0000-0000-1000-000000000004}":["{D0000000-0000-0000-0000-000000000001}"]}]}})";
}

// Now in local time, in the strftime `format`.
inline std::string NowName(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, format, &local);
  return name;
}

inline std::string CurrentTabBackupName() {
  std::string name = NowName("tab_%Y%m%d_%H%M.json");
  name[16] = '0';  // the ten minutes: "_HHM0"
  return name;
}

inline std::string TodaysBookmarkBackupName() { return NowName("favorite3_%Y%m%d.json"); }

}  // namespace host_testing::recovery
