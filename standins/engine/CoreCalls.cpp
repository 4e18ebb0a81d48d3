#include "CoreCalls.h"

#include "ipc/ipc_interface.h"

namespace engine_standin {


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
  std::string reply;
  // A closed channel ends the wait: after the core's last word no answer comes, and the main
  // thread closes the channels on its way out before it stops the worker.
  if (future->wait(&data, &size) && data && size > 0) reply.assign(static_cast<const char*>(data), size);
  future->release();
  return reply;
}

}  // namespace engine_standin
