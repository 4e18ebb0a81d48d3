/*
 * Serves the option dialog's values from the property service and keeps changes in memory until
 * Apply. A read goes through Get, which tries the computed values, then the erased set, then the
 * pending map, and last the stored setting. A write goes through Set, which runs certain prefixed
 * names at once through RunCommand and leaves the rest pending; Apply later removes erased keys,
 * stores plain ones and passes prefixed ones to ApplyCommand. Set and Erase take a key out of one
 * container as they put it into the other, so no key is both pending and erased. The property
 * service is fetched in Clear, which the constructor calls, and may be absent.
 */
#include "OptionValueStore.h"

#include <array>
#include <vector>

#include "core_library/DirectoryPaths.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ShellHelpers.h"
#include "core_library/SystemInfo.h"
#include "core_library/TextTranslation.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIAssociationManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITranslatorService.h"
#include "platform/com/unknown.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/profile.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"
#include "platform/utf16.h"

namespace {

// Stripped before names are compared, so Computed, RunCommand and ApplyCommand see "Language" for
// the key "option:Language".
constexpr std::u16string_view kOptionPrefix = u"option:";
// Goes to the property service as it stands, not through Client(), because it already carries
// "client.". Its value is the full path of the link RegisterStartup saved, which UnregisterStartup
// needs to find the file again.
constexpr char16_t kStartupPathKey[] = u"client.Startup-ShortcutPath";
constexpr char16_t kStartupLinkName[] = u"[Tarnwick 6] SpeedLauncher.lnk";
constexpr char16_t kSpeedLauncher[] = u"TarnwickSpeedLaunch.exe";

std::u16string Client(const std::u16string& key) { return u"client." + key; }

// compare() clips the range at the end of a short key, so "opt" is simply unequal and an empty key
// does not throw.
bool HasOptionPrefix(const std::u16string& key) { return key.compare(0, kOptionPrefix.size(), kOptionPrefix) == 0; }

ComPtr<YzIEventService> Events() { return ServiceByName<YzIEventService>("EventService"); }

// Fires the event synchronously with an empty (or the given) dictionary; the event service's
// answer, E_NOTIMPL without it.
HRESULT FireNow(const char16_t* event, YzIStringDictionary* parameters = nullptr,
                std::vector<std::u16string>* results = nullptr) {
  auto events = Events();
  if (!events) return E_NOTIMPL;
  ComPtr<YzIStringDictionary> empty;
  if (!parameters) {
    empty = YziStringDictionary::Create();
    if (!empty) return E_OUTOFMEMORY;
    parameters = empty.Get();
  }
  ComPtr<YzIStringArray> answers;
  // A null out pointer tells the event service that the caller wants no answers; the array is
  // asked for only when there is a vector to fill.
  const HRESULT hr = events->FireEventNow(event, parameters, results ? answers.Put() : nullptr);
  // Answers are appended whatever hr says, and the vector is not emptied first, so a caller that
  // reuses one keeps its old entries.
  if (results && answers) {
    UINT count = 0;
    answers->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      // A new pointer for each round, so a GetAt that fails cannot repeat the previous answer.
      ComPtr<YzIString> text;
      answers->GetAt(i, text.Put());
      results->push_back(GetStdStringFromInterface(text.Get(), u""));
    }
  }
  return hr;
}

// LanguageText reads and ApplyCommand writes through this one path, which keeps both on the same
// file.
std::u16string PrefsIniPath() {
  return DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"file.prefs.ini");
}

// PathFileExistsW also says yes to a folder. The empty check covers a setting that was not found
// and read as empty text.
bool FileExists(const std::u16string& path) { return !path.empty() && PathFileExistsW(path.c_str()); }

// "\u" and four hexadecimal digits, the form the page scripts read back.
void AppendUnicodeEscape(std::u16string& out, char16_t unit) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  out += u"\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// The folder of the running executable, without a trailing slash. A failed call gives length 0, no
// slash is found, and the result is empty.
std::u16string ProgramFolder() {
  std::array<char16_t, 1024> buffer{};
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
  std::u16string path(buffer.data(), length);
  const auto slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Adds the slash only where it is missing: "/a" and "/a/" with "b" both give "/a/b". An empty
// folder gets none, so the name stays relative instead of moving to the root.
std::u16string JoinPath(std::u16string folder, std::u16string_view name) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder += name;
}

}  // namespace

OptionValueStore::OptionValueStore() { Clear(); }

OptionValueStore::~OptionValueStore() = default;

std::u16string OptionValueStore::Get(LPCWSTR key) {
  if (!key) return {};
  const std::u16string name(key);
  // A computed name is answered here, before the pending map is looked at, so a pending write to
  // "option:Language" does not show through Get. Prefixed names that Computed does not know go on
  // as ordinary keys.
  if (HasOptionPrefix(name)) {
    if (auto value = Computed(name.substr(kOptionPrefix.size()))) return *value;
  }
  // An erased key reads as empty although its stored value stays in place until Apply.
  if (erased_.count(name)) return {};
  if (auto it = pending_.find(name); it != pending_.end()) return it->second;
  return ReadSettingText(properties_.Get(), Client(name).c_str());
}

HRESULT OptionValueStore::Set(LPCWSTR key, LPCWSTR value) {
  if (!key || !value) return E_INVALIDARG;
  const std::u16string name(key);
  if (HasOptionPrefix(name)) {
    // Commands such as "UnRegisterProgID" take effect now and cannot be cancelled. Names that
    // RunCommand does not know, such as "SetAsDefaultBrowser", fall through and wait for
    // ApplyCommand.
    if (auto result = RunCommand(name.substr(kOptionPrefix.size()))) return *result;
  }
  pending_[name] = value;
  // Get looks at the erased set first, so a mark left here would hide the new value, and Apply
  // would remove the key before writing it.
  erased_.erase(name);
  return S_OK;
}

HRESULT OptionValueStore::Erase(LPCWSTR key) {
  if (!key) return E_INVALIDARG;
  pending_.erase(key);
  erased_.insert(key);
  return S_OK;
}

// Looks at the defaults layer alone, past pending and user values. The prefix has no special
// meaning here: "option:Language" is looked up as "client.option:Language".
std::u16string OptionValueStore::GetDefault(LPCWSTR key) {
  if (!key) return {};
  return ReadSettingText(properties_.Get(), Client(key).c_str(), {}, SettingLayer::Defaults);
}

// Compares texts, so a pending value equal to the default counts as default. A null key gives two
// empty texts and therefore true.
bool OptionValueStore::IsDefault(LPCWSTR key) { return Get(key) == GetDefault(key); }

HRESULT OptionValueStore::ResetToDefault(LPCWSTR key) {
  if (!key) return E_INVALIDARG;
  if (!properties_) return E_FAIL;
  ComPtr<YzIString> value;
  if (HRESULT hr = properties_->GetValue2(Client(key).c_str(), value.Put()); FAILED(hr)) return hr;
  // The value goes through Set, so a reset is itself a pending change that Cancel drops and Apply
  // writes.
  return Set(key, GetStdStringFromInterface(value.Get(), u"").c_str());
}

// Reads the stored list directly, without regard to pending or erased entries. The output is
// assigned only after the whole array is built, so on a failure or S_FALSE the caller's text is
// untouched.
HRESULT OptionValueStore::EnumJson(LPCWSTR key, std::u16string* out) {
  if (!key || !out) return E_INVALIDARG;
  if (!properties_) return E_FAIL;
  ComPtr<IUnknown> object;
  if (HRESULT hr = properties_->GetObject(Client(key).c_str(), object.Put()); FAILED(hr)) return hr;
  auto list = object.As<YzIStringArray>();
  if (!list) return E_NOINTERFACE;
  UINT count = 0;
  list->GetCount(&count);
  if (count == 0) return S_FALSE;
  std::u16string json = u"[";
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> item;
    list->GetAt(i, item.Put());
    if (i) json += u',';
    json += u'"';
    // A quote, a backslash or a control character left as it is would end the text or break
    // the array the page script parses.
    for (char16_t unit : GetStdStringFromInterface(item.Get(), u"")) {
      if (unit == u'"' || unit == u'\\' || unit < 0x20) {
        AppendUnicodeEscape(json, unit);
      } else {
        json += unit;
      }
    }
    json += u'"';
  }
  json += u']';
  *out = std::move(json);
  return S_OK;
}

HRESULT OptionValueStore::Apply() {
  HRESULT first = S_OK;
  // Keeps the first failure and ignores later ones; success codes such as S_FALSE leave the result
  // at S_OK.
  auto note = [&first](HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  };
  // Without the property service the setting changes are skipped and reported as E_FAIL, but the
  // commands below still run.
  if (!properties_) note(E_FAIL);
  if (properties_) {
    for (const std::u16string& key : erased_) {
      // Removing a key the user layer does not hold is no failure: it is gone either way.
      if (FindSettingText(properties_.Get(), Client(key).c_str(), SettingLayer::User))
        note(properties_->RemoveValue(Client(key).c_str()));
    }
    for (const auto& [key, value] : pending_) {
      if (!HasOptionPrefix(key)) note(properties_->SetValue(Client(key).c_str(), value.c_str()));
    }
  }
  // A second pass over the map, because its order is unspecified: the commands run after all plain
  // settings have been stored.
  for (const auto& [key, value] : pending_) {
    if (HasOptionPrefix(key)) note(ApplyCommand(key.substr(kOptionPrefix.size()), value));
  }
  // Emptied after failures too, so a later Apply does not try the failed changes again.
  pending_.clear();
  erased_.clear();
  return first;
}

// Besides dropping the changes this forgets the cached browser answer and looks the property
// service up anew, so a service that was absent at construction can be picked up here.
HRESULT OptionValueStore::Clear() {
  pending_.clear();
  erased_.clear();
  isDefaultBrowser_.reset();
  properties_ = ServiceByName<YzIPropertyService>("PropertyService");
  return properties_ ? S_OK : E_FAIL;
}

std::u16string OptionValueStore::GetActiveEngineMode() {
  std::vector<std::u16string> results;
  FireNow(u"AddressBar.GetActiveEngineMode", nullptr, &results);
  return results.empty() ? std::u16string() : results.front();
}

// No value means "not a computed name" and lets Get look further; an empty text is a real answer
// and ends the lookup, as for the domain of a page that is not http or https.
std::optional<std::u16string> OptionValueStore::Computed(const std::u16string& name) {
  if (name == u"SetAsDefaultBrowser") return IsDefaultBrowserText();
  if (name == u"RegisterStartup") return RegisterStartupText();
  if (name == u"Language") return LanguageText();
  if (name == u"ClientSetting-HomePage.blank") return std::u16string(u"about:blank");
  if (name == u"ClientSetting-HomePage.recommend") return CStringToStdString(GetUrlFromUrlsIni(u"HomePage"));
  if (name == u"ClientSetting-HomePage.active") return ActiveTabAddress(true);
  if (name == u"ClientSetting-UriAction.ActiveDomein") {
    const std::u16string address = ActiveTabAddress(false);
    if (address.rfind(u"http://", 0) != 0 && address.rfind(u"https://", 0) != 0) return std::u16string();
    std::u16string domain;
    GetUrlDomain(address, domain);
    return domain;
  }
  if (name == u"ClientSetting-UriAction.ActiveEngineMode") return GetActiveEngineMode();
  if (name == u"ClientSetting-UriAction.ActiveEngineName") return ActiveEngineName();
  return std::nullopt;
}

std::u16string OptionValueStore::IsDefaultBrowserText() {
  if (!isDefaultBrowser_) {
    bool isDefault = false;
    auto associations = PluginByName<YzIAssociationManager>("AssociationManager");
    // A missing plug-in or a failed query counts as false, and that answer is cached like a real
    // one.
    if (!associations || FAILED(associations->IsDefaultBrowser(&isDefault))) isDefault = false;
    isDefaultBrowser_ = isDefault;
  }
  return *isDefaultBrowser_ ? u"true" : u"false";
}

std::u16string OptionValueStore::RegisterStartupText() {
  if (ReadSettingText(properties_.Get(), u"app.product.type") != u"installer") return u"false";
  const std::u16string path = ReadSettingText(properties_.Get(), kStartupPathKey);
  if (FileExists(path)) return u"true";
  // Reading has a side effect: a path whose file is gone is removed from the user layer at once,
  // without waiting for Apply.
  if (properties_ && FindSettingText(properties_.Get(), kStartupPathKey, SettingLayer::User))
    properties_->RemoveValue(kStartupPathKey);
  return u"false";
}

// Later sources override earlier ones: "1033" first, then the translator's current language, then
// the Locale entry of the preferences file if that file exists.
std::u16string OptionValueStore::LanguageText() {
  std::u16string language = u"1033";
  if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
    ComPtr<YzIString> current;
    if (SUCCEEDED(translator->GetCurrentLanguage(current.Put())) && current)
      language = GetStdStringFromInterface(current.Get(), u"");
  }
  const std::u16string ini = PrefsIniPath();
  if (FileExists(ini)) {
    std::array<char16_t, 256> buffer{};
    // The language found so far is passed as the default, so a file without a Locale entry leaves
    // it as it is.
    const DWORD length =
        GetPrivateProfileStringW(u"General", u"Locale", language.c_str(), buffer.data(), 256, ini.c_str());
    language.assign(buffer.data(), length);
  }
  return language;
}

std::u16string OptionValueStore::ActiveTabAddress(bool emptyAsBlank) {
  std::u16string address;
  if (auto tabs = PluginByName<YzITabManager>("TabManager")) {
    ComPtr<YzITab> tab;
    ComPtr<YzIBrowser> browser;
    ComPtr<IUnknown> uri;
    // The order of the tests matters: each pointer is used only after the call that fills it has
    // succeeded and left something in it.
    if (SUCCEEDED(tabs->GetActiveTab(tab.Put())) && tab && SUCCEEDED(tab->GetBrowser(browser.Put())) && browser &&
        SUCCEEDED(browser->GetProperty(u"uri", uri.Put())) && uri) {
      address = GetStdStringFromInterface(uri.As<YzIString>().Get(), u"");
    }
  }
  if (address.empty() && emptyAsBlank) return u"about:blank";
  return address;
}

std::u16string OptionValueStore::ActiveEngineName() {
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  if (!translator) return {};
  const std::u16string mode = GetActiveEngineMode();
  long number = 0;
  // Empty or non-numeric text ends up as 0, which matches neither number below and takes the IE7
  // name.
  if (!mode.empty()) number = std::strtol(tw::Utf16ToUtf8(mode).c_str(), nullptr, 10);
  if (number == 104) return u"Blink";
  const char16_t* name = u"IE7 互換";
  if (number == 102) {
    // Both checks run once per process, the first time mode 102 is seen. The higher version must
    // be tested first below, since version 11 satisfies both and is named IE10.
    static const bool ten = IsInternetExplorerVersionAtLeast(10, 0, 0);
    static const bool nine = IsInternetExplorerVersionAtLeast(9, 0, 0);
    name = ten ? u"IE10 モード" : nine ? u"IE9 モード" : u"IE8 モード";
  }
  ComPtr<YzIString> translated;
  // The Japanese name is both the text to translate and the fallback when no translation comes
  // back.
  if (FAILED(translator->Translate(name, translated.Put())) || !translated) return name;
  return GetStdStringFromInterface(translated.Get(), name);
}

// Any value returned, E_NOTIMPL included, means the name was a command, so Set does not leave it
// pending as well.
std::optional<HRESULT> OptionValueStore::RunCommand(const std::u16string& name) {
  if (name == u"UnRegisterProgID") {
    auto associations = PluginByName<YzIAssociationManager>("AssociationManager");
    return associations ? associations->RegisterProgID(false) : E_NOTIMPL;
  }
  static constexpr std::pair<std::u16string_view, const char16_t*> kAccountEvents[] = {
      {u"OmbrixPass-Sync", u"OmbrixPass.SyncStart"},
      {u"OmbrixPass-LoginLogout", u"OmbrixPass.LoginLogout"},
      {u"OmbrixPass-EditAccount", u"OmbrixPass.EditAccount"},
      {u"OmbrixPass-NewAccount", u"OmbrixPass.NewAccount"},
      {u"Amazon-1BA-Import", u"ClientWidgetFactory.InstallAmaon1BA"},
  };
  for (const auto& [command, event] : kAccountEvents) {
    if (name == command) return FireNow(event);
  }
  if (name == u"VaultLink-ConfigLocalService") {
    auto actions = PluginByName<YzIActionManager>("ActionManager");
    return actions ? actions->ExecuteAction(u"VaultLinkConfigLocalService", nullptr) : E_NOTIMPL;
  }
  const bool twitter = name == u"SiteUpdates-Twitter-Logout";
  if (twitter || name == u"SiteUpdates-Facebook-Logout") {
    const NewsScoutHelperPtr helper = PluginByName<YzINewsScoutHelper>("NewsScoutHelperPlugin");
    if (!helper) return E_NOTIMPL;
    bool loggedIn = false;
    // The same flag picks the number 1 or 2 here and the service name sent with the event below,
    // so the two must stay paired.
    HRESULT hr = helper->IsSocialAuthorized(twitter ? 1 : 2, &loggedIn);
    // When nobody is logged in there is nothing to log out: the query's own success code is
    // returned and no event is fired.
    if (FAILED(hr) || !loggedIn) return hr;
    auto parameters = YziStringDictionary::Create();
    if (!parameters) return E_OUTOFMEMORY;
    parameters->SetValue(u"service", twitter ? u"twitter" : u"facebook");
    return FireNow(u"SiteUpdate.Logout", parameters.Get());
  }
  return std::nullopt;
}

HRESULT OptionValueStore::ApplyCommand(const std::u16string& name, const std::u16string& value) {
  if (name == u"SetAsDefaultBrowser") {
    // Forgotten before the change is tried, so the next read asks the system again even if the
    // change fails.
    isDefaultBrowser_.reset();
    auto associations = PluginByName<YzIAssociationManager>("AssociationManager");
    return associations ? associations->SetDefaultBrowser(value == u"true") : S_OK;
  }
  // Only the exact text "true" registers; any other value, empty text included, unregisters.
  if (name == u"RegisterStartup") return value == u"true" ? RegisterStartup() : UnregisterStartup();
  if (name == u"Language") {
    const std::u16string ini = PrefsIniPath();
    // WritePrivateProfileStringW would create a missing file, so without one the change is dropped
    // and counts as success.
    if (!FileExists(ini)) return S_OK;
    return WritePrivateProfileStringW(u"General", u"Locale", value.c_str(), ini.c_str())
               ? S_OK
               : HRESULT_FROM_WIN32(GetLastError());
  }
  return S_OK;
}

HRESULT OptionValueStore::RegisterStartup() {
  ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid());
  // A success code without an object is turned into E_NOINTERFACE, so the caller sees a failure
  // and the empty pointer is not used.
  if (FAILED(hr) || !link) return FAILED(hr) ? hr : E_NOINTERFACE;
  auto file = link.As<IPersistFile>();
  if (!file) return E_NOINTERFACE;
  const std::u16string folder = ProgramFolder();
  if (FAILED(hr = link->SetPath(JoinPath(folder, kSpeedLauncher).c_str()))) return hr;
  if (FAILED(hr = link->SetWorkingDirectory(folder.c_str()))) return hr;
  const std::u16string startup = CStringToStdString(GetSpecialFolderPath(CSIDL_STARTUP));
  // The folder exists on every installed desktop; a fresh profile of ours may not have it yet.
  EnsureFolderExists(startup.c_str());
  const std::u16string path = JoinPath(startup, kStartupLinkName);
  // The setting names the link only once the link is there: a path to nothing would read back
  // as registered until the next check removed it.
  if (FAILED(hr = file->Save(path.c_str(), TRUE))) return hr;
  return properties_ ? properties_->SetValue(kStartupPathKey, path.c_str()) : E_FAIL;
}

HRESULT OptionValueStore::UnregisterStartup() {
  if (!properties_) return E_FAIL;
  const std::u16string path = ReadSettingText(properties_.Get(), kStartupPathKey);
  // Stays S_OK when there is no link file, so unregistering something that was not registered
  // succeeds.
  HRESULT hr = S_OK;
  if (FileExists(path)) hr = tw::DeleteShellLink(path.c_str());
  // The setting goes whether or not the file could be deleted; the result still reports the
  // deletion.
  if (FindSettingText(properties_.Get(), kStartupPathKey, SettingLayer::User)) properties_->RemoveValue(kStartupPathKey);
  return hr;
}
