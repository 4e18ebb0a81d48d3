// A read bookmark tree as text, one line per item indented by its depth, so that a test compares
// a whole tree at once and a mismatch shows where it is.
#pragma once

#include <string>
#include <vector>

#include "BookmarkRecord.h"
#include "platform/utf16.h"

namespace importer {

inline void Describe(const std::vector<ImportedItem>& items, int depth, std::string& out) {
  for (const ImportedItem& item : items) {
    out.append(std::size_t(depth) * 2, ' ');
    const BookmarkRecord& r = item.record;
    if (item.type == ImportedItem::Type::kFolder) {
      out += "folder " + tw::Utf16ToUtf8(r.name) + (r.comment.empty() ? "" : " // " + tw::Utf16ToUtf8(r.comment)) + "\n";
      Describe(item.children, depth + 1, out);
      continue;
    }
    if (r.separator) {
      out += "separator\n";
      continue;
    }
    out += "bookmark " + tw::Utf16ToUtf8(r.name) + " <" + tw::Utf16ToUtf8(r.address) + ">";
    if (!r.feedAddress.empty()) out += " feed <" + tw::Utf16ToUtf8(r.feedAddress) + ">";
    if (!r.comment.empty()) out += " // " + tw::Utf16ToUtf8(r.comment);
    out += "\n";
  }
}

// The tree, then "bar N" for the bar folder's index.
inline std::string Describe(const BookmarkImport& import) {
  std::string out;
  Describe(import.items, 0, out);
  if (import.barFolder) out += "bar " + std::to_string(*import.barFolder) + "\n";
  return out;
}

}  // namespace importer
