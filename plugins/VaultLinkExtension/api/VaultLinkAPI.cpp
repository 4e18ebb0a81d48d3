#include "api/VaultLinkAPI.h"

#include "framework/Json.h"
#include "platform/atl/comvalue.h"
#include "platform/kernel.h"
#include "platform/net/xmlhttp.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr UINT kResponseMessage = 0x8001;
constexpr UINT kBeforeSendMessage = 0x8003;
constexpr UINT kReapMessage = 0x8004;
constexpr char16_t kWindowClass[] = u"TOmbrixPassAPIWindow";

struct ComApartment {
  ComApartment() : initialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialized) CoUninitialize();
  }
  bool initialized;
};

VARIANT VariantOf(VARTYPE type) {
  VARIANT v;
  VariantInit(&v);
  v.vt = type;
  return v;
}

class ERequestFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw ERequestFailed(std::string(what) + tw::NarrowFormat(" failed (0x%08X)", unsigned(hr)));
}

}  // namespace

// One request's thread: builds the body, posts it and queues the reply. Its attachment download
// is cancelled and its XMLHTTP object aborted from the UI thread when the client goes.
class TOmbrixPassAPISendThread {
 public:
  TOmbrixPassAPISendThread(TOmbrixPassAPI* api, IVaultLinkApiData data, std::u16string userName, std::u16string password)
      : api_(api), data_(std::move(data)), userName_(std::move(userName)), password_(std::move(password)) {}
  ~TOmbrixPassAPISendThread() {
    if (thread_.joinable()) thread_.join();
  }

  void Start() { thread_ = std::thread([this] { Execute(); }); }
  void Terminate() {
    terminated_ = true;
    cancel_.Cancel();
    std::lock_guard<std::mutex> guard(lock_);
    if (request_) request_->abort();
  }
  // Under the client's threadsLock_.
  bool Finished() const { return finished_; }
  void SetFinished() { finished_ = true; }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Execute();
  void SendRequest(TLocalError& localError);
  void PostRequest(const std::u16string& url, const std::string& body, const std::string& boundary);
  void SetLocalErrorResponse(TLocalError kind, const std::string& message);

  TOmbrixPassAPI* const api_;
  const IVaultLinkApiData data_;
  const std::u16string userName_, password_;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  TDownloadCancel cancel_;  // the attachment's download
  bool finished_ = false;
  std::mutex lock_;  // request_, which Terminate reaches from the UI thread
  ComPtr<IServerXMLHTTPRequest> request_;
};

void TOmbrixPassAPISendThread::Execute() {
  {
    ComApartment apartment;
    try {
      TLocalError localError = leNone;
      try {
        SendRequest(localError);
      } catch (const std::exception& error) {
        SetLocalErrorResponse(leUnknown, error.what());
        localError = leNone;
      }
      if (localError != leNone) SetLocalErrorResponse(localError, "");
      {
        std::lock_guard<std::mutex> guard(lock_);
        request_.Reset();
      }
      api_->QueueResponse(data_);
    } catch (...) {
      // Nothing more can be told: the request ends without a reply.
    }
  }
  api_->ThreadFinished(this);
}

void TOmbrixPassAPISendThread::SendRequest(TLocalError& localError) {
  const TVaultLinkServiceType type = data_->Copy().ServiceType;
  const TRequestBody body = BuildRequestBody(*data_, [this] { return terminated_.load(); }, &cancel_, userName_, password_);
  localError = body.LocalError;
  if (!body.Body) {
    if (localError == leNone) localError = leUnknown;
    return;
  }
  if (data_->Copy().BeforeSendRequestNotify) api_->NotifyBeforeSendRequest(type);
  PostRequest(RequestUrl(type), *body.Body, body.Boundary);
}

void TOmbrixPassAPISendThread::PostRequest(const std::u16string& url, const std::string& body, const std::string& boundary) {
  ComPtr<IServerXMLHTTPRequest> request;
  Check(CoCreateInstance(CLSID_XMLHTTP, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IServerXMLHTTPRequest), request.PutVoid()),
        "XMLHTTP");
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (terminated_) throw ERequestFailed("cancelled");
    request_ = request;
  }
  request->setTimeouts(0, kRequestTimeoutMillis, kRequestTimeoutMillis, kRequestTimeoutMillis);
  ATL::CComBSTR method(u"POST"), address(int(url.size()), url.c_str());
  VARIANT async = VariantOf(VT_BOOL);
  async.boolVal = VARIANT_FALSE;
  VARIANT user = VariantOf(VT_BSTR), password = VariantOf(VT_BSTR);
  ATL::CComBSTR empty(u"");
  user.bstrVal = empty;
  password.bstrVal = empty;
  Check(request->open(method, address, async, user, password), "open");
  const std::u16string type = boundary.empty() ? std::u16string(u"application/x-www-form-urlencoded; charset=utf-8")
                                               : u"multipart/form-data; boundary=" + tw::Utf8ToUtf16(boundary);
  ATL::CComBSTR header(u"Content-Type"), value(int(type.size()), type.c_str());
  Check(request->setRequestHeader(header, value), "setRequestHeader");
  ComPtr<IStream> stream;
  Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), "stream");
  if (!body.empty()) Check(stream->Write(body.data(), ULONG(body.size()), nullptr), "stream");
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  VARIANT sent = VariantOf(VT_UNKNOWN);
  sent.punkVal = stream.Get();
  Check(request->send(sent), "send");
  LONG status = 0;
  Check(request->get_status(&status), "status");
  ATL::CComBSTR text;
  Check(request->get_responseText(&text), "responseText");
  data_->Change([&](TVaultLinkApiFields& f) {
    f.Response = text.m_str ? std::u16string(text.m_str, text.Length()) : std::u16string();
    f.StatusCode = int(status);
  });
}

// A well-formed reply that carries the message, so that the reply handling shows it.
void TOmbrixPassAPISendThread::SetLocalErrorResponse(TLocalError kind, const std::string& message) {
  std::u16string text = tw::Utf8ToUtf16(message);
  if (text.empty()) text = kind == leGetFile ? api_->texts_.GetFile : kind == leSizeOver ? api_->texts_.SizeOver : api_->texts_.Unknown;
  ComPtr<IJSONObject> reply = TJSONObjectFactory::CreateValue();
  reply->SetString(u"message", text);
  const std::u16string json = reply->ToCompactJSONText();
  data_->Change([&](TVaultLinkApiFields& f) {
    f.StatusCode = 200;
    f.Response = json;
  });
}

TOmbrixPassAPI::TOmbrixPassAPI(TLocalErrorTexts texts) : texts_(std::move(texts)) {
  windowHandle_ = AllocateUtilityWindow(kWindowClass, this);
}

TOmbrixPassAPI::~TOmbrixPassAPI() {
  terminating_ = true;
  std::unique_lock<std::mutex> guard(threadsLock_);
  // Cancelled, every transfer ends at once; the bound is for a thread stuck elsewhere.
  for (auto& thread : activeThreads_) thread->Terminate();
  threadFinished_.wait_for(guard, std::chrono::milliseconds(kDetachThreadsMillis), [&] {
    for (auto& thread : activeThreads_)
      if (!thread->Finished()) return false;
    return true;
  });
  std::vector<std::unique_ptr<TOmbrixPassAPISendThread>> threads = std::move(activeThreads_);
  guard.unlock();
  threads.clear();  // joins each
  if (windowHandle_) DeallocateUtilityWindow(windowHandle_);
}

void TOmbrixPassAPI::ThreadFinished(TOmbrixPassAPISendThread* thread) {
  {
    std::lock_guard<std::mutex> guard(threadsLock_);
    thread->SetFinished();
  }
  threadFinished_.notify_all();
  if (!terminating_) PostMessageW(windowHandle_, kReapMessage, 0, 0);
}

int TOmbrixPassAPI::ActiveCount() const {
  std::lock_guard<std::mutex> guard(threadsLock_);
  return int(activeThreads_.size());
}

void TOmbrixPassAPI::Send(const IVaultLinkApiData& data, const TVaultLinkServiceDefList* serviceDefs) {
  if (!data || terminating_) return;
  std::u16string serviceInfo;
  ILockedStringList* services = data->GetServices();
  if (serviceDefs && services->GetCount() > 0) {
    ComPtr<IJSONArray> entries = TJSONArrayFactory::CreateValue();
    for (int i = 0; i < services->GetCount(); ++i) {
      const TVaultLinkServiceDef* def = serviceDefs->FindServiceDef(services->Get(i));
      if (!def || def->AuthType != atClient) continue;
      ComPtr<IJSONObject> entry = TJSONObjectFactory::CreateValue();
      entry->SetString(u"name", def->ServiceName);
      entry->SetString(u"pass", def->ServicePassword);
      entry->SetString(u"username", def->ServiceUserName);
      entries->Add(entry.Get());
    }
    if (entries->Count() > 0) serviceInfo = entries->ToCompactJSONText();
  }
  data->Change([&](TVaultLinkApiFields& f) {
    f.Response.clear();
    f.StatusCode = 0;
    f.DebugResponse.clear();
    f.ServiceInfo = serviceInfo;
  });
  auto thread = std::make_unique<TOmbrixPassAPISendThread>(this, data, UserName, Password);
  TOmbrixPassAPISendThread* started = thread.get();
  {
    std::lock_guard<std::mutex> guard(threadsLock_);
    activeThreads_.push_back(std::move(thread));
  }
  started->Start();
}

void TOmbrixPassAPI::QueueResponse(const IVaultLinkApiData& data) {
  if (terminating_) return;
  std::lock_guard<std::mutex> guard(responseListLock_);
  responseList_.push_back(data);
  PostMessageW(windowHandle_, kResponseMessage, 0, 0);
}

void TOmbrixPassAPI::NotifyBeforeSendRequest(TVaultLinkServiceType serviceType) {
  if (!terminating_ && windowHandle_) PostMessageW(windowHandle_, kBeforeSendMessage, WPARAM(serviceType), 0);
}

LRESULT TOmbrixPassAPI::HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kResponseMessage && !terminating_) {
    DeliverResponses();
  } else if (message == kReapMessage && !terminating_) {
    ReapThreads();
  } else if (message == kBeforeSendMessage && !terminating_ && OnNotifyBeforeSendRequest) {
    OnNotifyBeforeSendRequest(TVaultLinkServiceType(wParam));
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void TOmbrixPassAPI::DeliverResponses() {
  std::vector<IVaultLinkApiData> finished;
  {
    std::lock_guard<std::mutex> guard(responseListLock_);
    finished.swap(responseList_);
  }
  // Outside the lock: a handler may send again, and a send thread may be queueing meanwhile.
  for (const IVaultLinkApiData& data : finished) {
    if (terminating_) return;
    if (OnResponse) OnResponse(data);
  }
}

// The threads that have queued their reply end right after it.
void TOmbrixPassAPI::ReapThreads() {
  std::vector<std::unique_ptr<TOmbrixPassAPISendThread>> done;
  {
    std::lock_guard<std::mutex> guard(threadsLock_);
    for (auto it = activeThreads_.begin(); it != activeThreads_.end();) {
      if ((*it)->Finished()) {
        done.push_back(std::move(*it));
        it = activeThreads_.erase(it);
      } else {
        ++it;
      }
    }
  }
}
