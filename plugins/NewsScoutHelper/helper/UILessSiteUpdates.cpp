#include "helper/UILessSiteUpdates.h"

#include <stdexcept>

#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr DWORD kPumpMillis = 50;

bool IsReadyText(BSTR state, const char16_t* ready) {
  return state && tw::WideCompareNoCase(std::u16string_view(reinterpret_cast<const char16_t*>(state)), ready) == 0;
}

// The document's ready state as its IDispatch answers it; -1 when it cannot be read.
LONG ReadyStateOf(IHTMLDocument2* document) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT state;
  VariantInit(&state);
  const HRESULT hr =
      document->Invoke(DISPID_READYSTATE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &state, nullptr, nullptr);
  const LONG value = SUCCEEDED(hr) && state.vt == VT_I4 ? state.lVal : -1;
  VariantClear(&state);
  return value;
}

// Connects the loader to the document for one load and lets go at its end, whichever way it ends.
class LoadConnection {
 public:
  LoadConnection(IHTMLDocument2* document, TUILess_SiteUpdates* site) {
    object_ = ComPtr<IHTMLDocument2>(document).As<IOleObject>();
    if (object_) object_->SetClientSite(site);
    if (ComPtr<IOleControl> control = ComPtr<IHTMLDocument2>(document).As<IOleControl>())
      control->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL);
    if (ComPtr<IConnectionPointContainer> points = ComPtr<IHTMLDocument2>(document).As<IConnectionPointContainer>())
      if (SUCCEEDED(points->FindConnectionPoint(IID_IPropertyNotifySink, point_.Put())) && point_ &&
          FAILED(point_->Advise(static_cast<IPropertyNotifySink*>(site), &cookie_)))
        point_.Reset();
  }
  ~LoadConnection() {
    if (point_) point_->Unadvise(cookie_);
    if (object_) object_->SetClientSite(nullptr);
  }
  LoadConnection(const LoadConnection&) = delete;
  LoadConnection& operator=(const LoadConnection&) = delete;

 private:
  ComPtr<IOleObject> object_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace

TUILess_SiteUpdates::TUILess_SiteUpdates(std::u16string userAgent, bool interactiveLoopCancel)
    : userAgent_(std::move(userAgent)), interactiveLoopCancel_(interactiveLoopCancel) {}

void TUILess_SiteUpdates::LoadDocument(const std::u16string& url, bool wantDocument,
                                       ComPtr<IHTMLElementCollection>& elements, ComPtr<IHTMLDocument2>& document,
                                       const CancelQuery& cancel) {
  elements.Reset();
  document.Reset();
  loopCancel_ = false;
  ComPtr<IHTMLDocument2> made;
  const HRESULT created =
      CoCreateInstance(CLSID_HTMLDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IHTMLDocument2, made.PutVoid());
  if (FAILED(created) || !made) throw std::runtime_error("the HTML document cannot be made");
  document_ = made.Get();
  struct Clear {
    IHTMLDocument2*& document;
    ~Clear() { document = nullptr; }
  } clear{document_};
  LoadConnection connection(made.Get(), this);
  ComPtr<IMoniker> moniker;
  ComPtr<IBindCtx> context;
  ComPtr<IPersistMoniker> persist = made.As<IPersistMoniker>();
  if (!persist || FAILED(CreateURLMonikerEx(nullptr, url.c_str(), moniker.Put(), URL_MK_UNIFORM)) ||
      FAILED(CreateBindCtx(0, context.Put())))
    return;
  const HRESULT started = persist->Load(FALSE, moniker.Get(), context.Get(), 0);
  if (started != S_OK && started != E_PENDING) return;
  const ULONGLONG start = GetTickCount64();
  while (Waiting(cancel, start)) {
  }
  if (!loopCancel_) return;
  made->get_all(elements.Put());
  if (wantDocument) document = made;
}

// One turn of the wait: the thread's messages, then the ends. False once the wait is over, with
// loopCancel_ telling whether the document is ready.
bool TUILess_SiteUpdates::Waiting(const CancelQuery& cancel, ULONGLONG started) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (loopCancel_) return false;
  // Woken at once by a message (the page coming back to this thread) or after a while.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpMillis, QS_ALLINPUT);
  if (canceled_) return false;
  const DWORD timeOut = timeOut_;
  if (timeOut > 0 && GetTickCount64() - started > ULONGLONG(timeOut) * 1000) return false;
  if (cancel && cancel()) return false;
  BSTR state = nullptr;
  if (SUCCEEDED(document_->get_readyState(&state)) && IsReadyText(state, u"complete")) loopCancel_ = true;
  SysFreeString(state);
  return !loopCancel_;
}

STDMETHODIMP TUILess_SiteUpdates::OnChanged(DISPID id) {
  if ((id != DISPID_READYSTATE && id != DISPID_ONREADYSTATECHANGE) || !document_) return S_OK;
  const LONG state = ReadyStateOf(document_);
  if (state == READYSTATE_COMPLETE || (state == READYSTATE_INTERACTIVE && interactiveLoopCancel_)) loopCancel_ = true;
  return S_OK;
}

STDMETHODIMP TUILess_SiteUpdates::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
STDMETHODIMP TUILess_SiteUpdates::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP TUILess_SiteUpdates::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

STDMETHODIMP TUILess_SiteUpdates::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                         UINT*) {
  if (!result) return E_POINTER;
  VariantInit(result);
  if (id == DISPID_AMBIENT_DLCONTROL) {
    result->vt = VT_I4;
    result->lVal = LONG(kDownloadFlags);
    return S_OK;
  }
  if (id == DISPID_AMBIENT_USERAGENT) {
    const std::u16string line = userAgent_.empty() ? u"" : userAgent_ + u"\r\n";
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(line.c_str(), UINT(line.size()));
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

STDMETHODIMP TUILess_SiteUpdates::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}
STDMETHODIMP TUILess_SiteUpdates::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOTIMPL;
}
