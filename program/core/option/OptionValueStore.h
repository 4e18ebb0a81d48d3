// The open option dialog's store of pending setting changes. Keys are settings keys without
// "client."; a key beginning with "option:" is a computed value when read and a command when
// written. Changes stay pending until Apply writes them to PropertyService, so Cancel (the
// store going away) loses them. UI thread only; owned by the option dialog, borrowed by its
// pages, its loader and the search-engine sub-dialog (through SearchEngineValues).
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "SearchEngineDialog.h"
#include "core_library/RefHolder.h"
#include "core_library/YzINewsScoutHelper.h"
#include "core_library/YzIServices.h"

// The site-updates worker of the plug-in "NewsScoutHelperPlugin"; empty when its module is not
// loaded.
using NewsScoutHelperPtr = ComPtr<YzINewsScoutHelper>;

class OptionValueStore {
 public:
  OptionValueStore();
  virtual ~OptionValueStore();
  OptionValueStore(const OptionValueStore&) = delete;
  OptionValueStore& operator=(const OptionValueStore&) = delete;

  // A null key reads as empty text.
  std::u16string Get(LPCWSTR key);
  HRESULT Set(LPCWSTR key, LPCWSTR value);
  HRESULT Erase(LPCWSTR key);
  std::u16string GetDefault(LPCWSTR key);
  bool IsDefault(LPCWSTR key);
  HRESULT ResetToDefault(LPCWSTR key);
  // The string list "client." + key as a JSON array of texts; S_FALSE for an empty list.
  HRESULT EnumJson(LPCWSTR key, std::u16string* out);
  // Every step runs and the store is emptied whatever they answer; the first failure is the
  // result.
  HRESULT Apply();
  HRESULT Clear();
  std::u16string GetActiveEngineMode();

 private:
  std::optional<std::u16string> Computed(const std::u16string& name);
  std::optional<HRESULT> RunCommand(const std::u16string& name);
  std::u16string ActiveTabAddress(bool emptyAsBlank);
  std::u16string IsDefaultBrowserText();
  std::u16string RegisterStartupText();
  std::u16string LanguageText();
  std::u16string ActiveEngineName();
  HRESULT ApplyCommand(const std::u16string& name, const std::u16string& value);
  HRESULT RegisterStartup();
  HRESULT UnregisterStartup();

  ComPtr<YzIPropertyService> properties_;
  std::unordered_map<std::u16string, std::u16string> pending_;
  std::unordered_set<std::u16string> erased_;
  // Asking whether this is the default browser can hold the UI thread for seconds, so it is
  // asked once per dialog and kept until the dialog applies a change to it.
  std::optional<bool> isDefaultBrowser_;
};

// The search-engine sub-dialog's view of the store: what it writes stays pending with the
// option dialog's other changes.
class SearchEngineValues final : public search::OptionValueStore {
 public:
  explicit SearchEngineValues(::OptionValueStore& store) : store_(store) {}
  std::u16string GetValue(const std::u16string& name) override { return store_.Get(name.c_str()); }
  void SetValue(const std::u16string& name, const std::u16string& value) override {
    store_.Set(name.c_str(), value.c_str());
  }

 private:
  ::OptionValueStore& store_;
};
