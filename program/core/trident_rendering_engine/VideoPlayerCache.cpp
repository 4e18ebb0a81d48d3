#include "VideoPlayerCache.h"

#include <vector>

#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzIServices.h"
#include "platform/kernel.h"
#include "platform/net/urlcache.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"

namespace {

// One cache entry record in a buffer that grows to the size the cache asks for.
class CacheEntryBuffer {
 public:
  INTERNET_CACHE_ENTRY_INFOW* Entry() { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(bytes_.data()); }
  DWORD* Size() {
    size_ = DWORD(bytes_.size());
    return &size_;
  }
  // After a call that failed: true when it asked for more room, which is then there.
  bool Grow() {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size_ <= bytes_.size()) return false;
    bytes_.resize(size_);
    return true;
  }

 private:
  std::vector<unsigned char> bytes_ = std::vector<unsigned char>(4096);
  DWORD size_ = 0;
};

}  // namespace

bool IsPlayerFileAddress(const std::u16string& address, const std::u16string& playerHost) {
  WCHAR host[256] = {};
  std::u16string path(2048, u'\0');
  WCHAR extra[2048] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = DWORD(std::size(host));
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = DWORD(path.size());
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = DWORD(std::size(extra));
  if (playerHost.empty() || !InternetCrackUrlW(address.c_str(), 0, 0, &parts)) return false;
  if (std::u16string(host, parts.dwHostNameLength) != playerHost) return false;
  path.resize(parts.dwUrlPathLength);
  return path.find(u"/watch_") != std::u16string::npos && path.size() > 4 &&
         tw::WideLower(path.substr(path.size() - 4)) == u".swf";
}

void RefreshPlayerCacheEntries() {
  const std::u16string host =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.IEBrowser-VideoPlayerHost");
  if (!host.empty()) RefreshPlayerCacheEntries(host);
}

void RefreshPlayerCacheEntries(const std::u16string& playerHost) {
  std::vector<std::u16string> players;
  CacheEntryBuffer buffer;
  HANDLE find = nullptr;
  while (!(find = FindFirstUrlCacheEntryW(nullptr, buffer.Entry(), buffer.Size())) && buffer.Grow()) {
  }
  if (!find) return;
  for (bool more = true; more;) {
    const INTERNET_CACHE_ENTRY_INFOW* entry = buffer.Entry();
    if (!(entry->CacheEntryType & (COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY)) && entry->lpszSourceUrlName) {
      std::u16string address = entry->lpszSourceUrlName;
      if (IsPlayerFileAddress(address, playerHost)) players.push_back(std::move(address));
    }
    while (!(more = FindNextUrlCacheEntryW(find, buffer.Entry(), buffer.Size())) && buffer.Grow()) {
    }
  }
  FindCloseUrlCache(find);
  for (const std::u16string& address : players) {
    // A file in use cannot go; it expires instead, so that the next page fetches it anew.
    if (!DeleteUrlCacheEntryW(address.c_str())) ExpireCacheEntry(address);
  }
}

bool ExpireCacheEntry(const std::u16string& address) {
  CacheEntryBuffer buffer;
  BOOL found = FALSE;
  while (!(found = GetUrlCacheEntryInfoW(address.c_str(), buffer.Entry(), buffer.Size())) && buffer.Grow()) {
  }
  if (!found) return false;
  const INTERNET_CACHE_ENTRY_INFOW* entry = buffer.Entry();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The entry is written again as it was, with its expiry now.
  return CommitUrlCacheEntryW(address.c_str(), entry->lpszLocalFileName, now, entry->LastModifiedTime,
                              entry->CacheEntryType, entry->lpHeaderInfo, entry->dwHeaderInfoSize,
                              entry->lpszFileExtension, nullptr) != FALSE;
}
