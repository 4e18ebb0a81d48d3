#include "FaviconIconCache.h"

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"

namespace history {
namespace {

std::u16string FileNameOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The file's times become now, so that the favicon store's clean-up of unused files keeps it.
void Touch(const std::u16string& path) {
  HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  FILETIME time{};
  if (::SystemTimeToFileTime(&now, &time)) ::SetFileTime(file, &time, &time, &time);
  ::CloseHandle(file);
}

}  // namespace

bool FaviconsEnabled() {
  YIClient* client = YyxGetClient();
  return !client || client->IsFaviconEnabled();
}

FaviconIconCache& FaviconIconCache::Instance() {
  static FaviconIconCache cache;
  return cache;
}

FaviconIconCache::~FaviconIconCache() { Clear(); }

void FaviconIconCache::Clear() {
  for (Entry& entry : entries_)
    if (entry.icon) ::DestroyIcon(entry.icon);
  entries_.clear();
}

std::list<std::u16string> FaviconIconCache::Names() const {
  std::list<std::u16string> names;
  for (const Entry& entry : entries_) names.push_back(entry.name);
  return names;
}

void FaviconIconCache::PushFront(std::u16string name, HICON icon) {
  while (entries_.size() >= kCapacity) {
    if (entries_.back().icon) ::DestroyIcon(entries_.back().icon);
    entries_.pop_back();
  }
  entries_.push_front(Entry{std::move(name), icon});
}

HICON FaviconIconCache::Lookup(const std::u16string& path, const Loader& load) {
  if (!FaviconsEnabled()) return nullptr;
  const std::u16string name = FileNameOf(path);
  std::size_t position = 0;
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry, ++position) {
    if (entry->name != name) continue;
    if (position >= kMoveToFrontFrom) entries_.splice(entries_.begin(), entries_, entry);
    return entry->icon ? ::DuplicateIcon(nullptr, entry->icon) : nullptr;
  }
  if (!::PathFileExistsW(path.c_str())) {
    PushFront(name, nullptr);
    return nullptr;
  }
  Touch(path);
  HICON icon = load ? load(path) : nullptr;
  if (!icon) return nullptr;
  PushFront(name, icon);
  return ::DuplicateIcon(nullptr, icon);
}

}  // namespace history
