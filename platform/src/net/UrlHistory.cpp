// The URL history store over the URL cache: one "Visited:user@<address>" entry per visited
// address, its title in the entry's headers.
#include <string>

#include "net/UrlCache.h"
#include "platform/com/object.h"

namespace tw::net {
namespace {

constexpr char16_t kVisitedPrefix[] = u"Visited:user@";

class UrlHistory final
    : public tw::ComObject<UrlHistory, tw::AlsoAnswers<IUrlHistoryStg2, tw::kInterfaceId<IUrlHistoryStg>>> {
 public:
  STDMETHODIMP AddUrl(LPCOLESTR url, LPCOLESTR title, DWORD) override {
    if (!url || !*url) return E_INVALIDARG;
    const std::u16string entry = std::u16string(kVisitedPrefix) + url;
    WithUrlCache([&](UrlCacheRecords& records) {
      UrlCacheRecord& record = records[entry];
      record.url = entry;
      record.type = URLHISTORY_CACHE_ENTRY | NORMAL_CACHE_ENTRY;
      record.headers = title ? title : u"";
      ++record.useCount;
      return true;
    });
    return S_OK;
  }
  STDMETHODIMP DeleteUrl(LPCOLESTR url, DWORD) override {
    if (!url) return E_INVALIDARG;
    bool erased = false;
    WithUrlCache([&](UrlCacheRecords& records) { return erased = records.erase(std::u16string(kVisitedPrefix) + url) > 0; });
    return erased ? S_OK : S_FALSE;
  }
  STDMETHODIMP QueryUrl(LPCOLESTR url, DWORD, void*) override {
    if (!url) return E_INVALIDARG;
    bool found = false;
    WithUrlCache([&](UrlCacheRecords& records) {
      found = records.count(std::u16string(kVisitedPrefix) + url) > 0;
      return false;
    });
    return found ? S_OK : S_FALSE;
  }
  STDMETHODIMP BindToObject(LPCOLESTR, REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP EnumUrls(IUnknown** enumerator) override {
    if (enumerator) *enumerator = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP AddUrlAndNotify(LPCOLESTR url, LPCOLESTR title, DWORD flags, BOOL writeHistory, IOleCommandTarget*,
                               IUnknown*) override {
    return writeHistory ? AddUrl(url, title, flags) : S_OK;
  }
  STDMETHODIMP ClearHistory() override {
    WithUrlCache([](UrlCacheRecords& records) {
      return std::erase_if(records, [](const auto& entry) { return (entry.second.type & URLHISTORY_CACHE_ENTRY) != 0; }) > 0;
    });
    return S_OK;
  }
};

const DWORD g_urlHistoryClass = tw::RegisterComClass(CLSID_CUrlHistory, [](IUnknown* outer, REFIID riid, void** object) {
  if (outer) return CLASS_E_NOAGGREGATION;
  auto history = UrlHistory::Make();
  return history ? history->QueryInterface(riid, object) : E_OUTOFMEMORY;
});

}  // namespace
}  // namespace tw::net
