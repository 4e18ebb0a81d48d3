// The default-programs object (CLSID_ApplicationAssociationRegistration), in the class table
// from the start as the shell's own classes are on Windows. An application is registered when
// its class key names a command to open with (the elevated helper writes it); the user's
// choices are kept under the registry's UserChoice keys, and the web types (http, https, .htm,
// .html, text/html) are also the desktop's defaults: choosing the registered browser makes its
// desktop entry their default in mimeapps.list, choosing another application gives them up.
#include <string>

#include "platform/com/object.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/shell/association.h"
#include "platform/shell/default_browser.h"
#include "platform/utf16.h"

namespace {

std::u16string Lower(const char16_t* text) {
  std::u16string lower = text ? text : u"";
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return lower;
}

// The desktop's MIME type for a query of the web; empty for any other.
std::string WebType(const char16_t* query, ASSOCIATIONTYPE type) {
  const std::u16string q = Lower(query);
  if (type == AT_URLPROTOCOL && (q == u"http" || q == u"https")) return "x-scheme-handler/" + tw::Utf16ToUtf8(q);
  if (type == AT_FILEEXTENSION && (q == u".htm" || q == u".html")) return "text/html";
  if (type == AT_MIMETYPE && q == u"text/html") return "text/html";
  return {};
}

// The queries of the web types, one per desktop type.
struct WebQuery {
  const char16_t* query;
  ASSOCIATIONTYPE type;
};
constexpr WebQuery kWebQueries[] = {{u".html", AT_FILEEXTENSION}, {u"http", AT_URLPROTOCOL}, {u"https", AT_URLPROTOCOL}};

std::u16string UserChoiceKey(const char16_t* query, ASSOCIATIONTYPE type) {
  const std::u16string q = Lower(query);
  if (type == AT_URLPROTOCOL) return u"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\" + q + u"\\UserChoice";
  if (type == AT_MIMETYPE) return u"Software\\Microsoft\\Windows\\Shell\\Associations\\MIMEAssociations\\" + q + u"\\UserChoice";
  return u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + q + u"\\UserChoice";
}

bool ReadText(HKEY root, const std::u16string& subKey, const char16_t* name, std::u16string& text) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  WCHAR buffer[520] = {};
  DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
  const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  text = buffer;
  return true;
}

bool WriteText(const std::u16string& subKey, const char16_t* name, const std::u16string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LSTATUS status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The application's class names a command to open with.
bool IsRegistered(const char16_t* app) {
  std::u16string command;
  const std::u16string key = u"Software\\Classes\\" + std::u16string(app) + u"\\shell\\open\\command";
  return ReadText(HKEY_LOCAL_MACHINE, key, nullptr, command) && !command.empty();
}

// The application whose desktop entry is the browser's.
bool IsTheBrowser(const char16_t* app) {
  return IsRegistered(app) && tw::BrowserDesktopEntryExists() && tw::BrowserEntryRegistration() == app;
}

class Registration final : public tw::ComObject<Registration, IApplicationAssociationRegistration> {
 public:
  STDMETHODIMP QueryCurrentDefault(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL, LPWSTR* association) override {
    if (!association) return E_POINTER;
    *association = nullptr;
    if (!query) return E_INVALIDARG;
    std::u16string choice;
    const std::string web = WebType(query, type);
    // The desktop's default decides a web type: a choice the desktop no longer holds is over.
    const bool current = ReadText(HKEY_CURRENT_USER, UserChoiceKey(query, type), u"ProgId", choice) &&
                         (web.empty() || (tw::DefaultDesktopIdOf(web) == tw::BrowserDesktopId()) == IsTheBrowser(choice.c_str()));
    if (!current) return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    return SHStrDupW(choice.c_str(), association);
  }
  STDMETHODIMP QueryAppIsDefault(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL, LPCWSTR app,
                                 BOOL* isDefault) override {
    if (!isDefault) return E_POINTER;
    *isDefault = FALSE;
    if (!query || !app) return E_INVALIDARG;
    const std::string web = WebType(query, type);
    if (!web.empty() && IsTheBrowser(app)) {
      *isDefault = tw::DefaultDesktopIdOf(web) == tw::BrowserDesktopId();
      return S_OK;
    }
    std::u16string choice;
    *isDefault = ReadText(HKEY_CURRENT_USER, UserChoiceKey(query, type), u"ProgId", choice) && choice == app &&
                 (web.empty() || tw::DefaultDesktopIdOf(web) != tw::BrowserDesktopId());
    return S_OK;
  }
  STDMETHODIMP QueryAppIsDefaultAll(ASSOCIATIONLEVEL level, LPCWSTR app, BOOL* isDefault) override {
    if (!isDefault) return E_POINTER;
    *isDefault = FALSE;
    if (!app) return E_INVALIDARG;
    for (const WebQuery& q : kWebQueries) {
      BOOL one = FALSE;
      if (FAILED(QueryAppIsDefault(q.query, q.type, level, app, &one)) || !one) return S_OK;
    }
    *isDefault = TRUE;
    return S_OK;
  }
  STDMETHODIMP SetAppAsDefault(LPCWSTR app, LPCWSTR query, ASSOCIATIONTYPE type) override {
    if (!app || !*app || !query || !*query) return E_INVALIDARG;
    if (!IsRegistered(app)) return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    const std::string web = WebType(query, type);
    if (!web.empty()) {
      // The browser's entry takes the type, or leaves it to the application chosen instead.
      const bool ours = IsTheBrowser(app);
      if (!(ours ? tw::SetBrowserDefaults({web}) : tw::RemoveBrowserDefaults({web}))) return E_FAIL;
    }
    return WriteText(UserChoiceKey(query, type), u"ProgId", app) ? S_OK : E_FAIL;
  }
  STDMETHODIMP SetAppAsDefaultAll(LPCWSTR app) override {
    if (!app || !*app) return E_INVALIDARG;
    for (const WebQuery& q : kWebQueries) {
      const HRESULT hr = SetAppAsDefault(app, q.query, q.type);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  STDMETHODIMP ClearUserAssociations() override {
    for (const WebQuery& q : kWebQueries) {
      const DWORD status = SHDeleteKeyW(HKEY_CURRENT_USER, UserChoiceKey(q.query, q.type).c_str());
      if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return HRESULT_FROM_WIN32(status);
    }
    return tw::RemoveBrowserDefaults() ? S_OK : E_FAIL;
  }

};

const DWORD g_registrationClass = tw::RegisterComClass(CLSID_ApplicationAssociationRegistration, [](IUnknown* outer, REFIID riid, void** object) {
  if (outer) return CLASS_E_NOAGGREGATION;
  auto registration = Registration::Make();
  return registration ? registration->QueryInterface(riid, object) : E_OUTOFMEMORY;
});

}  // namespace
