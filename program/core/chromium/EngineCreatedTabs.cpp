/*
 * Gives a client tab to a tab that the engine opened by itself, and opens the address of a
 * hold-and-go gesture. A created tab's payload is queued first and then opened, so that
 * TakeWaitingTab can hand it out, oldest first, while the client tab and its browser are being
 * made. Placement is decided before the tab exists, from settings, held keys and groups; showing
 * it comes after its browser has been ensured. Reset empties the queue and makes the next engine
 * tab be skipped.
 */
#include "EngineCreatedTabs.h"

#include "BrowserSupport.h"
#include "ChromiumEngine.h"
#include "IpcToken.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIPageDataManager.h"
#include "core_library/ValueObjects.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;
using namespace chromium_browser;

namespace {

// The high bit of the key state means held down; the low bit is only the toggle state and is
// masked out.
bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

std::u16string TabId(YzITab* tab) {
  StringPtr id;
  if (!tab || FAILED(tab->GetId(id.Put()))) return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

std::u16string GroupText(YzITabGroup* group, LPCWSTR key) {
  StringPtr value;
  if (!group || FAILED(group->GetProperty(key, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

std::u16string GroupId(YzITabGroup* group) {
  StringPtr id;
  if (!group || FAILED(group->GetId(id.Put()))) return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

// The property may be stored as a boolean or as text. Only a true boolean or exactly "true"
// counts; a missing property or other text is false.
bool TabFlag(YzITab* tab, LPCWSTR key) {
  ComPtr<YzIVariant> value;
  if (!tab || FAILED(tab->GetProperty(key, value.Put())) || !value) return false;
  bool flag = false;
  if (SUCCEEDED(value->GetBool(&flag, false)) && flag) return true;
  LPCWSTR text = nullptr;
  return SUCCEEDED(value->GetString(&text)) && text && std::u16string_view(text) == u"true";
}

std::u16string BrowserIdOf(YzIBrowser* browser) {
  StringPtr id;
  if (!browser || FAILED(browser->GetBrowserId(id.Put()))) return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

void FireWithTexts(LPCWSTR name, std::initializer_list<std::pair<LPCWSTR, std::u16string>> values,
                   ComPtr<YzIStringArray>* results = nullptr) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  // Without the event service nothing is fired and the results pointer stays as it was, so callers
  // that want results must test it.
  if (!events || !parameters) return;
  for (const auto& [key, value] : values) parameters->SetValue(key, value.c_str());
  events->FireEventNow(name, parameters.Get(), results ? results->Put() : nullptr);
}

}  // namespace

void EngineCreatedTabs::OnTabCreated(const std::string&, const std::shared_ptr<const EnginePayload>& message) {
  auto* created = dynamic_cast<const TabCreatedPayload*>(message.get());
  // Payloads of another type are ignored, and a tab id that is already bound to a browser needs no
  // second client tab.
  if (!created || engine_.FindBoundBrowser(created->tab_id)) return;
  waiting_.push_back(*created);
  // The queue may have been emptied by TakeWaitingTab during the call, so it is tested before the
  // payload is taken back.
  if (!OpenEngineCreatedTab(*created) && !waiting_.empty()) waiting_.pop_back();
}

std::optional<TabCreatedPayload> EngineCreatedTabs::TakeWaitingTab() {
  if (waiting_.empty()) return std::nullopt;
  TabCreatedPayload created = std::move(waiting_.front());
  waiting_.pop_front();
  return created;
}

void EngineCreatedTabs::Reset() {
  waiting_.clear();
  // Arms the skip in OpenEngineCreatedTab again: the next tab reported is then dropped once.
  ignoreNextEngineTab_ = true;
}

bool EngineCreatedTabs::OpenEngineCreatedTab(const TabCreatedPayload& created) {
  if (ignoreNextEngineTab_) {
    // The engine's own first tab, the blank page of its command line.
    ignoreNextEngineTab_ = false;
    return false;
  }
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller) return false;

  const Placement placement = PlaceCreatedTab(created, manager.Get(), controller.Get());
  const bool activate = placement.activate;

  auto options = YziStringDictionary::Create();
  if (!options) return false;
  options->SetValue(u"new-group", placement.newGroup ? u"true" : u"false");
  options->SetValue(u"link-open", u"true");
  options->SetValue(u"group-id", placement.groupId.c_str());
  options->SetValue(u"active", activate ? u"true" : u"false");
  ComPtr<YzITab> openerTab;
  if (created.opener_tab_id != 0) {
    if (ComPtr<ChromiumBrowser> opener = engine_.Browsers().FindByTabId(created.opener_tab_id)) {
      // A failed lookup leaves the pointer empty, and the later steps test only that. The new tab
      // then gets no parent and inherits no security value.
      if (FAILED(controller->FindTabByBrowserId(opener->GetText(u"browser-id").c_str(), openerTab.Put()))) openerTab.Reset();
      if (openerTab) {
        const std::u16string openerId = TabId(openerTab.Get());
        options->SetValue(u"parent-id", openerId.c_str());
        options->SetValue(u"opener-id", openerId.c_str());
      }
    }
  }

  const int frame = GetEngineIndex(created.ipc_token);
  ComPtr<YzITab> tab;
  if (frame == 1) {
    // A tab of its own: opening the address would put it into the active tab, over the page
    // that opened it.
    if (FAILED(controller->CreateTab(options.Get(), tab.Put()))) tab.Reset();
  } else {
    // NewTab takes no options, so the group, the parent and the activation chosen above apply to
    // frame 1 only.
    if (FAILED(manager->NewTab(tab.Put()))) tab.Reset();
  }
  if (!tab) return false;

  FireWithTexts(u"XmlWidget.Update", {});
  // The properties are set before EnsureBrowserExists, so they are in place when the browser is
  // made. The address is only recorded, because the engine already has the page in its own tab.
  tab->SetProperty(u"uri", StringVariant(created.url).Get());
  tab->SetProperty(u"title", StringVariant(TranslateText(u"読み込み中", "ChromiumEngine", 0)).Get());
  tab->SetProperty(u"init-browser-guid", StringVariant(ChromiumEngine::kEngineGuid).Get());
  tab->SetProperty(u"create-browser-without-navigate", YziVariant::Create(YziVariant::Value(true)).Get());
  controller->EnsureBrowserExists(tab.Get());

  const std::u16string tabId = TabId(tab.Get());
  if (frame == 1) ShowCreatedTab(manager.Get(), tab.Get(), tabId, activate);

  // A tab without an opener is announced by an event with its address, frame and id, and there is
  // no security value to inherit.
  if (created.opener_tab_id == 0) {
    FireWithTexts(u"ChromiumEngine.TabCreatedFromChromium",
                  {{u"uri", created.url}, {u"frame-no", tw::Utf8ToUtf16(std::to_string(frame))}, {u"tab-id", tabId}});
    return true;
  }
  if (openerTab) {
    auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
    StringPtr security;
    if (pages && SUCCEEDED(pages->GetPageValue(TabId(openerTab.Get()).c_str(), u"client.Security", security.Put()))) {
      const std::u16string value = GetStdStringFromInterface(security.Get(), u"");
      if (!value.empty()) {
        // The opener's security value is copied to the new tab, and a browser already bound to the
        // engine's tab id is updated at once. An empty value is not copied.
        pages->SetValue(tabId.c_str(), u"client.Security", value.c_str());
        if (ComPtr<ChromiumBrowser> browser = engine_.Browsers().FindByTabId(created.tab_id)) browser->PageSettings().UpdateSecurity();
      }
    }
  }
  return false;
}

// Where a tab the engine opened goes: the activation setting, turned by a held Ctrl; a held Alt
// opens it in the background, in the multi-open group or a new one; the settings page leaves
// a private group; a controller in mode 2 never activates.
EngineCreatedTabs::Placement EngineCreatedTabs::PlaceCreatedTab(const TabCreatedPayload& created, YzITabManager* manager,
                                                             YzITabController* controller) {
  bool activate = ParseBoolText(SettingText(u"client.ClientSetting-ActivateNewWindow"), false);
  bool newGroup = false;
  std::u16string groupId;
  // Alt is tested before Ctrl, so with both held the tab opens in the background and Ctrl has no
  // effect.
  if (KeyHeld(VK_MENU)) {
    activate = false;
    newGroup = true;
    ComPtr<YzIStringArray> results;
    FireWithTexts(u"TabController.SetMultiOpenMode", {}, &results);
    UINT count = 0;
    StringPtr first;
    // The first result of the event is the group to join. With no results, the request for a new
    // group stands.
    if (results && SUCCEEDED(results->GetCount(&count)) && count > 0 && SUCCEEDED(results->GetAt(0, first.Put()))) {
      groupId = GetStdStringFromInterface(first.Get(), u"");
      newGroup = false;
    }
  } else if (KeyHeld(VK_CONTROL)) {
    activate = !activate;
  }
  if (groupId.empty() && created.url.compare(0, 17, u"chrome://settings") == 0) {
    ComPtr<YzITabGroup> current;
    if (SUCCEEDED(manager->GetCurrentGroupOrFirst(current.Put())) && current && GroupText(current.Get(), u"private") == u"true") {
      INT groups = 0;
      if (FAILED(manager->GetGroupCount(&groups))) groups = 0;
      for (INT i = 0; i < groups; ++i) {
        ComPtr<YzITabGroup> group;
        // The first group that is not private is taken. If every group is private, the id stays
        // empty.
        if (SUCCEEDED(manager->GetGroup(i, group.Put())) && group && GroupText(group.Get(), u"private") != u"true") {
          groupId = GroupId(group.Get());
          break;
        }
      }
    }
  }
  // Asked last, so that it overrides both the setting and a held Ctrl.
  INT mode = 0;
  if (SUCCEEDED(controller->GetControllerMode(&mode)) && mode == 2) activate = false;
  return Placement{activate, newGroup, groupId};
}

// A tab of frame 1 comes forward when it should, unless the first tab is in front: then the
// engine is told which of its tabs is shown.
void EngineCreatedTabs::ShowCreatedTab(YzITabManager* manager, YzITab* tab, const std::u16string& tabId, bool activate) {
  if (!activate) {
    FireWithTexts(u"TabController.ChangeTabOrder.ActiveBack", {{u"tab-id", tabId}});
  } else {
    ComPtr<YzITab> active;
    if (SUCCEEDED(manager->GetActiveTab(active.Put())) && active) {
      const bool first = TabFlag(active.Get(), u"first-tab");
      const bool cabinet = IsCabinetShown();
      if (!first && !cabinet) {
        manager->ActivateTab(tab);
      } else {
        ComPtr<YzITab> chosen = active;
        // With the cabinet shown, its tab counts as the one in front instead of the active tab. If
        // it cannot be had, no tab is chosen and the engine is told nothing.
        if (cabinet && (FAILED(manager->GetCabinetTab(chosen.Put())) || !chosen)) chosen.Reset();
        ComPtr<YzIBrowser> shown;
        if (chosen && SUCCEEDED(chosen->GetBrowser(shown.Put())) && shown) {
          const std::u16string shownId = BrowserIdOf(shown.Get());
          for (ChromiumBrowser* browser : engine_.Browsers().EntryBrowsers()) {
            // The client's tab and the engine's browser list are matched by browser id. No match,
            // for example when the front tab is not shown by this engine, sends no command.
            if (browser->GetText(u"browser-id") == shownId) {
              engine_.Commands().SetActiveTab(browser);
              break;
            }
          }
        }
      }
    }
  }
}

bool EngineCreatedTabs::OnHoldAndGo(const HoldAndGoPayload& hold) {
  auto manager = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabController> controller;
  if (!manager || FAILED(manager->GetTabController(controller.Put())) || !controller) return false;
  auto options = YziStringDictionary::Create();
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  // Everything needed is checked before the event is fired, so a false result means that nothing
  // was announced or opened.
  if (!options || !events || !parameters) return false;
  ComPtr<YzITab> active;
  // Without an active tab the source id below is sent as empty text.
  if (FAILED(manager->GetActiveTab(active.Put()))) active.Reset();
  options->SetValue(u"activate", u"false");
  options->SetValue(u"from-tab-guid", TabId(active.Get()).c_str());
  parameters->SetValue(u"origin", u"chromium-engine");
  parameters->SetValue(u"mouse-x", tw::Utf8ToUtf16(std::to_string(hold.mouse_x)).c_str());
  parameters->SetValue(u"mouse-y", tw::Utf8ToUtf16(std::to_string(hold.mouse_y)).c_str());
  // Fired before the address is opened, so listeners have the origin and the mouse position by the
  // time the new tab appears.
  events->FireEventNow(u"HoldAndGo.Start", parameters.Get(), nullptr);
  controller->OpenUri(hold.uri.c_str(), nullptr, options.Get(), nullptr);
  return true;
}
