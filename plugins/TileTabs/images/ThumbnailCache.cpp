/*
 * Keeps thumbnails in a map by tab id and mirrors them as PNG files in the cache folder. GetCache
 * answers from the map and falls back to the file, whose bitmap it then keeps; UpdateCache
 * replaces the entry and can write it out at once. SaveThumbnailCache prunes the folder before it
 * writes the map's bitmaps, and takes id lists of the kind that CollectTabIds gathers from the tab
 * manager.
 */
#include "images/ThumbnailCache.h"

#include <algorithm>
#include <vector>

#include "core_library/YzITabModel.h"
#include "framework/ValueWrappers.h"
#include "images/SharedBitmap.h"
#include "layout/ModuleDpi.h"
#include "platform/kernel.h"

namespace {

constexpr int kThumbnailWidth = 96, kThumbnailHeight = 47;

// Changes ASCII letters only, which covers the hex digits and the extension of a thumbnail's name.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The folder must end with a delimiter, because the pattern is simply appended. The whole list is
// read before the caller deletes anything, so deletions cannot disturb the search.
std::vector<std::u16string> FileNamesIn(const std::u16string& folder) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace

bool IsThumbnailFileName(const std::u16string& name) {
  // "{8-4-4-4-12}.png"
  if (name.size() != 38 + 4 || name.front() != u'{' || name[37] != u'}' || Lower(name.substr(38)) != u".png")
    return false;
  // Positions 1 to 36 lie between the braces. The first group fills 1 to 8, so the dashes fall on
  // 9, 14, 19 and 24.
  for (std::size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? name[i] != u'-' : !IsHex(name[i])) return false;
  }
  return true;
}

TBitmap* TTabImageCacheMgr::GetCache(const std::u16string& tabId) {
  if (tabId.empty()) return nullptr;
  // An entry that holds null counts as none, and the file is tried.
  if (auto found = bitmaps_.find(tabId); found != bitmaps_.end() && found->second) return found->second.get();
  const std::u16string file = CacheDir + tabId + u".png";
  if (CacheDir.empty() || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
  std::unique_ptr<TBitmap> bitmap(TBitmap::FromFile(file.c_str()));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0) return nullptr;
  const int width = ScaleInt(kThumbnailWidth), height = ScaleInt(kThumbnailHeight);
  // A file of another size, such as one written at a different scaling, is redrawn to the present
  // size before it is kept.
  if (int(bitmap->GetWidth()) != width || int(bitmap->GetHeight()) != height) bitmap = DrawnAt(bitmap.get(), width, height);
  // The map owns the bitmap: the pointer is good until UpdateCache or RemoveCache is called for
  // the same id.
  return (bitmaps_[tabId] = std::move(bitmap)).get();
}

void TTabImageCacheMgr::UpdateCache(const std::u16string& tabId, TBitmap* bitmap, bool writeFile) {
  if (tabId.empty() || !bitmap) return;
  // The copy keeps the size of the bitmap given, and the caller keeps its own. The assignment
  // frees the tab's earlier thumbnail.
  std::unique_ptr<TBitmap>& kept = bitmaps_[tabId] = DrawnAt(bitmap, int(bitmap->GetWidth()), int(bitmap->GetHeight()));
  CLSID png{};
  if (writeFile && !CacheDir.empty() && kept && PngEncoder(&png)) WriteFile(tabId, kept.get(), png);
}

void TTabImageCacheMgr::WriteFile(const std::u16string& tabId, TBitmap* bitmap, const CLSID& png) const {
  std::vector<BYTE> bytes;
  // Encoding goes to memory first, so a failure here leaves an existing file untouched.
  if (bitmap->SaveToMemory(&bytes, &png) != Gdiplus::Ok) return;
  // A thumbnail that cannot be written is only missed at the next start.
  tw::ReplaceFileContents((CacheDir + tabId + u".png").c_str(),
                          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TTabImageCacheMgr::RemoveCache(const std::u16string& tabId) {
  // Only the memory entry goes. While the file exists, a later GetCache loads it again.
  if (!tabId.empty()) bitmaps_.erase(tabId);
}

void TTabImageCacheMgr::SaveThumbnailCache(const std::vector<std::u16string>& openTabIds,
                                                const std::vector<std::u16string>& privateTabIds) {
  if (CacheDir.empty()) return;  // no folder: the thumbnails live in memory only
  std::set<std::u16string> privateIds(privateTabIds.begin(), privateTabIds.end());
  std::set<std::u16string> keep;
  // Private ids are left out of the names to keep, so the loop below deletes their files although
  // the tabs are open. Names are compared in lower case, as Windows file names ignore case.
  for (const std::u16string& id : openTabIds)
    if (!id.empty() && !privateIds.count(id)) keep.insert(Lower(id + u".png"));
  for (const std::u16string& name : FileNamesIn(CacheDir))
    if (IsThumbnailFileName(name) && !keep.count(Lower(name))) DeleteFileW((CacheDir + name).c_str());
  CLSID png{};
  // Comes after the pruning, so stale files go even when there is no PNG encoder.
  if (!PngEncoder(&png)) return;
  for (const auto& [id, bitmap] : bitmaps_)
    if (!id.empty() && bitmap && !privateIds.count(id)) WriteFile(id, bitmap.get(), png);
}

void CollectTabIds(IServiceCoreWrap* wrap, std::vector<std::u16string>* openTabIds,
                   std::vector<std::u16string>* privateTabIds) {
  if (!wrap) return;
  ComPtr<IYzITabManagerWrap> manager = wrap->GetTabManagerWrap();
  if (!manager) return;
  for (INT g = 0, groups = manager->GetGroupCount(); g < groups; ++g) {
    ComPtr<IYzITabGroupWrap> group = manager->GetGroup(g);
    if (!group) continue;
    ComPtr<YzITabGroup> model = group->GetTabGroup();
    const bool isPrivate = model && wrap->IsPrivateGroup(model.Get());
    for (INT t = 0, tabs = group->GetTabCount(); t < tabs; ++t) {
      ComPtr<YzITab> tab = group->GetTab(t);
      const std::u16string id = tab ? wrap->GetItemId(tab.Get()) : std::u16string();
      if (id.empty()) continue;
      // Appends without clearing the lists. A private tab's id goes into both of them.
      openTabIds->push_back(id);
      if (isPrivate) privateTabIds->push_back(id);
    }
  }
}
