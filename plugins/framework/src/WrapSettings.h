// The service-core wrapper's settings layer: settings read as text, flags and numbers with fixed
// defaults, named directories, the main window and its widgets, translation, skin resources and
// objects handed over through global storage. Included by ServiceCoreWrap.cpp alone.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "WrapTabs.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWindow.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "framework/Utilities.h"
#include "platform/com/stream.h"
#include "platform/kernel.h"
#include "platform/user.h"

#ifndef TARNWICK_RELOCATE_BASE
#define TARNWICK_RELOCATE_BASE "https://www." TARNWICK_CONTRACT_DOMAIN "/"
#endif

namespace wrap_detail {

inline std::u16string Trimmed(const std::u16string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && (text[first] == u' ' || text[first] == u'\t')) ++first;
  while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t')) --last;
  return text.substr(first, last - first);
}

// The offsets of the full-screen tool bar over the browser area when it is pinned.
inline constexpr LONG kPinnedToolbarTop = 43;
inline constexpr LONG kPinnedToolbarBottom = 64;

}  // namespace wrap_detail

class TServiceCoreWrapSettings : public TServiceCoreWrapTabs {
 public:
  STDMETHODIMP_(std::u16string) GetProperty(LPCWSTR key, LPCWSTR defaultValue) override {
    ComPtr<YzIPropertyService> properties;
    GetPropertyService(properties.Put());
    if (!properties || !key) return {};
    ComPtr<YzIString> value;
    const HRESULT result = properties->GetValue(key, value.Put());
    if (result == S_OK) return wrap_detail::TextOf(value.Get());
    // Only a key neither table knows takes the default; other failures read as empty.
    return result == E_INVALIDARG && defaultValue ? defaultValue : u"";
  }
  STDMETHODIMP_(void) SetProperty(LPCWSTR key, LPCWSTR value) override {
    WithProperties([&](YzIPropertyService* properties) { properties->SetValue(key, value ? value : u""); }, key);
  }
  STDMETHODIMP_(bool) GetPropertyBool(LPCWSTR key, bool defaultValue) override {
    const std::u16string text = wrap_detail::Trimmed(GetProperty(key, u""));
    if (tw::WideCompareNoCase(text, u"true") == 0) return true;
    if (tw::WideCompareNoCase(text, u"false") == 0) return false;
    return defaultValue;
  }
  STDMETHODIMP_(void) SetPropertyBool(LPCWSTR key, bool value) override { SetProperty(key, value ? u"true" : u"false"); }
  STDMETHODIMP_(INT) GetPropertyInt(LPCWSTR key, INT defaultValue) override {
    return wrap_detail::DecimalOr(GetProperty(key, u""), defaultValue);
  }
  STDMETHODIMP_(void) SetPropertyInt(LPCWSTR key, INT value) override {
    SetProperty(key, tw::Utf8ToUtf16(std::to_string(value)).c_str());
  }
  STDMETHODIMP_(void) IncrementPropertyInt(LPCWSTR key) override { SetPropertyInt(key, GetPropertyInt(key, 0) + 1); }
  STDMETHODIMP_(void) SetProperty2(LPCWSTR key, LPCWSTR value) override {
    WithProperties([&](YzIPropertyService* properties) { properties->SetValue2(key, value ? value : u""); }, key);
  }
  STDMETHODIMP_(void) RemoveProperty(LPCWSTR key) override {
    WithProperties([&](YzIPropertyService* properties) { properties->RemoveValue(key); }, key);
  }
  STDMETHODIMP_(void) RemovePropertiesByPrefix(LPCWSTR prefix) override;
  STDMETHODIMP_(std::u16string) GetAccountUserName() override {
    return GetProperty(u"client.BookmarkV3-Pass3UserName", u"");
  }
  // The protected password as the store keeps it: in the settings, or, when the user chose not
  // to save it, only in this run's process value.
  STDMETHODIMP_(std::u16string) GetAccountPassword() override {
    std::u16string kept = GetProperty(u"client.BookmarkV3-Pass3Pass", u"");
    return kept.empty() ? GetProperty(u"app.BookmarkV3-Pass3Pass", u"") : kept;
  }
  STDMETHODIMP_(bool) IsConnectServiceEnabled() override {
    return GetProperty(u"client.OmbrixPass-UseOmbrixConnect", u"") == u"true";
  }
  STDMETHODIMP_(bool) IsFullScreenToolbarPinned() override {
    return GetProperty(u"client.Window-FullScreenToolbarPinned", u"") == u"true";
  }
  STDMETHODIMP_(std::u16string) GetLocaleDisplayName() override { return GetProperty(u"app.locale.displayname", u""); }
  STDMETHODIMP_(std::u16string) GetProductName() override { return GetProperty(u"app.product.name", u""); }
  STDMETHODIMP_(bool) IsAccountConnected() override {
    ComPtr<YzIBookmarkManagerV3> bookmarks;
    GetBookmarkManagerV3(bookmarks.Put());
    ComPtr<YzIString> status;
    return bookmarks && SUCCEEDED(bookmarks->GetStatus(u"status", status.Put())) &&
           wrap_detail::TextOf(status.Get()) == u"connected";
  }

  STDMETHODIMP_(std::u16string) GetDirectory(LPCWSTR key, bool withSeparator) override {
    ComPtr<YzIDirectoryService> directories;
    GetDirectoryService(directories.Put());
    ComPtr<YzIString> path;
    if (!directories || !key || FAILED(directories->GetPath(key, path.Put()))) return {};
    std::u16string text = wrap_detail::TextOf(path.Get());
    if (!text.empty() && withSeparator && text.back() != u'/' && text.back() != u'\\') text += u'/';
    return text;
  }
  STDMETHODIMP_(std::u16string) GetUserSettingDir() override { return GetDirectory(u"user.setting.client", true); }
  STDMETHODIMP_(std::u16string) GetTabFilePath() override { return GetDirectory(u"file.tab.json", false); }
  STDMETHODIMP_(std::u16string) GetBookmarkFilePath() override { return GetDirectory(u"file.favorite3.json", false); }
  STDMETHODIMP_(std::u16string) GetPluginsDir() override { return GetDirectory(u"client.plugins", true); }
  STDMETHODIMP_(std::u16string) GetLangsDir() override { return GetDirectory(u"rc.langs", true); }
  STDMETHODIMP_(std::u16string) GetSoundsDir() override { return GetDirectory(u"rc.sounds", true); }
  STDMETHODIMP_(std::u16string) GetModulesDir() override { return GetDirectory(u"user.setting.modules", true); }
  STDMETHODIMP_(std::u16string) GetExecDir() override { return GetDirectory(u"client.exec", true); }
  STDMETHODIMP_(std::u16string) GetScriptsDir() override { return GetDirectory(u"client.scripts", true); }
  STDMETHODIMP_(std::u16string) GetCurrentSkinDir() override { return GetDirectory(u"rc.skins.current", true); }
  STDMETHODIMP_(std::u16string) GetDefaultSkinDir() override { return GetDirectory(u"rc.skins.default", true); }

  STDMETHODIMP_(HWND) GetMainWindowHandle() override {
    ComPtr<YzIWindowService> windows;
    GetWindowService(windows.Put());
    ComPtr<YzIWindow> main;
    ComPtr<YzIHandle> handle;
    HANDLE value = nullptr;
    if (!windows || FAILED(windows->GetMainWindow(main.Put())) || !main || FAILED(main->GetHandle(handle.Put())) ||
        !handle || FAILED(handle->GetValue(&value)))
      return nullptr;
    return static_cast<HWND>(value);
  }
  STDMETHODIMP_(bool) IsMainWindowCaptionless() override {
    HWND main = GetMainWindowHandle();
    return main && (GetWindowLongW(main, GWL_STYLE) & WS_CAPTION) != WS_CAPTION;
  }
  STDMETHODIMP_(bool) GetMainWindowRect(RECT* rect) override {
    HWND main = GetMainWindowHandle();
    RECT read{};
    if (!rect || !main || !GetWindowRect(main, &read)) return false;
    *rect = read;
    return true;
  }
  STDMETHODIMP_(void) FindWidgetWindow(LPCWSTR name, IUnknown** out) override {
    Through<YzIWidgetService>(&IServiceCoreWrap::GetWidgetService, out,
                              [&](YzIWidgetService* widgets) { return name ? widgets->Find(name, out) : E_INVALIDARG; });
  }
  STDMETHODIMP_(void) FindXmlWidgetWindow(LPCWSTR name, YzIXmlWidgetWindow** out) override {
    wrap_detail::Clear(out);
    UnknownPtr found;
    FindWidgetWindow(name, found.Put());
    if (found && out && FAILED(found->QueryInterface(__uuidof(YzIXmlWidgetWindow), reinterpret_cast<void**>(out))))
      *out = nullptr;
  }
  // A widget window's widget face, which holds the layout the window draws.
  STDMETHODIMP_(void) GetWidgetWindowRoot(LPCWSTR name, IUnknown** out) override {
    wrap_detail::Clear(out);
    ComPtr<YzIXmlWidgetWindow> window;
    FindXmlWidgetWindow(name, window.Put());
    YzIWidget* widget = nullptr;
    if (out && window && SUCCEEDED(window->QueryInterface(__uuidof(YzIWidget), reinterpret_cast<void**>(&widget))))
      *out = widget;
  }
  // The widget window's layout document.
  STDMETHODIMP_(void) GetWidgetWindowElement(LPCWSTR name, IUnknown** out) override {
    wrap_detail::Clear(out);
    UnknownPtr root;
    GetWidgetWindowRoot(name, root.Put());
    auto widget = root.As<YzIWidget>();
    ComPtr<YzIXmlDocument> document;
    if (out && widget && SUCCEEDED(widget->GetElement(document.Put())) && document) *out = document.Detach();
  }
  STDMETHODIMP_(std::u16string) GetElementAttribute(YzIXmlElement* element, LPCWSTR name) override {
    LPCWSTR value = nullptr;
    if (!element || !name || FAILED(element->GetOwnTextByName(name, &value, u"")) || !value) return {};
    return value;
  }
  STDMETHODIMP_(std::u16string) FindElementIdByAttribute(LPCWSTR name, LPCWSTR value) override;
  // The main window's element of that id, in screen coordinates once the main window is known.
  STDMETHODIMP_(void) GetWidgetRect(LPCWSTR id, INT, RECT* rect) override;
  STDMETHODIMP_(void) GetBrowserAreaRect(RECT* rect) override { BrowserArea(rect, 0); }
  STDMETHODIMP_(void) GetBrowserAreaRect2(RECT* rect) override { BrowserArea(rect, 1); }
  STDMETHODIMP_(void) GetBrowserAreaScreenRect(RECT* rect) override { BrowserArea(rect, 2); }

  STDMETHODIMP_(std::u16string) Translate(LPCWSTR key, YzITranslatorService* translator) override {
    ComPtr<YzITranslatorService> held(translator);
    if (!held) GetTranslatorService(held.Put());
    ComPtr<YzIString> text;
    if (!held || !key || FAILED(held->Translate(key, text.Put()))) return {};
    return wrap_detail::TextOf(text.Get());
  }
  STDMETHODIMP_(INT) GetLanguageId() override;
  STDMETHODIMP_(std::u16string) GetRelocateUrl(INT id) override {
    char text[64];
    std::snprintf(text, sizeof text, "relocate.php?id=%.6d&lang=%d", id, GetLanguageId());
    return tw::Utf8ToUtf16(std::string(TARNWICK_RELOCATE_BASE) + text);
  }
  STDMETHODIMP_(std::u16string) GetSkinImagePath(LPCWSTR url) override {
    ComPtr<YzIGraphicResourceService> resources;
    GetGraphicResourceService(resources.Put());
    ComPtr<YzIString> path;
    if (!resources || !url || FAILED(resources->GetResourcePath(url, path.Put(), 0))) return {};
    return wrap_detail::TextOf(path.Get());
  }
  STDMETHODIMP_(void) LoadXmlResource(LPCWSTR url, YzIXmlElement** out) override;
  STDMETHODIMP_(bool) IsSiteUpdatesPage(LPCWSTR uri) override {
    if (!uri) return false;
    const std::u16string text = uri;
    const std::size_t cut = text.find_last_of(u"\\:/");
    return tw::WideCompareNoCase(cut == std::u16string::npos ? text : text.substr(cut + 1), u"siteupdates.html") == 0;
  }
  STDMETHODIMP_(void) GetGlobalStorageStream(LPCWSTR name, IStream** out) override;
  STDMETHODIMP_(void) GetVaultLinkImage(IStream** out) override { GetGlobalStorageStream(u"VaultLinkImage", out); }

 private:
  template <class Call>
  void WithProperties(Call&& call, LPCWSTR key) {
    ComPtr<YzIPropertyService> properties;
    GetPropertyService(properties.Put());
    if (properties && key) call(properties.Get());
  }

  // kind 0: the browser area, 1: the area between the pinned tool bars, 2: on the screen.
  void BrowserArea(RECT* rect, int kind);
  ComPtr<YzIXmlDocument> MainWindowLayout() {
    UnknownPtr layout;
    GetWidgetWindowElement(u"MainWindow", layout.Put());
    return layout.As<YzIXmlDocument>();
  }
  std::u16string FindIdBelow(YzIXmlElement* element, LPCWSTR name, LPCWSTR value);

  // The documents of the elements LoadXmlResource handed out: an element knows its document
  // only while the document lives, and a menu source is registered as its document.
  std::vector<ComPtr<YzIXmlDocument>> loadedDocuments_;
};

// Depth first, an element before its children: the first whose attribute matches (letter case
// aside) gives its id.
inline std::u16string TServiceCoreWrapSettings::FindIdBelow(YzIXmlElement* element, LPCWSTR name, LPCWSTR value) {
  if (!element) return {};
  if (tw::WideCompareNoCase(GetElementAttribute(element, name), value) == 0) {
    std::u16string id = GetElementAttribute(element, u"id");
    if (!id.empty()) return id;
  }
  INT count = 0;
  element->GetChildCount(&count);
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> child;
    if (FAILED(element->GetChild(UINT(i), child.Put()))) continue;
    std::u16string id = FindIdBelow(child.Get(), name, value);
    if (!id.empty()) return id;
  }
  return {};
}

inline std::u16string TServiceCoreWrapSettings::FindElementIdByAttribute(LPCWSTR name, LPCWSTR value) {
  ComPtr<YzIXmlDocument> layout = MainWindowLayout();
  ComPtr<YzIXmlElement> root;
  if (!name || !value || !layout || FAILED(layout->GetRoot(root.Put()))) return {};
  return FindIdBelow(root.Get(), name, value);
}

inline void TServiceCoreWrapSettings::GetWidgetRect(LPCWSTR id, INT, RECT* rect) {
  if (!rect) return;
  *rect = RECT{};
  ComPtr<YzIXmlDocument> layout = MainWindowLayout();
  ComPtr<YzIXmlElement> element;
  if (!id || !layout || FAILED(layout->FindElementById(id, element.Put())) || !element) return;
  element->GetOwnRectByName(u"rect", rect, 0, 0, 0, 0);
  if (HWND main = GetMainWindowHandle()) {
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    ClientToScreen(main, &corners[0]);
    ClientToScreen(main, &corners[1]);
    *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
}

inline void TServiceCoreWrapSettings::RemovePropertiesByPrefix(LPCWSTR prefix) {
  ComPtr<YzIPropertyService> properties;
  GetPropertyService(properties.Put());
  ComPtr<YzIStringArray> keys;
  if (!properties || !prefix || FAILED(properties->GetKeysByPrefix1(prefix, keys.Put())) || !keys) return;
  UINT count = 0;
  if (FAILED(keys->GetCount(&count))) return;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> key;
    if (SUCCEEDED(keys->GetAt(i, key.Put()))) properties->RemoveValue(wrap_detail::TextOf(key.Get()).c_str());
  }
}

inline INT TServiceCoreWrapSettings::GetLanguageId() {
  ComPtr<YzITranslatorService> translator;
  GetTranslatorService(translator.Put());
  ComPtr<YzIString> current;
  if (!translator || FAILED(translator->GetCurrentLanguage(current.Put()))) return 0;
  const std::u16string text = wrap_detail::TextOf(current.Get());
  long long number = 0;
  if (wrap_detail::ParseDecimal(text, &number) && number >= INT32_MIN && number <= INT32_MAX) return INT(number);
  return INT(GetSystemLanguageId());
}

inline void TServiceCoreWrapSettings::BrowserArea(RECT* rect, int kind) {
  if (!rect) return;
  *rect = RECT{};
  if (!IsMainWindowCaptionless()) {
    GetWidgetRect(u"BrowserAreaWidget", 1, rect);
    return;
  }
  GetMainWindowRect(rect);
  if (kind == 2) {
    HWND toolbar = FindWindowW(u"FullscreenToolbar", u"XmlWidgetWindow");
    RECT bar{};
    if (toolbar && GetWindowRect(toolbar, &bar)) rect->top += bar.bottom;
  } else if (IsFullScreenToolbarPinned()) {
    rect->top += wrap_detail::kPinnedToolbarTop;
    if (kind == 1) rect->bottom -= wrap_detail::kPinnedToolbarBottom;
  }
}

inline void TServiceCoreWrapSettings::LoadXmlResource(LPCWSTR url, YzIXmlElement** out) {
  wrap_detail::Clear(out);
  ComPtr<YzIXmlWidgetPopup> popup;
  GetXmlWidgetPopup(popup.Put());
  ComPtr<YzIXmlService> xml;
  GetXmlService(xml.Put());
  if (!popup || !xml || !out) return;
  const std::u16string path = GetSkinImagePath(url);
  if (path.empty()) return;
  std::ifstream file(tw::NativePath(path), std::ios::binary);
  if (!file) return;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ComPtr<YzIXmlDocument> document;
  if (FAILED(xml->CreateDocument(tw::Utf8ToUtf16(bytes).c_str(), document.Put())) || !document) return;
  if (FAILED(document->GetRoot(out))) Drop(out);
  else loadedDocuments_.push_back(std::move(document));
}

// What global storage hands over is read once: the name is removed whether or not it held data.
inline void TServiceCoreWrapSettings::GetGlobalStorageStream(LPCWSTR name, IStream** out) {
  wrap_detail::Clear(out);
  ComPtr<YzIGlobalStorageService> storage;
  GetGlobalStorageService(storage.Put());
  ComPtr<YzIDictionary> table;
  if (!storage || !name || FAILED(storage->GetStorage(table.Put())) || !table) return;
  UnknownPtr stored;
  ComPtr<YzIMemory> memory;
  if (SUCCEEDED(table->GetValue(name, stored.Put())) && stored) memory = stored.As<YzIMemory>();
  ULONG size = 0;
  LPVOID data = nullptr;
  if (out && memory && SUCCEEDED(memory->GetSize(&size)) && SUCCEEDED(memory->GetData(&data)) && size && data) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (void* target = block ? GlobalLock(block) : nullptr) {
      std::memcpy(target, data, size);
      GlobalUnlock(block);
      if (FAILED(CreateStreamOnHGlobal(block, TRUE, out))) {
        *out = nullptr;
        GlobalFree(block);
      }
    } else if (block) {
      GlobalFree(block);
    }
  }
  table->Remove(name);
}
