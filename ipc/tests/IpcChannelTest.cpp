// Channels between this process (the core's side, as server) and the engine stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "IpcTestSupport.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace tw::ipc::testing {
namespace {

constexpr char kChannel[] = "Tarnwick-1-general";
std::atomic<int> g_deadPeerCalls{0};
std::atomic<int> g_deadPeerValue{0};
void CountDeadPeer(int value) {
  g_deadPeerValue = value;
  ++g_deadPeerCalls;
}

class IpcChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_.loaded());
    g_deadPeerCalls = 0;
    g_deadPeerValue = 0;
  }
  Endpoint OpenServer() {
    Endpoint server = module_.Make();
    EXPECT_TRUE(server && server->open(true, kChannel));
    return server;
  }
  IpcModule module_;
};

TEST_F(IpcChannel, RequestsYieldThePeersReplies) {
  Endpoint server = OpenServer();
  ChildProcess peer = StartEnginePeer(kChannel);
  ASSERT_TRUE(peer.started());

  EXPECT_EQ(Call(server.get(), "echo", "hello").text, "hello");
  EXPECT_EQ(Call(server.get(), "slow", "600").text, "600");  // longer than a wait step

  // A listener that leaves the data alone answers with the request as it was received.
  const Reply raw = Call(server.get(), "noset", "abc");
  ASSERT_TRUE(raw.ok);
  EXPECT_EQ(raw.bytes.substr(0, 12), std::string("\x92\x00\xA5noset" "abc\0", 12));
  EXPECT_TRUE(server->is_connected());
}

TEST_F(IpcChannel, RequestsQueuedBeforeTheHandshakeGoOutInOrder) {
  Endpoint server = OpenServer();
  std::vector<ipc_future_interface*> futures;
  for (const char* payload : {"a", "b", "c"}) futures.push_back(server->send("order", payload, 2));
  ChildProcess peer = StartEnginePeer(kChannel);
  EXPECT_EQ(Await(futures[0]).text, "1:a");
  EXPECT_EQ(Await(futures[1]).text, "2:b");
  EXPECT_EQ(Await(futures[2]).text, "3:c");
}

TEST_F(IpcChannel, MessagesOfEverySizePassIntact) {
  Endpoint server = OpenServer();
  ChildProcess peer = StartEnginePeer(kChannel);
  for (std::size_t size : {std::size_t{100}, std::size_t{64} * 1024, std::size_t{4} * 1024 * 1024}) {
    std::string payload(size, '\0');
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<char>((i * 131 + 7) % 251 + 1);
    ipc_future_interface* future = server->send("echo", payload.data(), static_cast<int>(size));
    const void* data = nullptr;
    int replySize = 0;
    ASSERT_TRUE(future->wait(&data, &replySize)) << size;
    ASSERT_GE(static_cast<std::size_t>(replySize), size);
    EXPECT_EQ(std::memcmp(data, payload.data(), size), 0) << size;
    const char* rest = static_cast<const char*>(data) + size;
    EXPECT_EQ(std::count(rest, rest + (replySize - size), '\0'), static_cast<long>(replySize - size)) << size;
    future->release();
  }
}

TEST_F(IpcChannel, ThePeersOwnRequestsReachTheServersListeners) {
  Endpoint server = OpenServer();
  std::promise<std::string> reported;
  server->add_listener("from-peer", [](ipc_interface*, const char* name, ipc_data_interface* data) {
    const std::string answer = std::string("welcome, ") + static_cast<const char*>(data->data());
    data->set(answer.c_str(), static_cast<int>(answer.size()) + 1);
  });
  server->add_listener("peer-got", [&reported](ipc_interface*, const char*, ipc_data_interface* data) {
    reported.set_value(static_cast<const char*>(data->data()));
  });
  ChildProcess peer = StartEnginePeer(kChannel, "call-server");
  auto got = reported.get_future();
  ASSERT_EQ(got.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(got.get(), "welcome, hello from the engine");
}

// Both sides in one process, as the engine tests run them, each sending from a thread of its
// own while the other side's requests come in: both listeners wait on the one send event, and
// each must take only the other side's messages for its own, or a request goes unanswered.
TEST_F(IpcChannel, RequestsCrossingBetweenTwoEndpointsAllGetTheirReplies) {
  Endpoint server = OpenServer();
  Endpoint client = module_.Make();
  ASSERT_TRUE(client && client->open(false, kChannel));
  auto answer = [](const char* side) {
    return [side](ipc_interface*, const char*, ipc_data_interface* data) {
      const std::string reply = std::string(side) + ":" + static_cast<const char*>(data->data());
      data->set(reply.c_str(), static_cast<int>(reply.size()) + 1);
    };
  };
  server->add_listener("to-server", answer("server"));
  client->add_listener("to-client", answer("client"));
  constexpr int kRequests = 100;
  // How many were answered before the first that was not (which fails after its 30 s wait).
  auto sendAll = [](ipc_interface* from, const char* name, const char* side) {
    int answered = 0;
    while (answered < kRequests && Call(from, name, std::to_string(answered)).text == side + std::to_string(answered))
      ++answered;
    return answered;
  };
  auto fromClient = std::async(std::launch::async, sendAll, client.get(), "to-server", "server:");
  const int fromServer = sendAll(server.get(), "to-client", "client:");
  EXPECT_EQ(fromServer, kRequests);
  EXPECT_EQ(fromClient.get(), kRequests);
  client->close();
}

TEST_F(IpcChannel, AServersPostArrivesUnansweredAndEndsTheChannel) {
  Endpoint server = OpenServer();
  ChildProcess peer = StartEnginePeer(kChannel);
  ASSERT_TRUE(Call(server.get(), "echo", "up").ok);
  server->post("quit", "bye", 4);
  EXPECT_EQ(peer.Wait(), 7);  // the stand-in ends on the post it received
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return !server->is_connected(); }));
  EXPECT_FALSE(Call(server.get(), "echo", "late").ok);
}

TEST_F(IpcChannel, ARequestNobodyAnswersFailsAfterItsWaitWithoutStallingTheNext) {
  Endpoint server;
  ChildProcess peer = StartEnginePeer(kChannel);
  {
    // The 30-second reply wait runs on the platform clock: move it on while the test waits.
    tw::testing::VirtualClock clock;
    server = OpenServer();
    ASSERT_TRUE(server->watch_process(peer.id(), CountDeadPeer, 42));
    ASSERT_TRUE(Call(server.get(), "echo", "up").ok);  // the peer is there before the clock runs
    std::atomic<bool> ticking{true};
    std::thread ticker([&] {
      // Moves on each time a wait has parked on the clock since the last move.
      while (tw::testing::WaitUntil([&] { return !ticking || clock.Sleepers() >= 1; }) && ticking) clock.Advance(100);
    });
    ipc_future_interface* unanswered = server->send("nobody-listens", "x", 2);
    ipc_future_interface* next = server->send("echo", "next", 5);
    const void* data = nullptr;
    int size = 0;
    EXPECT_FALSE(unanswered->wait(&data, &size));
    EXPECT_FALSE(unanswered->try_get(&data, &size));
    // The clock stands while the next request goes out, so that a slow peer cannot use up its wait.
    ticking = false;
    ticker.join();
    EXPECT_EQ(Await(next).text, "next");
    unanswered->release();
    EXPECT_GE(g_deadPeerCalls.load(), 1);
    EXPECT_EQ(g_deadPeerValue.load(), 42);
    server->close();
  }
}

TEST_F(IpcChannel, AReplyWithABadHeaderFailsItsFuture) {
  Endpoint server = OpenServer();
  ChildProcess peer = StartEnginePeer(kChannel, "bad-reply");
  EXPECT_FALSE(Call(server.get(), "echo", "hello").ok);
  EXPECT_EQ(peer.Wait(), 0);  // the stand-in saw its bad reply acknowledged
}

TEST_F(IpcChannel, AKilledPeerCallsTheDeadPeerCallbackAndFreesTheChannelName) {
  Endpoint server = OpenServer();
  {
    ChildProcess peer = StartEnginePeer(kChannel);
    ASSERT_TRUE(Call(server.get(), "echo", "up").ok);
    ASSERT_TRUE(server->watch_process(peer.id(), CountDeadPeer, 7));
    peer.Kill();
    // The listener's periodic check notices within about four seconds.
    EXPECT_TRUE(tw::testing::WaitUntil([] { return g_deadPeerCalls.load() > 0; }));
    EXPECT_EQ(g_deadPeerValue.load(), 7);
    EXPECT_FALSE(server->is_connected());
  }
  EXPECT_FALSE(module_.Make()->open(true, kChannel));  // still served by the first server
  server.reset();
  Endpoint next = OpenServer();
  ChildProcess peer = StartEnginePeer(kChannel);
  EXPECT_EQ(Call(next.get(), "echo", "again").text, "again");
  EXPECT_TRUE(next->watch_process(0, nullptr, 0));
}

TEST_F(IpcChannel, APeerKilledWhileHoldingTheChannelLockLeavesTheChannelUsable) {
  Endpoint server = OpenServer();
  std::promise<void> entered;
  std::promise<void> resume;
  auto resumed = resume.get_future().share();
  server->add_listener("from-peer", [&entered, resumed](ipc_interface*, const char*, ipc_data_interface*) {
    entered.set_value();
    resumed.wait();
  });
  {
    ChildProcess peer = StartEnginePeer(kChannel, "call-server");
    ASSERT_TRUE(server->watch_process(peer.id(), CountDeadPeer, 1));
    // The peer holds the channel lock from its request until it has read the reply.
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    peer.Kill();
    resume.set_value();
    EXPECT_TRUE(tw::testing::WaitUntil([] { return g_deadPeerCalls.load() > 0; }));
  }
  server.reset();
  Endpoint next = OpenServer();
  ChildProcess peer = StartEnginePeer(kChannel);
  EXPECT_EQ(Call(next.get(), "echo", "after").text, "after");
}

// The peer dies with a request of ours on its side (before it reads it, or in its listener):
// the request's future fails instead of waiting for ever, the dead-peer callback runs, and the
// channel's name and message sections serve the next pair intact, large messages included.
TEST_F(IpcChannel, APeerKilledDuringARequestFailsItsFutureAndLeavesTheChannelUsable) {
  for (std::size_t size : {std::size_t{16}, std::size_t{4} * 1024 * 1024}) {
    g_deadPeerCalls = 0;
    {
      Endpoint server = OpenServer();
      ChildProcess peer = StartEnginePeer(kChannel);
      ASSERT_TRUE(Call(server.get(), "echo", "up").ok) << size;
      ASSERT_TRUE(server->watch_process(peer.id(), CountDeadPeer, 3));
      // The listener would sleep 20 s before it answers.
      std::string payload(size, 'x');
      std::memcpy(payload.data(), "20000", 6);
      ipc_future_interface* future = server->send("slow", payload.data(), static_cast<int>(size));
      ASSERT_NE(future, nullptr);
      peer.Kill();
      const void* data = nullptr;
      int replySize = 0;
      EXPECT_FALSE(future->wait(&data, &replySize)) << size;
      future->release();
      EXPECT_TRUE(tw::testing::WaitUntil([] { return g_deadPeerCalls.load() > 0; })) << size;
      EXPECT_EQ(g_deadPeerValue.load(), 3);
      EXPECT_FALSE(server->is_connected());
      EXPECT_FALSE(Call(server.get(), "echo", "late").ok);
    }
    Endpoint next = OpenServer();
    ChildProcess peer = StartEnginePeer(kChannel);
    std::string payload(size, '\0');
    for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<char>(i % 250 + 1);
    ipc_future_interface* future = next->send("echo", payload.data(), static_cast<int>(size));
    const void* data = nullptr;
    int replySize = 0;
    ASSERT_TRUE(future && future->wait(&data, &replySize)) << size;
    ASSERT_GE(static_cast<std::size_t>(replySize), size);
    EXPECT_EQ(std::memcmp(data, payload.data(), size), 0) << size;
    future->release();
  }
}

}  // namespace
}  // namespace tw::ipc::testing
