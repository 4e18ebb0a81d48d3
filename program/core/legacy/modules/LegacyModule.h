// The skeleton every small built-in legacy module shares: QueryInterface over IUnknown,
// YIPlugin and the module's own interface ids, an atomic count that starts at 0 (the factory
// takes the first reference), the do-nothing IDispatch members, the start and end hooks, the
// module's GUID text and version 100. UI thread; the count is atomic.
#pragma once

#include <atomic>
#include <initializer_list>
#include <new>
#include <vector>

#include "host/LegacyHelpers.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YObject.h"

// Main is the module's main interface, derived from YIPlugin.
template <class Main>
class LegacyModule : public NullDispatch<Main>, public YObject {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(YIPlugin) || Answers(iid)) {
      *out = static_cast<Main*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0 && deleteOnRelease_) delete this;
    return left;
  }

  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override {
    if (guid) *guid = CopyStringToYyxAlloc(guid_);
  }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }

 protected:
  LegacyModule(const char16_t* guidText, std::initializer_list<IID> ownIds) : guid_(guidText), ownIds_(ownIds) {}

 private:
  bool Answers(REFIID iid) const {
    for (const IID& id : ownIds_)
      if (id == iid) return true;
    return false;
  }

  std::atomic<ULONG> refs_{0};
  const bool deleteOnRelease_ = true;
  const std::u16string guid_;
  const std::vector<IID> ownIds_;
};

// The table's factory of a module: the new object with its first reference, as IUnknown; null
// when memory runs out.
template <class Module>
IUnknown* MakeLegacyModule() {
  auto* module = new (std::nothrow) Module();
  if (!module) return nullptr;
  module->AddRef();
  return static_cast<YIPlugin*>(module);
}
