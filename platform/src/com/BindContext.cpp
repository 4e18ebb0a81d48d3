// The bind context: what one binding shares, kept for the binding's length.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/moniker.h"
#include "platform/com/object.h"

namespace {

constexpr DWORD kFirstOptionsSize = sizeof(BIND_OPTS);

// Each entry in bound_ and params_ owns one reference to its object, and lock_ guards both
// containers and options_. References are dropped only after lock_ is let go, because a Release
// may run an object's end, which may call back in here and would block on the same non-recursive
// mutex.
class BindContext final : public tw::ComObject<BindContext, IBindCtx> {
 public:
  ~BindContext() override {
    ReleaseBoundObjects();
    for (auto& [key, object] : params_) object->Release();
  }

  // The list is not checked for duplicates: an object registered twice is held twice and takes two
  // revokes to let go.
  STDMETHODIMP RegisterObjectBound(IUnknown* object) override {
    if (!object) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock_);
    object->AddRef();
    bound_.push_back(object);
    return S_OK;
  }
  // Drops only the first entry with this exact pointer; another interface pointer of the same
  // object does not match.
  STDMETHODIMP RevokeObjectBound(IUnknown* object) override {
    IUnknown* found = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto at = std::find(bound_.begin(), bound_.end(), object);
      if (at == bound_.end()) return MK_E_NOTBOUND;
      found = *at;
      bound_.erase(at);
    }
    found->Release();
    return S_OK;
  }
  STDMETHODIMP ReleaseBoundObjects() override {
    std::vector<IUnknown*> bound;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // The swap leaves bound_ empty before the first Release, so a nested or later call finds
      // nothing to release twice.
      bound.swap(bound_);
    }
    // Released outside the lock: an object's end may call back into this context.
    for (IUnknown* object : bound) object->Release();
    return S_OK;
  }
  STDMETHODIMP SetBindOptions(BIND_OPTS* options) override {
    if (!options) return E_INVALIDARG;
    if (options->cbSize < kFirstOptionsSize) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock_);
    options_ = *options;
    // Only the BIND_OPTS part of a larger structure is kept, so the stored size is cut back to
    // match it.
    options_.cbSize = kFirstOptionsSize;
    return S_OK;
  }
  STDMETHODIMP GetBindOptions(BIND_OPTS* options) override {
    if (!options) return E_INVALIDARG;
    if (options->cbSize < kFirstOptionsSize) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock_);
    // A caller's larger structure keeps its own size, its later fields untouched.
    const DWORD size = options->cbSize;
    *options = options_;
    // The copy above overwrote cbSize with the stored 16; a caller that passed 32 gets its 32
    // back.
    options->cbSize = size;
    return S_OK;
  }
  STDMETHODIMP GetRunningObjectTable(IRunningObjectTable** table) override {
    if (!table) return E_POINTER;
    *table = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP RegisterObjectParam(LPOLESTR key, IUnknown* object) override {
    if (!key || !object) return E_INVALIDARG;
    IUnknown* replaced = nullptr;
    // Taken before the old entry is released, so registering the same object again under its key
    // cannot drop its count to zero in between.
    object->AddRef();
    {
      std::lock_guard<std::mutex> hold(lock_);
      // A new key gets a null slot here, so a null `replaced` means there is nothing to release.
      IUnknown*& slot = params_[key];
      replaced = slot;
      slot = object;
    }
    if (replaced) replaced->Release();
    return S_OK;
  }
  STDMETHODIMP GetObjectParam(LPOLESTR key, IUnknown** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!key) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock_);
    auto found = params_.find(key);
    if (found == params_.end()) return E_FAIL;
    // Still under the lock: otherwise a revoke on another thread could release the last reference
    // before this one is taken.
    found->second->AddRef();
    *object = found->second;
    return S_OK;
  }
  STDMETHODIMP EnumObjectParam(IEnumString** keys) override {
    if (!keys) return E_POINTER;
    *keys = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP RevokeObjectParam(LPOLESTR key) override {
    if (!key) return E_INVALIDARG;
    IUnknown* object = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto found = params_.find(key);
      // An unknown key is S_FALSE here, a success code, while GetObjectParam answers E_FAIL for
      // it.
      if (found == params_.end()) return S_FALSE;
      object = found->second;
      params_.erase(found);
    }
    object->Release();
    return S_OK;
  }

 private:
  std::mutex lock_;
  BIND_OPTS options_{kFirstOptionsSize, 0, 0, 0};
  std::vector<IUnknown*> bound_;
  // Keys are copied, so the caller's buffer may go after the call, and they compare by code unit,
  // so case matters.
  std::map<std::u16string, IUnknown*> params_;
};

}  // namespace

// The caller receives the one reference that Detach gives up; on a nonzero `reserved` or failed
// allocation it finds null in `context`.
HRESULT CreateBindCtx(DWORD reserved, LPBC* context) {
  if (!context) return E_INVALIDARG;
  *context = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  tw::ComRef<BindContext> made = BindContext::Make();
  if (!made) return E_OUTOFMEMORY;
  *context = made.Detach();
  return S_OK;
}
