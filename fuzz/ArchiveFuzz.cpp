// ArchiveService over any zip archive: listing, extracting all or by prefix, and reading one
// entry. Nothing may be written outside the destination folder, which lies deep inside a
// folder whose every file is checked after each call.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ArchiveService.h"
#include "FuzzSupport.h"
#include "core_library/RefHolder.h"

namespace {

namespace fs = std::filesystem;

// Every path under the folder, except those under `skip`.
std::set<std::string> Listing(const std::string& folder, const std::string& skip) {
  std::set<std::string> paths;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string path = it->path().string();
    if (path == skip || path.rfind(skip + "/", 0) == 0) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    paths.insert(path);
  }
  return paths;
}

std::vector<std::u16string> Names(YzIStringArray* names) {
  std::vector<std::u16string> out;
  UINT count = 0;
  names->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    YzIString* name = nullptr;
    if (SUCCEEDED(names->GetAt(i, &name)) && name) {
      LPCWSTR text = nullptr;
      name->GetBuffer(&text);
      out.emplace_back(text ? text : u"");
      name->Release();
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  static ArchiveService* service = ArchiveService::Create().Detach();  // kept for the whole run
  fuzz::ScratchFolder folder;
  const std::string archive = folder.PathOf("archive.zip");
  fuzz::WriteFile(archive, fuzz::Bytes(data, size));
  // A ".." too many climbs from the destination into the watched folder.
  const std::string watched = folder.PathOf("watched");
  const std::string destination = watched + "/a/b/c/d/e/f/destination";
  fs::create_directories(destination);
  fuzz::WriteFile(watched + "/a/b/c/present.txt", "present");
  const std::set<std::string> before = Listing(folder.Path(), destination);
  const std::u16string wideArchive = tw::Utf8ToUtf16(archive), wideDestination = tw::Utf8ToUtf16(destination);
  auto checkOutside = [&](const char* what) {
    fuzz::Check(Listing(folder.Path(), destination) == before, what);
    fuzz::Check(fuzz::ReadFile(watched + "/a/b/c/present.txt") == "present", what);
  };

  YzIStringArray* listed = nullptr;
  std::vector<std::u16string> names;
  if (SUCCEEDED(service->ListEntries(wideArchive.c_str(), &listed)) && listed) {
    names = Names(listed);
    listed->Release();
  }

  service->ExtractAll(wideArchive.c_str(), wideDestination.c_str());
  checkOutside("extracting all wrote outside the destination");
  std::error_code ignored;
  fs::remove_all(destination, ignored);
  fs::create_directories(destination);

  // A few prefixes: the first and the last name, whole and their first part. Each call costs a
  // copy buffer of its own, so a few keep the inputs quick.
  std::set<std::u16string> prefixes;
  if (!names.empty()) {
    for (const std::u16string* name : {&names.front(), &names.back()}) {
      prefixes.insert(*name);
      prefixes.insert(name->substr(0, name->find(u'\\')));
    }
  }
  for (const std::u16string& prefix : prefixes) {
    service->ExtractMatching(wideArchive.c_str(), prefix.c_str(), wideDestination.c_str());
    checkOutside("extracting by prefix wrote outside the destination");
    YzIMemory* bytes = nullptr;
    if (SUCCEEDED(service->ReadEntry(wideArchive.c_str(), prefix.c_str(), &bytes)) && bytes) bytes->Release();
  }
  return 0;
}
