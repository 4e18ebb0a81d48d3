// An OpenSearch description, as a page links it and the cache keeps it: the input is the cached
// file that OpenSearchCache::ReadDescription reads. A page chooses what it links, so no input may
// bring the parser further than the reader's depth bound (the parser and every walk over its
// tree recurse once per level); a description that reads gives the search bar only web
// addresses to fetch (its search and suggestion templates and its image); and the request that
// BuildProviderRequest makes of its template and parameters keeps each parameter apart, with no
// raw '&' or '#' from a name or a value.
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "core_library/TextFiles.h"
#include "modules/searchbar/OpenSearchCache.h"
#include "modules/searchbar/SearchBar.h"

namespace {

namespace pt = boost::property_tree;

bool IsWebAddress(const std::u16string& text) {
  return text.rfind(u"http://", 0) == 0 || text.rfind(u"https://", 0) == 0;
}

// The deepest element of the tree the parser made, walked without recursion: the tree itself
// might be as deep as the bound failed to stop. The parser's attribute, text and comment nodes
// are no elements.
std::size_t ElementDepth(const pt::ptree& document) {
  std::size_t deepest = 0;
  std::vector<std::pair<const pt::ptree*, std::size_t>> stack{{&document, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > deepest) deepest = depth;
    for (const auto& [name, child] : *node)
      if (name != "<xmlattr>" && name != "<xmltext>" && name != "<xmlcomment>") stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The UTF-8 bytes that a piece of the request stands for; false at a '%' without two hex digits.
bool PercentDecoded(std::u16string_view piece, std::string& bytes) {
  bytes.clear();
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] != u'%') {
      if (piece[i] > 0x7F) return false;  // the request is ASCII but for what it escapes
      bytes += char(piece[i]);
      continue;
    }
    if (i + 2 >= piece.size()) return false;
    const int high = HexValue(piece[i + 1]), low = HexValue(piece[i + 2]);
    if (high < 0 || low < 0) return false;
    bytes += char(high * 16 + low);
    i += 2;
  }
  return true;
}

void CheckRequest(const YOpenSearchItemData& item) {
  const std::u16string request = BuildProviderRequest(item.searchTemplate, item.parameters);
  fuzz::Check(request.compare(0, item.searchTemplate.size(), item.searchTemplate) == 0,
              "the request does not begin with its template");
  std::u16string_view added = std::u16string_view(request).substr(item.searchTemplate.size());
  if (item.parameters.empty()) {
    fuzz::Check(added.empty(), "a request without parameters adds to its template");
    return;
  }
  fuzz::Check(added.find(u'#') == std::u16string_view::npos, "a parameter adds a fragment to the request");
  const bool hasQuery = item.searchTemplate.find(u'?') != std::u16string::npos;
  fuzz::Check(!added.empty() && added.front() == (hasQuery ? u'&' : u'?'), "the parameters do not follow the query");
  added.remove_prefix(1);
  // One piece between separators for each parameter, in the parameters' order, each the
  // escaped name, '=' and the value as it was (placeholders) or escaped.
  auto parameter = item.parameters.begin();
  std::string name, value;
  for (;;) {
    fuzz::Check(parameter != item.parameters.end(), "a parameter's text adds a parameter to the request");
    const std::size_t end = added.find(u'&');
    const std::u16string_view piece = added.substr(0, end);
    const std::size_t equals = piece.find(u'=');
    fuzz::Check(equals != std::u16string_view::npos, "a parameter without '=' in the request");
    fuzz::Check(PercentDecoded(piece.substr(0, equals), name) && name == tw::Utf16ToUtf8(parameter->first),
                "a parameter's name is not its escaped name");
    fuzz::Check(PercentDecoded(piece.substr(equals + 1), value) && value == tw::Utf16ToUtf8(parameter->second),
                "a parameter's value is not its escaped value");
    ++parameter;
    if (end == std::u16string_view::npos) break;
    added.remove_prefix(end + 1);
  }
  fuzz::Check(parameter == item.parameters.end(), "a parameter is missing from the request");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  const std::string path = folder.PathOf("description.xml");
  fuzz::WriteFile(path, fuzz::Bytes(data, size));
  const std::u16string file = tw::Utf8ToUtf16(path);

  auto item = YOpenSearchItemData::Make();
  const int result = OpenSearchCache::ReadDescription(file, item.Get());
  fuzz::Check(result == OpenSearchCache::kRead || result == OpenSearchCache::kNotXml,
              "an unexpected answer to reading a description that exists");
  if (result != OpenSearchCache::kRead) {
    fuzz::Check(item->shortName.empty() && item->searchTemplate.empty() && item->parameters.empty(),
                "a description that did not read filled the item");
    return 0;
  }

  // What the reader let through, parsed again as it parsed it: as deep as the bound allows at
  // most, the document's own root counted.
  std::istringstream text(tw::Utf16ToUtf8(ReadUtf8TextFile(file.c_str())));
  pt::ptree document;
  try {
    pt::read_xml(text, document);
  } catch (const pt::xml_parser_error&) {
    fuzz::Fail("a description read once does not parse again");
  }
  fuzz::Check(ElementDepth(document) <= OpenSearchCache::kMaximumDepth,
              "a description nested past the bound was parsed");

  fuzz::Check(item->searchTemplate.empty() || IsWebAddress(item->searchTemplate), "a search template that is no web address");
  fuzz::Check(item->suggestionTemplate.empty() || IsWebAddress(item->suggestionTemplate),
              "a suggestion template that is no web address");
  fuzz::Check(item->image.empty() || IsWebAddress(item->image), "an image that is no web address");
  for (const auto& [name, value] : item->parameters)
    fuzz::Check(!name.empty() && !value.empty(), "a parameter without a name or a value");
  CheckRequest(*item.Get());
  return 0;
}
