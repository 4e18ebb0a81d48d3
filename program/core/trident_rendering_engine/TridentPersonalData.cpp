#include "TridentPersonalData.h"

#include <vector>

#include "base/LegacyHelpers.h"
#include "core_library/ServiceLookup.h"
#include "ombrixlib/YyxLoadString.h"
#include "platform/com.h"
#include "platform/gdi/icon.h"
#include "platform/net/urlcache.h"
#include "platform/user.h"

namespace {

constexpr DWORD kFirstEntryBuffer = 4096;

// The wait cursor while a kind is cleared.
class WaitCursor {
 public:
  WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// Deletes the cache entries matching `pattern` that `wanted` picks, reading each entry with a
// 4096-byte buffer at first and the size a call asks for after.
template <class Wanted>
void DeleteCacheEntries(LPCWSTR pattern, Wanted wanted) {
  std::vector<BYTE> buffer(kFirstEntryBuffer);
  auto entry = [&] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()); };
  DWORD size = DWORD(buffer.size());
  HANDLE find = FindFirstUrlCacheEntryW(pattern, entry(), &size);
  while (!find && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size);
    find = FindFirstUrlCacheEntryW(pattern, entry(), &size);
  }
  if (!find) return;
  for (;;) {
    if (wanted(entry()->CacheEntryType)) DeleteUrlCacheEntryW(entry()->lpszSourceUrlName);
    size = DWORD(buffer.size());
    BOOL next = FindNextUrlCacheEntryW(find, entry(), &size);
    while (!next && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      buffer.resize(size);
      next = FindNextUrlCacheEntryW(find, entry(), &size);
    }
    if (!next) break;
  }
  FindCloseUrlCache(find);
}

template <IePersonalDataKind Kind>
class IePersonalData final : public tw::ComObject<IePersonalData<Kind>, YIPluginInfo> {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  void STDMETHODCALLTYPE GetId(WCHAR** id) override {
    if (id) *id = CopyStringToYyxAlloc(Kind == IePersonalDataKind::kCookies   ? u"IEBrowserCookie"
                                       : Kind == IePersonalDataKind::kHistory ? u"IEBrowserHistory"
                                                                              : u"IEBrowserTemporary");
  }
  void STDMETHODCALLTYPE GetDisplayName(WCHAR** name) override {
    const WCHAR* key = Kind == IePersonalDataKind::kCookies   ? u"CookiePersonalInfoName"
                       : Kind == IePersonalDataKind::kHistory ? u"HistoryPersonalInfoName"
                                                              : u"TemporaryPersonalInfoName";
    if (name) *name = CopyStringToYyxAlloc(YyxLoadString(u"IEBrowser.ini", key).c_str());
  }
  void STDMETHODCALLTYPE Clear() override {
    WaitCursor wait;
    if constexpr (Kind == IePersonalDataKind::kCookies) {
      DeleteCacheEntries(u"cookie:", [](DWORD type) { return (type & COOKIE_CACHE_ENTRY) != 0; });
    } else if constexpr (Kind == IePersonalDataKind::kTemporaryFiles) {
      DeleteCacheEntries(nullptr, [](DWORD type) { return (type & (COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY)) == 0; });
    } else {
      IUrlHistoryStg2* history = nullptr;
      if (FAILED(CoCreateInstance(CLSID_CUrlHistory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IUrlHistoryStg2),
                                  reinterpret_cast<void**>(&history))) ||
          !history)
        return;
      history->ClearHistory();
      history->Release();
    }
  }
};

bool IsTrue(YzIStringDictionary* values, LPCWSTR key) {
  StringPtr value;
  return values && SUCCEEDED(values->GetValue(key, value.Put())) && GetStdStringFromInterface(value.Get(), u"false") == u"true";
}

void ClearKinds(bool cookies, bool history, bool temporaryFiles) {
  const bool wanted[] = {cookies, history, temporaryFiles};
  for (int kind = 0; kind < 3; ++kind)
    if (wanted[kind])
      if (auto data = MakeIePersonalData(kind)) data->Clear();
}

}  // namespace

ComPtr<YIPluginInfo> MakeIePersonalData(int kind) {
  switch (IePersonalDataKind(kind)) {
    case IePersonalDataKind::kCookies:
      return ComPtr<YIPluginInfo>(IePersonalData<IePersonalDataKind::kCookies>::Make());
    case IePersonalDataKind::kHistory:
      return ComPtr<YIPluginInfo>(IePersonalData<IePersonalDataKind::kHistory>::Make());
    case IePersonalDataKind::kTemporaryFiles:
      return ComPtr<YIPluginInfo>(IePersonalData<IePersonalDataKind::kTemporaryFiles>::Make());
  }
  return nullptr;
}

HRESULT OnRemoveBrowsingData(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  ClearKinds(IsTrue(parameters.Get(), u"cookie"), IsTrue(parameters.Get(), u"history"), IsTrue(parameters.Get(), u"cache"));
  return S_OK;
}

HRESULT OnFinalizeClearing(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return S_OK;
  StringPtr timing;
  if (FAILED(parameters->GetValue(u"timing", timing.Put())) || GetStdStringFromInterface(timing.Get(), u"") != u"before")
    return S_OK;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return S_OK;
  auto chosen = [&](LPCWSTR key) {
    StringPtr value;
    return SUCCEEDED(properties->GetValue(key, value.Put())) && GetStdStringFromInterface(value.Get(), u"false") == u"true";
  };
  ClearKinds(chosen(u"client.PersonalInfoSetting-IEBrowserCookie"), chosen(u"client.PersonalInfoSetting-IEBrowserHistory"),
             chosen(u"client.PersonalInfoSetting-IEBrowserTemporary"));
  return S_OK;
}
