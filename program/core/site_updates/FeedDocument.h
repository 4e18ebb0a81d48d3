// A feed's bytes as an element tree: decoded to Unicode (byte-order mark, then the charset the
// XML declaration names, then detection) and read by a RapidXML reader of the feed store's own,
// so that no feed enters names into the widget engine's process-wide attribute table. Nesting
// deeper than kFeedMaxDepth is refused before RapidXML, whose parser recurses, sees the text.
// No state; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace site_updates {

inline constexpr int kFeedMaxDepth = 64;

struct FeedElement {
  std::u16string tag;    // the qualified name as written, prefix included
  std::u16string value;  // the element's own text and CDATA sections joined, outer blanks trimmed
  std::vector<std::pair<std::u16string, std::u16string>> attributes;  // as written
  std::vector<FeedElement> children;                                  // elements only, in order

  // The attribute's value, empty when it is absent; names compared ignoring case.
  std::u16string Attribute(std::u16string_view name) const;
};

// The text without blanks (space, tab, CR, LF) at either end.
std::u16string TrimFeedText(const std::u16string& text);
// The text with A to Z in lower case: feed names and keywords are ASCII.
std::u16string AsciiLowerCase(std::u16string text);

// The bytes as UTF-16: a UTF-8 or UTF-16 byte-order mark decides, else the encoding the XML
// declaration names when this platform converts it, else the detected charset, else UTF-8.
std::u16string DecodeFeedBytes(std::string_view bytes);

// The outermost element of the UTF-16 text up to its first NUL; none when that is not
// well-formed XML, has no element or nests too deep.
std::optional<FeedElement> ParseFeedDocument(const std::u16string& text);

}  // namespace site_updates
