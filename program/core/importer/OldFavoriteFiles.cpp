#include "OldFavoriteFiles.h"

#include <cstdint>
#include <cstring>

#include "SourceFolders.h"
#include "platform/codepage.h"

namespace importer {
namespace {

constexpr std::string_view kVersionOneSignature{"TFV-FORMAT\x1A", 11};
constexpr std::string_view kBookmarkFileSignature = "OmbrixBookmark File";
constexpr std::string_view kGroupFileSignature = "OmbrixBookmarkGroup File";

// Reads little-endian fields in order; the first field that runs past the end fails it and
// every read after it.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

  std::string_view Take(std::size_t count) {
    if (!ok_ || bytes_.size() - at_ < count) {
      ok_ = false;
      return {};
    }
    const std::string_view taken = bytes_.substr(at_, count);
    at_ += count;
    return taken;
  }
  std::uint32_t Number(std::size_t width) {
    const std::string_view field = Take(width);
    std::uint32_t value = 0;
    for (std::size_t i = field.size(); i > 0; --i) value = (value << 8) | std::uint8_t(field[i - 1]);
    return value;
  }
  std::uint32_t U32() { return Number(4); }
  std::uint32_t U16() { return Number(2); }
  std::uint32_t U8() { return Number(1); }
  void Skip(std::size_t count) { Take(count); }

  // UTF-16 units after a count of `width` bytes; a NUL unit ends the text.
  std::u16string Wide(std::size_t width) {
    const std::uint32_t units = Number(width);
    const std::string_view field = Take(std::size_t(units) * 2);
    std::u16string text;
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
      const char16_t unit = char16_t(std::uint8_t(field[i]) | (std::uint8_t(field[i + 1]) << 8));
      if (unit == 0) break;
      text.push_back(unit);
    }
    return text;
  }
  // Bytes in the ANSI code page after a 32-bit count; a NUL byte ends the text.
  std::u16string Ansi() {
    std::string_view field = Take(U32());
    field = field.substr(0, field.find('\0'));
    if (field.empty()) return {};
    const int units = MultiByteToWideChar(CP_ACP, 0, field.data(), int(field.size()), nullptr, 0);
    if (units <= 0) return {};
    std::u16string text(std::size_t(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, field.data(), int(field.size()), text.data(), units);
    return text;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// --- version 1 ---

void ReadOneRecord(FieldReader& in, BookmarkRecord& record) {
  record.name = in.Ansi();
  record.comment = in.Ansi();
  in.Skip(3 * 4 + 4 + 36 + 4);
}

bool ReadOneFolder(FieldReader& in, unsigned version, int depth, ImportedItem& folder) {
  if (depth > kMaxImportDepth) return false;
  folder.type = ImportedItem::Type::kFolder;
  ReadOneRecord(in, folder.record);
  if (version == 101) in.Skip(4);
  const std::uint32_t count = in.U32();
  // Every child takes bytes: a count beyond them ends at the first read past the end.
  for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
    ImportedItem child;
    if (in.U8() == 2) {
      if (!ReadOneFolder(in, version, depth + 1, child)) return false;
    } else {
      ReadOneRecord(in, child.record);
      child.record.address = in.Ansi();
      in.Skip(4);
    }
    if (in.ok()) folder.children.push_back(std::move(child));
  }
  return in.ok();
}

// --- version 2 ---

class TwoReader {
 public:
  TwoReader(FieldReader& in, unsigned version) : in_(in), version_(version) {}

  bool Folder(int depth, ImportedItem& folder) {
    if (depth > kMaxImportDepth) return false;
    folder.type = ImportedItem::Type::kFolder;
    Record(folder.record);
    return Children(depth, in_.U32(), folder.children);
  }

 private:
  void Record(BookmarkRecord& record) {
    record.name = in_.Wide(2);
    record.comment = in_.Wide(2);
    in_.Skip(5 * 4 + 1 + 4 + 1);
    in_.Wide(2);
    in_.Wide(2);
    in_.Skip(4 + 7 + (version_ >= 103 ? 1 : 0));
  }

  static bool IsFeedAddress(const std::u16string& address) {
    const std::u16string lower = AsciiLower(address);
    for (std::u16string_view end : {u".xml", u".rdf", u".feed"})
      if (lower.size() >= end.size() && std::u16string_view(lower).substr(lower.size() - end.size()) == end) return true;
    return false;
  }

  void Address(BookmarkRecord& record) {
    record.address = in_.Wide(2);
    if (IsFeedAddress(record.address)) record.feedAddress = record.address;
  }

  // The children of a folder, or of a bookmark with entries, whose entries go into its own
  // folder after it (a bookmark holds nothing in the store): each a 32-bit kind and its entry.
  bool Children(int depth, std::uint32_t count, std::vector<ImportedItem>& into) {
    for (std::uint32_t i = 0; i < count && in_.ok(); ++i) {
      const std::uint32_t kind = in_.U32();
      if (!in_.ok()) return false;
      ImportedItem child;
      if (kind == 2) {
        if (!Folder(depth + 1, child)) return false;
        into.push_back(std::move(child));
      } else if (kind == 1) {
        Record(child.record);
        Address(child.record);
        in_.Wide(2);
        in_.Skip(4);
        if (in_.ok()) into.push_back(std::move(child));
      } else if (kind == 4) {
        if (!WithEntries(depth, into)) return false;
      } else {
        return false;
      }
    }
    return in_.ok();
  }

  bool WithEntries(int depth, std::vector<ImportedItem>& folder) {
    if (depth > kMaxImportDepth) return false;
    if (version_ >= 102) {
      for (int list = 0; list < 2 && in_.ok(); ++list) {
        const std::uint32_t pairs = in_.U32();
        for (std::uint32_t i = 0; i < pairs && in_.ok(); ++i) in_.Wide(4), in_.Wide(4);
      }
    }
    ImportedItem bookmark;
    Record(bookmark.record);
    in_.Skip(4);
    const std::uint32_t count = in_.U32();
    Address(bookmark.record);
    in_.Wide(2);
    in_.Skip(4);
    if (!in_.ok()) return false;
    folder.push_back(std::move(bookmark));
    return Children(depth + 1, count, folder);
  }

  FieldReader& in_;
  const unsigned version_;
};

}  // namespace

BookmarkImport ParseTarnwickOneFavorites(std::string_view bytes) {
  BookmarkImport import;
  FieldReader in(bytes);
  if (in.Take(kVersionOneSignature.size()) != kVersionOneSignature) return import;
  const unsigned version = in.U16();
  if (!in.ok() || version > 101) return import;
  ImportedItem links, favorites;
  if (!ReadOneFolder(in, version, 1, links) || !ReadOneFolder(in, version, 1, favorites)) return import;
  // The favorites root's own record would rename the store's permanent root: only its items
  // come over.
  import.items.push_back(std::move(links));
  for (ImportedItem& item : favorites.children) import.items.push_back(std::move(item));
  import.barFolder = 0;
  import.result = S_OK;
  return import;
}

BookmarkImport ParseTarnwickTwoFavorites(std::string_view bytes, bool groupFile, const std::u16string& barName) {
  BookmarkImport import;
  FieldReader in(bytes);
  const std::string_view signature = groupFile ? kGroupFileSignature : kBookmarkFileSignature;
  if (in.Take(signature.size()) != signature) return import;
  const unsigned version = in.U32();
  if (!in.ok() || version > (groupFile ? 103u : 102u) || in.U32() != 2) return import;
  ImportedItem root;
  TwoReader reader(in, version);
  if (!reader.Folder(1, root)) return import;
  if (!groupFile) in.U32();  // the file's own length
  if (!in.ok()) return import;
  // As with version 1, the root's record is not written over the store's permanent root.
  import.items = std::move(root.children);
  for (std::size_t i = 0; i < import.items.size(); ++i)
    if (import.items[i].type == ImportedItem::Type::kFolder && import.items[i].record.name == barName) {
      import.barFolder = i;
      break;
    }
  import.result = S_OK;
  return import;
}

}  // namespace importer
