#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "com/Apartment.h"
#include "com/InprocServer.h"
#include "platform/com/object.h"
#include "platform/com/unknown.h"
#include "platform/kernel/object.h"

namespace {

struct Apartment {
  int comCount = 0;
  DWORD model = 0;
  int oleCount = 0;
};
thread_local Apartment t_apartment;
// Threads in the multithreaded apartment; while there are any, uninitialised threads of the
// process may use COM as members of it.
std::atomic<int> g_multithreadedThreads{0};

bool ComUsableOnThisThread() { return t_apartment.comCount > 0 || g_multithreadedThreads.load() > 0; }

struct ComClass {
  DWORD cookie;
  CLSID clsid;
  DWORD context;
  tw::ComClassFactoryFunction factory;
};

std::mutex g_classLock;
std::vector<ComClass>& Classes() {
  static auto* classes = new std::vector<ComClass>();
  return *classes;
}
DWORD g_nextCookie = 1;

bool FindClass(REFCLSID clsid, DWORD context, tw::ComClassFactoryFunction& factory) {
  std::lock_guard<std::mutex> lock(g_classLock);
  auto& classes = Classes();
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    if (it->clsid == clsid && (it->context & context) != 0) {
      factory = it->factory;
      return true;
    }
  }
  return false;
}

class FunctionClassFactory final : public tw::ComObject<FunctionClassFactory, IClassFactory> {
 public:
  explicit FunctionClassFactory(tw::ComClassFactoryFunction factory) : factory_(std::move(factory)) {}

  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    return CallFactory(factory_, outer, riid, object);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

  static HRESULT CallFactory(const tw::ComClassFactoryFunction& factory, IUnknown* outer, REFIID riid,
                             void** object) {
    try {
      return factory(outer, riid, object);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  tw::ComClassFactoryFunction factory_;
};

}  // namespace

namespace tw::com_detail {

DWORD CurrentApartment() {
  const Apartment& a = t_apartment;
  return a.comCount > 0 && a.model == COINIT_APARTMENTTHREADED ? GetCurrentThreadId() : 0;
}

bool ComInitializedOnThisThread() { return t_apartment.comCount > 0; }

}  // namespace tw::com_detail

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  DWORD model = (coInit & COINIT_APARTMENTTHREADED) ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  Apartment& a = t_apartment;
  if (a.comCount > 0) {
    if (a.model != model) return RPC_E_CHANGED_MODE;
    ++a.comCount;
    return S_FALSE;
  }
  a.model = model;
  a.comCount = 1;
  if (model == COINIT_MULTITHREADED) {
    ++g_multithreadedThreads;
  } else {
    // A single-threaded apartment has its hidden window, and with it a message queue, from the
    // start: a thread told of the apartment may post to it at once (a callee telling its caller
    // it took the call), and a post to a thread without a queue is lost.
    tw::com_detail::EnsureChannel();
  }
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  Apartment& a = t_apartment;
  if (a.comCount == 0) return;
  if (--a.comCount > 0) return;
  if (a.model == COINIT_MULTITHREADED) {
    --g_multithreadedThreads;
  } else {
    tw::com_detail::EndApartment();
  }
}

HRESULT OleInitialize(LPVOID) {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  Apartment& a = t_apartment;
  // OLE answers S_FALSE once it is initialised itself, whatever COM answered.
  if (a.oleCount++ > 0) return S_FALSE;
  return hr;
}

void OleUninitialize() {
  Apartment& a = t_apartment;
  if (a.oleCount == 0) return;
  --a.oleCount;
  CoUninitialize();
}

LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes) {
  if (!block) return CoTaskMemAlloc(bytes);
  if (bytes == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, bytes);
}

void CoTaskMemFree(LPVOID block) { std::free(block); }

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!ComUsableOnThisThread()) return CO_E_NOTINITIALIZED;
  if (clsid == CLSID_StdGlobalInterfaceTable) return outer ? CLASS_E_NOAGGREGATION : tw::com_detail::GlobalInterfaceTable(riid, object);
  // Aggregation hands the outer object only IUnknown of the inner one.
  tw::ComClassFactoryFunction factory;
  if (!FindClass(clsid, context, factory)) {
    // A class of the system's registry: its module's class object makes the instance.
    IClassFactory* classObject = nullptr;
    const HRESULT found = tw::com_detail::GetRegisteredClassObject(clsid, context, IID_IClassFactory,
                                                                   reinterpret_cast<void**>(&classObject));
    if (FAILED(found) || !classObject) return FAILED(found) ? found : REGDB_E_CLASSNOTREG;
    const HRESULT made = outer && riid != IID_IUnknown ? CLASS_E_NOAGGREGATION : classObject->CreateInstance(outer, riid, object);
    classObject->Release();
    return made;
  }
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return FunctionClassFactory::CallFactory(factory, outer, riid, object);
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!ComUsableOnThisThread()) return CO_E_NOTINITIALIZED;
  tw::ComClassFactoryFunction factory;
  if (!FindClass(clsid, context, factory)) return tw::com_detail::GetRegisteredClassObject(clsid, context, riid, object);
  auto classObject = FunctionClassFactory::Make(std::move(factory));
  if (!classObject) return E_OUTOFMEMORY;
  return classObject->QueryInterface(riid, object);
}

namespace tw {

DWORD RegisterComClass(REFCLSID clsid, ComClassFactoryFunction factory, DWORD context) {
  if (!factory) return 0;
  std::lock_guard<std::mutex> lock(g_classLock);
  DWORD cookie = g_nextCookie++;
  Classes().push_back(ComClass{cookie, clsid, context, std::move(factory)});
  return cookie;
}

bool RevokeComClass(DWORD cookie) {
  std::lock_guard<std::mutex> lock(g_classLock);
  auto& classes = Classes();
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (it->cookie == cookie) {
      classes.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace tw

namespace {
// The strong locks of CoLockObjectExternal, so that an unlock never gives back a reference that
// no lock took.
std::mutex g_externalLocksLock;
std::unordered_map<IUnknown*, ULONG>& ExternalLocks() {
  static auto* locks = new std::unordered_map<IUnknown*, ULONG>;
  return *locks;
}
}  // namespace

HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL) {
  if (!object) return E_INVALIDARG;
  {
    std::lock_guard<std::mutex> guard(g_externalLocksLock);
    auto& locks = ExternalLocks();
    if (lock) {
      ++locks[object];
    } else {
      auto it = locks.find(object);
      if (it == locks.end()) return S_OK;
      if (--it->second == 0) locks.erase(it);
    }
  }
  // Outside the table's lock: the last Release may run code that locks other objects.
  if (lock)
    object->AddRef();
  else
    object->Release();
  return S_OK;
}
