// The messages and calls to the core, made off the stand-in's main thread. The main thread
// never waits for the core: the core's UI thread may at that moment be waiting for the main
// thread to take a key it sent to the page, and the core's listener answers the messages of a
// channel one after another, so a notice sent behind a page's call of the private interface
// (answered by the core's listeners on that UI thread) waits for that thread as well: a main
// thread waiting in turn would hold all three until the core gave the page up as hung, and the
// page's keys went elsewhere. One worker makes the calls in the order they were asked; each
// answer is handed to the main thread through `post`.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class ipc_interface;

namespace engine_standin {

class CoreCalls {
 public:
  using Poster = std::function<void(std::function<void()>)>;
  using Answered = std::function<void(const std::string& reply)>;
  explicit CoreCalls(Poster post) : post_(std::move(post)) {}
  ~CoreCalls() { Stop(); }
  CoreCalls(const CoreCalls&) = delete;
  CoreCalls& operator=(const CoreCalls&) = delete;

  // Main thread: sends `name` with `bytes` on `channel` and hands the answer's bytes (empty when
  // there is none: the channel closed, the core did not answer) to `answered` on the main thread.
  // The channel outlives Stop.
  void Call(ipc_interface* channel, const std::string& name, const std::string& bytes, Answered answered);
  // Ends the worker once the calls asked have ended; the channels are closed first, which ends
  // their waits. Answers not yet handed over are dropped.
  void Stop();

 private:
  struct Pending {
    ipc_interface* channel;
    std::string name;
    std::string bytes;
    Answered answered;
  };
  void Work();

  // The call's answer, empty when none came.
  std::string Answer(const Pending& call);

  Poster post_;
  std::mutex lock_;
  std::condition_variable asked_;
  std::deque<Pending> pending_;  // under lock_
  bool stopping_ = false;        // under lock_
  std::thread worker_;           // started by the first call, on the main thread
};

}  // namespace engine_standin
