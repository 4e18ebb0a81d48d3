#include "CoreCalls.h"

#include <chrono>
#include <future>

#include "ipc/ipc_interface.h"

namespace engine_standin {

namespace {

// How often a call waiting for its answer looks whether the core has ended.
constexpr int kDoneLookMs = 5;

}  // namespace

void CoreCalls::Call(ipc_interface* channel, const std::string& name, const std::string& bytes, Answered answered) {
  {
    std::lock_guard hold(lock_);
    if (stopping_) return;
    pending_.push_back(Pending{channel, name, bytes, std::move(answered)});
  }
  if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  asked_.notify_one();
}

void CoreCalls::Stop() {
  {
    std::lock_guard hold(lock_);
    stopping_ = true;
  }
  asked_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void CoreCalls::Work() {
  for (;;) {
    Pending call;
    {
      std::unique_lock hold(lock_);
      asked_.wait(hold, [this] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) return;
      call = std::move(pending_.front());
      pending_.pop_front();
    }
    std::string reply = Answer(call);
    {
      std::lock_guard hold(lock_);
      if (stopping_) continue;  // the main thread takes no more jobs; the rest only end
    }
    post_([answered = std::move(call.answered), reply = std::move(reply)] { answered(reply); });
  }
}

std::string CoreCalls::Answer(const Pending& call) {
  ipc_future_interface* future =
      call.channel ? call.channel->send(call.name.c_str(), call.bytes.data(), static_cast<int>(call.bytes.size())) : nullptr;
  if (!future) return {};
  const void* data = nullptr;
  int size = 0;
  auto waiting = std::async(std::launch::async, [future, &data, &size] { return future->wait(&data, &size); });
  bool closed = false;
  while (waiting.wait_for(std::chrono::milliseconds(kDoneLookMs)) != std::future_status::ready) {
    if (!closed && done_ && done_()) {
      closed = true;
      call.channel->close();
    }
  }
  std::string reply;
  if (waiting.get() && data && size > 0) reply.assign(static_cast<const char*>(data), size);
  future->release();
  return reply;
}

}  // namespace engine_standin
