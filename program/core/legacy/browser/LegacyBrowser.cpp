#include "browser/LegacyBrowser.h"

#include "browser/V2DummyWidget.h"
#include "core_library/ServiceLookup.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIHiddenWindowService.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"

namespace {

constexpr DWORD kWindowHandleType = 0x10001;

// The creation values an old browser takes over from BrowserManager's options, under the names
// the old browser knows them by.
constexpr std::pair<const char16_t*, const char16_t*> kCreationValues[] = {
    {u"__back-history", u"__back-history"}, {u"__forward-history", u"__forward-history"},
    {u"uri", u"uri"},                       {u"title", u"title"},
    {u"user-agent-id", u"init-user-agent-id"}, {u"security-id", u"security-id"},
    {u"from-last-session", u"from-last-session"}, {u"private", u"private"},
    {u"frame-no", u"frame-no"}};

HWND HiddenParentWindow() {
  auto hidden = ServiceByName<YzIHiddenWindowService>("HiddenWindowService");
  HandlePtr handle;
  if (!hidden || FAILED(hidden->GetHiddenWindow(u"HiddenWindow", handle.Put())) || !handle) return nullptr;
  HANDLE value = nullptr;
  DWORD type = 0;
  if (FAILED(handle->GetType(&type)) || type != kWindowHandleType || FAILED(handle->GetValue(&value)) || !value)
    return nullptr;
  const HWND window = static_cast<HWND>(value);
  return IsWindow(window) ? window : nullptr;
}

}  // namespace

LegacyBrowser::LegacyBrowser()
    : subscriptions_(EventSubscriptions::Make()), browserId_(CStringToStdString(CreateGuidString())) {}

LegacyBrowser::~LegacyBrowser() {
  if (subscriptions_) subscriptions_->RemoveAll();
  subscriptions_ = {};
  backHistory_.Reset();
  forwardHistory_.Reset();
  DisposeLegacyBrowser(std::exchange(old_, nullptr));
  widget_.Reset();
}

HRESULT LegacyBrowser::Initialize(const std::u16string& pluginGuid, LPCWSTR start, YzIDictionary* parameters) {
  YIClient* client = YyxGetClient();
  ComPtr<YIPlugin> plugin = ComPtr<YIPlugin>::Adopt(client ? client->FindPlugin(pluginGuid.c_str()) : nullptr);
  if (!plugin) return E_FAIL;
  ComPtr<YIBrowserFactory> factory;
  if (HRESULT hr = plugin->QueryInterface(__uuidof(YIBrowserFactory), factory.PutVoid()); FAILED(hr)) return hr;
  if (!factory) return E_FAIL;
  YIBrowser* made = nullptr;
  if (!factory->CreateInstance(__uuidof(YIBrowser), reinterpret_cast<void**>(&made)) || !made) return E_FAIL;
  // Kept from here, so that a later failure still disposes of it with the wrapper.
  old_ = made;
  ComPtr<YIBrowser> valued = BrowserAtId(old_, kYIBrowserValueId);
  if (valued && parameters) {
    for (const auto& [key, name] : kCreationValues) {
      UnknownPtr entry;
      if (FAILED(parameters->GetValue(key, entry.Put())) || !entry) continue;
      if (ComPtr<YIValue> value = MakeUnknownValue(entry.Get())) valued->SetValue(name, value.Get());
    }
  }
  const HWND parent = HiddenParentWindow();
  if (!parent) return E_FAIL;
  const HWND view = old_->CreateView(parent, start, 0, 0, 0);
  if (!view) return E_FAIL;
  if (valued) {
    ComPtr<YIValue> id = ComPtr<YIValue>::Adopt(valued->GetValue(u"browser-id"));
    if (std::u16string text = ValueText(id.Get()); !text.empty()) browserId_ = text;
  }
  tw::ComRef<V2DummyWidget> widget = V2DummyWidget::Make();
  widget->SetWindow(view);
  widget_ = UnknownPtr(static_cast<YzIWidget*>(widget.Get()));
  canGoBack_ = canGoForward_ = u"false";
  if (!subscriptions_) return S_OK;
  auto add = [this](LPCWSTR id, HRESULT (LegacyBrowser::*handler)(YzIEvent*)) {
    ComPtr<YzIEventListener> listener = ComPtr<YzIEventListener>::Adopt(
        MakeEventListener([this, handler](LPCWSTR, YzIEvent* event) { return (this->*handler)(event); }));
    if (listener) subscriptions_->Add(id, listener.Get(), 0);
  };
  add(u"_eventV2.WindowEvent", &LegacyBrowser::OnWindowOrBrowserEvent);
  add(u"_eventV2.BrowserEvent", &LegacyBrowser::OnWindowOrBrowserEvent);
  add(u"YIBrowser.Destructor", &LegacyBrowser::OnBrowserDestructor);
  add(u"Exception.Trident", &LegacyBrowser::OnTridentException);
  return S_OK;
}

STDMETHODIMP LegacyBrowser::GetBrowserId(YzIString** id) {
  if (!id) return E_POINTER;
  *id = YziString::FromStdString(browserId_);
  return *id ? S_OK : E_OUTOFMEMORY;
}

ComPtr<YIBrowser> LegacyBrowser::CurrentBrowser() const {
  if (!old_) return {};
  UnknownPtr window = UnknownPtr::Adopt(old_->GetWindow());
  ComPtr<YIWindow> legacyWindow = window.As<YIWindow>();
  if (!legacyWindow) return {};
  return ComPtr<YIBrowser>::Adopt(legacyWindow->GetBrowser());
}

ComPtr<YIBrowser> LegacyBrowser::CurrentViewBrowser() const { return BrowserAtId(CurrentBrowser().Get(), kYIBrowserViewId); }

ComPtr<YzIBrowser> LegacyBrowser::ForwardTarget(bool ownBrowserAtValueId) const {
  if (!old_) return {};
  ComPtr<YIBrowser> source = ownBrowserAtValueId ? BrowserAtId(old_, kYIBrowserValueId) : CurrentBrowser();
  if (!source) return {};
  ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(source->GetValue(u"v3-browser"));
  if (!value) return {};
  UnknownPtr object = UnknownPtr::Adopt(value->GetUnknown());
  ComPtr<YzIBrowser> target = object.As<YzIBrowser>();
  // A page that names this wrapper itself would call back here without end.
  if (target && IsSameObject(target.Get(), static_cast<YzIBrowser*>(const_cast<LegacyBrowser*>(this)))) return {};
  return target;
}

void LegacyBrowser::FireBrowserChanged(const std::u16string& event, bool withTitle, bool withUri,
                                       const std::u16string& uri) {
  auto events = ServiceByName<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"event", event.c_str());
  parameters->SetValue(u"browser-id", browserId_.c_str());
  if (withTitle) parameters->SetValue(u"title", title_.c_str());
  if (withUri) parameters->SetValue(u"uri", uri.c_str());
  events->FireEvent(u"Browser.Changed", u"YzV2Browser", parameters.Get(), false, false, nullptr);
}

void LegacyBrowser::RefreshTitle() {
  if (!old_) return;
  WCHAR* text = nullptr;
  old_->GetTitle(&text);
  std::u16string title = TakeFrameworkText(text);
  if (title.empty()) title = uri_;
  if (title == title_) return;
  title_ = title;
  FireBrowserChanged(u"SetTitle", true, true, uri_);
}

void LegacyBrowser::SetUri(const std::u16string& uri) {
  // A script address runs in the page; the page's address stays what it was.
  if (uri.size() >= 11 && tw::WideCompareNoCase(std::u16string_view(uri).substr(0, 11), u"javascript:") == 0) return;
  uri_ = uri;
}

HRESULT LegacyBrowser::UpdateHistory() {
  auto countOf = [](const ComPtr<YzIArray>& array) {
    UINT count = 0;
    if (array) array->GetCount(&count);
    return count;
  };
  const UINT backBefore = countOf(backHistory_), forwardBefore = countOf(forwardHistory_);
  backHistory_.Reset();
  forwardHistory_.Reset();
  ComPtr<YIBrowserHistory> history;
  if (!old_ || FAILED(old_->QueryInterface(__uuidof(YIBrowserHistory), history.PutVoid())) || !history) return E_FAIL;
  auto build = [&](bool back) {
    ComPtr<YziArray> array = YziArray::Create();
    const int count = back ? history->GetBackCount() : history->GetForwardCount();
    for (int i = 0; array && i < count; ++i) {
      WCHAR* title = nullptr;
      WCHAR* address = nullptr;
      if (back) history->GetBackEntry(i, &title, &address);
      else history->GetForwardEntry(i, &title, &address);
      auto entry = YziStringDictionary::Create();
      if (!entry) continue;
      entry->SetValue(u"title", TakeFrameworkText(title).c_str());
      entry->SetValue(u"uri", TakeFrameworkText(address).c_str());
      array->Add(static_cast<YzIStringDictionary*>(entry.Get()));
    }
    (back ? canGoBack_ : canGoForward_) = count > 0 ? u"true" : u"false";
    return ComPtr<YzIArray>(std::move(array));
  };
  backHistory_ = build(true);
  forwardHistory_ = build(false);
  if (countOf(backHistory_) != backBefore || countOf(forwardHistory_) != forwardBefore) {
    auto events = ServiceByName<YzIEventService>("EventService");
    auto parameters = YziStringDictionary::Create();
    if (events && parameters)
      events->FireEvent(u"NavigationHistory.Changed", u"YzV2Browser", parameters.Get(), false, false, nullptr);
  }
  return S_OK;
}

HRESULT LegacyBrowser::OnWindowOrBrowserEvent(YzIEvent* event) {
  auto events = ServiceByName<YzIEventService>("EventService");
  ComPtr<YzIStringDictionary> parameters;
  if (!events || !event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  if (!old_) return S_OK;
  const std::u16string windowIp = ParameterText(parameters.Get(), u"window-ip");
  const std::u16string browserIp = ParameterText(parameters.Get(), u"browser-ip");
  const std::u16string name = ParameterText(parameters.Get(), u"event");
  const std::u16string param = ParameterText(parameters.Get(), u"param");
  const std::u16string timing = ParameterText(parameters.Get(), u"timing");
  UnknownPtr window = UnknownPtr::Adopt(old_->GetWindow());
  if (window && windowIp == HexToCString(window.Get()).GetString()) {
    if (name == u"OnWindowTitleChanged") {
      if (param != title_) {
        title_ = param;
        FireBrowserChanged(u"SetTitle", true, true, uri_);
      }
    } else if (name == u"OnWindowBrowserChanged" && timing == u"after") {
      // The window now shows another old browser and the wrapper follows it; the address is
      // taken only when it is the window's own current browser, never as a bare number.
      auto manager = PluginByName<YzIBrowserManager>("BrowserManager");
      ComPtr<YzIBrowserList> list;
      YzIBrowser* known = nullptr;
      if (manager && SUCCEEDED(manager->GetBrowserList(list.Put())) && list &&
          SUCCEEDED(list->GetBrowserOfLegacy(old_, &known))) {
        if (known) known->Release();
        ComPtr<YIWindow> legacyWindow = window.As<YIWindow>();
        YIBrowser* current = legacyWindow ? legacyWindow->GetBrowser() : nullptr;
        if (current && ParseHexPointer(browserIp.c_str()) == reinterpret_cast<std::uintptr_t>(current) &&
            current != old_) {
          std::swap(old_, current);
        }
        if (current) current->Release();
      }
    }
  }
  if (browserIp == HexToCString(old_).GetString()) {
    if (name == u"OnBrowseBegin") {
      FireBrowserChanged(u"OnBrowseBegin", true, false, {});
    } else if (name == u"OnBrowseComplete") {
      RefreshTitle();
      SetUri(param);
      FireBrowserChanged(u"OnBrowseComplete", true, true, param);
      UpdateHistory();
    } else if (name == u"OnDocumentComplete") {
      UpdateHistory();
    } else if (name == u"OnBrowseTitle") {
      WCHAR* address = nullptr;
      old_->GetLocationUrl(&address);
      if (address) SetUri(TakeFrameworkText(address));
    }
  }
  return S_OK;
}

HRESULT LegacyBrowser::OnBrowserDestructor(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  const std::u16string address = ParameterText(parameters.Get(), u"yibrowser");
  // The old browser is going away on its own: it is forgotten, not released.
  if (old_ && ParseHexPointer(address.c_str()) == reinterpret_cast<std::uintptr_t>(old_)) old_ = nullptr;
  return S_OK;
}

HRESULT LegacyBrowser::OnTridentException(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put())) || !parameters) return E_FAIL;
  const std::u16string id = ParameterText(parameters.Get(), u"browser-id");
  if (id.empty() || id != browserId_ || !old_) return S_OK;
  RefreshTitle();
  WCHAR* address = nullptr;
  old_->GetLocationUrl(&address);
  if (address) SetUri(TakeFrameworkText(address));
  FireBrowserChanged(u"OnBrowseComplete", true, true, uri_);
  return S_OK;
}

STDMETHODIMP LegacyBrowserEngine::CreateBrowser(LPCWSTR start, IUnknown* parameter, YzIBrowser** browser) {
  if (!start) return E_INVALIDARG;
  if (!browser) return E_POINTER;
  *browser = nullptr;
  tw::ComRef<LegacyBrowser> made = LegacyBrowser::Make();
  if (!made) return E_FAIL;
  // The engine's parameter is the dictionary of the tab's options, when there is one.
  ComPtr<YzIDictionary> parameters = parameter ? UnknownPtr(parameter).As<YzIDictionary>() : ComPtr<YzIDictionary>();
  made->Initialize(pluginGuid_, start, parameters.Get());
  *browser = made.Detach();
  return S_OK;
}

STDMETHODIMP LegacyBrowserEngine::GetValue(LPCWSTR name, YzIVariant** value) {
  if (!name || std::u16string_view(name) != u"downloading") return E_INVALIDARG;
  if (!value) return E_POINTER;
  YIClient* client = YyxGetClient();
  ComPtr<YIPlugin> plugin = ComPtr<YIPlugin>::Adopt(client ? client->FindPlugin(pluginGuid_.c_str()) : nullptr);
  if (!plugin) return E_FAIL;
  ComPtr<YIBrowserEngineSettings> settings = plugin.As<YIBrowserEngineSettings>();
  *value = MakeBoolVariant(settings && settings->IsDownloadDialogOpen()).Detach();
  return S_OK;
}
