// The search and find bridge: the core's search widgets and search manager fire helper events
// that reach the old search modules, the old plug-ins' search sinks or the page engine. UI
// thread.
#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyEventSinks.h"
#include "client/ClientEventHandlers.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace {

ComPtr<YzIBrowser> ActiveTabBrowser() {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab || FAILED(tab->GetBrowser(browser.Put()))) return {};
  return browser;
}

HRESULT RunOnActiveBrowser(const char16_t* command, YzIStringDictionary* parameters) {
  ComPtr<YzIBrowser> browser = ActiveTabBrowser();
  if (!browser || !parameters) return E_FAIL;
  UnknownPtr result;
  return FAILED(browser->ExecuteCommand(command, parameters, result.Put())) ? E_FAIL : S_OK;
}

// The old search dock and search bar modules' own interfaces are not declared here, so the find
// text and the keywords they would give are empty and the page engine serves every find.
HRESULT FindInPage(const char16_t* direction) {
  auto parameters = YziStringDictionary::Create();
  if (parameters) parameters->SetValue(u"direction", direction);
  return RunOnActiveBrowser(u"find", parameters.Get());
}

HRESULT FindThisPage(YzIEvent* event) {
  if (!event) return E_INVALIDARG;
  if (!UnknownPtr::FromHolder(GetPluginHolder(MakeContract("DockManager").c_str()))) return E_FAIL;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> tab;
  ComPtr<YzIBrowser> browser;
  if (!tabs || FAILED(tabs->GetTargetGroup(group.Put())) || !group || FAILED(group->GetTargetTab(tab.Put())) || !tab ||
      FAILED(tab->GetBrowser(browser.Put())) || !browser)
    return E_FAIL;
  UnknownPtr result;
  browser->ExecuteCommand(u"find", nullptr, result.Put());
  return S_OK;
}

HRESULT Notify(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  const std::u16string name = ParameterText(parameters.Get(), u"event");
  const std::u16string keywords = ParameterText(parameters.Get(), u"keywords");
  const bool before = ParameterText(parameters.Get(), u"timing") == u"before";
  const std::u16string metaText = ParameterText(parameters.Get(), u"metasearch");
  errno = 0;
  long meta = metaText.empty() ? 0 : tw::WideToLong32(metaText.c_str(), nullptr, 10);
  if (errno == ERANGE) meta = 0;
  if (name == u"Search" && !before) {
    ForEachLegacySink<YISearchEventSink>([&](YISearchEventSink* sink) {
      if (!IsCoreEventBridge(sink)) sink->OnSearch(0, keywords.c_str());
      return false;
    });
  } else if (name == u"MetaSearch") {
    ForEachLegacySink<YIWindowEventSink>([&](YIWindowEventSink* sink) {
      if (IsCoreEventBridge(sink)) return false;
      if (before) sink->OnBeginNewWindow(UINT_PTR(meta), 0);
      else sink->OnFinishNewWindow();
      return false;
    });
  }
  return S_OK;
}

}  // namespace

HRESULT OnSearchBridgeEvent(const std::u16string& name, YzIEvent* event) {
  if (name == u"SearchManager.FindThisPage") return FindThisPage(event);
  if (name == u"SearchManager.FindNext") return FindInPage(u"next");
  if (name == u"SearchManager.FindPrevious") return FindInPage(u"previous");
  if (name == u"SearchManager.Highlight") {
    auto parameters = YziStringDictionary::Create();
    if (parameters) parameters->SetValue(u"keywords", u"");
    return RunOnActiveBrowser(u"hilight", parameters.Get());
  }
  if (name == u"SearchManager.Notify") return Notify(event);
  // The helpers that reach the old search bar and search engine manager need their interfaces,
  // which are not declared here.
  return E_NOTIMPL;
}
