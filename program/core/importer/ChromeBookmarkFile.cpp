#include "ChromeBookmarkFile.h"

#include <utility>

#include "core_library/TextFiles.h"
#include "core_library/WideJsonValue.h"
#include "platform/utf16.h"

namespace importer {

namespace {

std::u16string TextMember(const WideJsonObject& node, std::u16string_view key) {
  const auto found = node.find(key);
  if (found == node.end()) return {};
  const std::u16string* text = found->second.GetPayload<std::u16string>();
  return text ? *text : std::u16string();
}

const WideJsonArray* ArrayMember(const WideJsonObject& node, std::u16string_view key) {
  const auto found = node.find(key);
  return found == node.end() ? nullptr : found->second.GetPayload<WideJsonArray>();
}

ImportedItem MakeFolder(const WideJsonObject& node) {
  ImportedItem folder;
  folder.type = ImportedItem::Type::kFolder;
  folder.record.name = TextMember(node, u"name");
  return folder;
}

// The children of a folder at the given depth; false when a folder among them nests too deep.
bool ImportChromeChildren(const WideJsonArray& children, int depth, std::vector<ImportedItem>& items) {
  for (const WideJsonValue& element : children) {
    const WideJsonObject* node = element.GetPayload<WideJsonObject>();
    if (!node) continue;
    const std::u16string type = TextMember(*node, u"type");
    if (type == u"url") {
      ImportedItem bookmark;
      bookmark.record.name = TextMember(*node, u"name");
      bookmark.record.address = TextMember(*node, u"url");
      items.push_back(std::move(bookmark));
    } else if (type == u"folder") {
      if (depth + 1 > kMaxImportDepth) return false;
      ImportedItem folder = MakeFolder(*node);
      if (const WideJsonArray* grandchildren = ArrayMember(*node, u"children"))
        if (!ImportChromeChildren(*grandchildren, depth + 1, folder.children)) return false;
      items.push_back(std::move(folder));
    }
  }
  return true;
}

// roots[key] as a folder at the given depth: absent unless it is a folder with a children array.
enum class RootRead { kAbsent, kRead, kTooDeep };
RootRead ImportChromeRoot(const WideJsonObject& roots, std::u16string_view key, int depth, ImportedItem& folder) {
  const auto found = roots.find(key);
  if (found == roots.end()) return RootRead::kAbsent;
  const WideJsonObject* node = found->second.GetPayload<WideJsonObject>();
  if (!node || TextMember(*node, u"type") != u"folder") return RootRead::kAbsent;
  const WideJsonArray* children = ArrayMember(*node, u"children");
  if (!children) return RootRead::kAbsent;
  folder = MakeFolder(*node);
  return ImportChromeChildren(*children, depth, folder.children) ? RootRead::kRead : RootRead::kTooDeep;
}

}  // namespace

BookmarkImport ParseChromeBookmarks(std::u16string_view text) {
  BookmarkImport import;
  if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
  WideJsonValue document;
  const char16_t* end = text.data() + text.size();
  const char16_t* stop = ParseWideJson(document, text.data(), end, nullptr);
  if (!document.IsObject() || !stop || !tw::WideTrim(std::u16string_view(stop, std::size_t(end - stop))).empty())
    return import;
  const WideJsonObject& top = *document.GetPayload<WideJsonObject>();
  const auto roots = top.find(u"roots");
  if (roots == top.end() || !roots->second.IsObject()) return import;
  const WideJsonObject& rootsObject = *roots->second.GetPayload<WideJsonObject>();

  ImportedItem bar;
  if (ImportChromeRoot(rootsObject, u"bookmark_bar", 1, bar) != RootRead::kRead) return import;
  ImportedItem other;
  switch (ImportChromeRoot(rootsObject, u"other", 2, other)) {
    case RootRead::kRead: bar.children.push_back(std::move(other)); break;
    case RootRead::kTooDeep: return import;
    case RootRead::kAbsent: break;
  }
  import.items.push_back(std::move(bar));
  import.barFolder = 0;
  import.result = S_OK;
  return import;
}

BookmarkImport ReadChromeBookmarksFile(const std::u16string& path) {
  std::u16string text;
  if (ReadUtf8TextFileChecked(path.c_str(), text) != S_OK) return {};
  return ParseChromeBookmarks(text);
}

}  // namespace importer
