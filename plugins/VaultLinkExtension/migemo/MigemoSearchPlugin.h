// The plug-in "MigemoSearchPlugin": the side panels' search by a text typed in romaji
// (TMigemoSearch). The library and its dictionary are looked for in a "cmigemo" folder beside
// the module first, then on the system (libmigemo.so.1 and C/Migemo's UTF-8 dictionary). It
// follows no client event; the core keeps one object and calls it on the UI thread.
#pragma once

#include <memory>
#include <string>

#include "core_library/YzIMigemoSearch.h"
#include "framework/PluginImpl.h"
#include "migemo/MigemoSearch.h"

inline constexpr char16_t kMigemoSearchPluginGuid[] = u"{15EA1F09-D57D-4A0A-9FBE-73A50954FB41}";
inline constexpr int kMigemoQueryCacheCount = 10;

// The library and dictionary the plug-in takes, for a module in `moduleFolder` (with its
// trailing separator) and the UI language.
std::u16string MigemoLibraryPath(const std::u16string& moduleFolder);
std::u16string MigemoDictionaryPath(const std::u16string& moduleFolder, int languageId);

class TMigemoSearchPlugin : public TYzIPluginImpl, public YzIMigemoSearch {
 public:
  explicit TMigemoSearchPlugin(YzIServiceCore* serviceCore) : TYzIPluginImpl(serviceCore) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return TYzIPluginImpl::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return TYzIPluginImpl::Release(); }

  STDMETHODIMP SetSearchText(LPCWSTR text) override;
  STDMETHODIMP Match(LPCWSTR text) override;

  // Made on first use.
  TMigemoSearch& Search();

 protected:
  std::u16string GetVersionText() override { return u"0.0.1"; }
  std::u16string GetGUIDText() override { return kMigemoSearchPluginGuid; }
  bool UseEventDelayTask() override { return false; }
  bool AutoRegisterClientEvents() override { return false; }

 private:
  std::unique_ptr<TMigemoSearch> migemo_;
};
