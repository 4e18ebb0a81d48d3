// The plug-in "JsonUtilPlugin": a JSON reader that makes the core's own value objects
// (TJsonValueObjectReader). It follows no client event and keeps no state; the core keeps one
// object and calls it on the UI thread.
#pragma once

#include <string>

#include "core_library/YzIJsonUtil.h"
#include "framework/PluginImpl.h"

inline constexpr char16_t kJsonUtilPluginGuid[] = u"{67DBD6E6-03AF-4272-A0A0-5FDB0196951D}";

class TJsonUtilPlugin : public TYzIPluginImpl, public YzIJsonUtil {
 public:
  explicit TJsonUtilPlugin(YzIServiceCore* serviceCore) : TYzIPluginImpl(serviceCore) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return TYzIPluginImpl::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return TYzIPluginImpl::Release(); }

  STDMETHODIMP IsAvailable(bool* available) override;
  // S_OK always: a text that is no JSON, or whose top value is of the other kind, gives null.
  STDMETHODIMP ParseDictionary(LPCWSTR text, bool localDictionaries, YzIDictionary** dictionary) override;
  STDMETHODIMP ParseArray(LPCWSTR text, bool localDictionaries, YzIArray** array) override;

 protected:
  std::u16string GetVersionText() override { return u"0.1.0"; }
  std::u16string GetGUIDText() override { return kJsonUtilPluginGuid; }
  bool UseEventDelayTask() override { return false; }
  bool AutoRegisterClientEvents() override { return false; }
};
