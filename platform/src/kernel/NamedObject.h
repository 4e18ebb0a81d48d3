// The files behind named kernel objects: one small file per name in the per-user runtime
// folder (in memory), mapped shared by every process that holds a handle. Each open holds a
// shared flock on the file, so the kernel drops a crashed process's hold by itself; the last
// closer, or the next opener that finds no holder left, or the next process to start using the
// folder, removes the file. Opening and closing
// are serialised across processes by a robust mutex in the folder's guard file. Any thread.
//
// Making and tearing down a shared mapping (its page faults, the TLB flush of its unmapping)
// costs far more than the copy of a message, and a section per message would pay it on every
// one. So a section's file, once its last holder has closed it, is kept as a spare that the next
// new section of at most its size takes over (zeroed, renamed to the new name), and each process
// keeps the mappings of such files after their views are unmapped, to map the same file again.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base.h"
#include "platform/kernel/sync.h"

namespace tw::kernel {

enum class NamedKind : std::uint32_t { kEvent = 1, kMutex = 2, kSemaphore = 3, kMapping = 4 };

// Where the object's own state starts inside the first page of its file.
constexpr std::size_t kNamedStateOffset = 64;

class NamedFile {
 public:
  // Opens the object of `name`, or creates it when `create` is set and none exists, with
  // `dataSize` bytes (rounded up to pages) after the state page; `init` fills the state of a
  // new object before any other process can see it. The data of a new object reads as zeros,
  // except its first `overwritten` bytes, which the creator promises to write before anyone
  // reads them. On failure answers null with `*error` set.
  static std::unique_ptr<NamedFile> Open(std::u16string_view name, NamedKind kind, bool create, std::uint64_t dataSize,
                                         const std::function<void(void* state)>& init, DWORD* error, bool* existed,
                                         std::uint64_t overwritten = 0);
  ~NamedFile();
  NamedFile(const NamedFile&) = delete;
  NamedFile& operator=(const NamedFile&) = delete;

  void* state() const;
  int fd() const { return fd_; }
  std::uint64_t dataSize() const { return dataSize_; }
  static std::size_t PageSize();

  // A shared mapping of `length` bytes at `offset` of this file, reusing one this process kept
  // from an earlier use of the same file; give it back with UnmapSharedFile.
  void* MapShared(std::uint64_t offset, std::size_t length, int prot) const;

 private:
  NamedFile(int fd, std::string path, void* page, std::uint64_t dataSize, NamedKind kind, dev_t device,
            ino_t inode)
      : fd_(fd), path_(std::move(path)), page_(page), dataSize_(dataSize), kind_(kind), device_(device),
        inode_(inode) {}
  int fd_;
  std::string path_;
  void* page_;
  std::uint64_t dataSize_;
  NamedKind kind_;
  dev_t device_;
  ino_t inode_;
};

// Ends a mapping that NamedFile::MapShared made; the process may keep it for the next map of
// the same file. Any thread.
void UnmapSharedFile(void* address);

// The UTF-16 form of a name given in the ANSI code page; empty for null.
std::u16string NameFromAnsi(const char* name);

// The start time of a process in clock ticks since boot (from /proc), which tells a live
// process from a later one that reuses its id.
std::optional<std::uint64_t> ProcessStartTime(pid_t pid);
bool ThreadAlive(pid_t pid, pid_t tid, std::uint64_t processStart);

// A robust mutex over state that a process or thread may die holding.
void InitRobustMutex(pthread_mutex_t* mutex, bool shared);
class RobustLock {
 public:
  explicit RobustLock(pthread_mutex_t* mutex);
  ~RobustLock() { ::pthread_mutex_unlock(mutex_); }
  RobustLock(const RobustLock&) = delete;
  RobustLock& operator=(const RobustLock&) = delete;

 private:
  pthread_mutex_t* mutex_;
};

// The words, in memory shared with other processes, through which a named object's changes
// reach its waiters: the counter they sleep on (what WaitableObject::ChangeCounter points at),
// and how many threads of any process may be asleep on it, so that a change wakes nobody with
// a system call when nobody sleeps. A sleeper that dies leaves the count high: only a wake too
// many follows.
struct ChangeWords {
  std::uint32_t changes;
  std::uint32_t sleepers;
};
// The words of a counter that ChangeCounter gave.
inline ChangeWords* ChangeWordsOf(std::uint32_t* counter) { return reinterpret_cast<ChangeWords*>(counter); }

// Bumps the change counter and wakes every thread, of any process, sleeping on it. Call after
// the change is made and its lock released. Any thread.
void PublishChange(ChangeWords* words);

// Named-object events for Object.cpp's event functions.
HANDLE CreateNamedEvent(bool manualReset, bool initialState, std::u16string_view name);
// Sets or resets an event that CreateNamedEvent made; false when `handle` is not one.
bool SetNamedEventState(HANDLE handle, bool signaled);

}  // namespace tw::kernel
