// WinINet requests against the loopback server of the stand-ins, started by each test.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "platform/net.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using tw::standins::LoopbackHttpServer;

// Drives the WinINet calls end to end, from session to connection to request, and checks the
// results and the last error after them. The fixture starts a server and connects to it; a test
// then opens a request, sends it, queries its headers and reads its body, in that order, since a
// request has no answer before it is sent. Handle closes what a test opened when its scope ends.
// The asynchronous tests collect callback notifications in a shared record and wait there for
// completions. The exit test runs in a child process, because it ends the process with a transfer
// pending.
struct Handle {
  HINTERNET h = nullptr;
  explicit Handle(HINTERNET value) : h(value) {}
  ~Handle() {
    // A null handle, from a failed open or a member not yet filled, is skipped.
    if (h) InternetCloseHandle(h);
  }
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator HINTERNET() const { return h; }
};

// Reads until a read succeeds with zero bytes, which is how the end of the body is told. A body of
// 20000 bytes takes at least four reads with this chunk (three full ones give 15357) and then the
// empty one. A failed read records a test failure and returns what came so far, so a caller's
// comparison then fails as well.
std::string ReadAll(HINTERNET request) {
  std::string body;
  char chunk[5119];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request, chunk, sizeof chunk, &read)) {
      ADD_FAILURE() << "read failed: " << GetLastError();
      return body;
    }
    if (read == 0) return body;
    body.append(chunk, read);
  }
}

// The number flag has the status written as a DWORD instead of text. If the query fails the result
// stays 0, which matches no status expected here.
DWORD StatusOf(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  EXPECT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
  return status;
}

// Returns the header as text, or the last error in angle brackets when the query fails, so a test
// can compare either outcome with one string. The buffer serves both ways: for a custom query it
// carries the header's name in, and the value comes back over it.
std::u16string QueryText(HINTERNET request, DWORD level, const std::u16string& name = u"") {
  WCHAR buffer[2048] = {};
  // The zeroed buffer supplies the name's terminator, so a name must be shorter than 2048
  // characters.
  std::copy(name.begin(), name.end(), buffer);
  DWORD size = sizeof buffer;
  if (!HttpQueryInfoW(request, level, buffer, &size, nullptr)) return u"<" + tw::Utf8ToUtf16(std::to_string(GetLastError())) + u">";
  // On success the size is in bytes and leaves out the terminator: "20000" comes back as 10 bytes,
  // hence 5 characters.
  return std::u16string(buffer, size / sizeof(WCHAR));
}

class NetWinInet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server has to run first, since its port is needed for the connection. A fatal failure
    // here keeps the test body from running.
    ASSERT_TRUE(server_.Start());
    // Handle cannot be assigned from another Handle, so the member's raw value is filled in place;
    // its destructor closes it from then on.
    connect_.h = InternetConnectW(internet_, u"127.0.0.1", server_.port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  }

  // A synchronous request of the server, not yet sent.
  HINTERNET Open(const char16_t* verb, const std::string& path, DWORD flags = INTERNET_FLAG_RELOAD) {
    // The converted path is a temporary that lives until the call returns. The default flag asks
    // for the answer from the server instead of a cache.
    return HttpOpenRequestW(connect_, verb, tw::Utf8ToUtf16(path).c_str(), nullptr, nullptr, nullptr, flags, 0);
  }

  // Members are destroyed in reverse order: the connection closes first, then the session, and the
  // server goes last, so the handles never outlive the server they talk to.
  LoopbackHttpServer server_;
  Handle internet_{InternetOpenW(u"TwTest/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
  Handle connect_{nullptr};
};

TEST_F(NetWinInet, GetAnswersStatusHeadersAndTheWholeBody) {
  Handle connect(InternetConnectW(internet_, u"127.0.0.1", server_.port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  Handle request(HttpOpenRequestW(connect, u"GET", u"/body/20000", nullptr, nullptr, nullptr, INTERNET_FLAG_RELOAD, 0));
  ASSERT_TRUE(request.h);
  DWORD status = 0;
  DWORD size = sizeof status;
  // Before the send there is no answer to ask about, so the query fails by the state of the handle
  // and not by a missing header.
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));

  ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0)) << GetLastError();
  EXPECT_EQ(StatusOf(request), 200u);
  // The same status without the number flag comes back as text.
  EXPECT_EQ(QueryText(request, HTTP_QUERY_STATUS_CODE), u"200");
  EXPECT_EQ(QueryText(request, HTTP_QUERY_CONTENT_LENGTH), u"20000");
  EXPECT_EQ(QueryText(request, HTTP_QUERY_CONTENT_TYPE), u"text/plain");
  const std::string body = ReadAll(request);
  ASSERT_EQ(body.size(), 20000u);
  // The check stops at the first wrong byte and prints its index, which tells a lost or repeated
  // chunk from a wrong length.
  for (std::size_t i = 0; i < body.size(); ++i) ASSERT_EQ(body[i], LoopbackHttpServer::PatternByte(i)) << i;
  EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));  // a request is sent once
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
}

TEST_F(NetWinInet, PostSendsItsHeadersAndBodyAsGiven) {
  Handle request(Open(u"POST", "/echo"));
  // A length of -1 has the call measure the terminated string itself. Two headers go in with one
  // call, separated by line ends.
  ASSERT_TRUE(HttpAddRequestHeadersW(request, u"X-One: 1\r\nX-Two: 2\r\n", static_cast<DWORD>(-1),
                                     HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE));
  // Replacing changes the X-One already there from 1 to uno; the echo below shows the new value.
  ASSERT_TRUE(HttpAddRequestHeadersW(request, u"X-One: uno", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_REPLACE));
  // Adding only if new fails on a name already present and leaves X-Two at 2, as the echo
  // confirms.
  EXPECT_FALSE(HttpAddRequestHeadersW(request, u"X-Two: again", static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_ALREADY_EXISTS));
  const std::u16string headers = u"Content-Type: application/x-www-form-urlencoded\r\n";
  char form[] = "a=1&b=x y";
  // The array's size counts the terminator, so one is taken off: 10 - 1 = 9 bytes, the
  // Content-Length expected below.
  ASSERT_TRUE(HttpSendRequestW(request, headers.c_str(), static_cast<DWORD>(headers.size()), form, sizeof form - 1))
      << GetLastError();
  EXPECT_EQ(StatusOf(request), 200u);
  const std::string echo = ReadAll(request);
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echo;
  // The line end in front of each name makes sure a header starts its own line and is not the tail
  // of another.
  for (const char* line : {"\r\nX-One: uno\r\n", "\r\nX-Two: 2\r\n", "\r\nUser-Agent: TwTest/1.0\r\n",
                           "\r\nContent-Type: application/x-www-form-urlencoded\r\n", "\r\nContent-Length: 9\r\n"})
    EXPECT_NE(echo.find(line), std::string::npos) << line << " in " << echo;
  // The last 13 characters are the 4 that end the headers and the 9 of the body. The space arrives
  // unencoded: the body is passed on as it is.
  EXPECT_EQ(echo.substr(echo.size() - 13), "\r\n\r\na=1&b=x y");
}

TEST_F(NetWinInet, FailureStatusesAreAnsweredNotFailed) {
  for (int code : {201, 204, 404, 500}) {
    Handle request(Open(u"GET", "/status/" + std::to_string(code)));
    // An HTTP error status is still a complete answer, so the send succeeds and the code is read
    // from the request.
    ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0)) << code;
    EXPECT_EQ(StatusOf(request), static_cast<DWORD>(code));
    // A 204 has no body, so its first read ends at once with zero bytes; the others carry a short
    // text with their code.
    EXPECT_EQ(ReadAll(request), code == 204 ? "" : "status " + std::to_string(code));
  }
}

TEST_F(NetWinInet, HeadersByNameAndLastModifiedAsSystemTime) {
  Handle request(Open(u"GET", "/headers"));
  ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(QueryText(request, HTTP_QUERY_CUSTOM, u"x-stand-in"), u"yes");
  // The brackets come from QueryText: the query failed, and this is its last error.
  EXPECT_EQ(QueryText(request, HTTP_QUERY_CUSTOM, u"X-Missing"), u"<12150>");

  // Two characters are 4 bytes, while "OK" with its terminator needs 6, so the query must fail and
  // report the size needed.
  WCHAR small[2] = {u'X', 0};
  DWORD size = sizeof small;
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_TEXT, small, &size, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // On this failure the size includes the terminator, unlike the size after a success, on which
  // QueryText relies.
  EXPECT_EQ(size, 3u * sizeof(WCHAR));  // "OK" and its terminator

  SYSTEMTIME modified{};
  // The failed query above changed the size, so it is set again before the next call.
  size = sizeof modified;
  ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &modified, &size, nullptr));
  EXPECT_EQ(modified.wYear, 2015);
  EXPECT_EQ(modified.wMonth, 10);
  EXPECT_EQ(modified.wDay, 21);
  // Days of the week count from Sunday as 0, so 3 is Wednesday.
  EXPECT_EQ(modified.wDayOfWeek, 3);
  EXPECT_EQ(modified.wHour, 7);
  EXPECT_EQ(modified.wMinute, 28);
  const std::u16string raw = QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF);
  EXPECT_EQ(raw.rfind(u"HTTP/1.1 200 OK\r\n", 0), 0u);
  // The raw block ends with the last header's line end followed by the empty line.
  EXPECT_EQ(raw.substr(raw.size() - 4), u"\r\n\r\n");
}

TEST_F(NetWinInet, RedirectsAreFollowedUnlessTurnedOff) {
  {
    Handle request(Open(u"GET", "/redirect/302?to=/body/5"));
    ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
    // The status and body are those of the redirect's target; the 302 itself does not show.
    EXPECT_EQ(StatusOf(request), 200u);
    EXPECT_EQ(ReadAll(request), "abcde");
  }
  // A redirect to another scheme is not followed.
  for (const char* to : {"ftp://127.0.0.1:1/x", "file:///etc/hostname"}) {
    Handle request(Open(u"GET", std::string("/redirect/302?to=") + to));
    // The send itself fails here, so there is no status to ask for.
    EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0)) << to;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_REDIRECT_FAILED)) << to;
  }
  // With automatic redirects off, the 301 is the answer, and its target can be read from the
  // Location header.
  Handle request(Open(u"GET", "/redirect/301?to=/body/5", INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT));
  ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(StatusOf(request), 301u);
  EXPECT_EQ(QueryText(request, HTTP_QUERY_LOCATION), u"/body/5");
}

TEST_F(NetWinInet, TimeOutsAndRefusedConnectionsFailWithTheirErrors) {
  DWORD receive = 300;
  // Set on the connection before the requests are opened, so that they take over the 300
  // milliseconds.
  ASSERT_TRUE(InternetSetOptionW(connect_, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive));
  {
    // The answer takes a minute: a send that waited for it would succeed.
    Handle request(Open(u"GET", "/delay/60000"));
    EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  }
  {
    // The body stalls after its first bytes: the read times out.
    Handle request(Open(u"GET", "/slow-body/8000"));
    // The headers arrive in time, so the send succeeds; the time-out belongs to a later read.
    ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
    char buffer[64];
    DWORD read = 0;
    // The read returns the five bytes that have come without waiting to fill the 64 of the buffer.
    ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "first");
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  }
  // Starting a server and stopping it again yields a port number on which nothing listens any
  // more, so that a connection to it is refused.
  LoopbackHttpServer closed;
  ASSERT_TRUE(closed.Start());
  const INTERNET_PORT unused = closed.port();
  closed.Stop();
  Handle connect(InternetConnectW(internet_, u"127.0.0.1", unused, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  Handle request(HttpOpenRequestW(connect, u"GET", u"/", nullptr, nullptr, nullptr, 0, 0));
  EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  // An IPv6 literal, bare or with the brackets the URL cracker leaves on it, is a host to connect to.
  for (const char16_t* host : {u"::1", u"[::1]"}) {
    // The error expected is that of a refused connection. A host text not understood as an address
    // would fail earlier, at its name.
    Handle v6(InternetConnectW(internet_, host, unused, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    Handle v6Request(HttpOpenRequestW(v6, u"GET", u"/", nullptr, nullptr, nullptr, 0, 0));
    EXPECT_FALSE(HttpSendRequestW(v6Request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT)) << tw::Utf16ToUtf8(host);
  }
}

// A secure connection whose peer never answers its greeting times out by the platform's clock,
// as the send and receive do: a minute of that clock ends it at once, where a time-out of real
// time would keep it a minute.
TEST_F(NetWinInet, AConnectionThatNeverCompletesTimesOutByThePlatformClock) {
  const int silent = socket(AF_INET, SOCK_STREAM, 0);  // takes connections and never speaks
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, so the system picks a free one at the bind, and getsockname reads it back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The system completes TCP connections to a listening socket by itself, up to the backlog, so
  // the client gets connected although nothing here calls accept.
  ASSERT_EQ(listen(silent, 4), 0);
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  tw::testing::VirtualClock clock;
  DWORD minute = 60000;
  // The port in the socket address is in network byte order, while WinINet takes it in host order.
  Handle connect(InternetConnectW(internet_, u"127.0.0.1", ntohs(address.sin_port), nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 0));
  ASSERT_TRUE(InternetSetOptionW(connect, INTERNET_OPTION_CONNECT_TIMEOUT, &minute, sizeof minute));
  // The secure flag is what makes the connection hang: the client's TLS handshake needs a reply
  // from the peer. A plain request would be past connecting and would wait for its answer instead.
  Handle request(HttpOpenRequestW(connect, u"GET", u"/", nullptr, nullptr, nullptr,
                                  INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD, 0));
  std::atomic<bool> done{false};
  DWORD error = 0;
  // The send blocks, and this thread has to move the clock meanwhile, so the send runs on its own.
  std::thread sender([&] {
    // The last error is kept per thread, so it has to be fetched on the thread that made the call.
    if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0)) error = GetLastError();
    done = true;
  });
  EXPECT_TRUE(tw::testing::WaitUntil([&] {
    // Each poll moves the clock one step further, so its minute passes in a series of short polls
    // while the sender waits.
    clock.Advance(1000);
    return done.load();
  })) << "the connection outlived a minute of the platform's clock";
  // The join comes before the error is read and before the socket closes, so the sender has
  // finished with both.
  sender.join();
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  close(silent);
}

TEST_F(NetWinInet, ClosingTheRequestCancelsASendInProgress) {
  // The answer takes a minute: a send that waited for it would succeed.
  HINTERNET request = Open(u"GET", "/delay/60000");
  // Starts as TRUE so that the expectation of a failed send holds only if the send really returned
  // FALSE. The request is a raw handle because the test closes it itself.
  BOOL sent = TRUE;
  DWORD error = 0;
  // Taken before the sender starts; a count read later might already include this request.
  const int before = server_.requests();
  std::thread sender([&] {
    sent = HttpSendRequestW(request, nullptr, 0, nullptr, 0);
    error = GetLastError();
  });
  // Closed once the server has the request, while the send waits for the delayed answer.
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return server_.requests() > before; }));
  // Closing from this thread must make the blocked send return; without that the join below would
  // last until the delayed answer.
  EXPECT_TRUE(InternetCloseHandle(request));
  sender.join();
  EXPECT_FALSE(sent);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
  // The first close used the handle up, so a second one finds it invalid.
  EXPECT_FALSE(InternetCloseHandle(request));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(NetWinInet, TimeOutOptionsAreInheritedAndChecked) {
  DWORD value = 1234;
  // Set on the session before the connection is opened, which then starts with the value, as the
  // query below shows.
  ASSERT_TRUE(InternetSetOptionW(internet_, INTERNET_OPTION_CONNECT_TIMEOUT, &value, sizeof value));
  // The option is a DWORD of 4 bytes; a length of 2 is refused.
  EXPECT_FALSE(InternetSetOptionW(internet_, INTERNET_OPTION_SEND_TIMEOUT, &value, 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_BAD_OPTION_LENGTH));
  Handle connect(InternetConnectW(internet_, u"127.0.0.1", server_.port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  DWORD read = 0;
  DWORD size = sizeof read;
  ASSERT_TRUE(InternetQueryOptionW(connect, INTERNET_OPTION_CONNECT_TIMEOUT, &read, &size));
  EXPECT_EQ(read, 1234u);
}

// --- asynchronous mode ---

struct Notifications {
  // Guards the three lists, which the callback may fill from another thread while the test waits.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<DWORD> statuses;
  // Copies of the results, as the callback's pointer is good only during the call.
  std::vector<INTERNET_ASYNC_RESULT> completions;
  std::vector<HINTERNET> created;

  // Waits (generously) for the n-th completion.
  bool WaitForCompletion(std::size_t n) {
    std::unique_lock<std::mutex> guard(lock);
    // The condition counts completions instead of waiting for a signal, so one that arrived before
    // the wait is not missed. After 20 seconds it gives up and returns false.
    return changed.wait_for(guard, std::chrono::seconds(20), [&] { return completions.size() >= n; });
  }
};

// The context is the address of the test's Notifications, given when the connection and the
// request were opened. The record must therefore outlive both handles.
void CALLBACK_Record(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD) {
  auto* notes = reinterpret_cast<Notifications*>(context);
  {
    std::lock_guard<std::mutex> guard(notes->lock);
    notes->statuses.push_back(status);
    // The information pointer's type depends on the status, so it is read as a result only for the
    // two statuses that carry one.
    if (status == INTERNET_STATUS_REQUEST_COMPLETE)
      notes->completions.push_back(*static_cast<INTERNET_ASYNC_RESULT*>(information));
    if (status == INTERNET_STATUS_HANDLE_CREATED)
      notes->created.push_back(reinterpret_cast<HINTERNET>(static_cast<INTERNET_ASYNC_RESULT*>(information)->dwResult));
  }
  // Notified after the lock is released, so a woken waiter does not run straight into a held
  // mutex.
  notes->changed.notify_all();
}

TEST_F(NetWinInet, AsynchronousRequestsCompleteThroughTheStatusCallback) {
  // Declared before the handles and so destroyed after them: a notification sent while they close
  // still finds the record.
  Notifications notes;
  const auto context = reinterpret_cast<DWORD_PTR>(&notes);
  Handle internet(InternetOpenW(u"TwTest/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC));
  // Null is the previous callback, as none was set. It is installed before the connection is
  // opened, so the connection and its request report through it.
  EXPECT_EQ(InternetSetStatusCallbackW(internet, CALLBACK_Record), nullptr);
  Handle connect(InternetConnectW(internet, u"127.0.0.1", server_.port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, context));
  ASSERT_TRUE(connect.h);
  Handle request(HttpOpenRequestW(connect, u"GET", u"/body/70000", nullptr, nullptr, nullptr, INTERNET_FLAG_RELOAD, context));
  {
    std::lock_guard<std::mutex> guard(notes.lock);
    // Both creations have been reported by the time the opening calls return, in order. The
    // session is not among them: it existed before the callback was set.
    EXPECT_EQ(notes.created, (std::vector<HINTERNET>{connect.h, request.h}));
  }
  // In asynchronous mode FALSE with a pending error means the send has started; its outcome comes
  // with the completion.
  EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  ASSERT_TRUE(notes.WaitForCompletion(1));
  EXPECT_EQ(notes.completions[0].dwResult, static_cast<DWORD_PTR>(TRUE));
  EXPECT_EQ(StatusOf(request), 200u);

  std::string body;
  std::vector<char> chunk(5119);
  // The count starts at 1 for the send's completion. A pending read waits for the next one, so the
  // first of them waits for the second; a read served at once adds none and leaves the count
  // alone.
  for (std::size_t completions = 1;;) {
    DWORD read = 0;
    // While a read is pending, the chunk and the byte count are still to be written, so both must
    // stay alive and untouched until the completion has been waited for.
    if (!InternetReadFile(request, chunk.data(), static_cast<DWORD>(chunk.size()), &read)) {
      ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
      ASSERT_TRUE(notes.WaitForCompletion(++completions));
      ASSERT_EQ(notes.completions.back().dwResult, static_cast<DWORD_PTR>(TRUE));
    }
    // An empty read ends the loop only when the whole body is there; one that comes earlier
    // appends nothing and the loop reads on.
    if (read == 0 && body.size() == 70000) break;
    body.append(chunk.data(), read);
  }
  ASSERT_EQ(body.size(), 70000u);
  EXPECT_EQ(body[69999], LoopbackHttpServer::PatternByte(69999));
  // Declared last, so the lock is released before the handles close; a callback made from that
  // closing can take it.
  std::lock_guard<std::mutex> guard(notes.lock);
  EXPECT_NE(std::find(notes.statuses.begin(), notes.statuses.end(), INTERNET_STATUS_RESPONSE_RECEIVED),
            notes.statuses.end());
}

TEST_F(NetWinInet, AnAsynchronousFailureIsReportedInTheCompletion) {
  Notifications notes;
  const auto context = reinterpret_cast<DWORD_PTR>(&notes);
  Handle internet(InternetOpenW(u"TwTest/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC));
  InternetSetStatusCallbackW(internet, CALLBACK_Record);
  DWORD receive = 300;
  // Set on the session, from which the connection and then the request take it over; the server's
  // delay of 8000 is far longer.
  ASSERT_TRUE(InternetSetOptionW(internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive));
  Handle connect(InternetConnectW(internet, u"127.0.0.1", server_.port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, context));
  Handle request(HttpOpenRequestW(connect, u"GET", u"/delay/8000", nullptr, nullptr, nullptr, 0, context));
  EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  ASSERT_TRUE(notes.WaitForCompletion(1));
  // The thread's last error said no more than pending, so the real outcome has to be taken from
  // the completion: FALSE, with the error next to it.
  EXPECT_EQ(notes.completions[0].dwResult, static_cast<DWORD_PTR>(FALSE));
  EXPECT_EQ(notes.completions[0].dwError, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
}


// The threads in this process now.
int ThreadCount() {
  // Linux lists one directory per thread of the process under this path, so counting the entries
  // counts the threads.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

// A process that ends while a transfer still waits for its answer stops that transfer and ends its
// thread before the exit's clean-up runs (the TLS library's and the leak checker's, which a thread
// still on its way out crashed): a handler of the exit registered before the first request, and so
// run after the platform's, finds no thread beyond those that were there before the request.
TEST(NetWinInetExit, ATransferStillWaitingAtTheExitEndsWithItsThreadBeforeTheExitsCleanUp) {
  // In this style the child runs the test binary anew instead of continuing from a fork, so
  // threads of earlier tests do not affect its state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Two things must hold: exit code 0, which the child gives once the peer has received bytes of
  // the request (3 otherwise), and the handler's line on stderr. Exit handlers run in reverse
  // order of registration, hence the registration before the first WinINet call. The count is
  // static because a handler passed to atexit cannot capture.
  EXPECT_EXIT(
      {
        const int silent = socket(AF_INET, SOCK_STREAM, 0);  // takes the connection and never answers
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(silent, 4);
        getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
        static int before = 0;
        before = ThreadCount();
        std::atexit([] { std::fprintf(stderr, "threads %s\n", ThreadCount() == before ? "ended" : "left running"); });
        HINTERNET internet = InternetOpenW(u"TwTest/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
        HINTERNET connect = InternetConnectW(internet, u"127.0.0.1", ntohs(address.sin_port), nullptr, nullptr,
                                             INTERNET_SERVICE_HTTP, 0, 0);
        HINTERNET request = HttpOpenRequestW(connect, u"GET", u"/", nullptr, nullptr, nullptr, INTERNET_FLAG_RELOAD, 0);
        HttpSendRequestW(request, nullptr, 0, nullptr, 0);
        // The request has reached the peer, which keeps it unanswered.
        const int taken = accept(silent, nullptr, nullptr);
        char head[64];
        const bool sent = taken >= 0 && recv(taken, head, sizeof head, 0) > 0;
        std::exit(sent ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "threads ended");
}

}  // namespace
