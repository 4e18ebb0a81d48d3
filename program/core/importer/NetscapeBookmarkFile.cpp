#include "NetscapeBookmarkFile.h"

#include <algorithm>
#include <utility>

#include "TextModeLines.h"
#include "platform/codepage.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace importer {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kContentTypeMeta = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=";
constexpr std::u16string_view kDoctype = u"<!DOCTYPE NETSCAPE-Bookmark-file-1>";
constexpr std::u16string_view kFolderEnd = u"</DL><p>";
constexpr std::u16string_view kToolbarMarker = u"PERSONAL_TOOLBAR_FOLDER=\"true\"";

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::u16string_view TrimLeadingSpace(std::u16string_view text) {
  std::size_t start = 0;
  while (start < text.size() && tw::WideIsSpace(text[start])) ++start;
  return text.substr(start);
}

// The text between the quote that follows `attribute` (from `position` on) and the next quote;
// position moves past the closing quote. Nothing found leaves position where it was.
bool TakeQuoted(std::u16string_view line, std::u16string_view attribute, std::size_t& position, std::u16string& value) {
  const std::size_t found = line.find(attribute, position);
  if (found == std::u16string_view::npos) return false;
  const std::size_t start = found + attribute.size();
  const std::size_t end = line.find(u'"', start);
  value = std::u16string(line.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
  position = end == std::u16string_view::npos ? line.size() : end + 1;
  return true;
}

// One pass over the lines. Each Parse* consumes its lines and moves the index on; the lines of a
// folder are read into that folder's children.
class NetscapeFileParser {
 public:
  explicit NetscapeFileParser(std::vector<std::u16string> lines) : lines_(std::move(lines)) {}

  BookmarkImport Parse(std::u16string_view barFolderName) {
    BookmarkImport import;
    if (lines_.size() < 2) {
      import.result = kBookmarkFileInvalidData;
      return import;
    }
    std::size_t index = 0;
    if (!FindLine(index, kDoctype, true)) {
      import.result = kBookmarkFileNotNetscape;
      return import;
    }
    ++index;
    if (!FindLine(index, u"<DL>", false)) {
      import.result = kBookmarkFileInvalidData;
      return import;
    }
    std::vector<ImportedItem> items;
    std::vector<bool> toolbarMarks;
    // Every exporter closes the top list; a file that ends before it was cut short, and a cut
    // file must not be taken for the whole of the user's bookmarks.
    bool closed = false;
    for (++index; index < lines_.size();) {
      if (StartsWith(lines_[index], u"</DL>")) {
        closed = true;
        break;
      }
      const std::size_t first = items.size();
      bool marked = false;
      if (!ParseLine(index, items, 1, &marked)) return import;
      toolbarMarks.resize(first, false);
      toolbarMarks.resize(items.size(), marked);
    }
    if (!closed) return import;
    import.barFolder = FindBarFolder(items, toolbarMarks, barFolderName);
    import.items = std::move(items);
    import.result = S_OK;
    return import;
  }

 private:
  bool FindLine(std::size_t& index, std::u16string_view text, bool whole) const {
    for (; index < lines_.size(); ++index) {
      const std::u16string& line = lines_[index];
      if (whole ? line == text : StartsWith(line, text)) return true;
    }
    return false;
  }

  // toolbarMark, for top-level lines only, learns whether a heading carried the toolbar marker.
  bool ParseLine(std::size_t& index, std::vector<ImportedItem>& items, int depth, bool* toolbarMark) {
    const std::u16string_view line = lines_[index];
    if (StartsWith(line, u"<DT><H")) return ParseFolder(index, items, depth, toolbarMark);
    if (StartsWith(line, u"<DT><A")) {
      ParseLink(index, items);
    } else if (StartsWith(line, u"<HR>")) {
      ParseSeparator(index, items);
    } else {
      ++index;
    }
    return true;
  }

  void ParseLink(std::size_t& index, std::vector<ImportedItem>& items) {
    const std::u16string_view line = lines_[index];
    ImportedItem item;
    BookmarkRecord& record = item.record;
    std::size_t position = 0;
    TakeQuoted(line, u"<DT><A HREF=\"", position, record.address);
    TakeQuoted(line, u" FEEDURL=\"", position, record.feedAddress);
    // Attribute values are HTML text: exporters write an address's "&" as "&amp;".
    record.address = UnescapeHtmlText(std::move(record.address));
    record.feedAddress = UnescapeHtmlText(std::move(record.feedAddress));
    const std::size_t tagEnd = line.find(u'>', position);
    if (tagEnd != std::u16string_view::npos) position = tagEnd + 1;
    const std::size_t nameEnd = line.find(u"</A>", position);
    if (nameEnd != std::u16string_view::npos)
      record.name = UnescapeHtmlText(std::u16string(line.substr(position, nameEnd - position)));
    ++index;
    if (index < lines_.size() && StartsWith(lines_[index], u"<DD>")) {
      record.comment = UnescapeHtmlText(lines_[index].substr(4));
      ++index;
    }
    items.push_back(std::move(item));
  }

  // Some exporters write the next item on the separator's own line ("<HR>    <DT><A ..."): the
  // rest of the line is read as a line of its own, or a heading there would be lost and its
  // closing line would end the enclosing folder early.
  void ParseSeparator(std::size_t& index, std::vector<ImportedItem>& items) {
    ImportedItem item;
    item.record.separator = 1;
    items.push_back(std::move(item));
    std::u16string& line = lines_[index];
    const std::u16string rest(TrimLeadingSpace(std::u16string_view(line).substr(4)));
    if (rest.empty()) {
      ++index;
    } else {
      line = rest;
    }
  }

  bool ParseFolder(std::size_t& index, std::vector<ImportedItem>& items, int depth, bool* toolbarMark) {
    if (depth > kMaxImportDepth) return false;
    const std::u16string_view line = lines_[index];
    ImportedItem folder;
    folder.type = ImportedItem::Type::kFolder;
    const std::size_t tagEnd = line.find(u'>', 6);
    const std::size_t nameStart = tagEnd == std::u16string_view::npos ? line.size() : tagEnd + 1;
    const std::size_t nameEnd = line.find(u"</H", nameStart);
    if (nameEnd != std::u16string_view::npos)
      folder.record.name = UnescapeHtmlText(std::u16string(line.substr(nameStart, nameEnd - nameStart)));
    if (toolbarMark) *toolbarMark = line.substr(0, nameStart).find(kToolbarMarker) != std::u16string_view::npos;
    // The line after the heading is the folder's "<DL><p>" (or a "<DD>" the folder ignores).
    const bool headingIsLast = index + 1 >= lines_.size();
    index += 2;
    while (index < lines_.size() && lines_[index] != kFolderEnd) {
      if (!ParseLine(index, folder.children, depth + 1, nullptr)) return false;
    }
    if (index < lines_.size()) {
      ++index;
    } else if (!headingIsLast) {
      return false;  // never closed
    }
    index = std::min(index, lines_.size());
    items.push_back(std::move(folder));
    return true;
  }

  static std::optional<std::size_t> FindBarFolder(const std::vector<ImportedItem>& items,
                                                  const std::vector<bool>& toolbarMarks,
                                                  std::u16string_view barFolderName) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].type == ImportedItem::Type::kFolder && toolbarMarks[i]) return i;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].type == ImportedItem::Type::kFolder && items[i].record.name == barFolderName) return i;
    return std::nullopt;
  }

  std::vector<std::u16string> lines_;
};

}  // namespace

std::vector<std::u16string> LoadBookmarkFileLines(std::string_view bytes) {
  std::vector<std::u16string> lines;
  bool utf8 = false;
  for (const std::string& physical : SplitTextModeLines(bytes)) {
    std::string_view raw = physical;
    if (lines.empty() && raw.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
      utf8 = true;
      raw.remove_prefix(kUtf8ByteOrderMark.size());
    }
    if (!utf8 && raw.find(kContentTypeMeta) != std::string_view::npos && raw.find("UTF-8") != std::string_view::npos)
      utf8 = true;
    std::u16string line = utf8 ? tw::Utf8ToUtf16(raw) : tw::AnsiToWide(raw);
    TrimLineEnd(line);
    lines.emplace_back(TrimLeadingSpace(line));
  }
  return lines;
}

std::u16string UnescapeHtmlText(std::u16string text) {
  static constexpr std::pair<std::u16string_view, std::u16string_view> kEntities[] = {
      {u"&lt;", u"<"}, {u"&gt;", u">"}, {u"&quot;", u"\""}, {u"&amp;", u"&"}};
  for (const auto& [entity, character] : kEntities) {
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t found; (found = text.find(entity, from)) != std::u16string::npos; from = found + entity.size()) {
      out.append(text, from, found - from);
      out.append(character);
    }
    if (from == 0) continue;
    out.append(text, from, std::u16string::npos);
    text = std::move(out);
  }
  return text;
}

BookmarkImport ParseNetscapeFile(std::string_view bytes, std::u16string_view barFolderName) {
  return NetscapeFileParser(LoadBookmarkFileLines(bytes)).Parse(barFolderName);
}

BookmarkImport ReadNetscapeBookmarkFile(const std::u16string& path, std::u16string_view barFolderName) {
  std::string bytes;
  if (!tw::ReadWholeFile(path.c_str(), bytes)) return {};
  return ParseNetscapeFile(bytes, barFolderName);
}

}  // namespace importer
