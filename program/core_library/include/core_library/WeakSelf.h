// A weak handle to an object for the callbacks it hands out (tasks, event listeners, replies)
// that may run after it has gone: the object holds a WeakSelf, each callback keeps a copy of
// Handle() and asks it for the object when it runs.
//
//   class Downloader {
//     WeakSelf<Downloader> self_{this};
//     void Start() { tasks_->Post(MakeTask([self = self_.Handle()] { if (auto* me = self.Get()) me->Done(); })); }
//   };
//
// The object and its callbacks live on one thread: Get() says whether the object is still there
// when the callback runs, and does not keep it alive. Copying the object makes no second handle.
#pragma once

#include <memory>

template <class T>
class WeakSelf {
 public:
  // What a callback keeps: the object while it lives, null afterwards (and when empty).
  class Weak {
   public:
    Weak() = default;
    T* Get() const {
      const std::shared_ptr<T*> self = self_.lock();
      return self ? *self : nullptr;
    }

   private:
    friend class WeakSelf;
    explicit Weak(std::weak_ptr<T*> self) : self_(std::move(self)) {}
    std::weak_ptr<T*> self_;
  };

  explicit WeakSelf(T* self) : self_(std::make_shared<T*>(self)) {}
  WeakSelf(const WeakSelf&) = delete;
  WeakSelf& operator=(const WeakSelf&) = delete;
  ~WeakSelf() { Invalidate(); }

  Weak Handle() const { return Weak(self_); }
  // From now on every handle answers null. An owner whose tear-down may run callbacks (a
  // listener fired while it removes itself) calls this first in its destructor.
  void Invalidate() { *self_ = nullptr; }

 private:
  std::shared_ptr<T*> self_;
};
