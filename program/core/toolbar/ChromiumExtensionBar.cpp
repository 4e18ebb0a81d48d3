/*
 * Draws the extension buttons of the active Chromium browser and keeps which are hidden and how
 * they are ordered. Settings are read once the client is initialized; until then GetElement gives
 * an empty document. Events change hiddenIds_, sortOrder_ or the current browser and then request
 * an update, and GetElement reads the browser's list afresh, orders it and writes buttons, context
 * menus and the chevron. Clicks and registered actions both end in RunExtensionAction. Drags show
 * an indicator in the live layout and, on a drop, rewrite and save the order.
 */
#include "ChromiumExtensionBar.h"

#include <algorithm>

#include "TabModelSupport.h"
#include "ToolBarSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/StringEncoding.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIServices.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/utf16.h"

namespace toolbar {
namespace {

constexpr char16_t kWidget[] = u"ChromiumExtensionBarWidget";
// Compared as exact text with the browser's "engine-id", so letter case counts.
constexpr char16_t kChromiumEngine[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
// WriteButton puts this before the extension id, OnClick cuts it off again and OnDragEvent
// compares with it, so all three must share it.
constexpr char16_t kButtonPrefix[] = u"ChromiumExtensionBar-";
// Serves both for registering the menu and in the chevron's open command; the spelling matters
// just in that the two agree.
constexpr char16_t kChevronMenu[] = u"menu-chrome-extension-bar-shevron-menu";
// The hidden ids are stored with "," between them, the order below with ";". Reading and writing
// must keep to the same sign.
constexpr char16_t kHiddenKey[] = u"client.ChromeExtension-Hidden";
constexpr char16_t kSortKey[] = u"client.ChromeExtension-Sort";
constexpr char16_t kIndicator[] = u"ChromiumExtensionBarWidget-DropIndicator";
constexpr char16_t kExtensionsPage[] = u"chrome://extensions/";

std::u16string Translated(const char16_t* text) {
  return std::u16string(TranslateText(text, "ChromiumExtensionBarWidget", 0));
}

bool Contains(const std::vector<std::u16string>& ids, const std::u16string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Puts the separator between ids and not after the last: "a" and "b" with "," give "a,b".
std::u16string Join(const std::vector<std::u16string>& ids, const char16_t* separator) {
  std::u16string text;
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? separator : u"") + ids[i];
  return text;
}

// The address stands inside quotes in the command, so it goes through CommandValue first. An empty
// address still yields a command; callers disable the item instead.
std::u16string NavigateCommand(const std::u16string& address) {
  return u"MenuBarWidget.Selected({'action':'Navigate','URI':'" + CommandValue(address) + u"','Engine':'" +
         kChromiumEngine + u"'})";
}

// A value of a parsed JSON object as text: a text object, or a variant holding one.
std::u16string ValueText(IUnknown* value) {
  if (auto text = UnknownPtr(value).As<YzIString>()) return tab::TextOf(text.Get());
  auto variant = UnknownPtr(value).As<YzIVariant>();
  LPCWSTR chars = nullptr;
  if (variant && SUCCEEDED(variant->GetString(&chars)) && chars) return chars;
  return {};
}

// The context commands of the JSON object text, in the order its dictionary gives its keys;
// none when the text is no object.
std::vector<std::pair<std::u16string, std::u16string>> ContextCommands(const std::u16string& json) {
  std::vector<std::pair<std::u16string, std::u16string>> commands;
  auto dictionary = ComPtr<YzIDictionary>::FromHolder(ParseJsonTextToDictionary(json));
  ComPtr<YzIStringArray> keys;
  UINT count = 0;
  if (!dictionary || FAILED(dictionary->GetKeys(keys.Put())) || !keys || FAILED(keys->GetCount(&count))) return commands;
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> key;
    UnknownPtr value;
    if (FAILED(keys->GetAt(i, key.Put())) || !key) continue;
    const std::u16string name = tab::TextOf(key.Get());
    // A key without a value is skipped; a value that is not text keeps its key with an empty
    // title.
    if (SUCCEEDED(dictionary->GetValue(name.c_str(), value.Put()))) commands.emplace_back(name, ValueText(value.Get()));
  }
  return commands;
}

// A menu document: a root "menu" and its items, the writer's two forms of item.
class MenuWriter {
 public:
  // If the document or its root cannot be had, root_ stays null and Item and Separator do nothing.
  MenuWriter() : document_(NewWidgetDocument()) {
    if (document_ && SUCCEEDED(document_->GetRoot(root_.Put())) && root_) root_->SetTextByName(u"@tagname", u"menu");
  }
  void Item(bool enabled, const std::u16string& text, const std::u16string& command) {
    if (!root_) return;
    if (auto item = AppendChild(document_.Get(), root_.Get())) {
      item->SetTextByName(u"@tagname", u"item");
      item->SetTextByName(u"name", text.c_str());
      item->SetTextByName(u"event", command.c_str());
      item->SetBoolByName(u"enabled", enabled);
      last_ = item;
    }
  }
  void IconItem(bool enabled, const std::u16string& id, const std::u16string& text, const std::u16string& command) {
    Item(enabled, text, command);
    // An empty id makes a plain entry without icon or right-click menu, as for the "manage
    // extensions" line of the chevron menu.
    if (id.empty() || !last_) return;
    // Opens the menu that RegisterExtensionMenu registers as "menu-" and the id, so a hidden
    // extension can be shown again from the chevron menu.
    last_->SetTextByName(u"onRMouseUp", (u"XmlWidget.MenuOpen({'menu-id':'menu-" + CommandValue(id) + u"'})").c_str());
    last_->SetTextByName(u"icon", (u"chromium://" + id).c_str());
  }
  // Named "-" alone: the popup draws an item so named as a separator line.
  void Separator() {
    if (!root_) return;
    if (auto item = AppendChild(document_.Get(), root_.Get())) {
      item->SetTextByName(u"@tagname", u"item");
      item->SetTextByName(u"name", u"-");
    }
  }
  // Registered under the menu id in place of what was there.
  void Register(YzIXmlWidgetPopup* popup, const std::u16string& menuId) {
    if (!popup || !document_) return;
    popup->RemoveMenuSource(menuId.c_str());
    popup->SetMenuSource(menuId.c_str(), document_.Get());
  }

 private:
  ComPtr<YzIXmlDocument> document_;
  ComPtr<YzIXmlElement> root_, last_;
};

struct ExtensionRecord {
  std::u16string id, name, homepage, options, context;
};

// The values fill the record by position, so they must follow the order of its fields.
ExtensionRecord RecordOf(IUnknown* entry) {
  return {EntryText(entry, u"id"), EntryText(entry, u"name"), EntryText(entry, u"homepage-url"),
          EntryText(entry, u"options-url"), EntryText(entry, u"context")};
}

// Registers the context menu of one extension: its name as a link to the homepage, its own
// commands, then options, show or hide, and management. `shown` tells which of the two last states
// the extension is in.
void RegisterExtensionMenu(YzIXmlWidgetPopup* popup, const ExtensionRecord& record, bool shown) {
  MenuWriter menu;
  menu.Item(!record.homepage.empty(), record.name, NavigateCommand(record.homepage));
  menu.Separator();
  const auto commands = ContextCommands(record.context);
  for (const auto& [key, title] : commands)
    menu.Item(true, title,
              u"ChromiumBrowser.ExtensionAction({'action':'ContextAction','extension-id':'" + CommandValue(record.id) +
                  u"','context-command-id':'" + CommandValue(key) + u"'})");
  // Written just after commands; without them the separator above would be followed by a second
  // one.
  if (!commands.empty()) menu.Separator();
  menu.Item(!record.options.empty(), Translated(u"オプション"), NavigateCommand(record.options));
  // The entry offers the opposite of the present state: a shown extension gets "hide", a hidden
  // one "show". OnAction reads the same two words.
  menu.Item(true, Translated(shown ? u"ボタンをメニューに入れる" : u"ボタンをメニューから出す"),
            u"ChromiumExtensionBarWidget.Action({'action':'" + std::u16string(shown ? u"hide" : u"show") +
                u"','extension-id':'" + CommandValue(record.id) + u"'})");
  menu.Separator();
  menu.Item(true, Translated(u"拡張機能の管理"), NavigateCommand(kExtensionsPage));
  menu.Register(popup, u"menu-" + record.id);
}

void WriteButton(YzIXmlDocument* document, YzIXmlElement* root, const ChromiumExtensionBarWidget::ExtensionEntry& entry) {
  auto button = AppendChild(document, root);
  if (!button) return;
  // The prefixed id names the element, while the bare id goes into commands and "drag-object".
  // OnDragEvent compares the bare ids of dragged and target, and the prefixed one with the
  // element.
  const std::u16string id = kButtonPrefix + entry.id, icon = u"chromium://" + entry.id;
  const std::u16string drag = u"ChromiumExtensionBarWidget.DragEvent({'ext-id':'" + CommandValue(entry.id) + u"'})";
  button->SetTextByName(u"@tagname", u"widget");
  button->SetTextByName(u"id", id.c_str());
  button->SetTextByName(u"type", u"XmlWidget");
  button->SetTextByName(u"factory-id", u"ExtensionButton");
  button->SetBoolByName(u"text-visible", false);
  button->SetTextByName(u"text", entry.name.c_str());
  button->SetTextByName(u"tooltip", entry.name.c_str());
  button->SetRectByName(u"icon-src-rect", 0, 0, 25, 25);
  button->SetSizeByName(u"icon-size", 25, 25);
  button->SetTextByName(u"icon-src-id", icon.c_str());
  button->SetTextByName(u"button-click", u"ChromiumExtensionBarWidget.Click");
  button->SetTextByName(u"onRMouseUp", (u"XmlWidget.MenuOpen({'menu-id':'menu-" + CommandValue(entry.id) +
                                        u"','menu-hold-id':'" + CommandValue(id) + u"'})")
                                           .c_str());
  button->SetTextByName(u"onDragEvent", drag.c_str());
  button->SetTextByName(u"onDragFeedback", drag.c_str());
  button->SetTextByName(u"drag-object", entry.id.c_str());
  button->SetTextByName(u"drag-icon-src", icon.c_str());
  button->SetTextByName(u"drag-text", entry.name.c_str());
  button->SetSizeByName(u"drag-icon-size", 25, 25);
}

// Writes a frame with the chevron button inside it; the frame owns the popup and the button is its
// hold element. Without a visible extension button before it the frame gets a margin of 3, and the
// chevron 6 instead of 5.
void WriteChevron(YzIXmlDocument* document, YzIXmlElement* root, bool anyVisible) {
  auto frame = AppendChild(document, root);
  if (!frame) return;
  frame->SetTextByName(u"id", u"ChromiumExtensionBar-MenuButtonFrm");
  frame->SetTextByName(u"@tagname", u"layout");
  frame->SetTextByName(u"box-orient", u"center");
  frame->SetSizeByName(u"min-size", 15, 24);
  frame->SetSizeByName(u"max-size", 15, 24);
  if (!anyVisible) frame->SetRectByName(u"margin-rect", 3, 0, 0, 0);
  auto chevron = AppendChild(document, frame.Get());
  if (!chevron) return;
  chevron->SetTextByName(u"@tagname", u"layout");
  chevron->SetTextByName(u"id", u"ChromiumExtensionBar-MenuButton");
  chevron->SetTextByName(u"class", u"ExtensionChevronButton");
  chevron->SetTextByName(u"onMouseDown",
                         (u"XmlWidget.MenuOpen({'menu-id':'" + std::u16string(kChevronMenu) +
                          u"','menu-owner-id':'ChromiumExtensionBar-MenuButtonFrm','menu-hold-id':'"
                          u"ChromiumExtensionBar-MenuButton','menu-toggle':'true','popup-pos':'top-right'})")
                             .c_str());
  chevron->SetRectByName(u"margin-rect", 0, anyVisible ? 5 : 6, 0, 0);
}

ComPtr<YzIBrowser> ActiveBrowser() {
  auto tabs = TabManager();
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put())) || !tab) return {};
  return BrowserOf(tab.Get());
}

// The active tab's browser when it is a Chromium one.
ComPtr<YzIBrowser> ActiveChromiumBrowser() {
  auto browser = ActiveBrowser();
  if (!browser || tab::BrowserText(browser.Get(), u"engine-id") != kChromiumEngine) return {};
  return browser;
}

// Null means that the browser gave no list, which differs from an empty list: GetElement then
// keeps the extensions it knew.
ComPtr<YzIArray> ExtensionList(YzIBrowser* browser) {
  UnknownPtr state;
  if (!browser || FAILED(browser->GetProperty(u"__ui-state", state.Put())) || !state) return {};
  return ListOf(state.Get());
}

// The "rect" of the element in the named window's layout, in its client coordinates; all zero
// when any of them is missing.
RECT GetWidgetElementRect(const std::u16string& windowId, const std::u16string& elementId) {
  RECT rect{};
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(windowId.c_str(), found.Put())) || !found) return rect;
  auto window = found.As<YzIWidget>();
  ComPtr<YzIXmlDocument> layout;
  ComPtr<YzIXmlElement> element;
  if (!window || FAILED(window->GetElement(layout.Put())) || !layout ||
      FAILED(layout->FindElementById(elementId.c_str(), element.Put())) || !element)
    return rect;
  element->GetOwnRectByName(u"rect", &rect, 0, 0, 0, 0);
  return rect;
}

// The layout is the window's live document, so changes made through it, as by ShowDropIndicator,
// need a redraw afterwards.
ComPtr<YzIXmlDocument> WindowLayout(const std::u16string& windowId) {
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  UnknownPtr found;
  if (!widgets || FAILED(widgets->Find(windowId.c_str(), found.Put())) || !found) return {};
  auto window = found.As<YzIWidget>();
  ComPtr<YzIXmlDocument> layout;
  if (!window || FAILED(window->GetElement(layout.Put()))) return {};
  return layout;
}

// Redraws without a rebuild: the target is the element "RebarLines" of the window, not this
// widget, so GetElement is not asked for.
void RedrawRebarLines(const std::u16string& windowId) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"target-id", u"RebarLines");
  parameters->SetValue(u"window-id", windowId.c_str());
  events->FireEventNow(u"XmlWidget.Redraw", parameters.Get(), nullptr);
}

int ParameterNumber(YzIEvent* event, const char16_t* key) {
  return tw::WideToInt(EventParameter(event, key).c_str());
}

}  // namespace

// A separator at the end adds no piece but empty pieces inside are kept: "a,b," gives "a" and "b",
// "a,,b" gives "a", "" and "b", and an empty text gives none.
std::vector<std::u16string> SplitExtensionIds(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(separator, start);
    if (end == std::u16string::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

ComPtr<ChromiumExtensionBarWidget> ChromiumExtensionBarWidget::Create() {
  return ComPtr<ChromiumExtensionBarWidget>(Make());
}

// The listeners hold the widget by a plain pointer, so they must not outlive it; the destructor
// removes them.
ChromiumExtensionBarWidget::ChromiumExtensionBarWidget() : subscriptions_(EventSubscriptions::Make()) {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"Client.Initialized"}, [this](const std::u16string&, YzIEvent*) {
    OnClientInitialized();
    return S_OK;
  });
  Listen(s, {u"Browser.ExtensionInfo.Update"}, [this](const std::u16string&, YzIEvent*) {
    RequestUpdate(true);
    return S_OK;
  });
  Listen(s, {u"Tab.Changed", u"TabGroup.Changed", u"TabManager.Changed"}, [this](const std::u16string& name, YzIEvent* event) {
    OnTabStateChanged(name, event);
    return S_OK;
  });
  // Wraps the handlers that return nothing and answers S_OK for them.
  auto on = [&](const char16_t* name, void (ChromiumExtensionBarWidget::*handler)(YzIEvent*)) {
    Listen(s, {name}, [this, handler](const std::u16string&, YzIEvent* event) {
      (this->*handler)(event);
      return S_OK;
    });
  };
  on(u"ChromiumExtensionBarWidget.Click", &ChromiumExtensionBarWidget::OnClick);
  on(u"ChromiumExtensionBarWidget.Action", &ChromiumExtensionBarWidget::OnAction);
  on(u"ChromiumExtensionBarWidget.DragEvent", &ChromiumExtensionBarWidget::OnDragEvent);
}

// Ends the listeners while the members they use still exist.
ChromiumExtensionBarWidget::~ChromiumExtensionBarWidget() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

// Appends to both lists without clearing them, so it relies on the event coming once. The flag is
// set even when PropertyService is missing; the bar then shows every extension in the browser's
// order.
void ChromiumExtensionBarWidget::OnClientInitialized() {
  initialized_ = true;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return;
  for (auto& id : SplitExtensionIds(ReadSettingText(properties.Get(), kHiddenKey, u"", SettingLayer::User), u','))
    hiddenIds_.push_back(std::move(id));
  for (auto& id : SplitExtensionIds(ReadSettingText(properties.Get(), kSortKey), u';')) sortOrder_.push_back(std::move(id));
}

// Picks out of three event families the cases in which another tab can have become active; the
// rest cause no work.
void ChromiumExtensionBarWidget::OnTabStateChanged(const std::u16string& name, YzIEvent* event) {
  const std::u16string timing = EventParameter(event, u"timing"), change = EventParameter(event, u"event");
  const bool switched = (name == u"Tab.Changed" && timing == u"after" && EventParameter(event, u"key") == u"z-order") ||
                        (name == u"TabGroup.Changed" && change == u"SetActiveTab") ||
                        (name == u"TabManager.Changed" && change == u"SetCurrentGroup");
  // The browser id is looked up and stored just for a switch, and the bar is rebuilt when it
  // differs from the last one.
  if (switched && UpdateCurrentBrowserId()) RequestUpdate(true);
}

void ChromiumExtensionBarWidget::OnClick(YzIEvent* event) {
  const std::u16string combo = EventParameter(event, u"combo-id");
  const std::u16string prefix = kButtonPrefix;
  // A match at position 0 means that the id starts with the prefix: "ChromiumExtensionBar-abc"
  // runs the extension "abc". Clicks from other buttons fall through.
  if (combo.rfind(prefix, 0) == 0) RunExtensionAction(combo.substr(prefix.size()), false);
}

void ChromiumExtensionBarWidget::OnAction(YzIEvent* event) {
  const std::u16string id = EventParameter(event, u"extension-id"), action = EventParameter(event, u"action");
  // Added at the end, which is also its place in the chevron menu, since RegisterChevronMenu goes
  // by this list.
  if (action == u"hide") hiddenIds_.push_back(id);
  else if (action == u"show") hiddenIds_.erase(std::remove(hiddenIds_.begin(), hiddenIds_.end(), id), hiddenIds_.end());
  // The list must be changed before this, because the rebuild reads it to tell buttons from hidden
  // entries.
  RequestUpdate(true);
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue(kHiddenKey, Join(hiddenIds_, u",").c_str());
}

// Asks for a rebuild of this widget by its name. `now` chooses the event "XmlWidget.UpdateNow"
// over "XmlWidget.Update".
void ChromiumExtensionBarWidget::RequestUpdate(bool now) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"target-id", kWidget);
  events->FireEvent(now ? u"XmlWidget.UpdateNow" : u"XmlWidget.Update", u"", parameters.Get(), false, false, nullptr);
}

// `fromAction` tells the browser whether a registered action or a click on the button started it.
// S_OK means that the command was passed on; its own result is not looked at.
HRESULT ChromiumExtensionBarWidget::RunExtensionAction(const std::u16string& id, bool fromAction) {
  auto browser = ActiveBrowser();
  auto parameters = YziStringDictionary::Create();
  if (!browser || !parameters) return E_FAIL;
  parameters->SetValue(u"extension-id", id.c_str());
  parameters->SetValue(u"from-action", fromAction ? u"true" : u"false");
  browser->ExecuteCommand(u"ExecuteExtensionAction", parameters.Get(), nullptr);
  return S_OK;
}

// Without an active browser the stored id stays and the answer is false, so coming back to the
// same browser counts as no change.
bool ChromiumExtensionBarWidget::UpdateCurrentBrowserId() {
  auto browser = ActiveBrowser();
  if (!browser) return false;
  const std::u16string id = tab::BrowserText(browser.Get(), u"browser-id");
  const bool changed = id != currentBrowserId_;
  currentBrowserId_ = id;
  return changed;
}

void ChromiumExtensionBarWidget::SaveSortOrder() {
  std::u16string text;
  for (const std::u16string& id : sortOrder_) text += (text.empty() ? u"" : u";") + id;
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) properties->SetValue(kSortKey, text.c_str());
}

// Registers one action per extension id for the life of the widget; later calls return at once.
// False, when ActionManager is missing, makes GetElement fail.
bool ChromiumExtensionBarWidget::EnsureAction(const std::u16string& id, const std::u16string& name) {
  if (registeredActionIds_.count(id)) return true;
  auto actions = PluginByName<YzIActionManager>("ActionManager");
  if (!actions) return false;
  const std::u16string actionName = u"ChromeExtension-" + id;
  // Actions are never taken back: each keeps the widget, which may then outlive its plug-in.
  auto action = ComPtr<YzIAction>::Adopt(MakeAction([self = ComPtr<ChromiumExtensionBarWidget>(this), id](YzIStringDictionary*) {
    return self->RunExtensionAction(id, true);
  }));
  if (action) actions->RegisterAction(1, actionName.c_str(), action.Get(), nullptr);
  // Stored once along with the registration, so a name that changes later does not alter this
  // description.
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue((u"action.description." + actionName).c_str(), (Translated(u"Chrome 拡張") + u": " + name).c_str());
  registeredActionIds_.insert(id);
  return true;
}

// Each call builds a whole new document and passes it to the caller. The steps depend on their
// order: collect the browser's list, sort it into extensions_, then write the buttons and, from
// what is hidden, the chevron.
STDMETHODIMP ChromiumExtensionBarWidget::GetElement(YzIXmlDocument** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<YzIXmlDocument> document = NewWidgetDocument();
  ComPtr<YzIXmlElement> root;
  if (!document || FAILED(document->GetRoot(root.Put())) || !root) return E_FAIL;
  // Before initialization, and for a tab without a Chromium browser, the result is the bare
  // document with S_OK; extensions_ is not touched.
  ComPtr<YzIBrowser> browser = initialized_ ? ActiveChromiumBrowser() : ComPtr<YzIBrowser>();
  if (!browser) {
    *out = document.Detach();
    return S_OK;
  }
  root->SetTextByName(u"@tagname", u"widget");
  root->SetTextByName(u"id", u"ChromiumExtensionBar");
  root->SetTextByName(u"class", u"ToolBar");
  root->SetRectByName(u"margin-rect", extensions_.empty() ? 0 : 1, -2, 0, 0);
  root->SetTextByName(u"onSize", u"ExtensionBarWidget.OnSize");

  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  std::vector<ExtensionEntry> collected;
  if (ComPtr<YzIArray> list = ExtensionList(browser.Get())) {
    UINT count = 0;
    list->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      UnknownPtr entry;
      if (FAILED(list->GetAt(i, entry.Put()))) continue;
      const ExtensionRecord record = RecordOf(entry.Get());
      collected.push_back({record.id, record.name});
      if (!EnsureAction(record.id, record.name)) return E_FAIL;
      // Hidden extensions get their context menu too, because their chevron entries open it.
      if (popup) RegisterExtensionMenu(popup.Get(), record, !Contains(hiddenIds_, record.id));
    }
  } else {
    // With no list from the browser the extensions of the last build are used again, so the bar
    // does not go empty.
    collected = extensions_;
  }

  // Taken before the list is cleared; compared at the end to see whether the number of extensions
  // changed.
  const std::size_t before = extensions_.size();
  extensions_.clear();
  // Moves the entries named by the order to the front; the rest follow as the browser gave them.
  // With the order c, a and the list a, b, c the result is c, a, b. Ids no longer in the list are
  // passed over, and erasing each match keeps it from being added twice.
  for (const std::u16string& id : sortOrder_) {
    auto it = std::find_if(collected.begin(), collected.end(), [&](const ExtensionEntry& e) { return e.id == id; });
    if (it == collected.end()) continue;
    extensions_.push_back(*it);
    collected.erase(it);
  }
  extensions_.insert(extensions_.end(), collected.begin(), collected.end());
  // The order in use is rewritten below from the buttons shown. With no extensions at all it is
  // left alone, so that an empty list does not wipe it.
  const bool resort = !sortOrder_.empty() && !extensions_.empty();
  if (resort) sortOrder_.clear();

  std::vector<ExtensionEntry> hidden;
  bool anyVisible = false;
  for (const ExtensionEntry& entry : extensions_) {
    if (Contains(hiddenIds_, entry.id)) {
      hidden.push_back(entry);
      continue;
    }
    anyVisible = true;
    // Only shown entries go back into the order: c, a, b with a hidden leaves c, b, and a comes
    // after them when it is shown again.
    if (resort) sortOrder_.push_back(entry.id);
    WriteButton(document.Get(), root.Get(), entry);
  }
  // The chevron needs the popup plug-in, since its button would have no menu to open otherwise.
  if (!hidden.empty() && popup) {
    RegisterChevronMenu(popup.Get(), hidden);
    WriteChevron(document.Get(), root.Get(), anyVisible);
  }
  // Sent when the number changes, not on each build. The width is 25 for each entry of
  // extensions_, the hidden ones included: 4 entries give 100.
  if (extensions_.size() != before) {
    if (auto events = ServiceByName<YzIEventService>("EventService")) {
      auto parameters = YziStringDictionary::Create();
      if (parameters) {
        parameters->SetValue(u"width", tw::WideFormat(u"%d", int(25 * extensions_.size())).c_str());
        events->FireEvent(u"ChromiumExtensionBarWidget.NotifyBarWidth", u"", parameters.Get(), false, false, nullptr);
      }
    }
  }
  *out = document.Detach();
  return S_OK;
}

// Lists the hidden extensions in the order they were hidden. An id whose extension the browser no
// longer reports stays in hiddenIds_ but gets no entry.
void ChromiumExtensionBarWidget::RegisterChevronMenu(YzIXmlWidgetPopup* popup, const std::vector<ExtensionEntry>& hidden) {
  MenuWriter chevron;
  for (const std::u16string& id : hiddenIds_) {
    auto it = std::find_if(hidden.begin(), hidden.end(), [&](const ExtensionEntry& e) { return e.id == id; });
    if (it != hidden.end())
      chevron.IconItem(true, id, it->name,
                       u"ChromiumBrowser.ExtensionAction({'action':'DoAction','extension-id':'" + CommandValue(id) + u"'})");
  }
  chevron.Separator();
  chevron.IconItem(true, u"", Translated(u"拡張機能の管理"), NavigateCommand(kExtensionsPage));
  chevron.Register(popup, kChevronMenu);
}

// Handles each step of a drag over an extension button: "ext-id" is the button under the pointer,
// "drag-object" the extension being dragged. Steps other than start, move and over lead to the
// indicator, and a drop also changes the order.
void ChromiumExtensionBarWidget::OnDragEvent(YzIEvent* event) {
  const std::u16string step = EventParameter(event, u"event"), target = EventParameter(event, u"ext-id");
  const std::u16string elementId = EventParameter(event, u"id"), windowId = EventParameter(event, u"window-id");
  const std::u16string dragged = EventParameter(event, u"drag-object");
  const int x = ParameterNumber(event, u"client-x"), y = ParameterNumber(event, u"client-y");
  if (step == u"dragstart") {
    FireEmpty(u"XmlWidget.MenuHide", true);
    return;
  }
  if (step == u"dragmove" || step == u"dragover") return;
  // A button over itself has no new place. Returning here also keeps equal ids away from DropOnto,
  // which relies on two different ones.
  if (dragged == target) {
    if (event) event->AddResult(u"cursor:none");
    return;
  }
  // The target must still be among the active browser's extensions.
  bool found = false;
  if (ComPtr<YzIArray> list = ExtensionList(ActiveBrowser().Get())) {
    UINT count = 0;
    list->GetCount(&count);
    for (UINT i = 0; i < count && !found; ++i) {
      UnknownPtr entry;
      // The loop stops at the first match; the prefix must be added because elementId is the
      // button's id, not the extension's.
      found = SUCCEEDED(list->GetAt(i, entry.Put())) && kButtonPrefix + EntryText(entry.Get(), u"id") == elementId;
    }
  }
  if (!found) return;
  const RECT rect = GetWidgetElementRect(windowId, elementId);
  // The halves decide the side: for a button from 100 to 125 the middle is 112, so x = 113 means
  // after it and x = 112 before it.
  const int middle = (rect.left + rect.right) / 2;
  if (step != u"drop") {
    const POINT pointer{x, y};
    ShowDropIndicator(step, windowId, elementId, PtInRect(&rect, pointer) && middle < x ? 1 : 0);
    return;
  }
  // Takes the indicator away before the order changes and the bar is rebuilt.
  ShowDropIndicator(u"drop", windowId, elementId, 0);
  DropOnto(dragged, target, middle < x);
}

// Moves `dragged` next to `target` in the order, then requests the rebuild and saves. The two ids
// must differ: with equal ones the target would be gone after the erase and `++place` would step
// past the end.
void ChromiumExtensionBarWidget::DropOnto(const std::u16string& dragged, const std::u16string& target, bool after) {
  // With no order yet, the present sequence becomes the order, so both ids can be found in it.
  if (sortOrder_.empty())
    for (const ExtensionEntry& entry : extensions_) sortOrder_.push_back(entry.id);
  if (Contains(sortOrder_, dragged) && Contains(sortOrder_, target)) {
    sortOrder_.erase(std::find(sortOrder_.begin(), sortOrder_.end(), dragged));
    // Looked up after the erase, which shifts the places behind it. With a, b, c and a dropped
    // after c, the erase leaves b, c, the place is the end, and the result is b, c, a.
    auto place = std::find(sortOrder_.begin(), sortOrder_.end(), target);
    if (after) ++place;
    sortOrder_.insert(place, dragged);
  }
  // Drops ids whose extension is gone, so they are not saved again.
  sortOrder_.erase(std::remove_if(sortOrder_.begin(), sortOrder_.end(),
                                  [&](const std::u16string& id) {
                                    return std::none_of(extensions_.begin(), extensions_.end(),
                                                        [&](const ExtensionEntry& e) { return e.id == id; });
                                  }),
                   sortOrder_.end());
  RequestUpdate(false);
  SaveSortOrder();
}

// Puts the drop mark into the window's live layout or takes it out. `offset` is the number of
// siblings to step over from the target: 0 marks the place before it, 1 the place after it. Steps
// it does not know change nothing.
void ChromiumExtensionBarWidget::ShowDropIndicator(const std::u16string& step, const std::u16string& windowId,
                                                   const std::u16string& elementId, int offset) {
  ComPtr<YzIXmlDocument> layout = WindowLayout(windowId);
  if (!layout) return;
  auto removeIndicator = [&] {
    ComPtr<YzIXmlElement> indicator;
    if (SUCCEEDED(layout->FindElementById(kIndicator, indicator.Put())) && indicator) layout->RemoveElement(indicator.Get());
  };
  if (step == u"dragleave" || step == u"dragend" || step == u"drop") {
    removeIndicator();
    RedrawRebarLines(windowId);
    return;
  }
  if (step != u"dragenter" && step != u"dragfeedback") return;
  ComPtr<YzIXmlElement> target, parent;
  if (FAILED(layout->FindElementById(elementId.c_str(), target.Put())) || !target ||
      FAILED(target->GetParent(parent.Put())) || !parent)
    return;
  // Must come before the place is worked out: an old mark right after the target would be taken
  // for its next sibling. It also keeps the layout to one mark.
  removeIndicator();
  target->SetBoolByName(u"@pseudo-class-hover", false);
  ComPtr<YzIXmlElement> before = target;
  for (int moved = 0; moved < offset; ++moved) {
    ComPtr<YzIXmlElement> next;
    // Past the last sibling the end marker stands for the place, so the mark goes behind the last
    // button.
    if (FAILED(before->GetNextSibling(next.Put())) || !next) {
      before.Reset();
      layout->GetEndMarker(before.Put());
      break;
    }
    before = next;
  }
  ComPtr<YzIXmlElement> indicator;
  if (FAILED(layout->CreateElement(parent.Get(), before.Get(), indicator.Put())) || !indicator) return;
  indicator->SetTextByName(u"@tagname", u"item");
  indicator->SetTextByName(u"id", kIndicator);
  indicator->SetTextByName(u"method", u"drawbox");
  indicator->SetTextByName(u"src-id", u"skin://widget/common/cursor_h.png");
  indicator->SetSizeByName(u"weight", 0, 1);
  indicator->SetSizeByName(u"min-size", 32, 20);
  // The margins of -16 on both sides cancel the width of 32 (32 - 16 - 16 = 0), so the buttons
  // around the mark do not move.
  indicator->SetRectByName(u"margin-rect", -16, 0, -16, 0);
  indicator->SetRectByName(u"border-rect", 0, 7, 0, 7);
  RedrawRebarLines(windowId);
}

}  // namespace toolbar

IUnknown* CreateChromiumExtensionBarWidget() {
  auto bar = toolbar::ChromiumExtensionBarWidget::Create();
  // The name given here is the one RequestUpdate uses as "target-id", so the two must agree. The
  // caller receives the plug-in with a reference of its own.
  return static_cast<YzIPlugin*>(toolbar::WidgetPlugin::Create(u"{A6E9CB68-A3AE-4680-82F3-1935BCFB5331}",
                                                               {{u"ChromiumExtensionBarWidget", ComPtr<YzIWidget>(bar.Get())}})
                                     .Detach());
}
