// The URL moniker session of the process: its table of temporary namespace handlers, by scheme,
// the latest registration first. Any thread; one lock.
#include <map>
#include <mutex>
#include <vector>

#include "platform/com/object.h"
#include "platform/net/protocol.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

// Keeps, for the whole process, the class factories that answer for each URL scheme.
// CoInternetGetSession hands every caller the same session object; its RegisterNameSpace and
// UnregisterNameSpace edit the table, and FindNameSpaceHandler reads it. All three lower-case the
// scheme first, so case never matters. The table owns one reference per registration, and a lookup
// adds another that its caller must release.
struct NameSpaceTable {
  std::mutex lock;
  // Each factory holds one reference; the last one registered answers.
  std::map<std::u16string, std::vector<IClassFactory*>> handlers;
};

// The table is made on first use and never deleted, so it outlives static destructors. The reset
// handler calls Table() itself, so it must not run until this initialiser has returned.
NameSpaceTable& Table() {
  static NameSpaceTable* table = [] {
    tw::RegisterPlatformResetHandler([] {
      std::map<std::u16string, std::vector<IClassFactory*>> dropped;
      {
        std::lock_guard hold(Table().lock);
        // Emptied under the lock but released after it: a final Release can run a factory's own
        // code, which would deadlock if it came back to this mutex.
        dropped.swap(Table().handlers);
      }
      for (auto& [scheme, factories] : dropped)
        for (IClassFactory* factory : factories) factory->Release();
    });
    return new NameSpaceTable;
  }();
  return *table;
}

class InternetSession final : public tw::UncountedComObject<IInternetSession> {
 public:
  STDMETHODIMP RegisterNameSpace(IClassFactory* factory, REFCLSID, LPCWSTR scheme, ULONG, const LPCWSTR*,
                                 DWORD) override {
    if (!factory || !scheme || !*scheme) return E_INVALIDARG;
    factory->AddRef();
    std::lock_guard hold(Table().lock);
    Table().handlers[tw::WideLower(scheme)].push_back(factory);
    return S_OK;
  }
  STDMETHODIMP UnregisterNameSpace(IClassFactory* factory, LPCWSTR scheme) override {
    if (!factory || !scheme) return E_INVALIDARG;
    IClassFactory* removed = nullptr;
    {
      std::lock_guard hold(Table().lock);
      auto found = Table().handlers.find(tw::WideLower(scheme));
      if (found == Table().handlers.end()) return E_INVALIDARG;
      auto& factories = found->second;
      // Searched from the newest, so one call undoes one registration: with A, B, A the last A
      // goes and B answers next.
      for (auto it = factories.rbegin(); it != factories.rend(); ++it)
        if (*it == factory) {
          removed = *it;
          // base() of a reverse iterator points one past its element, hence the std::next. The
          // erase invalidates the iterators, hence the break.
          factories.erase(std::next(it).base());
          break;
        }
    }
    if (!removed) return E_INVALIDARG;
    removed->Release();
    return S_OK;
  }
  STDMETHODIMP RegisterMimeFilter(IClassFactory*, REFCLSID, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterMimeFilter(IClassFactory*, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP CreateBinding(LPBC, LPCWSTR, IUnknown*, IUnknown**, IInternetProtocol**, DWORD) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP SetSessionOption(DWORD, LPVOID, DWORD, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetSessionOption(DWORD, LPVOID, DWORD*, DWORD) override { return E_NOTIMPL; }
};

}  // namespace

HRESULT CoInternetGetSession(DWORD, IInternetSession** session, DWORD) {
  if (!session) return E_INVALIDARG;
  static InternetSession* process = new InternetSession;
  *session = process;
  return S_OK;
}

namespace tw::net {

IClassFactory* FindNameSpaceHandler(const std::u16string& scheme) {
  std::lock_guard hold(Table().lock);
  auto found = Table().handlers.find(tw::WideLower(scheme));
  // Unregistering the last factory leaves an empty list under its scheme, which must count as no
  // handler before back() is used.
  if (found == Table().handlers.end() || found->second.empty()) return nullptr;
  IClassFactory* factory = found->second.back();
  // Counted while the lock is held; otherwise another thread could unregister the factory and drop
  // its last reference first.
  factory->AddRef();
  return factory;
}

}  // namespace tw::net
