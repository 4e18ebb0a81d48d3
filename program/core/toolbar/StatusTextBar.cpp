/*
 * Takes status texts from an event and sends each new one to one of two places: the status bar's
 * widget while that bar is visible, otherwise the floating chip, made at first need. The last raw
 * text is kept, so repeats are dropped and a newly built widget document starts with the current
 * text. Listeners on tab, visibility and resize events clear or move the chip, and are removed
 * before the widget goes.
 */
#include "StatusTextBar.h"

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIEventService.h"

namespace toolbar {

std::u16string FilterStatusText(const std::u16string& text) {
  if (text.empty()) return text;
  if (text == TranslateText(u"完了", "StatusMessageWindow", 0) || text == u"complete" ||
      text == TranslateText(u"ページが表示されました", "StatusMessageWindow", 0))
    return {};
  std::u16string shown = text;
  if (shown.rfind(u"http://", 0) == 0) shown.erase(0, 7);
  if (!shown.empty() && shown.back() == u'/') shown.pop_back();
  return shown;
}

ComPtr<StatusTextBarWidget> StatusTextBarWidget::Create() { return ComPtr<StatusTextBarWidget>(Make()); }

StatusTextBarWidget::StatusTextBarWidget() : subscriptions_(EventSubscriptions::Make()) {
  EventSubscriptions* s = subscriptions_.Get();
  Listen(s, {u"StatusTextBarWidget.SetText"}, [this](const std::u16string&, YzIEvent* e) { return OnSetText(e); });
  Listen(s, {u"TabGroup.Changed"}, [this](const std::u16string&, YzIEvent* e) {
    if (tab::EventParameter(e, u"timing") != u"after" || tab::EventParameter(e, u"event") != u"SetActiveTab") return S_OK;
    // The new tab's page has said nothing yet: both places go empty.
    if (auto events = ServiceByName<YzIEventService>("EventService"))
      if (auto empty = tab::MakeParameters({}))
        events->FireEvent(u"StatusTextBarWidget.SetText", u"", empty.Get(), false, false, nullptr);
    ClearChip();
    return S_OK;
  });
  // Once the bar's line is visible, the chip would show the text a second time, so it goes.
  Listen(s, {u"Client.Widget.Changed"}, [this](const std::u16string&, YzIEvent* e) {
    if (tab::EventParameter(e, u"event") == u"Client.Widget.Changed.Visible" &&
        tab::EventParameter(e, u"timing") == u"after" && tab::EventParameter(e, u"widget-id") == u"StatusBarLine" &&
        EventFlag(e, u"visible", false))
      ClearChip();
    return S_OK;
  });
  // The chip is a window of its own and does not follow the main window's layout by itself.
  Listen(s, {u"XmlWidget.ResizeChildren"}, [this](const std::u16string&, YzIEvent* e) {
    if (chip_ && tab::EventParameter(e, u"timing") == u"after" && tab::EventParameter(e, u"id") == u"MainWindow")
      chip_->UpdateWindowPos();
    return S_OK;
  });
}

StatusTextBarWidget::~StatusTextBarWidget() {
  if (subscriptions_) subscriptions_->RemoveAll();
}

// The empty text alone would fade the chip out; the hide command takes it away at once. text_ is
// not changed here.
void StatusTextBarWidget::ClearChip() {
  if (!chip_) return;
  chip_->SetText(u"");
  chip_->SetShowCommand(SW_HIDE);
}

HRESULT StatusTextBarWidget::OnSetText(YzIEvent* event) {
  const std::u16string text = tab::EventParameter(event, u"text");
  if (text == text_) return S_OK;
  text_ = text;
  auto factory = PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory");
  const bool barShown = factory && factory->IsWidgetVisible(u"StatusBarLine") == S_OK;
  if (!barShown) {
    // If the window can't be created the chip object still stays, and its SetText returns without
    // effect.
    if (!chip_) {
      chip_ = StatusMessageWindow::Make();
      if (chip_) chip_->CreateChip();
    }
    if (chip_) chip_->SetText(text);
    return S_OK;
  }
  // The event's own parameters are passed on with the target added; a dictionary with just the
  // text stands in when the event has none.
  ComPtr<YzIStringDictionary> parameters;
  if (event) event->GetParameters(parameters.Put());
  if (!parameters) parameters = tab::MakeParameters({{u"text", text}});
  if (parameters) {
    parameters->SetValue(u"target-id", u"StatusTextBarWidget");
    tab::FireNow(u"XmlWidget.Update", parameters.Get());
  }
  // A chip left over from the time without the bar fades out.
  if (chip_) chip_->SetText(u"");
  return S_OK;
}

// The output is null on every failure after the pointer check. A missing body is no failure: the
// widget then comes without its text item.
STDMETHODIMP StatusTextBarWidget::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  auto made = NewWidgetDocument();
  ComPtr<YzIXmlElement> root;
  if (!made || FAILED(made->GetRoot(root.Put())) || !root) return E_FAIL;
  root->SetText(attribute::kTag, u"widget");
  root->SetText(attribute::kId, u"StatusTextBarWidget");
  root->SetText(attribute::kClass, u"StatusTextBarWidget");
  if (auto body = AppendChild(made.Get(), root.Get())) {
    body->SetText(attribute::kTag, u"item");
    body->SetText(attribute::kId, u"StatusTextBarWidget-body");
    body->SetText(attribute::kClass, u"StatusTextBarWidget-Text");
    body->SetText(attribute::kText, text_.c_str());
  }
  *document = made.Detach();
  return S_OK;
}

}  // namespace toolbar

// The plug-in's table holds its own reference to the widget, so the local one may go; Detach hands
// the plug-in's reference to the caller.
IUnknown* CreateStatusTextBar() {
  auto widget = toolbar::StatusTextBarWidget::Create();
  return static_cast<YzIPlugin*>(
      toolbar::WidgetPlugin::Create(u"{d3d9ee0e-e7be-11df-a44f-001ec20a914a}",
                                    {{u"StatusTextBarWidget", ComPtr<YzIWidget>(widget.Get())}})
          .Detach());
}
