// Lists shared between threads: every operation takes the list's own lock, and LockList gives
// a caller the lock and the elements for a walk of its own. The list owns its elements.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

template <class T>
class TGenericThreadList {
 public:
  // The elements under the list's lock, for as long as the view lives.
  class Locked {
   public:
    explicit Locked(TGenericThreadList& list) : lock_(list.lock_), items_(list.items_) {}
    std::deque<std::unique_ptr<T>>& Items() { return items_; }

   private:
    std::unique_lock<std::recursive_mutex> lock_;
    std::deque<std::unique_ptr<T>>& items_;
  };

  void Add(std::unique_ptr<T> item) {
    std::lock_guard guard(lock_);
    items_.push_back(std::move(item));
  }
  void Delete(std::size_t index) {
    std::lock_guard guard(lock_);
    if (index < items_.size()) items_.erase(items_.begin() + std::ptrdiff_t(index));
  }
  // The first element, taken out of the list; empty when there is none.
  std::unique_ptr<T> Pop() {
    std::lock_guard guard(lock_);
    if (items_.empty()) return nullptr;
    std::unique_ptr<T> first = std::move(items_.front());
    items_.pop_front();
    return first;
  }
  std::size_t Count() {
    std::lock_guard guard(lock_);
    return items_.size();
  }
  Locked LockList() { return Locked(*this); }

 private:
  std::recursive_mutex lock_;
  std::deque<std::unique_ptr<T>> items_;
};
