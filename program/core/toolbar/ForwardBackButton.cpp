/*
 * Keeps two flags, whether the shown tab can go back and forward, and turns them into the document
 * of the two buttons. State events recompute the flags and ask for a rebuild only when one
 * differs; GetElement then reads the stored flags and does not count the history itself. Clicks
 * name actions registered by RegisterHistoryActions. Before the right-button menu shows,
 * OnShowMenu replaces its source with one made from the browser's lists, and a chosen entry
 * returns as "ForwardBackButton.OpenLink" with a signed offset for the browser.
 */
#include "ForwardBackButton.h"

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueFunctions.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/utf16.h"

namespace toolbar {
namespace {

constexpr char16_t kWidgetName[] = u"ForwardBackButtonWidget";
// The same id stands inside kMenuCommand. OnShowMenu compares it with the event's id, so a change
// to one needs the other, or the menu is no longer filled.
constexpr char16_t kHistoryMenu[] = u"ForwardBackButton.HistoryMenu";
constexpr char16_t kMenuCommand[] =
    u"XmlWidget.MenuOpen({'menu-id':'ForwardBackButton.HistoryMenu','menu-owner-id':'ForwardBackButtonWidget',"
    u"'menu-hold-id':'ForwardBackButton-Drop','menu-toggle':'true'})";

// The defaults are the look for a tab without a browser: both buttons in their "-D" class and no
// menu.
struct ButtonLook {
  std::u16string back = u"ForwardBackButton-Back-D";
  std::u16string forward = u"ForwardBackButton-Forward-D";
  std::u16string menu;
};

// The cases have a fixed rank: no browser comes before an inactive window, and that before the two
// history flags. With an active window, back possible and forward not, the classes are
// "ForwardBackButton-Back" and "ForwardBackButton-Forward-D".
ButtonLook LookFor(bool browser, bool active, bool canGoBack, bool canGoForward) {
  ButtonLook look;
  if (!browser) return look;
  if (active) {
    look.back = canGoBack ? u"ForwardBackButton-Back" : u"ForwardBackButton-Back-D";
    look.forward = canGoForward ? u"ForwardBackButton-Forward" : u"ForwardBackButton-Forward-D";
  } else {
    look.back = u"ForwardBackButton-Back-IA";
    look.forward = u"ForwardBackButton-Forward-IA";
  }
  // One direction is enough, because both buttons open the same menu. It is set for an inactive
  // window too, but WriteItem leaves it out there.
  if (canGoBack || canGoForward) look.menu = kMenuCommand;
  return look;
}

void WriteItem(YzIXmlElement* item, const char16_t* id, const std::u16string& look, bool active, const char16_t* step,
               const char16_t* inNewTab, const std::u16string& menu) {
  item->SetText(attribute::kTag, u"item");
  item->SetText(attribute::kId, id);
  item->SetText(attribute::kClass, look.c_str());
  // In an inactive window the item gets its class but no mouse commands.
  if (!active) return;
  // For the back button this gives action({'action':'GoBack'}). It is written even when the button
  // has its "-D" class; the browser then decides what the command does.
  item->SetText(attribute::kOnMouseUp, (std::u16string(u"action({'action':'") + step + u"'})").c_str());
  item->SetText(attribute::kOnMMouseUp, (std::u16string(u"action({'action':'") + inNewTab + u"'})").c_str());
  item->SetText(attribute::kOnRMouseUp, menu.c_str());
}

void AddMenuItem(YzIXmlDocument* document, YzIXmlElement* root, const std::u16string& name, const std::u16string& event,
                 bool current) {
  auto item = AppendChild(document, root);
  if (!item) return;
  item->SetText(attribute::kTag, u"item");
  item->SetText(attribute::kName, name.c_str());
  // The current page carries no event, so choosing it sends no "ForwardBackButton.OpenLink".
  if (current) {
    item->SetBool(attribute::kCheck, true);
    item->SetBoolByName(u"bold", true);
  } else {
    item->SetText(attribute::kEvent, event.c_str());
  }
}

// A null list or a failed count reads as empty, so callers may pass on what BrowserList gave them
// unchecked.
UINT CountOf(YzIArray* list) {
  UINT count = 0;
  if (!list || FAILED(list->GetCount(&count))) return 0;
  return count;
}

// Unlike TabList in the history actions, this makes no copy of its own; its callers only read the
// list.
ComPtr<YzIArray> BrowserList(YzIBrowser* browser, const char16_t* name) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(name, value.Put()))) return {};
  return ListOf(value.Get());
}

}  // namespace

// With back [B, A], forward [D, E] and page C the rows are E (index 2), D (1), C (none), B (-1)
// and A (-2).
ComPtr<YzIXmlDocument> BuildHistoryMenu(YzIArray* back, YzIArray* forward, const std::u16string& currentTitle) {
  const UINT backs = CountOf(back), forwards = CountOf(forward);
  if (backs == 0 && forwards == 0) return {};
  auto document = NewWidgetDocument();
  ComPtr<YzIXmlElement> root;
  if (!document || FAILED(document->GetRoot(root.Put())) || !root) return {};
  root->SetText(attribute::kTag, u"menu");
  // Counts down in unsigned numbers: the test comes before the decrement, so forwards = 2 visits 1
  // and 0 and stops. A condition of i >= 0 would never be false.
  for (UINT i = forwards; i-- > 0;) {
    UnknownPtr entry;
    forward->GetAt(i, entry.Put());
    AddMenuItem(document.Get(), root.Get(), EntryText(entry.Get(), u"title"),
                tw::WideFormat(u"ForwardBackButton.OpenLink({'index':'%d'})", int(i + 1)), false);
  }
  AddMenuItem(document.Get(), root.Get(), currentTitle, u"", true);
  // Offsets start at 1 on either side, since 0 would stand for the page already shown; the minus
  // sign marks a step back.
  for (UINT i = 0; i < backs; ++i) {
    UnknownPtr entry;
    back->GetAt(i, entry.Put());
    AddMenuItem(document.Get(), root.Get(), EntryText(entry.Get(), u"title"),
                tw::WideFormat(u"ForwardBackButton.OpenLink({'index':'-%d'})", int(i + 1)), false);
  }
  return document;
}

bool IsHeldByNavigationLock(YzITab* tab) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  auto tabs = TabManager();
  auto controller = TabController(tabs.Get());
  if (!tab || !properties || !controller) return false;
  // This question has a side effect: a tab that has no browser yet is told to make one. The next
  // line checks the result before the lock is asked.
  controller->EnsureBrowserExists(tab);
  if (!BrowserOf(tab)) return false;
  if (ReadSettingText(properties.Get(), u"client.TabDockSetting-TabLockWithNavigationLockEx") != u"lock") return false;
  // Either of the two checks is enough, but only an exact S_OK counts; another success code such
  // as S_FALSE means not locked.
  if (controller->CheckNavigationLock(tab, 0x10004) != S_OK && controller->CheckNavigationLock(tab, 0x10002) != S_OK)
    return false;
  // A lock without a recorded address holds the tab wherever it is. With one recorded, a tab that
  // has moved to another address is not held, so it can step back.
  const std::u16string locked = tab::TabText(tab, u"lock-uri");
  return locked.empty() || locked == tab::TabText(tab, u"uri");
}

ComPtr<ForwardBackButtonWidget> ForwardBackButtonWidget::Create() { return ComPtr<ForwardBackButtonWidget>(Make()); }

ForwardBackButtonWidget::ForwardBackButtonWidget() : subscriptions_(EventSubscriptions::Make()) { Subscribe(); }

ForwardBackButtonWidget::~ForwardBackButtonWidget() {
  // The handlers capture a bare this, so they have to be gone before the members are.
  if (subscriptions_) subscriptions_->RemoveAll();
}

void ForwardBackButtonWidget::Subscribe() {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"ForwardBackButton.OpenLink"}, [this](const std::u16string&, YzIEvent* e) { return OnOpenLink(e); });
  Listen(s, {u"XmlWidgetPopup.ShowMenu"}, [this](const std::u16string&, YzIEvent* e) { return OnShowMenu(e); });
  Listen(s, {u"TabGroup.Changed", u"TabManager.Changed", u"NavigationHistory.Changed", u"Tab.Changed", u"Option.Changed"},
         [this](const std::u16string& name, YzIEvent* e) { return OnStateEvent(name, e); });
  Listen(s, {u"MainWindow.ActiveChanged"}, [this](const std::u16string&, YzIEvent* e) {
    // The new look shows at the next construction.
    windowActive_ = EventFlag(e, u"active", false);
    return S_OK;
  });
}

STDMETHODIMP ForwardBackButtonWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  auto made = NewWidgetDocument();
  ComPtr<YzIXmlElement> root;
  if (!made || FAILED(made->GetRoot(root.Put())) || !root) return E_FAIL;
  auto tab = CurrentTab();
  // The history flags are those of the last state event that changed them, so a rebuild asked for
  // by something else does not refresh them.
  const ButtonLook look = LookFor(bool(BrowserOf(tab.Get())), windowActive_, canGoBack_, canGoForward_);
  root->SetText(attribute::kId, u"ForwardBackButton");
  root->SetText(attribute::kClass, u"ForwardBackButton");
  if (auto back = AppendChild(made.Get(), root.Get()))
    WriteItem(back.Get(), u"ForwardBackButton-Back", look.back, windowActive_, u"GoBack", u"GoBackInNewTab", look.menu);
  if (auto forward = AppendChild(made.Get(), root.Get()))
    WriteItem(forward.Get(), u"ForwardBackButton-Forward", look.forward, windowActive_, u"GoForward",
              u"GoForwardInNewTab", look.menu);
  *document = made.Detach();
  return S_OK;
}

HRESULT ForwardBackButtonWidget::OnStateEvent(const std::u16string& name, YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  const std::u16string timing = tab::EventParameter(event, u"timing"), kind = tab::EventParameter(event, u"event");
  // Tab changes count only after the fact and only for the lock status, since that alone can alter
  // the back button without a change in the history.
  const bool concerns = (name == u"TabGroup.Changed" && kind == u"PreSetActiveTab") ||
                        (name == u"TabManager.Changed" && kind == u"SetCurrentGroup" && timing == u"after") ||
                        name == u"NavigationHistory.Changed" || name == u"Option.Changed" ||
                        (name == u"Tab.Changed" && timing == u"after" &&
                         tab::EventParameter(event, u"key") == u"status-navi-lock");
  if (!concerns) return S_OK;
  auto tab = ShownTab();
  if (!tab) return S_OK;
  auto browser = BrowserOf(tab.Get());
  bool back = BrowserNumber(browser.Get(), u"__back-history-count") != 0;
  const bool forward = BrowserNumber(browser.Get(), u"__forward-history-count") != 0;
  // Asked only when there is something to go back to, because the check reads settings and may
  // make a browser.
  if (back && IsHeldByNavigationLock(tab.Get())) back = false;
  // Many of these events leave both answers as they were; stopping here spares a rebuild each
  // time.
  if (back == canGoBack_ && forward == canGoForward_) return S_OK;
  canGoBack_ = back;
  canGoForward_ = forward;
  // The flags are stored before this request because GetElement builds the buttons from them.
  RequestRebuild(kWidgetName, u"MainWindow", false, false);
  return S_OK;
}

HRESULT ForwardBackButtonWidget::OnShowMenu(YzIEvent* event) {
  if (tab::EventParameter(event, u"id") != kHistoryMenu || tab::EventParameter(event, u"timing") != u"before")
    return S_OK;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto tab = CurrentTab();
  auto browser = BrowserOf(tab.Get());
  if (!popup || !TabController(TabManager().Get()) || !browser) return E_FAIL;
  UnknownPtr refreshed;
  // The value read is not used; the call stands here so that both lists are fetched after it.
  browser->GetProperty(u"__update-history", refreshed.Put());
  auto back = BrowserList(browser.Get(), u"__back-history");
  auto forward = BrowserList(browser.Get(), u"__forward-history");
  auto document = BuildHistoryMenu(back.Get(), forward.Get(), tab::BrowserText(browser.Get(), u"title"));
  // These follow the list sizes alone. The navigation lock affects canGoBack_ but not what is
  // written to the browser here.
  tab::SetBrowserBool(browser.Get(), u"can-go-back", CountOf(back.Get()) > 0);
  tab::SetBrowserBool(browser.Get(), u"can-go-forward", CountOf(forward.Get()) > 0);
  // Removed first and in every case: with no history BuildHistoryMenu returns null, and the menu
  // of an earlier tab would otherwise stay.
  popup->RemoveMenuSource(kHistoryMenu);
  if (document) popup->SetMenuSource(kHistoryMenu, document.Get());
  return S_OK;
}

HRESULT ForwardBackButtonWidget::OnOpenLink(YzIEvent* event) {
  const std::u16string index = tab::EventParameter(event, u"index");
  auto tabs = TabManager();
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab) return S_OK;
  auto browser = BrowserOf(tab.Get());
  if (!browser) return S_OK;
  // The browser ignores offsets it cannot use.
  auto position = MakeStringVariant(index.c_str());
  // The offset stays text from the menu to the browser, such as "2" or "-1", and is not parsed
  // here.
  if (position) browser->SetProperty(u"__hist-pos", position.Get());
  return S_OK;
}

}  // namespace toolbar

IUnknown* CreateForwardBackButton() {
  toolbar::RegisterHistoryActions();
  auto widget = toolbar::ForwardBackButtonWidget::Create();
  // Detach gives the plug-in's reference to the caller, who must release it. The widget's name in
  // the list must equal kWidgetName, which rebuild requests use.
  return static_cast<YzIPlugin*>(
      toolbar::WidgetPlugin::Create(u"{0c75e468-cbc0-11df-be9e-001ec20a914a}",
                                    {{u"ForwardBackButtonWidget", ComPtr<YzIWidget>(widget.Get())}})
          .Detach());
}
