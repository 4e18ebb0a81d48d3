/*
 * Draws the refresh/stop button and keeps it in step with the page in the shown tab. Browser and
 * tab events lead to RebuildWhenChanged, which compares the live loading state with busy_ and
 * requests a rebuild only when they differ. GetElement then reads the state again, stores it in
 * busy_ and builds the markup from it, so busy_ stands for what was last drawn.
 */
#include "RefreshStopButton.h"

#include "TabModelSupport.h"
#include "core_library/TextTranslation.h"

namespace toolbar {
namespace {

constexpr char16_t kWidgetName[] = u"RefreshStopButtonWidget";

bool ShownPageBusy() { return BrowserFlag(BrowserOf(ShownTab().Get()).Get(), u"__busy"); }

// The "-D" names are for an inactive window: active false with busy true gives
// "RefreshStopButton-Stop-D".
const char16_t* ClassOf(bool active, bool busy) {
  if (active) return busy ? u"RefreshStopButton-Stop" : u"RefreshStopButton-Refresh";
  return busy ? u"RefreshStopButton-Stop-D" : u"RefreshStopButton-Refresh-D";
}

}  // namespace

ComPtr<RefreshStopButtonWidget> RefreshStopButtonWidget::Create() { return ComPtr<RefreshStopButtonWidget>(Make()); }

RefreshStopButtonWidget::RefreshStopButtonWidget() : subscriptions_(EventSubscriptions::Make()) {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"_eventV2.BrowserEvent"}, [this](const std::u16string&, YzIEvent* event) {
    // Background tabs load without switching the button.
    const std::u16string shown = tab::BrowserText(BrowserOf(ShownTab().Get()).Get(), u"browser-id");
    if (shown == tab::EventParameter(event, u"browser-id")) RebuildWhenChanged();
    return S_OK;
  });
  Listen(s, {u"TabGroup.Changed", u"TabManager.Changed"}, [this](const std::u16string& name, YzIEvent* event) {
    const std::u16string kind = tab::EventParameter(event, u"event");
    if ((name == u"TabGroup.Changed" && kind == u"PreSetActiveTab") ||
        (name == u"TabManager.Changed" && kind == u"SetCurrentGroup" &&
         tab::EventParameter(event, u"timing") == u"after"))
      RebuildWhenChanged();
    return S_OK;
  });
  Listen(s, {u"MainWindow.ActiveChanged"}, [this](const std::u16string&, YzIEvent* event) {
    windowActive_ = EventFlag(event, u"active", false);
    return S_OK;
  });
}

RefreshStopButtonWidget::~RefreshStopButtonWidget() {
  // The listeners capture a raw this, so they must be gone before the members they use are
  // destroyed.
  if (subscriptions_) subscriptions_->RemoveAll();
}

void RefreshStopButtonWidget::RebuildWhenChanged() {
  // busy_ is not updated here, since only GetElement knows which state was really drawn.
  if (ShownPageBusy() != busy_) RequestRebuild(kWidgetName, u"", false, false);
}

STDMETHODIMP RefreshStopButtonWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  // One reading serves both the class and the action, so the two cannot disagree within a
  // document.
  busy_ = ShownPageBusy();
  auto made = NewWidgetDocument();
  ComPtr<YzIXmlElement> root;
  if (!made || FAILED(made->GetRoot(root.Put())) || !root) return E_FAIL;
  root->SetText(attribute::kId, u"RefreshStopButton");
  if (auto item = AppendChild(made.Get(), root.Get())) {
    item->SetText(attribute::kTag, u"item");
    item->SetText(attribute::kId, u"RefreshStopButton-Btn");
    item->SetText(attribute::kClass, ClassOf(windowActive_, busy_));
    item->SetText(attribute::kTooltip, TranslateText(u"更新/中止", "RefreshStopButton", 0));
    // An inactive window's button gets no mouse-down action at all, to match its "-D" class.
    if (windowActive_)
      item->SetText(attribute::kOnMouseDown, busy_ ? u"action({'action':'Stop'})" : u"action({'action':'Refresh'})");
  }
  *document = made.Detach();
  return S_OK;
}

}  // namespace toolbar

IUnknown* CreateRefreshStopButton() {
  auto widget = toolbar::RefreshStopButtonWidget::Create();
  // Detach gives up the local reference, so the caller receives one it has to release.
  return static_cast<YzIPlugin*>(
      toolbar::WidgetPlugin::Create(u"{D8A334F6-08F6-4DDC-B446-1C1804488817}",
                                    {{u"RefreshStopButtonWidget", ComPtr<YzIWidget>(widget.Get())}})
          .Detach());
}
