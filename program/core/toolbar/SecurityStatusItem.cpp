/*
 * Shows which security preset the active page runs and lets the user change it, by preset or by
 * single switch. A page's permissions are one bit mask: settings supply the preset masks, page
 * data holds a page's own mask, and the browser reports the one in force. Clicks and menu events
 * change a mask, ApplyToPage writes it to page data, and PostBrowserRefresh reloads the page and
 * then has both widgets redrawn. GetElement turns the mask in force back into a preset, stored in
 * modeIndex_, which the click handlers rely on. Menu edits must begin with StartMenuEdit, because
 * OnMenuClosed compares against the mask saved there.
 */
#include "SecurityStatusItem.h"

#include <climits>
#include <cstdio>

#include "TabModelSupport.h"
#include "ToolBarSupport.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIActionManager.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIPageDataManager.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/utf16.h"

namespace toolbar {
namespace {

constexpr char16_t kStatusItem[] = u"SecurityStatusItemWidget";
constexpr char16_t kQuickButton[] = u"QuickSecurityButtonWidget";
// Serves both as the id of a menu of its own and as the id of the element inside the page and tab
// menus that OnShowMenu refills.
constexpr char16_t kSwitchMenu[] = u"tool-menu-security-change";
constexpr char16_t kPresetMenu[] = u"SecurityStatusItem.Click.Menu";
// Both stages of a refresh, the reload and the redraw, are posted under this one name, so a newer
// request replaces whichever is still waiting.
constexpr char16_t kRefreshTask[] = u"SecurityStatusItemWidget.RefreshBrowserFromTab";
constexpr char16_t kChromiumEngine[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
// These values index kPresets, the first three also index presetMasks_, and they travel as 'num'
// in the preset menu's events. kCustom has no mask: it means that no preset matched.
constexpr int kSecure = 0, kDefault = 1, kFullAccess = 2, kCustom = 3;

// One permission: the tail of its setting name, its bit in a mask and its menu label.
struct Switch {
  const char16_t* suffix;
  int bits;
  const char16_t* label;
};
// The order here is the order of the menu items.
constexpr Switch kSwitches[] = {
    {u"JavaScript", kSecurityScript, u"JavaScript の実行を許可(&C)"},
    {u"PlugIn", kSecurityPlugIn, u"プラグインの実行を許可(&P)"},
    {u"LoadPicture", kSecurityPicture, u"画像をロード(&I)"},
    {u"DlActiveX", kSecurityActiveXDownload, u"ActiveX のダウンロードを許可(&D)"},
    {u"PlaySound", kSecuritySound, u"音楽を再生(&S)"},
    {u"PlayVideo", kSecurityVideo, u"ビデオを再生(&V)"},
};

// One preset: the head of its setting names, its display text and its icon. A setting name is
// prefix plus suffix, such as "client.QuickSecurity-Secure-" and "JavaScript" giving
// "client.QuickSecurity-Secure-JavaScript".
struct Preset {
  const char16_t* prefix;
  const char16_t* text;
  const char16_t* icon;
};
// Rows must stay in the order of kSecure to kCustom. The last has a null prefix because a custom
// mask has no settings, so the loop in ReadPresets has to stop before it.
constexpr Preset kPresets[] = {
    {u"client.QuickSecurity-Secure-", u"セキュアモード", u"skin://widget/StatusBar/Secure.png"},
    {u"client.QuickSecurity-Default-", u"デフォルトモード", u"skin://widget/StatusBar/Default.png"},
    {u"client.QuickSecurity-FullAccess-", u"フルアクセスモード", u"skin://widget/StatusBar/Default.png"},
    {nullptr, u"カスタムモード", u"skin://widget/StatusBar/Custom.png"},
};

std::u16string PresetText(int index) {
  return std::u16string(TranslateText(kPresets[index].text, "SecurityStatusItem", 0));
}

// A decimal number as the C run-time's wide conversion reads it: blanks and a sign first; no
// digits, or a value out of the 32-bit range, read as 0.
long DecimalOf(const std::u16string& text) {
  // For example, "  -12x" skips two blanks, notes the sign, gathers 1 and then 12, stops at the x
  // and gives -12.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const bool negative = i < text.size() && text[i] == u'-';
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Testing after each digit also keeps the long long from overflowing on a very long run of
    // digits: "2147483648" returns 0 at its tenth digit.
    if (value > LONG_MAX || value > INT_MAX) return 0;
  }
  return long(negative ? -value : value);
}

std::u16string Decimal(int value) {
  // The longest 32-bit value, "-2147483648", takes 11 characters and the terminator, so 16 are
  // enough.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return tw::Utf8ToUtf16(text);
}

// The result is a mask of the switches the menu may offer: 0x17 lets through bits 0, 1, 2 and 4,
// 0x7F the lowest seven. The id is compared as exact text, so letter case counts.
int AvailableSecurityItems(const std::u16string& engineId) { return engineId == kChromiumEngine ? 0x17 : 0x7F; }

ComPtr<YzITab> ActiveTab() {
  auto tabs = TabManager();
  ComPtr<YzITab> tab;
  if (!tabs || FAILED(tabs->GetActiveTab(tab.Put()))) return {};
  return tab;
}

std::u16string TabIdOf(YzITab* tab) {
  ComPtr<YzIString> id;
  if (!tab || FAILED(tab->GetId(id.Put())) || !id) return {};
  return GetStdStringFromInterface(id.Get(), u"");
}

ComPtr<YzIXmlElement> RootOfDocument(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root;
  if (!document || FAILED(document->GetRoot(root.Put()))) return {};
  return root;
}

ComPtr<YzIXmlElement> AppendItem(YzIXmlDocument* document, YzIXmlElement* parent, const std::u16string& name) {
  auto item = AppendElement(document, parent);
  if (!item) return {};
  item->SetTextByName(u"@tagname", u"item");
  item->SetTextByName(u"name", name.c_str());
  return item;
}

// Names both widgets whichever one caused the change, since both show the same page's state. A
// failed dictionary skips only its own widget.
void UpdateSecurityWidgets() {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  for (const char16_t* name : {kStatusItem, kQuickButton}) {
    auto parameters = YziStringDictionary::Create();
    if (!parameters) continue;
    parameters->SetValue(u"target-id", name);
    events->FireEventNow(u"XmlWidget.Update", parameters.Get(), nullptr);
  }
}

// Cancelling the waiting task first merges a burst of calls into one run of the latest work,
// counted from the last call.
void PostNamedTask(std::function<void()> work) {
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  tasks->CancelTask(kRefreshTask);
  auto task = ComPtr<YzITask>::Adopt(MakeTask(std::move(work)));
  if (task) tasks->PostDelayedTask(task.Get(), kRefreshTask, 100, false);
}

}  // namespace

ComPtr<SecurityStatusItemWidget> SecurityStatusItemWidget::Create(std::u16string name, bool listens) {
  return ComPtr<SecurityStatusItemWidget>(Make(std::move(name), listens));
}

SecurityStatusItemWidget::SecurityStatusItemWidget(std::u16string name, bool listens)
    : widgetName_(std::move(name)), subscriptions_(EventSubscriptions::Make()) {
  // Must come before any drawing or click, as both use presetMasks_ and switchTarget_.
  ReadPresets();
  // Nothing is written to the active tab here: a tab without a mask of its own reads as the
  // Default preset, and a plug-in made after start-up would otherwise overwrite a custom mask.
  if (listens) AddListeners();
}

SecurityStatusItemWidget::~SecurityStatusItemWidget() {
  // The listeners capture a raw this, so they are removed while the members they use still exist.
  if (subscriptions_) subscriptions_->RemoveAll();
}

void SecurityStatusItemWidget::ReadPresets() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  for (int i = 0; i < 3; ++i) {
    // Without the property service each preset mask is -1, all bits set; with it, the mask starts
    // empty and gains a bit only for a setting that reads exactly "true".
    int mask = properties ? 0 : -1;
    if (properties)
      for (const Switch& s : kSwitches)
        if (ReadSettingText(properties.Get(), (std::u16string(kPresets[i].prefix) + s.suffix).c_str()) == u"true")
          mask |= s.bits;
    presetMasks_[std::size_t(i)] = mask;
  }
  // Mode 1 fixes the toggle's target as Secure, 2 as Full access, and 0 derives it from the
  // Default mask. Another number leaves switchTarget_ as it was.
  const long mode = properties ? DecimalOf(ReadSettingText(properties.Get(), u"client.QuickSecurity-SwitchMode")) : 0;
  // Clicking toggles to Secure while the Default preset runs scripts or plug-ins, else to Full
  // access.
  if (mode == 1) switchTarget_ = kSecure;
  else if (mode == 2) switchTarget_ = kFullAccess;
  else if (mode == 0) switchTarget_ = (presetMasks_[kDefault] & (kSecurityScript | kSecurityPlugIn)) ? kSecure : kFullAccess;
}

void SecurityStatusItemWidget::AddListeners() {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"XmlWidgetPopup.ShowMenu"}, [this](const std::u16string&, YzIEvent* e) { return OnShowMenu(e); });
  Listen(s, {u"SecurityStatusItem.Click"}, [this](const std::u16string&, YzIEvent* e) {
    OnClick(e);
    return S_OK;
  });
  Listen(s, {u"SecurityStatusItem.SetQuickSecurity"}, [this](const std::u16string&, YzIEvent* e) {
    // DecimalOf yields 0 for text without digits; OnPresetChosen does the range check.
    OnPresetChosen(int(DecimalOf(EventParameter(e, u"num"))));
    return S_OK;
  });
  Listen(s, {u"SecurityStatusItem.SecurityItemCheckboxToggled"}, [this](const std::u16string&, YzIEvent* e) {
    // Flips one bit of the edited copy only; nothing reaches the page until OnMenuClosed. With 5
    // in the copy, toggling item 4 gives 1, and toggling it again restores 5.
    menuSecurity_ ^= int(DecimalOf(EventParameter(e, u"item-id")));
    return S_OK;
  });
  Listen(s, {u"XmlWidgetPopup.MenuClosed"}, [this](const std::u16string&, YzIEvent* e) {
    OnMenuClosed(e);
    return S_OK;
  });
  Listen(s, {u"SecurityStatusItem.ToggleSecurityItem"}, [this](const std::u16string&, YzIEvent* e) {
    // Unlike the checkbox event above, this choice is written and refreshed at once, for the
    // active tab.
    menuSecurity_ ^= int(DecimalOf(EventParameter(e, u"item_id")));
    ApplyToPage(menuSecurity_, u"");
    PostBrowserRefresh(u"");
    return S_OK;
  });
  Listen(s, {u"Browser.Changed", u"TabGroup.Changed"}, [this](const std::u16string& name, YzIEvent* e) {
    // Browser changes count whatever their kind, tab group changes only for "SetActiveTab", and
    // both only once they have taken effect.
    if (EventParameter(e, u"timing") == u"after" &&
        (name == u"Browser.Changed" || EventParameter(e, u"event") == u"SetActiveTab"))
      SyncIfShown();
    return S_OK;
  });
  Listen(s, {u"Option.Changed"}, [this](const std::u16string&, YzIEvent*) {
    // Only the cached presets change here; page masks already written keep their values.
    ReadPresets();
    return S_OK;
  });
  Listen(s, {u"Client.Widget.Changed"}, [this](const std::u16string&, YzIEvent* e) {
    const std::u16string id = EventParameter(e, u"widget-id");
    // SyncIfShown does nothing while the widgets are hidden, so changes missed in that time are
    // caught up when one of them, or the status bar, appears.
    if ((id == kQuickButton || id == u"StatusBarLine" || id == kStatusItem) && EventParameter(e, u"visible") == u"true")
      SyncIfShown();
    return S_OK;
  });
}

// The mask in force as the engine reports it; a page without one of its own runs the Default
// preset.
int ShownMask(YzIBrowser* browser, int defaultMask) {
  const std::u16string text = tab::BrowserText(browser, u"__security");
  // The text "0" is a mask of its own with every switch off; only empty text falls back to the
  // preset.
  return text.empty() ? defaultMask : int(DecimalOf(text));
}

STDMETHODIMP SecurityStatusItemWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  // With no browser, modeIndex_ keeps its last value and the widget shows the previous preset.
  if (auto browser = BrowserOf(ActiveTab().Get())) {
    // Only the low 16 bits are compared, on both sides, so a preset mask of -1 counts as 0xFFFF.
    // Default is tested first and wins when two presets have equal masks.
    const int shown = ShownMask(browser.Get(), presetMasks_[kDefault]) & 0xFFFF;
    modeIndex_ = shown == (presetMasks_[kDefault] & 0xFFFF)      ? kDefault
                 : shown == (presetMasks_[kSecure] & 0xFFFF)     ? kSecure
                 : shown == (presetMasks_[kFullAccess] & 0xFFFF) ? kFullAccess
                                                                 : kCustom;
  }
  auto made = NewWidgetDocument();
  auto root = RootOfDocument(made.Get());
  if (!root) return E_FAIL;
  root->SetTextByName(u"@tagname", u"widget");
  root->SetTextByName(u"id", widgetName_.c_str());
  if (auto body = AppendElement(made.Get(), root.Get())) {
    const std::u16string text = PresetText(modeIndex_);
    body->SetTextByName(u"@tagname", u"widget");
    body->SetTextByName(u"type", u"XmlWidget");
    body->SetTextByName(u"id", (widgetName_ + u"-body").c_str());
    body->SetTextByName(u"icon-src-id", kPresets[modeIndex_].icon);
    body->SetTextByName(u"factory-id", u"ComboButton");
    body->SetTextByName(u"tooltip", text.c_str());
    // The click names the button and its window, which the preset menu opens under.
    body->SetTextByName(u"button-click",
                        (u"SecurityStatusItem.Click({'combo-id':'" + widgetName_ + u"-body','window-id':'MainWindow'})").c_str());
    body->SetTextByName(u"menu-id", kSwitchMenu);
    // The quick button shows the icon alone, with the preset's name left to the tooltip, and opens
    // a panel menu on the right button; the status item carries the name as text.
    if (widgetName_ == kQuickButton) {
      body->SetBoolByName(u"text-visible", false);
      body->SetTextByName(u"onRMouseUp", u"XmlWidget.MenuOpen({'menu-id':'panel-view-menu'})");
    } else {
      body->SetTextByName(u"text", text.c_str());
    }
  }
  *document = made.Detach();
  return S_OK;
}

// Reads the mask stored in page data, the same value ApplyToPage writes, whereas ShownMask asks
// the browser for the one in force. Returns -1 if a service or the active tab is missing, and the
// Default mask if the page has none stored.
int SecurityStatusItemWidget::GetPageSecurity() const {
  auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
  auto tab = ActiveTab();
  if (!pages || !TabManager() || !tab) return -1;
  ComPtr<YzIString> value;
  std::u16string text;
  if (SUCCEEDED(pages->GetPageValue(TabIdOf(tab.Get()).c_str(), u"client.Security", value.Put())) && value)
    text = GetStdStringFromInterface(value.Get(), u"");
  return text.empty() ? presetMasks_[kDefault] : int(DecimalOf(text));
}

void SecurityStatusItemWidget::ApplyToPage(int mask, const std::u16string& tabId) {
  auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
  auto tabs = TabManager();
  if (!pages || !tabs) return;
  ComPtr<YzITab> tab;
  // An empty id, or one that finds no tab, falls back to the active tab.
  if (!tabId.empty()) tabs->FindTab(tabId.c_str(), tab.Put());
  if (!tab) tab = ActiveTab();
  if (!tab) return;
  pages->SetValue(TabIdOf(tab.Get()).c_str(), u"client.Security", Decimal(mask).c_str());
}

void SecurityStatusItemWidget::PostBrowserRefresh(const std::u16string& tabId) {
  // The id is captured by value because the task runs after the caller has returned.
  PostNamedTask([tabId] {
    if (auto actions = PluginByName<YzIActionManager>("ActionManager")) {
      auto parameters = YziStringDictionary::Create();
      if (parameters) parameters->SetValue(u"target-tab-id", tabId.c_str());
      actions->ExecuteAction(u"SuperRefresh", parameters.Get());
    }
    // The redraw is posted as a second delayed task, to follow the reload rather than run right
    // beside it. If another refresh is requested in between, this redraw is cancelled and the
    // newer chain brings its own.
    PostNamedTask(&UpdateSecurityWidgets);
  });
}

void SecurityStatusItemWidget::SyncWithActiveTab() {
  const int mask = GetPageSecurity();
  const std::u16string engine = tab::BrowserText(BrowserOf(ActiveTab().Get()).Get(), u"engine-id");
  // This method runs on many events; comparing with the last mask and engine avoids a redraw when
  // neither has changed.
  if (mask == lastPageSecurity_ && engine == engineId_) return;
  lastPageSecurity_ = mask;
  // An empty engine id is not stored, so the last known engine goes on deciding which switches
  // BuildSwitchItems offers.
  if (!engine.empty()) engineId_ = engine;
  UpdateSecurityWidgets();
}

void SecurityStatusItemWidget::SyncIfShown() {
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  if (!factory) return;
  // Tests for S_OK itself because S_FALSE is also a success code and would pass SUCCEEDED.
  auto visible = [&](const char16_t* id) { return factory->IsWidgetVisible(id) == S_OK; };
  // The status item sits in the status bar, so it counts as shown only when both are visible; the
  // quick button needs no such second test.
  if (visible(kQuickButton) || (visible(u"StatusBarLine") && visible(kStatusItem))) SyncWithActiveTab();
}

// Takes the starting mask twice, one copy to edit and one to compare at closing, and notes the
// tab, so that the edit still goes to the right page if another tab is active by then.
void SecurityStatusItemWidget::StartMenuEdit() {
  menuSecurity_ = menuOpenSecurity_ = GetPageSecurity();
  menuTabId_ = TabIdOf(ActiveTab().Get());
}

void SecurityStatusItemWidget::BuildSwitchItems(YzIXmlDocument* document, YzIXmlElement* parent) {
  const int current = ShownMask(BrowserOf(ActiveTab().Get()).Get(), presetMasks_[kDefault]);
  if (auto root = RootOfDocument(document)) root->SetTextByName(u"@tagname", u"menu");
  const int available = AvailableSecurityItems(engineId_);
  for (const Switch& s : kSwitches) {
    if (!(s.bits & available)) continue;
    auto item = AppendItem(document, parent, s.label);
    if (!item) continue;
    // The two events lead to different handlers: "event" applies the change at once, while
    // "event-toggled" further down only flips the edited copy, which is written when the menu
    // closes.
    item->SetTextByName(u"event", (u"SecurityStatusItem.ToggleSecurityItem({'item_id':'" + Decimal(s.bits) + u"'})").c_str());
    item->SetTextByName(u"property-mode", u"check");
    item->SetBoolByName(u"check", (current & s.bits) != 0);
    item->SetBoolByName(u"checkbox", true);
    item->SetTextByName(u"event-toggled",
                        (u"SecurityStatusItem.SecurityItemCheckboxToggled({'item-id':'" + Decimal(s.bits) + u"'})").c_str());
  }
}

HRESULT SecurityStatusItemWidget::OnShowMenu(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_INVALIDARG;
  const std::u16string id = EventParameter(event, u"id");
  const bool pageMenu = id == u"command-page-menu" || id == u"tab-menu";
  // Other menus, and other moments of these menus, are none of this widget's concern and return
  // S_OK; the error codes below are kept for menus it has to fill.
  if (EventParameter(event, u"timing") != u"before" || (!pageMenu && id != kSwitchMenu)) return S_OK;
  if (!TabManager() || !ActiveTab()) return E_INVALIDARG;
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  if (!popup) return E_FAIL;
  if (pageMenu) {
    ComPtr<IUnknown> source;
    ComPtr<YzIXmlElement> element;
    ComPtr<YzIXmlDocument> document;
    if (FAILED(popup->GetMenuSource(id.c_str(), source.Put())) || !source || !(document = source.As<YzIXmlDocument>()) ||
        FAILED(document->FindElementById(kSwitchMenu, element.Put())) || !element)
      return E_FAIL;
    // Child 0 is taken again each time, since removing it moves the next one up. A failed removal
    // must end the loop, or the same child would come back without end.
    for (ComPtr<YzIXmlElement> child; SUCCEEDED(element->GetChild(0, child.Put())) && child; child.Reset())
      if (FAILED(document->RemoveElement(child.Get()))) break;
    // Runs before BuildSwitchItems, which picks its switches by the engineId_ that this call
    // brings up to date.
    SyncWithActiveTab();
    StartMenuEdit();
    BuildSwitchItems(document.Get(), element.Get());
    return S_OK;
  }
  StartMenuEdit();
  // The switch menu is rebuilt as a whole document at each opening, so the old source is dropped
  // before the new one is set.
  popup->RemoveMenuSource(kSwitchMenu);
  auto document = NewWidgetDocument();
  auto root = RootOfDocument(document.Get());
  if (!root) return E_FAIL;
  BuildSwitchItems(document.Get(), root.Get());
  popup->SetMenuSource(kSwitchMenu, document.Get());
  return S_OK;
}

void SecurityStatusItemWidget::OnClick(YzIEvent* event) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const long mode = properties ? DecimalOf(ReadSettingText(properties.Get(), u"client.QuickSecurity-SwitchMode")) : 0;
  // A mode other than 0 makes the click a direct toggle; mode 0 opens the preset menu instead.
  if (mode != 0) {
    if (PluginByName<YzIPageDataManager>("PageDataManager") && TabManager() && ActiveTab()) {
      // Goes to the target from any other state and back to Default from the target. With kSecure
      // (0) as target, a page in Custom (3) goes to 0, then 1, then 0 again.
      modeIndex_ = modeIndex_ == switchTarget_ ? kDefault : switchTarget_;
      ApplyToPage(presetMasks_[std::size_t(modeIndex_)], u"");
      PostBrowserRefresh(u"");
    }
    UpdateSecurityWidgets();
    return;
  }
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto document = NewWidgetDocument();
  auto root = RootOfDocument(document.Get());
  if (!popup || !root) return;
  root->SetTextByName(u"@tagname", u"menu");
  // The -1 stands for a separator, which gets the name "-" and no event. Custom is not offered
  // because it has no mask to apply.
  for (int number : {kDefault, -1, kSecure, kFullAccess}) {
    auto item = AppendItem(document.Get(), root.Get(), number < 0 ? std::u16string(u"-") : PresetText(number));
    if (!item || number < 0) continue;
    item->SetTextByName(u"event", (u"SecurityStatusItem.SetQuickSecurity({'num':'" + Decimal(number) + u"'})").c_str());
    item->SetTextByName(u"property-mode", u"check");
    item->SetBoolByName(u"check", number == modeIndex_);
  }
  popup->RemoveMenuSource(kPresetMenu);
  popup->SetMenuSource(kPresetMenu, document.Get());
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  // The click event names the widget that was pressed, so one listener can open the menu under
  // either of the two.
  const std::u16string owner = EventParameter(event, u"combo-id");
  parameters->SetValue(u"window-id", EventParameter(event, u"window-id").c_str());
  parameters->SetValue(u"menu-id", kPresetMenu);
  parameters->SetValue(u"menu-owner-id", owner.c_str());
  parameters->SetValue(u"menu-hold-id", owner.c_str());
  events->FireEventNow(u"XmlWidget.MenuOpen", parameters.Get(), nullptr);
}

void SecurityStatusItemWidget::OnPresetChosen(int index) {
  // Custom and out-of-range numbers are refused here because they have no entry to read in
  // presetMasks_; choosing the current preset again causes no reload.
  if (index < kSecure || index > kFullAccess || index == modeIndex_) return;
  modeIndex_ = index;
  menuSecurity_ = presetMasks_[std::size_t(index)];
  ApplyToPage(menuSecurity_, u"");
  PostBrowserRefresh(u"");
}

void SecurityStatusItemWidget::OnMenuClosed(YzIEvent* event) {
  const std::u16string id = EventParameter(event, u"id");
  // Comparing masks rather than counting toggles means that a switch turned off and on again
  // writes nothing and reloads nothing.
  if (menuOpenSecurity_ == menuSecurity_ || EventParameter(event, u"timing") != u"after" ||
      (id != kSwitchMenu && id != u"command-page-menu" && id != u"tab-menu"))
    return;
  // Uses the tab noted when the menu opened, not the one active now.
  ApplyToPage(menuSecurity_, menuTabId_);
  PostBrowserRefresh(menuTabId_);
}

}  // namespace toolbar

IUnknown* CreateSecurityStatusItem() {
  auto item = toolbar::SecurityStatusItemWidget::Create(u"SecurityStatusItemWidget", true);
  // Only the status item listens. It handles the events of both widgets, and a second listener
  // would repeat each write and refresh.
  auto button = toolbar::SecurityStatusItemWidget::Create(u"QuickSecurityButtonWidget", false);
  return static_cast<YzIPlugin*>(toolbar::WidgetPlugin::Create(u"{8dbc4b06-e7be-11df-a44f-001ec20a914a}",
                                                               {{u"SecurityStatusItemWidget", ComPtr<YzIWidget>(item.Get())},
                                                                {u"QuickSecurityButtonWidget", ComPtr<YzIWidget>(button.Get())}})
                                     .Detach());
}
