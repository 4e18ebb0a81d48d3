// The search over the option texts and the search page that shows the groups it finds.
#include <ctemplate/template.h>

#include <regex>
#include <set>

#include "OptionElements.h"
#include "OptionLoader.h"
#include "OptionValueStore.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/WideJsonValue.h"
#include "platform/kernel/path.h"

using namespace option;
using ctemplate::TemplateDictionary;

namespace {

// The last two values are the ideographic space and the no-break space, so a query typed with
// full-width spaces splits like one typed with ASCII spaces.
bool IsSeparator(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\v' || unit == u'\f' ||
         unit == 0x3000 || unit == 0x00A0;
}

// The words of a query: runs of separators count as one, a separator at either end gives an
// empty word there, and an empty query one empty word.
std::vector<std::u16string> SplitWords(const std::u16string& query) {
  // Starting with one empty word keeps words.back() valid and the result non-empty. The query " a
  // b" gives "", "a" and "b".
  std::vector<std::u16string> words(1);
  for (std::size_t i = 0; i < query.size(); ++i) {
    if (!IsSeparator(query[i])) {
      words.back() += query[i];
      continue;
    }
    while (i + 1 < query.size() && IsSeparator(query[i + 1])) ++i;
    words.emplace_back();
  }
  return words;
}

// UTF-32, so that the expressions' character classes and repetitions see whole characters.
std::wstring Utf32(std::u16string_view text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    // A surrogate pair becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. A surrogate without its partner is passed on unchanged. The cast below needs a
    // wchar_t wide enough for such values.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
    out += static_cast<wchar_t>(unit);
  }
  return out;
}

// Separators at the end always go, those at the start only when `front` is set.
std::u16string Trim(std::u16string text, bool front) {
  std::size_t end = text.size();
  while (end > 0 && IsSeparator(text[end - 1])) --end;
  text.resize(end);
  if (front) {
    std::size_t begin = 0;
    while (begin < text.size() && IsSeparator(text[begin])) ++begin;
    text.erase(0, begin);
  }
  return text;
}

// The pieces of an element's texts that a word is looked for in.
std::vector<std::u16string> SearchPieces(YzIXmlElement* element) {
  // Name and search terms are joined with ';', stripped of the outer semicolons and split again.
  // The name " Font " with the terms "size;;color;" gives "Font", "size", "" and "color".
  std::u16string text = Trim(Attribute(element, u"name"), true);
  if (HasAttribute(element, u"searchterms")) text = Trim(text + u";" + Attribute(element, u"searchterms"), false);
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == u';') ++begin;
  while (end > begin && text[end - 1] == u';') --end;
  std::vector<std::u16string> pieces;
  // An element with neither attribute has no piece, so not even an empty word can hit it. One
  // whose attributes are present but empty goes on and yields a single empty piece.
  if (begin == end && !HasAttribute(element, u"name") && !HasAttribute(element, u"searchterms")) return pieces;
  std::u16string piece;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] == u';') {
      pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += text[i];
    }
  }
  pieces.push_back(std::move(piece));
  return pieces;
}

// Turns a hit into the groups to show: a block or category stands for all groups directly within
// its levels, an option, item or layout for the group named in its group_id. Hits on other tags
// add nothing, and the set drops repeated ids.
void GroupIdsOfHit(YzIXmlElement* element, const std::u16string& tag, std::set<std::u16string>& ids) {
  auto add = [&ids](const std::u16string& id) {
    if (!id.empty()) ids.insert(id);
  };
  if (tag == u"group") {
    add(Attribute(element, u"id"));
  } else if (tag == u"category") {
    ForEachChildElementNamed(element, u"group", [&](YzIXmlElement* group) { add(Attribute(group, u"id")); });
  } else if (tag == u"block") {
    ForEachChildElementNamed(element, u"category", [&](YzIXmlElement* category) {
      ForEachChildElementNamed(category, u"group", [&](YzIXmlElement* group) { add(Attribute(group, u"id")); });
    });
  } else if (tag == u"option" || tag == u"item" || tag == u"layout") {
    add(Attribute(element, u"group_id"));
  }
}

// Takes the tag by value because it lowers the ASCII letters in place; "Header" and "HEADER" both
// count.
bool IsHeaderOrFooter(std::u16string tag) {
  for (char16_t& unit : tag)
    if (unit >= u'A' && unit <= u'Z') unit = unit - u'A' + u'a';
  return tag == u"header" || tag == u"footer";
}

// Searches depth first, the element itself before its children. The HasAttribute test matters for
// the query "#", whose id is empty: only an element that really carries an id attribute may match
// it.
bool FindId(YzIXmlElement* element, const std::u16string& id) {
  if (Attribute(element, u"id") == id && HasAttribute(element, u"id")) return true;
  bool found = false;
  ForEachChildElement(element, [&](const std::u16string&, YzIXmlElement* child) {
    // The child walk is not broken off after a match; this test only spares the remaining siblings
    // their search.
    if (!found) found = FindId(child, id);
  });
  return found;
}

void CollectHits(YzIXmlElement* element, const std::vector<std::u16string>& words, std::set<std::u16string>& ids) {
  const std::u16string tag = TagName(element);
  // Returning before the recursion leaves out everything below a header or footer as well.
  if (IsHeaderOrFooter(tag)) return;
  bool hit = false;
  for (const std::u16string& piece : SearchPieces(element)) {
    for (const std::u16string& word : words) {
      // One word in one piece is enough, and the comparison is case-sensitive. An empty word is
      // found at position 0 of any piece, so a query that begins or ends with a separator hits
      // every element that has a piece.
      if (piece.find(word) != std::u16string::npos) {
        hit = true;
        break;
      }
    }
    if (hit) break;
  }
  if (hit) GroupIdsOfHit(element, tag, ids);
  // The descent goes on after a hit too, since a child can add a group other than the one its
  // parent stood for.
  ForEachChildElement(element, [&](const std::u16string&, YzIXmlElement* child) { CollectHits(child, words, ids); });
}

}  // namespace

// Widens the query from a JSON file in the option directory: an object keyed by the language
// number, holding objects that map a word to a regular expression. With the entry "font":
// "typeface|letter", the query word "letters" adds "font". Every early return leaves the words as
// they were, so the plain search still works without the file.
void OptionLoader::AddFuzzyWords(std::vector<std::u16string>& words) const {
  const std::u16string name = GetOptionManifestValue(u"Fuzzy");
  if (name.empty()) return;
  const std::u16string path = GetOptionDirectory() + name;
  if (!PathFileExistsW(path.c_str())) return;
  const std::u16string text = ReadUtf8TextFile(path.c_str());
  WideJsonValue table;
  std::u16string error;
  if (!ParseWideJson(table, text.data(), text.data() + text.size(), &error) || !error.empty()) return;
  const auto* languages = table.GetPayload<WideJsonObject>();
  if (!languages) return;
  auto language = languages->find(Wide(std::to_string(language_)));
  if (language == languages->end()) return;
  const auto* entries = language->second.GetPayload<WideJsonObject>();
  if (!entries) return;
  std::vector<std::wstring> query;
  for (const std::u16string& word : words) query.push_back(Utf32(word));
  // Additions are collected apart and appended at the end, so an added word is not itself run
  // through the expressions. A key matched by two query words is added twice, which changes
  // nothing in CollectHits.
  std::vector<std::u16string> additions;
  for (const auto& [key, value] : *entries) {
    const std::u16string* expression = value.GetPayload<std::u16string>();
    if (!expression || expression->empty()) continue;
    // The search is inside the try along with the construction because regex_search can throw
    // regex_error too, for instance when a match becomes too complex.
    try {
      const std::wregex pattern(Utf32(*expression), std::regex::ECMAScript);
      // An expression may match any part of a word, as the words match any part of a text.
      for (const std::wstring& word : query)
        if (std::regex_search(word, pattern)) additions.emplace_back(key);
    } catch (const std::regex_error&) {
      // An expression that does not compile widens nothing; the others still do.
    }
  }
  words.insert(words.end(), additions.begin(), additions.end());
}

// Fills `ids` with the groups to show and `words` with the widened query. Pass `ids` in empty: the
// '#' path appends to it, while the word path replaces its content.
HRESULT OptionLoader::SearchGroups(LPCWSTR query, std::vector<std::u16string>& ids, std::vector<std::u16string>& words) {
  if (!query) return E_INVALIDARG;
  if (HRESULT hr = Prepare(); FAILED(hr)) return hr;
  ComPtr<YzIXmlElement> root;
  if (FAILED(structure_->GetRoot(root.Put())) || !root) return E_FAIL;
  const std::u16string text(query);
  // "#abc" asks for the element with the id "abc", whatever its tag. The id is handed back as it
  // is, without being resolved to a group, and `words` stays untouched. S_FALSE is a success code,
  // so BuildSearchPage still draws its page when the id is unknown.
  if (!text.empty() && text[0] == u'#') {
    const std::u16string id = text.substr(1);
    if (!FindId(root.Get(), id)) return S_FALSE;
    ids.push_back(id);
    return S_OK;
  }
  words = SplitWords(text);
  if (words.empty()) return S_FALSE;
  AddFuzzyWords(words);
  // The set makes the ids unique and sorted; the order of the groups on the page comes from the
  // tree walk, not from here.
  std::set<std::u16string> found;
  CollectHits(root.Get(), words, found);
  ids.assign(found.begin(), found.end());
  return S_OK;
}

void OptionLoader::RenderSearchGroup(YzIXmlElement* group, TemplateDictionary& page, const std::u16string& categoryId,
                                     const std::u16string& categoryName, std::u16string& headingShown,
                                     const std::u16string& clientName, const std::vector<std::u16string>& matched,
                                     const std::vector<std::u16string>& words, bool showAll, int& counter) {
  // Counted before the filter below, so the total covers every group walked, shown or not.
  // BuildSearchPage prints it for the query "*".
  ++counter;
  const std::u16string groupId = Attribute(group, u"id");
  const bool isMatched = std::find(matched.begin(), matched.end(), groupId) != matched.end();
  bool contains = false;
  // A lone match may be the id of an option from a '#' query. The group that has it as a direct
  // child is then shown in its place; deeper descendants are not looked at.
  if (!isMatched && matched.size() == 1) {
    ForEachChildElement(group, [&](const std::u16string&, YzIXmlElement* child) {
      if (Attribute(child, u"id") == matched.front()) contains = true;
    });
  }
  if (!showAll && !isMatched && !contains) return;
  TemplateDictionary* section = page.AddSectionDictionary("CATEGORY_GROUPS");
  SetMarker(section, "CATEGORY_ID", categoryId);
  if (categoryId != headingShown) {
    SetMarker(section, "CATEGORY_NAME", categoryName);
    section->SetValue("CATEGORY_NEXT", "first");
    headingShown = categoryId;
  } else {
    // The heading was shown on the category's first group; the later ones hide theirs.
    section->SetValue("CATEGORY_HIDDEN", "display:none;");
  }
  const std::u16string groupName = Attribute(group, u"name");
  SetMarker(section, "GROUP_ID", groupId);
  SetMarker(section, "GROUP_NAME", groupName);
  SetMarker(section, "GROUP_NAVI_BLOCK", clientName);
  SetMarker(section, "GROUP_NAVI_CATEGORY", categoryName);
  SetMarker(section, "GROUP_NAVI_GROUP", groupName);
  ForEachChildElement(group, [&](const std::u16string& tag, YzIXmlElement* item) {
    if (tag == u"layout") {
      RenderLayoutOptions(item, section, words);
    } else if (tag == u"option") {
      RenderItem(item, section, words);
    }
  });
}

HRESULT OptionLoader::BuildSearchPage(LPCWSTR query, std::u16string& page) {
  if (!query) return E_INVALIDARG;
  const std::u16string text(query);
  // Stored before anything can fail, so the keywords are kept even if the search returns an error.
  if (values_) values_->Set(u"option.search.keywords", query);
  TemplateDictionary dictionary("ExtensionRoot");
  // The result is not needed here: SearchGroups calls Prepare again and reports its failure. Until
  // then structure_ may be null, which is why `find` tests it.
  Prepare();
  SetMarker(&dictionary, "HEADER", headerHtml_);
  SetMarker(&dictionary, "FOOTER", footerHtml_);
  ComPtr<YzIXmlElement> element;
  auto find = [this](const char16_t* id) {
    ComPtr<YzIXmlElement> found;
    if (structure_) structure_->FindElementById(id, found.Put());
    return found;
  };
  std::u16string clientName;
  if (auto client = find(u"header-client")) clientName = Attribute(client.Get(), u"name");
  if (clientName.empty()) clientName = TranslateText(u"クライアント", "OptionLoader", __LINE__);
  // Only the exact text "*" shows all groups. SearchGroups still runs for it, but its matches do
  // not limit the page.
  const bool showAll = text == u"*";
  std::vector<std::u16string> matched, words;
  if (HRESULT hr = SearchGroups(query, matched, words); FAILED(hr)) return hr;
  ComPtr<YzIXmlElement> root;
  if (!structure_ || FAILED(structure_->GetRoot(root.Put())) || !root) return E_FAIL;
  int counter = 0;
  ForEachChildElement(root.Get(), [&](const std::u16string& tag, YzIXmlElement* child) {
    if (tag != u"block") {
      RenderHeaderFooter(tag, child, dictionary);
      return;
    }
    ForEachChildElementNamed(child, u"category", [&](YzIXmlElement* category) {
      const std::u16string categoryId = Attribute(category, u"id");
      const std::u16string categoryName = Attribute(category, u"name");
      // Lives for one category, so each category shows its heading once, on the first group that
      // passes the filter.
      std::u16string headingShown;
      ForEachChildElementNamed(category, u"group", [&](YzIXmlElement* group) {
        RenderSearchGroup(group, dictionary, categoryId, categoryName, headingShown, clientName, matched, words,
                          showAll, counter);
      });
    });
  });
  if (auto result = find(u"header-search-result")) {
    if (showAll) {
      SetMarker(&dictionary, "SEARCH_RESULT_TITLE", Attribute(result.Get(), u"showall"));
    } else {
      SetMarker(&dictionary, "SEARCH_RESULT_TITLE_PREFIX", Attribute(result.Get(), u"prefix"));
      SetMarker(&dictionary, "SEARCH_RESULT_TITLE_SUFFIX", Attribute(result.Get(), u"suffix"));
      SetMarker(&dictionary, "SEARCH_RESULT_TITLE", text);
    }
  }
  if (auto count = find(u"header-search-found")) {
    SetMarker(&dictionary, "SEARCH_RESULT_NUM_PREFIX", Attribute(count.Get(), u"prefix"));
    SetMarker(&dictionary, "SEARCH_RESULT_NUM_SUFFIX", Attribute(count.Get(), u"suffix"));
    // "*" reports all groups walked, other queries the number of matched ids; a '#' query that
    // finds its element reports 1.
    dictionary.SetValue("SEARCH_RESULT_NUM", std::to_string(showAll ? counter : int(matched.size())));
  }
  // The output is assigned only here, so the error returns above leave the caller's string
  // unchanged.
  page = ExpandPage(dictionary, u"SearchResultTemplate");
  return S_OK;
}
