// The feed store's cache file, "rss\rss.json": {"Items": [{"uri", "data", "last-check",
// "last-modified"}, ...]}, every value a string, times as HTTP dates in GMT (empty for a time
// never set).
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

#include "FeedStore.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextFiles.h"
#include "platform/utf16.h"

namespace site_updates {
namespace {

using Tree = boost::property_tree::ptree;

std::u16string Wide(const std::string& text) { return tw::Utf8ToUtf16(text); }
std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

// The member's text when it is there as a plain value.
std::optional<std::u16string> TextMember(const Tree& item, const char* key) {
  auto found = item.find(key);
  if (found == item.not_found() || !found->second.empty()) return std::nullopt;
  return Wide(found->second.data());
}

}  // namespace

void FeedStore::LoadCache(const std::u16string& path) {
  const std::u16string text = ReadUtf8TextFile(path.c_str());
  if (text.empty()) return;
  Tree root;
  try {
    std::istringstream in(Narrow(text));
    boost::property_tree::read_json(in, root);
  } catch (const boost::property_tree::ptree_error&) {
    return;
  }
  auto items = root.find("Items");
  if (items == root.not_found()) return;
  std::unordered_map<std::u16string, FeedRecord> loaded;
  for (const auto& [key, item] : items->second) {
    // Only the elements of an array, each an object with the four texts.
    if (!key.empty()) return;
    const auto uri = TextMember(item, "uri"), data = TextMember(item, "data");
    const auto lastCheck = TextMember(item, "last-check"), lastModified = TextMember(item, "last-modified");
    if (!uri || !data || !lastCheck || !lastModified) continue;
    FeedRecord record;
    record.state = kFeedStateIdle;
    record.data = *data;
    record.lastCheck = ParseHttpDate(*lastCheck);
    record.lastModified = ParseHttpDate(*lastModified);
    loaded[*uri] = std::move(record);
  }
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& [uri, record] : loaded) records_.insert_or_assign(uri, std::move(record));
}

HRESULT FeedStore::SaveCache(const std::u16string& path) const {
  Tree items;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [uri, record] : records_) {
      Tree item;
      item.put("uri", Narrow(uri));
      item.put("data", Narrow(record.data));
      item.put("last-check", Narrow(FormatHttpDate(record.lastCheck)));
      item.put("last-modified", Narrow(FormatHttpDate(record.lastModified)));
      items.push_back({"", item});
    }
  }
  Tree root;
  root.add_child("Items", items);
  std::ostringstream out;
  try {
    boost::property_tree::write_json(out, root, true);
  } catch (const boost::property_tree::ptree_error&) {
    return E_FAIL;
  }
  ServiceTextLookup folder;
  folder.InitWithTextCopy(path);
  if (!folder.CreateFolders(false)) return E_FAIL;
  return WriteUtf8TextFile(path.c_str(), Wide(out.str()).c_str());
}

}  // namespace site_updates
