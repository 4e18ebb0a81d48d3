/*
 * Connects the field window to the program's events, actions and queries. The two focus actions do
 * not touch the window: they fire PortalField.Show, which comes back through the subscription to
 * OnShow, and there the event's parameters decide what the field shows. Delayed tasks do the work
 * that has to wait, namely fetching search engine icons after start-up and showing the field once
 * a page has loaded. Run answers questions about the field's text and visibility directly.
 */
#include "PortalFieldPlugin.h"

#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/UrlHelpers.h"
#include "core_library/ValueFunctions.h"
#include "core_library/YzIFaviconManagerV3.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzISearchManager.h"
#include "core_library/YzITaskService.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/ServiceLookup.h"
#include "core_library/UrlEscaping.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIAction.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

constexpr char16_t kFaviconTask[] = u"PortalField.LoadSeachEnginFavicon";
constexpr char16_t kShowWhenLoadedTask[] = u"PortalField.Show.FromNewsScoutHelper";

std::u16string EngineText(YzIStringDictionary* engine, LPCWSTR key) {
  StringPtr value;
  // A key that cannot be read gives the same empty text as an empty value.
  if (FAILED(engine->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

void FireShow(LPCWSTR sender, YzIStringDictionary* parameters) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  events->FireEvent(u"PortalField.Show", sender, parameters, true, false, nullptr);
}

// Whether the address is the site-updates page, by its file path or its "file:///" address.
bool IsSiteUpdatesPage(const std::u16string& address) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return false;
  const std::u16string path = DirectoryPath(directories.Get(), u"file.siteupdats.html");
  if (path.empty()) return false;
  if (address == path) return true;
  if (address.size() < 8) return false;
  std::u16string slashed = path;
  for (char16_t& c : slashed)
    if (c == u'\\') c = u'/';
  // The local path is brought into address form first, with slashes and escapes. This comparison
  // ignores case, unlike the one with the plain path above.
  return tw::WideCompareNoCase(EscapeUrlText(slashed).c_str(), address.c_str() + 8) == 0;
}

}  // namespace

PortalFieldPlugin::PortalFieldPlugin() : field_(PortalFieldWindow::Make()), subscriptions_(EventSubscriptions::Make()) {
  if (subscriptions_) Subscribe();
  RegisterActions();
}

PortalFieldPlugin::~PortalFieldPlugin() {
  // The handlers hold a plain pointer to this object, so none of them may stay subscribed after it
  // is gone.
  if (subscriptions_) subscriptions_->RemoveAll();
}

void PortalFieldPlugin::Subscribe() {
  auto add = [this](LPCWSTR name, std::function<HRESULT(YzIEvent*)> handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([handler](LPCWSTR, YzIEvent* event) { return handler(event); }));
    subscriptions_->Add(name, listener.Get(), 0);
  };
  add(u"PortalField.Show", [this](YzIEvent* event) { return OnShow(event); });
  add(u"PortalField.Hide", [this](YzIEvent*) {
    field_->Hide();
    return S_OK;
  });
  add(u"Client.Initialized", [](YzIEvent*) {
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    // The task calls a static function and captures nothing, so it does not depend on the plug-in
    // still being there when it runs.
    auto task = tasks ? ComPtr<YzITask>::Adopt(FunctionTask::Make([] { LoadSearchEngineFavicons(); }).Detach())
                      : ComPtr<YzITask>();
    if (task) tasks->PostDelayedTask(task.Get(), kFaviconTask, 250, false);
    return S_OK;
  });
  add(u"Client.Closing", [this](YzIEvent* event) {
    // Other timings of the closing event are ignored, and so is a field whose window does not
    // exist.
    if (tab::EventParameter(event, u"timing") == u"before" && field_->Window()) field_->DestroyWindows();
    return S_OK;
  });
  add(u"PortalField.OnSize", [this](YzIEvent*) {
    if (field_->Window()) field_->Layout();
    return S_OK;
  });
  add(u"PortalField.Drop", [this](YzIEvent* event) {
    field_->Show(tab::EventParameter(event, u"drag-text"), true);
    return S_OK;
  });
}

void PortalFieldPlugin::RegisterActions() {
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return;
  // Both actions are static functions and keep no pointer to the plug-in.
  auto focusField = ComPtr<YzIAction>::Adopt(MakeAction(&PortalFieldPlugin::SetFocusPortalField));
  auto focusAddress = ComPtr<YzIAction>::Adopt(MakeAction(&PortalFieldPlugin::SetFocusAddress));
  actions->RegisterAction(1, u"SetFocusPortalField", focusField.Get(), nullptr);
  actions->RegisterAction(1, u"SetFocusAddress", focusAddress.Get(), nullptr);
}

// The origin is looked at first; the `action` parameter counts only when the origin is neither of
// the two named here.
HRESULT PortalFieldPlugin::OnShow(YzIEvent* event) {
  const std::u16string origin = tab::EventParameter(event, u"origin");
  if (origin == u"AddressButtonWidget") {
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITab> tab;
    // Leaves before the mode is changed, so a failure alters nothing in the field.
    if (!tabs || FAILED(tabs->GetActiveGroupTab(tab.Put())) || !tab) return E_FAIL;
    field_->mode = 1;
    field_->Show(tab::TabText(tab.Get(), u"uri"), true);
    return S_OK;
  }
  if (origin == u"NewsScoutHelper") {
    // Set at once, although the field is shown only later, from the task.
    field_->mode = 2;
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return S_OK;
    // Holds the plug-in: the task may outlive a plug-in released meanwhile.
    ComPtr<PortalFieldPlugin> self(this);
    auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make([self] { self->ShowWhenPageLoaded(); }).Detach());
    // Runs ShowWhenPageLoaded again and again until that method cancels the task by its name.
    if (task) tasks->PostDelayedTask(task.Get(), kShowWhenLoadedTask, 250, true);
    return S_OK;
  }
  // An empty text and no text at all are different requests to Show, hence std::nullopt in the
  // other branch.
  if (tab::EventParameter(event, u"action") == u"clear")
    field_->Show(std::u16string(), false);
  else
    field_->Show(std::nullopt, false);
  return S_OK;
}

// One round of the polling started by OnShow. Returning without CancelTask means trying again in
// the next round, as happens while the main frame is loading. Without an active tab the polling
// ends and nothing is shown; a tab without a browser has nothing to wait for, so the field is
// shown at once.
void PortalFieldPlugin::ShowWhenPageLoaded() {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->GetActiveGroupTab(tab.Put())) || !tab) {
    tasks->CancelTask(kShowWhenLoadedTask);
    return;
  }
  ComPtr<YzIBrowser> browser;
  if (SUCCEEDED(tab->GetBrowser(browser.Put())) && browser) {
    UnknownPtr loaded;
    // A property that cannot be read counts as not loaded yet.
    if (FAILED(browser->GetProperty(u"mainframe-loaded", loaded.Put())) || !ValueToBool(loaded.Get(), false)) return;
  }
  tasks->CancelTask(kShowWhenLoadedTask);
  field_->Show(std::u16string(), false);
  // Also ends a task of the same name that was posted while Show was running.
  tasks->CancelTask(kShowWhenLoadedTask);
}

void PortalFieldPlugin::LoadSearchEngineFavicons() {
  auto search = PluginByName<YzISearchManager>("SearchManager");
  auto favicons = PluginByName<YzIFaviconManagerV3>("FaviconManagerV3");
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  ComPtr<YzIStringArray> keys;
  // The resource service is not required here: without it the links are still made and only the
  // fetch is left out.
  if (!search || !favicons || !properties || !directories || FAILED(search->GetSearchEngineList(keys.Put())) || !keys)
    return;
  const std::u16string skins = DirectoryPath(directories.Get(), u"rc.skins.default");
  UINT count = 0;
  keys->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    StringPtr key;
    ComPtr<YzIStringDictionary> engine;
    // An engine that cannot be read is passed over, and the rest still get their turn.
    if (FAILED(keys->GetAt(i, key.Put())) || FAILED(search->GetEngine(tab::TextOf(key.Get()).c_str(), engine.Put())) ||
        !engine)
      continue;
    SearchServiceEntry entry;
    entry.icon = EngineText(engine.Get(), u"Icon");
    entry.request = EngineText(engine.Get(), u"Request");
    // An engine whose icon the skin already supplies needs no favicon.
    if (!SkinEngineIcon(skins, entry).empty()) continue;
    const std::u16string address = EngineFaviconAddress(entry);
    // The same address stands on both sides of the link, and the lookup below asks for that
    // address again.
    favicons->CreateLink(address.c_str(), address.c_str());
    StringPtr path;
    // S_FALSE is a success code, so SUCCEEDED could not tell this answer from S_OK; it alone leads
    // to the fetch.
    if (favicons->GetPageFaviconPath(address.c_str(), path.Put()) == S_FALSE && resources) {
      StringPtr loaded;  // asked for its fetch; the answer itself is not needed
      resources->GetResourcePath((u"favicon://" + address).c_str(), loaded.Put(), 1);
    }
  }
}

void PortalFieldPlugin::SetFocusPortalField(YzIStringDictionary* parameters) {
  // The caller's parameters go along unchanged, so an `origin` or `action` among them steers
  // OnShow.
  FireShow(u"SetFocusPortalField", parameters);
}

void PortalFieldPlugin::SetFocusAddress(YzIStringDictionary* parameters) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  if (!tabs) return;
  ComPtr<YzITab> active;
  std::u16string address;
  if (SUCCEEDED(tabs->GetActiveTab(active.Put())) && active) address = tab::TabText(active.Get(), u"uri");
  // On the site-updates page the field opens as for SetFocusPortalField. Without an active tab the
  // address is empty, which does not match that page.
  if (IsSiteUpdatesPage(address)) return FireShow(u"SetFocusPortalField", parameters);
  // Replaces the caller's parameters: this origin makes OnShow fill the field with the tab's
  // address.
  auto own = tab::MakeParameters({{u"origin", u"AddressButtonWidget"}});
  FireShow(u"SetFocusAddress", own.Get());
}

STDMETHODIMP PortalFieldPlugin::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{E8DB29E8-FDE1-4829-8A67-97BF961D317F}");
}

STDMETHODIMP PortalFieldPlugin::Run(YzIStringDictionary* arguments, IUnknown** result) {
  StringPtr command;
  // Without arguments the name stays empty and the call ends in E_NOTIMPL.
  if (arguments) arguments->GetValue(u"event", command.Put());
  const std::u16string name = tab::TextOf(command.Get());
  ComPtr<YziStringDictionary> reply;
  if (name == u"GetText") {
    reply = tab::MakeParameters({{u"text", field_->GetText()}});
  } else if (name == u"IsPopupVisible") {
    // A window not yet created, or already destroyed, counts as not visible.
    const bool visible = field_->Window() && IsWindow(field_->Window()) && IsWindowVisible(field_->Window());
    reply = tab::MakeParameters({{u"visible", visible ? u"true" : u"false"}});
  } else {
    return E_NOTIMPL;
  }
  // Checked only after the command is known, so an unknown command gives E_NOTIMPL even with a
  // null `result`. On success the caller receives the reference that Detach gives up and has to
  // release it.
  if (!result) return E_POINTER;
  *result = ComPtr<YzIStringDictionary>(std::move(reply)).Detach();
  return S_OK;
}

}  // namespace portal_field

IUnknown* CreatePortalFieldPlugin() {
  // The caller takes over the reference. The cast names the interface through which the object
  // becomes an IUnknown.
  return static_cast<YzIPlugin*>(portal_field::PortalFieldPlugin::Make().Detach());
}
