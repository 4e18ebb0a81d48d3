/*
 * Turns saved records into live tabs. OpenTabs and OpenSessionTabs wrap their source, an array of
 * dictionaries or a parsed JSON array, in a visitor, and OpenRecords walks it through OpenSavedTab
 * with one SavedTabContext. That context carries the group, the section just added, the blank
 * tab's id and the running browser count from record to record, so it must be filled before the
 * first visit. For each record a tab is found or made, then its settings are stored, and its
 * browser is dealt with last. The tab to activate is chosen once the records are done.
 */
#include "TabControllerSavedTab.h"

#include <map>

#include "Tab.h"
#include "TabController.h"
#include "TabControllerClosing.h"
#include "TabControllerEco.h"
#include "TabControllerOpener.h"
#include "TabControllerRegistry.h"
#include "TabGroup.h"
#include "TabManager.h"
#include "TabModelSupport.h"
#include "TabSessionRecord.h"
#include "core_library/HResultGuard.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"

namespace tab {

HRESULT SavedTabOpener::OpenTabs(YzITabGroup* givenGroup, YzIArray* tabs, INT index, BOOL quiet) {
  if (!tabs) return E_INVALIDARG;
  const RecordVisit records = [&](const std::function<void(SavedTabRecord&, UINT)>& open) {
    VisitArray(tabs, [&](IUnknown* item, UINT position) {
      ComPtr<YzIDictionary> record = item ? UnknownPtr(item).As<YzIDictionary>() : ComPtr<YzIDictionary>();
      // An item that is null or no dictionary is passed over without shifting the positions
      // VisitArray gives the others.
      if (!record) return;
      SavedTabRecord entry(record.Get());
      open(entry, position);
    });
  };
  const auto count = [&] {
    UINT given = 0;
    tabs->GetCount(&given);
    return given;
  };
  // The lambdas capture locals by reference, which holds because OpenRecords calls them before it
  // returns and keeps none of them.
  return GuardHResult([&] { return OpenRecords(givenGroup, records, count, index, quiet); });
}

HRESULT SavedTabOpener::OpenSessionTabs(TabGroup* group, WideJsonArray& tabs, SharedTextVariants& shared) {
  const RecordVisit records = [&](const std::function<void(SavedTabRecord&, UINT)>& open) {
    // Positions as in the value objects, which hold no JSON null.
    UINT position = 0;
    for (WideJsonValue& item : tabs) {
      if (item.IsNull()) continue;
      if (auto* object = item.GetPayload<WideJsonObject>()) {
        SavedTabRecord entry(*object, &shared);
        open(entry, position);
      }
      // A value that is no object still takes a position, though it opens nothing: in [null, {a},
      // 5, {b}] a is at 0 and b at 2.
      ++position;
    }
  };
  // With index -1 OpenRecords never asks for the count, so the 0 given here is compared with
  // nothing.
  return GuardHResult([&] { return OpenRecords(group, records, [] { return 0U; }, -1, TRUE, group); });
}

HRESULT SavedTabOpener::OpenRecords(YzITabGroup* givenGroup, const RecordVisit& records,
                                    const std::function<UINT()>& count, INT index, BOOL quiet, TabGroup* own) {
  TabManager* owner = controller_.Owner();
  if (!owner) return E_FAIL;
  ComPtr<YzITabGroup> group(givenGroup);
  if (!group && FAILED(owner->GetCurrentGroupOrFirst(group.Put()))) return E_FAIL;
  if (index != -1) {
    // Counting the group's tabs walks all its sections: a session opens one section at a time.
    INT tabCount = 0;
    group->GetTabCount(&tabCount);
    // Summed in 64 bits, so that a large count cannot overflow INT. With 3 records and 5 tabs in
    // the group, 0 to 7 pass and 8 is refused, before the group has been changed.
    if (index < 0 || LONGLONG(index) >= LONGLONG(count()) + tabCount) return E_INVALIDARG;
  }
  ComPtr<YzITab> remembered;
  group->GetActivatedTab(remembered.Put());
  // A tab object of ours gives its id in place, without a string object made of it.
  const auto* rememberedOwn = dynamic_cast<const Tab*>(remembered.Get());
  SavedTabContext context;
  // Only read while the records open: the remembered tab is looked up by it afterwards.
  context.blankTabId = rememberedOwn ? rememberedOwn->IdText() : IdOf(remembered.Get());
  // An alias, not a copy: writing blankTabId while records open would change which tab is looked
  // up afterwards.
  const std::u16string& rememberedId = context.blankTabId;
  // Taken before the first record opens, because opening may put another page into this very tab;
  // it later decides between full and quiet activation.
  bool hadBrowser = remembered && BrowserOf(remembered.Get());
  context.group = group;
  group->AddEmptyTabSection(context.section.Put());
  // targetTabId stays empty here, so the target is the record whose position equals index. With -1
  // no position matches, and the blank tab is left where it is.
  context.index = index;
  context.reuse = true;
  records([&](SavedTabRecord& record, UINT position) { OpenSavedTab(record, position, context); });
  ComPtr<YzITab> next;
  // A session opens each of its sections through here, with the same tab remembered.
  if (!rememberedId.empty()) next = ComPtr<YzITab>(owner->FindTabObjectById(rememberedId, remembered.Get()));
  // Nothing was remembered, or the lookup no longer finds it: the tab at index, or else the
  // group's active one, takes its place.
  if (!next) {
    if (index == -1) group->GetActiveTab(next.Put());
    else group->GetTab(index, next.Put());
  }
  if (next) {
    // In the quiet case the caller's own group object serves only while the manager still lists
    // it; otherwise the object is looked up from the interface.
    if (hadBrowser) group->SetActiveTab(next.Get());
    else if (TabGroup* found = own && owner->HasGroup(own) ? own : owner->FindGroupObject(group.Get()))
      found->SetActiveTabQuietly(next.Get());
  }
  if (index != -1) controller_.Closer().RenumberZOrder(group.Get());
  if (!quiet) {
    ComPtr<YzITab> active;
    group->GetActiveTab(active.Put());
    auto parameters = MakeParameters(
        {{u"event", u"OpenTabs"}, {u"timing", u"after"}, {u"group-id", IdOf(group.Get())}, {u"tab-id", IdOf(active.Get())}});
    FireNow(u"TabController.Notify.StatusChanged", parameters.Get());
  }
  return S_OK;
}

ComPtr<YzITab> SavedTabOpener::ReuseBlankTab(SavedTabRecord& record, SavedTabContext& context) {
  TabManager* owner = controller_.Owner();
  ComPtr<YzITab> blank;
  // Looked up afresh by id: a tab that can no longer be found gives null, and the caller makes a
  // new one.
  if (context.blankTabId.empty() || FAILED(owner->FindTab(context.blankTabId.c_str(), blank.Put())) || !blank) return {};
  Tab* own = owner->FindTabObject(blank.Get());
  // A tab without a browser has no page to lose. With one, the browser's address decides, not the
  // uri text stored on the tab.
  bool reusable = own && !own->HasBrowser();
  if (own && own->HasBrowser()) {
    std::u16string uri = BrowserText(own->BrowserPointer(), u"uri");
    reusable = uri.empty() || uri == u"about:blank" || uri == u"http://";
  }
  if (!reusable) return {};
  if (context.index != -1 && context.index != 0) --context.index;
  // The blank tab only changes places: the group must not make a new tab for it meanwhile.
  std::u16string noEnsure = GroupText(context.group.Get(), u"_no_ensure_tab_exists");
  context.group->SetProperty(u"_no_ensure_tab_exists", u"true");
  context.group->RemoveTab(blank.Get());
  if (context.section) context.section->AddTab(blank.Get());
  else context.group->AddTab(blank.Get());
  // The earlier value goes back rather than a fixed one, so a group that already had the property
  // set keeps it.
  context.group->SetProperty(u"_no_ensure_tab_exists", noEnsure.c_str());
  own->Deserialize(record);
  return blank;
}

void SavedTabOpener::OpenSavedTab(SavedTabRecord& record, UINT position, SavedTabContext& context) {
  TabManager* owner = controller_.Owner();
  if (!owner || !context.group) return;
  // Done before the record becomes a tab, since the tab takes its texts from the record.
  if (!record.Text(u"user-agent-id").empty() && record.Text(u"init-browser-guid") == kTridentGuid &&
      !ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(), u"client.IEBrowser-UseMultiThread",
                       false))
    record.SetText(u"user-agent-id", u"");
  bool delayLoader = ParseBoolText(record.Text(u"delay-loader"), false);
  bool target = context.targetTabId.empty() ? context.index == INT(position)
                                            : record.Text(u"tab-id") == context.targetTabId;
  // Most records carry no settings of their own: nothing to look up in them.
  const std::u16string settings = record.Text(u"individual");
  const auto individual = settings.empty() ? std::map<std::u16string, std::u16string>() : ParseKeyValueList(settings);
  std::u16string wantedEngine, security;
  if (!individual.empty()) {
    wantedEngine = TabOpener::EngineGuidFromIndividual(individual);
    security = TabOpener::BuildSecurityValue(individual);
  }
  auto word = [&](LPCWSTR key) {
    auto it = individual.find(key);
    return it == individual.end() ? std::u16string() : it->second;
  };
  std::u16string protect, refresh;
  // A key looked up is made a text first: nothing to look for in a record without settings.
  if (!individual.empty()) protect = word(u"tabprotect"), refresh = word(u"autorefresh");

  ComPtr<YzITab> tab;
  if (context.reuse && target) {
    // Cleared before the attempt, so one record at most is offered the blank tab; if it is
    // refused, the same record gets a new tab below.
    context.reuse = false;
    tab = ReuseBlankTab(record, context);
  }
  if (!tab && FAILED(owner->CreateTabFromRecord(context.group.Get(), context.section.Get(), record, false, tab.Put())))
    return;
  if (!tab) return;
  // The value is filed under the tab's id, so it has to wait until the tab exists.
  if (!security.empty())
    if (auto pages = PluginByName<YzIPageDataManager>("PageDataManager"))
      pages->SetValue(IdOf(tab.Get()).c_str(), u"client.Security", security.c_str());
  // Set after the record was applied, so the engine from its settings has the last word, and
  // before the browser step below, which may make a browser.
  if (!wantedEngine.empty()) {
    SetTabText(tab.Get(), u"init-browser-guid", wantedEngine);
    SetTabText(tab.Get(), u"auto-switch-engine", u"false");
  }
  if (protect == u"on") controller_.SetNavigationLock(tab.Get(), 4);
  if (!refresh.empty()) {
    auto value = VariantPtr(YziVariant::Create(YziVariant::Value(INT(UINT(ParseUnsigned(refresh, 0xFFFFFFFFULL))))));
    if (value) tab->SetProperty(u"auto-refresh", value.Get());
  }
  BringBrowserInLine(tab.Get(), wantedEngine, delayLoader, context);
}

// An existing browser is replaced when its engine differs from the wanted one, and otherwise
// handed the tab's texts. A tab without a browser is queued if its record asks for delayed
// loading, and left without one if not.
void SavedTabOpener::BringBrowserInLine(YzITab* tab, const std::u16string& wantedEngine, bool delayLoader,
                                        SavedTabContext& context) {
  TabManager* owner = controller_.Owner();
  Tab* own = owner->FindTabObject(tab);
  if (own && own->HasBrowser()) {
    ComPtr<YzIBrowser> browser(own->BrowserPointer());
    std::u16string current = BrowserText(browser.Get(), u"engine-id");
    std::u16string wanted = wantedEngine.empty()
                                ? ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                                  u"client.ClientSetting-DefaultBrowserGuid")
                                : wantedEngine;
    if (current != wanted) {
      controller_.Registry().SuspendTab(tab);
      controller_.Registry().EnsureBrowserExists(tab);
      if (auto events = ServiceByName<YzIEventService>("EventService")) {
        auto empty = YziStringDictionary::Create();
        events->FireEvent(u"YzTabController.OnEngineChanged", u"", empty.Get(), false, false, nullptr);
      }
    } else {
      // Security and zoom are written ahead of the address, so they are in place when the browser
      // receives it; empty ones leave the browser's values alone.
      std::u16string tabSecurity = TabOpener::GetTabSecurity(tab), zoom = TabOpener::GetTabZoomRatio(tab);
      if (!tabSecurity.empty()) SetBrowserText(browser.Get(), u"__security", tabSecurity);
      if (!zoom.empty()) SetBrowserText(browser.Get(), u"zoom-ratio", zoom);
      SetBrowserText(browser.Get(), u"uri", TabText(tab, u"uri"));
      SetBrowserText(browser.Get(), u"title", TabText(tab, u"title"));
    }
    ++context.browsers;
  } else if (delayLoader) {
    // Existing browsers count towards the limit too: with a limit of 3 and 1 browser in line, two
    // delayed tabs are queued and later ones stay unloaded. The context lives for one OpenRecords
    // call, so each section of a session starts again from 0.
    if (!context.limit) context.limit = controller_.Eco().GetEcoModeMaxTabCount();
    if (context.browsers >= *context.limit) return;
    owner->Loader().QueueBrowserLoad(tab, 1500);
    ++context.browsers;
  }
}

}  // namespace tab
