#include "ChromiumLoaderModule.h"

#include <new>

#include "ChromiumEngine.h"
#include "base/LegacyBrowserHelpers.h"
#include "core_library/Contract.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIHiddenWindowService.h"
#include "modules/windowmanager/WindowManagerModule.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kModuleGuid[] = u"{5E1E9AED-1936-43ea-A299-4E065ADDA248}";
// Answered by every page object of this module; its fourth group differs from the engine id's.
constexpr IID kChromiumPageMark = tw::GuidFromText("5CF1B41A-5C79-4B9B-A110-F28040264CFF");
constexpr IID kFindPartId = tw::GuidFromText("423A202D-9AC1-4CC3-BB04-29992868FD88");
constexpr IID kFlagPartId = tw::GuidFromText("3A6F6C3A-AFD1-4B27-BD91-CFD97B5676F7");
// The page property behind the flag part; nothing else reads it.
constexpr char16_t kFlagProperty[] = u"!!キーを決定する必要有り!!";

std::u16string VariantOrStringText(IUnknown* value) {
  if (auto variant = UnknownPtr(value).As<YzIVariant>()) {
    LPCWSTR text = nullptr;
    if (SUCCEEDED(variant->GetString(&text)) && text) return text;
    return {};
  }
  if (auto string = UnknownPtr(value).As<YzIString>()) return GetStdStringFromInterface(string.Get(), u"");
  return {};
}

// Only the exact text "true" switches a feature off; a missing setting leaves it on.
bool SettingIsTrue(const char16_t* key) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return false;
  StringPtr value;
  if (FAILED(properties->GetValue(key, value.Put())) || !value) return false;
  return GetStdStringFromInterface(value.Get(), u"") == u"true";
}

ComPtr<YzIStringDictionary> TextParameters(std::initializer_list<std::pair<const char16_t*, std::u16string>> entries) {
  auto dictionary = YziStringDictionary::Create();
  if (!dictionary) return {};
  for (const auto& [key, value] : entries) dictionary->SetValue(key, value.c_str());
  return ComPtr<YzIStringDictionary>(dictionary.Get());
}

}  // namespace

// --- the module ---

ChromiumLoaderModule::ChromiumLoaderModule()
    : LegacyModule(kModuleGuid) {}

// Its own QueryInterface: its event sinks are member parts, and the template answers only bases.
STDMETHODIMP ChromiumLoaderModule::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == __uuidof(YISkinEventSink) || iid == __uuidof(YIEventSink)) {
    *out = static_cast<YISkinEventSink*>(&skinSink_);
  } else if (iid == __uuidof(YIResourceEventSink)) {
    *out = static_cast<YIResourceEventSink*>(&resourceSink_);
  } else {
    return LegacyModule::QueryInterface(iid, out);
  }
  AddRef();
  return S_OK;
}

bool ChromiumLoaderModule::SkinSink::IsEventEnabled(REFGUID eventId) {
  return eventId == __uuidof(YISkinEventSink) || eventId == __uuidof(YIResourceEventSink);
}

bool ChromiumLoaderModule::IsDownloadDialogOpen() {
  ComPtr<YzIVariant> answer;
  if (!engine_ || FAILED(engine_->GetValue(u"downloading", answer.Put())) || !answer) return false;
  bool is = false;
  if (SUCCEEDED(answer->IsBool(&is)) && is) {
    bool value = false;
    answer->GetBool(&value, false);
    return value;
  }
  if (SUCCEEDED(answer->IsString(&is)) && is) {
    LPCWSTR text = nullptr;
    return SUCCEEDED(answer->GetString(&text)) && ParseBoolText(text, false);
  }
  bool integer = false, wide = false, unsignedValue = false;
  answer->IsInt32(&integer);
  answer->IsInt64(&wide);
  answer->IsUInt32(&unsignedValue);
  if (integer || wide || unsignedValue) {
    LONGLONG number = 0;
    answer->GetInt64(&number, 0);
    return number != 0;
  }
  return false;
}

bool ChromiumLoaderModule::InitializePlugin() {
  engine_ = ComPtr<YzIBrowserEngine>::FromHolder(GetPluginHolder(MakeContract("ChromiumEngine").c_str()));
  return true;
}

bool ChromiumLoaderModule::FinalizePlugin() {
  if (auto hidden = ServiceByName<YzIHiddenWindowService>("HiddenWindowService")) hidden->DestroyHiddenWindow(u"ch_view");
  engine_.Reset();
  return true;
}

void ChromiumLoaderModule::GetObjectIid(IID* iid) {
  if (iid) *iid = __uuidof(YIBrowser);
}

bool ChromiumLoaderModule::CreateInstance(REFIID iid, void** object) {
  if (!object || iid != __uuidof(YIBrowser)) return false;
  auto* browser = new (std::nothrow) ChromiumLegacyBrowser(this);
  if (!browser) return false;
  browser->AddRef();
  *object = static_cast<YIBrowser*>(browser);
  return true;
}

void ChromiumLoaderModule::GetName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(u"Blink");
}

void ChromiumLoaderModule::GetEngineGuid(WCHAR** guid) {
  if (guid) *guid = CopyStringToYyxAlloc(ChromiumEngine::kEngineGuid);
}

IUnknown* CreateChromiumLoaderModule() { return MakeLegacyModule<ChromiumLoaderModule>(); }

// --- the page object ---

ChromiumLegacyBrowser::ChromiumLegacyBrowser(ChromiumLoaderModule* module) : module_(module) {}

ChromiumLegacyBrowser::~ChromiumLegacyBrowser() = default;

// Its own QueryInterface: its scroll, history, find and other parts are members, not bases.
STDMETHODIMP ChromiumLegacyBrowser::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == __uuidof(YIBrowser) || iid == kYIBrowserViewId || iid == kYIBrowserValueId ||
      iid == kYIBrowserPageId || iid == tw::GuidFromText("7C5716F0-6021-4276-9D66-D39AF49AC199") ||
      iid == tw::GuidFromText("2C957879-92AF-408E-9950-E15A01811ABA") || iid == kChromiumPageMark) {
    *out = static_cast<YIBrowser*>(this);
  } else if (iid == __uuidof(YIBrowserScroll)) {
    *out = static_cast<YIBrowserScroll*>(&scroll_);
  } else if (iid == __uuidof(YIBrowserHistory) || iid == kYIBrowserHistoryPartId) {
    *out = static_cast<YIBrowserHistory*>(&history_);
  } else if (iid == __uuidof(YIBrowserFind) || iid == kFindPartId) {
    *out = static_cast<YIBrowserFind*>(&find_);
  } else if (iid == __uuidof(YIBrowserHighlight) || iid == kFlagPartId) {
    *out = static_cast<YIBrowserHighlight*>(&flag_);
  } else if (iid == __uuidof(YIResourceEventSink) || iid == __uuidof(YIEventSink)) {
    *out = static_cast<YIResourceEventSink*>(&capability_);
  } else if (iid == __uuidof(YIBrowserCapture)) {
    *out = static_cast<YIBrowserCapture*>(&capture_);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) ChromiumLegacyBrowser::Release() {
  const ULONG left = --refs_;
  if (left != 0) return left;
  // The host's wrappers find their old browser by its full address and forget it.
  if (auto events = ServiceByName<YzIEventService>("EventService")) {
    const auto address = reinterpret_cast<std::uintptr_t>(static_cast<YIBrowser*>(this));
    auto parameters = TextParameters({{u"yibrowser", tw::WideFormat(u"%llx", static_cast<unsigned long long>(address))}});
    if (parameters) events->FireEventNow(u"YIBrowser.Destructor", parameters.Get(), nullptr);
  }
  delete this;
  return 0;
}

HWND ChromiumLegacyBrowser::CreateBlank(HWND parent) { return CreateView(parent, u"about:blank", 0, 0, 0); }

void ChromiumLegacyBrowser::TellCreateSinks(const WCHAR* address) {
  YIClient* client = YyxGetClient();
  ComPtr<YIEventManager> sinks;
  if (!client || !client->GetModuleInterface(__uuidof(YIEventManager), sinks.PutVoid()) || !sinks) return;
  const int count = sinks->GetSinkCount(__uuidof(YIBrowserCreateSink));
  for (int i = 0; i < count; ++i) {
    ComPtr<YIEventSink> sink = ComPtr<YIEventSink>::Adopt(sinks->GetSink(__uuidof(YIBrowserCreateSink), i));
    ComPtr<YIBrowserCreateSink> watcher = sink.As<YIBrowserCreateSink>();
    bool flag = false;
    if (watcher) watcher->OnBrowserCreate(this, address ? address : u"", &flag);
  }
}

HWND ChromiumLegacyBrowser::CreateView(HWND, const WCHAR* address, UINT_PTR, UINT_PTR, UINT_PTR) {
  TellCreateSinks(address);
  // The values that describe the page itself (its history, address, kind and frame) make a
  // creation dictionary; the settings that only accompany them do not.
  bool describes = false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 7u, 8u}) describes = describes || static_cast<bool>(pending_[i]);
  ComPtr<YzIDictionary> options;
  if (describes) {
    options = ComPtr<YzIDictionary>(YziDictionary::Create().Get());
    for (std::size_t i = 0; options && i < kPendingNames.size(); ++i) {
      if (pending_[i]) options->SetValue(kPendingNames[i], pending_[i].Get());
    }
  }
  page_.Reset();
  if (YzIBrowserEngine* engine = module_ ? module_->Engine() : nullptr) {
    if (FAILED(engine->CreateBrowser(address ? address : u"", options.Get(), page_.Put()))) page_.Reset();
  }
  if (options) {
    // Security, session and frame stay for a later Create; the page's own values are used up.
    for (std::size_t i : {0u, 1u, 2u, 3u, 4u}) pending_[i].Reset();
  }
  return GetWindowHandle();
}

bool ChromiumLegacyBrowser::Close() {
  container_.Reset();
  return true;
}

YIBrowserFactory* ChromiumLegacyBrowser::GetFactory() {
  if (module_) module_->AddRef();
  return module_;
}

void ChromiumLegacyBrowser::Navigate(const WCHAR* address) { SetPageText(u"navigating-uri", address ? address : u""); }

void ChromiumLegacyBrowser::NavigateWithPost(const WCHAR* address, const WCHAR*, const void*, DWORD) { Navigate(address); }

void ChromiumLegacyBrowser::GoHome() { SetPageText(u"navigating-uri", u"てきとう"); }

IUnknown* ChromiumLegacyBrowser::GetWindow() {
  if (container_) container_->AddRef();
  return container_.Get();
}

void ChromiumLegacyBrowser::SetWindow(IUnknown* window) {
  if (window == container_.Get()) return;
  container_ = UnknownPtr(window);
}

void ChromiumLegacyBrowser::GetLocationUrl(WCHAR** address) {
  if (address) *address = CopyStringToYyxAlloc(PageText(u"uri"));
}

void ChromiumLegacyBrowser::GetTitle(WCHAR** title) {
  if (title) *title = CopyStringToYyxAlloc(PageText(u"title"));
}

int ChromiumLegacyBrowser::GetFeedCount() {
  auto uris = PageStrings(u"__rss-uris");
  UINT count = 0;
  if (uris) uris->GetCount(&count);
  return static_cast<int>(count);
}

void ChromiumLegacyBrowser::GetFeedUri(int index, WCHAR** address) {
  auto uris = PageStrings(u"__rss-uris");
  UINT count = 0;
  if (!address || !uris || FAILED(uris->GetCount(&count)) || index < 0 || static_cast<UINT>(index) >= count) return;
  StringPtr text;
  if (SUCCEEDED(uris->GetAt(static_cast<UINT>(index), text.Put()))) *address = CopyStringToYyxAlloc(GetStdStringFromInterface(text.Get(), u""));
}

void ChromiumLegacyBrowser::GetFeedTitle(int index, WCHAR** title) {
  auto titles = PageStrings(u"__rss-titles");
  UINT count = 0;
  if (!title || !titles || FAILED(titles->GetCount(&count)) || index < 0 || static_cast<UINT>(index) >= count) return;
  StringPtr text;
  if (SUCCEEDED(titles->GetAt(static_cast<UINT>(index), text.Put()))) *title = CopyStringToYyxAlloc(GetStdStringFromInterface(text.Get(), u""));
}

void ChromiumLegacyBrowser::GetEncodingName(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(u"");
}

void ChromiumLegacyBrowser::GetEncoding(WCHAR** name) {
  if (name) *name = CopyStringToYyxAlloc(u"");
}

int ChromiumLegacyBrowser::GetSecurityFlags() {
  // Set bits allow features; like every other reader of these settings, only "true" allows one.
  int flags = 0;
  if (SettingIsTrue(u"client.QuickSecurity-Default-JavaScript")) flags += 0x01;
  if (SettingIsTrue(u"client.QuickSecurity-Default-PlugIn")) flags += 0x06;
  if (SettingIsTrue(u"client.QuickSecurity-Default-LoadPicture")) flags += 0x10;
  if (SettingIsTrue(u"client.QuickSecurity-Default-PlaySound")) flags += 0x40;
  if (SettingIsTrue(u"client.QuickSecurity-Default-PlayVideo")) flags += 0x20;
  if (SettingIsTrue(u"client.QuickSecurity-Default-DlActiveX")) flags += 8;
  return flags;
}

int ChromiumLegacyBrowser::GetSecurityStatus() {
  const std::u16string status = PageText(u"security-status");
  return status == u"SSL" || status == u"EVSSL" ? 1 : 0;
}

void ChromiumLegacyBrowser::SetEncoding(const WCHAR* name, bool) {
  Command(u"SetEncode", TextParameters({{u"encoding-id", name ? name : u""}}).Get());
}

void ChromiumLegacyBrowser::SetZoom(int percent, bool) {
  Command(u"Zoom", TextParameters({{u"factor", tw::WideFormat(u"%d", percent)}}).Get());
}

YIValue* ChromiumLegacyBrowser::GetValue(const WCHAR* nameText) {
  const std::u16string name = nameText ? nameText : u"";
  ComPtr<YIValue> value = ComPtr<YIValue>::Adopt(YValue::CreateInstance());
  if (!value) return nullptr;
  if (name == u"v3-browser") {
    value->SetUnknown(page_.Get());
  } else if (name == u"__ui-state") {
    value->SetString(u"");
  } else if (name == u"__busy") {
    value->SetBool(PageNumber(u"__busy") != 0);
  } else if (name == u"__back-history" || name == u"__forward-history") {
    UnknownPtr list;
    if (page_ && SUCCEEDED(page_->GetProperty(name.c_str(), list.Put()))) value->SetUnknown(list.Get());
  } else {
    value->SetString(PageText(name == u"__browser-guid" ? u"engine-id" : name.c_str()).c_str());
  }
  return value.Detach();
}

void ChromiumLegacyBrowser::SetValue(const WCHAR* nameText, YIValue* value) {
  if (!nameText || !value) return;
  const std::u16string name = nameText;
  const int type = value->GetValueType();
  if (type == YVALUE_STRING) {
    SetPageText(name.c_str(), ValueText(value));
  } else if (type == YVALUE_UNKNOWN) {
    for (std::size_t i = 0; i < kPendingNames.size(); ++i) {
      if (name == kPendingNames[i]) pending_[i] = UnknownPtr::Adopt(value->GetUnknown());
    }
  }
}

HWND ChromiumLegacyBrowser::GetWindowHandle() {
  const std::u16string text = PageText(u"window-handle");
  // A handle is a 32-bit number; a longer text names no window.
  if (text.empty() || text.size() > 10) return nullptr;
  char16_t* end = nullptr;
  const unsigned long long number = tw::WideToUInt64(text.c_str(), &end, 10);
  if (!end || *end != 0 || number > 0xFFFFFFFFull) return nullptr;
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(number));
}

void ChromiumLegacyBrowser::ShowPluginList() {
  YIClient* client = YyxGetClient();
  if (!client) return;
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client->Navigate(ChromiumEngine::kEngineGuid, u"about:plugins", 2));
  ComPtr<YIWindowManager> windows;
  if (client->GetModuleInterface(__uuidof(YIWindowManager), windows.PutVoid()) && windows && window) {
    windows->ActivateWindow(window.Get());
  }
}

HRESULT ChromiumLegacyBrowser::Focus() {
  SetFocus();
  return 0;
}

HRESULT ChromiumLegacyBrowser::Command(const char16_t* command, YzIStringDictionary* parameters) {
  if (!page_) return S_FALSE;
  return page_->ExecuteCommand(command, parameters, nullptr);
}

std::u16string ChromiumLegacyBrowser::PageText(const char16_t* name) const {
  UnknownPtr value;
  if (!page_ || FAILED(page_->GetProperty(name, value.Put())) || !value) return {};
  return VariantOrStringText(value.Get());
}

void ChromiumLegacyBrowser::SetPageText(const char16_t* name, const std::u16string& text) {
  if (!page_) return;
  auto value = YziVariant::Create(YziVariant::Value(text));
  if (value) page_->SetProperty(name, static_cast<YzIVariant*>(value.Get()));
}

int ChromiumLegacyBrowser::PageNumber(const char16_t* name) const {
  UnknownPtr value;
  if (!page_ || FAILED(page_->GetProperty(name, value.Put())) || !value) return 0;
  auto variant = value.As<YzIVariant>();
  if (!variant) return 0;
  bool flag = false;
  if (SUCCEEDED(variant->IsBool(&flag)) && flag) {
    bool set = false;
    variant->GetBool(&set, false);
    return set ? 1 : 0;
  }
  INT number = 0;
  if (FAILED(variant->GetInt32(&number, 0))) {
    const std::u16string text = VariantOrStringText(value.Get());
    number = static_cast<INT>(tw::WideToLong32(text.c_str(), nullptr, 10));
  }
  return number;
}

ComPtr<YzIStringArray> ChromiumLegacyBrowser::PageStrings(const char16_t* name) const {
  UnknownPtr value;
  if (!page_ || FAILED(page_->GetProperty(name, value.Put())) || !value) return {};
  return value.As<YzIStringArray>();
}

// --- scroll part ---

int ChromiumLegacyBrowser::Scroll::PageHeight() const {
  auto window = UnknownPtr(owner_->container_).As<YIWindow>();
  HWND handle = window ? window->GetWindowHandle() : nullptr;
  RECT client{};
  if (!handle || !GetClientRect(handle, &client)) return 0;
  return client.bottom - client.top;
}

bool ChromiumLegacyBrowser::Scroll::PageUp() { return ScrollBy(0, -PageHeight()); }

bool ChromiumLegacyBrowser::Scroll::PageDown() { return ScrollBy(0, PageHeight()); }

bool ChromiumLegacyBrowser::Scroll::ScrollBy(int dx, int dy) {
  return ScrollTo(owner_->PageNumber(u"scroll-pos-x") + dx, owner_->PageNumber(u"scroll-pos-y") + dy);
}

bool ChromiumLegacyBrowser::Scroll::ScrollTo(int x, int y) {
  owner_->SetPageText(u"scroll-pos-x", tw::WideFormat(u"%d", x));
  owner_->SetPageText(u"scroll-pos-y", tw::WideFormat(u"%d", y));
  return true;
}

// --- history part ---

void ChromiumLegacyBrowser::History::EmptyEntry(WCHAR** title, WCHAR** address) {
  if (title) *title = CopyStringToYyxAlloc(u"");
  if (address) *address = CopyStringToYyxAlloc(u"");
}

void ChromiumLegacyBrowser::History::SetHistoryProvider(IUnknown* otherPage) {
  auto other = UnknownPtr(otherPage).As<YIBrowserHistory>();
  if (!other) return;
  const int backCount = other->GetBackCount(), forwardCount = other->GetForwardCount();
  if (backCount <= 0 && forwardCount <= 0) return;
  auto list = [&](int count, bool back) {
    auto entries = YziArray::Create();
    for (int i = 0; entries && i < count; ++i) {
      WCHAR* title = nullptr;
      WCHAR* address = nullptr;
      if (back) other->GetBackEntry(i, &title, &address);
      else other->GetForwardEntry(i, &title, &address);
      auto entry = YziStringDictionary::Create();
      if (entry) {
        entry->SetValue(u"uri", address ? address : u"");
        entry->SetValue(u"title", title ? title : u"");
        entries->Add(entry.Get());
      }
      YyxFree(title);
      YyxFree(address);
    }
    return entries;
  };
  if (!owner_->page_) return;
  auto back = list(backCount, true);
  auto forward = list(forwardCount, false);
  if (back) owner_->page_->SetProperty(u"__back-history", back.Get());
  if (forward) owner_->page_->SetProperty(u"__forward-history", forward.Get());
}

// --- find part ---

bool ChromiumLegacyBrowser::Find::Search(const WCHAR* text, const char16_t* direction) {
  owner_->Command(u"Find", TextParameters({{u"find-text", text ? text : u""},
                                           {u"direction", direction},
                                           {u"text-assign", u"true"}})
                               .Get());
  return true;
}

bool ChromiumLegacyBrowser::Find::CanFind() {
  owner_->Command(u"StopFinding");
  return true;
}

HRESULT ChromiumLegacyBrowser::Find::FindFirst(const WCHAR* text, bool* found) {
  if (found) *found = true;
  FindFirstBool(text);
  return S_OK;
}

HRESULT ChromiumLegacyBrowser::Find::FindNext(const WCHAR* text, bool* found) {
  if (found) *found = true;
  FindNextBool(text);
  return S_OK;
}

HRESULT ChromiumLegacyBrowser::Find::FindPrevious(const WCHAR* text, bool* found) {
  if (found) *found = true;
  FindPreviousBool(text);
  return S_OK;
}

// --- flag part ---

bool ChromiumLegacyBrowser::Flag::IsHighlighted() { return !owner_->PageText(kFlagProperty).empty(); }

bool ChromiumLegacyBrowser::Flag::HighlightBool(const WCHAR* keywords) {
  bool done = false;
  Highlight(keywords, &done);
  return true;
}

HRESULT ChromiumLegacyBrowser::Flag::Highlight(const WCHAR* keywords, bool* done) {
  const std::u16string text = keywords ? keywords : u"";
  owner_->SetPageText(kFlagProperty, text);
  if (done) *done = owner_->PageText(kFlagProperty) == text;
  return S_OK;
}

HRESULT ChromiumLegacyBrowser::Flag::ClearHighlight() {
  HighlightBool(u"");
  return S_OK;
}
