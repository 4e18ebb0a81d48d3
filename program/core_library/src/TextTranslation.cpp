#include "core_library/TextTranslation.h"

#include <string>

#include "core_library/Contract.h"
#include "core_library/FlatIni.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIIniProfile.h"
#include "core_library/YzITranslatorService.h"
#include "platform/crypt.h"
#include "platform/kernel/path.h"

#ifndef TARNWICK_RELOCATE_BASE
// The vendor's redirect service: scheme and host.
#define TARNWICK_RELOCATE_BASE "https://www." TARNWICK_CONTRACT_DOMAIN "/"
#endif

namespace {

// Looked up once; an absent service stays absent for the rest of the run, or until a test
// forgets them with the services they came from.
template <class T>
struct KeptService {
  T* Get(const char* name) {
    if (!looked) {
      service = ServiceByName<T>(name).Get();
      looked = true;
    }
    return service;
  }
  T* service = nullptr;  // borrowed
  bool looked = false;
};

KeptService<YzITranslatorService> keptTranslator;
KeptService<YzIPropertyService> keptProperties;

YzITranslatorService* KeptTranslator() { return keptTranslator.Get("TranslatorService"); }
YzIPropertyService* KeptProperties() { return keptProperties.Get("PropertyService"); }

struct DefaultLanguageTable {
  IniKeyMap texts;
  bool loaded = false;
};
DefaultLanguageTable& LanguageTable() {
  static DefaultLanguageTable& table = *new DefaultLanguageTable;
  return table;
}

CStringW TextOf(YzIString* string) { return GetStringFromInterface(string, CStringW()); }

}  // namespace

void ForgetKeptServicesForTesting() {
  keptTranslator = {};
  keptProperties = {};
}

LPCWSTR TranslateText(LPCWSTR text, const char* file, int line) {
  YzITranslatorService* translator = KeptTranslator();
  if (!translator || !text) return text;
  LPCWSTR result = text;
  translator->TranslateRaw(text, &result);
  return result ? result : text;
}

bool LoadDefaultLanguageTable() {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  if (!directories || !translator) return false;
  StringPtr folder;
  directories->GetPath(u"rc.langs.default.lang", folder.Put());
  WCHAR path[MAX_PATH] = {};
  CStringW folderText = TextOf(folder.Get());
  std::char_traits<char16_t>::copy(path, folderText.GetString(), std::min<std::size_t>(folderText.GetLength(), MAX_PATH - 1));
  if (!PathAppendW(path, u"1041.ini")) return false;
  DefaultLanguageTable& table = LanguageTable();
  table.loaded = LoadIniFile(path, table.texts, false) == S_OK;
  return table.loaded;
}

CStringW TranslateLegacyText(LPCWSTR name, LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) {
  DefaultLanguageTable& table = LanguageTable();
  if (!table.loaded) {
    // The very first call tries twice; every later call tries again once.
    static bool firstCall = true;
    bool loaded = LoadDefaultLanguageTable() || (firstCall && LoadDefaultLanguageTable());
    firstCall = false;
    if (!loaded) return CStringW(defaultText);
  }
  std::u16string lookup = std::u16string(name ? name : u"") + u"." + (section ? section : u"") + u"-" + (key ? key : u"");
  auto it = table.texts.find(lookup);
  if (it == table.texts.end() || it->second.empty()) return CStringW(defaultText);

  CStringW text(it->second);
  text.Trim(u" \t");
  if (!text.IsEmpty() && text[0] == u'"') text.Delete(0);
  if (!text.IsEmpty() && text[text.GetLength() - 1] == u'"') text.Delete(text.GetLength() - 1);
  text.Replace(u"\\n", u"\r\n");

  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  LPCWSTR translated = nullptr;
  if (translator && translator->TranslateRaw(text, &translated) == S_OK && translated) return CStringW(translated);
  return text;
}

CStringW ExpandAppPlaceholders(LPCWSTR text) {
  struct ProductTexts {
    CStringW name, display, company, version;
  };
  static const ProductTexts& product = *[] {
    auto* texts = new ProductTexts;
    YzIPropertyService* properties = KeptProperties();
    auto read = [&](LPCWSTR key, LPCWSTR fallback) {
      if (!properties) return CStringW(fallback);
      StringPtr value;
      properties->GetValue(key, value.Put());
      return TextOf(value.Get());
    };
    texts->name = read(u"app.product.name", u"Tarnwick");
    texts->company = read(u"app.product.companyname", u"Ombrix Inc.");
    texts->version = read(u"app.product.version", u"3.0.0");
    texts->display = read(u"app.locale.displayname", u"Tarnwick");
    return texts;
  }();
  CStringW result(text);
  result.Replace(u"{app}", product.name);
  result.Replace(u"{appdisp}", product.display);
  result.Replace(u"{company}", product.company);
  result.Replace(u"{version}", product.version);
  return result;
}

CStringW GetUrlFromUrlsIni(LPCWSTR name) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto profile = PluginByName<YzIIniProfile>("IniProfile");
  if (!properties || !directories || !profile) return {};
  StringPtr folder;
  if (FAILED(directories->GetPath(u"user.setting.base", folder.Put()))) return {};
  CStringW path = TextOf(folder.Get());
  path += u"urls.ini";
  if (FAILED(profile->Load(u"urls.ini", path))) return {};
  CStringW key(u"urls.ini.StringTable-");
  key += name;
  StringPtr url;
  if (FAILED(properties->GetValue(key, url.Put()))) return {};
  return TextOf(url.Get());
}

CStringW MakeRelocateUrl(LPCWSTR id) {
  YzITranslatorService* translator = KeptTranslator();
  CStringW url(TARNWICK_RELOCATE_BASE);
  url += u"relocate.php?id=";
  CStringW padded(u"000000");
  padded += id;
  url += padded.Right(6);
  url += u"&lang=";
  CStringW language;
  if (translator) {
    StringPtr current;
    if (SUCCEEDED(translator->GetCurrentLanguage(current.Put()))) language = TextOf(current.Get());
  }
  url += language.IsEmpty() ? CStringW(u"1041") : language;
  return url;
}

