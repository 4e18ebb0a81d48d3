#include "OptionDialog.h"

#include <filesystem>
#include <vector>

#include "OptionLoader.h"
#include "OptionPageScript.h"
#include "OptionValueStore.h"
#include "core_library/CorePages.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/HResultGuard.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/SystemInfo.h"
#include "core_library/UrlEscaping.h"
#include "core_library/ValueConversions.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIClientProfile.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITranslatorService.h"
#include "platform/atl/dialog.h"
#include "platform/com.h"
#include "platform/com/object.h"
#include "platform/gdi.h"
#include "platform/utf16.h"
#include "platform/web_window.h"
#include "ServiceParts.h"

namespace {

constexpr int kPageWidth = 675;
constexpr int kPageHeight = 492;
// The header's search box and its button (templates/searchbox.tpl).
constexpr char16_t kSearchInputId[] = u"header-searchbox-input";
constexpr char16_t kSearchButtonId[] = u"header-searchbox-button";
constexpr std::u16string_view kOptionScheme = u"option://";
constexpr std::u16string_view kActionScheme = u"action://";

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void FireEvent(const char16_t* name, YzIStringDictionary* parameters = nullptr) {
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  // Every listener gets a dictionary, an empty one for an event without parameters.
  ComPtr<YziStringDictionary> empty;
  if (!parameters) {
    empty = YziStringDictionary::Create();
    parameters = empty.Get();
  }
  events->FireEventNow(name, parameters, nullptr);
}

// The file path of a "file:" address with "." and ".." resolved; empty for any other address.
std::filesystem::path PathOfFileAddress(std::u16string_view address) {
  constexpr std::u16string_view kFile = u"file://";
  if (!StartsWith(address, kFile)) return {};
  std::u16string path = UnescapeUrlText(address.substr(kFile.size()));
  if (path.empty() || path.front() != u'/') return {};
  const auto cut = path.find_first_of(u"?#");
  if (cut != std::u16string::npos) path.resize(cut);
  return std::filesystem::path(path).lexically_normal();
}

bool IsInside(const std::filesystem::path& file, std::u16string_view folder) {
  if (folder.empty() || file.empty()) return false;
  const std::filesystem::path base = std::filesystem::path(std::u16string(folder)).lexically_normal();
  auto f = file.begin();
  for (auto b = base.begin(); b != base.end(); ++b) {
    if (b->empty()) continue;  // the trailing separator of a folder
    if (f == file.end() || *f != *b) return false;
    ++f;
  }
  return f != file.end();
}

class OptionDialogWindow;
OptionDialogWindow* g_current = nullptr;

// The web control's events for the dialog: private addresses go to the dialog, pages outside
// its folders are refused, and each finished page gets the pending values.
class OptionFrameEvents final : public tw::ComObject<OptionFrameEvents, IDispatch> {
 public:
  explicit OptionFrameEvents(OptionDialogWindow* owner) : owner_(owner) {}
  void Forget() { owner_ = nullptr; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

 private:
  OptionDialogWindow* owner_;
};

class OptionDialogWindow {
 public:
  explicit OptionDialogWindow(std::u16string pageId) : loader_(&store_), pageId_(std::move(pageId)) {
    pageWidth_ = ScaleByDpi(kPageWidth);
    pageHeight_ = ScaleByDpi(kPageHeight);
  }
  ~OptionDialogWindow() {
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
      properties->SetValue2(u"app.temp.option-lastopenedquery", loader_.GetCurrentAddress().c_str());
    }
  }

  INT_PTR Run() {
    const bool newer = IsOsVersionAtLeast(6, 0, 0);
    template_.Create(true, u"", 0, 0, 10, 10, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS,
                     0, newer ? u"Segoe UI" : u"Tahoma", newer ? 9 : 8, 400, 0, DEFAULT_CHARSET);
    return DialogBoxIndirectParamW(nullptr, template_.GetTemplatePtr(), GetWidgetHwnd(u"MainWindow"),
                                   &OptionDialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
  }

  OptionValueStore& Store() { return store_; }
  OptionLoader& Loader() { return loader_; }
  HWND Window() const { return window_; }
  IWebBrowser2* Browser() const { return browser_.Get(); }

  HRESULT OnNavigate(const std::u16string& address);
  bool BeforeNavigate(const std::u16string& address);
  void DocumentComplete();
  void OnFormChange(const tw::web::FormControlEvent& event);

 private:
  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Message(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void CreateBrowser();
  void Close(int result);
  void ShowPage(const std::u16string& path);
  HRESULT Go(const std::u16string& address);
  void RunHandler(const tw::web::FormControlEvent& event);
  void OnEnter();

  WTL::CMemDlgTemplate template_;
  HWND window_ = nullptr;
  int pageWidth_ = kPageWidth;
  int pageHeight_ = kPageHeight;
  ComPtr<IWebBrowser2> browser_;
  tw::ComRef<OptionFrameEvents> events_;
  ComPtr<IDispatch> external_;
  DWORD adviseCookie_ = 0;
  OptionValueStore store_;
  OptionLoader loader_;
  int result_ = 2;
  bool closed_ = false;
  std::u16string pageId_;
  std::u16string cacheFolder_;
};

HRESULT OptionFrameEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (!owner_ || !params) return S_OK;
  auto arg = [&](UINT index) -> VARIANTARG* {
    return index < params->cArgs ? &params->rgvarg[params->cArgs - 1 - index] : nullptr;
  };
  if (id == DISPID_BEFORENAVIGATE2) {
    std::u16string address;
    if (VARIANTARG* url = arg(1)) {
      const VARIANT* value = url->vt == (VT_VARIANT | VT_BYREF) ? url->pvarVal : url;
      if (value && value->vt == VT_BSTR && value->bstrVal) address = reinterpret_cast<const char16_t*>(value->bstrVal);
    }
    VARIANTARG* cancel = arg(6);
    if (!owner_->BeforeNavigate(address) && cancel && cancel->vt == (VT_BOOL | VT_BYREF)) *cancel->pboolVal = VARIANT_TRUE;
  } else if (id == DISPID_DOCUMENTCOMPLETE) {
    owner_->DocumentComplete();
  }
  return S_OK;
}

INT_PTR OptionDialogWindow::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* self = reinterpret_cast<OptionDialogWindow*>(lParam);
    self->window_ = dialog;
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<OptionDialogWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return self ? self->Message(message, wParam, lParam) : FALSE;
}

void OptionDialogWindow::OnInitDialog() {
  store_.Clear();
  if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
    ComPtr<YzIString> language;
    if (translator->GetCurrentLanguage(language.Put()) == S_OK) {
      const std::u16string text = GetStdStringFromInterface(language.Get(), u"");
      unsigned long number = 0;
      bool valid = !text.empty();
      for (char16_t c : text) {
        if (c < u'0' || c > u'9' || number > 0xFFFF) {
          valid = false;
          break;
        }
        number = number * 10 + (c - u'0');
      }
      loader_.SetLanguageId(valid && number <= 0xFFFF ? static_cast<unsigned short>(number) : 0);
    }
  }
  loader_.BuildPage(OptionPageKind::Client, nullptr);
  // A page file kept from an earlier dialog is shown as it is: the option index that binds its
  // controls to the store is made here all the same.
  if (SUCCEEDED(loader_.LoadDefinitions())) loader_.Prepare();
  SetWindowTextW(window_, loader_.GetTitle().c_str());
  if (auto directories = ServiceByName<YzIDirectoryService>("DirectoryService")) {
    cacheFolder_ = DirectoryPath(directories.Get(), u"user.caches");
  }
  // The page area is the client area: the frame adds what the window and its client differ by.
  RECT outer{}, inner{};
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &inner);
  const int width = pageWidth_ + (outer.right - outer.left) - (inner.right - inner.left);
  const int height = pageHeight_ + (outer.bottom - outer.top) - (inner.bottom - inner.top);
  RECT around{};
  HWND owner = GetParent(window_);
  if (!owner || !GetWindowRect(owner, &around)) GetWindowRect(GetDesktopWindow(), &around);
  SetWindowPos(window_, nullptr, around.left + (around.right - around.left - width) / 2,
               around.top + (around.bottom - around.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  CreateBrowser();
  g_current = this;
  if (!pageId_.empty()) {
    OnNavigate(pageId_);
  } else {
    ShowPage(loader_.GetPagePath());
  }
  if (HWND server = browser_ ? tw::web::WebBrowserServerWindow(browser_.Get()) : nullptr) SetFocus(server);
  FireEvent(u"Option.Opened");
}

void OptionDialogWindow::CreateBrowser() {
  IWebBrowser2* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                              reinterpret_cast<void**>(&made))) ||
      !made)
    return;
  browser_ = ComPtr<IWebBrowser2>::Adopt(made);
  if (FAILED(tw::web::AttachWebBrowser(made, window_, RECT{0, 0, pageWidth_, pageHeight_}, nullptr))) {
    browser_ = nullptr;
    return;
  }
  events_ = OptionFrameEvents::Make(this);
  IConnectionPointContainer* container = nullptr;
  if (events_ && SUCCEEDED(made->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
      container) {
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point) {
      point->Advise(static_cast<IDispatch*>(events_.Get()), &adviseCookie_);
      point->Release();
    }
    container->Release();
  }
  tw::web::SetWebBrowserFormHook(made, [this](IWebBrowser2*, const tw::web::FormControlEvent& event) { OnFormChange(event); });
  external_ = MakeOptionExternal(&store_, &loader_, [this](const std::u16string& address) { return Go(address); },
                                 tw::web::WebBrowserServerWindow(made));
}

HRESULT OptionDialogWindow::Go(const std::u16string& address) {
  if (!browser_) return S_OK;
  BSTR text = SysAllocString(reinterpret_cast<LPCOLESTR>(address.c_str()));
  const HRESULT navigated = browser_->Navigate(text, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(text);
  return navigated;
}

// The handler's calls as the page's script would make them; a text outside the call form runs
// nothing and is traced.
void OptionDialogWindow::RunHandler(const tw::web::FormControlEvent& event) {
  if (event.handler.empty() || !external_) return;
  const auto calls = ParseOptionPageCalls(event.handler);
  if (!calls) {
    TraceOptionPage(u"option page: handler refused: " + event.handler);
    return;
  }
  OptionCallContext context;
  context.thisId = event.control.id;
  context.thisValue = event.control.value;
  context.thisChecked = event.control.checked;
  IWebBrowser2* browser = browser_.Get();
  context.elementValue = [browser](const std::u16string& id) -> std::optional<std::u16string> {
    for (const auto& control : tw::web::WebBrowserFormControls(browser))
      if (control.id == id) return control.value;
    return std::nullopt;
  };
  // Held: a call may close the dialog or show another page.
  ComPtr<IDispatch> external = external_;
  RunOptionPageCalls(external.Get(), *calls, context);
}

void OptionDialogWindow::ShowPage(const std::u16string& path) {
  if (!browser_ || path.empty()) return;
  const std::u16string url = FileUrlOfPath(path);
  BSTR address = SysAllocString(reinterpret_cast<LPCOLESTR>(url.c_str()));
  browser_->Navigate(address, nullptr, nullptr, nullptr, nullptr);
  SysFreeString(address);
}

bool OptionDialogWindow::BeforeNavigate(const std::u16string& address) {
  if (StartsWith(address, kOptionScheme) || StartsWith(address, kActionScheme)) {
    std::u16string handed = address;
    constexpr std::u16string_view kSearch = u"action://search/";
    if (StartsWith(address, kSearch)) {
      if (address.size() == kSearch.size()) return false;
      handed = std::u16string(u"option://search/") + address.substr(kSearch.size());
    }
    // Such addresses never load: the dialog acts on them (the footer's OK and Cancel close the
    // window by a posted message, not inside the control's event).
    OnNavigate(handed);
    return false;
  }
  if (address == u"about:blank") return true;
  return IsOptionPageAddress(address, loader_.PageFolder(), cacheFolder_);
}

HRESULT OptionDialogWindow::OnNavigate(const std::u16string& address) {
  constexpr std::u16string_view kEvent = u"option://event/";
  if (StartsWith(address, kEvent)) {
    if (address.substr(kEvent.size()) == u"onload/enter") SetWindowTextW(window_, loader_.GetTitle().c_str());
    return S_OK;
  }
  if (address == u"option://meta/footer-cancel" || address == u"option://meta/footer-ok") {
    result_ = address == u"option://meta/footer-ok" ? 1 : 2;
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return S_OK;
  }
  if (address == u"option://meta/footer-apply") {
    const HRESULT applied = store_.Apply();
    FireEvent(u"Option.Apply");
    return applied;
  }
  if (address == u"option://meta/footer-update") {
    if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
      properties->SetValue(u"app.temp.messagebox-owner",
                           tw::Utf8ToUtf16(std::to_string(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window_)))).c_str());
    }
    auto parameters = YziStringDictionary::Create();
    if (parameters) parameters->SetValue(u"manual", u"true");
    FireEvent(u"SmartUpdater.Check", parameters.Get());
    return S_OK;
  }
  if (!StartsWith(address, kOptionScheme)) return E_NOTIMPL;
  loader_.DiscardVolatilePage();
  if (FAILED(loader_.Navigate(address.c_str()))) return E_NOTIMPL;
  const bool searchById = StartsWith(address, u"option://search/#");
  const bool plain = address.find(u'#') == std::u16string::npos;
  if (!searchById && !plain) return E_NOTIMPL;
  std::u16string current;
  BSTR location = nullptr;
  if (browser_ && browser_->get_LocationURL(&location) == S_OK && location) current = reinterpret_cast<const char16_t*>(location);
  SysFreeString(location);
  const std::u16string page = loader_.GetPagePath();
  if (searchById || current != FileUrlOfPath(page)) ShowPage(page);
  return E_NOTIMPL;
}

namespace {

bool IsBoxControl(const tw::web::FormControlState& control) { return control.type == u"checkbox" || control.type == u"radio"; }

// The option a control stands for: a radio button's name (each choice has an id of its own),
// every other control's id.
const std::u16string& OptionKeyOf(const tw::web::FormControlState& control) {
  return control.type == u"radio" ? control.name : control.id;
}

}  // namespace

void OptionDialogWindow::DocumentComplete() {
  if (!browser_) return;
  // No page script runs: the pending values reach the page's controls from here.
  const auto controls = tw::web::WebBrowserFormControls(browser_.Get());
  for (size_t i = 0; i < controls.size(); ++i) {
    const auto& control = controls[i];
    const std::u16string& key = OptionKeyOf(control);
    if (key.empty() || !loader_.FindRegistered(key)) continue;
    const std::u16string value = store_.Get(key.c_str());
    if (!IsBoxControl(control)) {
      tw::web::SetWebBrowserFormControlValue(browser_.Get(), i, value);
      continue;
    }
    const bool checked = control.type == u"radio" ? value == control.value : value == u"true";
    tw::web::SetWebBrowserFormControlChecked(browser_.Get(), i, checked);
  }
}

void OptionDialogWindow::OnFormChange(const tw::web::FormControlEvent& event) {
  const auto& control = event.control;
  const std::u16string& key = OptionKeyOf(control);
  // The control's own option takes its new state before the handlers run, which may read it.
  const bool registered = !key.empty() && loader_.FindRegistered(key);
  if (registered && IsBoxControl(control) && event.kind == u"click") {
    if (control.type == u"radio") {
      if (control.checked) store_.Set(key.c_str(), control.value.c_str());
    } else {
      store_.Set(key.c_str(), control.checked ? u"true" : u"false");
    }
  } else if (registered && !IsBoxControl(control) && event.kind == u"change") {
    store_.Set(key.c_str(), control.value.c_str());
  }
  RunHandler(event);
}

// Enter that reached the dialog: with the focus in the header's search box it presses the box's
// button, which starts the search; anywhere else it does nothing and the dialog stays.
void OptionDialogWindow::OnEnter() {
  HWND focus = GetFocus();
  char16_t className[64] = {};
  if (!browser_ || !focus || !GetClassNameW(focus, className, 64) || std::u16string_view(className) != u"Internet Explorer_Server")
    return;
  ComPtr<IDispatch> document;
  if (FAILED(browser_->get_Document(document.Put())) || !document) return;
  ComPtr<IHTMLDocument2> page;
  if (FAILED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(page.Put()))) || !page) return;
  ComPtr<IHTMLElement> active;
  if (FAILED(page->get_activeElement(active.Put())) || !active) return;
  BSTR id = nullptr;
  std::u16string activeId;
  if (SUCCEEDED(active->get_id(&id)) && id) activeId = reinterpret_cast<const char16_t*>(id);
  SysFreeString(id);
  if (activeId == kSearchButtonId) {
    active->click();
    return;
  }
  if (activeId != kSearchInputId) return;
  ComPtr<IHTMLElementCollection> all;
  if (FAILED(page->get_all(all.Put())) || !all) return;
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(reinterpret_cast<LPCOLESTR>(kSearchButtonId));
  ComPtr<IDispatch> item;
  const HRESULT looked = all->item(name, VARIANT{}, item.Put());
  VariantClear(&name);
  ComPtr<IHTMLElement> button;
  const HRESULT found =
      SUCCEEDED(looked) && item ? item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(button.Put())) : E_FAIL;
  if (SUCCEEDED(found) && button) button->click();
}

void OptionDialogWindow::Close(int result) {
  if (closed_) return;
  closed_ = true;
  EndDialog(window_, result);
  loader_.DiscardVolatilePage();
}

INT_PTR OptionDialogWindow::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      Close(result_);
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != SC_CLOSE) return FALSE;
      Close(2);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        Close(2);
        return TRUE;
      }
      if (LOWORD(wParam) != IDOK) return FALSE;
      OnEnter();
      return TRUE;
    case WM_SETCURSOR:
      // The arrow over the dialog's own windows, whatever a load in progress would show; the
      // cursors of other windows and programs stay as they are.
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_SIZE:
      if (browser_) tw::web::SetWebBrowserBounds(browser_.Get(), RECT{0, 0, pageWidth_, pageHeight_});
      return FALSE;
    case WM_DESTROY:
      g_current = nullptr;
      if (events_) events_->Forget();
      ReleaseOptionExternal(external_.Get());
      external_ = nullptr;
      if (browser_) {
        tw::web::SetWebBrowserFormHook(browser_.Get(), nullptr);
        IConnectionPointContainer* container = nullptr;
        if (adviseCookie_ &&
            SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
            container) {
          IConnectionPoint* point = nullptr;
          if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) && point) {
            point->Unadvise(adviseCookie_);
            point->Release();
          }
          container->Release();
        }
        browser_->Stop();
        tw::web::AttachWebBrowser(browser_.Get(), window_, RECT{0, 0, 0, 0}, nullptr);
        browser_ = nullptr;
      }
      return FALSE;
    default:
      (void)lParam;
      return FALSE;
  }
}

bool g_dialogOpen = false;

class OptionDialog final : public tw::ComObject<OptionDialog, YzIEventListener, CorePluginPart> {
 public:
  STDMETHODIMP GetGUID(YzIString** guid) override { return HandOutText(guid, u"{33C5E261-F0D5-4F7D-80AA-3C7DAF117BF8}"); }

  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override {
    if (!eventId || !event) return E_INVALIDARG;
    if (std::u16string_view(eventId) != u"option" || g_dialogOpen) return S_FALSE;
    return GuardHResult([&] { return ShowFor(event); });
  }

 private:
  friend ComObject;
  OptionDialog() {
    if (auto events = ServiceByName<YzIEventService>("EventService")) events->AddEventListener(u"option", this, false);
  }

  HRESULT ShowFor(YzIEvent* event) {
    g_dialogOpen = true;
    std::u16string pageId;
    ComPtr<YzIStringDictionary> parameters;
    if (SUCCEEDED(event->GetParameters(parameters.Put())) && parameters) {
      ComPtr<YzIString> value;
      if (SUCCEEDED(parameters->GetValue(u"page-id", value.Put())) && value) pageId = GetStdStringFromInterface(value.Get(), u"");
    }
    HRESULT last = S_OK;
    if (ServiceByName<YzIEventService>("EventService")) {
      auto open = YziStringDictionary::Create();
      if (open) {
        open->SetValue(u"timing", u"before");
        open->SetValue(u"page-id", pageId.c_str());
      }
      FireEvent(u"Option.Open", open.Get());
    }
    const int result = ShowOptionDialog(pageId);
    g_dialogOpen = false;
    if (result == 1) {
      event->AddResult(u"ok");
      auto profile = PluginByName<YzIClientProfile>("ClientProfile");
      if (profile) last = profile->SaveSection(u"client", nullptr);
    }
    if (SUCCEEDED(last)) FireEvent(u"Option.Changed");
    return S_OK;
  }
};

}  // namespace

bool IsOptionPageAddress(std::u16string_view address, std::u16string_view pageFolder, std::u16string_view cacheFolder) {
  const std::filesystem::path file = PathOfFileAddress(address);
  return IsInside(file, pageFolder) || IsInside(file, cacheFolder);
}

int ShowOptionDialog(const std::u16string& pageId) {
  int result = -1;
  bool restart = false;
  {
    OptionDialogWindow window(pageId);
    result = static_cast<int>(window.Run());
    if (result == 1) {
      OptionValueStore& store = window.Store();
      const std::u16string keywords = store.Get(u"option.search.keywords");
      store.Erase(u"option.search.keywords");
      store.Apply();
      if (!keywords.empty()) store.Set(u"option.search.keywords", keywords.c_str());
      FireEvent(u"Option.Apply");
    }
    if (result != 0) restart = window.Loader().IsRestartRequired();
  }
  if (result != 0) {
    auto closed = YziStringDictionary::Create();
    if (closed) {
      closed->SetValue(u"status", result == 1 ? u"ok" : u"cancel");
      closed->SetValue(u"restart", restart ? u"true" : u"false");
    }
    FireEvent(u"Option.Closed", closed.Get());
  }
  return result;
}

HWND CurrentOptionDialogWindow() { return g_current ? g_current->Window() : nullptr; }
IWebBrowser2* CurrentOptionDialogBrowser() { return g_current ? g_current->Browser() : nullptr; }

IUnknown* CreateOptionDialog() { return static_cast<YzIPlugin*>(OptionDialog::Make().Detach()); }
