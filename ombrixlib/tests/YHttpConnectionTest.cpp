#include "ombrixlib/YHttpConnection.h"

#include <gtest/gtest.h>

#include <string>

#include "LoopbackHttpServer.h"
#include "platform/utf16.h"

namespace {

using tw::standins::LoopbackHttpServer;
using tw::standins::LoopbackRequest;

std::string Body(YHttpConnection& connection) {
  const unsigned char* data = nullptr;
  unsigned length = 0;
  if (!connection.GetResponseBody(&data, length) || !data) return "<none>";
  return std::string(reinterpret_cast<const char*>(data), length);
}

class YHttpConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetHandler([this](const LoopbackRequest& request) -> std::optional<std::string> {
      if (request.target == "/seen") {
        std::lock_guard<std::mutex> guard(lock_);
        seen_.push_back(request.head.substr(0, request.head.find("\r\n")));
        return LoopbackHttpServer::MakeResponse(200, "ok");
      }
      return std::nullopt;
    });
    ASSERT_TRUE(server_.Start());
  }
  std::u16string Url(const std::string& path) { return tw::Utf8ToUtf16(server_.Url(path)); }

  LoopbackHttpServer server_;
  std::mutex lock_;
  std::vector<std::string> seen_;
};

TEST_F(YHttpConnectionTest, AddressesThatCannotBeSplitAreRefusedWithoutUsingTheConnection) {
  YHttpConnection connection;
  for (const char16_t* bad : {u"ftp://example.test/a", u"http://", u"https://", u"HTTP://x/", u""}) {
    EXPECT_FALSE(connection.Connect(bad)) << tw::Utf16ToUtf8(bad);
  }
  EXPECT_TRUE(connection.SetUserAgent(u"still configurable"));
  EXPECT_TRUE(connection.Connect(Url("/body/5").c_str()));
  EXPECT_EQ(Body(connection), "abcde");
  EXPECT_FALSE(connection.Connect(Url("/body/5").c_str())) << "a connection is used once";
  EXPECT_FALSE(connection.SetMethod(kHttpPost));
}

TEST_F(YHttpConnectionTest, ObjectNameKeepsPathAndQueryWithoutTheLeadingSlash) {
  YHttpConnection withQuery;
  ASSERT_TRUE(withQuery.Connect(Url("/seen?v=1&w=2").c_str()));
  YHttpConnection hostOnly;
  EXPECT_FALSE(hostOnly.Connect(Url("").c_str())) << "the empty path is the server's root, which answers 404";
  std::lock_guard<std::mutex> guard(lock_);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0], "GET /seen?v=1&w=2 HTTP/1.1");
}

TEST_F(YHttpConnectionTest, FailedStatusLeavesNoBodyAndSuccessNoHeader) {
  YHttpConnection missing;
  EXPECT_FALSE(missing.Connect(Url("/status/404").c_str()));
  const unsigned char* data = reinterpret_cast<const unsigned char*>("x");
  unsigned length = 7;
  EXPECT_FALSE(missing.GetResponseBody(&data, length));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(missing.Connect(Url("/body/1").c_str())) << "a failed connection is not reused";

  YHttpConnection found;
  ASSERT_TRUE(found.Connect(Url("/body/20000").c_str()));
  data = reinterpret_cast<const unsigned char*>("x");
  EXPECT_TRUE(found.GetResponseHeader(&data, length));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
  const std::string body = Body(found);
  ASSERT_EQ(body.size(), 20000u);
  EXPECT_EQ(body[10239], LoopbackHttpServer::PatternByte(10239));
  EXPECT_EQ(body[19999], LoopbackHttpServer::PatternByte(19999));
}

TEST_F(YHttpConnectionTest, PostSendsItsOneBody) {
  YHttpConnection connection;
  const unsigned char first[] = {'a', '=', '1'};
  const unsigned char second[] = {'b'};
  ASSERT_TRUE(connection.SetMethod(kHttpPost));
  ASSERT_TRUE(connection.SetRequestHeader(u"X-Test: yes\r\n"));
  ASSERT_TRUE(connection.SetRequestBody(first, sizeof first));
  EXPECT_FALSE(connection.SetRequestBody(second, sizeof second));
  ASSERT_TRUE(connection.Connect(Url("/echo").c_str()));
  const std::string echo = Body(connection);
  EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echo;
  EXPECT_NE(echo.find("X-Test: yes\r\n"), std::string::npos) << echo;
  EXPECT_EQ(echo.substr(echo.size() - 3), "a=1");
}

TEST_F(YHttpConnectionTest, SlowServerAndOversizedBodyFail) {
  YHttpConnection slow;
  ASSERT_TRUE(slow.SetTimeout(300));
  EXPECT_FALSE(slow.Connect(Url("/delay/20000").c_str()));

  YHttpConnection large;
  ASSERT_TRUE(large.SetBodyLimit(1000));
  EXPECT_FALSE(large.Connect(Url("/body/1001").c_str()));
  YHttpConnection exact;
  ASSERT_TRUE(exact.SetBodyLimit(1000));
  EXPECT_TRUE(exact.Connect(Url("/body/1000").c_str()));
  EXPECT_EQ(Body(exact).size(), 1000u);
}

}  // namespace
