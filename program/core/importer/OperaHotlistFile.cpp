#include "OperaHotlistFile.h"

#include <utility>
#include <vector>

#include "NetscapeBookmarkFile.h"
#include "TextModeLines.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace importer {

namespace {

bool HasPrefix(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::u16string> LoadHotlistLines(std::string_view bytes) {
  std::vector<std::u16string> lines;
  for (const std::string& physical : SplitTextModeLines(bytes)) {
    std::u16string line = tw::Utf8ToUtf16(physical);
    TrimLineEnd(line);
    const std::size_t start = line.find_first_not_of(u" \t");
    lines.push_back(start == std::u16string::npos ? std::u16string() : line.substr(start));
  }
  return lines;
}

struct EntryAttributes {
  BookmarkRecord record;
  bool trash = false;
};

class HotlistParser {
 public:
  explicit HotlistParser(std::vector<std::u16string> lines) : lines_(std::move(lines)) {}

  BookmarkImport Parse() {
    BookmarkImport import;
    if (lines_.size() < 2) {
      import.result = kBookmarkFileInvalidData;
      return import;
    }
    std::size_t index = 0;
    if (!FindLine(index, u"Opera Hotlist version 2.0") || !FindLine(++index, u"Options: encoding = utf8, version=3")) {
      import.result = kBookmarkFileNotNetscape;
      return import;
    }
    std::vector<ImportedItem> items;
    for (++index; index < lines_.size();)
      if (!ReadEntry(index, items, 1)) return import;
    import.items = std::move(items);
    import.result = S_OK;
    return import;
  }

 private:
  bool FindLine(std::size_t& index, std::u16string_view text) const {
    for (; index < lines_.size(); ++index)
      if (lines_[index] == text) return true;
    return false;
  }

  bool ReadEntry(std::size_t& index, std::vector<ImportedItem>& items, int depth) {
    const std::u16string_view line = lines_[index];
    if (HasPrefix(line, u"#FOLDER")) return ReadFolder(index, items, depth);
    if (HasPrefix(line, u"#URL")) {
      ++index;
      ImportedItem link;
      link.record = ReadAttributes(index).record;
      items.push_back(std::move(link));
    } else if (HasPrefix(line, u"-") || HasPrefix(line, u"#SEPERATOR")) {
      ReadSeparator(index, items);
    } else {
      ++index;
    }
    return true;
  }

  // The attribute lines up to an empty line, which is consumed too.
  EntryAttributes ReadAttributes(std::size_t& index) {
    EntryAttributes attributes;
    for (; index < lines_.size() && !lines_[index].empty(); ++index) {
      const std::u16string& line = lines_[index];
      if (line == u"TRASH FOLDER=YES") attributes.trash = true;
      const std::size_t equals = line.find(u'=');
      if (equals == std::u16string::npos) continue;
      const std::u16string_view key = std::u16string_view(line).substr(0, equals);
      std::u16string value = line.substr(equals + 1);
      if (key == u"NAME") attributes.record.name = std::move(value);
      else if (key == u"URL") attributes.record.address = std::move(value);
      else if (key == u"DESCRIPTION") attributes.record.comment = std::move(value);
    }
    if (index < lines_.size()) ++index;
    return attributes;
  }

  bool ReadFolder(std::size_t& index, std::vector<ImportedItem>& items, int depth) {
    if (depth > kMaxImportDepth) return false;
    ++index;
    EntryAttributes attributes = ReadAttributes(index);
    ImportedItem folder;
    folder.type = ImportedItem::Type::kFolder;
    folder.record.name = std::move(attributes.record.name);
    folder.record.comment = std::move(attributes.record.comment);
    // The trash's entries are read like any folder's, so that its closing lines are found, and
    // then dropped with it: the user threw them away.
    while (index < lines_.size() && !lines_[index].empty())
      if (!ReadEntry(index, folder.children, depth + 1)) return false;
    if (index == lines_.size()) return false;  // never closed
    ++index;
    if (!attributes.trash) items.push_back(std::move(folder));
    return true;
  }

  void ReadSeparator(std::size_t& index, std::vector<ImportedItem>& items) {
    if (lines_[index] == u"-") {  // a folder's closing line
      ++index;
      return;
    }
    while (index < lines_.size() && !lines_[index].empty()) ++index;
    ImportedItem separator;
    separator.record.separator = 1;
    items.push_back(std::move(separator));
    if (index < lines_.size()) ++index;
  }

  std::vector<std::u16string> lines_;
};

}  // namespace

BookmarkImport ParseOperaHotlist(std::string_view bytes) { return HotlistParser(LoadHotlistLines(bytes)).Parse(); }

BookmarkImport ReadOperaHotlistFile(const std::u16string& path) {
  std::string bytes;
  if (!tw::ReadWholeFile(path.c_str(), bytes)) return {};
  return ParseOperaHotlist(bytes);
}

}  // namespace importer
