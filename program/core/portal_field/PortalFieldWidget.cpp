/*
 * Supplies the tool bar with the address field's element and keeps the field's width.
 * PortalFieldWidget registers a PortalFieldWidgetCreator with WidgetService; the creator builds
 * the element's XML in GetElement and owns the text box floating over it. Width changes go through
 * SetWidth, which limits, announces and stores the width and asks for the widget's update. The
 * element names PortalField.OnSize as its size event, and on that event PlaceTextBox creates or
 * moves the box.
 */
#include "PortalFieldWidget.h"

#include <algorithm>

#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXml.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

constexpr char16_t kCurrentWidthKey[] = u"client.PortalFieldWidget-CurrentWidth";

int NumberOf(const std::u16string& text) {
  if (text.empty()) return 0;
  char16_t* end = nullptr;
  // Read as 64 bits and limited before narrowing to int, so 5000000000 becomes 1000000 instead of
  // wrapping.
  const long long value = tw::WideToInt64(text.c_str(), &end, 10);
  return std::clamp<long long>(value, -1000000, 1000000);
}

void Fire(YzIEventService* events, LPCWSTR name, tab::TextPairs pairs) {
  auto parameters = tab::MakeParameters(pairs);
  events->FireEvent(name, u"", parameters.Get(), false, false, nullptr);
}

void FireWidgetUpdate(YzIEventService* events) {
  Fire(events, u"XmlWidget.UpdateNow", {{u"target-id", u"PortalFieldWidget"}});
  Fire(events, u"XmlWidget.Redraw", {});
}

// The text of the field as the field plug-in has it; empty without it.
std::u16string FieldText() {
  auto field = PluginByName<YzIRunnablePlugin>("PortalFieldPlugin");
  if (!field) return {};
  auto arguments = tab::MakeParameters({{u"event", u"GetText"}});
  UnknownPtr result;
  // A failure gives the same empty text as an empty field, so the box then shows its cue.
  if (FAILED(field->Run(arguments.Get(), result.Put())) || !result) return {};
  auto reply = result.As<YzIStringDictionary>();
  StringPtr text;
  if (!reply || FAILED(reply->GetValue(u"text", text.Put()))) return {};
  return tab::TextOf(text.Get());
}

}  // namespace

int EventNumber(YzIEvent* event, LPCWSTR key) { return NumberOf(tab::EventParameter(event, key)); }

ComPtr<PortalFieldWidgetCreator> PortalFieldWidgetCreator::Create() {
  return ComPtr<PortalFieldWidgetCreator>(Make());
}

// The text box object exists from here on, but its window waits for PlaceTextBox.
PortalFieldWidgetCreator::PortalFieldWidgetCreator()
    : subscriptions_(EventSubscriptions::Make()), textBox_(PortalFieldTextBoxLayered::Make()) {
  if (subscriptions_) Subscribe();
  int width = kDefaultWidth;
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    const std::u16string current = ReadSettingText(properties.Get(), kCurrentWidthKey, u"", SettingLayer::User);
    const std::u16string stored = ReadSettingText(properties.Get(), u"client.PortalFieldWidget-Width");
    // The width last in use wins, then the configured one; a configured width equal to
    // kLegacyWidth counts as unset and leaves the default.
    if (!current.empty()) {
      width = NumberOf(current);
    } else if (!stored.empty() && NumberOf(stored) != kLegacyWidth) {
      width = NumberOf(stored);
    }
  }
  // Limits whatever was read and writes it back under kCurrentWidthKey.
  SetWidth(width);
}

PortalFieldWidgetCreator::~PortalFieldWidgetCreator() {
  // The listeners hold a bare this and use textBox_, so they are removed before the box is taken
  // down.
  if (subscriptions_) subscriptions_->RemoveAll();
  if (textBox_) textBox_->DestroyBox();
}

void PortalFieldWidgetCreator::Subscribe() {
  auto add = [this](LPCWSTR name, std::function<void(YzIEvent*)> handler) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([handler](LPCWSTR, YzIEvent* event) {
      handler(event);
      return S_OK;
    }));
    subscriptions_->Add(name, listener.Get(), 0);
  };
  add(u"PortalField.Show", [](YzIEvent*) {});
  // The field closed, by Escape as well as by a search: the resting face shows the text the
  // field keeps rather than its cue.
  add(u"YzPortalFieldWindow.OnShowWindow", [this](YzIEvent* event) {
    if (tab::EventParameter(event, u"visible") != u"true") textBox_->SetText(FieldText());
  });
  add(u"PortalField.OnSize", [this](YzIEvent*) { PlaceTextBox(); });
  add(u"ExtensionBarWidget.OnSize", [this](YzIEvent*) { PlaceTextBox(); });
  add(u"XmlWidget.PowerBroadcast.APM.Resume", [this](YzIEvent*) {
    if (textBox_->Window()) textBox_->Reposition();
  });
  add(u"ChromiumExtensionBarWidget.NotifyBarWidth",
      [this](YzIEvent* event) { OnExtensionBarWidth(EventNumber(event, u"width")); });
  add(u"PortalFieldTextBox.OnResizeStart", [this](YzIEvent* event) {
    // Start position and start width are kept together so that each drag step is worked out from
    // the start; steps do not add up, and passing a limit and coming back causes no drift.
    resizeStartX_ = EventNumber(event, u"mouse_x");
    resizeStartWidth_ = width_;
  });
  add(u"PortalFieldTextBox.OnResizing", [this](YzIEvent* event) {
    // The left edge is the one dragged, so moving left widens: start x 900, width 200 and cursor
    // at 860 give 240 before the limits apply.
    SetWidth(resizeStartWidth_ + resizeStartX_ - EventNumber(event, u"mouse_x"));
  });
}

void PortalFieldWidgetCreator::SetWidth(int width) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  // width_ must be set before the update is fired, because GetElement reads it when the element is
  // rebuilt. Without EventService the method has already returned and the old width stays.
  width_ = std::clamp(width, int(kMinWidth), int(kMaxWidth));
  FireWidgetUpdate(events.Get());
  Fire(events.Get(), u"PortalFieldWidget.OnSize", {{u"width", tw::WideFormat(u"%d", width_)}});
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue(kCurrentWidthKey, tw::WideFormat(u"%d", width_).c_str());
}

void PortalFieldWidgetCreator::OnExtensionBarWidth(int width) {
  if (width != extensionBarWidth_) {
    // Stored before the update, since GetElement subtracts it from the field's width.
    extensionBarWidth_ = width;
    if (auto events = ServiceByName<YzIEventService>("EventService")) FireWidgetUpdate(events.Get());
  }
  // Runs for an unchanged bar width too, so each notification announces the field's width again.
  SetWidth(width_);
}

void PortalFieldWidgetCreator::PlaceTextBox() {
  HWND main = GetWidgetHwnd(u"MainWindow");
  // The window is made on the first layout event that finds the main window visible; if that
  // fails, a later event tries again.
  if (!textBox_->Window() && main && IsWindowVisible(main) && textBox_->CreateBox()) {
    // Placing comes before showing, so the box does not appear first without its picture or in the
    // wrong spot.
    textBox_->Reposition();
    ShowWindow(textBox_->Window(), SW_SHOWNA);
  }
  if (textBox_->Window()) textBox_->Reposition();
}

STDMETHODIMP PortalFieldWidgetCreator::BuildElement(YzIXmlElement* element, INT) {
  return element ? E_NOTIMPL : E_INVALIDARG;
}

STDMETHODIMP PortalFieldWidgetCreator::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!xml) return E_FAIL;
  // The widget shares the row's spare room with its weight, but never grows past the field's
  // width: a wide window would otherwise stretch the field far beyond the widths it allows.
  const int fieldWidth = width_ - extensionBarWidth_;
  // With width_ 300 and an extension bar of 40, max-size and size both become 260; max-size is
  // held at 0 when the bar is wider than the field.
  const std::u16string text = tw::WideFormat(
      u"<widget id=\"PortalFieldWidget\" class=\"ToolBar\" weight=\"1,1\" max-size=\"%d,100000\" "
      u"margin-rect=\"0,-1,0,-1\" onSize=\"PortalField.OnSize\"><layout id=\"PortalFieldWidget-layout\" "
      u"factory-id=\"PortalFieldTextbox\" class=\"PortalFieldTextbox\" onMouseDown=\"PortalField.Show\" "
      u"size=\"%d,25\" weight=\"1,1\" method=\"group\"/></widget>",
      std::max(fieldWidth, 0), fieldWidth);
  ComPtr<YzIXmlDocument> built;
  if (FAILED(xml->CreateDocument(text.c_str(), built.Put())) || !built) return E_FAIL;
  // The box takes the field's current text at each successful build; Detach below then passes the
  // document's reference to the caller.
  textBox_->SetText(FieldText());
  *document = built.Detach();
  return S_OK;
}

STDMETHODIMP PortalFieldWidgetCreator::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  return output ? E_NOTIMPL : E_POINTER;
}

// creator_ keeps the creator for the plug-in's own lifetime; without WidgetService it exists but
// is not registered.
PortalFieldWidget::PortalFieldWidget() : creator_(PortalFieldWidgetCreator::Create()) {
  if (auto widgets = ServiceByName<YzIWidgetService>("WidgetService"))
    widgets->Register(u"PortalFieldWidget", static_cast<YzIWidget*>(creator_.Get()));
}

STDMETHODIMP PortalFieldWidget::GetGUID(YzIString** guid) {
  return HandOutText(guid, u"{5CCBC18A-3B74-4B5F-B604-09E287357A02}");
}

}  // namespace portal_field

IUnknown* CreatePortalFieldWidget() {
  // Detach hands the new object's reference to the caller, who must release it.
  return static_cast<YzIPlugin*>(portal_field::PortalFieldWidget::Make().Detach());
}
