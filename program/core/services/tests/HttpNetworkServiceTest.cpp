// HttpNetworkService and its sessions against the loopback server of the stand-ins.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HttpNetworkService.h"
#include "INetSession.h"
#include "LoopbackHttpServer.h"
#include "ScopedTimeZone.h"
#include "ServiceTestSupport.h"
#include "TaskService.h"
#include "core_library/FunctionTask.h"
#include "core_library/ValueObjects.h"
#include "platform/kernel/thread.h"
#include "platform/testing/VirtualClock.h"
#include "platform/utf16.h"

namespace {

using tw::standins::LoopbackHttpServer;

std::u16string TextOf(YzIString* string) {
  LPCWSTR buffer = nullptr;
  if (!string || FAILED(string->GetBuffer(&buffer)) || !buffer) return u"<none>";
  return buffer;
}

// Copies by the reported size and not up to the first NUL, so the terminator after a body stays
// visible: a 3-byte body comes back as 4 bytes.
std::string BytesOf(YzIMemory* memory) {
  ULONG size = 0;
  LPVOID data = nullptr;
  if (!memory || FAILED(memory->GetSize(&size)) || FAILED(memory->GetData(&data))) return "<none>";
  return std::string(static_cast<const char*>(data), size);
}

// Answers one connection with a fixed response, whatever was asked.
class FixedResponseServer {
 public:
  // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
  // back for Url(). The socket listens before the thread starts, so a client can connect as soon
  // as the constructor returns.
  explicit FixedResponseServer(std::string response) : response_(std::move(response)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 1);
    thread_ = std::thread([this] {
      const int connection = accept(listener_, nullptr, nullptr);
      // Reached when the destructor shuts the listener down before any client has connected.
      if (connection < 0) return;
      std::string request;
      char chunk[1024];
      // The blank line that ends the headers may be split over two reads, so the search runs over
      // everything received so far.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        request.append(chunk, static_cast<std::size_t>(got));
      }
      // MSG_NOSIGNAL turns a connection closed by the client into an error return; without it
      // SIGPIPE could end the test process. The result is ignored, so answered_ is set whether the
      // send completed or failed.
      send(connection, response_.data(), response_.size(), MSG_NOSIGNAL);
      close(connection);
      answered_ = true;
    });
  }
  ~FixedResponseServer() {
    // Closing the descriptor alone need not wake a thread blocked in accept, and the join below
    // would then hang; the shutdown wakes it.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::u16string Url(const std::string& path) const {
    return tw::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port_) + path);
  }
  // The whole response went out, or the client closed the connection.
  bool answered() const { return answered_; }

 private:
  std::string response_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> answered_{false};
  std::thread thread_;
};

// TaskService on the test's (UI) thread and HttpNetworkService, reachable by contract.
class HttpNetworkServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    // The service core takes the new services' references over.
    tasks_ = TaskService::Create().Detach();
    // TaskService is registered before HttpNetworkService is created, so the network service can
    // find it from its first moment on.
    core_.Add("TaskService", tasks_->AsService());
    network_ = HttpNetworkService::Create().Detach();
    core_.Add("HttpNetworkService", network_->AsService());
  }
  std::u16string Url(const std::string& path) const { return tw::Utf8ToUtf16(server_.Url(path)); }
  ComPtr<YzIHttpSession> NewSession() {
    ComPtr<YzIHttpSession> session;
    EXPECT_EQ(network_->CreateSession(session.Put()), S_OK);
    return session;
  }
  // Pumps until no asynchronous request's task is left queued.
  bool AsyncRequestsEnded() {
    // The queue belongs to this thread, so waiting without pumping would never end. `pending`
    // starts as true, so a query that fails to write it counts as still pending. Tests call this
    // before they check reference counts, because a queued task can still hold the session and its
    // callbacks.
    return PumpUntil([&] {
      bool pending = true;
      tasks_->IsTaskPending(u"INetSession.RequestAsyncImpl", &pending);
      return !pending;
    });
  }

  // Declared before core_ and so destroyed after it: the server still runs while the services are
  // released.
  LoopbackHttpServer server_;
  TestServiceCore core_;
  TaskService* tasks_ = nullptr;              // owned by core_
  HttpNetworkService* network_ = nullptr;     // owned by core_
};

TEST_F(HttpNetworkServiceTest, SharedSessionsAreFoundByNameUntilRemoved) {
  ComPtr<YzIHttpSession> first;
  ComPtr<YzIHttpSession> second;
  EXPECT_EQ(network_->GetSharedSession(u"fetch", first.Put()), S_OK);
  // S_FALSE is a success here: the name was already known and the existing session is returned.
  // S_OK means a new session was made.
  EXPECT_EQ(network_->GetSharedSession(u"fetch", second.Put()), S_FALSE);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(network_->RemoveSharedSession(u"other"), S_FALSE);
  EXPECT_EQ(network_->RemoveSharedSession(u"fetch"), S_OK);
  ComPtr<YzIHttpSession> fresh;
  EXPECT_EQ(network_->GetSharedSession(u"fetch", fresh.Put()), S_OK);
  // `first` is still held, so its address cannot have been reused and different pointers really
  // mean different sessions.
  EXPECT_NE(fresh.Get(), first.Get());

  EXPECT_EQ(network_->GetSharedSession(nullptr, fresh.Put()), E_INVALIDARG);
  EXPECT_EQ(network_->GetSharedSession(u"fetch", nullptr), E_POINTER);
  EXPECT_EQ(network_->RemoveSharedSession(nullptr), E_INVALIDARG);
  EXPECT_EQ(network_->CreateSession(nullptr), E_POINTER);
}

TEST_F(HttpNetworkServiceTest, SharedSessionRegistryTakesCallsFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop changes it while the threads run; everything else
    // is shared by reference.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Eight threads share five names, so they collide all the time: thread 0 in round 5 and
        // thread 5 in round 0 both ask for "s0".
        const std::u16string name = tw::Utf8ToUtf16("s" + std::to_string((i + t) % 5));
        ComPtr<YzIHttpSession> session;
        const HRESULT got = network_->GetSharedSession(name.c_str(), session.Put());
        // Either success code is right, since another thread may have added or removed the name a
        // moment earlier. What must not happen is a failure code or a success without a session.
        if ((got != S_OK && got != S_FALSE) || !session) ++failures;
        // Each thread removes in 100 of its 300 rounds, thread 1 for example in rounds 1, 4, 7 and
        // so on, so removals mix with lookups of the same names.
        if (i % 3 == t % 3) {
          const HRESULT removed = network_->RemoveSharedSession(name.c_str());
          if (removed != S_OK && removed != S_FALSE) ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(HttpNetworkServiceTest, RequestCompletesOnTheCallersThreadWithTheBodyAndItsTerminator) {
  ComPtr<YzIHttpSession> session;
  ASSERT_EQ(network_->GetSharedSession(u"named", session.Put()), S_OK);
  std::atomic<DWORD> ranOn{0};
  std::string bodyInCallback;
  ComPtr<YzITask> completion = ComPtr<YzITask>::Adopt(MakeTask([&] {
    ranOn = GetCurrentThreadId();
    ComPtr<YzIMemory> body;
    session->GetResponseBody(body.Put());
    bodyInCallback = BytesOf(body.Get());
  }));
  // Request is synchronous: it sends, receives and runs the callback before it returns, so the
  // checks below need no message pump.
  EXPECT_EQ(session->Request(Url("/body/3").c_str(), u"GET", completion.Get()), S_OK);
  EXPECT_EQ(ranOn.load(), GetCurrentThreadId());
  // The explicit length 4 keeps the NUL in the expected string; built from the literal alone it
  // would stop after "abc".
  EXPECT_EQ(bodyInCallback, std::string("abc\0", 4));
  StringPtr status;
  StringPtr type;
  // Status and content type can still be read after the request has ended, unlike the other
  // headers, which are refused below.
  ASSERT_EQ(session->GetStatusCode(status.Put()), S_OK);
  EXPECT_EQ(TextOf(status.Get()), u"200");
  ASSERT_EQ(session->GetContentType(type.Put()), S_OK);
  EXPECT_EQ(TextOf(type.Get()), u"text/plain");

  // The handles are closed with the body read, and a session serves one request.
  StringPtr header;
  EXPECT_EQ(session->GetResponseHeader(u"Content-Type", header.Put()), E_FAIL);
  EXPECT_EQ(session->Send(Url("/body/3").c_str(), u"GET"), E_ACCESSDENIED);
  EXPECT_EQ(session->RequestAsync(Url("/body/3").c_str(), u"GET", completion.Get()), E_ACCESSDENIED);
  // The name was given back after the callback.
  ComPtr<YzIHttpSession> fresh;
  EXPECT_EQ(network_->GetSharedSession(u"named", fresh.Put()), S_OK);
  EXPECT_NE(fresh.Get(), session.Get());
}

// Argument checks come before state checks: on the same unused session a null out pointer gives
// E_POINTER and a null task E_INVALIDARG, while valid arguments give E_FAIL because there is no
// response.
TEST_F(HttpNetworkServiceTest, BeforeSessionUseNothingCanBeRead) {
  ComPtr<YzIHttpSession> session = NewSession();
  StringPtr text;
  ComPtr<YzIMemory> body;
  EXPECT_EQ(session->GetStatusCode(text.Put()), E_FAIL);
  EXPECT_EQ(session->GetContentType(text.Put()), E_FAIL);
  EXPECT_EQ(session->GetResponseBody(body.Put()), E_FAIL);
  EXPECT_EQ(session->GetResponseHeader(u"X", text.Put()), E_FAIL);
  EXPECT_EQ(session->GetLastModified(text.Put()), E_FAIL);
  EXPECT_EQ(session->GetStatusCode(nullptr), E_POINTER);
  EXPECT_EQ(session->Receive(nullptr), E_INVALIDARG);
  ComPtr<YzITask> noop = ComPtr<YzITask>::Adopt(MakeTask([] {}));
  EXPECT_EQ(session->Receive(noop.Get()), E_FAIL);  // nothing was sent
  EXPECT_EQ(session->Request(nullptr, u"GET", noop.Get()), E_INVALIDARG);
  EXPECT_EQ(session->SetUserAgent(u""), E_INVALIDARG);
  EXPECT_EQ(session->SetRequestHeaders(nullptr), E_INVALIDARG);
  EXPECT_EQ(session->SetFormData(nullptr), E_INVALIDARG);
}

TEST_F(HttpNetworkServiceTest, HeadersCanBeReadBetweenSendAndReceive) {
  ComPtr<YzIHttpSession> session = NewSession();
  // Send returns once the response headers are there and leaves the body unread. Other headers
  // have to be fetched in this gap, because Receive reads the body and closes the handles.
  ASSERT_EQ(session->Send(Url("/headers").c_str(), u"GET"), S_OK);
  StringPtr value;
  ASSERT_EQ(session->GetResponseHeader(u"x-stand-in", value.Put()), S_OK);
  EXPECT_EQ(TextOf(value.Get()), u"yes");
  EXPECT_EQ(session->GetResponseHeader(u"X-Missing", value.Put()), E_FAIL);
  ComPtr<YzITask> noop = ComPtr<YzITask>::Adopt(MakeTask([] {}));
  EXPECT_EQ(session->Receive(noop.Get()), S_OK);
}

// The server's "Wed, 21 Oct 2015 07:28:00 GMT" in the local time of the zone, with its offset.
TEST_F(HttpNetworkServiceTest, LastModifiedIsTheServersMomentInLocalTime) {
  // New York is four hours behind in this case, not five, because daylight saving time still
  // applies on 21 October: 07:28 becomes 03:28. Kiritimati, at fourteen hours ahead, reaches 21:28
  // on the same day.
  const struct {
    const char* zone;
    const char16_t* text;
  } cases[] = {
      {"UTC", u"Wed, 21 Oct 2015 07:28:00 +0000"},
      {"America/New_York", u"Wed, 21 Oct 2015 03:28:00 -0400"},
      {"Asia/Tokyo", u"Wed, 21 Oct 2015 16:28:00 +0900"},
      {"Pacific/Kiritimati", u"Wed, 21 Oct 2015 21:28:00 +1400"},
  };
  for (const auto& c : cases) {
    // Stays in force for one round of the loop, so the conversion in GetLastModified runs under
    // this zone.
    history_testing::ScopedTimeZone zone(c.zone);
    ComPtr<YzIHttpSession> session = NewSession();
    ASSERT_EQ(session->Send(Url("/headers").c_str(), u"GET"), S_OK) << c.zone;
    StringPtr value;
    ASSERT_EQ(session->GetLastModified(value.Put()), S_OK) << c.zone;
    EXPECT_EQ(TextOf(value.Get()), c.text) << c.zone;
  }
}

TEST_F(HttpNetworkServiceTest, ABodyLongerThanTheReceiveLimitTakesTheErrorPath) {
  // A limit of 0 means no limit, and a body exactly as long as the limit is still accepted: 20000
  // bytes pass at 20000 and are refused at 19999.
  const struct {
    ULONG limit;
    int bytes;
    HRESULT received;
  } cases[] = {{0, 20000, S_OK}, {20000, 20000, S_OK}, {19999, 20000, S_FALSE}, {100, 20000, S_FALSE}, {100, 3, S_OK}};
  for (const auto& c : cases) {
    CountedTask completion;  // outlive the session, which holds them
    CountedTask error;
    ComPtr<YzIHttpSession> session = NewSession();
    session->SetErrorCallback(&error);
    EXPECT_EQ(session->SetReceiveLimit(c.limit), S_OK);
    ASSERT_EQ(session->Send(Url("/body/" + std::to_string(c.bytes)).c_str(), u"GET"), S_OK);
    // A refused body gives S_FALSE, which SUCCEEDED() takes for success; a caller has to compare
    // with S_OK to learn that the error callback ran in place of the completion.
    EXPECT_EQ(session->Receive(&completion), c.received) << c.limit << " " << c.bytes;
    EXPECT_EQ(completion.runs(), c.received == S_OK ? 1 : 0) << c.limit << " " << c.bytes;
    EXPECT_EQ(error.runs(), c.received == S_OK ? 0 : 1) << c.limit << " " << c.bytes;
    ComPtr<YzIMemory> body;
    if (c.received == S_OK) {
      ASSERT_EQ(session->GetResponseBody(body.Put()), S_OK);
      // The terminator is counted in the size but not against the limit: 20000 bytes are received
      // under a limit of 20000 and read back as 20001.
      EXPECT_EQ(BytesOf(body.Get()).size(), std::size_t(c.bytes) + 1);
    } else {
      EXPECT_EQ(session->GetResponseBody(body.Put()), E_FAIL) << "nothing of a refused body is kept";
    }
  }
}

TEST_F(HttpNetworkServiceTest, OnlyTwoHundredsCountAsSuccessButTheStatusIsKept) {
  // The cases sit on both sides of the upper edge: 299 is still a success, 300 no longer is. Send
  // reports the failure, yet the status stays readable, so a caller can tell 404 from 500.
  const struct {
    int code;
    HRESULT sent;
  } cases[] = {{200, S_OK}, {204, S_OK}, {299, S_OK}, {300, E_FAIL}, {404, E_FAIL}, {500, E_FAIL}};
  for (const auto& c : cases) {
    ComPtr<YzIHttpSession> session = NewSession();
    EXPECT_EQ(session->Send(Url("/status/" + std::to_string(c.code)).c_str(), u"GET"), c.sent) << c.code;
    StringPtr status;
    ASSERT_EQ(session->GetStatusCode(status.Put()), S_OK) << c.code;
    EXPECT_EQ(TextOf(status.Get()), tw::Utf8ToUtf16(std::to_string(c.code)));
  }
  // A failed Request runs no callback at all.
  CountedTask completion;
  CountedTask error;
  ComPtr<YzIHttpSession> session = NewSession();
  session->SetErrorCallback(&error);
  // The caller learns of the failure from the return value alone, even with an error callback set.
  // RequestAsync differs: there the error callback is posted.
  EXPECT_EQ(session->Request(Url("/status/500").c_str(), u"GET", &completion), E_FAIL);
  EXPECT_EQ(completion.runs() + error.runs(), 0);
  // A shared one gives its name up all the same: the next caller gets a session of its own.
  ComPtr<YzIHttpSession> shared;
  ASSERT_EQ(network_->GetSharedSession(u"failing", shared.Put()), S_OK);
  EXPECT_EQ(shared->Request(Url("/status/404").c_str(), u"GET", &completion), E_FAIL);
  ComPtr<YzIHttpSession> next;
  EXPECT_EQ(network_->GetSharedSession(u"failing", next.Put()), S_OK);
  // `shared` is still held, so the comparison cannot be fooled by a reused address.
  EXPECT_NE(next.Get(), shared.Get());
}

TEST_F(HttpNetworkServiceTest, AStatusThatCannotBeReadIsAFailure) {
  FixedResponseServer zero("HTTP/1.1 000 Nothing\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  ComPtr<YzIHttpSession> session = NewSession();
  EXPECT_EQ(session->Send(zero.Url("/").c_str(), u"GET"), E_FAIL);
  StringPtr status;
  // Whether the layer below reads it as no answer or as status 0, it is no success.
  if (SUCCEEDED(session->GetStatusCode(status.Put()))) {
    EXPECT_EQ(TextOf(status.Get()), u"0");
  }

  // Nobody listening: no status either.
  const std::u16string closed = [] {
    // The server is destroyed when the lambda returns, so the address names a port that was just
    // closed and the connection is refused.
    FixedResponseServer gone("");
    return gone.Url("/");
  }();
  ComPtr<YzIHttpSession> refused = NewSession();
  EXPECT_EQ(refused->Send(closed.c_str(), u"GET"), E_FAIL);
}

TEST_F(HttpNetworkServiceTest, FormFieldsAndHeadersGoOutEncodedWithTheFormContentType) {
  ComPtr<YziStringDictionary> form = YziStringDictionary::Create();
  form->SetValue(u"a", u"1");
  form->SetValue(u"b", u"x y");
  // Covers the characters that would break the form if sent raw: & becomes %26, = becomes %3D and
  // + becomes %2B, since a plain + stands for a space. The accented letter goes out as its two
  // UTF-8 bytes, %C3%A9.
  form->SetValue(u"c&d", u"p=q&r+\u00e9");
  ComPtr<YziStringDictionary> headers = YziStringDictionary::Create();
  headers->SetValue(u"X-One", u"1");
  // A header with an empty value is left out of the request altogether, as the search for its name
  // below shows.
  headers->SetValue(u"X-Empty", u"");
  ComPtr<YzIHttpSession> session = NewSession();
  ASSERT_EQ(session->SetFormData(form.Get()), S_OK);
  ASSERT_EQ(session->SetRequestHeaders(headers.Get()), S_OK);
  ASSERT_EQ(session->SetUserAgent(u"Tester/1.0"), S_OK);
  std::string echo;
  ComPtr<YzITask> completion = ComPtr<YzITask>::Adopt(MakeTask([&] {
    ComPtr<YzIMemory> body;
    session->GetResponseBody(body.Put());
    echo = BytesOf(body.Get());
  }));
  ASSERT_EQ(session->Request(Url("/echo").c_str(), u"POST", completion.Get()), S_OK);
  ASSERT_FALSE(echo.empty());
  // Without this the last byte would be the NUL, and the comparison of the echo's end with the
  // expected body would be off by one.
  echo.pop_back();  // the terminator
  // rfind with position 0 can match only at the very start, so this checks the request line
  // itself.
  EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echo;
  // The line breaks on both sides make each search match a whole header line and not a part of a
  // longer one.
  for (const char* line : {"\r\nContent-Type: application/x-www-form-urlencoded\r\n", "\r\nX-One: 1\r\n",
                           "\r\nUser-Agent: Tester/1.0\r\n"})
    EXPECT_NE(echo.find(line), std::string::npos) << line << " in " << echo;
  EXPECT_EQ(echo.find("X-Empty"), std::string::npos);
  const std::string body = "a=1&b=x+y&c%26d=p%3Dq%26r%2B%C3%A9";
  EXPECT_EQ(echo.substr(echo.size() - body.size()), body) << echo;
}

TEST_F(HttpNetworkServiceTest, AsyncCallbacksRunOnTheUiThreadAndFreeTheName) {
  ComPtr<YzIHttpSession> session;
  ASSERT_EQ(network_->GetSharedSession(u"async", session.Put()), S_OK);
  std::atomic<DWORD> ranOn{0};
  std::string body;
  CountedTask error;
  session->SetErrorCallback(&error);
  ComPtr<YzITask> completion = ComPtr<YzITask>::Adopt(MakeTask([&] {
    ranOn = GetCurrentThreadId();
    ComPtr<YzIMemory> memory;
    session->GetResponseBody(memory.Put());
    body = BytesOf(memory.Get());
  }));
  ASSERT_EQ(session->RequestAsync(Url("/body/6000").c_str(), u"GET", completion.Get()), S_OK);
  ComPtr<YzIHttpSession> again;
  // Nothing has been pumped since RequestAsync, so the completion, which runs on this thread,
  // cannot have run yet and the name is still taken.
  EXPECT_EQ(network_->GetSharedSession(u"async", again.Put()), S_FALSE);  // still running
  // ranOn is set before the body is read, but both happen inside one callback on this thread, so
  // the body is complete when the condition is looked at again.
  ASSERT_TRUE(PumpUntil([&] { return ranOn != 0; }));
  EXPECT_EQ(ranOn.load(), GetCurrentThreadId());
  ASSERT_EQ(body.size(), 6001u);
  // Index 5999 is the last byte of the body proper; index 6000 holds the terminator.
  EXPECT_EQ(body[5999], LoopbackHttpServer::PatternByte(5999));
  EXPECT_EQ(error.runs(), 0);
  ComPtr<YzIHttpSession> fresh;
  EXPECT_EQ(network_->GetSharedSession(u"async", fresh.Put()), S_OK);
  ASSERT_TRUE(AsyncRequestsEnded());
  // `error` is declared after `session` and is destroyed first, so the session has to let go of it
  // here. The count of 1 that remains is the test's own.
  session->SetErrorCallback(nullptr);
  EXPECT_EQ(error.refs(), 1u);
}

TEST_F(HttpNetworkServiceTest, AsyncFailurePostsTheErrorCallback) {
  ComPtr<YzIHttpSession> session = NewSession();
  std::atomic<DWORD> errorOn{0};
  ComPtr<YzITask> error = ComPtr<YzITask>::Adopt(MakeTask([&] { errorOn = GetCurrentThreadId(); }));
  CountedTask completion;
  session->SetErrorCallback(error.Get());
  ASSERT_EQ(session->RequestAsync(Url("/status/404").c_str(), u"GET", &completion), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return errorOn != 0; }));
  EXPECT_EQ(errorOn.load(), GetCurrentThreadId());
  EXPECT_EQ(completion.runs(), 0);
  StringPtr status;
  // A failed asynchronous request keeps its status too, so the error callback's owner can still
  // find out why it failed.
  ASSERT_EQ(session->GetStatusCode(status.Put()), S_OK);
  EXPECT_EQ(TextOf(status.Get()), u"404");
  ASSERT_TRUE(AsyncRequestsEnded());
  session.Reset();
  // With the queue empty and the session released, a count above 1 would mean that the completion,
  // which never ran, was leaked.
  EXPECT_EQ(completion.refs(), 1u);
}

TEST_F(HttpNetworkServiceTest, AsyncFailureClosesTheConnectionWhileTheSessionIsStillHeld) {
  // An error answer with a body far larger than anything the network layer buffers.
  const std::size_t bodySize = 32 * 1024 * 1024;
  FixedResponseServer server("HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(bodySize) +
                             "\r\nConnection: close\r\n\r\n" + std::string(bodySize, 'x'));
  ComPtr<YzIHttpSession> session = NewSession();
  std::atomic<bool> failed{false};
  ComPtr<YzITask> error = ComPtr<YzITask>::Adopt(MakeTask([&] { failed = true; }));
  CountedTask completion;
  session->SetErrorCallback(error.Get());
  ASSERT_EQ(session->RequestAsync(server.Url("/").c_str(), u"GET", &completion), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return failed.load(); }));
  // answered() turns true only after send returns. As 32 MiB do not fit into the buffers and the
  // body of an error answer is not read, that takes the client closing the connection, and it has
  // to happen while `session` is still held.
  EXPECT_TRUE(PumpUntil([&] { return server.answered(); }));
  StringPtr status;
  EXPECT_EQ(session->GetStatusCode(status.Put()), S_OK);
  EXPECT_EQ(TextOf(status.Get()), u"404");
  ASSERT_TRUE(AsyncRequestsEnded());
  session.Reset();
  EXPECT_EQ(completion.refs(), 1u);
}

TEST_F(HttpNetworkServiceTest, ASecondRequestOnASharedSessionLeavesTheRunningOneAlone) {
  ComPtr<YzIHttpSession> session;
  ASSERT_EQ(network_->GetSharedSession(u"busy", session.Put()), S_OK);
  std::string body;
  std::atomic<bool> completed{false};
  CountedTask error;
  session->SetErrorCallback(&error);
  ComPtr<YzITask> completion = ComPtr<YzITask>::Adopt(MakeTask([&] {
    ComPtr<YzIMemory> memory;
    session->GetResponseBody(memory.Put());
    body = BytesOf(memory.Get());
    completed = true;
  }));
  ASSERT_EQ(session->RequestAsync(Url("/slow-body/1500").c_str(), u"GET", completion.Get()), S_OK);
  // Waits until the server has the first request, so the second one below really meets a session
  // in use.
  ASSERT_TRUE(WaitUntil([&] { return server_.requests() == 1; }));
  ComPtr<YzIHttpSession> shared;
  ASSERT_EQ(network_->GetSharedSession(u"busy", shared.Put()), S_FALSE);
  CountedTask second;
  // The refusal must have no side effects: the running request is neither cancelled nor given the
  // new URL, and the refused completion is dropped without being run.
  EXPECT_EQ(shared->Request(Url("/status/200").c_str(), u"GET", &second), E_ACCESSDENIED);
  // Also stops on the error callback, so a broken first request shows up at once and not as a wait
  // that runs out.
  ASSERT_TRUE(PumpUntil([&] { return completed || error.runs() > 0; }));
  EXPECT_EQ(error.runs(), 0);
  EXPECT_EQ(body, std::string("firstsecond") + '\0');
  EXPECT_EQ(second.runs(), 0);
  ASSERT_TRUE(AsyncRequestsEnded());
  session->SetErrorCallback(nullptr);
  // `shared` and `session` point to the same object, so both must be released before the count can
  // show that the refused task is not kept.
  shared.Reset();
  session.Reset();
  EXPECT_EQ(second.refs(), 1u);
}

TEST_F(HttpNetworkServiceTest, SendTimeOutEndsTheWaitBeforeTheServerAnswers) {
  tw::testing::VirtualClock clock;
  ComPtr<YzIHttpSession> session = NewSession();
  // The third value, 300 ms, is the send time-out. The others are 20 seconds or more, far beyond
  // the ten seconds the clock is moved below, so they cannot be what ends the wait.
  ASSERT_EQ(session->SetTimeouts(30000, 20000, 300, 20000), S_OK);
  std::atomic<bool> done{false};
  HRESULT sent = S_OK;
  const int before = server_.requests();
  // The answer takes a minute: only the time-out on the moved clock ends the send before it.
  std::thread sender([&] {
    sent = session->Send(Url("/delay/60000").c_str(), u"GET");
    done = true;
  });
  // The clock moves once the server has the request; the transfer looks at it between reads.
  EXPECT_TRUE(WaitUntil([&] { return server_.requests() > before; }));
  // Up to ten seconds, well within the other time-outs: only the send's can end it.
  int moved = 0;
  EXPECT_TRUE(WaitUntil([&] {
    if (done.load()) return true;
    // Moves in steps of 100 ms, so the time-out is due after the third step. The cap stops the
    // clock after 100 steps, while the wait for the sender goes on.
    if (moved < 10000) clock.Advance(100), moved += 100;
    return false;
  })) << "the send time-out did not end the send";
  // `sent` is a plain variable written by the other thread; it may be read only after the join.
  sender.join();
  EXPECT_EQ(sent, E_FAIL);
}

TEST_F(HttpNetworkServiceTest, CancelEndsAWaitAndFailsTheNextOneAtOnce) {
  ComPtr<YzIHttpSession> waiting = NewSession();
  // Starts as a success, so the E_FAIL expected below can only come from the Send itself.
  HRESULT sent = S_OK;
  const int before = server_.requests();
  // The answers take a minute: a send that waited for one would succeed.
  std::thread sender([&] { sent = waiting->Send(Url("/delay/60000").c_str(), u"GET"); });
  // Cancelled once the server has the request, while the send waits for the delayed answer.
  EXPECT_TRUE(WaitUntil([&] { return server_.requests() > before; }));
  // Called from this thread while the other one is blocked inside Send on the same session, so
  // Cancel must work without waiting for the request to end.
  EXPECT_EQ(waiting->Cancel(), S_OK);
  sender.join();
  EXPECT_EQ(sent, E_FAIL);

  ComPtr<YzIHttpSession> cancelled = NewSession();
  // A cancel before any request is remembered: the later Send does not clear it and fails without
  // waiting the minute for its answer.
  cancelled->Cancel();
  EXPECT_EQ(cancelled->Send(Url("/delay/60000").c_str(), u"GET"), E_FAIL);
}

}  // namespace
