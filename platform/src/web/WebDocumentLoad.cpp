// A document made on its own and loaded from a moniker: the client site's ambient properties,
// the fetch on a thread of its own, the page built on the document's thread and the ready state
// told to the sinks of property changes.
#include <map>
#include <thread>

#include "com/Apartment.h"
#include "platform/net.h"
#include "platform/utf16.h"
#include "platform/web_windowless.h"
#include "web/WebDocument.h"
#include "web/WebWindowless.h"

namespace tw::web {

namespace {

// In the class table from the start, as the system's own document is on Windows.
const DWORD g_htmlDocumentClass = tw::RegisterComClass(CLSID_HTMLDocument, [](IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  try {
    // Empty until a load brings its page, as a new document is.
    auto made = WebDocument::Make(nullptr, WindowlessPage("about:blank", "text/html", "<html><head></head><body></body></html>"));
    if (!made) return E_OUTOFMEMORY;
    made->SetReadyState(READYSTATE_UNINITIALIZED);
    return made->QueryInterface(riid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
});

// The document's IPropertyNotifySink connection point. Sinks are called on the document's
// thread, so they are taken from that thread only.
class NotifyPoint final : public tw::ComObject<NotifyPoint, IConnectionPoint> {
 public:
  explicit NotifyPoint(IConnectionPointContainer* owner) : owner_(owner) {}
  ~NotifyPoint() override {
    for (auto& [cookie, sink] : sinks_) sink->Release();
  }
  STDMETHODIMP GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = IID_IPropertyNotifySink;
    return S_OK;
  }
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override {
    if (!container) return E_POINTER;
    *container = owner_;
    if (!owner_) return E_UNEXPECTED;
    owner_->AddRef();
    return S_OK;
  }
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    if (!ownerThread_.IsHere()) return CONNECT_E_CANNOTCONNECT;
    void* notify = nullptr;
    if (FAILED(sink->QueryInterface(IID_IPropertyNotifySink, &notify)) || !notify) return CONNECT_E_CANNOTCONNECT;
    *cookie = nextCookie_++;
    sinks_[*cookie] = static_cast<IPropertyNotifySink*>(notify);
    return S_OK;
  }
  STDMETHODIMP Unadvise(DWORD cookie) override {
    if (!ownerThread_.IsHere()) return CONNECT_E_NOCONNECTION;
    auto found = sinks_.find(cookie);
    if (found == sinks_.end()) return CONNECT_E_NOCONNECTION;
    IPropertyNotifySink* sink = found->second;
    sinks_.erase(found);
    sink->Release();
    return S_OK;
  }
  STDMETHODIMP EnumConnections(IEnumConnections** connections) override {
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
  }
  // Each sink there at the start that is still there, held for its call: a sink may unadvise.
  void Changed(DISPID id) {
    std::vector<DWORD> cookies;
    for (const auto& [cookie, sink] : sinks_) cookies.push_back(cookie);
    for (DWORD cookie : cookies) {
      auto found = sinks_.find(cookie);
      if (found == sinks_.end()) continue;
      IPropertyNotifySink* sink = found->second;
      sink->AddRef();
      sink->OnChanged(id);
      sink->Release();
    }
  }
  void Disconnect() { owner_ = nullptr; }

 private:
  IConnectionPointContainer* owner_;
  const WebOwnerThread ownerThread_;
  std::map<DWORD, IPropertyNotifySink*> sinks_;
  DWORD nextCookie_ = 1;
};

// Where a fetch hands its page back: the document while it lives, on its own thread.
struct Inbox {
  WebDocument* document = nullptr;
};

// One ambient property of the site: VT_EMPTY when it has none.
VARIANT AmbientOf(IOleClientSite* site, DISPID id) {
  VARIANT value;
  VariantInit(&value);
  void* dispatch = nullptr;
  if (!site || FAILED(site->QueryInterface(IID_IDispatch, &dispatch)) || !dispatch) return value;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (FAILED(static_cast<IDispatch*>(dispatch)->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                                       nullptr)))
    VariantClear(&value);
  static_cast<IDispatch*>(dispatch)->Release();
  return value;
}

}  // namespace

struct WebDocument::MonikerLoad {
  ComRef<IOleClientSite> site;
  ComRef<IMoniker> moniker;
  ComRef<NotifyPoint> notify;
  std::string userAgent;
  HINTERNET session = nullptr;
  std::thread fetcher;
  std::shared_ptr<Inbox> inbox;

  // The running fetch ends (closing its session ends its request) and its page is not wanted.
  void Stop() {
    if (inbox) inbox->document = nullptr;
    inbox.reset();
    if (session) InternetCloseHandle(std::exchange(session, nullptr));
    if (fetcher.joinable()) fetcher.join();
  }
  ~MonikerLoad() {
    Stop();
    if (notify) notify->Disconnect();
  }
};

// Here, where the load is known whole.
WebDocument::WebDocument(WebBrowserControl* control, Page page) : control_(control), page_(std::move(page)) {}
WebDocument::~WebDocument() = default;

WebDocument::MonikerLoad& WebDocument::Loading() {
  if (!load_) load_ = std::make_unique<MonikerLoad>();
  return *load_;
}

void WebDocument::SetReadyState(READYSTATE state) {
  if (state == readyState_) return;
  readyState_ = state;
  if (load_ && load_->notify) load_->notify->Changed(DISPID_READYSTATE);
}

void WebDocument::SetPage(Page page) {
  // The old page goes whole, its tree before the container the tree still calls as it ends.
  Page old = std::exchange(page_, std::move(page));
  title_.clear();
  titleSet_ = false;
  elementHandlers_.clear();
}

HRESULT WebDocument::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Invoke(id, IID_NULL, 0, flags, nullptr, result, nullptr, nullptr));
  if (id != DISPID_READYSTATE) return InvokeModeProperty(id, flags, result);
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (!result) return E_POINTER;
  VariantInit(result);
  result->vt = VT_I4;
  result->lVal = readyState_;
  return S_OK;
}

void WebDocument::AskAmbient() {
  MonikerLoad& load = Loading();
  // The download flags are asked as a site expects; a window-less page fetches nothing beyond
  // itself whatever they allow (it is never laid out, so it wants no picture or frame), so they
  // change nothing here.
  VARIANT flags = AmbientOf(load.site.Get(), DISPID_AMBIENT_DLCONTROL);
  VariantClear(&flags);
  VARIANT agent = AmbientOf(load.site.Get(), DISPID_AMBIENT_USERAGENT);
  std::string text = agent.vt == VT_BSTR ? TextOf(agent.bstrVal) : std::string();
  VariantClear(&agent);
  // The site ends the agent as a header line ends.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  load.userAgent = text;
}

HRESULT WebDocument::Load(BOOL, IMoniker* name, LPBC, DWORD) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Load(FALSE, name, nullptr, 0));
  if (control_) return E_NOTIMPL;
  if (!name) return E_INVALIDARG;
  LPOLESTR display = nullptr;
  HRESULT hr = name->GetDisplayName(nullptr, nullptr, &display);
  if (FAILED(hr) || !display) return FAILED(hr) ? hr : E_FAIL;
  const std::string url = Utf16ToUtf8(display);
  CoTaskMemFree(display);
  MonikerLoad& load = Loading();
  load.Stop();
  name->AddRef();
  load.moniker = ComRef<IMoniker>::Adopt(name);
  AskAmbient();
  FetchSend send;
  send.userAgent = load.userAgent;
  send.maxBody = kWindowlessMaxPageBytes;
  load.session = InternetOpenW(u"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 10.0)", INTERNET_OPEN_TYPE_PRECONFIG,
                               nullptr, nullptr, 0);
  SetReadyState(READYSTATE_LOADING);
  const DWORD owner = ownerThread_.Id();
  if (com_detail::CurrentApartment() != owner || !com_detail::EnsureChannel()) {
    // No queue for the answer to come back to: the page is loaded now.
    PageFetched(url, FetchUrl(load.session, url, send));
    return S_OK;
  }
  load.inbox = std::make_shared<Inbox>();
  load.inbox->document = this;
  load.fetcher = std::thread([inbox = load.inbox, session = load.session, url, send, owner] {
    FetchResult fetched = FetchUrl(session, url, send);
    com_detail::PostToApartment(owner, [inbox, url, fetched = std::move(fetched)]() mutable {
      if (inbox->document) inbox->document->PageFetched(url, std::move(fetched));
    });
  });
  return S_OK;
}

void WebDocument::PageFetched(const std::string& url, FetchResult fetched) {
  // Held: a sink told of the change may let the document go.
  ComRef<WebDocument> self = ComRef<WebDocument>::Adopt((AddRef(), this));
  const std::string address = fetched.finalUrl.empty() ? url : fetched.finalUrl;
  try {
    // A page that is not there (no answer, or the server's refusal) leaves the document without
    // elements, so that a reader tells it from a page it can read.
    if (!fetched.Ok())
      SetPage(Page{address, "text/html", 0, nullptr, nullptr});
    else
      SetPage(WindowlessPage(address, fetched.contentType.empty() ? "text/html" : fetched.contentType,
                             PageTextAsUtf8(fetched.body, fetched.contentType)));
  } catch (const std::bad_alloc&) {
    SetPage(Page{address, "text/html", 0, nullptr, nullptr});
  }
  SetReadyState(READYSTATE_INTERACTIVE);
  SetReadyState(READYSTATE_COMPLETE);
}

HRESULT WebDocument::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_HTMLDocument;
  return S_OK;
}
HRESULT WebDocument::IsDirty() { return S_FALSE; }
HRESULT WebDocument::Save(IMoniker*, LPBC, BOOL) { return E_NOTIMPL; }
HRESULT WebDocument::SaveCompleted(IMoniker*, LPBC) { return E_NOTIMPL; }
HRESULT WebDocument::GetCurMoniker(IMoniker** name) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, GetCurMoniker(name));
  if (!name) return E_POINTER;
  *name = load_ && load_->moniker ? load_->moniker.Get() : nullptr;
  if (!*name) return E_UNEXPECTED;
  (*name)->AddRef();
  return S_OK;
}

HRESULT WebDocument::SetClientSite(IOleClientSite* site) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, SetClientSite(site));
  if (site) site->AddRef();
  Loading().site = ComRef<IOleClientSite>::Adopt(site);
  return S_OK;
}
HRESULT WebDocument::GetClientSite(IOleClientSite** site) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, GetClientSite(site));
  if (!site) return E_POINTER;
  *site = load_ ? load_->site.Get() : nullptr;
  if (*site) (*site)->AddRef();
  return S_OK;
}
HRESULT WebDocument::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }
HRESULT WebDocument::Close(DWORD) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Close(0));
  if (load_) load_->Stop();
  return S_OK;
}
HRESULT WebDocument::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
HRESULT WebDocument::GetMoniker(DWORD, DWORD, IMoniker** moniker) { return GetCurMoniker(moniker); }
HRESULT WebDocument::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
HRESULT WebDocument::GetClipboardData(DWORD, IDataObject** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::DoVerb(LONG, MSG*, IOleClientSite*, LONG, HWND, const RECT*) { return E_NOTIMPL; }
HRESULT WebDocument::EnumVerbs(IEnumOLEVERB** verbs) {
  if (verbs) *verbs = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::Update() { return S_OK; }
HRESULT WebDocument::IsUpToDate() { return S_OK; }
HRESULT WebDocument::GetUserClassID(CLSID* clsid) { return GetClassID(clsid); }
HRESULT WebDocument::GetUserType(DWORD, LPOLESTR* type) {
  if (type) *type = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::SetExtent(DWORD, SIZEL*) { return E_NOTIMPL; }
HRESULT WebDocument::GetExtent(DWORD, SIZEL*) { return E_NOTIMPL; }
HRESULT WebDocument::Advise(IAdviseSink*, DWORD* connection) {
  if (connection) *connection = 0;
  return E_NOTIMPL;
}
HRESULT WebDocument::Unadvise(DWORD) { return E_NOTIMPL; }
HRESULT WebDocument::EnumAdvise(IEnumSTATDATA** advises) {
  if (advises) *advises = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::GetMiscStatus(DWORD, DWORD* status) {
  if (status) *status = 0;
  return E_NOTIMPL;
}
HRESULT WebDocument::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

HRESULT WebDocument::GetControlInfo(CONTROLINFO*) { return E_NOTIMPL; }
HRESULT WebDocument::OnMnemonic(MSG*) { return E_NOTIMPL; }
HRESULT WebDocument::OnAmbientPropertyChange(DISPID id) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, OnAmbientPropertyChange(id));
  if (id == DISPID_AMBIENT_DLCONTROL || id == DISPID_AMBIENT_USERAGENT || id == DISPID_UNKNOWN) AskAmbient();
  return S_OK;
}
HRESULT WebDocument::FreezeEvents(BOOL) { return S_OK; }

HRESULT WebDocument::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points) *points = nullptr;
  return E_NOTIMPL;
}
HRESULT WebDocument::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, FindConnectionPoint(iid, point));
  if (!point) return E_POINTER;
  *point = nullptr;
  if (iid != IID_IPropertyNotifySink) return CONNECT_E_NOCONNECTION;
  MonikerLoad& load = Loading();
  if (!load.notify) load.notify = NotifyPoint::Make(static_cast<IConnectionPointContainer*>(this));
  if (!load.notify) return E_OUTOFMEMORY;
  load.notify->AddRef();
  *point = load.notify.Get();
  return S_OK;
}

}  // namespace tw::web
