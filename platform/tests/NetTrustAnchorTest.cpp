// HTTPS through WinINet against the loopback server with a certificate made by the test: the
// certificate is trusted only through a TARNWICK_TEST_TRUST_ANCHOR file that is safe to trust.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "LoopbackHttpServer.h"
#include "platform/net.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

using tw::standins::LoopbackHttpServer;

class ScopedAnchorVariable {
 public:
  explicit ScopedAnchorVariable(const std::string& path) { setenv("TARNWICK_TEST_TRUST_ANCHOR", path.c_str(), 1); }
  ~ScopedAnchorVariable() { unsetenv("TARNWICK_TEST_TRUST_ANCHOR"); }
};

// The status of a GET of "/echo", or the send's error as a negative number.
long long SecureGet(INTERNET_PORT port, const std::u16string& headers = u"", std::string* body = nullptr) {
  HINTERNET internet = InternetOpenW(u"TwTest/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET connect = InternetConnectW(internet, u"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestW(connect, u"GET", u"/echo", nullptr, nullptr, nullptr,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE, 0);
  long long result = 0;
  if (!HttpSendRequestW(request, headers.empty() ? nullptr : headers.c_str(), DWORD(headers.size()), nullptr, 0)) {
    result = -static_cast<long long>(GetLastError());
  } else {
    DWORD status = 0;
    DWORD size = sizeof status;
    HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    result = status;
    char chunk[4096];
    DWORD read = 0;
    while (body && InternetReadFile(request, chunk, sizeof chunk, &read) && read > 0) body->append(chunk, read);
  }
  InternetCloseHandle(request);
  InternetCloseHandle(connect);
  InternetCloseHandle(internet);
  return result;
}

class NetTrustAnchor : public ::testing::Test {
 protected:
  void SetUp() override {
    auto certificate = tw::standins::MakeLoopbackCertificate();
    ASSERT_TRUE(certificate);
    ASSERT_TRUE(server_.UseTls(*certificate));
    ASSERT_TRUE(server_.Start());
    anchor_ = root_.path() + "/anchor.pem";
    std::ofstream(anchor_) << certificate->certificatePem;
    ::chmod(anchor_.c_str(), 0644);
  }

  tw::testing::ScopedPlatformRoot root_;
  LoopbackHttpServer server_;
  std::string anchor_;
};

TEST_F(NetTrustAnchor, TheAnchorFileLetsTheTestCertificateThroughWithChecksOn) {
  EXPECT_LT(SecureGet(server_.port()), 0) << "without the anchor the certificate is unknown";
  ScopedAnchorVariable variable(anchor_);
  std::string echoed;
  EXPECT_EQ(SecureGet(server_.port(), u"Accept-Language:ja-jp\r\nX-Spaced: yes", &echoed), 200);
  // A header written without a blank after its colon goes out as written.
  EXPECT_NE(echoed.find("\r\nAccept-Language:ja-jp\r\n"), std::string::npos) << echoed;
  EXPECT_NE(echoed.find("\r\nX-Spaced: yes\r\n"), std::string::npos) << echoed;
}

TEST_F(NetTrustAnchor, AnAnchorOthersCouldWriteOrThatIsNoPlainFileIsIgnored) {
  const std::string link = root_.path() + "/link.pem";
  ASSERT_EQ(::symlink(anchor_.c_str(), link.c_str()), 0);
  struct Case {
    const char* what;
    std::string path;
    mode_t mode;
  } cases[] = {
      {"group-writable", anchor_, 0664},
      {"writable by others", anchor_, 0646},
      {"a directory", root_.path(), 0700},
      {"a symbolic link", link, 0644},
      {"missing", root_.path() + "/none.pem", 0644},
  };
  for (const Case& c : cases) {
    ::chmod(anchor_.c_str(), 0644);
    if (c.path == anchor_) ::chmod(anchor_.c_str(), c.mode);
    ScopedAnchorVariable variable(c.path);
    EXPECT_LT(SecureGet(server_.port()), 0) << c.what;
  }
  ::chmod(anchor_.c_str(), 0644);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(anchor_.c_str(), 65534, 65534), 0);
    ScopedAnchorVariable variable(anchor_);
    EXPECT_LT(SecureGet(server_.port()), 0) << "owned by another user";
  }
}

}  // namespace
