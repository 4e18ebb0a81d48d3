/*
 * Finds the search providers that pages announce, offers them on the browser, and installs those
 * the user accepts. OnPageLinks picks the description links and gives them to the cache; each
 * loaded item comes back through OnSearchProviderLoaded, which appends it to the "OpenSearch"
 * value of the browsers still showing that page. Adding a provider is a separate path:
 * AddSearchProviderFromUrl or AddSearchProviderDirect fills an item, ConfirmSearchProvider asks
 * the user, and InstallSearchProvider builds the engine and saves the list. The "OpenSearch" value
 * is cleared before new fetches start, so that results of the previous page do not remain.
 */
#include "modules/searchbar/SearchBar.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyHelpers.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITabModel.h"
#include "ombrixlib/YCustomDialog.h"
#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YValue.h"
#include "ombrixlib/YyxLoadString.h"
#include "modules/resourcemanager/ResourceManagerModule.h"
#include "platform/crypt.h"
#include "platform/utf16.h"

namespace {

// The bar constructed last; it is not owned here.
SearchBar* currentBar = nullptr;

// Unreserved characters stay; every other byte of the UTF-8 form is escaped.
std::u16string PercentEncoded(const std::u16string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::u16string out;
  // The bytes are taken as unsigned char because a signed one could be negative and would index
  // outside the digit table. "é" is the two bytes C3 A9 and becomes "%C3%A9"; a space becomes
  // "%20".
  for (unsigned char c : tw::Utf16ToUtf8(text)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += char16_t(c);
    } else {
      out += u'%';
      out += char16_t(hex[c >> 4]);
      out += char16_t(hex[c & 15]);
    }
  }
  return out;
}

bool IsOnePlaceholder(const std::u16string& value) {
  // A template parameter ("{searchTerms}", "{os:count?}") is written as it is, for the engine to
  // fill; anything else in braces is a value and is escaped, so that a description cannot add
  // a parameter or a fragment to the request with an "&" or a "#".
  if (value.size() < 3 || value.front() != u'{' || value.back() != u'}') return false;
  // Strips the braces and an optional "?": "{searchTerms}" has 13 units and leaves 11,
  // "{os:count?}" has 11 and leaves the 8 of "os:count". The size test above keeps the subtraction
  // from wrapping, and "{?}" leaves an empty name, which is refused. In "{a}&b={c}" the inner text
  // contains braces and "&", so it is no placeholder.
  const std::u16string_view name(value.data() + 1, value.size() - (value[value.size() - 2] == u'?' ? 3 : 2));
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_' || c == u'~' || c == u':';
  });
}

// A text of the bar's language table; without the table, no text rather than the library's
// marker of a missing table.
std::u16string BarText(const char16_t* key) {
  YString loaded = YyxLoadString(u"SearchBar.ini", key);
  const std::u16string text = loaded.c_str() ? loaded.c_str() : u"";
  return text == u"StringTable not found" ? std::u16string() : text;
}

// Any missing step gives an empty text, so callers need no separate error path.
std::u16string TabUri(YzITab* tab) {
  ComPtr<YzIVariant> value;
  if (!tab || FAILED(tab->GetProperty(u"uri", value.Put())) || !value) return {};
  return std::u16string(static_cast<const char16_t*>(VariantToCString(value.Get())));
}

// The legacy browser of the tab, through its value face; null when a step is missing.
ComPtr<YIBrowser> ValuedLegacyBrowser(YzIBrowserList* list, YzITab* tab) {
  // The tab must not be null; only the list and the results of the calls are tested here.
  ComPtr<YzIBrowser> browser;
  UnknownPtr legacy;
  if (!list || FAILED(tab->GetBrowser(browser.Put())) || !browser ||
      FAILED(list->GetLegacyBrowser(browser.Get(), legacy.Put())) || !legacy)
    return {};
  ComPtr<YIBrowser> valued;
  // The result code is not needed: if the query fails the pointer stays null, and callers test
  // that.
  legacy->QueryInterface(kYIBrowserValueId, valued.PutVoid());
  return valued;
}

// Builds a new array from the earlier values plus the item and then replaces the stored value, so
// an array someone already took from the browser does not change under them. Earlier providers
// keep their order and the new one comes last.
void AppendOpenSearchItem(YIBrowser* browser, YOpenSearchItemData* item) {
  ComPtr<YIValue> stored = ComPtr<YIValue>::Adopt(browser->GetValue(u"OpenSearch"));
  ComPtr<YIValueArray> array = ComPtr<YIValueArray>::Adopt(YValueArray::CreateInstance());
  if (!array) return;
  if (stored && stored->GetValueType() == YVALUE_UNKNOWN) {
    UnknownPtr earlier = UnknownPtr::Adopt(stored->GetUnknown());
    ComPtr<YIValueArray> before = earlier ? earlier.As<YIValueArray>() : ComPtr<YIValueArray>();
    // A stored object that is no array gives a count of 0, and the list starts afresh with this
    // item.
    for (int i = 0, count = before ? before->GetCount() : 0; i < count; ++i)
      if (ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(before->GetAt(i))) array->Add(value.Get());
  }
  array->Add(MakeUnknownValue(item).Get());
  browser->SetValue(u"OpenSearch", MakeUnknownValue(array.Get()).Get());
}

// The attribute's text; nullopt when it is missing or holds no text.
std::optional<std::u16string> LinkText(YIValueMap* link, const char16_t* key) {
  ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(link->FindKey(key));
  if (!value || value->GetValueType() != YVALUE_STRING) return std::nullopt;
  return ValueText(value.Get());
}

// A missing text matches nothing. The whole text is compared, ignoring case, so it is not a search
// for one word among several.
bool TextIs(const std::optional<std::u16string>& text, const char16_t* wanted) {
  return text && tw::WideCompareNoCase(*text, wanted) == 0;
}

// Gives the braced 8-4-4-4-12 form. On failure the text is empty, and the installer then sets no
// id.
std::u16string NewGuidText() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  return tw::WideFormat(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1),
                        unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                        guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

// The item's icon, or the request's site icon; recorded with the favicon store and loaded.
std::u16string ProviderIcon(const std::u16string& request, std::u16string image) {
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  auto graphics = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  // Without both services the image address goes back as it came, even when empty; the site icon
  // is not worked out.
  if (!favicons || !graphics) return image;
  if (image.empty()) {
    if (const auto split = SplitOpenSearchAddress(request))
      image = split->scheme + u"//" + split->host + u"/favicon.ico";
  }
  favicons->CreateLink(request.c_str(), image.c_str());
  UnknownPtr loaded;
  // The picture itself is released when this function returns; the caller gets only the icon's
  // address.
  graphics->GetImage((u"favicon://" + request).c_str(), loaded.Put());
  return image;
}

// The confirmation dialog's picture, read through the resource manager; null without either.
ComPtr<YIImage> ProviderPicture() { return LoadDefaultSkinPicture(u"widget/module/SearchEngine/AddSearchProvider.png"); }

}  // namespace

// Appends the parameters to the template, which is itself copied unchanged. With "count" =
// "{count}" and "src" = "a&b", the template "/find" becomes "/find?count={count}&src=a%26b", while
// "/find?q={searchTerms}" continues with "&count=". The map's order by name makes the result the
// same for the same set of distinct names, which matters because InstallSearchProvider compares
// whole requests.
std::u16string BuildProviderRequest(const std::u16string& searchTemplate,
                                    const std::multimap<std::u16string, std::u16string>& parameters) {
  std::u16string request = searchTemplate;
  bool hasQuery = searchTemplate.find(u'?') != std::u16string::npos;
  for (const auto& [name, value] : parameters) {
    request += hasQuery ? u'&' : u'?';
    hasQuery = true;
    request += PercentEncoded(name) + u"=" + (IsOnePlaceholder(value) ? value : PercentEncoded(value));
  }
  return request;
}

// Maps the description's encoding name to the number that SetEncode takes. Case is ignored, and an
// empty or unlisted name gives 256.
LONG EncodingOfInputEncoding(const std::u16string& inputEncoding) {
  const auto is = [&](const char16_t* name) { return tw::WideCompareNoCase(inputEncoding, name) == 0; };
  if (is(u"EUC_JP") || is(u"EUC-JP") || is(u"EUC")) return 16;
  if (is(u"SHIFT_JIS") || is(u"SHIFT-JIS") || is(u"URL_ENCODE")) return 4096;
  return 256;
}

SearchBar::SearchBar() {
  currentBar = this;
  // The callback holds a plain pointer to the bar. It runs only while the cache lives, because the
  // cache's destructor cuts off later completions.
  cache_.SetCompletion([this](YOpenSearchItemData* item, const std::u16string& location) {
    OnSearchProviderLoaded(item, location);
  });
}

SearchBar::~SearchBar() {
  // Cleared only if it still points here: when a newer bar was constructed before this one ended,
  // that one stays current.
  if (currentBar == this) currentBar = nullptr;
}

SearchBar* SearchBar::Current() { return currentBar; }

bool SearchBar::OnPageLinks(YIBrowser* browser, YIValueArray* links) {
  ComPtr<YIBrowser> valued = browser ? BrowserAtId(browser, kYIBrowserValueId) : ComPtr<YIBrowser>();
  if (!valued) return true;
  ComPtr<YIValue> stored = ComPtr<YIValue>::Adopt(valued->GetValue(u"OpenSearch"));
  const int count = links ? links->GetCount() : 0;
  // Replaces the list of the previous page by an empty value. This comes before the fetches, whose
  // completions append to whatever is stored.
  if ((stored && stored->GetValueType() == YVALUE_UNKNOWN) || count == 0)
    valued->SetValue(u"OpenSearch", ComPtr<YIValue>::Adopt(YValue::CreateInstance()).Get());
  for (int i = 0; i < count; ++i) {
    ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(links->GetAt(i));
    if (!value || value->GetValueType() != YVALUE_UNKNOWN) continue;
    UnknownPtr object = UnknownPtr::Adopt(value->GetUnknown());
    ComPtr<YIValueMap> link = object ? object.As<YIValueMap>() : ComPtr<YIValueMap>();
    if (!link || link->GetCount() == 0) continue;
    const std::optional<std::u16string> href = LinkText(link.Get(), u"href");
    // A link counts only with rel "search", the OpenSearch description type and an href that is
    // text; others are skipped without ending the loop.
    if (!TextIs(LinkText(link.Get(), u"rel"), u"search") ||
        !TextIs(LinkText(link.Get(), u"type"), u"application/opensearchdescription+xml") || !href)
      continue;
    // Detach passes the item's reference to FetchAsync, which releases it if it refuses. The
    // result is ignored: a link whose file is already being loaded simply starts no second job.
    cache_.FetchAsync(valued.Get(), YOpenSearchItemData::Make().Detach(), *href);
  }
  return true;
}

void SearchBar::OnSearchProviderLoaded(YOpenSearchItemData* item, const std::u16string& location) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  auto browsers = PluginByName<YzIBrowserManager>("BrowserManager");
  ComPtr<YzIBrowserList> list;
  INT count = 0;
  if (!item || !tabs || !browsers || FAILED(browsers->GetBrowserList(list.Put())) || FAILED(tabs->GetTabCount(&count)))
    return;
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzITab> tab;
    // Tabs are matched by address, not by the browser that started the job. A tab that has moved
    // on gets nothing, and two tabs showing the same page both receive the item.
    if (FAILED(tabs->GetTabAt(i, tab.Put())) || !tab || TabUri(tab.Get()) != location) continue;
    if (ComPtr<YIBrowser> legacy = ValuedLegacyBrowser(list.Get(), tab.Get())) AppendOpenSearchItem(legacy.Get(), item);
  }
}

// Blocks while the description is downloaded. False covers a failed load, a declined dialog and a
// failed installation alike.
bool SearchBar::AddSearchProviderFromUrl(const std::u16string& address) {
  tw::ComRef<YOpenSearchItemData> item = YOpenSearchItemData::Make();
  if (!item || !cache_.Load(address, item.Get())) return false;
  return ConfirmSearchProvider(item.Get());
}

bool SearchBar::AddSearchProviderDirect(const std::u16string& name, const std::u16string& searchTemplate,
                                        const std::u16string& icon) {
  tw::ComRef<YOpenSearchItemData> item = YOpenSearchItemData::Make();
  if (!item) return false;
  // Method, encoding and parameters stay empty, so the installer sets method 0 and encoding 256
  // and uses the template unchanged as the request.
  item->shortName = item->description = name;
  item->searchTemplate = searchTemplate;
  item->image = icon;
  return ConfirmSearchProvider(item.Get());
}

bool SearchBar::IsAlreadyAdded(YOpenSearchItemData* item) {
  for (int i = 0, count = engines_.GetCount(); i < count; ++i) {
    // Compared as a prefix because an installed request is the template with its parameters
    // appended: "/find?q={searchTerms}" is recognised in "/find?q={searchTerms}&src=bar".
    if (EngineText(engines_.GetAt(i).Get(), &YISearchEngine::GetRequest).rfind(item->searchTemplate, 0) == 0)
      return true;
  }
  return false;
}

// Returns true when the provider is installed now or was there already, so a duplicate counts as
// success after the notice.
bool SearchBar::ConfirmSearchProvider(YOpenSearchItemData* item) {
  YIClient* client = YyxGetClient();
  HWND owner = client ? client->GetMainWindow() : nullptr;
  if (IsAlreadyAdded(item)) {
    const std::u16string text = BarText(u"AlreadyAddSearchProvider") + u"\n\nURL: " + item->searchTemplate;
    MessageBoxW(owner, text.c_str(), nullptr, MB_ICONINFORMATION);
    return true;
  }
  YCustomDialogEx dialog(owner, u"Tarnwick 6", 144);
  dialog.AddText(YPoint(67, 16), BarText(u"AddSearchProviderTo").c_str());
  dialog.AddText(YPoint(67, 39), (BarText(u"AddSearchProviderName") + item->shortName).c_str());
  dialog.AddButtonInfo(102, TranslateText(u"追加", "toolbar\\search_bar2\\SearchBar", 2240), 0);
  dialog.AddButtonInfo(102, TranslateText(u"キャンセル", "toolbar\\search_bar2\\SearchBar", 2241), 1);
  // The dialog keeps its own reference of the picture.
  if (ComPtr<YIImage> picture = ProviderPicture()) dialog.AddImageInfo(YPoint(16, 16), picture.Get());
  // The focus starts on the cancel button, the one added with the value 1.
  dialog.SetButtonFocus(1);
  dialog.SetWidth(520);
  dialog.SetButtonsRightAlign();
  // 0 is the value given to the add button; any other result counts as a refusal.
  if (dialog.DoModal() != 0) return false;
  return bool(InstallSearchProvider(item));
}

ComPtr<YISearchEngine> SearchBar::InstallSearchProvider(YOpenSearchItemData* item) {
  ComPtr<YISearchEngine> engine = item ? engines_.CreateEngine() : ComPtr<YISearchEngine>();
  if (!engine) return {};
  const std::u16string request = BuildProviderRequest(item->searchTemplate, item->parameters);
  engine->SetRequest(request.c_str());
  std::u16string action;
  if (auto manager = LegacyEngineManager()) {
    // An engine the manager already knows by exactly this request lends its action name. The
    // search goes on past a match whose name is empty, and a new user name is made only when none
    // was found.
    for (int i = 0, count = manager->GetCount(); i < count && action.empty(); ++i) {
      ComPtr<YISearchEngine> known = ComPtr<YISearchEngine>::Adopt(manager->GetEngine(i));
      if (known && EngineText(known.Get(), &YISearchEngine::GetRequest) == request)
        action = EngineText(known.Get(), &YISearchEngine::GetActionName);
    }
  }
  if (action.empty()) action = MakeUserActionName();
  engine->SetActionName(action.c_str());
  engine->SetName(item->shortName.c_str());
  engine->SetIcon(ProviderIcon(request, item->image).c_str());
  // An empty method, as in an item added directly, gives 0 like "GET".
  engine->SetMethod(tw::WideCompareNoCase(item->method, u"POST") == 0 ? 1 : 0);
  engine->SetEncode(EncodingOfInputEncoding(item->inputEncoding));
  if (const std::u16string guid = NewGuidText(); !guid.empty()) engine->SetGuid(guid.c_str());
  // The engine is added after its fields are set and the list is saved last, so what is saved
  // includes the complete engine.
  engines_.Add(engine.Get());
  engines_.Save();
  return engine;
}
