/*
 * Builds the elements of the bar on request and keeps the control behind its icon area hosted from
 * the client becoming visible until it has closed. The plug-in object registers one builder under
 * the bar's id, sets the tab menu and passes client events on to the icon bar control. The
 * builder's event handlers only store state, the hosted widget id and the active flag, which the
 * next BuildElement reads. A group switch comes in as an event, is parsed to a number, posted as a
 * task and ends in SelectGroup, which asks for the browser area and the bar to be updated.
 */
#include "CabinetBarWidget.h"

#include <cwctype>
#include <limits>

#include "CabinetManager.h"
#include "HostedControlWindow.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/FunctionTask.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextFiles.h"
#include "core_library/TextTranslation.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace cabinet {
namespace {

constexpr char16_t kBarId[] = u"CabinetBarWidget";
constexpr char16_t kIconBar[] = u"CabinetIconBarControl";

ComPtr<YzIControl> IconBarControl() { return PluginByName<YzIControl>("CabinetIconBarControl"); }

// Adopt takes over the reference of the new listener without adding one. The listener answers S_OK
// whatever the handler did, so a handler cannot report a failure to the sender.
ComPtr<YzIEventListener> Listener(std::function<void(YzIEvent*)> handler) {
  return ComPtr<YzIEventListener>::Adopt(MakeEventListener([handler = std::move(handler)](LPCWSTR, YzIEvent* event) {
    handler(event);
    return S_OK;
  }));
}

HRESULT HandOut(YzIString** out, const char16_t* text) {
  if (!out) return E_POINTER;
  *out = YziString::FromChars(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The end marker is given as the insertion place, so children stand in the order of the calls.
// Returns null when the element cannot be created; callers test for that before setting
// attributes.
ComPtr<YzIXmlElement> AddChild(YzIXmlDocument* document, YzIXmlElement* parent) {
  ComPtr<YzIXmlElement> end, child;
  document->GetEndMarker(end.Put());
  if (FAILED(document->CreateElement(parent, end.Get(), child.Put()))) child.Reset();
  return child;
}

// A button of the bar that opens its popup under itself.
void SetMenuButton(YzIXmlElement* button, const char16_t* id, const char16_t* text, const std::u16string& menuId) {
  button->SetTextByName(u"@tagname", u"widget");
  button->SetTextByName(u"id", id);
  button->SetTextByName(u"type", u"XmlWidget");
  button->SetTextByName(u"factory-id", u"BookmarkBarFolderTextButton");
  button->SetTextByName(u"class", u"BookmarkButton");
  button->SetBoolByName(u"pseudo-class-relay", true);
  // The id is wrapped in a string so that its text is compared, not the two pointers. Only this
  // button gets an icon.
  if (std::u16string(id) == u"CabinetBookmarkButton") {
    button->SetTextByName(u"icon-src-id", u"skin://widget/toolbar/BookmarkBar/BookmarkbarFolder.png");
    button->SetSizeByName(u"icon-size", 12, 12);
    // The button's template shows its icon only when told to.
    button->SetBoolByName(u"icon-visible", true);
  }
  button->SetRectByName(u"margin-rect", 0, 3, 0, 0);
  button->SetTextByName(u"text", TranslateText(text, "CabinetBarWidget", 0));
  // The button is both owner and hold of its menu, so its id goes in twice. The ids are put
  // between single quotes without escaping and so must not contain a quote themselves.
  const std::u16string command = u"XmlWidget.MenuOpen({'menu-id':'" + menuId + u"', 'menu-owner-id':'" + id +
                                 u"', 'menu-hold-id':'" + id + u"', 'menu-toggle':'true'})";
  button->SetTextByName(u"mouse-down", command.c_str());
}

// Stops with E_FAIL at the first child that cannot be created and leaves what was made so far in
// the element; the next BuildElement clears it away.
HRESULT BuildBar(YzIXmlDocument* document, YzIXmlElement* bar, bool active, const std::u16string& iconBarId) {
  bar->SetTextByName(u"@tagname", u"widget");
  bar->SetTextByName(u"id", kBarId);
  bar->SetTextByName(u"class", active ? u"CabinetBar" : u"CabinetBarInactive");
  bar->SetSizeByName(u"weight", 1, 0);
  bar->SetTextByName(u"nctype", u"caption");
  ComPtr<YzIXmlElement> icons = AddChild(document, bar);
  if (!icons) return E_FAIL;
  icons->SetTextByName(u"@tagname", u"widget");
  icons->SetTextByName(u"id", kIconBar);
  icons->SetTextByName(u"class", kIconBar);
  icons->SetTextByName(u"type", u"WindowWidget");
  // The id is empty until OnClientVisible has hosted the control. It is copied into the element
  // here, so a bar built before that needs another build to refer to the hosted window.
  icons->SetTextByName(u"widget-id", iconBarId.c_str());
  icons->SetSizeByName(u"min-size", -1, 24);
  icons->SetRectByName(u"margin-rect", 0, 0, 0, 0);
  icons->SetTextByName(u"nctype", u"caption");
  icons->SetSizeByName(u"weight", 1, 0);
  ComPtr<YzIXmlElement> right = AddChild(document, bar);
  if (!right) return E_FAIL;
  right->SetTextByName(u"@tagname", u"layout");
  right->SetTextByName(u"id", u"CabinetBarRight");
  right->SetSizeByName(u"weight", 0, 0);
  right->SetTextByName(u"nctype", u"client");
  right->SetRectByName(u"margin-rect", 0, 0, 10, 0);
  ComPtr<YzIXmlElement> archives = AddChild(document, right.Get());
  if (!archives) return E_FAIL;
  SetMenuButton(archives.Get(), u"CabinetRecentArchivesButton", u"閉じたお気にタブ", kRecentArchivesMenuId);
  ComPtr<YzIXmlElement> bookmarks = AddChild(document, right.Get());
  if (!bookmarks) return E_FAIL;
  SetMenuButton(bookmarks.Get(), u"CabinetBookmarkButton", u"ブックマーク", kBookmarksMenuId);
  return S_OK;
}

// Number 3 asks the tab manager for group 2. The 0 that ParseGroupIndex gives for unusable text is
// turned away here, as is a number past the last group when GetGroup fails.
void SelectGroup(int number) {
  auto tabs = PluginByName<YzITabManager>("TabManager");
  ComPtr<YzITabGroup> group;
  // The icon bar counts its groups from 1.
  if (!tabs || number < 1 || FAILED(tabs->GetGroup(number - 1, group.Put())) || !group) return;
  tabs->SetCurrentGroup(group.Get());
  // Fired after the switch, so that what is rebuilt in answer finds the new group as the current
  // one. Passing false asks for an ordinary update, not an immediate one.
  FireXmlWidgetUpdate(u"BrowserAreaWidget", u"MainWindow", false);
  FireXmlWidgetUpdate(kBarId, u"MainWindow", false);
}

}  // namespace

// --- the builder ---

CabinetBarBuilder::CabinetBarBuilder() : subscriptions_(EventSubscriptions::Make()) {
  if (!subscriptions_) return;
  subscriptions_->Add(u"Client.Visible", Listener([this](YzIEvent*) { OnClientVisible(); }).Get(), 1);
  subscriptions_->Add(u"Client.Closing", Listener([this](YzIEvent* event) { OnClientClosing(event); }).Get(), 1);
  subscriptions_->Add(u"MainWindow.ActiveChanged", Listener([this](YzIEvent* event) {
                        // Any text but "true" counts as inactive. The flag is only stored; it
                        // shows in the bar's class at the next build.
                        active_ = tab::EventParameter(event, u"active") == u"true";
                      }).Get(),
                      1);
}

CabinetBarBuilder::~CabinetBarBuilder() {
  // The listeners hold a bare pointer to the builder, so they have to go before it does.
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP CabinetBarBuilder::BuildElement(YzIXmlElement* element, INT) {
  if (!element) return E_INVALIDARG;
  INT count = 0;
  if (FAILED(element->GetChildCount(&count))) count = 0;
  ComPtr<YzIXmlDocument> document;
  if (FAILED(element->GetDocument(document.Put())) || !document) return E_FAIL;
  // Takes child 0 each time, because a removal moves the others down: of A, B and C, an index that
  // advanced would skip B. The count is fixed beforehand and a failure ends the loop, so it cannot
  // run on forever.
  for (INT i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> first;
    if (FAILED(element->GetChild(0, first.Put())) || !first || FAILED(document->RemoveElement(first.Get()))) break;
  }
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  if (!factory) return E_FAIL;
  // A hidden bar stays empty.
  if (factory->IsWidgetVisible(kBarId) != S_OK) return S_OK;
  return BuildBar(document.Get(), element, active_, iconBarId_);
}

STDMETHODIMP CabinetBarBuilder::GetElement(YzIXmlDocument** document) { return document ? E_NOTIMPL : E_POINTER; }

STDMETHODIMP CabinetBarBuilder::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}

void CabinetBarBuilder::OnClientVisible() {
  // A stored id means the control is already hosted, so a repeated event does nothing. If hosting
  // yields an empty id, the next event tries again.
  if (!iconBarId_.empty()) return;
  if (auto control = IconBarControl()) iconBarId_ = HostControlWindow(control.Get(), GetWidgetHwnd(u"MainWindow"));
}

void CabinetBarBuilder::OnClientClosing(YzIEvent* event) {
  // Before, the close may still be cancelled.
  if (tab::EventParameter(event, u"timing") != u"after" || iconBarId_.empty()) return;
  // The control's window is destroyed only once its host has let go of it. The id is forgotten in
  // either case, which lets a later "Client.Visible" host the control anew.
  if (UnhostControlWindow(iconBarId_))
    if (auto control = IconBarControl()) control->DestroyControlWindow();
  iconBarId_.clear();
}

// --- the plug-in ---

CabinetBarWidget::CabinetBarWidget() {
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService")) {
    ComPtr<CabinetBarBuilder> builder = CabinetBarBuilder::Make();
    if (builder) widgets->Register(kBarId, static_cast<YzIWidget*>(builder.Get()));
  }
  // RegisterTabMenu uses its services without testing them, so it may run only after this check.
  // When one is missing, the event subscriptions are left out too, while the builder registered
  // above remains.
  if (!ServiceByName<YzIWidgetService>("WidgetService") || !ServiceByName<YzIGraphicResourceService>("GraphicResourceService") ||
      !PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup") || !ServiceByName<YzIXmlService>("XmlService"))
    return;
  RegisterTabMenu();
  subscriptions_ = EventSubscriptions::Make();
  if (subscriptions_) Subscribe();
}

CabinetBarWidget::~CabinetBarWidget() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

void CabinetBarWidget::RegisterTabMenu() {
  // The icon bar's menu of a tab icon.
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  StringPtr path;
  // A path that cannot be resolved leads to an empty text, and a document that cannot be created
  // to a null menu source; neither stops the plug-in from starting.
  if (FAILED(resources->GetResourcePath(u"menu://toolbar/TabBar/TabPopupMenu.xml", path.Put(), 0))) path.Reset();
  const std::u16string text = path ? ReadUtf8TextFile(tab::TextOf(path.Get()).c_str()) : std::u16string();
  ComPtr<YzIXmlDocument> document;
  if (FAILED(xml->CreateDocument(text.c_str(), document.Put()))) document.Reset();
  popup->SetMenuSource(u"tab-menu", document.Get());
}

void CabinetBarWidget::Subscribe() {
  // These handlers capture nothing and look the control up at each event, so the subscriptions
  // keep no reference to it.
  subscriptions_->Add(u"Client.Loaded", Listener([](YzIEvent*) {
                        if (auto control = IconBarControl()) control->NotifyLoaded();
                      }).Get(),
                      0);
  subscriptions_->Add(u"Client.Finalize", Listener([](YzIEvent*) {
                        if (auto control = IconBarControl()) control->NotifyFinalize();
                      }).Get(),
                      0);
  subscriptions_->Add(u"CabinetBar.SetCurrentTabGroup", Listener([](YzIEvent* event) {
                        auto tasks = ServiceByName<YzITaskService>("TaskService");
                        if (!tasks) return;
                        const int number = ParseGroupIndex(tab::EventParameter(event, u"group-index"));
                        // The switch runs as a task, outside the handling of the event that asked
                        // for it. The number is read from the event first and captured by value,
                        // so the task does not need the event.
                        auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make([number] { SelectGroup(number); }).Detach());
                        if (task) tasks->PostTask(task.Get(), u"CabinetBar.SetCurrentTabGroup", 0);
                      }).Get(),
                      0);
}

// " 12abc" gives 12 and "-3" gives -3; a sign followed by no digit gives 0.
int CabinetBarWidget::ParseGroupIndex(const std::u16string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::iswspace(wint_t(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  long long value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    // Lets 2147483648 through, one more than the largest int, because "-2147483648" is valid and
    // its sign is applied only later. Stopping here also keeps the next multiplication by ten well
    // within 64 bits.
    if (value > (long long)std::numeric_limits<int>::max() + 1) return 0;
  }
  if (negative) value = -value;
  // Catches what the loop had to let through: 2147483648 without a minus sign.
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return 0;
  return int(value);
}

STDMETHODIMP CabinetBarWidget::GetGUID(YzIString** guid) { return HandOut(guid, u"{9C82C485-2E07-4C9D-AB9D-7357FBB17631}"); }

STDMETHODIMP CabinetBarWidget::GetVersion(YzIString** version) { return HandOut(version, u"3.0.0"); }

}  // namespace cabinet

IUnknown* CreateCabinetBarWidget() {
  // Detach gives the object's reference to the caller, who has to release it.
  return static_cast<YzIPlugin*>(cabinet::CabinetBarWidget::Make().Detach());
}
