// The account service client against the HTTPS stand-in: the exact requests, the replies it
// refuses, the trust anchor and the service address of test runs.
#include "AccountTestSupport.h"
#include "account/QuorwynApiClient.h"
#include "account/SyncHttpTransport.h"
#include "core_library/AccountServiceSettings.h"
#include "platform/kernel.h"

#include <atomic>
#include <thread>

namespace {

using namespace bookmark;
using namespace bookmark_testing;
using Fault = AccountServiceStandIn::Fault;

class QuorwynApiClientTest : public AccountFixture {
 protected:
  // Makes a new client at each call, with no deadline set. The user agent is the text that the
  // header check expects.
  std::unique_ptr<QuorwynApiClient> Client(const std::u16string& language = u"ja-jp") {
    auto client = std::make_unique<QuorwynApiClient>();
    client->SetUserAgent(u"OmbrixPassForTarnwick/5.0/Linux");
    client->SetLanguage(language);
    return client;
  }
};

TEST_F(QuorwynApiClientTest, ARequestListsItsFieldsInNameOrderWithTheServiceEncoding) {
  auto client = Client();
  // The lock is the first entry in the log and the post the second, so the post is read from
  // log[1]. Both use the same key.
  EXPECT_EQ(client->Lock(kUserW, kPasswordW, u"qwsk"), u"true");
  EXPECT_EQ(client->Post(kUserW, kPasswordW, u"qwsk", u"{\"a\":\"x~y z\"}"), u"true");
  const auto log = service.Log();
  ASSERT_EQ(log.size(), 2u);
  const auto& post = log[1];
  EXPECT_EQ(post.path, "post/");
  // Names are in order from api_ver to username. Escapes use lower-case hex, a blank becomes %20
  // and not a plus sign, and ~ stays as it is. Text is escaped byte by byte in UTF-8, so one
  // katakana character gives three escapes, such as %e3%83%af. A client that encoded differently
  // but equivalently would still fail here.
  EXPECT_EQ(post.body, "api_ver=3&bookmarks_data=%7b%22a%22%3a%22x~y%20z%22%7d&key=qwsk&"
                       "pass=pa%20ss%40%e3%83%af%e3%83%bc%e3%83%89&username=tarnwick_user");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(post.head.rfind("POST /sync/post/ HTTP/1.1\r\n", 0), 0u) << post.head;
  EXPECT_NE(post.head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  // This header has no blank after its colon, unlike the two beside it, and the comparison holds
  // the client to that.
  EXPECT_NE(post.head.find("\r\nAccept-Language:ja-jp\r\n"), std::string::npos) << post.head;
  EXPECT_NE(post.head.find("\r\nUser-Agent: OmbrixPassForTarnwick/5.0/Linux\r\n"), std::string::npos);
  EXPECT_EQ(service.Document(), "{\"a\":\"x~y z\"}");

  // The terms page: a GET without a body, still with the content type, and without a language
  // header when the language is empty; its bare line feeds come back as CR LF.
  service.ClearLog();
  EXPECT_EQ(Narrow(Client(u"")->GetTerms()), "<html>\r\n<body>Terms of the account service</body>\r\n</html>");
  const auto terms = service.Log().at(0);
  EXPECT_EQ(terms.head.rfind("GET /policy/term.php HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(terms.body, "");
  EXPECT_NE(terms.head.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_EQ(terms.head.find("Accept-Language"), std::string::npos);
}

TEST_F(QuorwynApiClientTest, GetGivesTheDocumentAndHashAndAnEmptyAccountAsTwoQuotes) {
  auto client = Client();
  // Starts with another value so that the check below shows the hash was really overwritten.
  std::u16string hash = u"old", data;
  EXPECT_EQ(client->Get(kUserW, kPasswordW, hash, data), u"true");
  EXPECT_EQ(hash, u"hash-0");
  EXPECT_NE(data.find(u"from the account"), std::u16string::npos);
  service.SetDocument("", "hash-1");
  EXPECT_EQ(client->Get(kUserW, kPasswordW, hash, data), u"true");
  // An empty account gives two quote characters, the JSON form of an empty string, and not a text
  // of length zero.
  EXPECT_EQ(data, u"\"\"");
  EXPECT_EQ(hash, u"hash-1");
}

TEST_F(QuorwynApiClientTest, RepliesWithoutAUsableObjectGiveTheClientTextsAndWriteNothing) {
  // A failed transfer, a reply that is no object and an object without data each have their own
  // text. A refusal by the service is different: its code, here 4401, is passed on unchanged.
  struct Case {
    Fault fault;
    const char* code;
    const char16_t* answer;
  } cases[] = {
      {Fault::kStatus500, "", u"Qwyn: Connection error."},
      {Fault::kEmptyBody, "", u"Qwyn: Connection error."},
      {Fault::kNonObject, "", u"Qwyn: Invalid response."},
      {Fault::kRefuse, "4401", u"4401"},
      {Fault::kNoBookmarksData, "", u"Qwyn: No bookmark data."},
  };
  auto client = Client();
  for (const Case& c : cases) {
    service.SetFault("get/", c.fault, c.code);
    std::u16string hash = u"kept", data = u"kept";
    EXPECT_EQ(client->Get(kUserW, kPasswordW, hash, data), c.answer) << Narrow(c.answer);
    EXPECT_EQ(data, u"kept") << Narrow(c.answer);
    // A reply without bookmark data may still carry a hash, so for that case the test leaves open
    // whether the caller's hash changes. The data must stay untouched in all five.
    if (c.fault != Fault::kNoBookmarksData) {
      EXPECT_EQ(hash, u"kept") << Narrow(c.answer);
    }
  }
  // A failed call leaves the client usable.
  std::u16string hash;
  // Uses the same client after five failures. The last fault is still set, but only for get/.
  EXPECT_EQ(client->Check(kUserW, kPasswordW, hash), u"true");
  EXPECT_EQ(hash, u"hash-0");
  // A check without a hash still gives its result and leaves the caller's hash alone.
  service.SetFault("check/", Fault::kNoBookmarksHash);
  hash = u"kept";
  EXPECT_EQ(client->Check(kUserW, kPasswordW, hash), u"true");
  EXPECT_EQ(hash, u"kept");
}

TEST_F(QuorwynApiClientTest, ALateReplyEndsAtTheDeadlineAsAConnectionError) {
  service.SetFault("check/", Fault::kLate);
  service.SetLateMillis(60000);
  auto client = Client();
  const ULONGLONG requestsEnd = GetTickCount64() + 500;
  // Ordinary requests must end the reserve's length before the deadline. Adding the reserve to
  // requestsEnd makes them end exactly there, 500 ms from now, and leaves the rest for unlock/.
  client->SetDeadline(requestsEnd + QuorwynApiClient::kUnlockReserveMillis);
  std::u16string answer;
  // The clock runs 200 ms past the end for requests, while the reply is due only after 60 seconds.
  // The answer can therefore come only from the deadline.
  RunWhileTheClockMoves("check/", requestsEnd + 200, [&] {
    std::u16string hash;
    answer = client->Check(kUserW, kPasswordW, hash);
  });
  EXPECT_EQ(answer, u"Qwyn: Connection error.");
  std::u16string hash;
  EXPECT_EQ(client->Check(kUserW, kPasswordW, hash), u"Qwyn: Connection error.") << "past the deadline";
  // Counted before the unlock, which adds an entry of its own. The single entry is the first
  // check.
  EXPECT_EQ(service.Log().size(), 1u) << "a request past the deadline is not sent";
  EXPECT_EQ(client->Unlock(kUserW, kPasswordW), u"true") << "unlock/ keeps its reserve";
}

// Without a deadline a request waits its 30 seconds and no longer: a reply that comes later is a
// connection error, as an unreachable service is.
TEST_F(QuorwynApiClientTest, AReplyLaterThanThirtySecondsIsAConnectionError) {
  service.SetFault("check/", Fault::kLate);
  // The clock is moved to 30.5 seconds, past the timeout but short of this reply at 31 seconds, so
  // it is the timeout that ends the request.
  service.SetLateMillis(31000);
  auto client = Client();
  std::u16string answer;
  RunWhileTheClockMoves("check/", GetTickCount64() + SyncHttpTransport::kTimeoutMillis + 500, [&] {
    std::u16string hash;
    answer = client->Check(kUserW, kPasswordW, hash);
  });
  EXPECT_EQ(answer, u"Qwyn: Connection error.");
}

TEST_F(QuorwynApiClientTest, TheStandInIsTrustedOnlyThroughAnAnchorFileOnlyItsUserCanWrite) {
  std::u16string hash;
  // Shows that the service is reachable with the fixture's own anchor, so the refusals below come
  // from the anchor file and not from the connection.
  EXPECT_EQ(Client()->Check(kUserW, kPasswordW, hash), u"true");
  const std::string folder = (fs::path(tw::testing::CurrentTestRoot()) / "anchors").string();
  fs::create_directories(folder);
  struct Case {
    const char* what;
    std::string path;
    mode_t mode;
  } cases[] = {
      {"group-writable", folder + "/group.pem", 0664},
      {"writable by others", folder + "/others.pem", 0646},
      {"a directory", folder, 0755},
  };
  for (const Case& c : cases) {
    // The files hold the right certificate, which leaves the mode as the only reason to refuse
    // them. The mode is set after writing because the umask could remove bits from it at creation.
    if (c.path != folder) WriteBytes(c.path, service.CertificatePem());
    ::chmod(c.path.c_str(), c.mode);
    ScopedEnvironment variable("TARNWICK_TEST_TRUST_ANCHOR", c.path);
    EXPECT_EQ(Client()->Check(kUserW, kPasswordW, hash), u"Qwyn: Connection error.") << c.what;
  }
  // Giving a file to another user needs root, so this case is left out for other users. The mode
  // 0644 would be acceptable in itself; only the owner is wrong.
  if (::geteuid() == 0) {
    const std::string foreign = folder + "/foreign.pem";
    WriteBytes(foreign, service.CertificatePem());
    ::chmod(foreign.c_str(), 0644);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    ScopedEnvironment variable("TARNWICK_TEST_TRUST_ANCHOR", foreign);
    EXPECT_EQ(Client()->Check(kUserW, kPasswordW, hash), u"Qwyn: Connection error.") << "owned by another user";
  }
  // Comes last because it takes the fixture's anchor away, and no later request in this test could
  // succeed.
  anchor.reset();
  EXPECT_EQ(Client()->Check(kUserW, kPasswordW, hash), u"Qwyn: Connection error.") << "no anchor";
}

TEST_F(QuorwynApiClientTest, OnlyALoopbackServiceAddressReplacesTheBuiltInHost) {
  const std::u16string builtIn = Wide(kAccountServiceHost);
  // An address counts only if it is a loopback host with a port from 1 to 65535. A missing port,
  // 0, 65536, a stray letter, a longer host name or a user part makes the whole value ignored, not
  // just the bad portion.
  struct Case {
    const char* value;
    bool used;
  } cases[] = {
      {"127.0.0.1:8443", true}, {"localhost:1", true},       {"[::1]:65535", true},     {"example.com:443", false},
      {"10.0.0.1:443", false},  {"127.0.0.1", false},        {"127.0.0.1:0", false},    {"127.0.0.1:65536", false},
      {"127.0.0.1:44x", false}, {"127.0.0.1.evil:1", false}, {"user@127.0.0.1:1", false},
  };
  for (const Case& c : cases) {
    ScopedEnvironment variable("TARNWICK_TEST_ACCOUNT_SERVICE", c.value);
    EXPECT_EQ(AccountServiceHostPort(), c.used ? Wide(c.value) : builtIn) << c.value;
    // The client builds its base address from the same choice, and keeps https for a loopback
    // service too.
    EXPECT_EQ(QuorwynApiClient().SyncBaseAddress(), u"https://" + (c.used ? Wide(c.value) : builtIn) + u"/sync/");
  }
}

}  // namespace
