#include "CabinetThumbnails.h"

#include <map>

#include "TabModelSupport.h"
#include "core_library/ShellHelpers.h"
#include "core_library/UrlHelpers.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

constexpr std::size_t kKeptRecords = 1000;
constexpr double kKeptDays = 30.0;

std::u16string Lowered(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::u16string PageThumbnailFile(const std::u16string& clientFolder, const std::u16string& url) {
  std::u16string hash;
  if (FAILED(HashUrlToHex(url, 16, hash))) return {};
  return tab::JoinPath(clientFolder, {u"url_image", hash + u".png"});
}

std::u16string PageThumbnailPath(const std::u16string& clientFolder, const std::u16string& blankLarge,
                                 const std::u16string& blankSmall, const std::u16string& url, bool large) {
  const std::u16string file = PageThumbnailFile(clientFolder, url);
  if (!file.empty() && Exists(file)) return file;
  return large ? blankLarge : blankSmall;
}

void PruneReadingHistoryAndThumbnails(CabinetCollections& store, const std::u16string& clientFolder,
                                      const CabinetTime& now) {
  const double limit = now.value - kKeptDays;
  while (store.readingHistory.size() > kKeptRecords) {
    const ReadingRecord& oldest = store.readingHistory.back();
    if (!oldest.time.valid || !now.valid || !(oldest.time.value < limit)) break;
    int& count = store.urlVisits[oldest.url];
    if (--count < 1) {
      count = 0;
      const std::u16string file = PageThumbnailFile(clientFolder, oldest.url);
      if (!file.empty() && Exists(file)) DeleteFileW(file.c_str());
    }
    store.readingHistory.pop_back();
  }
  if (clientFolder.empty()) return;
  // By the name in lower case, as the system compares file names; the files as they are named.
  std::map<std::u16string, std::u16string> unused;
  const std::u16string folder = tab::JoinPath(clientFolder, {u"url_image"});
  ForEachFileInFolder(
      folder.c_str(),
      [&](const CStringW& path, const CStringW&) { unused.emplace(Lowered(path.GetString()), path.GetString()); },
      u"*.png", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  for (const ReadingRecord& record : store.readingHistory) unused.erase(Lowered(PageThumbnailFile(clientFolder, record.url)));
  for (const auto& [lowered, path] : unused)
    if (Exists(path)) DeleteFileW(path.c_str());
}

}  // namespace cabinet
