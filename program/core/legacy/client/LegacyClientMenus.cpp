// The legacy client's way onto the widget system: popup menus from menu files, the status
// text and the page area's place on the screen. UI thread.
#include "client/LegacyClient.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/CallableAdapters.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "PopupSupport.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YString.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// The popup's "event-selected" text carries 20 units before the item's own text and 3 after it.
constexpr std::size_t kSelectedPrefixUnits = 20;
constexpr std::size_t kSelectedSuffixUnits = 3;

std::u16string Parameter(YzIEvent* event, const char16_t* name) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return {};
  StringPtr value;
  if (FAILED(parameters->GetValue(name, value.Put()))) return {};
  return GetStdStringFromInterface(value.Get(), u"");
}

}  // namespace

bool LegacyClient::ShowPopupMenu(const WCHAR* menu, int x, int y, WCHAR** chosen, bool flagA, bool flagB) {
  if (!flagA || !flagB || !chosen || !menu) return false;
  const std::u16string name(menu);
  std::u16string path;
  if (WCHAR* profile = nullptr; GetSpecialPath(5, &profile) && profile) {
    path = std::u16string(profile) + u"\\setting\\Override\\" + name;
    YyxFree(profile);
  }
  if (!PathFileExistsW(path.c_str())) {
    YString found;
    if (YMisc::IsFileExistInFolder(6, 9, menu, found)) path = found.c_str();
  }

  // The popup fires "XmlWidgetPopup.ShowMenu" after its menu closed, with the chosen item, while
  // the open event below is still running; its "MenuClosed" event is posted and would come too
  // late.
  std::u16string selected;
  tw::ComRef<EventSubscriptions> subscriptions = EventSubscriptions::Make();
  ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent* event) {
    if (Parameter(event, u"timing") == u"after" && Parameter(event, u"id") == name)
      selected = Parameter(event, u"event-selected");
    return S_OK;
  }));
  if (subscriptions && listener) subscriptions->Add(u"XmlWidgetPopup.ShowMenu", listener.Get(), 0);

  auto popup = PluginByName<YzIXmlWidgetPopup>("XmlWidgetPopup");
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  ComPtr<YzIXmlDocument> document;
  if (popup) {
    popup->RemoveMenuSource(menu);
    if (xml && SUCCEEDED(xml->CreateDocument(ReadUtf8TextFile(path.c_str()).c_str(), document.Put())) && document)
      popup->SetMenuSource(menu, document.Get());
  }
  auto events = ServiceByName<YzIEventService>("EventService");
  bool result = false;
  if (events) {
    auto parameters = YziStringDictionary::Create();
    if (parameters) {
      parameters->SetValue(u"menu-id", menu);
      parameters->SetValue(u"menu-modal", u"true");
      parameters->SetValue(u"screen-x", tw::WideFormat(u"%d", x).c_str());
      parameters->SetValue(u"screen-y", tw::WideFormat(u"%d", y).c_str());
    }
    events->FireEventNow(u"XmlWidget.MenuOpen", parameters.Get(), nullptr);
    if (!selected.empty()) {
      result = true;
      if (selected.size() > kSelectedPrefixUnits + kSelectedSuffixUnits)
        *chosen = CopyStringToYyxAlloc(
            selected.substr(kSelectedPrefixUnits, selected.size() - kSelectedPrefixUnits - kSelectedSuffixUnits));
    }
  }
  if (subscriptions) subscriptions->RemoveAll();
  return result;
}

void LegacyClient::SetStatusText(const WCHAR* text) {
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"event", u"StatusTextBarWidget.SetText");
  parameters->SetValue(u"text", text ? text : u"");
  parameters->SetValue(u"timing", u"after");
  if (auto events = ServiceByName<YzIEventService>("EventService"))
    events->FireEvent(u"StatusTextBarWidget.SetText", u"", parameters.Get(), false, false, nullptr);
}

void LegacyClient::GetBrowserAreaRect(LONG* left, LONG* top, LONG* right, LONG* bottom) {
  // The page area's element in the main window's layout, on the screen; zeros while the main
  // window or its page area is missing.
  const RECT area = popup::GetElementScreenRect(u"MainWindow", u"BrowserAreaWidget", true);
  const LONG values[] = {area.left, area.top, area.right, area.bottom};
  LONG* outs[] = {left, top, right, bottom};
  for (int i = 0; i < 4; ++i)
    if (outs[i]) *outs[i] = values[i];
}
