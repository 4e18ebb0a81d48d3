#include "ChromiumLoaderModule.h"

#include <new>

#include "ChromiumEngine.h"
#include "browser/LegacyBrowserHelpers.h"
#include "core_library/Contract.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIHiddenWindowService.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kModuleGuid[] = u"{5E1E9AED-1936-43ea-A299-4E065ADDA248}";
// Answered by every page object of this module; its fourth group differs from the engine id's.
constexpr IID kChromiumPageMark = tw::GuidFromText("5CF1B41A-5C79-4B9B-A110-F28040264CFF");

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
    : LegacyModule(kModuleGuid, {__uuidof(YIBrowserFactory), tw::GuidFromText("113C6278-BA36-47C4-867A-7FEBBF866265"),
                                 tw::GuidFromText("D56B4748-4B32-4D5E-9BB8-699A3418149B"),
                                 tw::GuidFromText("01473AB3-0157-47F1-BB2A-06252CC95E8D")}) {}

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

STDMETHODIMP ChromiumLegacyBrowser::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == __uuidof(YIBrowser) || iid == kYIBrowserViewId || iid == kYIBrowserValueId ||
      iid == kYIBrowserPageId || iid == tw::GuidFromText("7C5716F0-6021-4276-9D66-D39AF49AC199") ||
      iid == tw::GuidFromText("2C957879-92AF-408E-9950-E15A01811ABA") || iid == kChromiumPageMark) {
    *out = static_cast<YIBrowser*>(this);
  } else if (iid == __uuidof(YIBrowserScroll)) {
    *out = static_cast<YIBrowserScroll*>(&scroll_);
  } else {
    // The history, find, flag and capability parts come with the old plug-ins that use them.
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

HWND ChromiumLegacyBrowser::CreateView(HWND, const WCHAR* address, UINT_PTR, UINT_PTR, UINT_PTR) {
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
  // Set bits switch features off; like every other reader of these settings, only "true"
  // switches one off, so a profile without them blocks nothing.
  const bool script = SettingIsTrue(u"client.QuickSecurity-Default-JavaScript");
  const bool plugIn = SettingIsTrue(u"client.QuickSecurity-Default-PlugIn");
  int flags = script && plugIn ? 7 : plugIn ? 6 : script ? 1 : 0;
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
