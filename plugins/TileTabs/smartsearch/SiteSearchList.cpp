/*
 * Turns the site list files and the state of the active tab into one answer: the address a page
 * search is sent to and the character set of its words. Load fills a TSiteSearchList from two
 * folders through ReadFile, and FindItem walks it from the end, so the order of reading sets the
 * precedence. ReadPageSearchSources gathers what the core knows about the tab, and
 * ResolvePageSearchTarget works on that copy, trying the list, the page's form and then addresses
 * that DerivePageSearchTemplate can turn into a template.
 */
#include "smartsearch/SiteSearchList.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core_library/YzITabModel.h"
#include "framework/Json.h"
#include "framework/WebUtilities.h"
#include "platform/kernel.h"
#include "platform/kernel/file.h"
#include "platform/user.h"
#include "platform/utf16.h"

// Two levels of escaping: four backslashes here become two in the file, which the JSON reader
// turns into the one that makes the pattern's dot a literal dot.
const char kDefaultSiteSearchList[] =
    "[\r\n"
    "    {\r\n"
    "        \"name\": \"Ombrix Search\",\r\n"
    "        \"query\": \"https://search.ombrix.example/search?q={searchTerms}\",\r\n"
    "        \"encode\": \"UTF-8\",\r\n"
    "        \"site_list\": [\r\n"
    "            \"^https?://search\\\\.ombrix\\\\.example/\"\r\n"
    "        ]\r\n"
    "    }\r\n"
    "]\r\n";

namespace {

constexpr std::size_t kMaxHostName = 2083;
constexpr char16_t kSearchTerms[] = u"{searchTerms}";

// Fills patterns side by side with SiteList; they travel separately because only TSiteSearchList
// may touch Patterns_. An entry without a site_list is still accepted, but without patterns it
// matches no address. A pattern that cannot be compiled leaves by an exception, which ReadFile
// catches.
std::optional<TSiteSearchItem> ReadItem(IJSONValue* value, std::vector<ComPtr<IRegExpWrap>>& patterns) {
  ComPtr<IJSONObject> entry = value ? value->QueryObject() : ComPtr<IJSONObject>();
  if (!entry) return std::nullopt;
  TSiteSearchItem item;
  ComPtr<IJSONValue> query, encode, sites;
  if (!entry->TryGetValue(u"query", query) || !query->IsString()) return std::nullopt;
  item.Query = query->AsString();
  if (entry->TryGetValue(u"encode", encode) && encode->IsString()) item.Encode = encode->AsString();
  if (entry->TryGetValue(u"site_list", sites)) {
    ComPtr<IJSONArray> list = sites->QueryArray();
    if (!list) return std::nullopt;
    for (int i = 0; i < list->Count(); ++i) {
      ComPtr<IJSONValue> pattern = list->GetItem(i);
      if (!pattern || !pattern->IsString()) return std::nullopt;
      item.SiteList.push_back(pattern->AsString());
      patterns.push_back(CreateRegExpWrap(item.SiteList.back(), true));
    }
  }
  return item;
}

struct TNameValue {
  std::u16string Name, Value;
};

bool IsWordsParameter(const std::u16string& name) {
  const std::u16string lower = tw::WideLower(name);
  return lower == u"query" || lower == u"q" || lower == u"p" || lower == u"search" || lower == u"s";
}

}  // namespace

bool TSiteSearchItem::IsMatch(const std::u16string& address) const {
  return std::any_of(Patterns_.begin(), Patterns_.end(),
                     [&](const ComPtr<IRegExpWrap>& pattern) { return pattern && pattern->IsMatch(address); });
}

// Adds to what is already there and clears nothing, which lets Load read two files one after the
// other. A JSON file whose root is no array counts as Read and adds no entries.
TSiteSearchList::TReadResult TSiteSearchList::ReadFile(const std::u16string& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return TReadResult::Missing;
  ComPtr<IJSONValue> root;
  try {
    root = TJSONParser::LoadJSONFromFile(path, TTextEncoding::Utf8);
  } catch (const EJsonParseError&) {
    return TReadResult::ParseError;
  } catch (const std::exception&) {
    // Load tells the user about parse errors only; any other failure to read is treated like an
    // absent file.
    return TReadResult::Missing;
  }
  ComPtr<IJSONArray> entries = root ? root->QueryArray() : ComPtr<IJSONArray>();
  if (!entries) return TReadResult::Read;
  for (int i = 0; i < entries->Count(); ++i) {
    // Fresh for each entry: when a later pattern throws, those compiled before it are dropped with
    // the entry, and the loop goes on with the next one.
    std::vector<ComPtr<IRegExpWrap>> patterns;
    std::optional<TSiteSearchItem> item;
    try {
      item = ReadItem(entries->GetItem(i).Get(), patterns);
    } catch (const std::exception&) {
      continue;  // a pattern that is no regular expression
    }
    if (!item) continue;
    item->Patterns_ = std::move(patterns);
    Items_.push_back(std::move(*item));
  }
  return TReadResult::Read;
}

void TSiteSearchList::Load(IServiceCoreWrap* serviceCore, HWND owner) {
  Clear();
  if (!serviceCore) return;
  auto read = [&](const std::u16string& path) {
    if (ReadFile(path) != TReadResult::ParseError) return;
    const std::u16string message = u"Failed to load: " + path;
    MessageBoxW(owner, message.c_str(), u"JSON Parse Error", MB_OK);
  };
  // Folder and file name are joined as they stand, so the folder text has to end in a separator.
  const std::u16string base = serviceCore->GetDirectory(u"user.setting.base", true);
  if (!base.empty()) read(base + kSiteSearchListFileName);
  const std::u16string client = serviceCore->GetDirectory(u"user.setting.client", true);
  if (client.empty()) return;
  const std::u16string path = client + kSiteSearchListFileName;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    tw::ReplaceFileContents(path.c_str(), std::string_view(kDefaultSiteSearchList));
  read(path);
}

// The result points into Items_ and is good only until the list is next loaded, cleared or
// extended.
const TSiteSearchItem* TSiteSearchList::FindItem(const std::u16string& address) const {
  for (auto item = Items_.rbegin(); item != Items_.rend(); ++item)
    if (item->IsMatch(address)) return &*item;
  return nullptr;
}

std::u16string SiteOfAddress(const std::u16string& address) {
  std::u16string host = UrlDecodeW(GetUrlHostName(address));
  if (host.size() > kMaxHostName) host.resize(kMaxHostName);
  const std::size_t dot = host.find(u'.');
  if (dot == std::u16string::npos) return host;
  const std::u16string rest = host.substr(dot + 1);
  // A rest without a dot is a bare ending such as "com", so the host stays whole; the same goes
  // for a host that ends right after its first dot.
  if (rest.empty() || rest.find(u'.') == std::u16string::npos) return host;
  return rest;
}

bool IsSameSite(const std::u16string& site, const std::u16string& other) {
  // The suffix test below would accept two empty sites, since 0 + 0 equals 0. With just one empty,
  // 0 + 0 differs from the longer length and the answer is no.
  if (site.empty() && other.empty()) return false;
  const std::u16string a = tw::WideLower(site), b = tw::WideLower(other);
  const std::u16string& shorter = a.size() <= b.size() ? a : b;
  const std::u16string& longer = a.size() <= b.size() ? b : a;
  const std::size_t at = longer.find(shorter);
  return at != std::u16string::npos && at + shorter.size() == longer.size();
}

// For "/search?hl=en&q=cats" the parts are hl=en and q=cats; Words becomes "cats" and Request ends
// in "/search?hl=en&q={searchTerms}".
std::optional<TPageSearchTemplate> DerivePageSearchTemplate(const std::u16string& address,
                                                            const std::u16string& activeAddress) {
  if (!IsSameSite(SiteOfAddress(address), SiteOfAddress(activeAddress))) return std::nullopt;
  const std::u16string lower = tw::WideLower(address);
  if (lower.find(u"search") == std::u16string::npos && lower.find(u"cse?") == std::u16string::npos) return std::nullopt;
  const std::size_t question = address.find(u'?');
  if (question == std::u16string::npos) return std::nullopt;
  std::vector<TNameValue> parts;
  const std::u16string query = address.substr(question + 1);
  for (std::size_t start = 0;;) {
    const std::size_t end = query.find(u'&', start);
    const std::u16string part = query.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    const std::size_t equals = part.find(u'=');
    // A part without "=" keeps its text in Value under an empty name, so it cannot pass for the
    // words parameter and is written back without an added "=".
    parts.push_back(equals == std::u16string::npos ? TNameValue{u"", part}
                                                   : TNameValue{part.substr(0, equals), part.substr(equals + 1)});
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  auto words = std::find_if(parts.begin(), parts.end(), [](const TNameValue& part) { return IsWordsParameter(part.Name); });
  if (words == parts.end()) return std::nullopt;
  TPageSearchTemplate found;
  // Words is taken before the placeholder overwrites the value. It stays encoded as it was in the
  // address, and the charset guess in ResolvePageSearchTarget works on that form.
  found.Words = words->Value;
  words->Value = kSearchTerms;
  found.Request = address.substr(0, question) + u"?";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) found.Request += u"&";
    found.Request += parts[i].Name.empty() ? parts[i].Value : parts[i].Name + u"=" + parts[i].Value;
  }
  return found;
}

bool IsWebAddress(const std::u16string& address) {
  const std::u16string lower = tw::WideLower(tw::WideTrim(address));
  return lower.rfind(u"http://", 0) == 0 || lower.rfind(u"https://", 0) == 0;
}

TPageSearchTarget ResolvePageSearchTarget(const TSiteSearchList& list, const TPageSearchSources& sources) {
  // An entry whose query is not a web address is passed over and the next source is tried.
  if (const TSiteSearchItem* item = list.FindItem(sources.ActiveUri); item && IsWebAddress(item->Query))
    return {item->Query, item->Encode};
  if (!sources.FormUrl.empty() && IsWebAddress(sources.FormUrl)) return {sources.FormUrl, sources.FormCharset};
  std::optional<TPageSearchTemplate> derived = DerivePageSearchTemplate(sources.ActiveUri, sources.ActiveUri);
  if (!derived && !sources.FormReferrer.empty())
    derived = DerivePageSearchTemplate(sources.FormReferrer, sources.ActiveUri);
  if (!derived) {
    const std::u16string site = SiteOfAddress(sources.ActiveUri);
    for (const std::u16string& visited : sources.BackHistory) {
      // The walk goes back only through the unbroken run of pages on the active site; the first
      // page of another site ends it, even if older pages would match again.
      if (!IsSameSite(SiteOfAddress(visited), site)) break;
      if ((derived = DerivePageSearchTemplate(visited, sources.ActiveUri))) break;
    }
  }
  if (!derived || !IsWebAddress(derived->Request)) return {};
  return {derived->Request, GuessUrlTextCharset(derived->Words)};
}

TPageSearchSources ReadPageSearchSources(IServiceCoreWrap* serviceCore) {
  TPageSearchSources sources;
  if (!serviceCore) return sources;
  sources.ActiveUri = serviceCore->GetActiveUri();
  ComPtr<YzITab> tab;
  serviceCore->GetActiveTab(tab.Put());
  if (tab) {
    sources.FormReferrer = serviceCore->GetTabProperty(tab.Get(), u"search_form_referrer");
    sources.FormUrl = serviceCore->GetTabProperty(tab.Get(), u"search_form_url");
    sources.FormCharset = serviceCore->GetTabProperty(tab.Get(), u"search_form_charset");
  }
  ComPtr<YzIBrowser> browser;
  serviceCore->GetActiveBrowser(browser.Put());
  if (browser) serviceCore->GetBackHistory(browser.Get(), sources.BackHistory);
  return sources;
}

DWORD EncodeOfCharset(const std::u16string& name) {
  // Blanks and case do not matter: " euc-jp " becomes "EUC-JP" and gives 16, while an empty name
  // gives 256.
  const std::u16string upper = tw::WideUpper(tw::WideTrim(name));
  for (const char16_t* euc : {u"EUC_JP", u"EUC-JP", u"EUC"})
    if (upper == euc) return 16;
  for (const char16_t* sjis : {u"SHIFT_JIS", u"SHIFT-JIS", u"URL_ENCODE"})
    if (upper == sjis) return 4096;
  return 256;
}
