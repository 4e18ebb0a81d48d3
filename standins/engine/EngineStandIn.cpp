// The engine program's stand-in ("chrome.exe" in the folder ChromiumEngine below the plug-in
// folder). Started by the core, it speaks the engine protocol as the engine's end of each
// channel. It answers in its test mode: pages at file and loopback http addresses are read for
// their title, icon, feed and search links (any other address is an empty page titled with its
// address), each load sends the message sequence of TestTab.h, history, scrolling over a fixed
// content size and navigation locks behave as in a browser, and the engine windows and the
// pixel blocks show one colour made from the page's address (AddressColour, TestPage.h).
// NewTab and AddRestoredTab get NewTabAck and the blank document's LoadCompletedMainFrame,
// GetHwnd gets GetHwndAck, every command gets its reply, and "ClientFinalize" ends it. Right
// after ChromiumInfo of its first channel it announces its own first tab (NewWindowTargets.h),
// as the engine does for the blank page of its command line. Each
// frame has a top-level window of class "Chrome_WidgetWin_1", reported by ChromiumInfo when its
// channel connects; inside the core's page host it has chromium's frame, and it offers each key
// to the core before the page gets it (engine_protocol/EngineKeyHandBack.h).
// Chromium mode (ChromiumTabs.h) drives chromium headless (TARNWICK_CHROMIUM, else
// /usr/lib/chromium/chromium) for the pages; the test mode answers instead when
// TARNWICK_ENGINE_MODE=test, when any --standin-* switch is given (but with
// TARNWICK_ENGINE_MODE=chromium), or, after one line on
// standard error, when chromium is missing or does not start. Chromium ending by itself ends
// the stand-in with exit code 5.
// Switches (unknown ones are ignored, as the core's command line carries many):
//   --ipc-token=CHANNEL         the channel of frame 1, general (required)
//   --chromium-bridge-pid=PID   the core's process: the stand-in ends when it ends
//   --owner-hwnd=WINDOW         the core's page host: the page windows start as its children
//   --ipc-test-mode=MODE        the channel tests' peer instead of the engine (see below)
//   --standin-silent            connect, then answer nothing and send nothing
//   --standin-die-after=N       end at once (exit code 9) on the N-th command
//   --standin-malformed         send malformed payloads after connecting
//   --standin-script=FILE       send the messages of the file after connecting, in order (a line:
//                               a name, a blank, the payload as a JSON array)
//   --standin-argv-file=FILE    write the arguments, one a line, before anything else
//   --standin-log=FILE          write the reply lines there instead of standard output (in
//                               chromium mode they are written only there, or where the
//                               environment's TARNWICK_STANDIN_LOG names)
// A reply line, "reply NAME HEX", names each message sent and the first bytes of the core's
// answer ("-" for none); "exit N" is the last line.
// The channel tests' modes: serve (answer "echo", "noset", "order", "slow", the post "quit");
// call-server (also send "from-peer", then "peer-got" with the core's answer); bad-reply (answer
// the first request with a reply section whose header cannot be read, then end).
// Exit codes: 0 done, 2 bad command line, 3 the core ended, 4 the channel failed, 5 chromium
// ended, 7 quit post, 9 died on purpose.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "BrowserCommands.h"
#include "CoreCalls.h"
#include "ChromiumTabs.h"
#include "CoreWatch.h"
#include "ExtensionFixture.h"
#include "NewWindowTargets.h"
#include "PageInput.h"
#include "PixelBlocks.h"
#include "ScriptMessages.h"
#include "TestPage.h"
#include "TestTab.h"
#include "UriDownload.h"
#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EngineKeyHandBack.h"
#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_endpoint.h"
#include "ipc/ipc_interface.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;
using engine_standin::OutMessage;
using engine_standin::TestTab;

namespace {

std::atomic<int> g_exitCode{-1};
HANDLE g_done = nullptr;

void Finish(int code) {
  int expected = -1;
  g_exitCode.compare_exchange_strong(expected, code);
  SetEvent(g_done);
}

void OnCoreEnded(int) { Finish(3); }
// How often the main loop asks whether the core still runs.
constexpr DWORD kCoreCheckMs = 250;
// How long a key waits for the core before the core's thread is asked whether it is hung; a
// core that is only busy (closing a tab, on a loaded machine) is waited for, as a key it missed
// would be lost: a send that times out is withdrawn from the core's queue.
constexpr UINT kKeyHandBackMs = 250;
// WM_IME_CHAR: a character an input method composed.
constexpr UINT kImeCharMessage = 0x0286;

// What each engine window shows (main thread only): the last screencast frame of its frame's
// active tab in chromium mode, else the colour of that tab's address.
std::map<HWND, uint32_t> g_windowColours;
std::map<HWND, engine_standin::BgraImage> g_windowFrames;
// The line of the last download begun from a window's pages, until the user clicks it away.
std::map<HWND, std::u16string> g_downloadLines;
// The window procedure hands size and input to the peer, which owns the tabs (main thread).
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> g_windowInput;
// Told of the right button's press and release in an engine window: the page's menu waits for
// the release.
std::function<void(HWND, bool down)> g_rightButton;
// Puts the page's menu away on a click into an engine window, which it takes (true), or when
// the window loses the keyboard.
std::function<bool(HWND, UINT message)> g_pageMenu;

void PaintFrame(HWND window, HDC dc, const engine_standin::BgraImage& frame) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = frame.width;
  info.bmiHeader.biHeight = -frame.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return;
  std::memcpy(bits, frame.pixels.data(), frame.pixels.size() * 4);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, 0, 0, frame.width, frame.height, memory, 0, 0, SRCCOPY);
  // A picture smaller than the window leaves no earlier page's pixels beside or below it.
  RECT client{};
  if (GetClientRect(window, &client)) {
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const RECT right{frame.width, 0, client.right, std::min<LONG>(frame.height, client.bottom)};
    const RECT below{0, frame.height, client.right, client.bottom};
    if (right.left < right.right) FillRect(dc, &right, white);
    if (below.top < below.bottom) FillRect(dc, &below, white);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

// Chromium's page window keeps a sizing frame around its client area on a desktop without
// composition, and the core places it that much larger than the page area to hide the frame
// outside: without its own the window's picture and clicks would sit that far up and left.
int FrameThickness() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return (5 * (dpi > 0 ? dpi : 96) + 48) / 96;
}

LRESULT EngineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCALCSIZE && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) {
    static const int frame = FrameThickness();
    RECT* area = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    area->left += frame;
    area->top += frame;
    area->right = std::max(area->left, area->right - frame);
    area->bottom = std::max(area->top, area->bottom - frame);
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (auto frame = g_windowFrames.find(window); frame != g_windowFrames.end() && !frame->second.pixels.empty()) {
      PaintFrame(window, dc, frame->second);
    } else {
      auto it = g_windowColours.find(window);
      const uint32_t colour = it == g_windowColours.end() ? 0xFFFFFFFFu : it->second;
      HBRUSH brush = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
      RECT area;
      GetClientRect(window, &area);
      FillRect(dc, &area, brush);
      DeleteObject(brush);
    }
    if (auto line = g_downloadLines.find(window); line != g_downloadLines.end()) {
      RECT client{};
      GetClientRect(window, &client);
      engine_standin::PaintDownloadLine(dc, client, line->second);
    }
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_LBUTTONDOWN && g_downloadLines.count(window)) {
    // A click on the line puts it away; the page under it is the page's again.
    RECT client{};
    GetClientRect(window, &client);
    const RECT band = engine_standin::DownloadLineBand(client);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (PtInRect(&band, at)) {
      g_downloadLines.erase(window);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    }
  }
  if (g_pageMenu && g_pageMenu(window, message)) return 0;
  if ((message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) && g_rightButton) g_rightButton(window, message == WM_RBUTTONDOWN);
  if (g_windowInput) {
    const LRESULT handled = g_windowInput(window, message, wParam, lParam);
    if (handled >= 0) return handled;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::string Payload(ipc_data_interface* data) {
  const char* bytes = static_cast<const char*>(data->data());
  if (!bytes) return {};
  return std::string(bytes, strnlen(bytes, static_cast<std::size_t>(data->size())));
}

void RegisterTestListeners(ipc_interface* channel) {
  channel->add_listener("echo", [](ipc_interface*, const char*, ipc_data_interface* data) {
    data->set(data->data(), data->size());
  });
  channel->add_listener("noset", [](ipc_interface*, const char*, ipc_data_interface*) {});
  auto orderCount = std::make_shared<int>(0);
  channel->add_listener("order", [orderCount](ipc_interface*, const char*, ipc_data_interface* data) {
    const std::string answer = std::to_string(++*orderCount) + ":" + Payload(data);
    data->set(answer.data(), static_cast<int>(answer.size()));
  });
  channel->add_listener("slow", [](ipc_interface*, const char*, ipc_data_interface* data) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(Payload(data).c_str())));
    data->set(data->data(), data->size());
  });
  channel->add_listener("quit", [](ipc_interface*, const char*, ipc_data_interface* data) {
    Finish(Payload(data) == "bye" ? 7 : 0);
  });
}

// Asks the core and reports what it answered, from the main thread (a listener must not wait).
bool CallServer(ipc_interface* channel) {
  const char hello[] = "hello from the engine";
  ipc_future_interface* future = channel->send("from-peer", hello, sizeof hello);
  const void* data = nullptr;
  int size = 0;
  std::string answer;
  const bool answered = future && future->wait(&data, &size);
  if (answered) answer.assign(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
  if (future) future->release();
  if (!answered) return false;
  future = channel->send("peer-got", answer.data(), static_cast<int>(answer.size()));
  const bool reported = future && future->wait(&data, &size);
  if (future) future->release();
  return reported;
}

// A reply written by hand, past the library, whose first object is not the message header.
int AnswerWithBadReply(const std::string& channel) {
  auto open = [&](const char* prefix) {
    const std::string name = prefix + channel;
    for (int i = 0; i < 30000; ++i) {
      if (HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str())) return event;
      Sleep(1);
    }
    std::exit(4);
  };
  HANDLE send = open(tw::ipc::kSendEventPrefix);
  HANDLE ackSend = open(tw::ipc::kAckSendEventPrefix);
  HANDLE reply = open(tw::ipc::kReplyEventPrefix);
  HANDLE ackReply = open(tw::ipc::kAckReplyEventPrefix);
  HANDLE initialized = open(tw::ipc::kClientInitializedEventPrefix);
  SetEvent(initialized);
  if (WaitForSingleObject(send, 30000) != WAIT_OBJECT_0) return 4;
  ResetEvent(send);
  const std::string requestName = tw::ipc::kRequestSectionPrefix + channel;
  HANDLE request = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, requestName.c_str());
  if (!request) return 4;
  CloseHandle(request);
  SetEvent(ackSend);

  const unsigned char garbage[] = {0xC1, 0xC1, 0x00, 0x01, 0x02};
  const std::string replyName = tw::ipc::kReplySectionPrefix + channel;
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | PAGE_READWRITE, 0,
                                      sizeof garbage, replyName.c_str());
  if (!section) return 4;
  void* view = MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!view) return 4;
  std::memcpy(view, garbage, sizeof garbage);
  UnmapViewOfFile(view);
  SetEvent(reply);
  const bool acknowledged = WaitForSingleObject(ackReply, 30000) == WAIT_OBJECT_0;
  ResetEvent(ackReply);
  CloseHandle(section);
  return acknowledged ? 0 : 4;
}

const char* SwitchValue(const char* argument, const char* name) {
  const std::size_t length = std::strlen(name);
  return std::strncmp(argument, name, length) == 0 ? argument + length : nullptr;
}

std::string Hex(const std::string& bytes, std::size_t most) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
    text += digits[static_cast<unsigned char>(bytes[i]) >> 4];
    text += digits[static_cast<unsigned char>(bytes[i]) & 15];
  }
  return text.empty() ? "-" : text;
}

struct Options {
  std::string token;
  std::string userDataDir;
  std::string userAgent;
  std::string lang;
  std::string scaleFactor;
  bool allowPopups = false;  // --disable-popup-blocking
  bool silent = false;
  long dieAfter = 0;
  bool malformed = false;
  std::string script;
  std::string log;
  // Where the lines of chromium mode go, which the core's command line cannot name: from
  // TARNWICK_STANDIN_LOG, for a test that keeps them for its failures.
  std::string chromiumLog;
  bool testSwitches = false;  // any --standin-* switch
  unsigned long corePid = 0;  // --chromium-bridge-pid
  HWND ownerWindow = nullptr;  // --owner-hwnd: the core's page host, which our page windows start in
};

// The engine's end of every channel. Listeners run on the channels' listener threads and hand
// their work to the main thread, which owns the windows and asks every send, which the calls'
// worker makes (a listener must not wait for a reply, nor the main thread).
class EnginePeer {
 public:
  explicit EnginePeer(Options options) : options_(std::move(options)) {}
  ~EnginePeer() {
    coreCalls_.Stop();
    CloseHandle(jobsReady_);
  }
  EnginePeer(const EnginePeer&) = delete;
  EnginePeer& operator=(const EnginePeer&) = delete;

  // Connects to the token's channel, registers the protocol on it and reports its window.
  ipc_interface* Connect(const std::string& token) {
    if (auto it = channels_.find(token); it != channels_.end()) return it->second.get();
    std::unique_ptr<ipc_interface> channel(tw::ipc::CreateEndpoint());
    if (!channel) return nullptr;
    if (!options_.silent) RegisterProtocol(channel.get(), token);
    if (!channel->open(false, token.c_str())) return nullptr;
    // Watched before the first send: a core that ended before it answered would otherwise
    // leave that send, and the stand-in, waiting for good.
    if (options_.corePid && !channel->watch_process(options_.corePid, OnCoreEnded, 0)) {
      Finish(3);
      return nullptr;
    }
    ipc_interface* opened = channel.get();
    {
      std::lock_guard lock(lock_);
      channels_[token] = std::move(channel);
    }
    if (!options_.silent) {
      ChromiumInfoPayload info;
      info.user_agent = "Mozilla/5.0 TarnwickEngineStandIn";
      info.hwnd = WindowOf(token);
      info.ipc_token = token;
      Send(opened, "ChromiumInfo", PackEnginePayload(info));
    }
    return opened;
  }

  // Chromium mode unless the test mode is asked for; when chromium is missing or does not
  // start, one line on standard error says so and the test mode answers instead.
  void StartChromium() {
    const char* mode = std::getenv("TARNWICK_ENGINE_MODE");
    // The peer's own test switches belong to tests of the protocol, which never depend on a
    // browser, unless chromium mode is asked for by name (a test that reads the log of a page).
    const bool chromiumAsked = mode && std::strcmp(mode, "chromium") == 0;
    if ((options_.testSwitches && !chromiumAsked) || (mode && std::strcmp(mode, "test") == 0)) return;
    const char* named = std::getenv("TARNWICK_CHROMIUM");
    engine_standin::ChromiumOptions chromium;
    chromium.program = named && *named ? named : "/usr/lib/chromium/chromium";
    chromium.userDataDir = options_.userDataDir;
    if (chromium.userDataDir.empty()) {
      std::string folder = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) + "/tarnwick-engine-XXXXXX";
      if (mkdtemp(folder.data())) chromium.userDataDir = folder;
    }
    std::error_code ignored;
    std::filesystem::create_directories(chromium.userDataDir, ignored);
    chromium.userAgent = options_.userAgent;
    chromium.lang = options_.lang;
    chromium.scaleFactor = options_.scaleFactor;
    chromium.allowPopups = options_.allowPopups;
    chromium.downloadFolder = DownloadFolder();
    auto tabs = std::make_unique<engine_standin::ChromiumTabs>(
        [this](std::function<void()> job) { Post(std::move(job)); },
        [this](uint32_t tab, const std::vector<OutMessage>& messages) { Emit(tab, messages); },
        [this](const std::string& line) { Log(line); }, blocks_);
    std::string error;
    startingChromium_ = true;
    const bool started = tabs->Start(chromium, error);
    startingChromium_ = false;
    if (!started) {
      std::fputs((error + "\n").c_str(), stderr);
      std::fflush(stderr);
      return;
    }
    tabs->OnEnd([] {
      std::fputs("chromium ended by itself: the engine stand-in ends with it\n", stderr);
      std::fflush(stderr);
      Finish(5);
    });
    tabs->OnRequest([this](uint32_t tab, const OutMessage& message, std::function<void(const std::string&)> answered) {
      coreCalls_.Call(ChannelOfTab(tab, options_.token), message.name, message.bytes,
                      [this, name = message.name, answered = std::move(answered)](const std::string& reply) {
                        LogReply(name, reply);
                        answered(reply);
                      });
    });
    tabs->OnOpened([this](uint32_t opener, std::string& token) { return AdoptTab(opener, token); });
    tabs->OnFrame([this](uint32_t tab, engine_standin::BgraImage frame) { ShowFrame(tab, std::move(frame)); });
    tabs->OnPicturePost([this](std::function<void()> job) { PostPicture(std::move(job)); });
    g_pageMenu = [this](HWND, UINT message) {
      if (!chromium_ || !chromium_->ContextMenuOpen()) return false;
      const bool click = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
      if (click || message == WM_KILLFOCUS) chromium_->CloseContextMenu();
      // A right press opens the page's menu where it is, as the engine's own window does: it is
      // never eaten, also when it comes while a menu just chosen from is still going (its window
      // already gone), which would have left the user's right click without a menu.
      return click && message != WM_RBUTTONDOWN;
    };
    g_rightButton = [this](HWND window, bool down) {
      for (const auto& [token, shown] : windows_) {
        auto active = activeTabs_.find(token);
        if (shown == window && active != activeTabs_.end() && chromium_) chromium_->RightButton(active->second, down);
      }
    };
    tabs->OnDownloadLine([this](uint32_t tab, const std::u16string& line) {
      HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(WindowOf(TokenOfTab(tab, options_.token))));
      g_downloadLines[window] = line;
      InvalidateRect(window, nullptr, FALSE);
    });
    tabs->OnDialogOwner([this](uint32_t tab) {
      return reinterpret_cast<HWND>(static_cast<UINT_PTR>(WindowOf(TokenOfTab(tab, options_.token))));
    });
    chromium_ = std::move(tabs);
    g_windowInput = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      return WindowInput(window, message, wParam, lParam);
    };
  }

  // The engine's first tab, the blank page of its command line, which it announces on every start.
  void AnnounceOwnFirstTab(ipc_interface* main) {
    const OutMessage created = engine_standin::OwnFirstTabCreated(options_.token);
    Send(main, created.name, created.bytes);
  }

  // A tab that a page opened: a new engine tab in its opener's frame.
  uint32_t AdoptTab(uint32_t opener, std::string& token) {
    token = TokenOfTab(opener, options_.token);
    const uint32_t tab = nextTab_++;
    {
      std::lock_guard lock(lock_);
      tabChannels_[tab] = token;
    }
    tabs_.emplace(tab, TestTab(tab, PageOf));
    return tab;
  }

  // A frame of a shown tab into its frame's window, when the tab is still the one shown there.
  void ShowFrame(uint32_t tab, engine_standin::BgraImage frame) {
    const std::string token = TokenOfTab(tab, options_.token);
    auto active = activeTabs_.find(token);
    if (active == activeTabs_.end() || active->second != tab) return;
    HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(WindowOf(token)));
    g_windowFrames[window] = std::move(frame);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }

  static int32_t KeyModifiers() {
    const auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    return (held(VK_MENU) ? engine_standin::kAltModifier : 0) | (held(VK_CONTROL) ? engine_standin::kControlModifier : 0) |
           (held(VK_SHIFT) ? engine_standin::kShiftModifier : 0);
  }

  // Size and input of an engine window for the tab it shows; -1 for what is not handled here.
  LRESULT WindowInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::string token;
    for (const auto& [t, w] : windows_) {
      if (w == window) token = t;
    }
    auto active = activeTabs_.find(token);
    if (!chromium_ || token.empty() || active == activeTabs_.end()) return -1;
    const uint32_t tab = active->second;
    const int32_t modifiers = ((wParam & MK_SHIFT) ? 8 : 0) | ((wParam & MK_CONTROL) ? 2 : 0);
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    switch (message) {
      case WM_SIZE:
        if (LOWORD(lParam) > 0 && HIWORD(lParam) > 0) chromium_->Show(tab, LOWORD(lParam), HIWORD(lParam));
        return 0;
      case WM_MOUSEMOVE:
        chromium_->Mouse(tab, "mouseMoved", x, y, (wParam & MK_LBUTTON) ? "left" : "none", 0, modifiers);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        // A click into the page gives it the keyboard, as chromium's own window takes it; also
        // when this process counts the window as the focus already, since the core that holds
        // it may have moved its keyboard elsewhere meanwhile and follows only on being told.
        SetFocus(window);
        [[fallthrough]];
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP: {
        const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        const char* button = (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) ? "left"
                             : (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) ? "right" : "middle";
        chromium_->Mouse(tab, down ? "mousePressed" : "mouseReleased", x, y, button, 1, modifiers);
        return 0;
      }
      case WM_MOUSEWHEEL: {
        POINT at{x, y};  // the wheel's position is on the screen
        ScreenToClient(window, &at);
        chromium_->Mouse(tab, "mouseWheel", at.x, at.y, "none", 0, modifiers, 0, -static_cast<int32_t>(static_cast<short>(HIWORD(wParam))));
        return 0;
      }
      // Every key is the core's first: its key handling may take it before the page sees it,
      // and the character typed with a key it took goes with the key.
      // The system keys (Alt with a key, F10) are the main window's: they go on to
      // DefWindowProc, which hands them to the window this one is a part of.
      case WM_KEYDOWN:
      case WM_KEYUP:
        if (coreKeys_.Offer(message, [&] { return TakenByCore(window, message, wParam, lParam); })) return 0;
        chromium_->Key(tab, message == WM_KEYDOWN, static_cast<int32_t>(wParam), KeyModifiers());
        return 0;
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
      case WM_SYSCHAR:
        return coreKeys_.Offer(message, [&] { return TakenByCore(window, message, wParam, lParam); }) ? 0 : -1;
      case WM_CHAR:
        if (coreKeys_.Offer(message, [&] { return TakenByCore(window, message, wParam, lParam); })) return 0;
        chromium_->Character(tab, static_cast<char16_t>(wParam), KeyModifiers());
        return 0;
      case kImeCharMessage:
        chromium_->Character(tab, static_cast<char16_t>(wParam), 0, true);
        return 0;
      default:
        return -1;
    }
  }

  // Offers a key of the engine window to the core's page host (EngineKeyHandBack.h); true when
  // the core took it. Only a hung core leaves the key to the page.
  bool TakenByCore(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!options_.ownerWindow) return false;
    engine_protocol::EngineKeyRecord key{message, 0, wParam, static_cast<std::int64_t>(lParam)};
    COPYDATASTRUCT data{engine_protocol::kEngineKeyCopyDataTag, sizeof key, &key};
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(options_.ownerWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                             reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG,
                             kKeyHandBackMs, &answer)) {
      return false;
    }
    return answer == 1;
  }

  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(lock_);
      jobs_.push_back(std::move(job));
    }
    SetEvent(jobsReady_);
  }

  // The pictures for the screen go before the other work: a frame that came while the main
  // thread waited for chromium is drawn as soon as it is free, not after the replies and calls
  // of a load that queued up meanwhile.
  void PostPicture(std::function<void()> job) {
    {
      std::lock_guard lock(lock_);
      pictureJobs_.push_back(std::move(job));
    }
    SetEvent(jobsReady_);
  }

  // The main thread's loop: its windows' messages and the listeners' work, until the end. The
  // core's end is noticed only when the channel is asked, so the loop asks now and then: a core
  // that ended before it sent anything would otherwise leave the stand-in running for good.
  void Run(ipc_interface* main) {
    DWORD lastCheck = GetTickCount();
    while (WaitForSingleObject(g_done, 0) != WAIT_OBJECT_0) {
      if (GetTickCount() - lastCheck >= kCoreCheckMs) {
        lastCheck = GetTickCount();
        if (main && !main->is_connected() && !finalizing_) Finish(3);
      }
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      std::function<void()> job;
      {
        std::lock_guard lock(lock_);
        std::deque<std::function<void()>>& next = pictureJobs_.empty() ? jobs_ : pictureJobs_;
        if (!next.empty()) {
          job = std::move(next.front());
          next.pop_front();
        }
      }
      if (job) {
        job();
        continue;
      }
      // Input, calls from the core and timers wake the thread as soon as the listeners' work:
      // the page's wheel and keys, and the core's placing of its windows, wait for nothing.
      const HANDLE wakers[] = {jobsReady_, g_done};
      MsgWaitForMultipleObjects(2, wakers, FALSE, kCoreCheckMs, QS_ALLINPUT);
    }
  }

  void Close() {
    if (chromium_) chromium_->Close();
    for (auto& [token, channel] : channels_) channel->close();
    coreCalls_.Stop();
  }

  // Hands a message to the core behind every message and call asked before it (CoreCalls.h:
  // this thread never waits for the core); its answer is reported on standard output.
  void Send(ipc_interface* channel, const std::string& name, const std::string& bytes) {
    coreCalls_.Call(channel, name, bytes, [this, name](const std::string& reply) { LogReply(name, reply); });
  }

  void LogReply(const std::string& name, const std::string& reply) {
    // The zero bytes that fill the reply's section are no part of it.
    std::string shown = reply;
    shown.erase(shown.find_last_not_of('\0') + 1);
    Log("reply " + name + " " + Hex(shown, 8));
  }

  void Log(const std::string& line) {
    if (options_.log.empty()) {
      // The reply lines are a test's record; a browser started by the user keeps its terminal
      // for what goes wrong.
      if (chromium_ || startingChromium_) {
        if (!options_.chromiumLog.empty()) std::ofstream(options_.chromiumLog, std::ios::app) << line << '\n';
        return;
      }
      std::fputs((line + "\n").c_str(), stdout);
      std::fflush(stdout);
    } else {
      std::ofstream(options_.log, std::ios::app) << line << '\n';
    }
  }

  void SendMalformed(ipc_interface* channel) {
    Send(channel, "TitleChanged", std::string("\x92\xA1x\x07", 4));                          // wrong element types
    Send(channel, "TabCreated", std::string("\x94\x01\xDD\xFF\xFF\xFF\xFF", 7));             // an array beyond the payload
    Send(channel, "TitleChanged", std::string("\x92\x01\xDB\x7F\xFF\xFF\xFF" "abc", 10));   // a string beyond it
    Send(channel, "NewTabAck", std::string("\x81\x01\x02", 3));                              // a map
    Send(channel, "RequestContextMenuResource", std::string(16, '\0'));                      // only zero bytes
  }

  void SendScript(ipc_interface* channel) {
    for (const ScriptMessage& message : ReadScriptFile(options_.script)) Send(channel, message.name, message.bytes);
  }

 private:
  // The user's download folder, the shell's own; empty when it cannot be had.
  static std::string DownloadFolder() {
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &path)) && path) folder = tw::Utf16ToUtf8(path);
    CoTaskMemFree(path);
    return folder;
  }

  uint32_t WindowOf(const std::string& token) {
    HWND& window = windows_[token];
    if (!window) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = EngineWindowProc;
      wc.lpszClassName = u"Chrome_WidgetWin_1";
      RegisterClassExW(&wc);
      window = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
      // The core moves a page window only from a parent: each starts, hidden, as a child of the
      // host window it named.
      if (window && options_.ownerWindow && IsWindow(options_.ownerWindow)) {
        SetWindowLongW(window, GWL_STYLE, LONG(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
        SetParent(window, options_.ownerWindow);
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    return static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(window));
  }

  void Counted() {
    if (options_.dieAfter > 0 && ++received_ >= options_.dieAfter) {
      Log("exit 9");
      std::_Exit(9);
    }
  }

  template <class Command>
  void On(ipc_interface* channel, const char* name, std::function<void(const Command&, const std::string& token)> step,
          const std::string& token, std::string reply = PackBoolReply(true), std::function<void()> onArrival = nullptr) {
    // `onArrival` runs on the channel's thread as soon as a readable command is there, before its
    // step waits its turn on the main thread.
    channel->add_listener(name, [this, step, token, reply, onArrival](ipc_interface*, const char*, ipc_data_interface* data) {
      Counted();
      Command command;
      const int size = data->size();
      const bool read = size > 0 && Read(data->data(), static_cast<std::size_t>(size), command);
      const std::string answer = read ? reply : PackBoolReply(false);
      data->set(answer.data(), static_cast<int>(answer.size()));
      if (read && onArrival) onArrival();
      if (read && step) Post([step, command, token] { step(command, token); });
    });
  }

  // A command that headless chromium and the test mode cannot serve: answered and logged.
  template <class Command>
  std::function<void(const Command&, const std::string&)> NoEffect(const char* name) {
    const std::string logged = name;
    return [this, logged](const Command&, const std::string&) { Log("no effect: " + logged); };
  }

  // The first page of a new tab, on the tab's own channel: the blank document it starts with.
  TestTab* OpenTab(uint32_t requestId, const std::string& tabToken, bool announceBlank = true, bool isPrivate = false) {
    const uint32_t tab = nextTab_++;
    if (chromium_ && !chromium_->OpenTab(tab, isPrivate, tabToken)) Log("chromium did not open a target for tab " + std::to_string(tab));
    ipc_interface* channel = Connect(tabToken);
    {
      std::lock_guard lock(lock_);
      tabChannels_[tab] = tabToken;
    }
    TestTab* made = &tabs_.emplace(tab, TestTab(tab, PageOf)).first->second;
    if (!activeTabs_.count(tabToken)) {
      activeTabs_[tabToken] = tab;
      if (chromium_) {
        const SIZE view = ViewOf(tabToken);
        chromium_->Show(tab, view.cx, view.cy);
      }
    }
    if (requestId) {
      NewTabAckPayload ack;
      ack.tab_id = tab;
      ack.request_id = requestId;
      Send(channel, "NewTabAck", PackEnginePayload(ack));
    }
    if (announceBlank) {
      TabIdPayload loaded;
      loaded.tab_id = tab;
      Send(channel, "LoadCompletedMainFrame", PackEnginePayload(loaded));
    }
    return made;
  }

  static engine_standin::PageInfo PageOf(const std::string& address) {
    if (!engine_standin::IsReadableAddress(address)) return {address, {}, {}, {}};
    return engine_standin::ParsePage(engine_standin::FetchPage(address), address);
  }

  std::string TokenOfTab(uint32_t tab, const std::string& fallback) {
    std::lock_guard lock(lock_);
    auto it = tabChannels_.find(tab);
    return it == tabChannels_.end() ? fallback : it->second;
  }

  TestTab* TabOf(uint32_t tab) {
    auto it = tabs_.find(tab);
    return it == tabs_.end() ? nullptr : &it->second;
  }

  SIZE ViewOf(const std::string& token) {
    RECT area{};
    GetClientRect(reinterpret_cast<HWND>(static_cast<UINT_PTR>(WindowOf(token))), &area);
    return {std::max<LONG>(1, area.right - area.left), std::max<LONG>(1, area.bottom - area.top)};
  }

  // Messages of chromium's events and answers, on the tab's channel.
  void Emit(uint32_t tab, const std::vector<OutMessage>& messages) { SendAll(tab, options_.token, messages); }

  void SendAll(uint32_t tab, const std::string& from, const std::vector<OutMessage>& messages) {
    ipc_interface* channel = ChannelOfTab(tab, from);
    for (const OutMessage& message : messages) Send(channel, message.name, message.bytes);
  }

  void SendBlock(const char* name, uint32_t tab, const std::string& from, int32_t width, int32_t height) {
    TestTab* page = TabOf(tab);
    const uint32_t colour = engine_standin::AddressColour(page ? page->CurrentUrl() : std::string());
    const TabImagePayload block = blocks_.FillColour(name, tab, width, height, colour);
    Send(ChannelOfTab(tab, from), name, PackEnginePayload(block));
  }

  // The window of the tab's frame shows the tab when it is the frame's active one.
  void Repaint(const std::string& token) {
    HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(WindowOf(token)));
    auto active = activeTabs_.find(token);
    TestTab* page = active == activeTabs_.end() ? nullptr : TabOf(active->second);
    if (!chromium_) g_windowFrames.erase(window);
    if (page && !page->CurrentUrl().empty()) g_windowColours[window] = engine_standin::AddressColour(page->CurrentUrl());
    else g_windowColours.erase(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }

  // A load's messages, then the thumbnail of the page it shows.
  void Loaded(uint32_t tab, const std::string& from, const std::vector<OutMessage>& messages) {
    if (messages.empty()) return;
    SendAll(tab, from, messages);
    const std::string token = TokenOfTab(tab, from);
    const SIZE view = ViewOf(token);
    SendBlock("ThumbnailCreated", tab, from, std::max<LONG>(1, view.cx / 4), std::max<LONG>(1, view.cy / 4));
    Repaint(token);
  }

  void OpenUrl(uint32_t tab, const std::string& from, const std::string& address) {
    TestTab* page = TabOf(tab);
    if (!page) return;
    if (chromium_) return chromium_->Navigate(tab, address);
    auto lock = navigationLocks_.find(tab);
    if (lock != navigationLocks_.end() && !page->CurrentUrl().empty() && address != page->CurrentUrl()) {
      // A locked tab keeps its page: the other address opens beside it, in the same frame.
      const std::string token = TokenOfTab(tab, from);
      TestTab* opened = OpenTab(0, token, false);
      TabCreatedPayload created;
      created.tab_id = opened->id();
      created.url = tw::Utf8ToUtf16(address);
      created.opener_tab_id = tab;
      created.ipc_token = token;
      Send(ChannelOfTab(tab, from), "TabCreated", PackEnginePayload(created));
      Loaded(opened->id(), token, opened->Navigate(address, engine_standin::kNavigateLink));
      return;
    }
    Loaded(tab, from, page->Navigate(address));
  }

  void Activate(uint32_t tab, const std::string& from) {
    if (!TabOf(tab)) return;
    const std::string token = TokenOfTab(tab, from);
    auto active = activeTabs_.find(token);
    if (active != activeTabs_.end() && active->second != tab && TabOf(active->second) && chromium_) {
      chromium_->SendImage(active->second, "SnapshotImageCreated");
    } else if (active != activeTabs_.end() && active->second != tab && TabOf(active->second)) {
      const SIZE view = ViewOf(token);
      SendBlock("SnapshotImageCreated", active->second, from, view.cx, view.cy);
    }
    if (chromium_ && active != activeTabs_.end() && active->second != tab) chromium_->Hide(active->second);
    activeTabs_[token] = tab;
    if (chromium_) {
      const SIZE view = ViewOf(token);
      chromium_->Show(tab, view.cx, view.cy);
    }
    Repaint(token);
  }

  void CloseTab(uint32_t tab, const std::string& from) {
    const std::string token = TokenOfTab(tab, from);
    if (chromium_) chromium_->CloseTab(tab);
    tabs_.erase(tab);
    navigationLocks_.erase(tab);
    blocks_.DropTab(tab);
    if (auto active = activeTabs_.find(token); active != activeTabs_.end() && active->second == tab) activeTabs_.erase(active);
    Repaint(token);
  }

  void Scroll(uint32_t tab, const std::string& from, int32_t x, int32_t y, bool relative) {
    TestTab* page = TabOf(tab);
    if (!page) return;
    if (chromium_) return chromium_->ScrollTo(tab, x, y, relative);
    if (relative) {
      x = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(page->scroll().first) + x, INT32_MIN, INT32_MAX));
      y = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(page->scroll().second) + y, INT32_MIN, INT32_MAX));
    }
    const SIZE view = ViewOf(TokenOfTab(tab, from));
    SendAll(tab, from, page->ScrollTo(x, y, view.cx, view.cy));
  }

  ipc_interface* ChannelOfToken(const std::string& token) {
    std::lock_guard lock(lock_);
    auto channel = channels_.find(token);
    return channel == channels_.end() ? nullptr : channel->second.get();
  }

  // The browser of a frame's channel closes with every tab in it; the core has let go of their
  // ids already, so nothing is said about them.
  void CloseBrowser(const std::string& token) {
    std::vector<uint32_t> closing;
    for (const auto& [tab, page] : tabs_) {
      if (TokenOfTab(tab, options_.token) == token) closing.push_back(tab);
    }
    for (uint32_t tab : closing) CloseTab(tab, token);
  }

  ipc_interface* ChannelOfTab(uint32_t tab, const std::string& fallback) {
    std::lock_guard lock(lock_);
    auto it = tabChannels_.find(tab);
    auto channel = channels_.find(it == tabChannels_.end() ? fallback : it->second);
    return channel == channels_.end() ? nullptr : channel->second.get();
  }

  void RegisterProtocol(ipc_interface* channel, const std::string& token) {
    On<NewTabCommand>(channel, "NewTab", [this](const NewTabCommand& c, const std::string& from) {
      OpenTab(c.request_id, c.ipc_token.empty() ? from : c.ipc_token, true, c.is_private);
    }, token);
    On<RestoredTabCommand>(channel, "AddRestoredTab", [this](const RestoredTabCommand& c, const std::string& from) {
      const std::string tabToken = c.ipc_token.empty() ? from : c.ipc_token;
      TestTab* tab = OpenTab(c.request_id, tabToken, true, c.is_private);
      if (chromium_) return chromium_->Restore(tab->id(), c.history, c.current_index);
      Loaded(tab->id(), tabToken, tab->Restore(c.history, c.current_index));
    }, token);
    On<TabTextCommand>(channel, "OpenURL", [this](const TabTextCommand& c, const std::string& from) {
      OpenUrl(c.tab_id, from, c.text);
    }, token);
    const auto move = [this](uint32_t tab, const std::string& from, int32_t offset) {
      if (chromium_) return chromium_->GoToOffset(tab, offset);
      if (TestTab* page = TabOf(tab)) Loaded(tab, from, page->GoToOffset(offset));
    };
    On<TabCommand>(channel, "GoBack", [move](const TabCommand& c, const std::string& from) { move(c.tab_id, from, -1); }, token);
    On<TabCommand>(channel, "GoForward", [move](const TabCommand& c, const std::string& from) { move(c.tab_id, from, 1); }, token);
    On<TabIntCommand>(channel, "NavigationGoToOffset", [move](const TabIntCommand& c, const std::string& from) {
      move(c.tab_id, from, c.value);
    }, token);
    for (const char* name : {"Reload", "ReloadIgnoringCache"}) {
      const bool ignoreCache = std::strcmp(name, "ReloadIgnoringCache") == 0;
      On<TabCommand>(channel, name, [this, ignoreCache](const TabCommand& c, const std::string& from) {
        if (chromium_) return chromium_->Reload(c.tab_id, ignoreCache);
        if (TestTab* page = TabOf(c.tab_id)) Loaded(c.tab_id, from, page->Reload());
      }, token);
    }
    On<TabCommand>(channel, "clearNavigationHistory", [this](const TabCommand& c, const std::string& from) {
      if (chromium_) return chromium_->ClearHistory(c.tab_id);
      if (TestTab* page = TabOf(c.tab_id)) SendAll(c.tab_id, from, page->ClearHistory());
    }, token);
    On<TabIntCommand>(channel, "SetZoomFactor", [this](const TabIntCommand& c, const std::string& from) {
      if (chromium_) return chromium_->SetZoom(c.tab_id, c.value);
      if (TestTab* page = TabOf(c.tab_id)) {
        page->set_zoom(c.value);
        SendAll(c.tab_id, from, page->TabInfo());
      }
    }, token);
    On<TabPointCommand>(channel, "SetScrollOffset", [this](const TabPointCommand& c, const std::string& from) {
      Scroll(c.tab_id, from, c.x, c.y, false);
    }, token);
    On<TabPointCommand>(channel, "ScrollBy", [this](const TabPointCommand& c, const std::string& from) {
      Scroll(c.tab_id, from, c.x, c.y, true);
    }, token);
    On<TabCommand>(channel, "setActivetab", [this](const TabCommand& c, const std::string& from) { Activate(c.tab_id, from); }, token);
    On<TabCommand>(channel, "CloseTab", [this](const TabCommand& c, const std::string& from) { CloseTab(c.tab_id, from); }, token);
    On<TabCommand>(channel, "TakeCaptureFull", [this](const TabCommand& c, const std::string& from) {
      if (!TabOf(c.tab_id)) return;
      if (chromium_) return chromium_->SendImage(c.tab_id, "TakeCaptureFull");
      const SIZE view = ViewOf(TokenOfTab(c.tab_id, from));
      SendBlock("TakeCaptureFull", c.tab_id, from, view.cx, std::max<int32_t>(view.cy, engine_standin::kTestContentHeight));
    }, token);
    // No script runs in the test mode: every script's value is undefined, which JSON writes as null.
    On<AsyncScriptCommand>(channel, "ExecuteJavascriptAsync", [this](const AsyncScriptCommand& c, const std::string& from) {
      auto answer = [this, c, from](const std::string& json) {
        ExecuteJavascriptAsyncResultPayload result;
        result.tab_id = c.tab_id;
        result.script_id = tw::Utf8ToUtf16(c.script_id);
        result.result = tw::Utf8ToUtf16(json);
        Send(ChannelOfTab(c.tab_id, from), "ExecuteJavascriptAsyncResult", PackEnginePayload(result));
      };
      if (chromium_) chromium_->EvaluateLater(c.tab_id, c.script, answer);
      else answer("null");
    }, token);
    On<TabTextFlagCommand>(channel, "ExecuteJavascript", [this](const TabTextFlagCommand& c, const std::string&) {
      if (chromium_) chromium_->Evaluate(c.tab_id, c.text);
    }, token);
    On<TabCommand>(channel, "Stop", [this](const TabCommand& c, const std::string&) {
      if (chromium_) chromium_->Stop(c.tab_id);
    }, token);
    On<UserAgentCommand>(channel, "SetUserAgent", [this](const UserAgentCommand& c, const std::string&) {
      if (chromium_) chromium_->SetUserAgent(c.tab_id, c.user_agent);
    }, token);
    On<SecuritySettingsCommand>(channel, "SetSecuritySettings", [this](const SecuritySettingsCommand& c, const std::string&) {
      if (!chromium_) return;
      chromium_->SetScriptsEnabled(c.tab_id, c.allow_javascript);
      chromium_->SetImagesEnabled(c.tab_id, c.allow_images);
    }, token);
    On<NavigationLockCommand>(channel, "SetNavigationLock", [this](const NavigationLockCommand& c, const std::string&) {
      if (chromium_) chromium_->SetNavigationLock(c.tab_id, c.locked, c.lock_uri);
      if (c.locked) navigationLocks_[c.tab_id] = c.lock_uri;
      else navigationLocks_.erase(c.tab_id);
    }, token);
    // Answered on the channel's thread: the core waits for it, the main thread may be busy.
    channel->add_listener("GetDownloading", [this](ipc_interface*, const char*, ipc_data_interface* data) {
      Counted();
      const std::string answer = PackUIntReply(chromium_ ? chromium_->DownloadsInProgress() : 0);
      data->set(answer.data(), static_cast<int>(answer.size()));
    });
    On<TabCommand>(channel, "GetHwnd", [this](const TabCommand&, const std::string& from) {
      const OutMessage report = engine_standin::WindowReport(WindowOf(from), from);
      Send(ChannelOfToken(from), report.name, report.bytes);
    }, token);
    On<TabCommand>(channel, "CloseBrowser", [this](const TabCommand&, const std::string& from) { CloseBrowser(from); }, token);
    // The core answers nothing after this, its last word: the main thread goes on to close the
    // channels, which ends any send of ours still waiting (CoreCalls), so the core's wait for
    // this program to end is not drawn out.
    On<EmptyCommand>(channel, "ClientFinalize", [this](const EmptyCommand&, const std::string&) {
      if (chromium_) chromium_->Close();
      Finish(0);
    }, token, PackBoolReply(true), [this] { finalizing_ = true; });
    // The page's own editing commands.
    for (const auto& [name, script] : {std::pair{"Copy", "document.execCommand('copy')"},
                                       std::pair{"Cut", "document.execCommand('cut')"},
                                       std::pair{"Paste", "document.execCommand('paste')"},
                                       std::pair{"SelectAll", "document.execCommand('selectAll')"},
                                       std::pair{"StopFinding", "getSelection().removeAllRanges()"}}) {
      const std::string run = script;
      On<TabCommand>(channel, name, [this, run](const TabCommand& c, const std::string&) {
        if (chromium_) chromium_->Evaluate(c.tab_id, run);
      }, token);
    }
    // Headless chromium has no engine UI for these: they are answered and written to the log.
    for (const char* name : {"BasicPrint", "Print", "SavePage", "ViewSelectedSource", "ShowWebsiteSettings",
                             "OpenTaskManager"}) {
      On<TabCommand>(channel, name, NoEffect<TabCommand>(name), token);
    }
    for (const char* name : {"MainWindowMove", "Focus"}) On<TabCommand>(channel, name, nullptr, token);
    for (const char* name : {"SetEncoding", "AddDummyDownload"}) On<TabTextCommand>(channel, name, NoEffect<TabTextCommand>(name), token);
    // The page's own find: the next match of the text, forwards or backwards.
    On<TabTextFlagCommand>(channel, "Find", [this](const TabTextFlagCommand& c, const std::string&) {
      if (!chromium_) return;
      chromium_->Evaluate(c.tab_id, "window.find(" + Json::valueToQuotedString(c.text.c_str()) + ", false, " +
                                        (c.flag ? "false" : "true") + ", true)");
    }, token);
    // A test's extensions, when it gives their fixture; the engine's extensions are none of ours.
    On<TabCommand>(channel, "GetExtensions", [this](const TabCommand& c, const std::string& from) {
      static const std::optional<engine_standin::ExtensionFixture> fixture = engine_standin::LoadExtensionFixture();
      if (!fixture) return Log("no effect: GetExtensions");
      GetExtensionsAckPayload ack;
      ack.tab_id = c.tab_id;
      ack.extensions = fixture->extensions;
      Send(ChannelOfTab(c.tab_id, from), "GetExtensionsAck", PackEnginePayload(ack));
    }, token);
    On<ExtensionActionCommand>(channel, "ExecuteExtensionAction", [this](const ExtensionActionCommand& c, const std::string&) {
      static const std::optional<engine_standin::ExtensionFixture> fixture = engine_standin::LoadExtensionFixture();
      if (!fixture || fixture->log.empty()) return Log("no effect: ExecuteExtensionAction");
      std::ofstream(fixture->log, std::ios::app) << engine_standin::ExtensionActionLine(c) << '\n';
    }, token);
    // Fetched by the tab's page in chromium; without chromium nothing is fetched and the download
    // ends interrupted at once, so that the core's waiter hears of it.
    On<DownloadCommand>(channel, "DownloadFromUri", [this](const DownloadCommand& c, const std::string& from) {
      auto report = [this, c, from](const std::string& answer) {
        Send(ChannelOfTab(c.tab_id, from), "DownloadFinished", PackEnginePayload(engine_standin::FinishUriDownload(c, answer)));
      };
      if (chromium_) chromium_->EvaluateLater(c.tab_id, engine_standin::UriDownloadScript(c), report);
      else report("null");
    }, token);
    On<BrowsingDataCommand>(channel, "RemoveBrowsingData", [this](const BrowsingDataCommand& c, const std::string&) {
      if (!chromium_) return;
      chromium_->RemoveBrowsingData(c.cookie, c.cache, c.history);
      if (c.history) {
        for (auto& [tab, page] : tabs_) chromium_->ClearHistory(tab);
      }
    }, token);
    for (const char* name : {"InstallUnpackedExtension", "InstallPackedExtension", "ClearExtensionIconCache"}) {
      On<PathCommand>(channel, name, NoEffect<PathCommand>(name), token);
    }
    for (const char* name : {"StatusBarInfo", "ChangeImeStatus"}) On<FlagCommand>(channel, name, NoEffect<FlagCommand>(name), token);
  }

  Options options_;
  std::mutex lock_;
  HANDLE jobsReady_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // set by Post
  std::deque<std::function<void()>> jobs_;
  std::deque<std::function<void()>> pictureJobs_;  // run before jobs_, under lock_
  std::map<std::string, std::unique_ptr<ipc_interface>> channels_;  // main thread writes, under lock_
  std::map<uint32_t, std::string> tabChannels_;                     // under lock_
  std::map<std::string, HWND> windows_;                             // main thread
  std::atomic<long> received_{0};
  std::atomic<bool> finalizing_{false};                             // set on a channel's thread
  uint32_t nextTab_ = 1;                                            // main thread
  std::map<uint32_t, TestTab> tabs_;                                // main thread
  std::map<std::string, uint32_t> activeTabs_;                      // by frame token, main thread
  std::map<uint32_t, std::string> navigationLocks_;                 // main thread
  engine_standin::PixelBlocks blocks_;                              // main thread
  engine_standin::CoreKeys coreKeys_;                               // main thread
  std::unique_ptr<engine_standin::ChromiumTabs> chromium_;          // chromium mode, main thread
  // Last, so that its worker ends before the channels it calls on go.
  engine_standin::CoreCalls coreCalls_{[this](std::function<void()> job) { Post(std::move(job)); }};
  bool startingChromium_ = false;  // what chromium's start logs stays off standard output too
};

int RunEngine(const Options& options) {
  EnginePeer peer(options);
  peer.StartChromium();
  ipc_interface* main = peer.Connect(options.token);
  if (!main) return g_exitCode.load() == 3 ? 3 : 4;
  if (!options.silent) {
    peer.AnnounceOwnFirstTab(main);
    if (options.malformed) peer.SendMalformed(main);
    if (!options.script.empty()) peer.SendScript(main);
  }
  peer.Run(main);
  peer.Close();
  peer.Log("exit " + std::to_string(g_exitCode.load()));
  return g_exitCode.load();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const char* log = std::getenv("TARNWICK_STANDIN_LOG"); log && *log) options.chromiumLog = log;
  std::string mode;
  std::string argvFile;
  unsigned long corePid = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--standin-", 10) == 0) options.testSwitches = true;
    if (const char* v = SwitchValue(argv[i], "--ipc-token=")) options.token = v;
    else if (const char* v = SwitchValue(argv[i], "--ipc-test-mode=")) mode = v;
    else if (const char* v = SwitchValue(argv[i], "--chromium-bridge-pid=")) corePid = options.corePid = std::strtoul(v, nullptr, 10);
    else if (std::strcmp(argv[i], "--standin-silent") == 0) options.silent = true;
    else if (const char* v = SwitchValue(argv[i], "--standin-die-after=")) options.dieAfter = std::strtol(v, nullptr, 10);
    else if (std::strcmp(argv[i], "--standin-malformed") == 0) options.malformed = true;
    else if (const char* v = SwitchValue(argv[i], "--standin-script=")) options.script = v;
    else if (const char* v = SwitchValue(argv[i], "--standin-argv-file=")) argvFile = v;
    else if (const char* v = SwitchValue(argv[i], "--standin-log=")) options.log = v;
    else if (const char* v = SwitchValue(argv[i], "--user-data-dir=")) options.userDataDir = v;
    else if (const char* v = SwitchValue(argv[i], "--user-agent=")) options.userAgent = v;
    else if (const char* v = SwitchValue(argv[i], "--lang=")) options.lang = v;
    else if (const char* v = SwitchValue(argv[i], "--force-device-scale-factor=")) options.scaleFactor = v;
    else if (std::strcmp(argv[i], "--disable-popup-blocking") == 0) options.allowPopups = true;
    else if (const char* v = SwitchValue(argv[i], "--owner-hwnd="))
      options.ownerWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::max(0L, std::strtol(v, nullptr, 10))));
  }
  if (!argvFile.empty()) {
    std::ofstream out(argvFile);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
  }
  if (options.token.empty()) return 2;
  engine_standin::EndWithCore(corePid);
  if (mode == "bad-reply") return AnswerWithBadReply(options.token);
  g_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (mode.empty()) return RunEngine(options);
  if (mode != "serve" && mode != "call-server") return 2;

  std::unique_ptr<ipc_interface> channel(tw::ipc::CreateEndpoint());
  if (!channel) return 4;
  RegisterTestListeners(channel.get());
  if (!channel->open(false, options.token.c_str())) return 4;
  if (corePid && !channel->watch_process(corePid, OnCoreEnded, 0)) return 3;
  if (mode == "call-server" && !CallServer(channel.get())) Finish(4);
  WaitForSingleObject(g_done, INFINITE);
  channel->close();
  return g_exitCode.load();
}
