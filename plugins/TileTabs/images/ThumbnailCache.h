// The tabs' thumbnails kept between runs: in memory by tab id while the bar lives, and as one
// PNG per open tab ("<tab id>.png") in the cache folder, written as each new thumbnail of a tab
// that is not private comes (so that a run that is killed leaves them) and when the bar's
// window goes.
// The folder is shared with the core's own snapshots ("large-<id>.png"), so pruning touches
// only files named like a tab id. Thumbnails of private groups' tabs are never written, and an
// older one of a tab whose group became private is deleted. UI thread; owns its bitmaps.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "images/TabbarImageRes.h"

class TTabImageCacheMgr {
 public:
  // `cacheDir` ends with a path delimiter; without one the cache keeps to memory.
  explicit TTabImageCacheMgr(std::u16string cacheDir) : CacheDir(std::move(cacheDir)) {}

  // The tab's thumbnail, from memory or else from its file, at s(96) x s(47); null when there
  // is none or the file cannot be decoded.
  TBitmap* GetCache(const std::u16string& tabId);
  // Keeps a copy of the bitmap as the tab's thumbnail; with `writeFile` (a tab that is not
  // private), in its file too.
  void UpdateCache(const std::u16string& tabId, TBitmap* bitmap, bool writeFile = false);
  void RemoveCache(const std::u16string& tabId);
  // Deletes the files of tabs that are gone or private, then writes every thumbnail in memory
  // of the open tabs that are not private.
  void SaveThumbnailCache(const std::vector<std::u16string>& openTabIds, const std::vector<std::u16string>& privateTabIds);

  const std::u16string CacheDir;

 private:
  // Writes the tab's thumbnail in memory to its file through the PNG encoder.
  void WriteFile(const std::u16string& tabId, TBitmap* bitmap, const CLSID& png) const;

  std::map<std::u16string, std::unique_ptr<TBitmap>> bitmaps_;
};

// Whether a file name is a braced GUID followed by ".png", as the cache names its files.
bool IsThumbnailFileName(const std::u16string& name);
// The ids of every tab of every group, and those of private groups, through the wrapper.
void CollectTabIds(IServiceCoreWrap* wrap, std::vector<std::u16string>* openTabIds,
                   std::vector<std::u16string>* privateTabIds);
