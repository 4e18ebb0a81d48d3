// The table through which the Chromium engine host answers reads and writes of a browser's
// named properties: one row per name, each with a getter and a setter that either reach the
// browser or answer E_NOTIMPL. The rows are constant and stateless, so any thread may read the
// table; the calls run on the thread that owns the browser.
//
// A Browser offers:
//   HRESULT GetWindowHandleText(std::u16string& text);     the engine window's handle, decimal
//   HRESULT GetStoredProperty(const std::u16string& name, std::u16string& text);
//                                                           E_INVALIDARG for a name never stored
//   HRESULT SetStoredProperty(const std::u16string& name, const std::u16string& text);
//   HRESULT GetUri(std::u16string& text);
//   HRESULT Navigate(const std::u16string& uri);
//   HRESULT SetScrollOffset(LONG first, LONG second);
#pragma once

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/base.h"
#include "platform/utf16.h"

template <class Browser>
struct BrowserPropertyEntry {
  const char16_t* name;
  HRESULT (*getter)(Browser& browser, const std::u16string& name, std::u16string& value);
  HRESULT (*setter)(Browser& browser, const std::u16string& name, const std::u16string& value);
};

namespace browser_property_detail {

template <class Browser>
HRESULT NotImplementedGet(Browser&, const std::u16string&, std::u16string&) {
  return E_NOTIMPL;
}
template <class Browser>
HRESULT NotImplementedSet(Browser&, const std::u16string&, const std::u16string&) {
  return E_NOTIMPL;
}
template <class Browser>
HRESULT StoredGet(Browser& browser, const std::u16string& name, std::u16string& value) {
  return browser.GetStoredProperty(name, value);
}
template <class Browser>
HRESULT StoredSet(Browser& browser, const std::u16string& name, const std::u16string& value) {
  return browser.SetStoredProperty(name, value);
}
template <class Browser>
HRESULT AlwaysTrue(Browser&, const std::u16string&, std::u16string& value) {
  value = u"true";
  return S_OK;
}
template <class Browser>
HRESULT WindowHandleGet(Browser& browser, const std::u16string&, std::u16string& value) {
  return browser.GetWindowHandleText(value);
}
template <class Browser>
HRESULT UriGet(Browser& browser, const std::u16string&, std::u16string& value) {
  return browser.GetUri(value);
}
template <class Browser>
HRESULT NavigateSet(Browser& browser, const std::u16string&, const std::u16string& value) {
  return browser.Navigate(value);
}
// A decimal number, 0 when the text holds no digits or the number overflows.
inline LONG ScrollNumber(const std::u16string& text) {
  errno = 0;
  const long number = tw::WideToLong32(text.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : static_cast<LONG>(number);
}
template <class Browser>
HRESULT ScrollXSet(Browser& browser, const std::u16string&, const std::u16string& value) {
  return browser.SetScrollOffset(0, ScrollNumber(value));
}
template <class Browser>
HRESULT ScrollYSet(Browser& browser, const std::u16string&, const std::u16string& value) {
  return browser.SetScrollOffset(ScrollNumber(value), 0);
}

}  // namespace browser_property_detail

template <class Browser>
inline constexpr std::array<BrowserPropertyEntry<Browser>, 28> BrowserPropertyTable = [] {
  using namespace browser_property_detail;
  constexpr auto none = &NotImplementedGet<Browser>;
  constexpr auto noSet = &NotImplementedSet<Browser>;
  constexpr auto stored = &StoredGet<Browser>;
  return std::array<BrowserPropertyEntry<Browser>, 28>{{
      {u"window-handle", &WindowHandleGet<Browser>, noSet},
      {u"engine-id", stored, &StoredSet<Browser>},
      {u"browser-id", stored, noSet},
      {u"uri", &UriGet<Browser>, noSet},
      {u"navigating-uri", stored, &NavigateSet<Browser>},
      {u"blocking-uri", none, noSet},
      {u"Navigate", stored, noSet},
      {u"history", stored, &StoredSet<Browser>},
      {u"Back", &AlwaysTrue<Browser>, noSet},
      {u"Forward", &AlwaysTrue<Browser>, noSet},
      {u"title", stored, &StoredSet<Browser>},
      {u"description", stored, noSet},
      {u"status-text", stored, noSet},
      {u"favicon-uri", stored, noSet},
      {u"rss-uri", stored, noSet},
      {u"selected-text", stored, noSet},
      {u"selected-source", stored, noSet},
      {u"font-size", stored, noSet},
      {u"encode", stored, noSet},
      {u"zoom-ratio", stored, noSet},
      {u"width", stored, noSet},
      {u"height", stored, noSet},
      {u"scroll-pos-x", none, &ScrollXSet<Browser>},
      {u"scroll-pos-y", none, &ScrollYSet<Browser>},
      {u"scroll-width", none, noSet},
      {u"scroll-height", none, noSet},
      {u"security-status", stored, noSet},
      {u"mainframe-loaded", stored, noSet},
  }};
}();

// The first row whose name equals `name` exactly (case-sensitive), or null.
template <class Browser>
const BrowserPropertyEntry<Browser>* FindBrowserProperty(std::u16string_view name) {
  for (const auto& entry : BrowserPropertyTable<Browser>) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}
