// Where the answer of a box shown on a thread of its own goes: through the owner's poster to the
// main thread, or nowhere once the owner is gone. Shared by the owner and each box's thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace engine_standin {

class AnswerSink {
 public:
  using Poster = std::function<void(std::function<void()>)>;
  static std::shared_ptr<AnswerSink> Make(Poster post) {
    auto sink = std::make_shared<AnswerSink>();
    sink->post_ = std::move(post);
    return sink;
  }
  // Any thread.
  void Post(std::function<void()> job) {
    std::lock_guard lock(lock_);
    if (post_) post_(std::move(job));
  }
  // The owner's going: answers still to come go nowhere.
  void Close() {
    std::lock_guard lock(lock_);
    post_ = nullptr;
  }

 private:
  std::mutex lock_;
  Poster post_;
};

}  // namespace engine_standin
