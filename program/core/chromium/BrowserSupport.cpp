/*
 * Supplies the browser code with small helpers that read dictionaries and settings, find tabs,
 * resolve addresses and fire events. Services and plug-ins are looked up anew on each call and no
 * state is kept between calls. Failures come back as empty text, a null pointer or a fallback
 * value, so callers test the result. ResolveFaviconUrl is the longest path: it splits the page
 * address, joins a relative reference through CombineUrlPath and builds the text again.
 */
#include "BrowserSupport.h"

#include "core_library/Settings.h"
#include <cerrno>

#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIUserAgentManager.h"
#include "platform/atl/url.h"
#include "platform/utf16.h"

namespace chromium_browser {

// An absent key, a failed read and a null dictionary all give empty text, so callers cannot tell
// them from an empty value.
std::u16string DictText(YzIStringDictionary* dictionary, const char16_t* key) {
  if (!dictionary) return {};
  StringPtr value;
  if (FAILED(dictionary->GetValue(key, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

ComPtr<YzIStringDictionary> EventParameters(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  return parameters;
}

std::u16string SettingText(const char16_t* key) {
  return ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), key);
}

bool SettingFlag(const char16_t* key) {
  return ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(), key, false);
}

ComPtr<YzIVariant> StringVariant(const std::u16string& text) {
  return YziVariant::Create(YziVariant::Value(text));
}

// The match is exact: "True" or "1" gives the default, as does empty text.
bool ParseBoolText(const std::u16string& text, bool defaultValue) {
  if (text == u"true") return true;
  if (text == u"false") return false;
  return defaultValue;
}

int ParseDecimal(const std::u16string& text) {
  // errno keeps its value until something sets it, so an ERANGE left by an earlier call would turn
  // a good number into 0.
  errno = 0;
  const long number = tw::WideToLong32(text.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : static_cast<int>(number);
}

ComPtr<YzITabController> TabControllerOf() {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (manager) manager->GetTabController(controller.Put());
  return controller;
}

ComPtr<YzITab> FindTabByBrowserId(const std::u16string& browserId) {
  ComPtr<YzITab> tab;
  if (auto controller = TabControllerOf()) {
    if (FAILED(controller->FindTabByBrowserId(browserId.c_str(), tab.Put()))) tab.Reset();
  }
  return tab;
}

bool IsTabNavigationLocked(YzITab* tab) {
  auto controller = TabControllerOf();
  if (!controller || !tab) return false;
  // Either lock is enough. Only S_OK counts as locked, since S_FALSE is a success code as well.
  return controller->CheckNavigationLock(tab, 0x10004) == S_OK || controller->CheckNavigationLock(tab, 0x10002) == S_OK;
}

// No value means there is no manager to ask; empty text means the id has no entry or the entry
// names no user agent. SetUserAgentId treats the two differently.
std::optional<std::u16string> UserAgentOf(const std::u16string& id) {
  auto agents = PluginByName<YzIUserAgentManager>("UserAgentManager");
  if (!agents) return std::nullopt;
  ComPtr<YzIStringDictionary> entry;
  if (FAILED(agents->GetUserAgent(id.c_str(), entry.Put())) || !entry) return std::u16string();
  return DictText(entry.Get(), u"user-agent");
}

bool IsCabinetShown() {
  auto cabinet = PluginByName<YzICabinetManager>("CabinetManager");
  return cabinet && cabinet->IsCabinetActive() == S_OK;
}

void SetTabFaviconUri(const std::u16string& browserId, const std::u16string& address) {
  auto tab = FindTabByBrowserId(browserId);
  auto value = StringVariant(address);
  if (tab && value) tab->SetProperty(u"favicon-uri", value.Get());
}

// Joins a reference to the directory of base. "/a/b/page.html" with "../img/i.png" is first cut to
// "/a/b/", the step up makes it "/a/", and the rest gives "/a/img/i.png".
std::u16string CombineUrlPath(const std::u16string& base, const std::u16string& reference, char16_t separator) {
  constexpr auto npos = std::u16string::npos;
  if (!reference.empty() && reference[0] == u'#') {
    // A new fragment of the same document.
    const std::size_t last = base.rfind(separator);
    // Only the last segment is searched for an old fragment: "/a/p#x" with "#y" gives "/a/p#y".
    std::u16string document = last == npos ? base : base.substr(last + 1);
    const std::size_t hash = document.rfind(u'#');
    if (hash != npos) document.resize(hash);
    return (last == npos ? std::u16string() : base.substr(0, last + 1)) + document + reference;
  }
  std::u16string result = base;
  // A base that ends in the separator is already a directory and stays whole; otherwise its last
  // segment is a document name and goes.
  if (!result.empty() && result.back() != separator) {
    const std::size_t last = result.rfind(separator);
    result.resize(last == npos ? 0 : last + 1);
  }
  if (separator == u'/' && !reference.empty() && reference[0] == u'/') {
    const std::size_t authority = result.find(u"://");
    if (authority != npos) {
      const std::size_t root = result.find(u'/', authority + 3);
      if (root != npos) result.resize(root);
      return result + reference;
    }
  }
  const std::u16string here = std::u16string(u".") + separator, up = std::u16string(u"..") + separator;
  std::size_t start = 0;
  while (start < reference.size()) {
    const std::size_t end = reference.find(separator, start);
    // The last piece has no separator after it and is added as it stands; the dot tests below see
    // only pieces that end in one.
    if (end == npos) {
      result += reference.substr(start);
      break;
    }
    const std::u16string segment = reference.substr(start, end + 1 - start);
    start = end + 1;
    if (segment == here) continue;
    if (segment == up) {
      // A step up from nothing makes the whole result empty.
      if (result.empty()) return {};
      if (result.back() == separator) result.pop_back();
      const std::size_t last = result.rfind(separator);
      result.resize(last == npos ? 0 : last + 1);
      continue;
    }
    result += segment;
  }
  return result;
}

namespace {

std::u16string BuildUrl(const CUrl& url) {
  // One unit more than the length leaves room for the terminator; the length CreateUrl leaves
  // behind then trims the text.
  DWORD length = url.GetUrlLength() + 1;
  std::u16string text(length, u'\0');
  if (!url.CreateUrl(text.data(), &length)) return {};
  text.resize(length);
  return text;
}

}  // namespace

std::u16string ResolveFaviconUrl(const std::u16string& page, const char16_t* referenceText) {
  CUrl pageUrl;
  const bool pageRead = pageUrl.CrackUrl(page.c_str()) != FALSE;
  if (!referenceText || !*referenceText) {
    if (!pageRead) return {};
    pageUrl.SetUrlPath(u"favicon.ico");
    pageUrl.SetExtraInfo(u"");
    return BuildUrl(pageUrl);
  }
  std::u16string reference = referenceText;
  if (reference.size() > 1 && reference.compare(0, 2, u"//") == 0) {
    // A reference without its scheme takes the page's.
    if (!pageRead) return {};
    reference = std::u16string(pageUrl.GetSchemeName()) + u":" + reference;
  }
  CUrl absolute;
  // A complete address is returned unchanged, even when the page's own address could not be read.
  if (absolute.CrackUrl(reference.c_str())) return reference;
  if (!pageRead) return {};
  // Without this the page's query or fragment would end up on the icon's address.
  pageUrl.SetExtraInfo(u"");
  const std::u16string path = reference[0] == u'/' ? reference : CombineUrlPath(pageUrl.GetUrlPath(), reference, u'/');
  if (!pageUrl.SetUrlPath(path.c_str())) return {};
  return BuildUrl(pageUrl);
}

void FireNow(const char16_t* eventId, YzIStringDictionary* parameters) {
  auto events = ServiceByName<YzIEventService>("EventService");
  // Null parameters fire nothing, so callers may pass on a dictionary that could not be created.
  if (events && parameters) events->FireEventNow(eventId, parameters, nullptr);
}

void FirePosted(const char16_t* eventId, const char16_t* sender, YzIStringDictionary* parameters) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (events && parameters) events->FireEvent(eventId, sender, parameters, false, false, nullptr);
}

}  // namespace chromium_browser
