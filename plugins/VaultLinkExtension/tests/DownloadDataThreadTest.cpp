// The plug-in's picture downloads: data only for status 200 and within the size bound, decoded
// when it is a picture, the kept reply headers, an image thread's results, and an image thread
// whose download hangs, destroyed within the client's bound. Also the picture behind a local
// or data address without a download.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "LoopbackHttpServer.h"
#include "VaultLinkServiceStandIn.h"
#include "account/FileNames.h"
#include "api/DownloadDataThread.h"
#include "api/VaultLinkAPI.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using tw::standins::LoopbackHttpServer;
using tw::standins::LoopbackRequest;
using tw::standins::VaultLinkServiceStandIn;

// The handler compares If-Modified-Since with this as exact text, so the served header and the
// test's request must both be made from this one string.
const std::string kStamp = "Fri, 01 Jan 2027 00:00:00 GMT";

// A null stream and a failed Stat both give 0, so a size of 0 cannot be told from no stream; tests
// check the stream itself separately.
unsigned long long SizeOf(IStream* stream) {
  STATSTG stat{};
  return stream && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) ? stat.cbSize.QuadPart : 0;
}

class DownloadDataThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Targets not named here end in std::nullopt, which the "/missing" row sees as a 404.
    server_.SetHandler([this](const LoopbackRequest& request) -> std::optional<std::string> {
      const std::string& target = request.target;
      if (target == "/hang") {
        // Counted before the wait, so a test that sees 1 knows its request has arrived and is
        // being held.
        ++hung_;
        std::unique_lock<std::mutex> guard(lock_);
        // The predicate reads release_ under the lock, so a release that comes before this wait is
        // not lost.
        released_.wait(guard, [&] { return release_; });
        return std::string();
      }
      if (target == "/icon.png") {
        // The line breaks on both sides make this match the whole header line, not a part of a
        // longer one.
        if (request.head.find("\r\nIf-Modified-Since: " + kStamp + "\r\n") != std::string::npos)
          return LoopbackHttpServer::MakeResponse(304, "");
        return LoopbackHttpServer::MakeResponse(200, VaultLinkServiceStandIn::IconPng(4, 0x00FF00),
                                                "Last-Modified: " + kStamp + "\r\n", "image/png");
      }
      // The 8 signature bytes and the 10 of "not really" make the 18 bytes its row expects: data
      // that arrives in full but does not decode.
      if (target == "/broken.png")
        return LoopbackHttpServer::MakeResponse(200, std::string("\x89PNG\r\n\x1a\n", 8) + "not really", "", "image/png");
      if (target == "/exact") return LoopbackHttpServer::MakeResponse(200, std::string(kMaxDownloadDataBytes, 'x'));
      // Written by hand without a Content-Length, so the client can learn of the excess byte only
      // while it reads; the closed connection ends the body.
      if (target == "/over")
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" +
               std::string(kMaxDownloadDataBytes + 1, 'x');
      return std::nullopt;
    });
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override {
    {
      // A handler may still be waiting in "/hang". It must be let go before the server is stopped,
      // or its wait would never end.
      std::lock_guard<std::mutex> guard(lock_);
      release_ = true;
    }
    released_.notify_all();
    server_.Stop();
  }
  std::u16string Url(const std::string& path) const { return tw::Utf8ToUtf16(server_.Url(path)); }

  tw::testing::ScopedPlatformRoot root_;
  // Declared before the lock and the condition variable, the server outlives them in destruction;
  // that is why TearDown stops it explicitly while the handler's members still exist.
  LoopbackHttpServer server_;
  std::atomic<int> hung_{0};
  std::mutex lock_;
  std::condition_variable released_;
  bool release_ = false;
};

TEST_F(DownloadDataThreadTest, DataOnlyForStatus200WithinTheBoundAndAPictureWhenItDecodes) {
  struct Row {
    const char* path;
    THeaderList extra;
    bool noImage;
    int status;
    // The size is compared only when this is not zero. The picture rows leave it at 0 although
    // data is expected, since the encoded length does not matter there.
    unsigned long long bytes;  // 0: no data
    bool image;
    std::u16string lastModified;
  };
  const std::u16string stamp = tw::Utf8ToUtf16(kStamp);
  // The same picture is fetched with decoding, without it, and with a matching date that turns the
  // reply into a 304. "/exact" and "/over" stand one byte apart on the two sides of the bound.
  const Row rows[] = {
      {"/icon.png", {}, false, 200, 0, true, stamp},
      {"/icon.png", {}, true, 200, 0, false, stamp},
      {"/icon.png", {{u"If-Modified-Since", stamp}}, false, 304, 0, false, u""},
      {"/broken.png", {}, false, 200, 18, false, u""},
      {"/exact", {}, true, 200, (unsigned long long)kMaxDownloadDataBytes, false, u""},
      {"/over", {}, true, 200, 0, false, u""},
      {"/missing", {}, false, 404, 0, false, u""},
  };
  for (const Row& row : rows) {
    const std::string what = std::string(row.path) + (row.extra.empty() ? "" : " again") + (row.noImage ? " (no image)" : "");
    ComPtr<IStream> data;
    ComPtr<ISharedWICImage> image;
    int status = 0;
    TResponseHeaders headers;
    DownloadDataToStream(Url(row.path), u"", data, status, &headers, {u"Last-Modified"}, row.extra, row.noImage, image);
    EXPECT_EQ(status, row.status) << what;
    // Status 200 alone does not mean data: the reply over the bound keeps its status of 200 but
    // must hand over no stream.
    const bool fetched = row.status == 200 && std::string(row.path) != "/over";
    EXPECT_EQ(bool(data), fetched) << what;
    if (row.bytes) {
      EXPECT_EQ(SizeOf(data.Get()), row.bytes) << what;
    }
    EXPECT_EQ(bool(image), row.image) << what;
    if (image) {
      EXPECT_EQ(image->GetImage()->Width(), 4) << what;
    }
    // Checked before the operator[] below, which would itself insert a missing name and hide the
    // fault. It holds for the 304 and 404 rows too.
    ASSERT_EQ(headers.count(u"Last-Modified"), 1u) << what << ": a kept header is always named";
    // The value is empty when nothing was fetched, and also when the reply was fetched but sent no
    // such header, as for "/broken.png".
    EXPECT_EQ(headers[u"Last-Modified"], fetched ? row.lastModified : u"") << what;
  }
}

TEST_F(DownloadDataThreadTest, TheImageThreadHandsOverItsResultsAndAHungOneIsCancelledWhenDestroyed) {
  TDownloadImageThread thread(Url("/icon.png"), u"", false, {}, {u"Last-Modified", u""});
  thread.Start();
  thread.WaitFor();
  // The results are read after WaitFor, when the thread no longer writes them.
  ASSERT_TRUE(thread.Image());
  EXPECT_EQ(thread.Image()->GetImage()->Height(), 4);
  EXPECT_TRUE(thread.DataStream());
  EXPECT_EQ(thread.ResponseHeaders().size(), 1u) << "an empty header name is not asked for";

  // Nothing answers this request during the test, as release_ is set only in TearDown. The
  // destructor therefore cannot simply wait for the reply.
  auto hung = std::make_unique<TDownloadImageThread>(Url("/hang"), u"", false, TResponseHeaders{}, std::vector<std::u16string>{});
  hung->Start();
  // Without this wait the thread could be destroyed before its request is under way, and the
  // hanging case would not be tested.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return hung_.load() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  hung.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kDetachThreadsMillis));
}

// The local picture is 3 wide and the server's is 4, so the width check also tells which of them
// was loaded.
TEST_F(DownloadDataThreadTest, APictureBehindALocalOrDataAddressIsLoadedWithoutADownload) {
  const std::string png = VaultLinkServiceStandIn::IconPng(3, 0xFF0000);
  const std::string file = root_.path() + "/picture.png";
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the address is loaded.
  std::ofstream(file, std::ios::binary) << png;
  std::ofstream(root_.path() + "/text.png") << "no picture";
  struct Row {
    std::u16string address;
    bool picture;
  };
  const Row rows[] = {
      {u"file://" + tw::Utf8ToUtf16(file), true},
      {u"data:image/png;base64,iVBORw0KGgo=", false},  // the signature only
      {u"file://" + tw::Utf8ToUtf16(root_.path()) + u"/text.png", false},
      {u"file://" + tw::Utf8ToUtf16(root_.path()) + u"/none.png", false},
      {Url("/icon.png"), false},  // not in the cache: no download
  };
  for (const Row& row : rows) {
    ComPtr<IStream> stream;
    ComPtr<ISharedWICImage> image;
    LoadImageFromUrl(row.address, stream, image);
    EXPECT_EQ(bool(image), row.picture) << tw::Utf16ToUtf8(row.address);
    // Stream and image come together or not at all: "text.png" exists and can be read, yet it
    // leaves no stream because it does not decode.
    EXPECT_EQ(bool(stream), row.picture) << tw::Utf16ToUtf8(row.address);
    if (image) {
      EXPECT_EQ(image->GetImage()->Width(), 3);
    }
  }
  // The running server would have answered "/icon.png", so a count of 0 shows that the last row
  // was refused without a request.
  EXPECT_EQ(server_.requests(), 0);
}

}  // namespace
