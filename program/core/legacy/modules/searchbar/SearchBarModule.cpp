/*
 * Presents the search bar to the legacy client as a toolbar plugin: names, commands, an action,
 * events and provider requests. Provider calls are checked and unpacked here and then passed to
 * bar_, while commands come from buttons_. Settings are read from the profile once and cached;
 * InitializePlugin triggers that read, and FinalizePlugin writes the last used engine back and
 * drops the buttons.
 */
#include "modules/searchbar/SearchBarModule.h"

#include <new>

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "modules/ini_profile/IniProfileModule.h"
#include "ombrixlib/YActionData.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YValue.h"
#include "ombrixlib/YyxInit.h"
#include "ombrixlib/YyxLoadString.h"

namespace {

// The loader reports a missing table through this very text, so it is turned into empty text here
// to keep it from showing up as a label.
std::u16string BarTableText(const char16_t* key) {
  const std::u16string text = YyxLoadString(u"SearchBar.ini", key).c_str();
  return text == u"StringTable not found" ? std::u16string() : text;
}

// "SetFocusSearchBar": the full-screen tab bar's address box when that bar shows, else the
// search bar, which has no window to focus. Holds a reference of its module.
class SetFocusSearchBarAction final : public YActionData {
 public:
  explicit SetFocusSearchBarAction(SearchBarModule* module) : module_(module) {
    module_->AddRef();
    // Without the string id manager the id stays 0.
    if (YStringIdManager* ids = YyxGetStringIdManager()) id_ = UINT(ids->StringToId(u"SetFocusSearchBar"));
  }
  bool STDMETHODCALLTYPE Execute() override {
    HWND fullScreenBar = FindWindowW(u"FullScreenTabBarWindow", nullptr);
    // The window can exist while hidden, so finding it is not enough; a hidden bar sends the focus
    // to the module instead.
    if (fullScreenBar && IsWindowVisible(fullScreenBar)) {
      auto events = ServiceByName<YzIEventService>("EventService");
      auto parameters = YziStringDictionary::Create();
      if (events && parameters) events->FireEvent(u"FullscreenToolbar.EnterAddressbar", u"", parameters.Get(), false, false, nullptr);
    } else {
      module_->SetFocus();
    }
    return true;
  }
  UINT STDMETHODCALLTYPE GetActionId() override { return id_; }
  void STDMETHODCALLTYPE GetActionName(WCHAR** text) override {
    if (text) *text = CopyStringToYyxAlloc(BarTableText(u"ActionSetFocusSearchBarName"));
  }
  void STDMETHODCALLTYPE GetActionDescription(WCHAR** text) override {
    if (text) *text = CopyStringToYyxAlloc(BarTableText(u"ActionSetFocusSearchBarDescription"));
  }

 private:
  // Pairs with the AddRef in the constructor. Being private, it keeps outside code from deleting
  // the action directly, so its life ends through its reference count.
  ~SetFocusSearchBarAction() override { module_->Release(); }

  SearchBarModule* module_;
  UINT id_ = 0;
};

}  // namespace

// Starts from the defaults of SearchBarSettings and overwrites them with what the profile holds;
// without the profile module the defaults are returned unchanged.
SearchBarSettings LoadSearchBarSettings() {
  SearchBarSettings read;
  auto profile = SearchBarProfile();
  if (!profile) return read;
  // Pairs each profile key with the member it fills, so a new flag needs just one more row. The
  // key texts are the names under which values are stored: changing one loses the user's saved
  // choice.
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
  // The member's current value doubles as the default, so a missing key leaves the flag as
  // SearchBarSettings initialises it.
  for (const auto& flag : flags) read.*flag.field = profile->ReadBool(flag.key, read.*flag.field);
  // Negative widths read as large unsigned numbers and end at the bound too.
  const DWORD width = profile->ReadDWord(u"ComboListWidth", 100);
  // A stored 1200 becomes 999 and 250 stays as it is. There is no lower bound, so 0 passes
  // through.
  read.comboListWidth = width >= 999 ? 999 : width;
  FrameworkStringBuffer last;
  profile->ReadString(u"LastSearchEngine", u"", last.Put());
  read.lastSearchEngine = last.Text();
  return read;
}

SearchBarModule::SearchBarModule() : LegacyModule(kSearchBarGuid) {}

// Later changes to the profile are not seen, because the first read is kept for the life of the
// module.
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
  // Settings() loads the values if nothing has done so yet, so a module that was never initialised
  // writes back the stored name and does not blank it.
  if (auto profile = SearchBarProfile()) profile->WriteString(u"LastSearchEngine", Settings().lastSearchEngine.c_str());
  buttons_ = SearchBarButtonList();
  return true;
}

// On false the caller's pointer is left untouched, so it must not be read then.
bool SearchBarModule::GetCommand(int index, WCHAR** command) {
  const std::optional<std::u16string> text = buttons_.GetCommand(index);
  if (!text || !command) return false;
  *command = CopyStringToYyxAlloc(*text);
  return true;
}

void SearchBarModule::GetName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(BarTableText(u"SearchBarName"));
}

void SearchBarModule::GetLabel(WCHAR** label) {
  if (label) *label = CopyStringToYyxAlloc(BarTableText(u"SearchBarLabel"));
}

void SearchBarModule::GetId(WCHAR** id) {
  if (id) *id = CopyStringToYyxAlloc(u"SearchBar");
}

void SearchBarModule::GetDisplayName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(BarTableText(u"SearchBarInfoName"));
}

void SearchBarModule::Notify(UINT_PTR first, UINT_PTR second) {
  ForEachLegacySink<YISearchBarListener>([&](YISearchBarListener* listener) {
    listener->OnSearchBarNotify(first, second);
    return false;
  });
}

// Listeners get the window's current height in pixels, or 0 when there is no window or its
// rectangle cannot be read.
bool SearchBarModule::OnSkinChanged() {
  int height = 0;
  RECT rectangle{};
  if (HWND window = GetWindow(); window && GetWindowRect(window, &rectangle)) height = rectangle.bottom - rectangle.top;
  ForEachLegacySink<YISearchBarListener>([&](YISearchBarListener* listener) {
    listener->OnSearchBarResized(this, height);
    return false;
  });
  return true;
}

// Ids missing from this list are answered with false, so support for another kind of event has to
// be entered here as well.
bool SearchBarModule::IsEventEnabled(REFGUID eventId) {
  for (const IID& served : {__uuidof(YIWindowEventSink), __uuidof(YIWindowBrowserEventSink), __uuidof(YIBrowseEventSink),
                            __uuidof(YIBeforeNavigateListener), __uuidof(YISkinEventSink), __uuidof(YIPageLinkSink)})
    if (eventId == served) return true;
  return false;
}

// Index 0 is the one action; other indexes and a failed allocation give null. The action is
// returned with a reference for the caller, and it keeps the module alive in turn.
YIActionData2* SearchBarModule::CreateAction(int index) {
  auto* action = index == 0 ? new (std::nothrow) SetFocusSearchBarAction(this) : nullptr;
  if (action) action->AddRef();
  return action;
}

// The map must hold the item under "YOpenSearchItemData", or the call fails. The location is
// optional: without it the bar gets an empty address and the call still succeeds.
bool SearchBarModule::OnSearchProviderLoaded(IUnknown* values) {
  ComPtr<YIValueMap> map = values ? UnknownPtr(values).As<YIValueMap>() : ComPtr<YIValueMap>();
  if (!map) return false;
  ComPtr<YIValue> item = ComPtr<YIValue>::Adopt(map->FindKey(u"YOpenSearchItemData"));
  ComPtr<YIValue> location = ComPtr<YIValue>::Adopt(map->FindKey(u"LocationUri"));
  // The value's type is checked before its object is taken, so a text or number under this key
  // yields no object. The pointer stays in scope to hold the object while the bar works with its
  // data.
  UnknownPtr object = item && item->GetValueType() == YVALUE_UNKNOWN ? UnknownPtr::Adopt(item->GetUnknown()) : UnknownPtr();
  YOpenSearchItemData* data = YOpenSearchItemData::From(object.Get());
  if (!data) return false;
  bar_.OnSearchProviderLoaded(data, location ? ValueText(location.Get()) : std::u16string());
  return true;
}

// Null and empty addresses are refused before the bar is asked. The result is the bar's own
// answer.
bool SearchBarModule::AddSearchProvider(const WCHAR* address) {
  return address && *address && bar_.AddSearchProviderFromUrl(address);
}

bool SearchBarModule::AddSearchProvider(const WCHAR* name, const WCHAR* request, const WCHAR* icon) {
  // Only the request is required. A null name or icon becomes empty text, because a std::u16string
  // must not be built from a null pointer.
  return request && *request && bar_.AddSearchProviderDirect(name ? name : u"", request, icon ? icon : u"");
}

// The main table stands for the object: several of its faces derive from YIPlugin.
IUnknown* CreateSearchBarModule() { return static_cast<YIToolBarPlugin*>(SearchBarModule::Make().Detach()); }
