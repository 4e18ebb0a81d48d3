// What the tab bar's tests and benchmark run on: the tab model of TabTestSupport.h with the
// popup plug-in's menu sources, a resource service that finds the skin's tab menu, an action
// registry that keeps what is registered, the main window's frame object, and the tab bar
// widget made over them. Free of the test framework. Test thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "TabBarWidget.h"
#include "TabTestSupport.h"
#include "WidgetElementAccess.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "core_library/YzWindow.h"
#include "platform/utf16.h"

namespace tab_testing {

// The tab bar runs against fakes that keep what it hands them in public maps and lists, where a
// test reads it back: menu documents, requested addresses, cached pictures, registered actions and
// action runs. The model puts these fakes into the service tables first and makes the bar last, so
// the bar finds them from its first lookup. A test then fires a named event through the model, and
// the command's effect shows in the fakes, in the tabs or in the texts that come back. Calls the
// fakes do not support answer E_NOTIMPL.
class FakeMenuPopup final : public tw::ComObject<FakeMenuPopup, YzIXmlWidgetPopup> {
 public:
  STDMETHODIMP GetOpenMenuIds(YzIStringArray**) override { return E_NOTIMPL; }
  // Every menu counts as closed, whatever its id.
  STDMETHODIMP IsMenuOpen(LPCWSTR, bool* open) override { return *open = false, S_OK; }
  STDMETHODIMP GetMenuSourceNames(YzIStringArray**) override { return E_NOTIMPL; }
  // A second source for the same id replaces the first and releases it.
  STDMETHODIMP SetMenuSource(LPCWSTR menuId, IUnknown* source) override {
    if (!menuId || !source) return E_INVALIDARG;
    sources[menuId] = UnknownPtr(source);
    return S_OK;
  }
  // erase gives the number of entries removed, so 1 becomes S_OK and 0, an unknown id, becomes
  // E_INVALIDARG.
  STDMETHODIMP RemoveMenuSource(LPCWSTR menuId) override { return sources.erase(menuId) ? S_OK : E_INVALIDARG; }
  // The caller gets a counted reference through Detach, while the map keeps its own. For an
  // unknown id the out pointer is left untouched.
  STDMETHODIMP GetMenuSource(LPCWSTR menuId, IUnknown** source) override {
    auto it = sources.find(menuId);
    if (it == sources.end()) return E_INVALIDARG;
    *source = UnknownPtr(it->second).Detach();
    return S_OK;
  }
  STDMETHODIMP GetMenuWindowRect(LPCWSTR, RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuWindowRect(LPCWSTR, const RECT*) override { return E_NOTIMPL; }
  // Empty when the id has no source, and also when the source is not an XML document.
  ComPtr<YzIXmlDocument> Menu(const std::u16string& id) {
    auto it = sources.find(id);
    return it == sources.end() ? ComPtr<YzIXmlDocument>() : it->second.As<YzIXmlDocument>();
  }
  std::map<std::u16string, UnknownPtr> sources;
};

// Resolves every "menu://" address to one file.
class FakeGraphicResources final : public tw::UncountedComObject<YzIGraphicResourceService, core_library::testing::FakeServicePart> {
 public:
  STDMETHODIMP RegisterSchemeHandler(LPCWSTR, YzIGraphicResourceHandler*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterSchemeHandler(LPCWSTR) override { return E_NOTIMPL; }
  // The address is noted before the answer, so failed requests appear in `requested` too. Clearing
  // `menuFile` makes every lookup fail, which lets a test play a skin without the menu.
  STDMETHODIMP GetResourcePath(LPCWSTR url, YzIString** path, BYTE) override {
    requested.push_back(url);
    if (menuFile.empty()) return E_FAIL;
    *path = YziString::FromStdString(menuFile);
    return S_OK;
  }
  STDMETHODIMP GetImage(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP CacheImage(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  // The lifetime is only recorded; nothing expires here, so an entry stays until it is replaced or
  // removed. A null image is stored like any other.
  STDMETHODIMP CacheImageFor(LPCWSTR key, IUnknown* image, UINT milliseconds) override {
    cached[key] = {UnknownPtr(image), milliseconds};
    return S_OK;
  }
  // S_FALSE for a key that is not there still counts as success under SUCCEEDED.
  STDMETHODIMP RemoveCachedImage(LPCWSTR key) override { return cached.erase(key) ? S_OK : S_FALSE; }
  STDMETHODIMP ClearAll() override { return E_NOTIMPL; }
  STDMETHODIMP DiscardGeneratedFiles() override { return E_NOTIMPL; }
  std::u16string menuFile;
  std::vector<std::u16string> requested;
  std::map<std::u16string, std::pair<UnknownPtr, UINT>> cached;
};

class FakeActionRegistry final : public tw::ComObject<FakeActionRegistry, YzIActionManager> {
 public:
  // Registering a name again replaces its earlier entry, and the map's reference keeps the action
  // alive until it is unregistered.
  STDMETHODIMP RegisterAction(INT kind, LPCWSTR name, YzIAction* action, IUnknown*) override {
    actions[name] = {kind, ComPtr<YzIAction>(action)};
    return S_OK;
  }
  STDMETHODIMP UnregisterAction(LPCWSTR name) override { return actions.erase(name) ? S_OK : E_INVALIDARG; }
  // Only the action's text is noted: a registered action is not called and the parameters are
  // dropped. A test that wants the action's effect has to run it from `actions`.
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary*) override {
    runs.push_back(action ? action : u"<null>");
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  std::map<std::u16string, std::pair<INT, ComPtr<YzIAction>>> actions;
  std::vector<std::u16string> runs;
};

// The skin's tab menu, as far as the strip prepares it.
inline constexpr char kTabMenuXml[] = R"(<menu>
  <item id="Lock" name="Lock" event="TabBar.ToggleLockStatus"/>
  <item id="DisableAllAutoRefresh" name="all"/>
  <item id="DisableActiveAutoRefresh" name="active"/>
  <item id="StopAutoRefresh" name="stop"/>
  <item id="AutoRefresh15" name="15"/><item id="AutoRefresh30" name="30"/><item id="AutoRefresh60" name="60"/>
  <item id="AutoRefresh180" name="180"/><item id="AutoRefresh300" name="300"/>
  <item id="SetAutoRefresh" name="custom"/>
  <item id="tool-menu-move-group" name="Move"><item name="stale"/></item>
</menu>)";

// Made before the tab model and gone after it, since its service core holds the fakes.
struct TabBarFakes {
  // Held by value, since this fake's lifetime is not governed by a reference count; the others are
  // counted objects and may be shared.
  FakeGraphicResources resources;
  ComPtr<FakeMenuPopup> popup = ComPtr<FakeMenuPopup>(FakeMenuPopup::Make());
  ComPtr<FakeActionRegistry> actions = ComPtr<FakeActionRegistry>(FakeActionRegistry::Make());
  ComPtr<YzWindow> frame = ComPtr<YzWindow>(YzWindow::Make());
};

// Base classes are built from left to right and destroyed in reverse, so naming TabBarFakes first
// is what makes the fakes outlive the tab model.
struct TabBarModel : TabBarFakes, TabModel {
  explicit TabBarModel(const std::filesystem::path& folder) {
    const auto menuPath = folder / "TabPopupMenu.xml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything can read it.
    std::ofstream(menuPath) << kTabMenuXml;
    resources.menuFile = tw::Utf8ToUtf16(menuPath.string());
    core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources));
    plugins.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(popup.Get()));
    plugins.Add("ActionManager", static_cast<YzIActionManager*>(actions.Get()));
    widgets->Register(u"MainWindow", static_cast<YzIWindow*>(frame.Get()));
    // Has to stay last: the menu file, the services and the main window are all in place when the
    // bar is made.
    bar = tab::TabBarWidget::Create();
  }
  // The bar is let go while the model's services and the fakes still exist, so its clean-up can
  // still reach them.
  ~TabBarModel() { bar.Reset(); }

  // Fires a command as the strip, a menu or a key binding does; the results it answered.
  std::vector<std::u16string> Fire(const std::u16string& name, tab::TextPairs parameters = {}, HRESULT* hr = nullptr) {
    auto dictionary = tab::MakeParameters(parameters);
    ComPtr<YzIStringArray> results;
    const HRESULT fired = events->FireEventNow(name.c_str(), dictionary.Get(), results.Put());
    // The code is handed out only on request; without `hr` a failed event looks like one that
    // nobody answered.
    if (hr) *hr = fired;
    std::vector<std::u16string> texts;
    UINT count = 0;
    // `results` may stay null, in which case the count remains 0 and the list comes back empty.
    if (results) results->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      ComPtr<YzIString> text;
      results->GetAt(i, text.Put());
      texts.push_back(tab::TextOf(text.Get()));
    }
    return texts;
  }
  // Asks for a new tab and against reusing a blank one, so that opening several pages in a row
  // gives a tab for each.
  ComPtr<YzITab> OpenIn(INT group, const std::u16string& uri, bool activate = true) {
    return Open(uri, {{u"new", u"true"}, {u"activate", activate ? u"true" : u"false"}, {u"reuseblank", u"false"}},
                Group(group).Get());
  }
  std::u16string Attribute(const std::u16string& menu, const std::u16string& item, const char16_t* name) {
    return widget_access::OwnTextByName(widget_access::FindElement(popup->Menu(menu).Get(), item).Get(), name, u"<none>");
  }

  ComPtr<tab::TabBarWidget> bar;
};

}  // namespace tab_testing
