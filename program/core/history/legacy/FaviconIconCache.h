// The icons of the pages' favicon files that the legacy history tree draws over its rows, kept
// by file name, most recent first, so that painting a row does not read its file again. At most
// 256 names are held; a name whose file was missing is remembered without icon. The cache owns
// its icons and answers copies the caller destroys. One per process; UI thread only.
#pragma once

#include <functional>
#include <list>
#include <string>

#include "platform/gdi.h"

namespace history {

// Favicons are drawn unless the legacy client turns them off.
bool FaviconsEnabled();

class FaviconIconCache {
 public:
  static constexpr std::size_t kCapacity = 256;
  // An entry found this far back or further is moved to the front.
  static constexpr std::size_t kMoveToFrontFrom = 129;

  using Loader = std::function<HICON(const std::u16string& path)>;

  static FaviconIconCache& Instance();
  FaviconIconCache() = default;
  ~FaviconIconCache();
  FaviconIconCache(const FaviconIconCache&) = delete;
  FaviconIconCache& operator=(const FaviconIconCache&) = delete;

  // A copy of the icon of the file at the path, loaded with the loader at the first lookup of
  // its name; null when favicons are off, the file was missing at that lookup or does not load.
  HICON Lookup(const std::u16string& path, const Loader& load);
  // The names held, most recent first.
  std::list<std::u16string> Names() const;
  void Clear();

 private:
  struct Entry {
    std::u16string name;
    HICON icon = nullptr;
  };
  void PushFront(std::u16string name, HICON icon);

  std::list<Entry> entries_;
};

}  // namespace history
