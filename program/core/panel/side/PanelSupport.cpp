#include "PanelSupport.h"

#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "platform/utf16.h"

namespace panel {
namespace {

ComPtr<YziStringDictionary> ParametersOf(EventTexts texts) {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return {};
  for (const auto& [key, value] : texts) parameters->SetValue(key, value.c_str());
  return parameters;
}

// The leading decimal number of the text (leading spaces and a sign allowed); nothing without one.
std::optional<long long> LeadingNumber(const std::u16string& text) {
  char16_t* end = nullptr;
  const long long value = tw::WideToInt64(text.c_str(), &end, 10);
  if (!end || end == text.c_str()) return std::nullopt;
  return value;
}

}  // namespace

std::u16string TabTypeWord(const std::u16string& tabId) {
  if (tabId == kBookmarkTab) return u"bookmark";
  if (tabId == kHistoryTab) return u"history";
  if (tabId == kFeedReaderTab) return u"feedreader";
  return {};
}

std::u16string TabOfTypeWord(const std::u16string& word) {
  if (word == u"bookmark") return kBookmarkTab;
  if (word == u"history") return kHistoryTab;
  if (word == u"feedreader") return kFeedReaderTab;
  return {};
}

ComPtr<YzIPropertyService> Properties() { return ServiceByName<YzIPropertyService>("PropertyService"); }

std::optional<std::u16string> FindSetting(const char16_t* key) {
  auto properties = Properties();
  if (!properties) return std::nullopt;
  return FindSettingText(properties.Get(), key);
}

std::u16string SettingOr(const char16_t* key, std::u16string_view fallback) {
  std::optional<std::u16string> text = FindSetting(key);
  return text ? *text : std::u16string(fallback);
}

std::optional<long long> SettingNumber(const char16_t* key) {
  std::optional<std::u16string> text = FindSetting(key);
  if (!text) return std::nullopt;
  return LeadingNumber(*text);
}

void WriteSetting(const std::u16string& key, const std::u16string& value) {
  if (auto properties = Properties()) properties->SetValue(key.c_str(), value.c_str());
}

HRESULT FireNow(const char16_t* name, EventTexts texts, std::vector<std::u16string>* results) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = ParametersOf(texts);
  if (!events || !parameters) return E_FAIL;
  ComPtr<YzIStringArray> answers;
  const HRESULT fired = events->FireEventNow(name, parameters.Get(), results ? answers.Put() : nullptr);
  if (results && answers)
    VisitStringArray(answers.Get(), [&](const CStringW& text) { results->emplace_back(text.GetString()); });
  return fired;
}

void PostEvent(const char16_t* name, EventTexts texts) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = ParametersOf(texts);
  if (events && parameters) events->FireEvent(name, u"", parameters.Get(), false, false, nullptr);
}

void RequestRedraw(const std::u16string& targetId, const std::u16string& windowId, bool now) {
  FireNow(now ? u"XmlWidget.UpdateNow" : u"XmlWidget.Update", {{u"target-id", targetId}, {u"window-id", windowId}});
}

ComPtr<YzIClientWidgetFactory> ClientWidgets() { return PluginByName<YzIClientWidgetFactory>("ClientWidgetFactory"); }

ComPtr<YzIXmlWidgetPopup> WidgetPopup() { return PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup"); }

bool IsMenuOpen(const char16_t* menuId) {
  bool open = false;
  auto popup = WidgetPopup();
  return popup && SUCCEEDED(popup->IsMenuOpen(menuId, &open)) && open;
}

std::u16string ComputedWidgetAttribute(const char16_t* id, const char16_t* name) {
  auto widgets = ClientWidgets();
  ComPtr<YzIString> value;
  if (!widgets || FAILED(widgets->GetWidgetAttribute(id, name, true, value.Put())) || !value) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

std::optional<std::pair<int, int>> NumberPairOf(const std::u16string& pair) {
  const std::size_t comma = pair.find(u',');
  if (comma == std::u16string::npos) return std::nullopt;
  const std::optional<long long> first = LeadingNumber(pair.substr(0, comma));
  const std::optional<long long> second = LeadingNumber(pair.substr(comma + 1));
  if (!first || !second) return std::nullopt;
  return std::make_pair(int(*first), int(*second));
}

int FirstNumberOf(const std::u16string& pair) {
  return int(LeadingNumber(pair.substr(0, pair.find(u','))).value_or(0));
}

ComPtr<YzIXmlElement> AppendElement(YzIXmlElement* parent, const char16_t* tag, const std::u16string& id) {
  ComPtr<YzIXmlDocument> document;
  ComPtr<YzIXmlElement> end, child;
  if (!parent || FAILED(parent->GetDocument(document.Put())) || !document || FAILED(document->GetEndMarker(end.Put())) ||
      FAILED(document->CreateElement(parent, end.Get(), child.Put())) || !child)
    return {};
  child->SetTextByName(u"@tagname", tag);
  if (!id.empty()) child->SetTextByName(u"id", id.c_str());
  return child;
}

void RemoveChildren(YzIXmlElement* element) {
  ComPtr<YzIXmlDocument> document;
  if (!element || FAILED(element->GetDocument(document.Put())) || !document) return;
  for (;;) {
    ComPtr<YzIXmlElement> child;
    if (FAILED(element->GetChild(0, child.Put())) || !child || FAILED(document->RemoveElement(child.Get()))) return;
  }
}

int DockedPanelHeight() {
  RECT panel{0, 0, 0, 0};
  if (SUCCEEDED(GetMainWindowWidgetRect(u"PanelWidget", &panel)) && panel.bottom > panel.top)
    return int(panel.bottom - panel.top);
  RECT client{0, 0, 0, 0};
  if (HWND main = GetWidgetHwnd(u"MainWindow")) GetClientRect(main, &client);
  return int(client.bottom - client.top);
}

}  // namespace panel
