// The address button, the address field's compact form in the tool bar, and the empty
// AddressManager plug-in (see ActionBarWidget.h).
#include "ActionBarWidget.h"
#include "TabModelSupport.h"
#include "core_library/CorePages.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzICabinetManager.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "platform/utf16.h"

// The address manager's own interface: nothing beyond IUnknown.
class YzIAddressManager : public IUnknown {};
// Gives the otherwise empty interface an id of its own, so it can be asked for separately from
// YzIPlugin.
TW_DECLARE_INTERFACE_ID(YzIAddressManager, "EE7598A1-EEBE-4EF3-A11F-82C7B32FB4E6")

namespace toolbar {
namespace {

// Serves as the root element's id, the origin of the show event and the name passed to
// RequestRebuild.
constexpr char16_t kWidgetName[] = u"AddressButtonWidget";

// Accepts a file address or a text with a backslash anywhere, such as a plain Windows path,
// provided "hdesc" occurs somewhere in it. The rfind from position 0 is a prefix test.
bool IsLocalHdescPage(const std::u16string& uri) {
  return uri.size() > 6 && (uri.rfind(u"file://", 0) == 0 || uri.find(u'\\') != std::u16string::npos) &&
         uri.find(u"hdesc") != std::u16string::npos;
}

bool IsSiteUpdatesPage(const std::u16string& uri) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  // Without the directory service the page counts as an ordinary one, and the button stays
  // visible.
  return directories && IsCorePage(directories.Get(), kSiteUpdatesPageKey, uri);
}

bool CabinetShown() {
  auto cabinet = PluginByName<YzICabinetManager>("CabinetManager");
  // Compared with S_OK exactly, because S_FALSE is a success code too and SUCCEEDED would take it
  // for an active cabinet.
  return cabinet && cabinet->IsCabinetActive() == S_OK;
}

bool MainWindowHasTabStrip() {
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  return factory && SUCCEEDED(factory->IsWidgetVisible(u"TabToolBarTop"));
}

}  // namespace

std::u16string AddressDisplayText(const std::u16string& uri) {
  if (uri.empty()) return {};
  const std::size_t scheme = uri.find(u"://");
  if (scheme == std::u16string::npos) return uri;
  // For the scheme "http", scheme is 4 and start is 7; a host of four letters puts slash at 11,
  // and the last line returns the four characters from 7.
  const std::size_t start = scheme + 3, slash = uri.find(u'/', start);
  // Takes what follows the last slash, so a file address ending in a slash gives an empty text,
  // which UpdateFromAddress treats as nothing new to show.
  if (uri.compare(0, start, u"file://") == 0 && slash != std::u16string::npos) return uri.substr(uri.rfind(u'/') + 1);
  return slash == std::u16string::npos ? std::u16string() : uri.substr(start, slash - start);
}

ComPtr<AddressButtonWidget> AddressButtonWidget::Create() { return ComPtr<AddressButtonWidget>(Make()); }

AddressButtonWidget::AddressButtonWidget() : subscriptions_(EventSubscriptions::Make()) { Subscribe(); }

// The handlers set up in Subscribe use a plain this, so they have to be removed before the members
// go.
AddressButtonWidget::~AddressButtonWidget() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

// Editing runs through two of these handlers: the click sets editing_ and asks for the field, and
// the field window's hiding clears it. The others keep the address, the hover flag and the width
// current for GetElement.
void AddressButtonWidget::Subscribe() {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"AddressButtonWidget.ButtonClicked"}, [this](const std::u16string&, YzIEvent* e) {
    if (iconHover_) return S_OK;  // the icon's own click shows the page's properties
    // Set before the rebuild is requested, since GetElement picks the "font-id" from it.
    editing_ = true;
    auto parameters = tab::MakeParameters(
        {{u"origin", kWidgetName}, {u"show-softkey", EventFlag(e, u"from-touch", false) ? u"true" : u"false"}});
    if (auto events = ServiceByName<YzIEventService>("EventService"); events && parameters)
      events->FireEvent(u"PortalField.Show", kWidgetName, parameters.Get(), false, false, nullptr);
    RequestRebuild(kWidgetName, u"MainWindow", false, true);
    return S_OK;
  });
  Listen(s, {u"YzPortalFieldWindow.OnShowWindow"}, [this](const std::u16string&, YzIEvent* e) {
    // Only a hiding window ends editing, and a hide that comes while nothing is being edited costs
    // no rebuild.
    if (EventFlag(e, u"visible", false) || !editing_) return S_OK;
    editing_ = false;
    RequestRebuild(kWidgetName, u"MainWindow", false, true);
    return S_OK;
  });
  Listen(s, {u"Browser.Changed"}, [this](const std::u16string&, YzIEvent* e) {
    const std::u16string kind = tab::EventParameter(e, u"event"), uri = tab::EventParameter(e, u"uri");
    const std::u16string shown = tab::IdOf(BrowserOf(ShownTab().Get()).Get());
    // The test for an empty id keeps a missing browser from matching an event that carries no
    // "browser-id". Changes in background tabs stop here as well.
    if (uri.empty() || shown.empty() || shown != tab::EventParameter(e, u"browser-id")) return S_OK;
    if (kind != u"SetTitle" && kind != u"SetURI" && kind != u"OnBrowseBegin" && kind != u"OnBrowseComplete" &&
        kind != u"OnSecurityStatusChanged")
      return S_OK;
    UpdateFromAddress(uri);
    // The tooltip is set directly because UpdateFromAddress may ask for no rebuild: two pages on
    // one host give the same button text, but the tooltip holds the full address.
    if (auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory"))
      factory->SetWidgetAttribute(u"AddressButtonWidget-btn", u"tooltip", Tooltip(uri).c_str());
    return S_OK;
  });
  // Entering or leaving a cabinet changes what CabinetShown answers, and so whether the button is
  // shown, though the address may be the same.
  Listen(s, {u"YzCabinetDataManager.Cabinet.Enter", u"YzCabinetDataManager.Cabinet.Exit"},
         [this](const std::u16string&, YzIEvent*) {
           RefreshFromShownTab();
           return S_OK;
         });
  Listen(s, {u"Tab.Changed", u"TabManager.Changed"}, [this](const std::u16string& name, YzIEvent* e) {
    const bool groupSwitch = name == u"TabManager.Changed" && tab::EventParameter(e, u"event") == u"SetCurrentGroup";
    // A tab announces its own new activation stamp under "tab-id"; "new-tab-id" is read first
    // for announcers that name the switch's target.
    std::u16string switched = tab::EventParameter(e, u"new-tab-id");
    if (switched.empty()) switched = tab::EventParameter(e, u"tab-id");
    // A tab switch is recognised by the "z-order" key after the change, and only when the tab
    // named is the one now shown.
    const bool tabSwitch = name == u"Tab.Changed" && tab::EventParameter(e, u"timing") == u"after" &&
                           tab::EventParameter(e, u"key") == u"z-order" && switched == tab::IdOf(ShownTab().Get());
    if (groupSwitch || tabSwitch) RefreshFromShownTab();
    return S_OK;
  });
  // Acts on the active tab's browser alone and uses no widget state, hence no captured this.
  Listen(s, {u"AddressButtonIcon.Click"}, [](const std::u16string&, YzIEvent*) {
    auto tabs = TabManager();
    ComPtr<YzITab> active;
    if (!tabs || FAILED(tabs->GetActiveTab(active.Put()))) return S_OK;
    auto empty = tab::MakeParameters({});
    if (auto browser = BrowserOf(active.Get())) browser->ExecuteCommand(u"Property", empty.Get(), nullptr);
    return S_OK;
  });
  // Moves count as hovering too, so the flag is right even if the enter event was missed. While it
  // is set, the button's click handler does nothing.
  Listen(s, {u"AddressButtonIcon.MouseEnter", u"AddressButtonIcon.MouseMove", u"AddressButtonIcon.MouseLeave"},
         [this](const std::u16string& name, YzIEvent*) {
           iconHover_ = name != u"AddressButtonIcon.MouseLeave";
           return S_OK;
         });
  Listen(s, {u"PortalFieldWidget.OnSize"}, [this](const std::u16string&, YzIEvent* e) {
    // The event carries the width as decimal text; GetElement derives both the button's size and
    // the room for its text from it.
    width_ = int(tab::ParseDecimal(tab::EventParameter(e, u"width")));
    RequestRebuild(kWidgetName, u"", true, true);
    return S_OK;
  });
}

void AddressButtonWidget::RefreshFromShownTab() {
  // With no shown tab the last address, lock and visibility stay as they are.
  if (auto shown = ShownTab()) UpdateFromAddress(tab::TabText(shown.Get(), u"uri"));
}

void AddressButtonWidget::UpdateFromAddress(const std::u16string& uri) {
  const std::u16string text = AddressDisplayText(uri);
  // An empty display text keeps the former one, so the button doesn't go blank for an address
  // without a host part.
  const bool textChanged = !text.empty() && text != addressText_;
  if (textChanged) addressText_ = text;
  const bool wasShown = buttonShown_;
  buttonShown_ = !(IsSiteUpdatesPage(uri) || IsLocalHdescPage(uri)) && !CabinetShown();
  // The security status comes from the shown tab's browser and not from uri, so callers have to
  // pass the address of the shown page.
  const std::u16string status = tab::BrowserText(BrowserOf(ShownTab().Get()).Get(), u"security-status");
  const int secure = status == u"SSL" || status == u"EVSSL" ? 1 : 0;
  // The two branches exclude each other, so one call asks for one rebuild at most even if lock,
  // text and visibility change together. The new values are stored first, because the rebuild
  // reads them.
  if (secure != secure_) {
    secure_ = secure;
    RequestRebuild(kWidgetName, u"", true, true);
  } else if (wasShown != buttonShown_ || textChanged) {
    RequestRebuild(kWidgetName, u"", true, true);
  }
}

std::u16string AddressButtonWidget::Tooltip(const std::u16string& uri) const {
  std::u16string tip = TranslateText(u"クリックでアドレスを編集", "AddressButtonWidget", 103);
  // The address goes on a second line below the hint; without one the hint stands alone.
  if (!uri.empty()) tip += u"\n" + uri;
  return tip;
}

STDMETHODIMP AddressButtonWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  // Both are needed before any building starts; if either is missing the caller gets E_FAIL and a
  // null document.
  if (!PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory") || !TabManager()) return E_FAIL;
  auto made = NewWidgetDocument();
  ComPtr<YzIXmlElement> root;
  if (!made || FAILED(made->GetRoot(root.Put())) || !root) return E_FAIL;
  root->SetText(attribute::kTag, u"widget");
  root->SetText(attribute::kId, kWidgetName);
  root->SetText(attribute::kClass, u"ToolBar");
  auto button = AppendChild(made.Get(), root.Get());
  if (button) {
    button->SetText(attribute::kTag, u"widget");
    button->SetText(attribute::kId, u"AddressButtonWidget-btn");
    button->SetText(attribute::kType, u"XmlWidget");
    // When the button is hidden the element still gets its id, type and sizes, but no factory,
    // text or events, so it keeps its width in the bar.
    if (buttonShown_) {
      button->SetText(attribute::kFactoryId, u"AddressButton");
      button->SetText(attribute::kTooltip, Tooltip(tab::TabText(ShownTab().Get(), u"uri")).c_str());
      button->SetInt(attribute::kTooltipTime, 0);
      button->SetText(attribute::kText, addressText_.c_str());
      button->SetTextByName(u"font-id", editing_ ? u",0,0xe8a544," : u",0,0x606060,");
      button->SetBool(attribute::kEventRelay, true);
      // The icon appears only for the SSL and EVSSL states, the same condition that narrows the
      // text below.
      button->SetBool(attribute::kIconVisible, secure_ == 1);
      // Without the tab strip the button still shows the address, but gets neither the click nor
      // the menu event.
      if (MainWindowHasTabStrip()) {
        button->SetText(attribute::kButtonClick, u"AddressButtonWidget.ButtonClicked");
        button->SetText(attribute::kOnRMouseUp, u"XmlWidget.MenuOpen({'menu-id':'panel-view-menu'})");
      }
    }
    // At the initial width of 305 the text may take 295; with the icon visible a further 23 are
    // held back, leaving 272.
    button->SetSizeByName(u"addresstext-maxsize", secure_ != 0 ? width_ - 10 - 23 : width_ - 10, 20);
    button->SetSizeByName(u"size", width_, 20);
  }
  *document = made.Detach();
  return S_OK;
}

// Answers its two interfaces and nothing else; registers nothing and follows no event.
class AddressManager final : public tw::ComObject<AddressManager, YzIAddressManager, YzIPlugin> {
 public:
  STDMETHODIMP GetGUID(YzIString** guid) override {
    if (!guid) return E_POINTER;
    *guid = YziString::FromChars(u"{2E9AD688-BE82-4758-90B6-954F105C9E76}");
    // A null string is reported as lack of memory; otherwise the caller receives the string's
    // reference.
    return *guid ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP GetVersion(YzIString** version) override {
    if (!version) return E_POINTER;
    *version = YziString::FromChars(u"3.0.0");
    return *version ? S_OK : E_OUTOFMEMORY;
  }
};

}  // namespace toolbar

IUnknown* CreateAddressButtonWidget() {
  auto widget = toolbar::AddressButtonWidget::Create();
  // The plug-in holds the widget under the name it is listed with, and Detach passes the plug-in's
  // own reference to the caller.
  return static_cast<YzIPlugin*>(
      toolbar::WidgetPlugin::Create(u"{6A644A8D-31EA-47DA-B890-2E3C0D031952}",
                                    {{u"AddressButtonWidget", ComPtr<YzIWidget>(widget.Get())}})
          .Detach());
}

IUnknown* CreateAddressManager() {
  // AddressManager has two bases that each derive from IUnknown, so the cast to YzIPlugin is
  // needed to settle which one is returned.
  return static_cast<YzIPlugin*>(tw::ComRef<toolbar::AddressManager>(toolbar::AddressManager::Make()).Detach());
}
