// The interfaces that every core service and every built-in plug-in answer besides its own,
// written once as entries of tw::ComObject: a service lists CoreServicePart after its own
// interface (YzIService: Reserved does nothing, the version is "3.0.0"), a plug-in lists
// CorePluginPart (YzIPlugin's version "3.0.0"; each plug-in gives its own GetGUID). A class
// with another version overrides GetVersion.
#pragma once

#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIServices.h"

// A new string with the text for an out-pointer: E_POINTER for none, E_OUTOFMEMORY.
inline HRESULT HandOutText(YzIString** out, LPCWSTR text) {
  if (!out) return E_POINTER;
  *out = YziString::FromChars(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

class CoreServicePart : public YzIService {
 public:
  using ComInterface = YzIService;
  STDMETHODIMP Reserved() override { return S_OK; }
  STDMETHODIMP GetVersion(YzIString** version) override { return HandOutText(version, u"3.0.0"); }

  YzIService* AsService() { return this; }
};

class CorePluginPart : public YzIPlugin {
 public:
  using ComInterface = YzIPlugin;
  STDMETHODIMP GetVersion(YzIString** version) override { return HandOutText(version, u"3.0.0"); }

  YzIPlugin* AsPlugin() { return this; }
};
