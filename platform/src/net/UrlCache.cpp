// The URL cache's entries: one table for the process, loaded from the index under the platform
// root at first use (again after a platform reset) and written back whole at every change that
// touches what is kept across runs. The temporary files (every entry but cookies and history)
// keep to the content container's limit: past it, those used longest ago go first.
#include "net/UrlCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace tw::net {
namespace {

struct Enumeration {
  std::u16string pattern;  // lower case; empty for every entry
  std::u16string last;     // the address answered last
  bool started = false;
};

struct CacheState {
  std::mutex lock;
  bool loaded = false;
  UrlCacheRecords records;
  std::unordered_map<ULONG_PTR, Enumeration> finds;
  ULONG_PTR nextFind = 1;
};

CacheState& State() {
  static CacheState* state = [] {
    RegisterPlatformResetHandler([] {
      std::lock_guard<std::mutex> guard(State().lock);
      State().loaded = false;
      State().records.clear();
      State().finds.clear();
    });
    return new CacheState;
  }();
  return *state;
}

std::string IndexPath() { return PlatformRoot() + "/UrlCache/index.dat"; }

bool Matches(const Enumeration& find, const std::u16string& url) {
  return find.pattern.empty() || WideLower(url.substr(0, find.pattern.size())) == find.pattern;
}

void LoadLocked(CacheState& s) {
  if (s.loaded) return;
  s.loaded = true;
  const std::string path = IndexPath();
  std::ifstream file(path, std::ios::binary);
  if (!file) return;
  const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (auto records = ReadUrlCacheIndex(contents)) {
    s.records = std::move(*records);
    return;
  }
  // Kept for whoever wants to look at it; the cache goes on empty.
  std::error_code error;
  std::filesystem::rename(path, path + ".damaged", error);
  std::fprintf(stderr, "tarnwick: the URL cache's index %s is damaged; it was set aside and the cache starts empty\n",
               path.c_str());
}

// What goes to the index: every entry but the cookies that end with the session.
UrlCacheRecords KeptAcrossRuns(const UrlCacheRecords& records) {
  UrlCacheRecords kept;
  for (const auto& [url, record] : records) {
    if (!(record.type & kCookieEntry)) {
      kept.emplace(url, record);
      continue;
    }
    UrlCacheRecord lasting = record;
    lasting.headers = LastingCookieLines(record.headers);
    if (!lasting.headers.empty()) kept.emplace(url, std::move(lasting));
  }
  return kept;
}

bool SaveLocked(const CacheState& s) {
  std::error_code error;
  std::filesystem::create_directories(PlatformRoot() + "/UrlCache", error);
  const std::u16string path = Utf8ToUtf16(IndexPath());
  return ReplaceFileContents(path.c_str(), WriteUrlCacheIndex(KeptAcrossRuns(s.records)), ReplacedFileAccess::OwnerOnly);
}

// WinINet's room for temporary files: "CacheLimit" in kilobytes, 250 MB unless the user set it.
constexpr char16_t kCacheContentKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Content";
constexpr DWORD kDefaultCacheLimitKilobytes = 256000;

std::uint64_t ContentLimitBytes() {
  DWORD kilobytes = kDefaultCacheLimitKilobytes, type = 0, size = sizeof kilobytes;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kCacheContentKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD value = 0;
    if (RegQueryValueExW(key, u"CacheLimit", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
      kilobytes = value;
    RegCloseKey(key);
  }
  return std::uint64_t(kilobytes) * 1024;
}

bool IsTemporaryFile(const UrlCacheRecord& record) {
  return !(record.type & (kCookieEntry | URLHISTORY_CACHE_ENTRY));
}

std::uint64_t BytesOfFile(const std::u16string& file) {
  std::error_code error;
  const std::uintmax_t size = file.empty() ? 0 : std::filesystem::file_size(Utf16ToUtf8(file), error);
  return error ? 0 : size;
}

// Takes the temporary files used longest ago out of the table until the rest fit in `limit`;
// `kept` (the entry just committed) stays whatever its size. Answers the local files of the
// entries taken out, for the caller to remove once the lock is let go.
std::vector<std::u16string> EvictLocked(UrlCacheRecords& records, const std::u16string& kept, std::uint64_t limit) {
  std::vector<std::pair<std::uint64_t, const UrlCacheRecord*>> byAge;
  std::uint64_t total = 0;
  for (const auto& [url, record] : records) {
    if (!IsTemporaryFile(record)) continue;
    total += BytesOfFile(record.localFile);
    if (url != kept) byAge.emplace_back(record.accessed, &record);
  }
  std::vector<std::u16string> removed;
  if (total <= limit) return removed;
  std::stable_sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::u16string> gone;
  for (const auto& [accessed, record] : byAge) {
    if (total <= limit) break;
    total -= std::min(total, BytesOfFile(record->localFile));
    removed.push_back(record->localFile);
    gone.push_back(record->url);
  }
  for (const std::u16string& url : gone) records.erase(url);
  return removed;
}

// The body goes with its entry when the cache keeps it in its own folder; a file the caller
// named elsewhere is the caller's.
void RemoveCachedBody(const std::u16string& localFile) {
  const std::string contentFolder = PlatformRoot() + "/UrlCache/Content/";
  const std::string file = Utf16ToUtf8(localFile);
  if (file.rfind(contentFolder, 0) == 0 && file.find("/..", contentFolder.size() - 1) == std::string::npos) {
    std::error_code error;
    std::filesystem::remove(file, error);
  }
}

FILETIME ToFileTime(std::uint64_t ticks) { return FILETIME{DWORD(ticks), DWORD(ticks >> 32)}; }

// Copies the record into the caller's buffer: the fixed part, then the texts.
BOOL GiveRecord(const UrlCacheRecord& r, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto bytesOf = [](const std::u16string& text) { return DWORD((text.size() + 1) * sizeof(char16_t)); };
  const DWORD needed = DWORD(sizeof(INTERNET_CACHE_ENTRY_INFOW)) + bytesOf(r.url) + bytesOf(r.localFile) +
                       bytesOf(r.headers) + bytesOf(r.extension);
  if (!entry || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *size = needed;
  std::memset(entry, 0, sizeof *entry);
  entry->dwStructSize = sizeof *entry;
  auto* at = reinterpret_cast<char16_t*>(reinterpret_cast<BYTE*>(entry) + sizeof *entry);
  auto put = [&at](const std::u16string& text) {
    char16_t* start = at;
    std::memcpy(at, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    at += text.size() + 1;
    return reinterpret_cast<LPWSTR>(start);
  };
  entry->lpszSourceUrlName = put(r.url);
  entry->lpszLocalFileName = put(r.localFile);
  entry->lpHeaderInfo = put(r.headers);
  entry->dwHeaderInfoSize = DWORD(r.headers.size());
  entry->lpszFileExtension = put(r.extension);
  entry->CacheEntryType = r.type;
  entry->dwUseCount = r.useCount;
  entry->ExpireTime = ToFileTime(r.expire);
  entry->LastModifiedTime = ToFileTime(r.modified);
  entry->LastAccessTime = ToFileTime(r.accessed);
  return TRUE;
}

// Answers the first entry at or after the enumeration's place and moves past it.
BOOL NextMatchLocked(CacheState& s, Enumeration& find, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) {
  for (auto it = find.started ? s.records.upper_bound(find.last) : s.records.begin(); it != s.records.end(); ++it) {
    if (!Matches(find, it->first)) continue;
    if (!GiveRecord(it->second, entry, size)) return FALSE;  // the place stays for the retry
    find.last = it->first;
    find.started = true;
    return TRUE;
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return FALSE;
}

}  // namespace

void WithUrlCache(const std::function<bool(UrlCacheRecords& records)>& change) {
  CacheState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  LoadLocked(s);
  if (change(s.records)) SaveLocked(s);
}

}  // namespace tw::net

using namespace tw::net;

BOOL CommitUrlCacheEntryW(LPCWSTR url, LPCWSTR localFile, FILETIME expireTime, FILETIME lastModified, DWORD entryType,
                          LPCWSTR headers, DWORD headerSize, LPCWSTR extension, LPCWSTR) {
  if (!url || !*url) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UrlCacheRecord record;
  record.url = url;
  record.localFile = localFile ? localFile : u"";
  record.headers = headers ? std::u16string(headers, headerSize) : std::u16string();
  record.extension = extension ? extension : u"";
  record.type = entryType;
  record.expire = (std::uint64_t(expireTime.dwHighDateTime) << 32) | expireTime.dwLowDateTime;
  record.modified = (std::uint64_t(lastModified.dwHighDateTime) << 32) | lastModified.dwLowDateTime;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  record.accessed = (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const std::uint64_t limit = ContentLimitBytes();
  std::vector<std::u16string> evicted;
  WithUrlCache([&](UrlCacheRecords& records) {
    records[record.url] = record;
    if (IsTemporaryFile(record)) evicted = EvictLocked(records, record.url, limit);
    return true;
  });
  for (const std::u16string& file : evicted) RemoveCachedBody(file);
  return TRUE;
}

BOOL GetUrlCacheEntryInfoW(LPCWSTR url, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) {
  BOOL given = FALSE;
  bool found = false;
  WithUrlCache([&](UrlCacheRecords& records) {
    auto it = url ? records.find(url) : records.end();
    found = it != records.end();
    if (found) given = GiveRecord(it->second, entry, size);
    return false;
  });
  if (!found) SetLastError(ERROR_FILE_NOT_FOUND);
  return given;
}

BOOL DeleteUrlCacheEntryW(LPCWSTR url) {
  bool erased = false;
  std::u16string localFile;
  WithUrlCache([&](UrlCacheRecords& records) {
    auto it = url ? records.find(url) : records.end();
    erased = it != records.end();
    if (!erased) return false;
    localFile = it->second.localFile;
    records.erase(it);
    return true;
  });
  if (!erased) SetLastError(ERROR_FILE_NOT_FOUND);
  RemoveCachedBody(localFile);
  return erased ? TRUE : FALSE;
}

HANDLE FindFirstUrlCacheEntryW(LPCWSTR searchPattern, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) {
  CacheState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  LoadLocked(s);
  Enumeration find{searchPattern ? tw::WideLower(searchPattern) : std::u16string(), std::u16string(), false};
  if (!NextMatchLocked(s, find, entry, size)) return nullptr;
  const ULONG_PTR id = s.nextFind++;
  s.finds.emplace(id, std::move(find));
  return reinterpret_cast<HANDLE>(id);
}

BOOL FindNextUrlCacheEntryW(HANDLE handle, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) {
  CacheState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.finds.find(reinterpret_cast<ULONG_PTR>(handle));
  if (it == s.finds.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return NextMatchLocked(s, it->second, entry, size);
}

BOOL FindCloseUrlCache(HANDLE handle) {
  CacheState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.finds.erase(reinterpret_cast<ULONG_PTR>(handle)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
