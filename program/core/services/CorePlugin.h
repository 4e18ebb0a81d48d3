// The common frame of a built-in plug-in object: its own interface first, YzIPlugin second, one
// atomic reference count shared by both (starting at 1). GetGUID gives the class's identity
// text, GetVersion "3.0.0". Plug-ins live on the UI thread; only the count may change elsewhere.
#pragma once

#include <atomic>

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIPlugin.h"

template <class Own>
class CorePlugin : public Own, public YzIPlugin {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(Own)) {
      *out = static_cast<Own*>(this);
    } else if (iid == __uuidof(YzIPlugin)) {
      *out = static_cast<YzIPlugin*>(this);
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

  STDMETHODIMP GetGUID(YzIString** guid) override { return NewText(guid, guid_); }
  STDMETHODIMP GetVersion(YzIString** version) override { return NewText(version, u"3.0.0"); }

 protected:
  explicit CorePlugin(LPCWSTR guid) : guid_(guid) {}
  virtual ~CorePlugin() = default;

  static HRESULT NewText(YzIString** out, LPCWSTR text) {
    if (!out) return E_POINTER;
    YziString* made = YziString::FromChars(text);
    if (!made) return E_OUTOFMEMORY;
    *out = made;
    return S_OK;
  }

 private:
  LPCWSTR guid_;
  std::atomic<ULONG> refs_{1};
};
