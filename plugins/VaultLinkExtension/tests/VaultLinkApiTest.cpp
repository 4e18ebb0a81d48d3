// The account service client against a loopback HTTPS service: each request's endpoint and
// body byte for byte, the attachment fetched first within its bounds, and the replies handed
// back on the UI thread once each, in the order the requests finished, with the time-out of a
// request that is never answered and a destruction that does not wait for it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "api/MultipartFormData.h"
#include "api/VaultLinkAPI.h"
#include "core_library/StringEncoding.h"
#include "framework/DataProtection.h"
#include "framework/DownloadData.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using tw::standins::LoopbackHttpServer;
using tw::standins::LoopbackRequest;

// Runs the account client against two loopback servers, a TLS one playing the service and a plain
// one serving attachments. The service's handler stores each request as a Recorded under a mutex,
// while the test thread sends, pumps messages until the reply callback has added to the list of
// responses, and then compares what was recorded. Handlers can be held on a condition variable
// until Release, which lets tests fix the order of replies or leave a request hanging.
struct Recorded {
  std::string target;
  std::string head;
  std::string body;
};

// Searches for the name right after a line break, so text inside another header's value does not
// match; the comparison is case-sensitive. The 4 added to the name's length skips the leading
// CRLF, the colon and the space. A missing header gives an empty string.
std::string HeaderValue(const std::string& head, const std::string& name) {
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t start = at + name.size() + 4;
  return head.substr(start, head.find("\r\n", start) - start);
}

class VaultLinkApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto certificate = tw::standins::MakeLoopbackCertificate();
    ASSERT_TRUE(certificate);
    ASSERT_TRUE(service_.UseTls(*certificate));
    // The request is recorded before any hold, so a test can wait for a request to arrive while
    // its reply is still held back. Waiting on the condition gives up the mutex, which keeps
    // Requests() and the recording of further requests possible meanwhile.
    service_.SetHandler([this](const LoopbackRequest& request) -> std::optional<std::string> {
      std::unique_lock<std::mutex> guard(lock_);
      recorded_.push_back({request.target, request.head, request.body});
      changed_.notify_all();
      if (hold_ && hold_(request)) changed_.wait(guard, [&] { return released_; });
      return LoopbackHttpServer::MakeResponse(200, reply_, "", "application/json");
    });
    ASSERT_TRUE(service_.Start());
    ASSERT_TRUE(files_.Start());
    anchor_ = root_.path() + "/anchor.pem";
    // The temporary stream is flushed and closed at the end of this statement, so the anchor is
    // complete before its path is published below.
    std::ofstream(anchor_) << certificate->certificatePem;
    ::chmod(anchor_.c_str(), 0644);
    trust_.emplace("TARNWICK_TEST_TRUST_ANCHOR", anchor_);
    // The port is read only after Start, and both variables are set before the client is created,
    // so it never runs without them.
    host_.emplace("TARNWICK_TEST_VAULTLINK_SERVICE", "127.0.0.1:" + std::to_string(service_.port()));
    api_ = std::make_unique<TOmbrixPassAPI>();
    api_->UserName = u"user@example";
    // The client expects the password in protected form; the tests below see the plain text again
    // in the request bodies.
    api_->Password = ProtectTextToBase64(u"p@ss word");
    api_->OnResponse = [this](const IVaultLinkApiData& data) { responses_.push_back(data); };
  }
  // Held handlers wait without a time-out, so they are released before anything is stopped. The
  // client then goes before the servers it talks to; a test that has already destroyed it makes
  // the reset a no-op.
  void TearDown() override {
    Release();
    api_.reset();
    service_.Stop();
    files_.Stop();
  }
  // The flag stays set for the rest of the test: once released, later requests that match a hold
  // are answered at once too.
  void Release() {
    std::lock_guard<std::mutex> guard(lock_);
    released_ = true;
    changed_.notify_all();
  }

  // Compares with the count from before the send, so it can be called repeatedly in one test. The
  // wait has to pump messages, because the reply is delivered on this thread. The returned handle
  // is the one passed in, and the caller reads the reply from it through Copy().
  IVaultLinkApiData SendAndWait(const IVaultLinkApiData& data, const TVaultLinkServiceDefList* defs = nullptr) {
    const std::size_t before = responses_.size();
    api_->Send(data, defs);
    EXPECT_TRUE(tw::testing::PumpUntil([&] { return responses_.size() > before; }));
    return data;
  }
  // Every file is fetched but never answered, until released.
  void HoldFiles() {
    // Counts the request before waiting, so a test can tell that a download has reached the server
    // and is hanging there. The counter is atomic because it is changed and read outside the
    // mutex.
    files_.SetHandler([this](const LoopbackRequest&) -> std::optional<std::string> {
      ++heldFiles_;
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [&] { return released_; });
      return std::string();
    });
  }
  // Returns a copy, since the handler may grow the vector from another thread as soon as the mutex
  // is free.
  std::vector<Recorded> Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return recorded_;
  }

  tw::testing::ScopedPlatformRoot root_;
  LoopbackHttpServer service_;
  LoopbackHttpServer files_;  // plain HTTP: where attachments are fetched from
  std::string anchor_;
  std::optional<tw::testing::ScopedEnvironment> trust_, host_;
  std::mutex lock_;
  std::condition_variable changed_;
  // Guarded by lock_, as are released_ and the calls of hold_ in the handler.
  std::vector<Recorded> recorded_;
  bool released_ = false;
  std::atomic<int> heldFiles_{0};
  std::function<bool(const LoopbackRequest&)> hold_;  // requests answered only once released
  std::string reply_ = R"({"result_value":true})";
  std::unique_ptr<TOmbrixPassAPI> api_;
  // Needs no lock: the callback adds to it on the thread that pumps, which is also the one that
  // reads it.
  std::vector<IVaultLinkApiData> responses_;
};

// Form encoding of the fixture's account: "@" becomes %40 and a space becomes "+".
const std::string kUserFields = "api_ver=1&username=user%40example&pass=p%40ss+word";

TEST_F(VaultLinkApiTest, UrlEncodedBodiesCarryTheFieldsOfTheirKindInOrder) {
  struct Row {
    const char* what;
    std::function<IVaultLinkApiData()> make;
    std::string target;
    std::string body;
  };
  // Returns a maker instead of the data itself, so each request is built when its row runs. The
  // maker captures by copy because the arguments are gone by then. The locale is set before the
  // row's own fields, so a row could override it.
  auto with = [](TVaultLinkServiceType type, TVaultLinkDetailedServiceType detailed, std::vector<std::u16string> services,
                 std::function<void(TVaultLinkApiFields&)> fill) {
    return [=] {
      IVaultLinkApiData data = NewApiData(type, detailed);
      for (const auto& name : services) data->GetServices()->Add(name);
      data->Change([&](TVaultLinkApiFields& f) {
        f.Locale = 1041;
        fill(f);
      });
      return data;
    };
  };
  // The rows also pin what is left out: read later drops the message text, a plain save drops the
  // URL, and settings and metadata carry no locale. Two services are joined by a comma, encoded as
  // %2C. The push row shows that its empty fields are still sent, as in "str=&class=".
  const Row rows[] = {
      {"read later", with(stRead, sdstPageReadLater, {u"pocket"}, [](TVaultLinkApiFields& f) {
         f.URL = u"http://page.example/a b";
         f.MessageText = u"never sent";
       }),
       "/connect/trigger.php", kUserFields + "&locale=1041&service=pocket&trigger=readlater&url=http%3A%2F%2Fpage.example%2Fa+b"},
      {"share with two services", with(stShare, sdstPageShare, {u"one", u"two"}, [](TVaultLinkApiFields& f) {
         f.MessageText = u"fish & chips";
         f.URL = u"http://p/";
         f.ImageUrl = u"http://p/i.png";
       }),
       "/connect/trigger.php",
       kUserFields + "&locale=1041&service=one%2Ctwo&trigger=share&text=fish+%26+chips&url=http%3A%2F%2Fp%2F&img_url=http%3A%2F%2Fp%2Fi.png"},
      {"save", with(stSave, sdstLinkSave, {u"drive"}, [](TVaultLinkApiFields& f) { f.URL = u"http://p/"; }),
       "/connect/trigger.php", kUserFields + "&locale=1041&service=drive&trigger=save"},
      {"settings", with(stSetting, sdstSetting, {}, [](TVaultLinkApiFields&) {}), "/connect/setting.php/read", kUserFields},
      {"metadata", with(stMetadata, sdstMetadata, {}, [](TVaultLinkApiFields&) {}), "/connect/metadata.php", kUserFields},
      {"phone check", with(stMobileCheck, sdstMobileCheck, {}, [](TVaultLinkApiFields&) {}), "/tovr/check/",
       kUserFields + "&locale=1041"},
      {"push without class", with(stMobileNotify, sdstMobilePage, {}, [](TVaultLinkApiFields&) {}), "/tovr/notify/",
       kUserFields + "&str=&class=&locale=1041&title=&url="},
  };
  for (const Row& row : rows) {
    const std::size_t before = Requests().size();
    const IVaultLinkApiData data = SendAndWait(row.make());
    const std::vector<Recorded> requests = Requests();
    // Exactly one request per send; the assertion also guards the back() calls that follow.
    ASSERT_EQ(requests.size(), before + 1) << row.what;
    EXPECT_EQ(requests.back().target, row.target) << row.what;
    EXPECT_EQ(requests.back().body, row.body) << row.what;
    EXPECT_EQ(HeaderValue(requests.back().head, "Content-Type"), "application/x-www-form-urlencoded; charset=utf-8") << row.what;
    EXPECT_EQ(data->Copy().StatusCode, 200) << row.what;
    EXPECT_EQ(data->Copy().Response, tw::Utf8ToUtf16(reply_)) << row.what;
  }
  // An account without a stored password sends an empty one.
  api_->Password.clear();
  SendAndWait(NewApiData(stSetting, sdstSetting));
  EXPECT_EQ(Requests().back().body, "api_ver=1&username=user%40example&pass=");
}

TEST_F(VaultLinkApiTest, ClientAuthenticatedServicesMakeTheBodyMultipartWithTheirUnprotectedAccounts) {
  TVaultLinkServiceDefList defs;
  TVaultLinkServiceDef& client = defs.Add();
  client.ServiceName = u"diary";
  client.AuthType = atClient;
  client.ServiceUserName = u"me";
  // A service's password is stored through ProtectString, unlike the account's own, which goes
  // through ProtectTextToBase64.
  client.ServicePassword = ProtectString(u"diary secret");
  defs.Add().ServiceName = u"oauth";  // sends no account
  IVaultLinkApiData data = NewApiData(stShare, sdstPageShare);
  data->GetServices()->Add(u"diary");
  data->GetServices()->Add(u"oauth");
  // Has no definition in the list: its name is still sent among the services, but it adds no entry
  // to service_info.
  data->GetServices()->Add(u"unknown");
  data->Change([](TVaultLinkApiFields& f) {
    f.Locale = 1033;
    // Stale text from an earlier exchange, which a send has to clear.
    f.DebugResponse = u"left from before";
  });
  SendAndWait(data, &defs);
  EXPECT_EQ(data->Copy().DebugResponse, u"");
  const Recorded request = Requests().back();
  const std::string type = HeaderValue(request.head, "Content-Type");
  const std::string prefix = "multipart/form-data; boundary=";
  // Searching backwards from position 0 can match only there, so this tests for a prefix.
  ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
  const std::string boundary = type.substr(prefix.size());
  // 8 dashes and 15 further characters; the boundary itself differs by request, so it is read from
  // the header and used to build the expected body.
  EXPECT_EQ(boundary.size(), 23u);
  EXPECT_EQ(boundary.rfind("--------", 0), 0u);
  auto part = [&](const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  // Multipart values go out raw: "@" and the space in the password are not encoded here. Only
  // "diary" appears in service_info, with its password unprotected. Comparing the whole body also
  // catches an extra or misplaced part.
  const std::string expected = part("api_ver", "1") + part("username", "user@example") + part("pass", "p@ss word") +
                               part("locale", "1033") + part("service", "diary,oauth,unknown") + part("trigger", "share") +
                               part("service_info", R"([{"name":"diary","pass":"diary secret","username":"me"}])") + "--" +
                               boundary + "--\r\n";
  EXPECT_EQ(request.body, expected);

  // Only services the client does not authenticate: no "service_info", a URL-encoded body.
  IVaultLinkApiData oauth = NewApiData(stShare, sdstPageShare);
  // The same definitions are passed again, so the body's form depends on the services the request
  // names and not on what the list contains.
  oauth->GetServices()->Add(u"oauth");
  SendAndWait(oauth, &defs);
  EXPECT_EQ(HeaderValue(Requests().back().head, "Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
}

// Packs up to three bytes into 24 bits, filling missing ones with zero, and cuts them into four
// 6-bit digits. With n bytes in the group, n + 1 digits are real and the rest are "=": a lone "x"
// (0x78) gives 30 and 0, hence "eA==".
std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned value = 0;
    for (std::size_t k = 0; k < 3; ++k) value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kDigits[(value >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return text;
}

// Pages of the attachment server: bodies with and without their length, redirect chains, and
// a redirect that names no place.
std::optional<std::string> AttachmentRoute(const LoopbackRequest& request) {
  const std::string& target = request.target;
  auto bytes = [](std::size_t size) { return std::string(size, 'x'); };
  if (target == "/exact") return LoopbackHttpServer::MakeResponse(200, bytes(kMaxAttachmentBytes), "", "application/pdf");
  if (target == "/over") return LoopbackHttpServer::MakeResponse(200, bytes(kMaxAttachmentBytes + 1), "", "application/pdf");
  // Without a Content-Length the body ends when the connection closes, so the client can find out
  // its size only while reading.
  if (target == "/exact-unannounced")
    return "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nConnection: close\r\n\r\n" + bytes(kMaxAttachmentBytes);
  if (target == "/over-unannounced")
    return "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nConnection: close\r\n\r\n" + bytes(kMaxAttachmentBytes + 1);
  // The number is how many redirects are still to come: /hop/5 answers 302 five times, down to
  // /hop/0, which serves the 14-byte document.
  if (target.rfind("/hop/", 0) == 0) {
    const int left = std::atoi(target.c_str() + 5);
    if (left == 0) return LoopbackHttpServer::MakeResponse(200, "%PDF-1.4 small", "", "application/pdf");
    return LoopbackHttpServer::MakeResponse(302, "", "Location: /hop/" + std::to_string(left - 1) + "\r\n");
  }
  if (target == "/moved-nowhere") return LoopbackHttpServer::MakeResponse(301, "moved");
  return std::nullopt;
}

TEST_F(VaultLinkApiTest, AttachmentsAreFetchedFirstWithinTheirSizeAndRedirectBounds) {
  files_.SetHandler(&AttachmentRoute);
  const TLocalErrorTexts texts;
  struct Row {
    std::string address;
    long long bytes;                // of the save_file part; -1 when nothing is sent
    std::u16string message;         // of the local error reply
  };
  // One byte over the limit once decoded, so the bound must also hold for content that is never
  // downloaded.
  const std::string tooBig = "data:application/pdf;base64," + Base64(std::string(kMaxAttachmentBytes + 1, 'x'));
  // Each bound is tested on both sides: the exact size passes and one byte more fails, with or
  // without an announced length; five redirects are followed and a sixth is refused.
  const Row rows[] = {
      {files_.Url("/exact"), kMaxAttachmentBytes, u""},
      {files_.Url("/over"), -1, texts.SizeOver},
      {files_.Url("/exact-unannounced"), kMaxAttachmentBytes, u""},
      {files_.Url("/over-unannounced"), -1, texts.SizeOver},
      {files_.Url("/hop/5"), 14, u""},
      {files_.Url("/hop/6"), -1, texts.GetFile},
      {files_.Url("/moved-nowhere"), -1, texts.GetFile},
      {files_.Url("/missing"), -1, texts.GetFile},
      {tooBig, -1, texts.SizeOver},
  };
  for (const Row& row : rows) {
    // Shortened for the failure messages, since the data address holds a whole encoded attachment.
    const std::string what = row.address.substr(0, 40);
    const std::size_t servedBefore = Requests().size();
    const int fetchedBefore = files_.requests();
    IVaultLinkApiData data = NewApiData(stSave, sdstLinkSave);
    data->GetServices()->Add(u"drive");
    data->Change([&](TVaultLinkApiFields& f) {
      f.URL = tw::Utf8ToUtf16(row.address);
      // Makes the client fetch the URL and send its content as the save_file part; the plain save
      // in the test above leaves this unset and sends neither.
      f.PageDirectSave = true;
      f.Title = u"Title";
    });
    SendAndWait(data);
    const TVaultLinkApiFields f = data->Copy();
    if (row.address.rfind("data:", 0) == 0) {
      EXPECT_EQ(files_.requests(), fetchedBefore) << "a data address went out";
    }
    // A failed fetch still reaches the callback like a service reply, with status 200 and a JSON
    // message, but the service itself must not be contacted.
    if (row.bytes < 0) {
      EXPECT_EQ(Requests().size(), servedBefore) << what << ": the service was asked";
      EXPECT_EQ(f.StatusCode, 200) << what;
      EXPECT_EQ(f.Response, u"{\"message\":\"" + row.message + u"\"}") << what;
      continue;
    }
    ASSERT_EQ(Requests().size(), servedBefore + 1) << what;
    const std::string body = Requests().back().body;
    const std::size_t disposition = body.find("name=\"save_file\"");
    ASSERT_NE(disposition, std::string::npos) << what;
    // The content starts after the blank line that ends the part's headers, 4 being the length of
    // the double line break.
    const std::size_t start = body.find("\r\n\r\n", disposition) + 4;
    // The last line break followed by dashes belongs to the closing delimiter, so this measures
    // the content correctly only while save_file is the last part.
    const std::size_t end = body.rfind("\r\n--");
    EXPECT_EQ(static_cast<long long>(end - start), row.bytes) << what;
    EXPECT_NE(body.find("Content-Type: application/pdf\r\n", disposition), std::string::npos) << what;
    // Neither the addresses nor the title contain ".pdf", which leaves the served content type as
    // the source of the extension.
    EXPECT_NE(f.SaveFileName.find(u".pdf"), std::u16string::npos) << what;
  }
  // Shows that the counter does move, without which the check on the data address would prove
  // nothing.
  EXPECT_GT(files_.requests(), 0);
}

TEST_F(VaultLinkApiTest, RepliesComeBackOnceEachInTheOrderTheRequestsFinished) {
  // Holds only the first message's request, so the second can overtake it.
  hold_ = [](const LoopbackRequest& request) { return request.body.find("text=first") != std::string::npos; };
  IVaultLinkApiData first = NewApiData(stShare, sdstPageShare), second = NewApiData(stShare, sdstPageShare);
  first->Change([](TVaultLinkApiFields& f) { f.MessageText = u"first"; });
  second->Change([](TVaultLinkApiFields& f) { f.MessageText = u"second"; });
  const DWORD uiThread = GetCurrentThreadId();
  std::vector<DWORD> threads;
  // Replaces the fixture's callback and refers to a local vector, so the test must not end while a
  // reply could still arrive.
  api_->OnResponse = [&](const IVaultLinkApiData& data) {
    responses_.push_back(data);
    threads.push_back(GetCurrentThreadId());
  };
  api_->Send(first, nullptr);
  // The first request must have reached the service before the second is sent; otherwise the
  // finishing order would not be the reverse of the sending order.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return Requests().size() == 1; }));
  api_->Send(second, nullptr);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return responses_.size() == 1; }));
  // Compares handles: the callback receives the very object that was sent.
  EXPECT_EQ(responses_[0], second);
  Release();
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return responses_.size() == 2; }));
  EXPECT_EQ(responses_[1], first);
  // Waits until the client has no request left, so a duplicate reply would have had its chance
  // before the count is checked again.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return api_->ActiveCount() == 0; }));
  EXPECT_EQ(responses_.size(), 2u);
  EXPECT_EQ(threads, (std::vector<DWORD>{uiThread, uiThread}));
}

TEST_F(VaultLinkApiTest, AnUnansweredRequestEndsAtItsTimeOutAndDestructionDoesNotWaitForOne) {
  hold_ = [](const LoopbackRequest&) { return true; };
  // Lets the test pass the time-out by moving the clock instead of waiting for it.
  tw::testing::VirtualClock clock;
  IVaultLinkApiData data = NewApiData(stSetting, sdstSetting);
  api_->Send(data, nullptr);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return Requests().size() == 1; }));
  // The transfer notes its last activity when it sees its upload done, which may come after
  // the service has the request: time goes on past the time-out until the request gives up.
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    // Advances by more than a whole time-out on each round, and stops once the reply is there.
    if (responses_.empty()) clock.Advance(kRequestTimeoutMillis + 1000);
    return responses_.size() == 1;
  }));
  const TVaultLinkApiFields f = data->Copy();
  EXPECT_EQ(f.StatusCode, 200);
  // Only the start of the message is compared, as the rest may vary with the kind of failure.
  EXPECT_EQ(f.Response.rfind(u"{\"message\":\"send failed", 0), 0u) << tw::Utf16ToUtf8(f.Response);

  // Another one, left hanging: the client goes at once, and no reply follows.
  api_->Send(NewApiData(stSetting, sdstSetting), nullptr);
  // The hold still applies, since nothing has been released; the second request is therefore
  // surely in flight when the client is destroyed.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return Requests().size() == 2; }));
  const auto start = std::chrono::steady_clock::now();
  api_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kDetachThreadsMillis));
  // The condition is never true, so this simply pumps for 200 ms to give a late reply the chance
  // to show up.
  tw::testing::PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(responses_.size(), 1u);
}

TEST_F(VaultLinkApiTest, AnAttachmentDownloadThatHangsIsCancelledWithTheClient) {
  HoldFiles();
  IVaultLinkApiData data = NewApiData(stSave, sdstLinkSave);
  data->GetServices()->Add(u"drive");
  data->Change([&](TVaultLinkApiFields& f) {
    f.URL = tw::Utf8ToUtf16(files_.Url("/slow.pdf"));
    f.PageDirectSave = true;
  });
  api_->Send(data, nullptr);
  // Destroying the client before the download has reached the server would not test the cancelling
  // of a running one.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return heldFiles_.load() == 1; }));
  // The download's own time-outs are longer than the bound the client waits for its threads.
  const auto start = std::chrono::steady_clock::now();
  api_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kDetachThreadsMillis));
  // An aborted download must end the whole request and not fall through to sending it without the
  // file.
  EXPECT_TRUE(Requests().empty()) << "the request went out without its attachment";
  EXPECT_TRUE(responses_.empty());
}

TEST_F(VaultLinkApiTest, ACancelledDownloadEndsAtOnceAndOneCancelledBeforeItStartsSendsNothing) {
  HoldFiles();
  // Each call gets its own output variables, so it can run on the worker as well as on the test
  // thread. The limits hold only a pointer to the cancel object, which must outlive the call.
  auto download = [&](TDownloadCancel& cancel) {
    std::u16string url = tw::Utf8ToUtf16(files_.Url("/slow"));
    ComPtr<IStream> data;
    ComPtr<ISharedWICImage> image;
    int status = 0;
    TDownloadLimits limits;
    limits.Cancel = &cancel;
    return DownloadUrlToStream(url, u"", data, u"", 0, status, nullptr, {}, {}, true, image, limits);
  };
  TDownloadCancel running;
  TDownloadResult result = drSuccess;
  std::thread worker([&] { result = download(running); });
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return heldFiles_.load() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  running.Cancel();
  // Joining comes before result is read, so the worker's write to this plain variable is visible
  // and cannot race with the check.
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kDetachThreadsMillis));
  EXPECT_EQ(result, drFailed);

  TDownloadCancel early;
  early.Cancel();
  EXPECT_EQ(download(early), drFailed);
  // Still the one request of the first download: the second was refused before it reached the
  // server.
  EXPECT_EQ(heldFiles_.load(), 1);
}

TEST(VaultLinkMultipart, PartsBetweenDelimitersAndTheClosingOne) {
  TMultiPartFormData form("--------010227000000000");
  // A form without parts gives an empty body, not a failure and not a lone closing delimiter.
  EXPECT_EQ(form.CreateStream(), std::optional<std::string>(""));
  form.AddFormFieldString("a", "1");
  IStream* empty = nullptr;
  // Allocates its own memory, which is freed with the stream's last reference.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &empty), S_OK);
  // The quotes in the file name are already escaped by the caller; the expected text below shows
  // them written unchanged.
  form.AddFormFieldStream("save_file", "x \\\"y\\\".txt", "text/plain", empty);
  // The test gives up its reference before the body is built, so the form cannot depend on the
  // caller keeping the stream.
  empty->Release();
  // Each delimiter is "--" plus the boundary, hence ten dashes where the boundary has eight. The
  // empty stream still yields a full part, with headers, a blank line and no content. Having built
  // a body earlier does not close the form to new parts.
  EXPECT_EQ(form.CreateStream(), std::optional<std::string>("----------010227000000000\r\n"
                                                            "Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                                                            "----------010227000000000\r\n"
                                                            "Content-Disposition: form-data; name=\"save_file\"; filename=\"x \\\"y\\\".txt\"\r\n"
                                                            "Content-Type: text/plain\r\n\r\n\r\n"
                                                            "----------010227000000000--\r\n"));
}

}  // namespace
