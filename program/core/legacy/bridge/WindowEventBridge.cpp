#include "bridge/WindowEventBridge.h"

#include "base/LegacyBrowserHelpers.h"
#include "base/LegacyTabModelInterfaces.h"
#include "client/ClientEventHandlers.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "modules/windowmanager/WindowManagerModule.h"
#include "ombrixlib/YValue.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com/object.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kSearchScheme[] = u"tarnwick-search://";

// The core browser that wraps the old one, through BrowserManager's list; null when unknown.
ComPtr<YzIBrowser> CoreBrowserOf(YIBrowser* browser) {
  auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
  ComPtr<YzIBrowserList> list;
  ComPtr<YzIBrowser> core;
  if (!browser || !manager || FAILED(manager->GetBrowserList(list.Put())) || !list ||
      FAILED(list->GetBrowserOfLegacy(browser, core.Put())))
    return {};
  return core;
}

// A browser property as text: a string object, or a variant's text.
std::u16string PropertyText(YzIBrowser* browser, const char16_t* name) {
  UnknownPtr value;
  if (!browser || FAILED(browser->GetProperty(name, value.Put())) || !value) return {};
  if (auto text = value.As<YzIString>()) return GetStdStringFromInterface(text.Get(), u"");
  if (auto variant = value.As<YzIVariant>()) return CStringToStdString(VariantToCString(variant.Get()));
  return {};
}

// An old browser's value when it holds text.
bool OldValueText(YIBrowser* browser, const char16_t* name, std::u16string* text) {
  LegacyInterfacePtr<YIValue> value(browser->GetValue(name));
  if (!value || value->GetValueType() != 1) return false;
  FrameworkStringBuffer buffer;
  value->GetString(buffer.Put());
  *text = buffer.Text();
  return true;
}

void Fire(const char16_t* eventName, const char16_t* name, IUnknown* window, YIBrowser* browser,
          const std::u16string& param, bool withWindowKey) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  auto parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"event", name);
  parameters->SetValue(u"param", param.c_str());
  if (withWindowKey && window) parameters->SetValue(u"window-ip", HexToCString(window).GetString());
  if (browser) {
    parameters->SetValue(u"browser-ip", HexToCString(browser).GetString());
    if (ComPtr<YzIBrowser> core = CoreBrowserOf(browser))
      if (StringPtr id; SUCCEEDED(core->GetBrowserId(id.Put())) && id)
        parameters->SetValue(u"browser-id", GetStdStringFromInterface(id.Get(), u"").c_str());
  }
  parameters->SetValue(u"timing", u"after");
  events->FireEventNow(eventName, parameters.Get(), nullptr);
}

// The old browser's window as an old-interface window, or null.
ComPtr<YIWindow> WindowOfBrowser(YIBrowser* browser) {
  UnknownPtr window = UnknownPtr::Adopt(browser ? browser->GetWindow() : nullptr);
  return window.As<YIWindow>();
}

// Direction controls would let a page reverse the status text; they are shown as their escapes.
std::u16string WithoutDirectionControls(std::u16string text) {
  for (std::size_t at = 0; at < text.size();) {
    const char16_t* escape = text[at] == u'\u202E' ? u"%E2%80%AE" : text[at] == u'\u202C' ? u"%E2%80%AC" : nullptr;
    if (!escape) {
      ++at;
      continue;
    }
    text.replace(at, 1, escape);
    at += 9;
  }
  return text;
}

}  // namespace

bool WindowEventBridge::IsEventEnabled(REFGUID id) {
  return id == __uuidof(YIWindowEventSink) || id == __uuidof(YIWindowBrowserEventSink) ||
         id == __uuidof(YIBrowseEventSink) || id == __uuidof(YIDocumentEventSink) ||
         id == __uuidof(YIUriActionDocumentEventSink) || id == __uuidof(YIBrowserViewEventSink) ||
         id == __uuidof(YIBrowserMiscEventSink) || id == __uuidof(YINavigateEventSink) ||
         id == __uuidof(YICoreEventBridge);
}

void WindowEventBridge::FireWindowEvent(const char16_t* name, IUnknown* window, YIBrowser* browser,
                                        const std::u16string& param) {
  Fire(u"_eventV2.WindowEvent", name, window, browser, param, true);
}

void WindowEventBridge::FireBrowserEvent(const char16_t* name, YIBrowser* browser, const std::u16string& param) {
  Fire(u"_eventV2.BrowserEvent", name, nullptr, browser, param, false);
}

bool WindowEventBridge::OnNewWindow(IUnknown* window) {
  FireWindowEvent(u"OnNewWindow", window, nullptr, {});
  return true;
}
bool WindowEventBridge::OnCloseWindow(IUnknown* window) {
  FireWindowEvent(u"OnCloseWindow", window, nullptr, {});
  return true;
}
bool WindowEventBridge::OnActiveWindowChanged(IUnknown*, IUnknown* second) {
  FireWindowEvent(u"OnActiveWindowChanged", second, nullptr, {});
  return true;
}
bool WindowEventBridge::OnWindowTitleChanged(IUnknown* window, const WCHAR* title) {
  FireWindowEvent(u"OnWindowTitleChanged", window, nullptr, title ? title : u"");
  return true;
}
bool WindowEventBridge::OnBeginNewWindow(UINT_PTR, UINT_PTR) {
  FireWindowEvent(u"OnBeginNewWindow", nullptr, nullptr, {});
  return true;
}
bool WindowEventBridge::OnFinishNewWindow() {
  FireWindowEvent(u"OnFinishNewWindow", nullptr, nullptr, {});
  return true;
}

bool WindowEventBridge::OnWindowBrowserChanged(IUnknown* window, YIBrowser* browser) {
  std::u16string param;
  YIBrowser* values = nullptr;
  if (browser && UnknownPtr::FromHolder(GetPluginHolder(MakeContract("UriAction").c_str())) &&
      SUCCEEDED(browser->QueryInterface(kYIBrowserValueId, reinterpret_cast<void**>(&values))) && values) {
    LegacyInterfacePtr<YIBrowser> held(values);
    auto dictionary = YziStringDictionary::Create();
    std::u16string text;
    if (dictionary) {
      if (OldValueText(values, u"uri", &text)) dictionary->SetValue(u"uri", text.c_str());
      if (OldValueText(values, u"__browser-guid", &text)) dictionary->SetValue(u"browser-guid", text.c_str());
      param = ValueToPtreeJsonText(dictionary.Get());
    }
  }
  FireWindowEvent(u"OnWindowBrowserChanged", window, browser, param);
  return true;
}

bool WindowEventBridge::OnBrowseBegin(YIBrowser* browser, const WCHAR* uri) {
  if (ComPtr<YIWindow> window = WindowOfBrowser(browser)) {
    auto tabs = PluginByName<YzITabManager>("TabManager");
    ComPtr<YzITab> tab = TabOfBrowserObject(tabs.Get(), window.Get());
    auto pages = PluginByName<YzIPageDataManager>("PageDataManager");
    StringPtr id, security;
    if (tab && pages && SUCCEEDED(tab->GetId(id.Put())) &&
        SUCCEEDED(pages->GetPageValue(GetStdStringFromInterface(id.Get(), u"").c_str(), u"client.Security",
                                      security.Put()))) {
      const std::u16string text = GetStdStringFromInterface(security.Get(), u"");
      ComPtr<YzIBrowser> core;
      if (!text.empty() && SUCCEEDED(tab->GetBrowser(core.Put())) && core) {
        ComPtr<YziVariant> value = YziVariant::Create(text);
        core->SetProperty(u"__security", static_cast<YzIVariant*>(value.Get()));
      }
    }
  }
  FireBrowserEvent(u"OnBrowseBegin", browser, uri ? uri : u"");
  return true;
}

bool WindowEventBridge::OnBrowseComplete(YIBrowser* browser, const WCHAR* uri) {
  FireBrowserEvent(u"OnBrowseComplete", browser, uri ? uri : u"");
  return true;
}

bool WindowEventBridge::OnBrowseProgress(YIBrowser*, int percent) {
  if (percent != 100) return true;
  // A finished load wakes the message loop, which may be waiting for the next message.
  if (YIClient* client = YyxGetClient()) PostMessageW(client->GetMainWindow(), WM_NULL, 0, 0);
  return true;
}

bool WindowEventBridge::OnBrowseMessage(YIBrowser* browser, const WCHAR* text) {
  const std::u16string message = text ? text : u"";
  FireBrowserEvent(u"OnBrowseMessage", browser, message);
  YIClient* client = YyxGetClient();
  YIWindowManager* manager = nullptr;
  if (!client || !client->GetModuleInterface(__uuidof(YIWindowManager), reinterpret_cast<void**>(&manager)) ||
      !manager)
    return true;
  LegacyInterfacePtr<YIWindowManager> heldManager(manager);
  ComPtr<YIWindow> active = ComPtr<YIWindow>::Adopt(manager->GetActiveWindow());
  ComPtr<YIWindow> own = WindowOfBrowser(browser);
  if (active && own && IsSameObject(active.Get(), own.Get()))
    client->SetStatusText(WithoutDirectionControls(message).c_str());
  return true;
}

bool WindowEventBridge::OnBrowseTitle(YIBrowser* browser, const WCHAR* title) {
  if (ComPtr<YIWindow> window = WindowOfBrowser(browser)) window->SetTitle(title);
  FireBrowserEvent(u"OnBrowseTitle", browser, title ? title : u"");
  return true;
}

bool WindowEventBridge::OnTopLevelDocumentComplete(YIBrowser* browser, const WCHAR* uri) {
  FireBrowserEvent(u"OnTopLevelDocumentComplete", browser, uri ? uri : u"");
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  ComPtr<YzIBrowser> core = CoreBrowserOf(browser);
  if (!events || !parameters || !core) return false;
  parameters->SetValue(u"event", u"OnTopLevelDocumentComplete");
  parameters->SetValue(u"uri", uri ? uri : u"");
  parameters->SetValue(u"title", PropertyText(core.Get(), u"title").c_str());
  parameters->SetValue(u"browser-id", PropertyText(core.Get(), u"browser-id").c_str());
  events->FireEventNow(u"Browser.Changed", parameters.Get(), nullptr);
  return true;
}

bool WindowEventBridge::OnTopLevelDocumentCompleteForUriAction(YIBrowser* browser, const WCHAR* uri) {
  FireBrowserEvent(u"OnTopLevelDocumentCompleteForUriAction", browser, uri ? uri : u"");
  return true;
}

bool WindowEventBridge::OnZoomChange(YIBrowser* browser, int zoom) {
  FireBrowserEvent(u"OnZoomChange", browser, tw::WideFormat(u"%d", zoom));
  return true;
}

bool WindowEventBridge::OnQueryNavigate(const WCHAR* address, WCHAR**, bool*) {
  // The search scheme is recognised here but handled elsewhere; the address is never replaced.
  const bool search = address && std::u16string_view(address).substr(0, std::size(kSearchScheme) - 1) == kSearchScheme;
  (void)search;
  return false;
}

HRESULT WindowEventBridge::OnEventHelperNotify(YzIEvent* event) {
  if (!event) return E_FAIL;
  ComPtr<YzIStringDictionary> parameters;
  if (FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  if (ParameterText(parameters.Get(), u"interface") != u"YIWindowEvent4") return S_OK;
  const std::u16string method = ParameterText(parameters.Get(), u"method");
  if (method == u"OnBeginCloseWindow") {
    ForEachLegacySink<YIWindowEvent4>([](YIWindowEvent4* sink) {
      if (!IsCoreEventBridge(sink)) sink->OnBeginCloseWindow(nullptr, u"");
      return false;
    });
  } else if (method == u"OnFinishCloseWindow") {
    ForEachLegacySink<YIWindowEvent4>([](YIWindowEvent4* sink) {
      sink->OnFinishCloseWindow();
      return false;
    });
  }
  return S_OK;
}

HRESULT OnEventHelperNotify(YzIEvent* event) { return WindowEventBridge::OnEventHelperNotify(event); }
