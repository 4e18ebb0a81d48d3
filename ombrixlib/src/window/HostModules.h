// The host's module interfaces as the controls use them: fetched for one use and released with
// their holder, so no pointer outlives the host (or the modules) that gave it. UI thread.
#pragma once

#include "core_library/RefHolder.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YyxMemory.h"

// Empty without a host or without the module.
template <class Interface>
ComPtr<Interface> HostModule(const IID& iid = __uuidof(Interface)) {
  ComPtr<Interface> module;
  if (YIClient* client = YyxGetClient()) client->GetModuleInterface(iid, module.PutVoid());
  return module;
}

inline ComPtr<YISkinManager> SkinModule() { return HostModule<YISkinManager>(IID_YISkinManagerModule); }
inline ComPtr<YIResourceManager> ResourceModule() { return HostModule<YIResourceManager>(); }

// The resource manager's shared default font (the module keeps it); null without the module.
inline HFONT HostDefaultFont() {
  ComPtr<YIResourceManager> resources = ResourceModule();
  HFONT* font = resources ? resources->GetDefaultFont() : nullptr;
  return font ? *font : nullptr;
}
