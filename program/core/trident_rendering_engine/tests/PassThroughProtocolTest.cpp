// The pass-through protocol of the Trident pages' requests: its attach rules, where it wraps the
// engine's sink, its "X-UA-Compatible" answers and meta-tag blanking over a recording target,
// and the user agent a request of a listed site carries through the system's HTTP protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CompatList.h"
#include "LoopbackHttpServer.h"
#include "PassThroughProtocol.h"
#include "TridentNavigationListeners.h"
#include "core_library/RefHolder.h"
#include "platform/registry.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"
#include "platform/web.h"

namespace {

using tw::standins::LoopbackHttpServer;

// The system's protocol as the wrapper sees it: it records the sink it was started with, answers
// a fixed response header and hands out a fixed body.
class RecordingTarget final : public tw::OwnedComObject<IInternetProtocolEx, IWinInetHttpInfo> {
 public:
  // The base class is given only the two listed interfaces, so the parents of IInternetProtocolEx
  // and IUnknown are answered here, with the reference that QueryInterface owes its caller.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (iid == __uuidof(IInternetProtocol) || iid == __uuidof(IInternetProtocolRoot) || iid == IID_IUnknown) {
      *object = static_cast<IInternetProtocolEx*>(this);
      AddRef();
      return S_OK;
    }
    // With withEx off the object passes for a protocol that lacks the extended interface, which
    // AttachTarget must refuse.
    if (iid == __uuidof(IInternetProtocolEx) && !withEx) return E_NOINTERFACE;
    return OwnedComObject::QueryInterface(iid, object);
  }
  STDMETHODIMP Start(LPCWSTR, IInternetProtocolSink*, IInternetBindInfo*, DWORD, HANDLE_PTR) override { return S_OK; }
  STDMETHODIMP Continue(PROTOCOLDATA*) override { return S_OK; }
  STDMETHODIMP Abort(HRESULT, DWORD) override { return S_OK; }
  // Letting go of the sink here ends the reference to the wrapper, as a real protocol does at the
  // end of a request.
  STDMETHODIMP Terminate(DWORD) override {
    startedWith.Reset();
    return S_OK;
  }
  STDMETHODIMP Suspend() override { return S_OK; }
  STDMETHODIMP Resume() override { return S_OK; }
  // Each call copies from the start of the body and reports the end of the data with S_FALSE.
  // There is no read position, so a test has to fetch the whole body in one call.
  STDMETHODIMP Read(void* buffer, ULONG size, ULONG* read) override {
    const std::size_t count = std::min<std::size_t>(size, body.size());
    std::memcpy(buffer, body.data(), count);
    *read = ULONG(count);
    return S_FALSE;
  }
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP LockRequest(DWORD) override { return S_OK; }
  STDMETHODIMP UnlockRequest() override { return S_OK; }
  // Only this way of starting records the sink; Start above ignores it.
  STDMETHODIMP StartEx(IUri*, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD, HANDLE_PTR) override {
    startedWith = ComPtr<IInternetProtocolSink>(sink);
    return S_OK;
  }
  STDMETHODIMP QueryOption(DWORD, LPVOID, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryInfo(DWORD, LPVOID buffer, DWORD* size, DWORD*, DWORD*) override {
    // Counted before the header is looked at, so a count of 0 proves that the wrapper never asked
    // the target.
    ++headerQueries;
    if (!ownHeader) return S_FALSE;
    std::strcpy(static_cast<char*>(buffer), ownHeader);
    *size = DWORD(std::strlen(ownHeader));
    return S_OK;
  }

  bool withEx = true;
  // Null stands for a response without the header, which QueryInfo answers with S_FALSE.
  const char* ownHeader = nullptr;
  int headerQueries = 0;
  std::string body;
  ComPtr<IInternetProtocolSink> startedWith;
};

class EngineSink final : public tw::OwnedComObject<IInternetProtocolSink> {
 public:
  STDMETHODIMP Switch(PROTOCOLDATA*) override { return S_OK; }
  STDMETHODIMP ReportProgress(ULONG, LPCWSTR) override { return S_OK; }
  // The count shows whether a report made to the wrapper reached the engine.
  STDMETHODIMP ReportData(DWORD, ULONG, ULONG) override {
    ++dataReports;
    return S_OK;
  }
  STDMETHODIMP ReportResult(HRESULT, DWORD, LPCWSTR) override { return S_OK; }
  int dataReports = 0;
};

void SetInstalledIe(const char16_t* version) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  const std::u16string text = version;
  // The size in bytes includes the closing null: "10.0.9200.16384" has 15 characters, so 16 * 2 =
  // 32.
  RegSetValueExW(key, u"svcVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD((text.size() + 1) * 2));
  RegCloseKey(key);
}

// The caller owns the returned reference and must release it.
IUri* Uri(const char16_t* address) {
  IUri* uri = nullptr;
  CreateUri(address, 0, 0, &uri);
  return uri;
}

class PassThroughProtocolTest : public ::testing::Test {
 protected:
  // root_ is a member, so it is already in place when this body writes to the registry. The
  // version goes through a void helper because ASSERT can't be used directly in a constructor.
  PassThroughProtocolTest() {
    SetInstalledIe(u"10.0.9200.16384");
    CompatList::Sources sources;
    sources.storedDomains = [] { return std::vector<std::u16string>{u"listed.example"}; };
    list_.Configure(true, std::move(sources));
    // Configure only hands over the sources; the reload after it brings the stored domain into the
    // list.
    list_.Reload(false);
    list_.SetSwitchingFlag(true);
    list_.SetFixUserAgentFlag(true);
    protocol_ = ComPtr<IInternetProtocolEx>::Adopt(CreatePassThroughProtocol());
  }
  // The list is shared by the whole process, so it is emptied for the next test.
  ~PassThroughProtocolTest() override { list_.Clear(); }

  void Attach() {
    ComPtr<IPassThroughAttach> attach = UnknownPtr(protocol_.Get()).As<IPassThroughAttach>();
    // The cast picks one base: the target has two interfaces, each with its own IUnknown, and a
    // plain conversion would be ambiguous.
    ASSERT_EQ(S_OK, attach->AttachTarget(static_cast<IInternetProtocolEx*>(&target_)));
  }
  // Tests call this several times on one protocol, each time with a new address, to compare listed
  // and unlisted sites.
  void StartOn(const char16_t* address) {
    IUri* uri = Uri(address);
    ASSERT_EQ(S_OK, protocol_->StartEx(uri, &sink_, nullptr, 0, 0));
    uri->Release();
  }
  // The answer to the engine's custom-header question for X-UA-Compatible.
  std::string CompatibleHeader(HRESULT* result = nullptr) {
    ComPtr<IWinInetHttpInfo> info = UnknownPtr(protocol_.Get()).As<IWinInetHttpInfo>();
    // The buffer works both ways: the header's name goes in and its value comes back over it.
    char buffer[32] = "X-UA-Compatible";
    // Goes in as the buffer's 32 bytes and comes back as the length of the value, such as 13 for
    // "IE=EmulateIE7".
    DWORD size = sizeof(buffer);
    const HRESULT answered = info->QueryInfo(0xFFFF, buffer, &size, nullptr, nullptr);
    if (result) *result = answered;
    // Any other result is returned as its number in angle brackets, so a failed comparison shows
    // the code.
    return answered == S_OK ? std::string(buffer, size) : "<" + std::to_string(answered) + ">";
  }

  tw::testing::ScopedPlatformRoot root_;
  CompatList& list_ = CompatList::Instance();
  RecordingTarget target_;
  EngineSink sink_;
  // Declared last and so destroyed first: it holds references to target_ and sink_, which are
  // plain members and don't live by their count.
  ComPtr<IInternetProtocolEx> protocol_;
};

TEST_F(PassThroughProtocolTest, NothingIsForwardedBeforeATargetIsAttachedAndOnlyOneTargetIsTaken) {
  ULONG read = 0;
  char buffer[4];
  EXPECT_EQ(E_UNEXPECTED, protocol_->Read(buffer, sizeof(buffer), &read));
  EXPECT_EQ(E_UNEXPECTED, protocol_->Terminate(0));
  EXPECT_EQ(E_UNEXPECTED, protocol_->StartEx(nullptr, &sink_, nullptr, 0, 0));
  HRESULT answered = S_OK;
  CompatibleHeader(&answered);
  EXPECT_EQ(E_UNEXPECTED, answered);
  ComPtr<IPassThroughAttach> attach = UnknownPtr(protocol_.Get()).As<IPassThroughAttach>();
  ASSERT_TRUE(attach);
  EXPECT_EQ(E_POINTER, attach->AttachTarget(nullptr));
  RecordingTarget withoutEx;
  withoutEx.withEx = false;
  // A refused target must not take the place of a real one, so the Attach below still succeeds.
  EXPECT_EQ(E_NOINTERFACE, attach->AttachTarget(static_cast<IInternetProtocolEx*>(&withoutEx)));
  Attach();
  // Even the same target is refused a second time.
  EXPECT_EQ(E_UNEXPECTED, attach->AttachTarget(static_cast<IInternetProtocolEx*>(&target_)));
  protocol_.Reset();
  // Both pointers lead to the same protocol, so both must go before the counts are read. A count
  // of 1 is the object's own, which shows that neither the attached nor the refused target kept a
  // stray reference.
  attach.Reset();
  EXPECT_EQ(1u, target_.RefCount());
  EXPECT_EQ(1u, withoutEx.RefCount());
}

TEST_F(PassThroughProtocolTest, TheEnginesSinkIsWrappedOnlyWhileSwitchingIsOn) {
  Attach();
  StartOn(u"http://www.listed.example/");
  ASSERT_TRUE(target_.startedWith);
  // A different pointer means that a wrapper was passed on, and the report sent through it must
  // still arrive at the engine's sink.
  EXPECT_NE(static_cast<IInternetProtocolSink*>(&sink_), target_.startedWith.Get());
  target_.startedWith->ReportData(0, 1, 1);
  EXPECT_EQ(1, sink_.dataReports);
  list_.SetSwitchingFlag(false);
  // The protocol was made while switching was on, so the flag must be read at each start and not
  // once at creation.
  StartOn(u"http://www.listed.example/");
  EXPECT_EQ(static_cast<IInternetProtocolSink*>(&sink_), target_.startedWith.Get());
}

TEST_F(PassThroughProtocolTest, TheCompatibleHeaderFollowsTheListThenTheResponseThenTheVersion) {
  Attach();
  // The response's own header is set on purpose while the site is listed, to show that the list
  // wins without asking the target.
  target_.ownHeader = "IE=edge";
  StartOn(u"http://listed.example/");
  EXPECT_EQ("IE=EmulateIE7", CompatibleHeader());
  EXPECT_EQ(0, target_.headerQueries);
  StartOn(u"http://other.example/");
  EXPECT_EQ("IE=edge", CompatibleHeader());
  target_.ownHeader = nullptr;
  // With neither a listing nor a header, the installed 10.0.9200.16384 gives the 10 in the answer.
  EXPECT_EQ("IE=EmulateIE10", CompatibleHeader());
  // Without switching the engine hears the response itself.
  list_.SetSwitchingFlag(false);
  HRESULT result = S_OK;
  CompatibleHeader(&result);
  // This is the target's own answer for a missing header, not one made up from the version.
  EXPECT_EQ(S_FALSE, result);
}

TEST_F(PassThroughProtocolTest, APagesOwnMetaTagIsBlankedOnlyOnUnlistedPages) {
  Attach();
  const std::string page = "<html><head>\n<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">\n</head>";
  struct Case {
    const char16_t* address;
    bool blanked;
  } cases[] = {{u"http://other.example/", true}, {u"http://listed.example/", false}};
  for (const Case& c : cases) {
    target_.body = page;
    StartOn(c.address);
    char buffer[256] = {};
    ULONG read = 0;
    protocol_->Read(buffer, sizeof(buffer), &read);
    // The byte count must not change: the tag is blanked in place and not cut out, so the engine
    // gets as many bytes as the target delivered.
    ASSERT_EQ(page.size(), read);
    EXPECT_EQ(c.blanked, std::string(buffer, read).find("<meta") == std::string::npos) << tw::Utf16ToUtf8(c.address);
  }
}

// The engine's side of a request through the system's protocol: the user agent it adds.
class NegotiatingSink final : public tw::OwnedComObject<IInternetProtocolSink, IServiceProvider, IHttpNegotiate> {
 public:
  STDMETHODIMP Switch(PROTOCOLDATA*) override { return S_OK; }
  STDMETHODIMP ReportProgress(ULONG, LPCWSTR) override { return S_OK; }
  STDMETHODIMP ReportData(DWORD, ULONG, ULONG) override { return S_OK; }
  STDMETHODIMP ReportResult(HRESULT, DWORD, LPCWSTR) override { return S_OK; }
  STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** object) override {
    *object = nullptr;
    // The system's protocol asks its sink for IHttpNegotiate as a service, and the same object
    // provides it.
    return service == IID_IHttpNegotiate ? QueryInterface(riid, object) : E_NOINTERFACE;
  }
  // The caller frees the added headers, so they have to come from CoTaskMemAlloc, with room for
  // the closing null.
  STDMETHODIMP BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* added) override {
    const std::u16string text = u"User-Agent: Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)\r\n";
    *added = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * 2));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, *added);
    return S_OK;
  }
  STDMETHODIMP OnResponse(DWORD, LPCWSTR, LPCWSTR, LPWSTR* added) override {
    *added = nullptr;
    return S_OK;
  }
};

TEST_F(PassThroughProtocolTest, AListedSitesRequestGoesOutWithTheIe7UserAgent) {
  ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  // The handlers must be registered before the loop looks up the one for "http", or the request
  // would bypass the pass-through protocol.
  RegisterIe7ProtocolHandlers();
  LoopbackHttpServer server;
  std::mutex lock;
  std::string agent;
  server.SetHandler([&](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    // The name with its colon and space is 12 characters long, so the value starts at + 12 and
    // runs to the next line break. The lock guards agent, which the handler writes and the test
    // body reads.
    const std::size_t at = request.head.find("User-Agent: ");
    std::lock_guard hold(lock);
    agent = at == std::string::npos ? "" : request.head.substr(at + 12, request.head.find("\r\n", at) - at - 12);
    return LoopbackHttpServer::MakeResponse(200, "ok");
  });
  ASSERT_TRUE(server.Start());
  struct Case {
    const char* host;
    const char* agent;
  } cases[] = {{"listed.example", "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.1; Trident/6.0)"},
               {"other.example", "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)"}};
  for (const Case& c : cases) {
    CompatList::Sources sources;
    // Both requests go to the same loopback address, so this source tells the list which site the
    // address stands for. Only the first case matches the stored domain, and there MSIE 10.0 is
    // expected as 7.0 and Mozilla/5.0 as 4.0, with Trident/6.0 kept.
    sources.uriDomain = [&c](const std::u16string&) { return std::optional<std::u16string>(tw::Utf8ToUtf16(c.host)); };
    sources.storedDomains = [] { return std::vector<std::u16string>{u"listed.example"}; };
    list_.Configure(true, std::move(sources));
    list_.Reload(false);
    IClassFactory* factory = tw::net::FindNameSpaceHandler(u"http");
    ASSERT_TRUE(factory);
    IInternetProtocolEx* protocol = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, __uuidof(IInternetProtocolEx), reinterpret_cast<void**>(&protocol)));
    factory->Release();
    // Lives only for this turn of the loop, so the protocol is terminated and released before the
    // sink goes away.
    NegotiatingSink sink;
    IUri* uri = Uri(tw::Utf8ToUtf16(server.Url("/")).c_str());
    EXPECT_EQ(S_OK, protocol->StartEx(uri, &sink, nullptr, 0, 0));
    uri->Release();
    protocol->Terminate(0);
    protocol->Release();
    std::lock_guard hold(lock);
    EXPECT_EQ(c.agent, agent) << c.host;
  }
  // The handler refers to lock and agent, which are destroyed before server, so the server is
  // stopped while they still exist.
  server.Stop();
  CoUninitialize();
}

// A listener of each kind that writes what it hears into one log, by name.
class LoggingListener final : public tw::ComObject<LoggingListener, ITridentNavigationListenerEx> {
 public:
  // The log is held by reference and must outlive the listener.
  LoggingListener(std::vector<std::string>& log, std::string name, bool extended)
      : log_(log), name_(std::move(name)), extended_(extended) {}
  // Hiding the extended interface lets one class play both kinds of listener: the handler can tell
  // them apart only by this answer.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (iid == __uuidof(ITridentNavigationListenerEx) && !extended_) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(iid, object);
  }
  void STDMETHODCALLTYPE OnBeginRequest(LPCWSTR address) override { Log("begin " + tw::Utf16ToUtf8(address)); }
  void STDMETHODCALLTYPE OnTerminate() override { Log("terminate"); }
  void STDMETHODCALLTYPE OnProgress(ULONG status, LPCWSTR text) override {
    Log("progress " + std::to_string(status) + " '" + tw::Utf16ToUtf8(text) + "'");
  }
  void STDMETHODCALLTYPE OnValue(DWORD) override {}
  void STDMETHODCALLTYPE OnBeginRequestEx(ITridentHeaderQuery* query, LPCWSTR address) override {
    // The member is kept beyond the callback so that the test can question the relay later; this->
    // is needed because the parameter has the same name.
    this->query = ComPtr<ITridentHeaderQuery>(query);
    Log("begin-ex " + tw::Utf16ToUtf8(address));
  }
  void STDMETHODCALLTYPE OnData(ITridentHeaderQuery*, DWORD, ULONG progress, ULONG) override {
    Log("data " + std::to_string(progress));
  }
  void STDMETHODCALLTYPE OnResult(ITridentHeaderQuery*, HRESULT result, DWORD, LPCWSTR text) override {
    Log("result " + std::to_string(result) + " '" + tw::Utf16ToUtf8(text) + "'");
  }
  ComPtr<ITridentHeaderQuery> query;

 private:
  // The private destructor keeps listeners off the stack, and the friend declaration lets the
  // counting base delete them.
  friend ComObject;
  ~LoggingListener() override = default;
  void Log(const std::string& text) { log_.push_back(name_ + ": " + text); }
  std::vector<std::string>& log_;
  std::string name_;
  bool extended_;
};

class OneListenerSource final : public tw::OwnedComObject<ITridentNavigationListenerSource> {
 public:
  explicit OneListenerSource(ITridentNavigationListener* listener) : listener_(listener) {}
  // Hands out the same listener each time, with a reference for the caller. A null listener with
  // S_OK means that the source has none for this request.
  STDMETHODIMP CreateListener(ITridentNavigationListener** listener) override {
    *listener = listener_;
    if (listener_) listener_->AddRef();
    return S_OK;
  }

 private:
  // Not counted: the test's own pointers keep the listener alive longer than the source.
  ITridentNavigationListener* listener_;
};

TEST_F(PassThroughProtocolTest, ListenersHearTheRequestInSourceOrderAndBaseListenersOnlyItsStartAndEnd) {
  std::vector<std::string> log;
  auto extended = LoggingListener::Make(log, "ex", true);
  auto plain = LoggingListener::Make(log, "plain", false);
  OneListenerSource first(extended.Get()), second(plain.Get()), none(nullptr);
  AddNavigationListenerSource(&first);
  // Stands between the two others to show that a source without a listener neither stops the round
  // nor disturbs its order.
  AddNavigationListenerSource(&none);
  AddNavigationListenerSource(&second);
  // Listeners alone make the handler wrap the engine's sink.
  list_.SetSwitchingFlag(false);
  // The fixture's protocol was made before the sources were added, so a new one takes its place.
  protocol_ = ComPtr<IInternetProtocolEx>::Adopt(CreatePassThroughProtocol());
  Attach();
  StartOn(u"http://listed.example/a");
  ASSERT_NE(static_cast<IInternetProtocolSink*>(&sink_), target_.startedWith.Get());
  target_.startedWith->ReportProgress(BINDSTATUS_SENDINGREQUEST, nullptr);
  target_.startedWith->ReportData(BSCF_LASTDATANOTIFICATION, 9, 9);
  target_.startedWith->ReportResult(S_OK, 0, nullptr);
  protocol_->Terminate(0);
  // At each step "ex" comes before "plain", as their sources were added. The base listener hears
  // the start, the progress and the end but neither data nor result. The 11 is
  // BINDSTATUS_SENDINGREQUEST, and the null texts show as empty ones.
  EXPECT_EQ((std::vector<std::string>{"ex: begin-ex http://listed.example/a", "plain: begin http://listed.example/a",
                                      "ex: progress 11 ''", "plain: progress 11 ''", "ex: data 9", "ex: result 0 ''",
                                      "ex: terminate", "plain: terminate"}),
            log);
  // The relay answers as the protocol does, and nothing once the request is gone.
  list_.SetSwitchingFlag(true);
  ASSERT_TRUE(extended->query);
  char buffer[32] = "X-UA-Compatible";
  DWORD size = sizeof(buffer);
  // The request has been terminated, but the protocol object still exists, so the relay can answer
  // from the list.
  EXPECT_EQ(S_OK, extended->query->QueryInfo(0xFFFF, buffer, &size, nullptr));
  EXPECT_EQ("IE=EmulateIE7", std::string(buffer, size));
  // Drops the last reference to the protocol. The listener still holds the relay, which must not
  // keep the protocol alive and has to refuse from here on.
  protocol_.Reset();
  EXPECT_EQ(E_UNEXPECTED, extended->query->QueryInfo(0xFFFF, buffer, &size, nullptr));
  extended->query.Reset();
  // The sources are local variables, so they must leave the registration before the test returns.
  // The count of 1 confirms that nothing still refers to the first.
  ClearNavigationListenerSources();
  EXPECT_EQ(1u, first.RefCount());
  EXPECT_FALSE(HasNavigationListenerSources());
}

}  // namespace
