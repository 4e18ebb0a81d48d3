#include "modules/searchbar/SearchBarModule.h"

#include "base/LegacyBrowserHelpers.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "ombrixlib/YValue.h"

SearchBarSettings LoadSearchBarSettings() {
  SearchBarSettings read;
  auto profile = SearchBarProfile();
  if (!profile) return read;
  const struct {
    const char16_t* key;
    bool SearchBarSettings::*field;
  } flags[] = {
      {u"CreateNewWindow", &SearchBarSettings::createNewWindow},
      {u"ActivateNewWindow", &SearchBarSettings::activateNewWindow},
      {u"OpenWhenDropped", &SearchBarSettings::openWhenDropped},
      {u"RememberLastSearchEngin", &SearchBarSettings::rememberLastSearchEngine},
      {u"EnableShortcutSearch", &SearchBarSettings::enableShortcutSearch},
      {u"SearchWhenEngineListSelected", &SearchBarSettings::searchWhenEngineListSelected},
      {u"SearchWhenKeywordListSelected", &SearchBarSettings::searchWhenKeywordListSelected},
      {u"DeleteShortcutString", &SearchBarSettings::deleteShortcutString},
      {u"HighlightWithResultOfSearch", &SearchBarSettings::highlightWithResultOfSearch},
      {u"SaveHighlight", &SearchBarSettings::saveHighlight},
      {u"EngineNotChangedWhenEngineListSelected", &SearchBarSettings::engineNotChangedWhenEngineListSelected},
  };
  for (const auto& flag : flags) read.*flag.field = profile->ReadBool(flag.key, read.*flag.field);
  // Negative widths read as large unsigned numbers and end at the bound too.
  const DWORD width = profile->ReadDWord(u"ComboListWidth", 100);
  read.comboListWidth = width >= 999 ? 999 : width;
  FrameworkStringBuffer last;
  profile->ReadString(u"LastSearchEngine", u"", last.Put());
  read.lastSearchEngine = last.Text();
  return read;
}

SearchBarModule::SearchBarModule() : LegacyModule(kSearchBarGuid) {}

const SearchBarSettings& SearchBarModule::Settings() {
  if (!settingsLoaded_) {
    settings_ = LoadSearchBarSettings();
    settingsLoaded_ = true;
  }
  return settings_;
}

bool SearchBarModule::InitializePlugin() {
  Settings();
  return true;
}

bool SearchBarModule::FinalizePlugin() {
  if (auto profile = SearchBarProfile()) profile->WriteString(u"LastSearchEngine", Settings().lastSearchEngine.c_str());
  return true;
}

bool SearchBarModule::OnSearchProviderLoaded(IUnknown* values) {
  ComPtr<YIValueMap> map = values ? UnknownPtr(values).As<YIValueMap>() : ComPtr<YIValueMap>();
  if (!map) return false;
  ComPtr<YIValue> item = ComPtr<YIValue>::Adopt(map->FindKey(u"YOpenSearchItemData"));
  ComPtr<YIValue> location = ComPtr<YIValue>::Adopt(map->FindKey(u"LocationUri"));
  UnknownPtr object = item && item->GetValueType() == YVALUE_UNKNOWN ? UnknownPtr::Adopt(item->GetUnknown()) : UnknownPtr();
  YOpenSearchItemData* data = YOpenSearchItemData::From(object.Get());
  if (!data) return false;
  bar_.OnSearchProviderLoaded(data, location ? ValueText(location.Get()) : std::u16string());
  return true;
}

bool SearchBarModule::AddSearchProvider(const WCHAR* address) {
  return address && *address && bar_.AddSearchProviderFromUrl(address);
}

bool SearchBarModule::AddSearchProvider(const WCHAR* name, const WCHAR* request, const WCHAR* icon) {
  return request && *request && bar_.AddSearchProviderDirect(name ? name : u"", request, icon ? icon : u"");
}

// The main table stands for the object: several of its faces derive from YIPlugin.
IUnknown* CreateSearchBarModule() { return static_cast<YIToolBarPlugin*>(SearchBarModule::Make().Detach()); }
