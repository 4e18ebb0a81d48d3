/*
 * Checks the platform's critical sections, interlocked operations, thread slots, mutexes,
 * semaphores and events, first within one process and then across processes. Waits with a timeout
 * of 0 ask for an object's state without blocking, but a successful one also takes the object, so
 * the order of the waits is part of each check. Named objects are shared by name and live as long
 * as some handle to them is open, which is why tests close their handles at the end. The tests
 * with a peer use an event to learn how far it has got before they go on.
 */
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "KernelPeer.h"
#include "platform/kernel.h"
#include "platform/root.h"

namespace {

using tw::testing::ChildProcess;
using tw::testing::StartKernelPeer;

DWORD LastError() { return GetLastError(); }

TEST(KernelSync, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  EXPECT_EQ(section.RecursionCount, 2);
  // The other thread is needed because the owner itself would be let in again. The variable starts
  // with the opposite of the expected answer.
  BOOL otherGot = TRUE;
  std::thread([&] { otherGot = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(otherGot);
  // Entered twice, so it takes two leaves before another thread can get in.
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&section);
    if (otherGot) LeaveCriticalSection(&section);
  }).join();
  EXPECT_TRUE(otherGot);
  DeleteCriticalSection(&section);
}

TEST(KernelSync, InterlockedOperationsAnswerWindowsValues) {
  LONG value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  // Increment and decrement answer the new value, but the exchange calls answer the old one: 9
  // comes back while the value becomes 12.
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(value, 12);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);
  int a = 0, b = 0;
  void* volatile pointer = &a;
  // The new value comes before the value compared with. The pointer holds &a, so it matches,
  // becomes &b and the old &a is returned.
  EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &a), &a);
  EXPECT_EQ(InterlockedExchangePointer(&pointer, nullptr), &b);

  // Four threads adding 10000 each must give 40000; with a plain increment some of the additions
  // could be lost.
  LONG counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

TEST(KernelSync, TlsSlotsArePerThreadAndReadNullAfterReuse) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int here = 0;
  EXPECT_TRUE(TlsSetValue(slot, &here));
  EXPECT_EQ(TlsGetValue(slot), &here);
  // Starts as a non-null pointer, so the null below must have come from the slot as the other
  // thread sees it.
  void* seen = &here;
  std::thread([&] { seen = TlsGetValue(slot); }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(TlsGetValue(slot), &here);
  EXPECT_TRUE(TlsFree(slot));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_FALSE(TlsFree(slot));
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(TlsGetValue(TLS_OUT_OF_INDEXES - 1), nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD again = TlsAlloc();
  EXPECT_EQ(again, slot);  // the lowest free slot is handed out again...
  EXPECT_EQ(TlsGetValue(again), nullptr);  // ...without the old owner's value
  // A null can be a stored value or a failure, and only the last error tells them apart. A
  // successful read must therefore clear the error.
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  TlsFree(again);
}

TEST(KernelSync, MutexIsRecursiveAndOnlyItsOwnerReleasesIt) {
  // Created already owned, so the wait below is the second acquisition and two releases are
  // needed. The third finds no owner and fails.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  DWORD other = 0, otherRelease = 0;
  std::thread([&] {
    other = WaitForSingleObject(mutex, 0);
    // The last error belongs to the thread that made the call, so it is read here and carried out
    // in a variable.
    otherRelease = ReleaseMutex(mutex) ? 0 : GetLastError();
  }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);
  EXPECT_EQ(otherRelease, static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  std::thread([&] {
    other = WaitForSingleObject(mutex, 0);
    // Released by the thread that took it; ending while it owned the mutex would leave it
    // abandoned.
    ReleaseMutex(mutex);
  }).join();
  EXPECT_EQ(other, WAIT_OBJECT_0);
  CloseHandle(mutex);
}

TEST(KernelSync, MutexLeftByAnEndedThreadIsAbandoned) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
  // WAIT_ABANDONED still hands over the mutex. With the wait that follows this thread owns it
  // twice, hence the two releases.
  EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // now owned normally, recursively
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST(KernelSync, SemaphoreCountsAndRefusesTooManyPosts) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  // The count goes from 0 to its maximum of 2 and the previous count, 0, is reported. One more
  // post would exceed the maximum and is refused.
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  // A starting count of 3 does not fit under a maximum of 2.
  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(semaphore);
}

TEST(KernelSync, WaitForAllTakesNothingUntilEveryObjectIsReady) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, u"Local\\all-sem");
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, u"all-event");
  HANDLE both[2] = {semaphore, event};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);  // still there: not taken by the wait
  // Gives back the count that the single wait took, so that both objects are ready for the next
  // wait.
  ReleaseSemaphore(semaphore, 1, nullptr);
  SetEvent(event);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  // The successful wait took both objects: the semaphore is at 0 and the auto-reset event is
  // reset, so not even one of them is ready.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
  CloseHandle(semaphore);
  CloseHandle(event);
}

TEST(KernelSync, NamedObjectsFollowWindowsNamingAndLifetime) {
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "Global\\Tarnwick/Event:1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // Asks for an auto-reset event that starts signalled. As the name exists, both wishes are
  // ignored and the call succeeds with ERROR_ALREADY_EXISTS.
  HANDLE second = CreateEventW(nullptr, FALSE, TRUE, u"Tarnwick/Event:1");  // same per-user namespace
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);  // the existing object's state, not the new one's
  EXPECT_TRUE(SetEvent(first));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // manual reset, as it was created

  // One namespace for every kind.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Tarnwick/Event:1"), nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Tarnwick/Event:1"), nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  CloseHandle(first);
  HANDLE opened = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Local\\Tarnwick/Event:1");
  EXPECT_NE(opened, nullptr);  // the second handle keeps it
  CloseHandle(opened);
  CloseHandle(second);
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "Tarnwick/Event:1"), nullptr);  // gone with the last handle
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, nullptr), nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A name of 261 characters is too long, and the object is refused rather than created under a
  // shortened name.
  EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, std::u16string(261, u'x').c_str()), nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(ReleaseMutex(nullptr));
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(KernelSync, NamedAutoResetEventReleasesOneWaitThroughAnyHandle) {
  HANDLE a = CreateEventW(nullptr, FALSE, FALSE, u"auto");
  HANDLE b = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"auto");
  ASSERT_TRUE(a && b);
  HANDLE both[2] = {a, b};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);  // the one wait took it
  // The state belongs to the object and not to the handle, so a reset through one handle undoes a
  // set through the other.
  SetEvent(b);
  ResetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  CloseHandle(a);
  CloseHandle(b);
}

// One object of each kind is made, so that the files of all four kinds are looked at below.
TEST(KernelSync, NamedObjectsAreOwnerOnlyAndLieInMemory) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "modes");
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "modes-mutex");
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, u"modes-semaphore");
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | PAGE_READWRITE, 0, 10, "modes-map");
  const std::string folder = tw::PlatformRuntimeFolder("objects");
  // rfind with position 0 answers 0 only if the folder's path starts with the root's path.
  EXPECT_NE(folder.rfind(tw::PlatformRoot(), 0), 0u) << "named objects must not lie under the root on disk";
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("n-", 0) != 0) continue;  // the folder's own guard file
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
    struct statfs fs {};
    ASSERT_EQ(::statfs(entry.path().c_str(), &fs), 0);
    EXPECT_TRUE(fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC) << entry.path() << " lies on file system "
                                                                        << std::hex << fs.f_type;
    ++files;
  }
  // Counts every object file in the folder, so a named object left open by an earlier test would
  // make this fail.
  EXPECT_EQ(files, 4);
  for (HANDLE h : {event, mutex, semaphore, section}) CloseHandle(h);
}

TEST(KernelSync, NamedEventsSignalAcrossProcesses) {
  // Both events exist before the peer starts, because the peer only opens them.
  HANDLE request = CreateEventA(nullptr, TRUE, FALSE, "ipc-request");
  HANDLE reply = CreateEventA(nullptr, TRUE, FALSE, "ipc-reply");
  ChildProcess peer =
      StartKernelPeer(u"event-open ipc-request event-open ipc-reply event-wait ipc-request event-set ipc-reply");
  ASSERT_TRUE(peer.started());
  // The peer must not answer before it is asked. Once the request is set, the reply shows that the
  // signal went both ways.
  EXPECT_EQ(WaitForSingleObject(reply, 200), WAIT_TIMEOUT);
  SetEvent(request);
  EXPECT_EQ(WaitForSingleObject(reply, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(peer.Wait(), 0);
  CloseHandle(request);
  CloseHandle(reply);
}

TEST(KernelSync, MutexOfAKilledProcessIsAbandonedAndObjectsOfItAloneVanish) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "ready");
  // The peer works through its orders from left to right and sets ready last before hanging. Once
  // ready is seen, it owns the lock and has created solo.
  ChildProcess peer =
      StartKernelPeer(u"mutex-create-owned lock event-create solo event-open ready event-set ready hang");
  ASSERT_TRUE(peer.started());
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);

  HANDLE lock = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "lock");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(WaitForSingleObject(lock, 20), WAIT_TIMEOUT);  // the peer owns it
  // Opening solo proves that it exists while the peer lives, which gives meaning to the later
  // check that it is gone.
  HANDLE solo = OpenEventA(EVENT_ALL_ACCESS, FALSE, "solo");
  ASSERT_NE(solo, nullptr);
  CloseHandle(solo);  // the peer is now its only holder

  peer.Kill();
  // Ownership ends with the peer's death, yet the mutex itself lives on through the handle opened
  // here. The wait gets it and learns that the last owner never released it.
  EXPECT_EQ(WaitForSingleObject(lock, 10000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(lock));

  HANDLE again = CreateEventA(nullptr, TRUE, FALSE, "solo");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_SUCCESS));  // a new object: the old one died with the peer
  HANDLE lockAgain = CreateMutexA(nullptr, FALSE, "lock");
  EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));  // this process still holds it
  for (HANDLE h : {ready, lock, again, lockAgain}) CloseHandle(h);
}

TEST(KernelSync, TheObjectsOfAKilledProcessGoWhenAnotherStartsWhileTheRootIsInUse) {
  // This process keeps the root in use throughout, so no start is the root's first.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "ready");
  ChildProcess killed = StartKernelPeer(u"event-create solo event-open ready event-set ready hang");
  ASSERT_TRUE(killed.started());
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  killed.Kill();
  // The file's name is n- followed by the object's name in hexadecimal, one byte after another: s
  // is 73, o is 6f and l is 6c.
  const std::string solo = tw::PlatformRuntimeFolder("objects") + "/n-736f6c6f";  // "solo"
  // The file outlives the killed peer, as a killed process cannot tidy up after itself. It has to
  // be there now, or its absence later would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(solo));

  // This peer never mentions solo; its start and its creation of another object are enough for the
  // leftover to be gone by the time it ends.
  ChildProcess next = StartKernelPeer(u"event-create other exit 0");
  ASSERT_TRUE(next.started());
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(solo));
  CloseHandle(ready);
}

TEST(KernelSync, PeerTakesAMutexReleasedHere) {
  // Owned from the start, so the peer cannot get the mutex before the release below, however fast
  // it runs.
  HANDLE lock = CreateMutexA(nullptr, TRUE, "handover");
  ChildProcess peer = StartKernelPeer(u"mutex-take handover");
  ASSERT_TRUE(peer.started());
  // The wait is on the peer's process: a timeout means it has not ended, as it would have done
  // with the mutex in hand.
  EXPECT_EQ(WaitForSingleObject(peer.handle(), 100), WAIT_TIMEOUT);  // blocked on our ownership
  EXPECT_TRUE(ReleaseMutex(lock));
  EXPECT_EQ(peer.Wait(), 0);  // a plain take (exit 5 would mean abandoned)
  CloseHandle(lock);
}

}  // namespace
