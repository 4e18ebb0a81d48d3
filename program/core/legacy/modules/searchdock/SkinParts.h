// The skin manager module's interfaces as the find bar draws with them: its pictures
// (YISkinManager) and its colours (YISkinColors). Each lookup holds the interface for the one
// drawing that asked. UI thread.
#pragma once

#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"

// The interface of the skin manager module; null while the host has no such module.
template <class T>
ComPtr<T> SkinManagerInterface() {
  constexpr IID kSkinManagerModule = tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0");
  YIClient* client = YyxGetClient();
  void* module = nullptr;
  if (!client || !client->GetModuleInterface(kSkinManagerModule, &module) || !module) return {};
  UnknownPtr unknown = UnknownPtr::Adopt(static_cast<IUnknown*>(module));
  ComPtr<T> part;
  unknown->QueryInterface(__uuidof(T), part.PutVoid());
  return part;
}
