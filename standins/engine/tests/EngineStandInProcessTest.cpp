// The stand-in as a process in its test mode, driven over its channel the way the core drives
// it: the messages of a page's load and the pixel blocks that show the page.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HeldInput.h"
#include "LoopbackHttpServer.h"
#include "TestPage.h"
#include "core_library/PageScripts.h"
#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"
#include "ipc/ipc_endpoint.h"
#include "ipc/ipc_interface.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"

namespace {

using namespace engine_protocol;

TabCommand OfTab(uint32_t tab) {
  TabCommand command;
  command.tab_id = tab;
  return command;
}

// Pages over HTTP on 127.0.0.1: each path answers its fixed HTML, anything else 404.
class PageServer {
 public:
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;
  explicit PageServer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PageServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  // A connection a time would stall behind one that chromium opens ahead and leaves idle.
  void Serve() {
    for (int connection; (connection = accept(listener_, nullptr, nullptr)) >= 0;) {
      std::lock_guard lock(lock_);
      connections_.emplace_back([this, connection] { Answer(connection); });
    }
    std::lock_guard lock(lock_);
    for (std::thread& connection : connections_) connection.join();
  }
  void Answer(int connection) {
    timeval bound{5, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    std::string request;
    char chunk[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      request.append(chunk, static_cast<std::size_t>(n));
    }
    const std::size_t start = request.find(' ') + 1;
    const std::string path = start > 0 ? request.substr(start, request.find(' ', start) - start) : std::string();
    auto page = pages_.find(path);
    const std::string body = page == pages_.end() ? "missing" : page->second;
    const std::string answer = std::string(page == pages_.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                               "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!request.empty()) send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    close(connection);
  }
  std::map<std::string, std::string> pages_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::thread> connections_;
};

constexpr const char* kMessages[] = {
    "ChromiumInfo", "NewTabAck", "Notify", "URLChanged", "NavigationEntryCommited", "NavigationEntryChanged",
    "NavigationListPruned", "DidNavigate", "TitleChanged", "FaviconChanged", "RSSFeedFound", "AddOpenSearch",
    "LoadCompletedMainFrame", "GetTabInfoAck", "ThumbnailCreated", "SnapshotImageCreated", "TakeCaptureFull",
    "TabCreated", "ExecuteJavascriptAsyncResult", "ScrollOffsetChanged", "NativeOmbrixPrivateAPI", "GetHwndAck",
    "TabClosed", "DownloadFinished"};

// The core's end of the channel: it records every message and, for a pixel block, the first
// pixel and the size as the block holds them while the message is answered.
class CoreEnd {
 public:
  explicit CoreEnd(const std::string& token) : channel_(tw::ipc::CreateEndpoint()) {
    for (const char* name : kMessages) {
      channel_->add_listener(name, [this](ipc_interface*, const char* received, ipc_data_interface* data) {
        Record(received, data);
        std::string reply = PackBoolReply(true);
        NativeOmbrixPrivateAPIPayload call;
        if (std::string(received) == "NativeOmbrixPrivateAPI" && ReadEnginePayload(data->data(), data->size(), call) &&
            call.arguments.size() >= 2) {
          reply = PackTextReply(u"answer to " + call.arguments[0] + u" " + call.arguments[1]);
        }
        data->set(reply.data(), static_cast<int>(reply.size()));
      });
    }
    opened_ = channel_->open(true, token.c_str());
  }
  ~CoreEnd() { channel_->close(); }
  bool opened() const { return opened_; }

  template <class Command>
  void Send(const char* name, const Command& command) {
    const std::string bytes = Pack(command);
    if (ipc_future_interface* future = channel_->send(name, bytes.data(), static_cast<int>(bytes.size()))) {
      const void* data = nullptr;
      int size = 0;
      future->wait(&data, &size);
      future->release();
    }
  }
  // The core's last message on a channel, which it answers nothing after.
  template <class Command>
  void Post(const char* name, const Command& command) {
    const std::string bytes = Pack(command);
    channel_->post(name, bytes.data(), static_cast<int>(bytes.size()));
  }
  // The first byte of the answer to a payload sent as it is.
  int SendRaw(const char* name, const std::string& bytes) {
    int first = -1;
    if (ipc_future_interface* future = channel_->send(name, bytes.data(), static_cast<int>(bytes.size()))) {
      const void* data = nullptr;
      int size = 0;
      if (future->wait(&data, &size) && data && size > 0) first = *static_cast<const unsigned char*>(data);
      future->release();
    }
    return first;
  }
  std::vector<std::string> Names() {
    std::lock_guard lock(lock_);
    return names_;
  }
  std::size_t Count(const std::string& name) {
    std::size_t count = 0;
    for (const std::string& n : Names()) count += n == name;
    return count;
  }
  struct Block {
    TabImagePayload payload;
    uint32_t firstPixel = 0;
    uint32_t lastPixel = 0;
  };
  std::vector<Block> Blocks(const std::string& name) {
    std::lock_guard lock(lock_);
    return blocks_[name];
  }
  std::vector<TabCreatedPayload> Created() {
    std::lock_guard lock(lock_);
    return created_;
  }
  uint32_t EngineWindow() {
    std::lock_guard lock(lock_);
    return window_;
  }
  std::vector<std::u16string> Results() {
    std::lock_guard lock(lock_);
    return results_;
  }
  std::vector<std::u16string> Urls() {
    std::lock_guard lock(lock_);
    return urls_;
  }
  std::vector<std::u16string> Titles() {
    std::lock_guard lock(lock_);
    return titles_;
  }
  std::vector<DownloadFinishedPayload> Downloads() {
    std::lock_guard lock(lock_);
    return downloads_;
  }
  std::vector<GetHwndAckPayload> WindowReports() {
    std::lock_guard lock(lock_);
    return reports_;
  }
  // "DidStartLoading" and "DidStopLoading", as the loading bursts said them.
  std::vector<std::string> LoadingSteps() {
    std::lock_guard lock(lock_);
    return loadingSteps_;
  }
  // The tab of each "LoadCompletedMainFrame", in their order: the tabs of a frame share its
  // channel, and a load of one may end while another's is waited for.
  std::vector<uint32_t> LoadedTabs() {
    std::lock_guard lock(lock_);
    return loadedTabs_;
  }
  std::size_t LoadsOf(uint32_t tab) {
    const std::vector<uint32_t> loaded = LoadedTabs();
    return static_cast<std::size_t>(std::count(loaded.begin(), loaded.end(), tab));
  }

 private:
  void Record(const std::string& name, ipc_data_interface* data) {
    std::lock_guard lock(lock_);
    names_.push_back(name);
    const auto* bytes = data->data();
    const auto size = static_cast<std::size_t>(data->size());
    if (name == "TabCreated") {
      TabCreatedPayload created;
      if (ReadEnginePayload(bytes, size, created)) created_.push_back(created);
    }
    if (name == "GetHwndAck") {
      GetHwndAckPayload report;
      if (ReadEnginePayload(bytes, size, report)) reports_.push_back(report);
    }
    if (name == "ChromiumInfo") {
      ChromiumInfoPayload info;
      if (ReadEnginePayload(bytes, size, info)) window_ = info.hwnd;
    }
    if (name == "ExecuteJavascriptAsyncResult") {
      ExecuteJavascriptAsyncResultPayload result;
      if (ReadEnginePayload(bytes, size, result)) results_.push_back(result.result);
    }
    if (name == "DownloadFinished") {
      DownloadFinishedPayload finished;
      if (ReadEnginePayload(bytes, size, finished)) downloads_.push_back(finished);
    }
    if (name == "TitleChanged") {
      TitleChangedPayload title;
      if (ReadEnginePayload(bytes, size, title)) titles_.push_back(title.title);
    }
    if (name == "LoadCompletedMainFrame") {
      TabIdPayload loaded;
      if (ReadEnginePayload(bytes, size, loaded)) loadedTabs_.push_back(loaded.tab_id);
    }
    if (name == "URLChanged") {
      URLChangedPayload changed;
      if (ReadEnginePayload(bytes, size, changed)) urls_.push_back(changed.url);
    }
    if (name == "Notify") {
      NotifyPayload batch;
      if (ReadEnginePayload(bytes, size, batch)) {
        for (const NotifyEntry& entry : batch.entries) {
          if (entry.name == "DidStartLoading" || entry.name == "DidStopLoading") loadingSteps_.push_back(entry.name);
        }
      }
    }
    if (name != "ThumbnailCreated" && name != "SnapshotImageCreated" && name != "TakeCaptureFull") return;
    Block block;
    if (!ReadEnginePayload(bytes, size, block.payload)) return;
    const std::string blockName = name + std::to_string(block.payload.tab_id);
    if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, blockName.c_str())) {
      if (const auto* pixels = static_cast<const uint32_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))) {
        block.firstPixel = pixels[0];
        block.lastPixel = pixels[block.payload.byte_size / 4 - 1];
        UnmapViewOfFile(pixels);
      }
      CloseHandle(mapping);
    }
    blocks_[name].push_back(block);
  }

  std::unique_ptr<ipc_interface> channel_;
  bool opened_ = false;
  std::mutex lock_;
  std::vector<std::string> names_;
  std::vector<std::u16string> titles_;
  std::vector<DownloadFinishedPayload> downloads_;
  std::vector<std::u16string> urls_;
  std::vector<std::string> loadingSteps_;
  std::vector<uint32_t> loadedTabs_;
  std::vector<std::u16string> results_;
  uint32_t window_ = 0;
  std::vector<TabCreatedPayload> created_;
  std::vector<GetHwndAckPayload> reports_;
  std::map<std::string, std::vector<Block>> blocks_;
};

class EngineStandInProcess : public ::testing::Test {
 protected:
  // The reply lines go to a log, except in chromium mode, which the peer's test switches turn off.
  // `beforeFirstTab` runs once the engine has said it is there, before its first tab is asked for.
  void Start(std::vector<std::pair<std::string, std::string>> environment, std::vector<std::string> switches = {},
             bool log = true, const std::function<void()>& beforeFirstTab = {}) {
    ASSERT_TRUE(core_.opened());
    switches.insert(switches.begin(), "--ipc-token=" + token_);
    if (log) switches.push_back("--standin-log=" + root_.path() + "/replies");
    child_.emplace(TW_ENGINE_STANDIN_PATH, switches,
                   tw::testing::ChildOptions{std::move(environment), false, true, false});
    ASSERT_TRUE(child_->started());
    ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("ChromiumInfo") == 1; }));
    if (beforeFirstTab) beforeFirstTab();
    NewTabCommand tab;
    tab.request_id = 7;
    tab.ipc_token = token_;
    core_.Send("NewTab", tab);
    ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 1; }));
  }
  // Chromium's page window held as the core's page host holds it: a child of `host`, placed at
  // `at` and shown, as the core places the active tab's window in its page area; null when it
  // did not come.
  // With `log`, the stand-in's lines go to the log (LogLines). With `placedFirst`, the window is
  // placed before the first tab is asked for, so that the tab is first shown at its size.
  HWND StartInside(const tw::testing::TestWindow& host, RECT at, bool log = false, bool placedFirst = false) {
    bool placed = false;
    const auto place = [&] {
      HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(core_.EngineWindow()));
      if (!tw::testing::PumpUntil([&] { return GetParent(window) == host.hwnd(); })) return;
      placed = SetWindowPos(window, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                            SWP_NOZORDER | SWP_NOACTIVATE);
      ShowWindow(window, SW_SHOWNA);
    };
    Start({{"TARNWICK_ENGINE_MODE", log ? "chromium" : ""}},
          {"--user-data-dir=" + root_.path() + "/ChromiumViewer",
           "--owner-hwnd=" + std::to_string(reinterpret_cast<UINT_PTR>(host.hwnd()))},
          log, placedFirst ? std::function<void()>(place) : std::function<void()>());
    if (::testing::Test::HasFatalFailure()) return nullptr;
    if (!placedFirst) place();
    return placed ? reinterpret_cast<HWND>(static_cast<UINT_PTR>(core_.EngineWindow())) : nullptr;
  }
  // The stand-in's whole log, for a failure's message: what it saw tells why a wait ran out.
  std::string Log() const {
    std::string text;
    for (const std::string& line : LogLines("")) text += line + "\n";
    return text;
  }
  // The lines of the stand-in's log that begin with `start`.
  std::vector<std::string> LogLines(const std::string& start) const {
    std::vector<std::string> lines;
    std::ifstream file(root_.path() + "/replies");
    for (std::string line; std::getline(file, line);) {
      if (line.rfind(start, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  void Finish() {
    core_.Send("ClientFinalize", EmptyCommand{});
    EXPECT_EQ(child_->Finish(), 0);
  }
  // Waits for the n-th completed load and its thumbnail.
  bool Loaded(std::size_t n) {
    return tw::testing::WaitUntil([&] {
      return core_.Count("LoadCompletedMainFrame") == n + 1 && core_.Count("ThumbnailCreated") == n;
    });
  }

  tw::testing::ScopedPlatformRoot root_;
  std::string token_ = "standin-" + std::to_string(GetCurrentProcessId()) + "-1-general";
  CoreEnd core_{token_};
  std::optional<tw::testing::ChildProcess> child_;
};

TEST_F(EngineStandInProcess, AFilePageLoadsWithItsTitleAndItsColourAndHistoryMovesBack) {
  const std::string first = root_.path() + "/first.html";
  std::ofstream(first) << "<html><head><title>First page</title></head><body></body></html>";
  Start({{"TARNWICK_ENGINE_MODE", "test"}});
  // A payload the protocol cannot read is answered false and does nothing: the loads below
  // are the only ones.
  EXPECT_EQ(core_.SendRaw("OpenURL", std::string("\x81\x01\x02", 3)), 0xC2);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = "file://" + first;
  core_.Send("OpenURL", open);
  ASSERT_TRUE(Loaded(1));
  const std::vector<std::string> sequence{"ChromiumInfo", "TabCreated", "NewTabAck", "LoadCompletedMainFrame", "Notify", "URLChanged",
                                          "NavigationEntryCommited", "DidNavigate", "TitleChanged", "Notify",
                                          "LoadCompletedMainFrame", "GetTabInfoAck", "ThumbnailCreated"};
  EXPECT_EQ(core_.Names(), sequence);
  open.text = "http://example.invalid/";
  core_.Send("OpenURL", open);
  ASSERT_TRUE(Loaded(2));
  core_.Send("GoBack", OfTab(1));
  ASSERT_TRUE(Loaded(3));
  EXPECT_EQ(core_.Titles(), (std::vector<std::u16string>{u"First page", u"http://example.invalid/", u"First page"}));

  const auto thumbnails = core_.Blocks("ThumbnailCreated");
  ASSERT_EQ(thumbnails.size(), 3u);
  EXPECT_EQ(thumbnails[0].firstPixel, engine_standin::AddressColour("file://" + first));
  EXPECT_EQ(thumbnails[0].lastPixel, thumbnails[0].firstPixel);
  EXPECT_EQ(thumbnails[0].payload.row_bytes, thumbnails[0].payload.width * 4);
  EXPECT_EQ(thumbnails[0].payload.byte_size, thumbnails[0].payload.row_bytes * thumbnails[0].payload.height);
  EXPECT_EQ(thumbnails[1].firstPixel, engine_standin::AddressColour("http://example.invalid/"));
  EXPECT_EQ(thumbnails[2].firstPixel, thumbnails[0].firstPixel);

  core_.Send("TakeCaptureFull", OfTab(1));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Blocks("TakeCaptureFull").size() == 1; }));
  const auto capture = core_.Blocks("TakeCaptureFull")[0];
  EXPECT_GT(capture.payload.height, thumbnails[0].payload.height * 4);
  EXPECT_EQ(capture.lastPixel, thumbnails[0].firstPixel);
  Finish();
  EXPECT_EQ(child_->errors(), "");
}

// The core's last word can come while the stand-in still waits for an answer that will never
// come: the core answers nothing after it and waits for the engine to end, at most this long.
constexpr std::chrono::milliseconds kCoreShutdownWait{10000};

TEST_F(EngineStandInProcess, TheCoresLastWordEndsTheStandInThatStillWaitsForAnAnswer) {
  ASSERT_TRUE(core_.opened());
  core_.Post("ClientFinalize", EmptyCommand{});
  child_.emplace(TW_ENGINE_STANDIN_PATH,
                 std::vector<std::string>{"--ipc-token=" + token_, "--standin-log=" + root_.path() + "/replies"},
                 tw::testing::ChildOptions{{{"TARNWICK_ENGINE_MODE", "test"}}, false, true, false});
  ASSERT_TRUE(child_->started());
  EXPECT_EQ(child_->Finish(kCoreShutdownWait), 0) << child_->errors();
}

TEST_F(EngineStandInProcess, ALoopbackPageGivesItsTitleIconFeedAndSearchLinks) {
  PageServer server(std::map<std::string, std::string>{{"/page", "<html><head><title>Served page</title><link rel=icon href=/i.png>"
                               "<link rel=alternate type=application/atom+xml href=/feed title=Feed>"
                               "<link rel=search type=application/opensearchdescription+xml href=/os.xml title=Find>"
                               "</head></html>"}});
  Start({{"TARNWICK_ENGINE_MODE", "test"}});
  TabTextCommand open;
  open.tab_id = 1;
  open.text = server.Url("/page");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(Loaded(1));
  EXPECT_EQ(core_.Titles(), std::vector<std::u16string>{u"Served page"});
  const std::vector<std::string> expected{"ChromiumInfo", "TabCreated", "NewTabAck", "LoadCompletedMainFrame", "Notify", "URLChanged",
                                          "NavigationEntryCommited", "DidNavigate", "TitleChanged", "FaviconChanged",
                                          "RSSFeedFound", "AddOpenSearch", "Notify", "LoadCompletedMainFrame",
                                          "GetTabInfoAck", "ThumbnailCreated"};
  EXPECT_EQ(core_.Names(), expected);
  Finish();
}

// A chromium that is missing or never answers is said once; the test mode then answers.
class ChromiumUnavailable : public EngineStandInProcess,
                            public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(ChromiumUnavailable, IsSaidOnceAndPagesAreAnsweredInTestMode) {
  const std::string chromium = GetParam().first[0] == '/' ? GetParam().first : root_.path() + "/" + GetParam().first;
  const std::string profile = root_.path() + "/p";
  Start({{"TARNWICK_ENGINE_MODE", ""}, {"TARNWICK_CHROMIUM", chromium}}, {"--user-data-dir=" + profile}, false);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = "http://example.invalid/x";
  core_.Send("OpenURL", open);
  ASSERT_TRUE(Loaded(1));
  Finish();
  std::string line = GetParam().second;
  line.replace(line.find("PATH"), 4, chromium);
  if (const std::size_t log = line.find("LOG"); log != std::string::npos) line.replace(log, 3, profile + "/chromium.log");
  EXPECT_EQ(child_->errors(), line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    MissingOrSilent, ChromiumUnavailable,
    ::testing::Values(
        std::pair{"no-chromium", "chromium is not installed at PATH (apt-get install chromium): pages are answered in test mode, not rendered"},
        std::pair{"/bin/false", "chromium at PATH did not answer within 10 s (see LOG): pages are answered in test mode, not rendered"}));

TEST_F(EngineStandInProcess, ALockedTabOpensAnotherAddressAsANewTabOfItsOpener) {
  Start({{"TARNWICK_ENGINE_MODE", "test"}});
  TabTextCommand open;
  open.tab_id = 1;
  open.text = "http://example.invalid/a";
  core_.Send("OpenURL", open);
  ASSERT_TRUE(Loaded(1));
  NavigationLockCommand lock;
  lock.tab_id = 1;
  lock.locked = true;
  core_.Send("SetNavigationLock", lock);
  open.text = "http://example.invalid/b";
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("TabCreated") == 2 && core_.Count("ThumbnailCreated") == 2; }));
  const auto thumbnails = core_.Blocks("ThumbnailCreated");
  EXPECT_EQ(thumbnails[1].payload.tab_id, 2u);
  EXPECT_EQ(thumbnails[1].firstPixel, engine_standin::AddressColour("http://example.invalid/b"));

  // The tab that stops being shown leaves its snapshot.
  core_.Send("setActivetab", OfTab(2));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Blocks("SnapshotImageCreated").size() == 1; }));
  EXPECT_EQ(core_.Blocks("SnapshotImageCreated")[0].payload.tab_id, 1u);
  EXPECT_EQ(core_.Blocks("SnapshotImageCreated")[0].firstPixel, engine_standin::AddressColour("http://example.invalid/a"));
  Finish();
}

constexpr const char* kChromium = "/usr/lib/chromium/chromium";

// The chromium that the stand-in started, its first child.
pid_t ChromiumOf(pid_t standIn) {
  std::ifstream children("/proc/" + std::to_string(standIn) + "/task/" + std::to_string(standIn) + "/children");
  pid_t chromium = 0;
  children >> chromium;
  return chromium;
}

// Whether the process is gone (or only waits to be reaped).
bool Ended(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string pid, name, state;
  return !(stat >> pid >> name >> state) || state == "Z";
}

// Chromium's frames are JPEG: a colour comes back close, not exact.
bool Near(uint32_t pixel, uint32_t expected, int tolerance = 8) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

// The pixel of a window as the core composes it, the engine window of the other process inside
// it included, as 0xRRGGBB.
uint32_t ComposedPixel(HWND window, int x, int y) {
  RECT area{};
  GetWindowRect(window, &area);
  const int width = area.right - area.left, height = area.bottom - area.top;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  PrintWindow(window, dc, PW_RENDERFULLCONTENT);
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  tw::ReadBitmapPixels(bitmap, &w, &h, &pixels);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return x < w && y < h ? pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF : 0;
}

TEST_F(EngineStandInProcess, ChromiumPaintsTheLoadedPageIntoTheCoresHostWindow) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  tw::standins::LoopbackHttpServer pages;
  ASSERT_TRUE(pages.Start());
  // The core's page host, on this thread; the stand-in's page window starts as its child.
  tw::testing::TestWindow host(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 480, .height = 360});
  HWND window = StartInside(host, RECT{40, 30, 440, 330});
  ASSERT_TRUE(window);

  TabTextCommand open;
  open.tab_id = 1;
  open.text = pages.Url("/page/Painted");
  core_.Send("OpenURL", open);
  // The first frame of the new page reaches the host window soon after the load.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 2; }));
  const bool painted = tw::testing::PumpUntil(
      [&] { return Near(ComposedPixel(host, 240, 180), tw::standins::LoopbackHttpServer::kPageBackground); },
      std::chrono::milliseconds(5000));
  EXPECT_TRUE(painted) << std::hex << ComposedPixel(host, 240, 180);
  // Outside the engine window the host keeps its own picture.
  EXPECT_FALSE(Near(ComposedPixel(host, 20, 15), tw::standins::LoopbackHttpServer::kPageBackground));
  Finish();
}

TEST_F(EngineStandInProcess, AZoomedPageIsDrawnLargerAndStillFillsItsWindow) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  constexpr uint32_t kBackground = 0x2060C0, kBlock = 0xC06020;
  tw::standins::LoopbackHttpServer pages;
  pages.AddPage("/block", "<html><head><title>Block</title></head><body style='margin:0;background:#2060c0'>"
                          "<div style='width:100px;height:100px;background:#c06020'></div></body></html>");
  ASSERT_TRUE(pages.Start());
  tw::testing::TestWindow host(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 1100, .height = 800});
  HWND window = StartInside(host, RECT{40, 30, 1040, 730});
  ASSERT_TRUE(window);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = pages.Url("/block");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 2; }));
  // Inside the window: within the block's 100 pixels, beyond them, and the far corner.
  const auto shows = [&](int x, int y, uint32_t colour) {
    return tw::testing::PumpUntil([&] { return Near(ComposedPixel(host, 40 + x, 30 + y), colour); }, std::chrono::milliseconds(5000));
  };
  ASSERT_TRUE(shows(150, 150, kBackground)) << std::hex << ComposedPixel(host, 190, 180);
  TabIntCommand zoom;
  zoom.tab_id = 1;
  zoom.value = 200;
  core_.Send("SetZoomFactor", zoom);
  // Chromium casts a zoomed page of this size at the size of its layout, smaller than the
  // window by the zoom.
  EXPECT_TRUE(shows(150, 150, kBlock)) << "the block is not drawn twice as large: " << std::hex << ComposedPixel(host, 190, 180);
  EXPECT_TRUE(shows(980, 680, kBackground)) << "the page does not reach the window's corner: " << std::hex
                                            << ComposedPixel(host, 1020, 710);
  Finish();
}

// How many pictures the stand-in has published of its page window (two counts each).
uint64_t PicturesOf(HWND window) {
  std::ifstream file(tw::PlatformRuntimeFolder("user-surfaces") + "/" +
                         std::to_string(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(window))),
                     std::ios::binary);
  char head[24] = {};
  if (!file.read(head, sizeof head)) return 0;
  uint64_t counter = 0;
  std::memcpy(&counter, head + 16, sizeof counter);
  return counter / 2;
}

std::u16string Evaluated(CoreEnd& core, uint32_t tab, const std::string& expression);

// A page far taller than its window, a gradient down its length: every scroll changes its picture.
constexpr const char* kTallPage = "<!DOCTYPE html><html><head><title>Tall</title></head>"
                                  "<body style='margin:0;height:20000px;background:linear-gradient(#08f,#f80)'></body></html>";

TEST_F(EngineStandInProcess, ChromiumFramesKeepComingWhileThePageScrollsAndNoneWhileItRests) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  tw::standins::LoopbackHttpServer pages;
  ASSERT_TRUE(pages.Start());
  pages.AddPage("/tall", kTallPage);
  tw::testing::TestWindow host(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 480, .height = 360});
  HWND window = StartInside(host, RECT{0, 0, 400, 300}, true);
  ASSERT_TRUE(window);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = pages.Url("/tall");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("ThumbnailCreated") == 1; }));

  // A page at rest is drawn no more. Once the stand-in tells that the page's lossless picture
  // is drawn, a round trip through the page's next two animation frames, by which chromium has
  // cast any echo of that picture, moves nothing and publishes nothing. A loading page may come
  // to rest more than once: an echo can show more than the frame before it did.
  const auto lastIsRest = [&] {
    const auto lines = LogLines("tab 1 ");
    return !lines.empty() && lines.back() == "tab 1 at rest";
  };
  bool resting = false;
  for (int rest = 0; rest < 5 && !resting; ++rest) {
    ASSERT_TRUE(tw::testing::WaitUntil(lastIsRest)) << "the page never came to rest; the stand-in's log:\n" << Log();
    const std::size_t lines = LogLines("tab 1 ").size();
    const uint64_t pictures = PicturesOf(window);
    EXPECT_EQ(Evaluated(core_, 1, "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => done(1))))"), u"1");
    resting = LogLines("tab 1 ").size() == lines && PicturesOf(window) == pictures;
  }
  EXPECT_TRUE(resting) << "a page at rest keeps being drawn";

  // Each step of a scroll is a frame on the screen, also once another tab has opened beside it
  // (in headless chromium the newest tab of a window is the one drawn).
  const auto scrollSteps = [&](int steps) {
    for (int step = 0; step < steps; ++step) {
      const uint64_t before = PicturesOf(window);
      TabPointCommand scroll;
      scroll.tab_id = 1;
      scroll.y = 200;
      core_.Send("ScrollBy", scroll);
      if (!tw::testing::WaitUntil([&] { return PicturesOf(window) > before; }, std::chrono::milliseconds(5000))) return false;
    }
    return true;
  };
  EXPECT_TRUE(scrollSteps(6)) << "the scroll did not reach the window";
  NewTabCommand other;
  other.request_id = 8;
  other.ipc_token = token_;
  core_.Send("NewTab", other);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("NewTabAck") == 2; }));
  EXPECT_TRUE(scrollSteps(6)) << "the scroll did not reach the window with another tab open";
  Finish();
}

// A new tab shown at once at its window's size asks for a picture of its blank page, which the
// first load replaces before chromium answers it. A click waits for the pictures on their way,
// and the keys after it wait behind the click: the End pressed once the page has loaded moves it
// at once, well before such a picture would be given up.
TEST_F(EngineStandInProcess, AClickAndEndInANewTabsFirstPageScrollItAtOnce) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  tw::standins::LoopbackHttpServer pages;
  ASSERT_TRUE(pages.Start());
  pages.AddPage("/tall", kTallPage);
  tw::testing::TestWindow host(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 800, .height = 600});
  HWND window = StartInside(host, RECT{-5, -5, 805, 605}, false, true);
  ASSERT_TRUE(window);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = pages.Url("/tall");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 2; }));
  const LPARAM middle = MAKELPARAM(400, 300);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  PostMessageW(window, WM_LBUTTONUP, 0, middle);
  PostMessageW(window, WM_KEYDOWN, VK_END, 1);
  PostMessageW(window, WM_KEYUP, VK_END, LPARAM(0xC0000001u));
  // Pumped: the stand-in offers each key to this window first.
  EXPECT_TRUE(tw::testing::PumpUntil([&] { return core_.Count("ScrollOffsetChanged") >= 1; },
                                     std::chrono::milliseconds(engine_standin::HeldInput::kWaitMs / 2)))
      << "the page did not move under the click and End";
  Finish();
}

// A loopback port that nothing listens on: the connection is refused at once.
uint16_t ClosedLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// Chromium shows its error page under an address of its own; the user's tab keeps the address
// that failed, to read in the address field and to try again.
TEST_F(EngineStandInProcess, AnAddressThatCannotBeReachedStaysTheTabsAddress) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  Start({{"TARNWICK_ENGINE_MODE", ""}}, {"--user-data-dir=" + root_.path() + "/ChromiumViewer"}, false);
  const std::string failing = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/page.html";
  const auto starts = [&] {
    const auto steps = core_.LoadingSteps();
    return std::count(steps.begin(), steps.end(), "DidStartLoading");
  };
  const auto before = starts();
  TabTextCommand open;
  open.tab_id = 1;
  open.text = failing;
  core_.Send("OpenURL", open);
  // The error page's load ends as a page's does: the tab stops showing that it loads.
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 2; }));
  // Chromium then tries the address again by itself, a load that commits nothing and has no load
  // event: it ends all the same, or the tab would show it loading for good.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return starts() >= before + 2; }, std::chrono::milliseconds(10000)))
      << "chromium did not try its error page's address again";
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return core_.LoadingSteps().back() == "DidStopLoading"; }));
  ASSERT_FALSE(core_.Urls().empty());
  const std::vector<std::u16string> urls = core_.Urls();
  EXPECT_EQ(urls.back(), tw::Utf8ToUtf16(failing));
  for (const std::u16string& url : urls) EXPECT_EQ(url.find(u"chrome-error:"), std::u16string::npos) << tw::Utf16ToUtf8(url);
  Finish();
}

// An answer without content leaves the page where it is: its load ends, though no page commits
// and no load event comes.
TEST_F(EngineStandInProcess, AnAnswerWithoutContentEndsItsLoadAndKeepsThePage) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  tw::standins::LoopbackHttpServer pages;
  pages.AddPage("/kept", "<html><head><title>Kept</title></head></html>");
  pages.SetHandler([](const tw::standins::LoopbackRequest& request) -> std::optional<std::string> {
    if (request.target == "/empty") return tw::standins::LoopbackHttpServer::MakeResponse(204, "");
    return std::nullopt;
  });
  ASSERT_TRUE(pages.Start());
  Start({{"TARNWICK_ENGINE_MODE", ""}}, {"--user-data-dir=" + root_.path() + "/ChromiumViewer"}, false);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = pages.Url("/kept");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(Loaded(1));
  open.text = pages.Url("/empty");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 3; }));
  EXPECT_EQ(core_.LoadingSteps().back(), "DidStopLoading");
  EXPECT_EQ(core_.Urls().back(), tw::Utf8ToUtf16(pages.Url("/kept")));
  EXPECT_EQ(core_.Titles().back(), u"Kept");
  Finish();
}

TEST_F(EngineStandInProcess, ChromiumLoadsAPageRunsItsScriptAndItsEndEndsTheStandIn) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  const std::string page = root_.path() + "/page.html";
  std::ofstream(page) << "<html><head><title>Real page</title><link rel=icon href=i.png>"
                         "<link rel=alternate type=application/rss+xml href=feed.xml title=F>"
                         "</head><body style='margin:0;height:5000px;background:rgb(0,128,255)' onclick='document.title=\"Clicked\"'></body></html>";
  Start({{"TARNWICK_ENGINE_MODE", ""}}, {"--user-data-dir=" + root_.path() + "/ChromiumViewer"}, false);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = "file://" + page;
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 2; }));
  EXPECT_EQ(core_.Titles(), std::vector<std::u16string>{u"Real page"});
  // The thumbnail and the whole page show the body's colour (JPEG comes close, not exact).
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Blocks("ThumbnailCreated").size() == 1; }));
  // The load's messages come in the test mode's order; the offset the first frame reports may
  // come between them.
  std::vector<std::string> names = core_.Names();
  names.erase(std::remove(names.begin(), names.end(), "ScrollOffsetChanged"), names.end());
  const std::vector<std::string> sequence{"ChromiumInfo", "TabCreated", "NewTabAck", "LoadCompletedMainFrame", "Notify", "URLChanged",
                                          "NavigationEntryCommited", "DidNavigate", "TitleChanged", "FaviconChanged",
                                          "RSSFeedFound", "Notify", "LoadCompletedMainFrame", "GetTabInfoAck", "ThumbnailCreated"};
  EXPECT_EQ(names, sequence);
  EXPECT_TRUE(Near(core_.Blocks("ThumbnailCreated")[0].firstPixel, 0x0080FF)) << std::hex << core_.Blocks("ThumbnailCreated")[0].firstPixel;
  core_.Send("TakeCaptureFull", OfTab(1));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Blocks("TakeCaptureFull").size() == 1; }));
  const auto capture = core_.Blocks("TakeCaptureFull")[0];
  EXPECT_EQ(capture.payload.height, 5000);
  EXPECT_EQ(capture.payload.row_bytes, capture.payload.width * 4);
  EXPECT_TRUE(Near(capture.lastPixel, 0x0080FF)) << std::hex << capture.lastPixel;

  // A click posted to the engine window reaches the page, whose script retitles it.
  HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(core_.EngineWindow()));
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Titles().size() == 2; }));
  EXPECT_EQ(core_.Titles()[1], u"Clicked");
  // The wheel scrolls the shown page; the new offset comes with its frames.
  POINT at{20, 20};
  ClientToScreen(window, &at);
  PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-600)), MAKELPARAM(at.x, at.y));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("ScrollOffsetChanged") >= 1; }));

  UserAgentCommand agent;
  agent.tab_id = 1;
  agent.user_agent = "StandInAgent/1";
  core_.Send("SetUserAgent", agent);
  AsyncScriptCommand script;
  script.tab_id = 1;
  script.script_id = "ua";
  script.script = "navigator.userAgent";
  core_.Send("ExecuteJavascriptAsync", script);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Results().size() == 1; }));
  EXPECT_EQ(core_.Results()[0], u"\"StandInAgent/1\"");

  // A page taller than a capture may be is cut at the bound.
  const std::string tall = root_.path() + "/tall.html";
  std::ofstream(tall) << "<html><body style='margin:0;height:20000px;background:rgb(0,128,255)'></body></html>";
  open.text = "file://" + tall;
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 3; }));
  core_.Send("TakeCaptureFull", OfTab(1));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Blocks("TakeCaptureFull").size() == 2; }));
  EXPECT_EQ(core_.Blocks("TakeCaptureFull")[1].payload.height, 16384);

  // An address chromium cannot reach loads chromium's error page, with the messages of a load.
  const std::size_t commits = core_.Count("NavigationEntryCommited");
  open.text = "http://127.0.0.1:1/";
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 4; }));
  EXPECT_EQ(core_.Count("NavigationEntryCommited"), commits + 1);

  // Chromium ending by itself ends the stand-in, so the core's death handling restarts both.
  const pid_t chromium = ChromiumOf(child_->id());
  ASSERT_GT(chromium, 0);
  kill(chromium, SIGKILL);
  EXPECT_EQ(child_->Finish(), 5);
  EXPECT_NE(child_->errors().find("chromium ended by itself"), std::string::npos) << child_->errors();
}

// The core's script for the links of a selection, run in chromium over selections a user makes:
// a link the selection only touches at its end or its start is not taken.
TEST_F(EngineStandInProcess, TheSelectedLinksScriptTakesTheLinksASelectionReachesInto) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  const std::string page = root_.path() + "/links.html";
  std::ofstream(page) << "<html><head><title>Links</title></head><body><p>one <a id=a href='https://a.example/'>alpha</a>"
                         " two <a id=b href='https://b.example/'>beta</a> three <a id=e href=''>empty</a> four</p></body></html>";
  Start({{"TARNWICK_ENGINE_MODE", ""}}, {"--user-data-dir=" + root_.path() + "/ChromiumViewer"}, false);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = "file://" + page;
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Titles().size() == 1; }));
  const std::string links = tw::Utf16ToUtf8(kSelectedLinksScript);
  struct Case {
    const char* selection;  // start node, start offset, end node, end offset
    const char* links;      // the script's answer, as JSON
  } cases[] = {
      {"p.firstChild,0,last,2", R"("https://a.example/\r\nhttps://b.example/")"},
      {"a.firstChild,5,last,2", R"("https://b.example/")"},              // from alpha's very end
      {"p.firstChild,1,b.firstChild,0", R"("https://a.example/")"},      // up to beta's very start
      {"a.firstChild,1,a.firstChild,3", R"("https://a.example/")"},      // within alpha
      {"b.firstChild,0,b.firstChild,0", R"("")"},                        // collapsed: nothing
      {"e.firstChild,0,last,1", R"("")"},                                // an empty address
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    AsyncScriptCommand script;
    script.tab_id = 1;
    script.script_id = "links" + std::to_string(i);
    script.script = std::string("(function(){var p=document.querySelector('p'),a=document.getElementById('a'),"
                                "b=document.getElementById('b'),e=document.getElementById('e'),last=p.lastChild;"
                                "var at=[") + cases[i].selection + "],r=document.createRange();r.setStart(at[0],at[1]);"
                                "r.setEnd(at[2],at[3]);var s=getSelection();s.removeAllRanges();s.addRange(r);return " +
                    links + ";})()";
    core_.Send("ExecuteJavascriptAsync", script);
    ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Results().size() == i + 1; })) << cases[i].selection;
    EXPECT_EQ(tw::Utf16ToUtf8(core_.Results()[i]), cases[i].links) << cases[i].selection;
  }
  Finish();
}

TEST_F(EngineStandInProcess, ChromiumRestoresATabsWholeHistorySoBackAndForwardWalkIt) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  std::map<std::string, std::string> pages;
  for (const char* name : {"A", "B", "C"}) pages["/" + std::string(name)] = std::string("<html><head><title>") + name + "</title></head></html>";
  PageServer server(pages);
  Start({{"TARNWICK_ENGINE_MODE", ""}}, {"--user-data-dir=" + root_.path() + "/ChromiumViewer"}, false);
  const std::vector<HistoryEntry> history{{server.Url("/A"), "A"}, {server.Url("/B"), "B"}, {server.Url("/C"), "C"}};
  const auto titleAfter = [&](std::size_t seen, const std::u16string& title) {
    return tw::testing::WaitUntil([&] { return core_.Titles().size() > seen; }) && core_.Titles()[seen] == title;
  };
  // The current entry in the middle, then at the end: only it loads with its messages, and the
  // moves reach the entries on either side of it.
  struct Case {
    int32_t current;
    std::vector<std::pair<const char*, const char16_t*>> moves;
  };
  const Case cases[] = {{1, {{"GoBack", u"A"}, {"GoForward", u"B"}, {"GoForward", u"C"}}},
                        {2, {{"GoBack", u"B"}, {"GoBack", u"A"}}}};
  uint32_t tab = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    RestoredTabCommand restore;
    restore.request_id = 20 + c.current;
    restore.history = history;
    restore.current_index = c.current;
    restore.allow_javascript = true;
    restore.allow_images = true;
    restore.ipc_token = token_;
    const std::size_t commits = core_.Count("NavigationEntryCommited");
    std::size_t seen = core_.Titles().size();
    core_.Send("AddRestoredTab", restore);
    ++tab;
    ASSERT_TRUE(titleAfter(seen++, tw::Utf8ToUtf16(history[static_cast<std::size_t>(c.current)].second)));
    EXPECT_EQ(core_.Count("NavigationEntryCommited"), commits + 1);
    for (const auto& [command, title] : c.moves) {
      const std::size_t before = core_.Count("NavigationEntryCommited");
      core_.Send(command, OfTab(tab));
      ASSERT_TRUE(titleAfter(seen++, title)) << command;
      EXPECT_EQ(core_.Count("NavigationEntryCommited"), before + 1) << command;
    }
  }
  Finish();
}

TEST_F(EngineStandInProcess, ChromiumOpensBlankTargetsAnswersThePrivateApiAndKeepsPrivateTabsApart) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  PageServer server(std::map<std::string, std::string>{{"/one", "<html><head><title>One</title></head><body style='margin:0'>"
                              "<a href='/two' target='_blank' style='display:block;height:200px'>two</a>"
                              "<script>document.cookie = 'kept=general'</script></body></html>"},
                     {"/two", "<html><head><title>Two</title></head></html>"},
                     {"/field", "<html><head><title>Field</title></head><body><input autofocus></body></html>"},
                     {"/quiet", "<html><head><title>Quiet</title><script>document.title = 'Scripted'</script></head></html>"}});
  Start({{"TARNWICK_ENGINE_MODE", ""}}, {"--user-data-dir=" + root_.path() + "/ChromiumViewer"}, false);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = server.Url("/one");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 2; }));

  HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(core_.EngineWindow()));
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  // After the engine's own first tab.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Created().size() == 2; }));
  EXPECT_EQ(core_.Created()[1].opener_tab_id, 1u);
  EXPECT_EQ(core_.Created()[1].ipc_token, token_);
  EXPECT_EQ(core_.Created()[1].url, tw::Utf8ToUtf16(server.Url("/two")));
  // The opened tab reports its own load from its first message on.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 3; }, std::chrono::milliseconds(10000)));
  EXPECT_EQ(core_.Titles().back(), u"Two");

  AsyncScriptCommand script;
  script.tab_id = 1;
  script.script_id = "api";
  script.script = "ombrixPrivateAPI('hello', 'p1')";
  core_.Send("ExecuteJavascriptAsync", script);
  script.script_id = "cookie";
  script.script = "document.cookie";
  core_.Send("ExecuteJavascriptAsync", script);

  // A private tab shares no cookies with the general one.
  NewTabCommand privateTab;
  privateTab.request_id = 8;
  privateTab.is_private = true;
  privateTab.ipc_token = token_;
  core_.Send("NewTab", privateTab);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("NewTabAck") == 2; }));
  const uint32_t secret = 3;  // after the tab the page opened
  open.tab_id = secret;
  open.text = server.Url("/two");
  const std::size_t titles = core_.Titles().size();
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Titles().size() == titles + 1; }));
  script.tab_id = secret;
  script.script = "document.cookie";
  core_.Send("ExecuteJavascriptAsync", script);
  // Answered before the tab moves on: a script still running when its page goes has no value.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Results().size() == 3; }));

  // With scripts off the page's own script does not run.
  SecuritySettingsCommand settings;
  settings.tab_id = secret;
  settings.allow_images = true;
  core_.Send("SetSecuritySettings", settings);
  open.text = server.Url("/quiet");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] {
    const auto titles = core_.Titles();
    return !titles.empty() && (titles.back() == u"Quiet" || titles.back() == u"Scripted");
  }));
  EXPECT_EQ(core_.Titles().back(), u"Quiet");
  // The answers come as the page gives them: the private API's after its round trip.
  auto results = core_.Results();
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<std::u16string>{u"\"\"", u"\"answer to hello p1\"", u"\"kept=general\""}));

  // Removing the cookies removes the general tab's one.
  BrowsingDataCommand removal;
  removal.cookie = true;
  core_.Send("RemoveBrowsingData", removal);
  script.tab_id = 1;
  script.script = "document.cookie";
  core_.Send("ExecuteJavascriptAsync", script);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Results().size() == 4; }));
  EXPECT_EQ(core_.Results()[3], u"\"\"");

  // Keys and characters typed into the engine window reach the page's focused field.
  open.tab_id = 1;
  open.text = server.Url("/field");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return !core_.Titles().empty() && core_.Titles().back() == u"Field"; }));
  for (char16_t c : std::u16string(u"hey")) PostMessageW(window, WM_CHAR, c, 0);
  PostMessageW(window, WM_KEYDOWN, VK_BACK, 0);
  PostMessageW(window, WM_KEYUP, VK_BACK, 0);
  PostMessageW(window, WM_CHAR, u'!', 0);
  script.script = "document.querySelector('input').value";
  ASSERT_TRUE(tw::testing::WaitUntil([&] {
    core_.Send("ExecuteJavascriptAsync", script);
    const std::size_t asked = core_.Results().size() + 1;
    return tw::testing::WaitUntil([&] { return core_.Results().size() >= asked; }) && core_.Results().back() == u"\"he!\"";
  }, std::chrono::milliseconds(5000))) << tw::Utf16ToUtf8(core_.Results().back());

  // A locked tab keeps its page and opens the other address beside it.
  NavigationLockCommand lock;
  lock.tab_id = 1;
  lock.locked = true;
  core_.Send("SetNavigationLock", lock);
  open.tab_id = 1;
  open.text = server.Url("/two");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Created().size() == 3; }));
  EXPECT_EQ(core_.Created()[2].opener_tab_id, 1u);
  EXPECT_EQ(core_.Created()[2].url, tw::Utf8ToUtf16(server.Url("/two")));
  // "ClientFinalize" closes chromium before the stand-in ends.
  const pid_t chromium = ChromiumOf(child_->id());
  ASSERT_GT(chromium, 0);
  Finish();
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return Ended(chromium); }, std::chrono::milliseconds(5000)));
}


// A script's answer in the tab, asked for and waited for.
std::u16string Evaluated(CoreEnd& core, uint32_t tab, const std::string& expression) {
  AsyncScriptCommand script;
  script.tab_id = tab;
  script.script_id = "probe";
  script.script = expression;
  const std::size_t before = core.Results().size();
  core.Send("ExecuteJavascriptAsync", script);
  if (!tw::testing::WaitUntil([&] { return core.Results().size() > before; })) return u"(no answer)";
  return core.Results().back();
}

// A download the core asks for is fetched through the page and kept in the folder it names; one
// over its bound keeps nothing, and each end is reported once with the download's id.
TEST_F(EngineStandInProcess, ChromiumDownloadsAnAddressIntoTheFolderAndRefusesOneOverItsBound) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  const std::string report = "Quarterly figures, kept as they were.\n";
  PageServer server(std::map<std::string, std::string>{
      {"/page", "<html><head><title>Downloads</title></head><body>here</body></html>"},
      {"/report.txt", report},
      {"/big.bin", std::string(3000, 'x')}});
  Start({{"TARNWICK_ENGINE_MODE", ""}}, {"--user-data-dir=" + root_.path() + "/ChromiumViewer"}, false);
  TabTextCommand open;
  open.tab_id = 1;
  open.text = server.Url("/page");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Titles().size() == 1; }));
  const std::string folder = root_.path() + "/attachments";
  DownloadCommand download;
  download.tab_id = 1;
  download.path = folder;
  download.max_size = 1;  // KB
  download.download_id = "d-report";
  download.uri = server.Url("/report.txt");
  core_.Send("DownloadFromUri", download);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Downloads().size() == 1; }));
  download.download_id = "d-big";
  download.uri = server.Url("/big.bin");
  core_.Send("DownloadFromUri", download);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Downloads().size() == 2; }));

  const std::vector<DownloadFinishedPayload> ends = core_.Downloads();
  EXPECT_EQ(ends[0].download_id, "d-report");
  EXPECT_EQ(ends[0].result, u"complete");
  EXPECT_EQ(ends[0].name, u"report.txt");
  ASSERT_FALSE(ends[0].path.empty());
  const std::string kept = tw::Utf16ToUtf8(ends[0].path);
  EXPECT_EQ(std::filesystem::path(kept).parent_path(), std::filesystem::path(folder));
  std::ifstream in(kept, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), report);
  EXPECT_EQ(ends[1].download_id, "d-big");
  EXPECT_EQ(ends[1].result, u"too-large");
  EXPECT_TRUE(ends[1].path.empty());
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1u) << "only the report is kept";
  Finish();
}

// Pages of one colour each, and a colour that a script may give them.
constexpr uint32_t kBluePage = 0x2060C0, kOrangePage = 0xC06020, kGreen = 0x20C060;
void AddColourPages(tw::standins::LoopbackHttpServer& pages) {
  pages.AddPage("/blue", "<html><head><title>Blue</title></head><body style='background:#2060c0'></body></html>");
  pages.AddPage("/orange", "<html><head><title>Orange</title></head><body style='background:#c06020'></body></html>");
}

// The tab's last thumbnail that has pixels.
std::optional<CoreEnd::Block> ThumbnailOf(CoreEnd& core, uint32_t tab) {
  std::optional<CoreEnd::Block> found;
  for (const CoreEnd::Block& block : core.Blocks("ThumbnailCreated")) {
    if (block.payload.tab_id == tab && block.payload.width > 0) found = block;
  }
  return found;
}

// The tabs of a frame are pages of one chromium window, where only the one in front is drawn:
// a tab opened and loaded behind the shown one still gives its picture and leaves the shown one
// drawn, and each is drawn again once shown.
TEST_F(EngineStandInProcess, ATabBehindTheShownOneGivesItsPictureAndEachIsDrawnWhenShown) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  tw::standins::LoopbackHttpServer pages;
  AddColourPages(pages);
  ASSERT_TRUE(pages.Start());
  tw::testing::TestWindow host(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 480, .height = 360});
  ASSERT_TRUE(StartInside(host, RECT{40, 30, 440, 330}, true));
  const auto shows = [&](uint32_t colour) {
    return tw::testing::PumpUntil([&] { return Near(ComposedPixel(host, 240, 180), colour); }, std::chrono::milliseconds(5000));
  };
  const auto activate = [&](uint32_t tab) { core_.Send("setActivetab", OfTab(tab)); };
  TabTextCommand open;
  open.tab_id = 1;
  open.text = pages.Url("/blue");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 2; }));
  ASSERT_TRUE(shows(kBluePage)) << Log();

  NewTabCommand behind;
  behind.request_id = 8;
  behind.ipc_token = token_;
  core_.Send("NewTab", behind);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("NewTabAck") == 2 && core_.Count("LoadCompletedMainFrame") == 3; }));
  open.tab_id = 2;
  open.text = pages.Url("/orange");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return ThumbnailOf(core_, 2).has_value(); })) << Log();
  // Its picture is whole.
  const CoreEnd::Block thumbnail = *ThumbnailOf(core_, 2);
  for (uint32_t pixel : {thumbnail.firstPixel, thumbnail.lastPixel}) EXPECT_TRUE(Near(pixel & 0xFFFFFF, kOrangePage)) << std::hex << pixel;
  // It is a page of the shown tab's window, behind it; the shown tab stays in front, and its
  // page still moves on the screen.
  EXPECT_EQ(Evaluated(core_, 2, "document.visibilityState"), u"\"hidden\"");
  EXPECT_EQ(Evaluated(core_, 1, "document.body.style.background = '#20c060'"), u"\"#20c060\"");
  EXPECT_TRUE(shows(kGreen)) << std::hex << ComposedPixel(host, 240, 180) << "\n" << Log();

  activate(2);
  EXPECT_TRUE(shows(kOrangePage)) << std::hex << ComposedPixel(host, 240, 180) << "\n" << Log();
  activate(1);
  EXPECT_TRUE(shows(kGreen)) << std::hex << ComposedPixel(host, 240, 180) << "\n" << Log();
  EXPECT_EQ(Evaluated(core_, 1, "document.body.style.background = '#2060c0'"), u"\"#2060c0\"");
  EXPECT_TRUE(shows(kBluePage)) << std::hex << ComposedPixel(host, 240, 180) << "\n" << Log();
  // Behind again after it was shown, the tab loads another page and gives its picture.
  const std::size_t thumbnails = core_.Count("ThumbnailCreated");
  open.text = pages.Url("/blue");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("ThumbnailCreated") > thumbnails; })) << Log();
  EXPECT_TRUE(Near(ThumbnailOf(core_, 2)->firstPixel & 0xFFFFFF, kBluePage)) << std::hex << ThumbnailOf(core_, 2)->firstPixel << "\n" << Log();
  // And its whole page, asked again and again while it rests behind: chromium stops drawing a
  // page that stays behind for a few seconds.
  const auto behindSince = std::chrono::steady_clock::now();
  for (std::size_t asked = 1; std::chrono::steady_clock::now() - behindSince < std::chrono::seconds(3); ++asked) {
    core_.Send("TakeCaptureFull", OfTab(2));
    ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Blocks("TakeCaptureFull").size() == asked; })) << Log();
    const CoreEnd::Block capture = core_.Blocks("TakeCaptureFull").back();
    ASSERT_TRUE(capture.payload.width > 0 && Near(capture.firstPixel & 0xFFFFFF, kBluePage))
        << "capture " << asked << ": " << capture.payload.width << " wide, " << std::hex << capture.firstPixel << "\n" << Log();
  }
  Finish();
}

// Each frame (an engine window of the core) has a chromium window of its own for its tabs: the
// shown tabs of two frames are drawn side by side, also while tabs open in either of them.
TEST_F(EngineStandInProcess, TheShownTabsOfTwoFramesAreBothDrawnWhileTabsOpenInEach) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  tw::standins::LoopbackHttpServer pages;
  AddColourPages(pages);
  ASSERT_TRUE(pages.Start());
  tw::testing::TestWindow host(tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 900, .height = 360});
  ASSERT_TRUE(StartInside(host, RECT{40, 30, 440, 330}, true));
  const std::string otherToken = "standin-" + std::to_string(GetCurrentProcessId()) + "-2-general";
  CoreEnd other(otherToken);
  ASSERT_TRUE(other.opened());
  NewTabCommand tab;
  tab.request_id = 8;
  tab.ipc_token = otherToken;
  core_.Send("NewTab", tab);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return other.Count("NewTabAck") == 1 && other.EngineWindow() != 0; }));
  HWND otherWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(other.EngineWindow()));
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return GetParent(otherWindow) == host.hwnd(); }));
  SetWindowPos(otherWindow, nullptr, 460, 30, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(otherWindow, SW_SHOWNA);
  const auto shows = [&](int x, uint32_t colour) {
    return tw::testing::PumpUntil([&] { return Near(ComposedPixel(host, x, 180), colour); }, std::chrono::milliseconds(5000));
  };
  const auto open = [&](CoreEnd& core, uint32_t id, const std::string& path) {
    TabTextCommand command;
    command.tab_id = id;
    command.text = pages.Url(path);
    core.Send("OpenURL", command);
  };
  open(core_, 1, "/blue");
  open(other, 2, "/orange");
  ASSERT_TRUE(shows(240, kBluePage)) << std::hex << ComposedPixel(host, 240, 180) << "\n" << Log();
  ASSERT_TRUE(shows(660, kOrangePage)) << std::hex << ComposedPixel(host, 660, 180) << "\n" << Log();
  // Both pages are shown pages to themselves (their animation frames run), and move on the screen.
  const auto visibility = [&](CoreEnd& core, uint32_t id) { return tw::Utf16ToUtf8(Evaluated(core, id, "document.visibilityState")); };
  const auto recolour = [&](CoreEnd& core, uint32_t id, int x, const char* colour, uint32_t shown) {
    const std::string css = colour;
    EXPECT_EQ(visibility(core, id), "\"visible\"") << "tab " << id;
    EXPECT_EQ(Evaluated(core, id, "document.body.style.background = '" + css + "'"), tw::Utf8ToUtf16("\"" + css + "\""));
    EXPECT_TRUE(shows(x, shown)) << "tab " << id << ": " << std::hex << ComposedPixel(host, x, 180) << "\n" << Log();
  };
  recolour(core_, 1, 240, "#20c060", kGreen);
  recolour(other, 2, 660, "#20c060", kGreen);

  // A tab opened in the first frame after the second frame's goes behind the first frame's
  // shown tab, and both pages still move.
  tab.request_id = 9;
  tab.ipc_token = token_;
  core_.Send("NewTab", tab);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("NewTabAck") == 2; }));
  open(core_, 3, "/orange");
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return ThumbnailOf(core_, 3).has_value(); })) << Log();
  EXPECT_EQ(visibility(core_, 3), "\"hidden\"");
  recolour(core_, 1, 240, "#2060c0", kBluePage);
  recolour(other, 2, 660, "#2060c0", kBluePage);

  // Shown in the first frame, it leaves the second frame's tab drawn.
  core_.Send("setActivetab", OfTab(3));
  EXPECT_TRUE(shows(240, kOrangePage)) << std::hex << ComposedPixel(host, 240, 180) << "\n" << Log();
  recolour(other, 2, 660, "#20c060", kGreen);
  recolour(core_, 3, 240, "#20c060", kGreen);
  EXPECT_EQ(visibility(core_, 1), "\"hidden\"");
  Finish();
}

TEST_F(EngineStandInProcess, ChromiumAnswersTheWindowCommandsZoomsBySiteAndWritesOnlyIntoTheProfile) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  PageServer server(std::map<std::string, std::string>{
      {"/one", "<html><head><title>One</title></head><body style='margin:0'>"
               "<a href='/two' style='display:block;height:200px'>two</a>"
               "<a id=file download='../.notes.txt' href='/data'>file</a></body></html>"},
      {"/two", "<html><head><title>Two</title></head></html>"},
      {"/data", "the file's text"}});
  // Chromium's home is the stand-in's: nothing may appear there.
  const std::string home = root_.path() + "/home";
  std::filesystem::create_directories(home);
  const std::string profile = root_.path() + "/ChromiumViewer";
  Start({{"TARNWICK_ENGINE_MODE", ""}, {"HOME", home}, {"XDG_CONFIG_HOME", ""}, {"XDG_CACHE_HOME", ""}},
        {"--user-data-dir=" + profile}, false);
  ASSERT_FALSE(core_.Created().empty());
  EXPECT_EQ(core_.Created()[0].opener_tab_id, 0u);  // the engine's own first tab
  TabTextCommand open;
  open.tab_id = 1;
  open.text = server.Url("/one");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("LoadCompletedMainFrame") == 2; }));

  // "GetHwnd" is answered with the frame's window.
  core_.Send("GetHwnd", OfTab(0));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.WindowReports().size() == 1; }));
  EXPECT_EQ(core_.WindowReports()[0].hwnd, core_.EngineWindow());
  EXPECT_EQ(core_.WindowReports()[0].ipc_token, token_);

  // The zoom makes the layout narrower and every pixel larger, on every page of the site.
  const std::u16string width = Evaluated(core_, 1, "innerWidth");
  TabIntCommand zoom;
  zoom.tab_id = 1;
  zoom.value = 200;
  core_.Send("SetZoomFactor", zoom);
  // Chromium answers the zoom before its page has taken the new metrics: a script run at once
  // may still see the old ones.
  const std::u16string zoomed = u"\"" + width + u",2\"";
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return Evaluated(core_, 1, "[innerWidth * 2, devicePixelRatio].join()") == zoomed; }))
      << tw::Utf16ToUtf8(Evaluated(core_, 1, "[innerWidth * 2, devicePixelRatio].join()"));
  open.text = server.Url("/two");
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return !core_.Titles().empty() && core_.Titles().back() == u"Two"; }));
  // The new document takes the zoom kept for the tab as chromium hands it the view's metrics,
  // which on a busy machine comes after the title.
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return Evaluated(core_, 1, "devicePixelRatio") == u"2"; }))
      << tw::Utf16ToUtf8(Evaluated(core_, 1, "devicePixelRatio"));
  // Another site has its own.
  std::string other = server.Url("/one");
  other.replace(other.find("127.0.0.1"), 9, "localhost");
  open.text = other;
  core_.Send("OpenURL", open);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return !core_.Titles().empty() && core_.Titles().back() == u"One"; }));
  // The other site's zoom is applied a moment after its title arrives.
  const std::u16string unzoomed = u"\"" + width + u",1\"";
  std::u16string seen;
  EXPECT_TRUE(tw::testing::WaitUntil([&] {
    seen = Evaluated(core_, 1, "[innerWidth, devicePixelRatio].join()");
    return seen == unzoomed;
  })) << tw::Utf16ToUtf8(seen);

  // A link with the middle button opens a tab of this one.
  HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(core_.EngineWindow()));
  PostMessageW(window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(20, 20));
  PostMessageW(window, WM_MBUTTONUP, 0, MAKELPARAM(20, 20));
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Created().size() == 2; }, std::chrono::milliseconds(10000)));
  EXPECT_EQ(core_.Created()[1].opener_tab_id, 1u);
  EXPECT_EQ(core_.Created()[1].url, tw::Utf8ToUtf16(server.Url("/two")).replace(7, 9, u"localhost"));

  // An alert is a message box of the stand-in with the page's text. Nobody can answer a box
  // without a display: it says what it asked on standard error and takes its OK, and the page
  // goes on.
  AsyncScriptCommand alert;
  alert.tab_id = 1;
  alert.script_id = "alert";
  alert.script = "alert('x'); 'went on'";
  const std::size_t answered = core_.Results().size();
  core_.Send("ExecuteJavascriptAsync", alert);
  std::string site = other.substr(7);
  site = site.substr(0, site.find('/'));
  const std::string asked = site + " says: x\n";
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Results().size() > answered; }));
  EXPECT_EQ(core_.Results().back(), u"\"went on\"");

  // A link to a file puts it into the user's download folder, under a safe name.
  PWSTR downloads = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DONT_VERIFY, nullptr, &downloads), S_OK);
  const std::string folder = tw::Utf16ToUtf8(downloads);
  CoTaskMemFree(downloads);
  Evaluated(core_, 1, "document.getElementById('file').click()");
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return std::filesystem::exists(folder + "/_.notes.txt"); },
                                     std::chrono::milliseconds(10000)));
  EXPECT_EQ(core_.SendRaw("GetDownloading", Pack(OfTab(0))), 0x00);
  // A private tab's download goes there too, beside the first.
  NewTabCommand privateTab;
  privateTab.request_id = 9;
  privateTab.is_private = true;
  privateTab.ipc_token = token_;
  const std::size_t acks = core_.Count("NewTabAck");
  core_.Send("NewTab", privateTab);
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.Count("NewTabAck") == acks + 1; }));
  const uint32_t secret = 3;  // after the tab the page opened
  open.tab_id = secret;
  open.text = server.Url("/one");
  core_.Send("OpenURL", open);
  // The new tab's blank page, then the page with the link: the loads of this tab alone, as the
  // tab the page opened may still be loading.
  const auto loadedTabs = [&] {
    std::string text;
    for (uint32_t tab : core_.LoadedTabs()) text += " " + std::to_string(tab);
    return text;
  };
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return core_.LoadsOf(secret) == 2; })) << "loads of the tabs:" << loadedTabs();
  EXPECT_EQ(Evaluated(core_, secret, "document.getElementById('file').click()"), u"null") << "loads of the tabs:" << loadedTabs();
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return std::filesystem::exists(folder + "/_.notes (1).txt"); },
                                     std::chrono::milliseconds(10000))) << "loads of the tabs:" << loadedTabs();

  // "CloseBrowser" closes the frame's tabs.
  const pid_t chromium = ChromiumOf(child_->id());
  core_.Send("CloseBrowser", OfTab(1));
  EXPECT_EQ(Evaluated(core_, 1, "1"), u"null");  // the tab is gone
  EXPECT_EQ(core_.Count("TabClosed"), 0u);

  Finish();
  EXPECT_NE(child_->errors().find(asked), std::string::npos) << child_->errors();
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return Ended(chromium); }, std::chrono::milliseconds(5000)));
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) written.push_back(entry.path().string());
  EXPECT_EQ(written, std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::exists(profile + "/Home/.config/chromium/Crash Reports"));
}

}  // namespace
