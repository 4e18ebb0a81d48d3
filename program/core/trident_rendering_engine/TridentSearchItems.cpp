#include "TridentSearchItems.h"

#include <array>

#include "base/LegacyEventSinks.h"
#include "base/LegacyHelpers.h"
#include "core_library/FormEncoding.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/YzISearchManager.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YIEventSinks.h"
#include "ombrixlib/YISearch.h"
#include "ombrixlib/YyxInit.h"
#include "platform/utf16.h"
#include "SearchWords.h"

namespace {

constexpr char16_t kDefaultEngine[] = u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B}";
constexpr char16_t kSearchBarPlugin[] = u"{34573BE8-806E-47bc-8C9D-84302608073B}";
constexpr std::size_t kLongestAddress = 2084;
constexpr int kRowCount = 13;

struct FixedRow {
  const char16_t* suffix;
  const char16_t* icon;
  int32_t encoding;
};

// Suffixes, icons and encodings by row; the prefixes are the settings'.
constexpr std::array<FixedRow, kRowCount> kRows = {{
    {u"", u"TarnwickSearch.ico", 256},
    {u"", u"GoogleIFL.ico", 256},
    {u"", u"Amazon.ico", 256},
    {u"", u"Rakuten.ico", 16},
    {u"", u"Excite.ico", 256},
    {u"&kind=ej&IE=sjis&type=tarnwick&ej", u"GooEtoJ.ico", 256},
    {u"", u"Excite.ico", 256},
    {u"", u"Excite.ico", 256},
    {u"&kind=je&IE=sjis&type=tarnwick&je", u"GooJtoE.ico", 256},
    {u"", u"Excite.ico", 256},
    {u"", u"Wikipedia.ico", 256},
    {u"", u"Google.ico", 256},
    {u"", u"EWords.ico", 4096},
}};

std::u16string PrefixSetting(const std::u16string& row) {
  const std::u16string key = u"client.IEBrowser-SearchItemPrefix" + row;
  return ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), key.c_str());
}

bool HasAny(std::u16string_view text, std::u16string_view characters) {
  return text.find_first_of(characters) != std::u16string_view::npos;
}

// A single English word: the dictionary rather than the translation.
bool IsEnglishWord(std::u16string_view text) { return !text.empty() && !HasAny(text, u" ,.;'\""); }
// A short Japanese word, up to seven characters.
bool IsJapaneseWord(std::u16string_view text) {
  return !text.empty() && text.size() <= 7 && !HasAny(text, u" ,.;\u3000\u3001\u3002");
}

// The default engine's request around its "{all}"; the web-search setting until SearchManager
// answers.
void ReadWebSearch(std::u16string* prefix, std::u16string* suffix) {
  *prefix = PrefixSetting(u"0");
  suffix->clear();
  auto manager = PluginByName<YzISearchManager>("SearchManager");
  ComPtr<YzIStringDictionary> engine;
  StringPtr request;
  if (!manager || FAILED(manager->GetEngine(kDefaultEngine, engine.Put())) || !engine ||
      FAILED(engine->GetValue(u"Request", request.Put())) || !request)
    return;
  const std::u16string text = GetStdStringFromInterface(request.Get(), u"");
  const std::size_t all = text.find(u"{all}");
  *prefix = text.substr(0, all);
  if (all != std::u16string::npos) *suffix = text.substr(all + 5);
}

// The query encoder: the text's bytes in the row's encoding, form-encoded with upper-case digits
// and "+" for a blank; the text as it is for an encoding without bytes.
std::u16string EncodeQuery(std::u16string_view text, int32_t encoding) {
  std::optional<std::string> bytes = search::EncodedBytes(std::u16string(text), DWORD(encoding));
  if (!bytes) return std::u16string(text);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes->data());
  std::u16string encoded(FormEncodedLength(data, bytes->size()), u'\0');
  FormEncodeInto(data, bytes->size(), encoded.data());
  return encoded;
}

}  // namespace

int GetSearchItemIndex(std::u16string_view name, std::u16string_view text) {
  if (name.empty()) return -1;
  if (name == u"_EtoJ") return IsEnglishWord(text) ? 5 : 6;
  if (name == u"_JtoE") return IsJapaneseWord(text) ? 8 : 9;
  struct Named {
    std::u16string_view name;
    int row;
  };
  static constexpr Named kNames[] = {{u"_Web", 0},          {u"_IFL", 1},         {u"_Amazon", 2},
                                     {u"_Rakuten", 3},      {u"_EtoJ_Word", 5},   {u"_EtoJ_Translate", 6},
                                     {u"_JtoE_Word", 8},    {u"_JtoE_Translate", 9}, {u"_Word", 10},
                                     {u"_Map", 11},         {u"_IT", 12}};
  for (const Named& row : kNames) {
    if (row.name == name) return row.row;
  }
  return -1;
}

std::u16string MakeSearchItemName(std::u16string_view name, std::u16string_view text) {
  if (name == u"_EtoJ" && IsEnglishWord(text)) return u"_EtoJ_Word";
  if (name == u"_JtoE" && IsJapaneseWord(text)) return u"_JtoE_Word";
  return std::u16string(name);
}

bool GetSearchItem(int index, TridentSearchItem* item) {
  if (index < 0 || index >= kRowCount || !item) return false;
  const FixedRow& row = kRows[std::size_t(index)];
  *item = TridentSearchItem{index, {}, row.suffix, row.icon, row.encoding};
  if (index != 0) {
    item->prefix = PrefixSetting(tw::Utf8ToUtf16(std::to_string(index)));
    return true;
  }
  ReadWebSearch(&item->prefix, &item->suffix);
  // Outside Japanese, the English web search stands in for the built-in one.
  if ((GetUiLanguageId() & 0x3FF) != 0x11)
    *item = TridentSearchItem{-1, PrefixSetting(u"English"), u"", u"Google.ico", 256};
  return true;
}

std::u16string BuildSearchAddress(const std::u16string& prefix, const std::u16string& suffix, std::u16string_view text,
                                  int32_t encoding, std::u16string* used) {
  std::u16string_view kept = text;
  std::u16string encoded = EncodeQuery(kept, encoding);
  const std::size_t room = kLongestAddress > prefix.size() + suffix.size() ? kLongestAddress - prefix.size() - suffix.size() : 0;
  while (encoded.size() > room && !kept.empty()) {
    // A surrogate pair goes as one character.
    std::size_t cut = 1;
    const auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    const auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    if (kept.size() >= 2 && low(kept.back()) && high(kept[kept.size() - 2])) cut = 2;
    kept.remove_suffix(cut);
    encoded = EncodeQuery(kept, encoding);
  }
  if (used) *used = std::u16string(kept);
  return prefix + encoded + suffix;
}

bool OpenSearchUrl(const std::u16string& prefix, const std::u16string& suffix, std::u16string_view text,
                   int32_t encoding) {
  std::u16string used;
  const std::u16string address = BuildSearchAddress(prefix, suffix, text, encoding, &used);
  YIClient* client = YyxGetClient();
  ComPtr<YIWindow> opened = ComPtr<YIWindow>::Adopt(client ? client->Navigate(u"auto", address.c_str(), 1) : nullptr);
  NotifySearchListeners(used, opened.Get());
  return true;
}

bool NotifySearchListeners(const std::u16string& text, YIWindow* browser) {
  YIClient* client = YyxGetClient();
  ComPtr<YIPlugin> plugin = ComPtr<YIPlugin>::Adopt(client ? client->FindPlugin(kSearchBarPlugin) : nullptr);
  if (!plugin) return false;
  YISearchBar* bar = nullptr;
  if (FAILED(plugin->QueryInterface(__uuidof(YISearchBar), reinterpret_cast<void**>(&bar))) || !bar) return false;
  LegacyInterfacePtr<YISearchBar> heldBar(bar);
  bar->SetKeywords(text.c_str());
  ForEachLegacySink<YISearchEventSink>([&](YISearchEventSink* sink) {
    sink->OnSearch(reinterpret_cast<UINT_PTR>(browser), text.c_str());
    return false;
  });
  return true;
}

bool SearchWithItem(std::u16string_view name, std::u16string_view text) {
  if (name == u"_Web") {
    if (auto manager = PluginByName<YzISearchManager>("SearchManager"))
      return SUCCEEDED(manager->Search(kDefaultEngine, std::u16string(text).c_str(), nullptr));
  }
  TridentSearchItem item;
  if (!GetSearchItem(GetSearchItemIndex(name, text), &item) || item.prefix.empty()) return false;
  return OpenSearchUrl(item.prefix, item.suffix, text, item.encoding);
}
