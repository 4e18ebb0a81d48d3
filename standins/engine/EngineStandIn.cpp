// The engine program's stand-in ("chrome.exe" in the folder ChromiumEngine below the plug-in
// folder). Started by the core, it speaks the engine protocol as the engine's end of each
// channel, answering without rendering anything: every command gets its reply, NewTab and
// AddRestoredTab get NewTabAck and the first page's LoadCompletedMainFrame, OpenURL gets
// URLChanged, TitleChanged (the address as title) and LoadCompletedMainFrame, GetHwnd gets
// GetHwndAck, and "ClientFinalize" ends it. Each frame has a top-level window of class
// "Chrome_WidgetWin_1", reported by ChromiumInfo when its channel connects.
// Switches (unknown ones are ignored, as the core's command line carries many):
//   --ipc-token=CHANNEL         the channel of frame 1, general (required)
//   --chromium-bridge-pid=PID   the core's process: the stand-in ends when it ends
//   --ipc-test-mode=MODE        the channel tests' peer instead of the engine (see below)
//   --standin-silent            connect, then answer nothing and send nothing
//   --standin-die-after=N       end at once (exit code 9) on the N-th command
//   --standin-malformed         send malformed payloads after connecting
//   --standin-script=FILE       send the messages of the file after connecting, in order (a line:
//                               a name, a blank, the payload as a JSON array)
//   --standin-argv-file=FILE    write the arguments, one a line, before anything else
//   --standin-log=FILE          write the reply lines there instead of standard output
// A reply line, "reply NAME HEX", names each message sent and the first bytes of the core's
// answer ("-" for none); "exit N" is the last line.
// The channel tests' modes: serve (answer "echo", "noset", "order", "slow", the post "quit");
// call-server (also send "from-peer", then "peer-got" with the core's answer); bad-reply (answer
// the first request with a reply section whose header cannot be read, then end).
// Exit codes: 0 done, 2 bad command line, 3 the core ended, 4 the channel failed, 7 quit post,
// 9 died on purpose.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ScriptMessages.h"
#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EnginePayloads.h"
#include "engine_protocol/EngineReplies.h"
#include "ipc/ipc_channel.h"
#include "ipc/ipc_endpoint.h"
#include "ipc/ipc_interface.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace {

std::atomic<int> g_exitCode{-1};
HANDLE g_done = nullptr;

void Finish(int code) {
  int expected = -1;
  g_exitCode.compare_exchange_strong(expected, code);
  SetEvent(g_done);
}

void OnCoreEnded(int) { Finish(3); }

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
  bool silent = false;
  long dieAfter = 0;
  bool malformed = false;
  std::string script;
  std::string log;
};

// The engine's end of every channel. Listeners run on the channels' listener threads and hand
// their work to the main thread, which owns the windows and does every send (a listener must
// not wait for a reply).
class EnginePeer {
 public:
  explicit EnginePeer(Options options) : options_(std::move(options)) {}

  // Connects to the token's channel, registers the protocol on it and reports its window.
  ipc_interface* Connect(const std::string& token) {
    if (auto it = channels_.find(token); it != channels_.end()) return it->second.get();
    std::unique_ptr<ipc_interface> channel(tw::ipc::CreateEndpoint());
    if (!channel) return nullptr;
    if (!options_.silent) RegisterProtocol(channel.get(), token);
    if (!channel->open(false, token.c_str())) return nullptr;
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

  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(lock_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }

  // The main thread's loop: its windows' messages and the listeners' work, until the end.
  void Run() {
    while (WaitForSingleObject(g_done, 0) != WAIT_OBJECT_0) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      std::function<void()> job;
      {
        std::unique_lock lock(lock_);
        wake_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !jobs_.empty(); });
        if (!jobs_.empty()) {
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
      }
      if (job) job();
    }
  }

  void Close() {
    for (auto& [token, channel] : channels_) channel->close();
  }

  // Sends a message and waits for the core's answer, reported on standard output.
  void Send(ipc_interface* channel, const std::string& name, const std::string& bytes) {
    ipc_future_interface* future = channel ? channel->send(name.c_str(), bytes.data(), static_cast<int>(bytes.size())) : nullptr;
    const void* data = nullptr;
    int size = 0;
    std::string reply;
    if (future && future->wait(&data, &size) && data && size > 0) reply.assign(static_cast<const char*>(data), size);
    if (future) future->release();
    // The zero bytes that fill the reply's section are no part of it.
    reply.erase(reply.find_last_not_of('\0') + 1);
    Log("reply " + name + " " + Hex(reply, 8));
  }

  void Log(const std::string& line) {
    if (options_.log.empty()) {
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
  uint32_t WindowOf(const std::string& token) {
    HWND& window = windows_[token];
    if (!window) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = u"Chrome_WidgetWin_1";
      RegisterClassExW(&wc);
      window = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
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
          const std::string& token, std::string reply = PackBoolReply(true)) {
    channel->add_listener(name, [this, step, token, reply](ipc_interface*, const char*, ipc_data_interface* data) {
      Counted();
      Command command;
      const int size = data->size();
      const bool read = size > 0 && Read(data->data(), static_cast<std::size_t>(size), command);
      const std::string answer = read ? reply : PackBoolReply(false);
      data->set(answer.data(), static_cast<int>(answer.size()));
      if (read && step) Post([step, command, token] { step(command, token); });
    });
  }

  // The first page of a new tab, on the tab's own channel.
  void OpenTab(uint32_t requestId, const std::string& tabToken) {
    const uint32_t tab = nextTab_++;
    ipc_interface* channel = Connect(tabToken);
    {
      std::lock_guard lock(lock_);
      tabChannels_[tab] = tabToken;
    }
    NewTabAckPayload ack;
    ack.tab_id = tab;
    ack.request_id = requestId;
    Send(channel, "NewTabAck", PackEnginePayload(ack));
    TabIdPayload loaded;
    loaded.tab_id = tab;
    Send(channel, "LoadCompletedMainFrame", PackEnginePayload(loaded));
  }

  ipc_interface* ChannelOfTab(uint32_t tab, const std::string& fallback) {
    std::lock_guard lock(lock_);
    auto it = tabChannels_.find(tab);
    auto channel = channels_.find(it == tabChannels_.end() ? fallback : it->second);
    return channel == channels_.end() ? nullptr : channel->second.get();
  }

  void RegisterProtocol(ipc_interface* channel, const std::string& token) {
    On<NewTabCommand>(channel, "NewTab", [this](const NewTabCommand& c, const std::string& from) {
      OpenTab(c.request_id, c.ipc_token.empty() ? from : c.ipc_token);
    }, token);
    On<RestoredTabCommand>(channel, "AddRestoredTab", [this](const RestoredTabCommand& c, const std::string& from) {
      OpenTab(c.request_id, c.ipc_token.empty() ? from : c.ipc_token);
    }, token);
    On<TabTextCommand>(channel, "OpenURL", [this](const TabTextCommand& c, const std::string& from) {
      ipc_interface* tabChannel = ChannelOfTab(c.tab_id, from);
      const std::u16string url = tw::Utf8ToUtf16(c.text);
      URLChangedPayload changed;
      changed.tab_id = c.tab_id;
      changed.url = url;
      Send(tabChannel, "URLChanged", PackEnginePayload(changed));
      TitleChangedPayload title;
      title.tab_id = c.tab_id;
      title.title = url;
      Send(tabChannel, "TitleChanged", PackEnginePayload(title));
      TabIdPayload loaded;
      loaded.tab_id = c.tab_id;
      Send(tabChannel, "LoadCompletedMainFrame", PackEnginePayload(loaded));
    }, token);
    On<TabCommand>(channel, "GetHwnd", [this](const TabCommand&, const std::string& from) {
      GetHwndAckPayload ack;
      ack.hwnd = WindowOf(from);
      ack.ipc_token = from;
      Send(ChannelOfTab(0, from), "GetHwndAck", PackEnginePayload(ack));
    }, token);
    On<TabCommand>(channel, "GetDownloading", nullptr, token, PackUIntReply(0));
    On<EmptyCommand>(channel, "ClientFinalize", [](const EmptyCommand&, const std::string&) { Finish(0); }, token);
    // The other commands are answered and otherwise left alone.
    for (const char* name : {"BasicPrint", "Print", "Copy", "Cut", "Paste", "SelectAll", "SavePage", "ViewSelectedSource",
                             "ShowWebsiteSettings", "Reload", "ReloadIgnoringCache", "Stop", "StopFinding", "CloseBrowser",
                             "MainWindowMove", "GoBack", "GoForward", "Focus", "clearNavigationHistory", "GetExtensions",
                             "TakeCaptureFull", "OpenTaskManager", "setActivetab", "CloseTab"}) {
      On<TabCommand>(channel, name, nullptr, token);
    }
    for (const char* name : {"SetEncoding", "AddDummyDownload"}) On<TabTextCommand>(channel, name, nullptr, token);
    for (const char* name : {"NavigationGoToOffset", "SetZoomFactor"}) On<TabIntCommand>(channel, name, nullptr, token);
    for (const char* name : {"SetScrollOffset", "ScrollBy"}) On<TabPointCommand>(channel, name, nullptr, token);
    for (const char* name : {"Find", "ExecuteJavascript"}) On<TabTextFlagCommand>(channel, name, nullptr, token);
    On<AsyncScriptCommand>(channel, "ExecuteJavascriptAsync", nullptr, token);
    On<ExtensionActionCommand>(channel, "ExecuteExtensionAction", nullptr, token);
    On<DownloadCommand>(channel, "DownloadFromUri", nullptr, token);
    On<NavigationLockCommand>(channel, "SetNavigationLock", nullptr, token);
    On<SecuritySettingsCommand>(channel, "SetSecuritySettings", nullptr, token);
    On<UserAgentCommand>(channel, "SetUserAgent", nullptr, token);
    On<BrowsingDataCommand>(channel, "RemoveBrowsingData", nullptr, token);
    for (const char* name : {"InstallUnpackedExtension", "InstallPackedExtension", "ClearExtensionIconCache"}) {
      On<PathCommand>(channel, name, nullptr, token);
    }
    for (const char* name : {"StatusBarInfo", "ChangeImeStatus"}) On<FlagCommand>(channel, name, nullptr, token);
  }

  Options options_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::map<std::string, std::unique_ptr<ipc_interface>> channels_;  // main thread writes, under lock_
  std::map<uint32_t, std::string> tabChannels_;                     // under lock_
  std::map<std::string, HWND> windows_;                             // main thread
  std::atomic<long> received_{0};
  uint32_t nextTab_ = 1;                                            // main thread
};

int RunEngine(const Options& options, unsigned long corePid) {
  EnginePeer peer(options);
  ipc_interface* main = peer.Connect(options.token);
  if (!main) return 4;
  if (corePid && !main->watch_process(corePid, OnCoreEnded, 0)) return 3;
  if (!options.silent) {
    if (options.malformed) peer.SendMalformed(main);
    if (!options.script.empty()) peer.SendScript(main);
  }
  peer.Run();
  peer.Close();
  peer.Log("exit " + std::to_string(g_exitCode.load()));
  return g_exitCode.load();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string mode;
  std::string argvFile;
  unsigned long corePid = 0;
  for (int i = 1; i < argc; ++i) {
    if (const char* v = SwitchValue(argv[i], "--ipc-token=")) options.token = v;
    else if (const char* v = SwitchValue(argv[i], "--ipc-test-mode=")) mode = v;
    else if (const char* v = SwitchValue(argv[i], "--chromium-bridge-pid=")) corePid = std::strtoul(v, nullptr, 10);
    else if (std::strcmp(argv[i], "--standin-silent") == 0) options.silent = true;
    else if (const char* v = SwitchValue(argv[i], "--standin-die-after=")) options.dieAfter = std::strtol(v, nullptr, 10);
    else if (std::strcmp(argv[i], "--standin-malformed") == 0) options.malformed = true;
    else if (const char* v = SwitchValue(argv[i], "--standin-script=")) options.script = v;
    else if (const char* v = SwitchValue(argv[i], "--standin-argv-file=")) argvFile = v;
    else if (const char* v = SwitchValue(argv[i], "--standin-log=")) options.log = v;
  }
  if (!argvFile.empty()) {
    std::ofstream out(argvFile);
    for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
  }
  if (options.token.empty()) return 2;
  if (mode == "bad-reply") return AnswerWithBadReply(options.token);
  g_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (mode.empty()) return RunEngine(options, corePid);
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
