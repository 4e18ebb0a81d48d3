/*
 * Builds the tool bar's bookmark button as an XML document and answers the events around it. A
 * click is turned into a "BookmarkStatusItem.OpenBookmarkDialog" event, which this same class
 * listens to, so clicks and requests raised elsewhere end in one handler. That handler gathers
 * title, address and screen position and fires "OpenBookmarkDialog" for the dialog. Separately,
 * tab, history and bookmark events recompute whether the shown page is bookmarked and ask for a
 * rebuild when the answer flips. GetElement draws only from the two stored flags, so they have to
 * be set before a rebuild is requested.
 */
#include "ActionBarWidget.h"

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIEventService.h"
#include "platform/utf16.h"

namespace toolbar {
namespace {

// GetElement, DialogAnchor and OnButtonClicked find the button by this one id; all three have to
// agree on it.
constexpr char16_t kButtonId[] = u"ActionBar-AddBookmark";

// Shared by every action bar: a bookmark-dialog request is being handled.
bool g_dialogRequestPending = false;

const char16_t* ButtonClass(bool bookmarked, bool active) {
  if (bookmarked) return active ? u"AddBookmarkButton-Glow" : u"AddBookmarkButton-Glow-D";
  return active ? u"AddBookmarkButton" : u"AddBookmarkButton-D";
}

// The button's place on the screen: the middle of its bottom edge and that edge.
POINT DialogAnchor() {
  // For a button from 100 to 132 across with its bottom at 60, the anchor before the screen offset
  // is x 116, y 65.
  RECT button{};
  GetMainWindowWidgetRect(kButtonId, &button);
  HWND main = GetWidgetHwnd(u"MainWindow");
  POINT topLeft{button.left, button.top}, bottomRight{button.right, button.bottom};
  // The second corner is converted only if the first was, so both stay in the same coordinates
  // when the window handle is invalid.
  if (ClientToScreen(main, &topLeft)) ClientToScreen(main, &bottomRight);
  return POINT{(topLeft.x + bottomRight.x) / 2, bottomRight.y + 5};
}

}  // namespace

ComPtr<ActionBarWidget> ActionBarWidget::Create() { return ComPtr<ActionBarWidget>(Make()); }

// The handlers capture a plain this and hold no reference, so they must not outlive the object;
// the destructor removes them.
ActionBarWidget::ActionBarWidget() : subscriptions_(EventSubscriptions::Make()) {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"ActionBar.ButtonClicked"}, [this](const std::u16string&, YzIEvent* e) { return OnButtonClicked(e); });
  Listen(s, {u"BookmarkStatusItem.OpenBookmarkDialog"},
         [this](const std::u16string&, YzIEvent* e) { return OnOpenBookmarkDialog(e); });
  Listen(s, {u"TabGroup.Changed", u"TabManager.Changed", u"NavigationHistory.Changed", u"BookmarkManagerV3.Update"},
         [this](const std::u16string& name, YzIEvent* e) { return OnModelChanged(name, e); });
  // Only stores the state. GetElement reads it the next time the document is built, for both the
  // button's class and its click event.
  Listen(s, {u"MainWindow.ActiveChanged"}, [this](const std::u16string&, YzIEvent* e) {
    windowActive_ = EventFlag(e, u"active", false);
    return S_OK;
  });
}

ActionBarWidget::~ActionBarWidget() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

STDMETHODIMP ActionBarWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  // The out pointer is already null here, so a failure below leaves the caller with null and not a
  // half-built document.
  auto made = NewWidgetDocument();
  ComPtr<YzIXmlElement> root;
  if (!made || FAILED(made->GetRoot(root.Put())) || !root) return E_FAIL;
  root->SetText(attribute::kId, u"ActionBar");
  // If the child can't be added, the bar is still delivered, just without its button.
  if (auto button = AppendChild(made.Get(), root.Get())) {
    button->SetText(attribute::kTag, u"item");
    button->SetText(attribute::kId, kButtonId);
    button->SetText(attribute::kClass, ButtonClass(pageBookmarked_, windowActive_));
    button->SetText(attribute::kTooltip, TranslateText(u"ブックマークに追加", "ActionBarWidget", 385));
    // An inactive window's button raises nothing.
    if (windowActive_) button->SetText(attribute::kOnMouseDown, u"ActionBar.ButtonClicked");
  }
  *document = made.Detach();
  return S_OK;
}

HRESULT ActionBarWidget::OnButtonClicked(YzIEvent* event) {
  // Other buttons' clicks under the same event name end here with S_OK.
  if (tab::EventParameter(event, u"id") != kButtonId) return S_OK;
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  // An event without parameters still opens the dialog: an empty set is made to carry the tab's
  // values.
  if (!parameters) parameters = tab::MakeParameters({});
  if (!parameters) return S_OK;
  ComPtr<YzITab> active;
  // With no active tab the request goes out without these "tab-id" and "comment" values, and
  // OnOpenBookmarkDialog then uses the title and address in the event.
  if (auto tabs = TabManager(); tabs && SUCCEEDED(tabs->GetActiveTab(active.Put())) && active) {
    parameters->SetValue(u"tab-id", tab::IdOf(active.Get()).c_str());
    parameters->SetValue(u"comment", tab::BrowserText(BrowserOf(active.Get()).Get(), u"description").c_str());
  }
  tab::FireNow(u"BookmarkStatusItem.OpenBookmarkDialog", parameters.Get());
  return S_OK;
}

HRESULT ActionBarWidget::OnOpenBookmarkDialog(YzIEvent* event) {
  std::u16string title = tab::EventParameter(event, u"title"), uri = tab::EventParameter(event, u"uri");
  const std::u16string comment = tab::EventParameter(event, u"comment"), tabId = tab::EventParameter(event, u"tab-id");
  const bool fileOrganiser = EventFlag(event, u"ombrixfs-dialog", true);
  // A tab id outranks the event's own title and address, which are overwritten; the comment is
  // kept. An id that matches no tab fails the request instead of falling back to the event's
  // texts.
  if (!tabId.empty()) {
    auto tabs = TabManager();
    ComPtr<YzITab> found;
    if (!tabs || FAILED(tabs->FindTab(tabId.c_str(), found.Put())) || !found) return E_FAIL;
    // A tab without a browser supplies the title and address from its own properties.
    if (auto browser = BrowserOf(found.Get())) {
      title = tab::BrowserText(browser.Get(), u"title");
      uri = tab::BrowserText(browser.Get(), u"uri");
    } else {
      title = tab::TabText(found.Get(), u"title");
      uri = tab::TabText(found.Get(), u"uri");
    }
  }
  const POINT anchor = DialogAnchor();
  auto request = tab::MakeParameters({{u"title", title},
                                      {u"uri", uri},
                                      {u"comment", comment},
                                      {u"position-x", tw::WideFormat(u"%d", int(anchor.x))},
                                      {u"position-y", tw::WideFormat(u"%d", int(anchor.y))},
                                      {u"position-align", u"top-center"},
                                      {u"ombrixfs-dialog", fileOrganiser ? u"true" : u"false"}});
  // Checked before the pending flag is set, so this return can't leave the flag behind.
  if (!request) return E_FAIL;
  // A second request while the first dialog is up is dropped.
  if (g_dialogRequestPending) return S_OK;
  g_dialogRequestPending = true;
  // Fetched only to make sure the plug-in exists; the dialog itself is reached through the event,
  // and the reference is dropped before firing.
  auto dialog = PluginByName<IUnknown>("BookmarkDialog");
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!dialog || !events) {
    // Each way out after the flag is set has to clear it, or all later requests would be dropped.
    g_dialogRequestPending = false;
    return E_FAIL;
  }
  dialog.Reset();
  events->FireEventNow(u"OpenBookmarkDialog", request.Get(), nullptr);
  g_dialogRequestPending = false;
  return S_OK;
}

HRESULT ActionBarWidget::OnModelChanged(const std::u16string& name, YzIEvent* event) {
  const std::u16string timing = tab::EventParameter(event, u"timing"), kind = tab::EventParameter(event, u"event");
  // History changes count whatever they carry, while the other three events count only for one
  // kind each, so the bookmark search isn't run for unrelated changes.
  const bool concerns = name == u"NavigationHistory.Changed" || (name == u"TabGroup.Changed" && kind == u"PreSetActiveTab") ||
                        (name == u"TabManager.Changed" && kind == u"SetCurrentGroup" && timing == u"after") ||
                        (name == u"BookmarkManagerV3.Update" && tab::EventParameter(event, u"type") == u"commit");
  if (!concerns) return S_OK;
  auto tab = CurrentTab();
  if (!tab) return S_OK;
  auto bookmarks = PluginByName<YzIBookmarkManagerV3>("BookmarkManagerV3");
  if (!bookmarks) return S_OK;
  ComPtr<YzIStringArray> ids;
  UINT count = 0;
  // A tab that has no address yet (a new one, the first at a first start) shows no bookmark: every
  // folder's address is empty, and the store's search would find the folders.
  const std::u16string uri = tab::TabText(tab.Get(), u"uri");
  // The order matters: ids is filled by the search and count by GetCount, so each is read only
  // after its call succeeded. A failed search counts as not bookmarked.
  const bool bookmarked = !uri.empty() && SUCCEEDED(bookmarks->FindItemsByProperty(u"uri", uri.c_str(), ids.Put())) &&
                          ids && SUCCEEDED(ids->GetCount(&count)) && count > 0;
  // Going from one bookmarked page to another changes nothing on the button and costs no rebuild.
  if (bookmarked == pageBookmarked_) return S_OK;
  pageBookmarked_ = bookmarked;
  RequestRebuild(u"ActionBarWidget", u"MainWindow", false, false);
  return S_OK;
}

}  // namespace toolbar

IUnknown* CreateActionBarWidget() {
  auto widget = toolbar::ActionBarWidget::Create();
  // Detach hands the plug-in's reference to the caller, who has to release it.
  return static_cast<YzIPlugin*>(
      toolbar::WidgetPlugin::Create(u"{2FC7DC62-885F-4B25-BD72-022649420729}",
                                    {{u"ActionBarWidget", ComPtr<YzIWidget>(widget.Get())}})
          .Detach());
}
