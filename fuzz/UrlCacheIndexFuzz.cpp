// The URL cache's index: bytes of any content are the index file the cache reads at its first
// use. A readable index is enumerated whole through the cache's functions, with the buffer each
// entry asks for, and written back by a change, after which a new run reads the same entries
// plus the one added; a damaged one is set aside and the cache starts empty.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/net/urlcache.h"
#include "net/UrlCacheIndex.h"

namespace {

void NewRun() { tw::ResetPlatformState(); }

// The addresses the cache enumerates.
std::vector<std::u16string> Addresses() {
  std::vector<std::u16string> urls;
  std::vector<BYTE> buffer(4096);
  DWORD size = DWORD(buffer.size());
  auto entry = [&] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()); };
  HANDLE find = FindFirstUrlCacheEntryW(nullptr, entry(), &size);
  if (!find && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size);
    find = FindFirstUrlCacheEntryW(nullptr, entry(), &size);
  }
  if (!find) {
    fuzz::Check(GetLastError() == ERROR_NO_MORE_ITEMS, "the first entry fails otherwise than by none");
    return urls;
  }
  for (;;) {
    urls.push_back(reinterpret_cast<const char16_t*>(entry()->lpszSourceUrlName));
    size = DWORD(buffer.size());
    if (FindNextUrlCacheEntryW(find, entry(), &size)) continue;
    if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
    fuzz::Check(GetLastError() == ERROR_INSUFFICIENT_BUFFER, "a next entry fails otherwise than by its size");
    buffer.resize(size);
    fuzz::Check(FindNextUrlCacheEntryW(find, entry(), &size), "an entry does not fit the size it asked for");
  }
  FindCloseUrlCache(find);
  return urls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string folder = fuzz::Workspace::Instance().Root() + "/UrlCache";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  const std::string_view bytes = fuzz::Bytes(data, size);
  fuzz::WriteFile(folder + "/index.dat", bytes);
  NewRun();

  const auto read = tw::net::ReadUrlCacheIndex(bytes);
  if (read)
    fuzz::Check(tw::net::ReadUrlCacheIndex(tw::net::WriteUrlCacheIndex(*read)) == read,
                "the index does not read back as written");
  std::vector<std::u16string> expected;
  if (read)
    for (const auto& [url, record] : *read) expected.push_back(url);
  fuzz::Check(Addresses() == expected, "the cache enumerates other entries than its index holds");
  fuzz::Check(read || std::filesystem::exists(folder + "/index.dat.damaged"), "a damaged index is not set aside");

  const std::u16string added = u"http://fuzz.test/added";
  FILETIME zero{};
  fuzz::Check(CommitUrlCacheEntryW(added.c_str(), nullptr, zero, zero, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr, nullptr),
              "an entry is not committed");
  NewRun();
  // Cookies that end with the session are not written: the other entries all come back.
  auto lasting = [&](std::vector<std::u16string> urls) {
    std::erase_if(urls, [&](const std::u16string& url) {
      return url == added || (read && read->count(url) && (read->at(url).type & COOKIE_CACHE_ENTRY));
    });
    return urls;
  };
  fuzz::Check(lasting(Addresses()) == lasting(expected), "the written index lost or changed entries");
  NewRun();
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
