#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/process_threads.h"

namespace {

DWORD ReturnParameter(LPVOID parameter) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(parameter)); }

TEST(KernelThread, ThreadHandleIsSignalledAtExitWithTheExitCode) {
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  struct Context {
    HANDLE gate;
    DWORD id;
  } context{gate, 0};
  DWORD id = 0;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID raw) -> DWORD {
        auto* c = static_cast<Context*>(raw);
        c->id = GetCurrentThreadId();
        WaitForSingleObject(c->gate, INFINITE);
        return 42;
      },
      &context, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetThreadId(thread), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  SetEvent(gate);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(context.id, id);
  CloseHandle(thread);
  CloseHandle(gate);
}

TEST(KernelThread, ExitThreadEndsTheThreadWithItsCode) {
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        ExitThread(7);
      },
      nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(thread);
}

TEST(KernelThread, SuspendedThreadStartsAtResume) {
  unsigned id = 0;
  auto handle = reinterpret_cast<HANDLE>(_beginthreadex(
      nullptr, 0, [](void* p) -> unsigned { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); },
      reinterpret_cast<void*>(5), CREATE_SUSPENDED, &id));
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(handle, 50), WAIT_TIMEOUT);
  EXPECT_EQ(ResumeThread(handle), 1u);
  EXPECT_EQ(WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(handle, &code);
  EXPECT_EQ(code, 5u);
  CloseHandle(handle);
}

TEST(KernelThread, OpenThreadAndPrioritiesAndBadArguments) {
  HANDLE self = OpenThread(THREAD_ALL_ACCESS, FALSE, GetCurrentThreadId());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetThreadId(self), GetCurrentThreadId());
  EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
  EXPECT_FALSE(SetThreadPriority(self, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  CloseHandle(self);

  EXPECT_EQ(OpenThread(THREAD_ALL_ACCESS, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_FALSE(GetExitCodeThread(reinterpret_cast<HANDLE>(0x4444), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

class RecordingObserver final : public tw::ThreadObserver {
 public:
  void OnThreadAttach(DWORD id) override {
    std::lock_guard<std::mutex> guard(lock);
    attached.push_back(id);
  }
  void OnThreadDetach(DWORD id) override {
    std::lock_guard<std::mutex> guard(lock);
    detached.push_back(id);
  }
  bool Saw(const std::vector<DWORD>& list, DWORD id) {
    std::lock_guard<std::mutex> guard(lock);
    return std::find(list.begin(), list.end(), id) != list.end();
  }
  std::mutex lock;
  std::vector<DWORD> attached, detached;
};

// On a thread of its own, so that the test's thread keeps the processors it had.
TEST(KernelThread, AThreadKeepsToTheProcessorsItIsGivenWithinTheProcesssOnes) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  ASSERT_NE(process, 0u);
  EXPECT_EQ(process & ~system, 0u) << "the process's processors are the machine's";
  EXPECT_FALSE(GetProcessAffinityMask(GetCurrentProcess(), nullptr, &system));
  std::thread([&] {
    const DWORD_PTR lowest = process & (~process + 1);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), lowest), process) << "a new thread has the process's set";
    int cpu = -1;
    for (int i = 0; i < 64; ++i)
      if (lowest == DWORD_PTR(1) << i) cpu = i;
    EXPECT_EQ(sched_getcpu(), cpu);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), process), lowest);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), 0), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }).join();
  HANDLE testThread = OpenThread(THREAD_ALL_ACCESS, FALSE, GetCurrentThreadId());
  ASSERT_NE(testThread, nullptr);
  std::thread([&] {
    EXPECT_EQ(SetThreadAffinityMask(testThread, process), 0u) << "only the calling thread is restricted";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  }).join();
  CloseHandle(testThread);
}

TEST(KernelThread, ObserversSeeStdThreadsAndCreatedThreadsStartAndEnd) {
  RecordingObserver observer;
  tw::AddThreadObserver(&observer);
  DWORD stdId = 0, explicitId = 0;
  bool attachedBeforeWork = false;
  std::thread([&] {
    tw::NoteThreadStart();
    explicitId = GetCurrentThreadId();
    attachedBeforeWork = observer.Saw(observer.attached, explicitId);
  }).join();
  std::thread([&] { stdId = GetCurrentThreadId(); }).join();
  DWORD createdId = 0;
  HANDLE created = CreateThread(nullptr, 0, ReturnParameter, nullptr, 0, &createdId);
  WaitForSingleObject(created, 10000);
  CloseHandle(created);
  tw::RemoveThreadObserver(&observer);

  EXPECT_TRUE(attachedBeforeWork);
  for (DWORD id : {explicitId, stdId, createdId}) {
    EXPECT_TRUE(observer.Saw(observer.attached, id)) << id;
    EXPECT_TRUE(observer.Saw(observer.detached, id)) << id;
  }
  EXPECT_FALSE(observer.Saw(observer.detached, GetCurrentThreadId()));
}

TEST(KernelThread, SnapshotHoldsThisProcessThreadsWithTheirIds) {
  DWORD workerId = 0;
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    WaitForSingleObject(stop, INFINITE);
  });
  while (__atomic_load_n(&workerId, __ATOMIC_SEQ_CST) == 0) std::this_thread::yield();

  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  THREADENTRY32 entry{};
  EXPECT_FALSE(Thread32First(snapshot, &entry));  // dwSize is not set
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
  entry.dwSize = sizeof entry;
  bool sawMain = false, sawWorker = false, sawOther = false;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) {
      sawOther = true;
      continue;
    }
    sawMain = sawMain || entry.th32ThreadID == GetCurrentThreadId();
    sawWorker = sawWorker || entry.th32ThreadID == workerId;
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(sawMain);
  EXPECT_TRUE(sawWorker);
  EXPECT_TRUE(sawOther);  // the snapshot is of the system, not only this process
  CloseHandle(snapshot);
  SetEvent(stop);
  worker.join();
  CloseHandle(stop);
}

TEST(KernelThread, ThisProcessesThreadsAreTheSnapshotsOwnersOfThisProcess) {
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> workerId{0};
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    WaitForSingleObject(stop, INFINITE);
  });
  while (workerId == 0) std::this_thread::yield();
  // Threads of the test's libraries may come and go meanwhile: the snapshot's own threads are
  // among those listed before or after it, and those listed both times are in it.
  std::vector<DWORD> before = tw::ThreadsOfThisProcess();
  std::vector<DWORD> own;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) own.push_back(entry.th32ThreadID);
  CloseHandle(snapshot);
  std::vector<DWORD> after = tw::ThreadsOfThisProcess();
  for (std::vector<DWORD>* list : {&before, &own, &after}) std::sort(list->begin(), list->end());
  std::vector<DWORD> either, both;
  std::set_union(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(either));
  std::set_intersection(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(both));
  EXPECT_TRUE(std::includes(either.begin(), either.end(), own.begin(), own.end()));
  EXPECT_TRUE(std::includes(own.begin(), own.end(), both.begin(), both.end()));
  for (DWORD id : {GetCurrentThreadId(), workerId.load()}) EXPECT_TRUE(std::binary_search(both.begin(), both.end(), id)) << id;
  SetEvent(stop);
  worker.join();
  CloseHandle(stop);
}

}  // namespace
