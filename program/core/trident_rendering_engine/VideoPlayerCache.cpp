#include "VideoPlayerCache.h"

#include <vector>

#include "TridentDocumentOps.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/YzIServices.h"
#include "platform/kernel.h"
#include "platform/net/urlcache.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"
#include "platform/web_window.h"

namespace {

// One cache entry record in a buffer that grows to the size the cache asks for.
class CacheEntryBuffer {
 public:
  INTERNET_CACHE_ENTRY_INFOW* Entry() { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(bytes_.data()); }
  DWORD* Size() {
    size_ = DWORD(bytes_.size());
    return &size_;
  }
  // After a call that failed: true when it asked for more room, which is then there.
  bool Grow() {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size_ <= bytes_.size()) return false;
    bytes_.resize(size_);
    return true;
  }

 private:
  std::vector<unsigned char> bytes_ = std::vector<unsigned char>(4096);
  DWORD size_ = 0;
};

}  // namespace

bool IsPlayerFileAddress(const std::u16string& address, const std::u16string& playerHost) {
  WCHAR host[256] = {};
  std::u16string path(2048, u'\0');
  WCHAR extra[2048] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = DWORD(std::size(host));
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = DWORD(path.size());
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = DWORD(std::size(extra));
  if (playerHost.empty() || !InternetCrackUrlW(address.c_str(), 0, 0, &parts)) return false;
  if (std::u16string(host, parts.dwHostNameLength) != playerHost) return false;
  path.resize(parts.dwUrlPathLength);
  return path.find(u"/watch_") != std::u16string::npos && path.size() > 4 &&
         tw::WideLower(path.substr(path.size() - 4)) == u".swf";
}

void RefreshPlayerCacheEntries() {
  const std::u16string host =
      ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.IEBrowser-VideoPlayerHost");
  if (!host.empty()) RefreshPlayerCacheEntries(host);
}

void RefreshPlayerCacheEntries(const std::u16string& playerHost) {
  std::vector<std::u16string> players;
  CacheEntryBuffer buffer;
  HANDLE find = nullptr;
  while (!(find = FindFirstUrlCacheEntryW(nullptr, buffer.Entry(), buffer.Size())) && buffer.Grow()) {
  }
  if (!find) return;
  for (bool more = true; more;) {
    const INTERNET_CACHE_ENTRY_INFOW* entry = buffer.Entry();
    if (!(entry->CacheEntryType & (COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY)) && entry->lpszSourceUrlName) {
      std::u16string address = entry->lpszSourceUrlName;
      if (IsPlayerFileAddress(address, playerHost)) players.push_back(std::move(address));
    }
    while (!(more = FindNextUrlCacheEntryW(find, buffer.Entry(), buffer.Size())) && buffer.Grow()) {
    }
  }
  FindCloseUrlCache(find);
  for (const std::u16string& address : players) {
    // A file in use cannot go; it expires instead, so that the next page fetches it anew.
    if (!DeleteUrlCacheEntryW(address.c_str())) ExpireCacheEntry(address);
  }
}

bool ExpireCacheEntry(const std::u16string& address) {
  CacheEntryBuffer buffer;
  BOOL found = FALSE;
  while (!(found = GetUrlCacheEntryInfoW(address.c_str(), buffer.Entry(), buffer.Size())) && buffer.Grow()) {
  }
  if (!found) return false;
  const INTERNET_CACHE_ENTRY_INFOW* entry = buffer.Entry();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The entry is written again as it was, with its expiry now.
  return CommitUrlCacheEntryW(address.c_str(), entry->lpszLocalFileName, now, entry->LastModifiedTime,
                              entry->CacheEntryType, entry->lpHeaderInfo, entry->dwHeaderInfoSize,
                              entry->lpszFileExtension, nullptr) != FALSE;
}

namespace {

std::u16string HostOf(const std::u16string& address) {
  WCHAR host[256] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = DWORD(std::size(host));
  if (!InternetCrackUrlW(address.c_str(), 0, 0, &parts)) return {};
  return std::u16string(host, parts.dwHostNameLength);
}

// The PARAM elements of the page's document.
ComPtr<IHTMLElementCollection> PageParams(IWebBrowser2* control) {
  IDispatch* dispatch = nullptr;
  if (!control || FAILED(control->get_Document(&dispatch)) || !dispatch) return nullptr;
  auto held = ComPtr<IDispatch>::Adopt(dispatch);
  IHTMLDocument2* document = nullptr;
  if (FAILED(held->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) || !document) return nullptr;
  auto page = ComPtr<IHTMLDocument2>::Adopt(document);
  IHTMLElementCollection* all = nullptr;
  if (FAILED(page->get_all(&all)) || !all) return nullptr;
  auto everything = ComPtr<IHTMLElementCollection>::Adopt(all);
  VARIANT tag;
  VariantInit(&tag);
  tag.vt = VT_BSTR;
  tag.bstrVal = SysAllocString(u"param");
  IDispatch* picked = nullptr;
  const HRESULT found = everything->tags(tag, &picked);
  VariantClear(&tag);
  if (FAILED(found) || !picked) return nullptr;
  auto params = ComPtr<IDispatch>::Adopt(picked);
  IHTMLElementCollection* collection = nullptr;
  params->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&collection));
  return ComPtr<IHTMLElementCollection>::Adopt(collection);
}

std::u16string ParamText(IHTMLParamElement* param, HRESULT (STDMETHODCALLTYPE IHTMLParamElement::*getter)(BSTR*)) {
  BSTR text = nullptr;
  if (FAILED((param->*getter)(&text)) || !text) return {};
  std::u16string value(reinterpret_cast<const char16_t*>(text));
  SysFreeString(text);
  return value;
}

}  // namespace

void RefreshPagePlayerEntries(IWebBrowser2* control, const std::u16string& address) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const std::u16string site = ReadSettingText(properties.Get(), u"client.IEBrowser-VideoSiteDomain");
  if (site.empty() || address.find(site) == std::u16string::npos) return;
  const std::u16string host = ReadSettingText(properties.Get(), u"client.IEBrowser-VideoPlayerHost");
  if (!host.empty()) RefreshPagePlayerEntriesFor(control, host);
}

void RefreshPagePlayerEntriesFor(IWebBrowser2* control, const std::u16string& playerHost) {
  ComPtr<IHTMLElementCollection> params = PageParams(control);
  LONG count = 0;
  if (!params || FAILED(params->get_length(&count))) return;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IDispatch> held = CollectionItem(params.Get(), i);
    if (!held) continue;
    IHTMLParamElement* param = nullptr;
    if (FAILED(held->QueryInterface(__uuidof(IHTMLParamElement), reinterpret_cast<void**>(&param))) || !param) continue;
    auto parameter = ComPtr<IHTMLParamElement>::Adopt(param);
    if (ParamText(param, &IHTMLParamElement::get_name) != u"movie") continue;
    const std::u16string value = ParamText(param, &IHTMLParamElement::get_value);
    if (value.empty() || HostOf(value) != playerHost) continue;
    if (!DeleteUrlCacheEntryW(value.c_str())) ExpireCacheEntry(value);
  }
}
