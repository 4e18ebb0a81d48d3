// The profile steps of the start-up: the settings files in their fixed order, the check of the
// profile marker "prefs.ini" with the rebuild from the installed modules, and the translation.
#include <string>

#include "Client.h"
#include "ClientSettings.h"
#include "core_library/FlatIni.h"
#include "core_library/HResultGuard.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIClientProfile.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITranslatorService.h"
#include "core_library/YzIXml.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"
#include "platform/utf16.h"

namespace client {

namespace {

constexpr char16_t kBaseModule[] = u"base";
constexpr char16_t kChromiumEngineGuid[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";

// The signature the installed module's manifest carries now; empty when it cannot be read.
std::u16string ModuleSignature(const std::u16string& module) {
  const std::u16string path = DirectoryPath(u"client.modules") + module + u".ym";
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!xml || !PathFileExistsW(path.c_str())) return {};
  const std::u16string text = ReadUtf8TextFile(path.c_str());
  ComPtr<YzIXmlDocument> document;
  if (FAILED(xml->CreateDocument(text.c_str(), document.Put())) || !document) return {};
  ComPtr<YzIXmlElement> root;
  LPCWSTR signature = nullptr;
  if (FAILED(document->GetRoot(root.Put())) || !root ||
      FAILED(root->GetOwnTextByName(u"signature", &signature, u"")) || !signature)
    return {};
  return signature;
}

// A value of "prefs.ini", the profile marker; its buffers are as long as the marker's values
// ever were.
std::u16string ReadMarker(const std::u16string& prefs, const char16_t* section, const char16_t* key,
                          const char16_t* fallback, DWORD capacity) {
  std::u16string buffer(capacity, u'\0');
  const DWORD length = GetPrivateProfileStringW(section, key, fallback, buffer.data(), capacity, prefs.c_str());
  buffer.resize(length);
  return buffer;
}

constexpr DWORD kGeneralCapacity = 256;
constexpr DWORD kSignatureCapacity = 100;

}  // namespace

STDMETHODIMP Client::ExpandProfile(bool force) {
  return GuardHResult([&]() -> HRESULT {
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    auto builder = PluginByName<YzIDirectoryBuilder>("DirectoryBuilder");
    auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
    auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
    if (!properties || !builder || !directories || !translator) return E_FAIL;
    StringPtr languageText;
    translator->GetCurrentLanguage(languageText.Put());
    const std::u16string lang = GetStdStringFromInterface(languageText.Get(), u"");
    StringPtr codeText;
    const HRESULT codeRead = properties->GetValue(u"app.ver.code64", codeText.Put());
    const std::u16string code = GetStdStringFromInterface(codeText.Get(), u"");

    const std::u16string prefs = DirectoryPath(u"file.prefs.ini");
    const std::u16string chrome = DirectoryPath(u"client.chrome");
    bool rebuild = true;
    if (!force && !chrome.empty() && PathFileExistsW(chrome.c_str()) && !prefs.empty() && PathFileExistsW(prefs.c_str())) {
      if (ParseUnsignedText(ReadMarker(prefs, u"General", u"Version", u"0", kGeneralCapacity)) == ParseUnsignedText(code)) {
        rebuild = lang != ReadMarker(prefs, u"General", u"LocalePrevious", u"", kGeneralCapacity);
        if (!rebuild) {
          const std::u16string stored = ReadMarker(prefs, u"Signature", kBaseModule, u"", kSignatureCapacity);
          rebuild = stored.empty() || tw::WideCompareNoCase(stored, ModuleSignature(kBaseModule)) != 0;
        }
      }
    }
    bool expanded = false;
    HRESULT result = codeRead;
    if (rebuild) {
      result = builder->BuildProfile(u"base");
      if (SUCCEEDED(result) && !prefs.empty()) {
        // The marker changes only after a good build, so that a failed one is tried again.
        WritePrivateProfileStringW(u"General", u"Version", code.c_str(), prefs.c_str());
        WritePrivateProfileStringW(u"General", u"BaseSkinType", u"base", prefs.c_str());
        WritePrivateProfileStringW(u"General", u"Locale", lang.c_str(), prefs.c_str());
        WritePrivateProfileStringW(u"General", u"LocalePrevious", lang.c_str(), prefs.c_str());
        WritePrivateProfileStringW(u"Signature", kBaseModule, ModuleSignature(kBaseModule).c_str(), prefs.c_str());
        expanded = true;
      }
    }
    properties->SetValue2(u"app.status.expanded", BoolText(expanded));
    return result;
  });
}

HRESULT Client::LoadDefaultSettings() {
  auto profile = PluginByName<YzIClientProfile>("ClientProfile");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!profile || !properties || !directories) return S_OK;
  ComPtr<YzIStringDictionary> options;
  profile->GetOptions(options.Put());
  const std::u16string strip = DictionaryText(options.Get(), u"StripNewLine");
  if (options) options->SetValue(u"StripNewLine", u"true");

  profile->ClearSection(u"client");
  profile->LoadDefaults(u"client", DirectoryPath(u"file.default.setting.ini").c_str());
  profile->LoadDefaults(u"client", DirectoryPath(u"file.default.override.setting.ini").c_str());

  const std::u16string import = DirectoryPath(u"user.setting.client") + u"user_import.ini";
  if (PathFileExistsW(import.c_str())) {
    IniKeyMap entries;
    LoadIniFile(import.c_str(), entries, false);
    for (const auto& [key, value] : entries) properties->SetValue((u"client." + key).c_str(), value.c_str());
    DeleteFileW(import.c_str());
  }
  profile->LoadSection(u"client", DirectoryPath(u"file.user.ini").c_str());

  const std::u16string mode = ReadSettingText(properties.Get(), u"client.IEBrowser-RunThreadMode");
  bool multi = true;
  if (mode == u"SingleThread") {
    multi = false;
  } else if (mode == u"auto") {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    multi = info.dwNumberOfProcessors > 1;
  }
  properties->SetValue(u"client.IEBrowser-UseMultiThread", BoolText(multi));

  const unsigned long long last =
      ParseUnsignedText(ReadSettingText(properties.Get(), u"client.General-ClientVersion64", {}, SettingLayer::User));
  // Profiles from before 3.5.0 default to the Chromium engine unless the user chose another.
  if (last != 0 && last < PackVersion(3, 5, 0, 0, 0))
    properties->SetValue2(u"client.ClientSetting-DefaultBrowserGuid", kChromiumEngineGuid);

  if (options) options->SetValue(u"StripNewLine", strip.c_str());
  return S_OK;
}

std::u16string LanguageOfSetting(const std::u16string& value) {
  if (value.empty()) return {};
  if (tw::WideCompareNoCase(value, u"japanese") == 0) return u"1041";
  if (tw::WideCompareNoCase(value, u"english") == 0) return u"1033";
  if (tw::WideCompareNoCase(value, u"simplified_chinese") == 0) return u"2052";
  for (char16_t c : value)
    if (c < u'0' || c > u'9') return {};
  if (value.size() > 5) return {};
  const unsigned long long id = tw::WideToUInt64(value.c_str(), nullptr, 10);
  if (id == 0 || id > 0xFFFF) return {};
  return tw::WideFormat(u"%u", unsigned(id));
}

void SelectUiLanguage() {
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  if (!translator) return;
  std::u16string language;
  for (const char16_t* file : {u"file.user.ini", u"file.prefs.ini"}) {
    const std::u16string path = DirectoryPath(file);
    if (path.empty() || !PathFileExistsW(path.c_str())) continue;
    const std::u16string value = ReadMarker(path, u"General", u"Language", u"", kGeneralCapacity);
    if (value.empty()) continue;
    language = LanguageOfSetting(value);
    break;
  }
  if (language.empty()) language = tw::WideFormat(u"%u", unsigned(GetUiLanguageId()));
  // A language without a table of its own reads English (the service's fallback).
  translator->SetCurrentLanguage(language.c_str());
}

HRESULT LoadTranslator(const std::u16string& language) {
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  if (!translator) return E_FAIL;
  ComPtr<YzILanguageTable> table;
  if (FAILED(translator->GetLanguage(language.c_str(), table.Put())) || !table) return E_FAIL;
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return E_FAIL;
  table->Load((DirectoryPath(u"client.translate") + u"base.mp").c_str());
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue2(u"app.locale.displayname", TranslateText(u"Tarnwick", "LoadTranslator.cpp", __LINE__));
  return S_OK;
}

}  // namespace client
