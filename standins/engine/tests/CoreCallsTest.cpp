// The stand-in's messages and calls to the core, made by one worker so that its main thread never
// waits for the core.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CoreCalls.h"
#include "ipc/ipc_interface.h"
#include "platform/testing/Wait.h"

namespace engine_standin {
namespace {

// A channel whose answers the test gives, one request at a time in the order they were sent;
// closing it ends every wait unanswered, as the real one does.
class ScriptedChannel final : public ipc_interface {
 public:
  bool open(bool, const char*) override { return true; }
  void close() override {
    std::lock_guard hold(lock_);
    closed_ = true;
    changed_.notify_all();
  }
  bool is_connected() override {
    std::lock_guard hold(lock_);
    return !closed_;
  }
  bool watch_process(unsigned long, ipc_dead_peer_callback, int) override { return true; }
  ipc_future_interface* send(const char* name, const void* data, int size) override {
    std::lock_guard hold(lock_);
    sent_.push_back(std::string(name) + ":" + std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)));
    changed_.notify_all();
    return new Future(*this, sent_.size() - 1);
  }
  void post(const char*, const void*, int) override {}
  void add_listener(const char*, ipc_listener) override {}
  void remove_listener(const char*) override {}

  // Answers the request sent `index`-th (from 0).
  void Answer(std::size_t index, const std::string& reply) {
    std::lock_guard hold(lock_);
    answers_.resize(std::max(answers_.size(), index + 1));
    answers_[index] = reply;
    changed_.notify_all();
  }
  std::vector<std::string> Sent() {
    std::lock_guard hold(lock_);
    return sent_;
  }

 private:
  class Future final : public ipc_future_interface {
   public:
    Future(ScriptedChannel& channel, std::size_t index) : channel_(channel), index_(index) {}
    bool try_get(const void** data, int* size) override {
      std::lock_guard hold(channel_.lock_);
      return Take(data, size);
    }
    bool wait(const void** data, int* size) override {
      std::unique_lock hold(channel_.lock_);
      channel_.changed_.wait(hold, [&] { return channel_.closed_ || Answered(); });
      return Take(data, size);
    }
    int add_ref() override { return ++refs_; }
    int release() override {
      const int left = --refs_;
      if (left == 0) delete this;
      return left;
    }

   private:
    bool Answered() const { return index_ < channel_.answers_.size() && !channel_.answers_[index_].empty(); }
    bool Take(const void** data, int* size) {
      if (!Answered()) return false;
      reply_ = channel_.answers_[index_];
      *data = reply_.data();
      *size = static_cast<int>(reply_.size());
      return true;
    }
    ScriptedChannel& channel_;
    std::size_t index_;
    std::string reply_;
    std::atomic<int> refs_{1};
  };

  std::mutex lock_;
  std::condition_variable changed_;
  bool closed_ = false;
  std::vector<std::string> sent_;
  std::vector<std::string> answers_;
};

// The main thread's queue of the worker's hand-overs, run by the test.
struct MainThread {
  std::mutex lock;
  std::deque<std::function<void()>> jobs;
  void Post(std::function<void()> job) {
    std::lock_guard hold(lock);
    jobs.push_back(std::move(job));
  }
  void RunPosted() {
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard hold(lock);
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      job();
    }
  }
};

TEST(CoreCalls, CallsReachTheCoreInTheOrderAskedWithoutTheAskerWaitingAndTheirAnswersComeBackInOrder) {
  ScriptedChannel channel;
  MainThread main;
  std::vector<std::string> answered;
  {
    CoreCalls calls([&](std::function<void()> job) { main.Post(std::move(job)); });
    // Asked one after another while the core answers none: the asking returns at once.
    for (const char* name : {"TitleChanged", "URLChanged", "NativeOmbrixPrivateAPI"})
      calls.Call(&channel, name, "x", [&answered, name](const std::string& reply) { answered.push_back(std::string(name) + "=" + reply); });
    // The first is on its way; the rest wait behind it, as the core's listener takes them in turn.
    ASSERT_TRUE(tw::testing::WaitUntil([&] { return channel.Sent().size() == 1; }));
    EXPECT_EQ(channel.Sent(), std::vector<std::string>{"TitleChanged:x"});
    channel.Answer(0, "a");
    ASSERT_TRUE(tw::testing::WaitUntil([&] { return channel.Sent().size() == 2; }));
    channel.Answer(1, "b");
    ASSERT_TRUE(tw::testing::WaitUntil([&] { return channel.Sent().size() == 3; }));
    channel.Answer(2, "c");
    ASSERT_TRUE(tw::testing::WaitUntil([&] {
      main.RunPosted();
      return answered.size() == 3;
    }));
  }
  EXPECT_EQ(answered, (std::vector<std::string>{"TitleChanged=a", "URLChanged=b", "NativeOmbrixPrivateAPI=c"}));
  EXPECT_EQ(channel.Sent(), (std::vector<std::string>{"TitleChanged:x", "URLChanged:x", "NativeOmbrixPrivateAPI:x"}));
}

TEST(CoreCalls, ACallLeftUnansweredEndsWhenItsChannelClosesAndTheWorkerThenStops) {
  ScriptedChannel channel;
  MainThread main;
  std::string answer = "none yet";
  CoreCalls calls([&](std::function<void()> job) { main.Post(std::move(job)); });
  calls.Call(&channel, "TitleChanged", "x", [&](const std::string& reply) { answer = reply; });
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return channel.Sent().size() == 1; }));
  // The core's last word said, the channel closes on the way out: the wait ends unanswered.
  channel.close();
  ASSERT_TRUE(tw::testing::WaitUntil([&] {
    main.RunPosted();
    return answer.empty();
  }));
  calls.Stop();
}

}  // namespace
}  // namespace engine_standin
