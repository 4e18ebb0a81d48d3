/*
 * Puts the user-agent choices into menus and carries out what is picked there. A tab is tied to an
 * entry by its "user-agent-id" text: BuildMenu reads it to mark the current item, SetUserAgent
 * writes it, and deleting an entry empties it on the tabs that had it. Menu items carry event
 * names with parameters, and the listeners added in the constructor lead those events to the
 * handler methods. The entries themselves stay with "UserAgentManager".
 */
#include "UserAgentPlugin.h"

#include "TabModelSupport.h"
#include "WidgetElementAccess.h"
#include "core_library/CallableAdapters.h"
#include "core_library/MessageBoxes.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIAction.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIUserAgentManager.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "UriAction.h"

namespace portal_field {
namespace {

LPCWSTR Translate(LPCWSTR text, int line) { return TranslateText(text, "UserAgentPlugin", line); }

// When set, it stands in for the dialog and gets the same in-out texts; its return value is read
// as a UserAgentDialog::Result.
UserAgentPlugin::DialogRunner g_dialogRunner;

INT_PTR RunDialog(bool editing, std::u16string& name, std::u16string& text) {
  if (g_dialogRunner) return g_dialogRunner(editing, name, text);
  UserAgentDialog dialog(editing, name, text);
  const INT_PTR result = dialog.DoModal(GetActiveWindow());
  // Copied back after every outcome; on cancel or delete the dialog still holds the texts passed
  // in, so the caller's values do not change.
  name = dialog.Name();
  text = dialog.Text();
  return result;
}

std::u16string DictText(YzIStringDictionary* dictionary, LPCWSTR key) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put()))) return {};
  return tab::TextOf(value.Get());
}

ComPtr<YzITab> TargetTab(YzITabManager* tabs) {
  ComPtr<YzITabGroup> group;
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->GetTargetGroup(group.Put())) || !group || FAILED(group->GetTargetTab(tab.Put()))) return {};
  return tab;
}

void AppendItem(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& name,
                const std::u16string& action, bool checked, bool enabled) {
  // The end marker asks for the place behind the present children, so items appear in the order of
  // the calls.
  ComPtr<YzIXmlElement> end, item;
  document->GetEndMarker(end.Put());
  if (FAILED(document->CreateElement(parent, end.Get(), item.Put())) || !item) return;
  item->SetTextByName(u"@tagname", u"item");
  item->SetTextByName(u"name", name.c_str());
  // Event, check and enabled are written only where they differ from a plain, unchecked, enabled
  // item, so a "-" separator carries just its tag and name.
  if (!action.empty()) item->SetTextByName(u"event", action.c_str());
  if (checked) item->SetBoolByName(u"check", true);
  if (!enabled) item->SetBoolByName(u"enabled", false);
}

}  // namespace

std::u16string UserAgentMenuLabel(const std::u16string& name, const std::u16string& userAgent) {
  std::u16string label = name.empty() ? userAgent : name;
  // A label longer than kMaxLabel is cut to its first 37 characters plus three dots, 40 in all;
  // one of exactly kMaxLabel passes unchanged.
  if (label.size() > UserAgentPlugin::kMaxLabel) label = label.substr(0, 37) + u"...";
  return label;
}

UserAgentPlugin::UserAgentPlugin() : subscriptions_(EventSubscriptions::Make()) {
  // Read once; SetUserAgent does not notice a later change of this setting while the object lives.
  multiThread_ = ReadSettingFlag(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                 u"client.IEBrowser-UseMultiThread", false);
  if (!subscriptions_) return;
  // Wraps a handler as a listener that unpacks the event's parameters. These may be null, so
  // handlers must cope: SetUserAgent and EditUserAgent return E_INVALIDARG, while OnShowMenu reads
  // empty texts and does nothing. The handlers hold a bare this, which is why the destructor has
  // to call RemoveAll.
  auto add = [this](LPCWSTR name, std::function<HRESULT(YzIStringDictionary*)> handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([handler](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      if (event) event->GetParameters(parameters.Put());
      return handler(parameters.Get());
    }));
    subscriptions_->Add(name, listener.Get(), 0);
  };
  add(u"XmlWidgetPopup.ShowMenu", [this](YzIStringDictionary* parameters) { return OnShowMenu(parameters); });
  add(u"UserAgentManager.SetUserAgent", [this](YzIStringDictionary* parameters) { return SetUserAgent(parameters); });
  add(u"UserAgentManager.AddUserAgent", [this](YzIStringDictionary*) { return AddUserAgent(); });
  add(u"UserAgentManager.EditUserAgent", [this](YzIStringDictionary* parameters) { return EditUserAgent(parameters); });
  if (auto actions = PluginByName<YzIActionManager>("ActionManager")) {
    // The menu action is handed over without this object, so unlike the listeners above it does
    // not depend on the plug-in's lifetime.
    auto menu = ComPtr<YzIAction>::Adopt(MakeAction(&UserAgentPlugin::ShowUserAgentMenu));
    actions->RegisterAction(1, u"UserAgent", menu.Get(), nullptr);
  }
}

void UserAgentPlugin::SetDialogRunner(DialogRunner runner) { g_dialogRunner = std::move(runner); }

HRESULT UserAgentPlugin::AddUserAgent() {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto agents = PluginByName<YzIUserAgentManager>("UserAgentManager");
  auto tab = TargetTab(PluginByName<YzITabManager>("TabManager").Get());
  auto browser = tab ? tab::BrowserOf(tab.Get()) : ComPtr<YzIBrowser>();
  if (!events || !agents || !browser) return E_FAIL;
  // The dialog starts from the tab's chosen entry, else from the engine's own user agent.
  std::u16string text;
  ComPtr<YzIStringDictionary> chosen;
  const std::u16string current = tab::TabText(tab.Get(), u"user-agent-id");
  // An id whose entry no longer exists fails here too and falls through to the engine's answer.
  if (!current.empty() && SUCCEEDED(agents->GetUserAgent(current.c_str(), chosen.Put())) && chosen) {
    text = DictText(chosen.Get(), u"user-agent");
  } else {
    ComPtr<YzIStringArray> results;
    tab::FireNow(u"BrowserEngine.GetUserAgentBase",
                 tab::MakeParameters({{u"engine-id", tab::BrowserText(browser.Get(), u"engine-id")}}).Get(), &results);
    StringPtr first;
    // The first answer is taken; with none the dialog opens empty and its add button stays
    // disabled until text is typed.
    if (results && SUCCEEDED(results->GetAt(0, first.Put()))) text = tab::TextOf(first.Get());
  }
  std::u16string name;
  if (RunDialog(false, name, text) != UserAgentDialog::kAdded) return S_OK;
  StringPtr id;
  if (FAILED(agents->AddUserAgent(name.c_str(), text.c_str(), id.Put())) || !id) return E_FAIL;
  auto parameters = tab::MakeParameters({{u"user-agent-id", tab::TextOf(id.Get())}});
  // The event leads to SetUserAgent, so a new entry meets the same checks as a menu choice. No
  // "tab-id" is passed, which selects the target tab. The entry is already in the list by now and
  // stays there even if the tab keeps its old choice.
  events->FireEvent(u"UserAgentManager.SetUserAgent", u"", parameters.Get(), false, false, nullptr);
  return S_OK;
}

HRESULT UserAgentPlugin::EditUserAgent(YzIStringDictionary* parameters) {
  if (!parameters) return E_INVALIDARG;
  auto agents = PluginByName<YzIUserAgentManager>("UserAgentManager");
  const std::u16string id = DictText(parameters, u"user-agent-id");
  ComPtr<YzIStringDictionary> entry;
  if (!agents || FAILED(agents->GetUserAgent(id.c_str(), entry.Put())) || !entry) return E_FAIL;
  const std::u16string before = DictText(entry.Get(), u"user-agent");
  std::u16string name = DictText(entry.Get(), u"name"), text = before;
  const INT_PTR result = RunDialog(true, name, text);
  if (result == UserAgentDialog::kEdited) {
    agents->EditUserAgent(id.c_str(), name.c_str(), text.c_str());
    // A new name alone changes no tab's user agent, so the event is fired only when the text
    // differs.
    if (text != before)
      if (auto events = ServiceByName<YzIEventService>("EventService")) {
        auto changed = tab::MakeParameters({{u"user-agent-id", id}});
        events->FireEvent(u"UserAgentManager.UpdateUserAgent", u"", changed.Get(), false, false, nullptr);
      }
  } else if (result == UserAgentDialog::kDeleted) {
    agents->RemoveUserAgent(id.c_str());
    // The tabs that used it show the engine's own user agent again.
    auto tabs = PluginByName<YzITabManager>("TabManager");
    INT count = 0;
    if (tabs) tabs->GetTabCount(&count);
    for (INT i = 0; i < count; ++i) {
      ComPtr<YzITab> tab;
      if (SUCCEEDED(tabs->GetTabAt(i, tab.Put())) && tab && tab::TabText(tab.Get(), u"user-agent-id") == id)
        tab::SetTabText(tab.Get(), u"user-agent-id", u"");
    }
  }
  return S_OK;
}

void UserAgentPlugin::ShowUserAgentMenu(YzIStringDictionary* parameters) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> menu;
  if (!events || !xml || !popup || FAILED(xml->CreateDocument(u"<menu/>", document.Put())) || !document ||
      FAILED(document->GetRoot(menu.Put())) || !menu)
    return;
  if (FAILED(BuildMenu(menu.Get()))) return;
  // The source has to be in place before the open event, and under the id which that event names.
  popup->SetMenuSource(u"user-agent-menu", document.Get());
  const std::u16string button = DictText(parameters, u"button-id");
  auto open = tab::MakeParameters({{u"id", u"user-agent-menu"}, {u"window-id", u"MainWindow"}, {u"menu-id", u"user-agent-menu"}});
  // Without a "button-id" the menu opens at the mouse pointer: a cursor at 640, 360 gives the
  // offsets "640" and "360". Otherwise the button serves as parent, owner and hold element.
  if (button.empty()) {
    POINT cursor{};
    GetCursorPos(&cursor);
    open->SetValue(u"menu-pos", u"top-left");
    open->SetValue(u"offset-x", tw::WideFormat(u"%d", int(cursor.x)).c_str());
    open->SetValue(u"offset-y", tw::WideFormat(u"%d", int(cursor.y)).c_str());
  } else {
    for (LPCWSTR key : {u"menu-parent-id", u"menu-owner-id", u"menu-hold-id"}) open->SetValue(key, button.c_str());
  }
  events->FireEvent(u"XmlWidget.MenuOpen", u"", open.Get(), false, false, nullptr);
}

UserAgentPlugin::~UserAgentPlugin() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP UserAgentPlugin::GetGUID(YzIString** guid) { return HandOutText(guid, u"{3D0FF43E-E48C-4857-A9F3-827B239143DE}"); }

HRESULT UserAgentPlugin::SetUserAgent(YzIStringDictionary* parameters) {
  if (!parameters) return E_INVALIDARG;
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  if (!tabs || FAILED(tabs->GetTargetGroup(group.Put())) || !group) return E_FAIL;
  ComPtr<YzITab> tab;
  const std::u16string tabId = DictText(parameters, u"tab-id");
  // A "tab-id" that is absent or unknown falls back to the target tab.
  if (tabId.empty() || FAILED(tabs->FindTab(tabId.c_str(), tab.Put())) || !tab) tab = TargetTab(tabs.Get());
  if (!tab) return E_FAIL;
  const std::u16string id = DictText(parameters, u"user-agent-id");
  auto browser = tab::BrowserOf(tab.Get());
  // Choosing the default passes an empty id and is not held back. Any other entry on a Trident tab
  // needs the multi-thread setting; without it the user gets a message, the tab keeps its choice
  // and the call still returns S_OK.
  if (!id.empty() && !multiThread_ && browser && tab::BrowserText(browser.Get(), u"engine-id") == kTridentGuid) {
    ShowMessageBox(Translate(u"ユーザーエージェントを変更するには\nマルチスレッドで高速に動作させる設定を有効にする必要があります。", 1),
                   MB_OK, 0, nullptr, 0, nullptr);
    return S_OK;
  }
  return tab::SetTabText(tab.Get(), u"user-agent-id", id);
}

HRESULT UserAgentPlugin::OnShowMenu(YzIStringDictionary* parameters) {
  const std::u16string id = DictText(parameters, u"id");
  // Only the "before" event is used, as the items must be in the menu's source by the time it is
  // shown.
  if (DictText(parameters, u"timing") != u"before" ||
      (id != u"menubar-tool-menu" && id != u"command-page-menu" && id != u"tab-menu"))
    return S_OK;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  UnknownPtr source;
  if (!popup || FAILED(popup->GetMenuSource(id.c_str(), source.Put())) || !source) return S_OK;
  auto document = source.As<YzIXmlDocument>();
  if (!document) return S_OK;
  ComPtr<YzIXmlElement> menu;
  if (FAILED(document->FindElementById(u"tool-menu-user-agent", menu.Put())) || !menu) return S_OK;
  return BuildMenu(menu.Get());
}

HRESULT UserAgentPlugin::BuildMenu(YzIXmlElement* menu) {
  auto agents = PluginByName<YzIUserAgentManager>("UserAgentManager");
  auto tab = TargetTab(PluginByName<YzITabManager>("TabManager").Get());
  ComPtr<YzIXmlDocument> document;
  if (!menu || !agents || !tab || FAILED(menu->GetDocument(document.Put())) || !document) return E_FAIL;
  std::u16string current = tab::TabText(tab.Get(), u"user-agent-id");
  ComPtr<YzIStringDictionary> chosen;
  // An id whose entry is gone is treated as no choice, so the default item gets the mark.
  if (current.empty() || FAILED(agents->GetUserAgent(current.c_str(), chosen.Put()))) current.clear();
  // The same menu element can be filled again at a later showing, so old items go first. Index 0
  // serves each time because a removal moves the next child up; a failed removal must end the
  // loop, or it would meet the same child for ever.
  while (ComPtr<YzIXmlElement> child = widget_access::Child(menu, 0))
    if (FAILED(document->RemoveElement(child.Get()))) break;
  AppendItem(document.Get(), menu, Translate(u"既定(&D)", 2), u"UserAgentManager.SetUserAgent({'user-agent-id':''})",
             current.empty(), true);
  AppendItem(document.Get(), menu, u"-", {}, false, true);
  ComPtr<YzIArray> entries;
  bool previousEmbedded = true, editable = false;
  if (SUCCEEDED(agents->GetUserAgents(entries.Put())))
    VisitArray(entries.Get(), [&](IUnknown* item) {
      auto entry = UnknownPtr(item).As<YzIStringDictionary>();
      const std::u16string entryId = DictText(entry.Get(), u"id");
      const bool embedded = DictText(entry.Get(), u"embed") == u"true";
      if (entryId.empty()) {
        AppendItem(document.Get(), menu, u"-", {}, false, true);
        previousEmbedded = true;
        return;
      }
      // A change of kind gets a separator: embedded A and B followed by the user's C give A, B,
      // separator, C.
      if (embedded != previousEmbedded) AppendItem(document.Get(), menu, u"-", {}, false, true);
      const bool marked = entryId == current;
      if (marked && !embedded) editable = true;
      AppendItem(document.Get(), menu, UserAgentMenuLabel(DictText(entry.Get(), u"name"), DictText(entry.Get(), u"user-agent")),
                 u"UserAgentManager.SetUserAgent({'user-agent-id':'" + entryId + u"'})", marked, true);
      previousEmbedded = embedded;
    });
  AppendItem(document.Get(), menu, u"-", {}, false, true);
  AppendItem(document.Get(), menu, Translate(u"追加(&A)...", 3), u"UserAgentManager.AddUserAgent", false, true);
  // Editing is open only to the tab's chosen entry, and only if that is not embedded; otherwise
  // the item is disabled and has no event.
  AppendItem(document.Get(), menu, Translate(u"編集(&E)...", 4),
             editable ? u"UserAgentManager.EditUserAgent({'user-agent-id':'" + current + u"'})" : u"", false, editable);
  return S_OK;
}

}  // namespace portal_field

// Detach passes the reference on to the caller, who has to release it.
IUnknown* CreateUserAgentPlugin() { return static_cast<YzIPlugin*>(portal_field::UserAgentPlugin::Make().Detach()); }
