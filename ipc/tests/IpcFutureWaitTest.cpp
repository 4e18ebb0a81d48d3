// A future's wait: woken by its reply or by the end of its endpoint, whichever comes first.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "IpcTestSupport.h"

namespace tw::ipc::testing {
namespace {

// True once the thread of this process sleeps in the kernel, as a requester inside its wait does
// (the state letter after the name in its stat line).
bool Asleep(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'S';
}

// The server's listener answers "slow" only when the test lets it, so that the client's
// requester is already waiting when the reply is filed.
class IpcFutureWait : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_.loaded());
    server_ = module_.Make();
    client_ = module_.Make();
    ASSERT_TRUE(server_->open(true, "waits"));
    ASSERT_TRUE(client_->open(false, "waits"));
    server_->add_listener("slow", [this](ipc_interface*, const char*, ipc_data_interface* data) {
      arrived_.set_value();
      answer_.wait();
      data->set("late", 5);
    });
  }
  void TearDown() override {
    if (!answered_) Answer();
  }
  void Answer() {
    answered_ = true;
    release_.set_value();
  }

  // The endpoints go first, their listener threads with them, before what the listener uses.
  IpcModule module_;
  std::promise<void> arrived_;
  std::promise<void> release_;
  std::shared_future<void> answer_ = release_.get_future().share();
  bool answered_ = false;
  Endpoint server_;
  Endpoint client_;
};

TEST_F(IpcFutureWait, AReplyFiledWhileItsRequesterWaitsEndsTheWait) {
  ipc_future_interface* future = client_->send("slow", "", 1);
  ASSERT_NE(future, nullptr);
  std::atomic<pid_t> requester{0};
  auto reply = std::async(std::launch::async, [&] {
    requester = ::gettid();
    return Await(future);
  });
  // The request is being answered, its requester inside wait: only now is the reply filed.
  arrived_.get_future().wait();
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((requester == 0 || !Asleep(requester)) && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
  Answer();
  const Reply got = reply.get();
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.text, "late");
  // The channel goes on: the next request is answered as well.
  server_->add_listener("quick", [](ipc_interface*, const char*, ipc_data_interface* data) { data->set("now", 4); });
  EXPECT_EQ(Call(client_.get(), "quick", "").text, "now");
}

TEST_F(IpcFutureWait, ClosingTheEndpointEndsAWaitWithoutAReply) {
  ipc_future_interface* future = client_->send("slow", "", 1);
  ASSERT_NE(future, nullptr);
  auto reply = std::async(std::launch::async, [&] { return Await(future); });
  arrived_.get_future().wait();
  client_->close();
  EXPECT_FALSE(reply.get().ok);
  Answer();
}

}  // namespace
}  // namespace tw::ipc::testing
