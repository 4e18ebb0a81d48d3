// The engine program's stand-in ("chrome" in the folder ChromiumEngine): connects to the core's
// channel as the ipc client and answers the messages tests send it.
//   --ipc-token=CHANNEL         the channel to open (required)
//   --chromium-bridge-pid=PID   the core's process: the stand-in ends when it ends
//   --ipc-test-mode=MODE        serve (default): answer the test messages below;
//                               call-server: also send "from-peer" to the core first, then
//                               "peer-got" with the core's answer;
//                               bad-reply: answer the first request with a reply section whose
//                               header cannot be read, written by hand, then end.
// Test messages: "echo" answers its payload; "noset" leaves the answer to the library (the
// request as received); "order" answers "<count>:<payload>", counting the order messages; "slow"
// waits the milliseconds of its decimal payload, then echoes; the post "quit" ends the program
// (exit code 7 when its payload is "bye").
// Exit codes: 0 done, 2 bad command line, 3 the core ended, 4 the channel failed, 7 quit post.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "ipc/ipc_channel.h"
#include "ipc/ipc_endpoint.h"
#include "ipc/ipc_interface.h"
#include "platform/kernel.h"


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

}  // namespace

int main(int argc, char** argv) {
  std::string token;
  std::string mode = "serve";
  unsigned long corePid = 0;
  for (int i = 1; i < argc; ++i) {
    if (const char* v = SwitchValue(argv[i], "--ipc-token=")) token = v;
    else if (const char* v = SwitchValue(argv[i], "--ipc-test-mode=")) mode = v;
    else if (const char* v = SwitchValue(argv[i], "--chromium-bridge-pid=")) corePid = std::strtoul(v, nullptr, 10);
  }
  if (token.empty()) return 2;
  if (mode == "bad-reply") return AnswerWithBadReply(token);
  if (mode != "serve" && mode != "call-server") return 2;

  g_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::unique_ptr<ipc_interface> channel(tw::ipc::CreateEndpoint());
  if (!channel) return 4;
  RegisterTestListeners(channel.get());
  if (!channel->open(false, token.c_str())) return 4;
  if (corePid && !channel->watch_process(corePid, OnCoreEnded, 0)) return 3;
  if (mode == "call-server" && !CallServer(channel.get())) Finish(4);
  WaitForSingleObject(g_done, INFINITE);
  channel->close();
  return g_exitCode.load();
}
