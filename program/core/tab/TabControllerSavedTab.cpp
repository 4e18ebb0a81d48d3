// Opening one saved tab record: a reused blank tab or a new one, the record's per-site
// settings, and its browser brought in line with the record or left to the delayed loader.
#include "TabController.h"

#include "TabManager.h"
#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"

namespace tab {
namespace {

std::u16string RecordText(YzIDictionary* record, LPCWSTR key) {
  UnknownPtr value;
  if (!record || FAILED(record->GetValue(key, value.Put())) || !value) return {};
  return ValueText(value.Get());
}

std::u16string PageValue(YzITab* tab, LPCWSTR key) {
  auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
  StringPtr value;
  if (!pages || !tab || FAILED(pages->GetPageValue(IdOf(tab).c_str(), key, value.Put())) || !value) return {};
  return TextOf(value.Get());
}

}  // namespace

std::u16string TabController::GetTabSecurity(YzITab* tab) { return PageValue(tab, u"client.Security"); }
std::u16string TabController::GetTabZoomRatio(YzITab* tab) { return PageValue(tab, u"client.ZoomRatio"); }

void TabController::OpenSavedTab(YzIDictionary* record, UINT position, SavedTabContext& context) {
  if (!record || !owner_ || !context.group) return;
  std::u16string engine = RecordText(record, u"init-browser-guid");
  std::u16string userAgent = RecordText(record, u"user-agent-id");
  if (engine == kTridentGuid && !userAgent.empty() && !ReadBoolSetting(u"client.IEBrowser-UseMultiThread", false))
    record->SetValue(u"user-agent-id", StringPtr::Adopt(YziString::FromChars(u"")).Get());
  bool delayLoader = ParseBoolText(RecordText(record, u"delay-loader"), false);
  bool target = context.targetTabId.empty() ? context.index == INT(position)
                                            : RecordText(record, u"tab-id") == context.targetTabId;
  auto individual = ParseKeyValueList(RecordText(record, u"individual"));
  std::u16string wantedEngine = EngineGuidFromIndividual(individual);
  std::u16string security = BuildSecurityValue(individual);
  auto word = [&](LPCWSTR key) {
    auto it = individual.find(key);
    return it == individual.end() ? std::u16string() : it->second;
  };
  std::u16string protect = word(u"tabprotect"), refresh = word(u"autorefresh");

  ComPtr<YzITab> tab;
  if (context.reuse && target) {
    context.reuse = false;
    ComPtr<YzITab> blank;
    if (!context.blankTabId.empty() && SUCCEEDED(owner_->FindTab(context.blankTabId.c_str(), blank.Put())) && blank) {
      Tab* own = owner_->FindTabObject(blank.Get());
      bool reusable = own && !own->HasBrowser();
      if (own && own->HasBrowser()) {
        std::u16string uri = BrowserText(own->BrowserPointer(), u"uri");
        reusable = uri.empty() || uri == u"about:blank" || uri == u"http://";
      }
      if (reusable) {
        if (context.index != -1 && context.index != 0) --context.index;
        // The blank tab only changes places: the group must not make a new tab for it meanwhile.
        std::u16string noEnsure = GroupText(context.group.Get(), u"_no_ensure_tab_exists");
        context.group->SetProperty(u"_no_ensure_tab_exists", u"true");
        context.group->RemoveTab(blank.Get());
        if (context.section) context.section->AddTab(blank.Get());
        else context.group->AddTab(blank.Get());
        context.group->SetProperty(u"_no_ensure_tab_exists", noEnsure.c_str());
        own->Deserialize(record);
        tab = blank;
      }
    }
  }
  if (!tab && FAILED(owner_->CreateTabFromRecord(context.group.Get(), context.section.Get(), record, false, tab.Put())))
    return;
  if (!tab) return;
  if (!security.empty())
    if (auto pages = PluginByName<YzIPageDataManager>("PageDataManager"))
      pages->SetValue(IdOf(tab.Get()).c_str(), u"client.Security", security.c_str());
  if (!wantedEngine.empty()) {
    SetTabText(tab.Get(), u"init-browser-guid", wantedEngine);
    SetTabText(tab.Get(), u"auto-switch-engine", u"false");
  }
  if (protect == u"on") SetNavigationLock(tab.Get(), 4);
  if (!refresh.empty()) {
    auto value = VariantPtr(YziVariant::Create(YziVariant::Value(INT(UINT(ParseUnsigned(refresh, 0xFFFFFFFFULL))))));
    if (value) tab->SetProperty(u"auto-refresh", value.Get());
  }
  Tab* own = owner_->FindTabObject(tab.Get());
  if (own && own->HasBrowser()) {
    ComPtr<YzIBrowser> browser(own->BrowserPointer());
    std::u16string current = BrowserText(browser.Get(), u"engine-id");
    std::u16string wanted = wantedEngine.empty() ? ReadSetting(u"client.ClientSetting-DefaultBrowserGuid") : wantedEngine;
    if (current != wanted) {
      SuspendTab(tab.Get());
      EnsureBrowserExists(tab.Get());
      if (auto events = EventServiceOf()) {
        auto empty = YziStringDictionary::Create();
        events->FireEvent(u"YzTabController.OnEngineChanged", u"", empty.Get(), false, false, nullptr);
      }
    } else {
      std::u16string tabSecurity = GetTabSecurity(tab.Get()), zoom = GetTabZoomRatio(tab.Get());
      if (!tabSecurity.empty()) SetBrowserText(browser.Get(), u"__security", tabSecurity);
      if (!zoom.empty()) SetBrowserText(browser.Get(), u"zoom-ratio", zoom);
      SetBrowserText(browser.Get(), u"uri", TabText(tab.Get(), u"uri"));
      SetBrowserText(browser.Get(), u"title", TabText(tab.Get(), u"title"));
    }
    ++context.browsers;
  } else if (delayLoader && context.browsers < context.limit) {
    owner_->QueueBrowserLoad(tab.Get(), 1500);
    ++context.browsers;
  }
}

}  // namespace tab
