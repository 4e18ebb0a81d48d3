// The common frame of a core service object: its own service interface first, YzIService
// second, one atomic reference count shared by both (starting at 1). Services live on the UI
// thread unless their interface says otherwise; only the count may change on any thread.
#pragma once

#include <atomic>

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIServices.h"

template <class Own>
class CoreService : public Own, public YzIService {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(Own)) {
      *out = static_cast<Own*>(this);
    } else if (iid == __uuidof(YzIService)) {
      *out = static_cast<YzIService*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString** version) override {
    if (!version) return E_POINTER;
    YziString* text = YziString::FromChars(u"3.0.0");
    if (!text) return E_OUTOFMEMORY;
    *version = text;
    return S_OK;
  }

  YzIService* AsService() { return static_cast<YzIService*>(this); }

 protected:
  CoreService() = default;
  virtual ~CoreService() = default;

 private:
  std::atomic<ULONG> refs_{1};
};
