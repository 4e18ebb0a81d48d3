/*
 * Each question to OmbrixFS runs as a lambda on a fresh thread through RunOnCallThread, which
 * joins that thread before it returns, so the lambdas capture the caller's locals and profile_ by
 * reference and need no lock of their own. Construction settles availability once; later calls
 * hand profile_ to the back end. MergeNow builds on ExchangeTree: it reads the profile into a
 * spare tree, merges the texts and writes the result back.
 */
#include "mirror/OmbrixFSLink.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/user.h"
#include "sync/ThreeWayMerge.h"

namespace bookmark {

namespace {

constexpr std::chrono::milliseconds kWaitStep{10};

// COM for the current thread, apartment-threaded, ended when the scope ends when it began here.
class ComApartment {
 public:
  // CoInitializeEx also succeeds with S_FALSE when the thread already has this kind of apartment,
  // and that call too must be paired with CoUninitialize. When it fails, nothing was begun and the
  // destructor leaves COM alone.
  ComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialised_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

template <class Interface>
ComPtr<Interface> Create(REFCLSID clsid) {
  ComPtr<Interface> object;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Interface), reinterpret_cast<void**>(object.Put()))))
    return {};
  return object;
}

bool DocumentHandlerExists() {
  return Create<IUnknown>(CLSID_OmbrixFSDocumentHandler).Get() != nullptr;
}

void PeekWithoutRemoving() {
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
}

}  // namespace

// The steps are real time: the wait is for another thread's work, not a timer of ours, so a
// virtual clock in tests must not hold it.
void WaitPeekingMessages(const std::function<bool()>& done) {
  while (!done()) {
    std::this_thread::sleep_for(kWaitStep);
    PeekWithoutRemoving();
  }
}

void RunOnCallThread(const std::function<void()>& body) {
  std::mutex lock;
  std::condition_variable ended;
  bool finished = false;
  std::thread call([&] {
    {
      // The inner scope ends the apartment before finished is set, so the caller is still peeking
      // while COM shuts down on this thread. COM pointers local to body are released by then. An
      // exception that leaves body would end the process.
      ComApartment apartment;
      body();
    }
    std::lock_guard guard(lock);
    finished = true;
    ended.notify_one();
  });
  std::unique_lock guard(lock);
  while (!ended.wait_for(guard, kWaitStep, [&] { return finished; })) {
    // Peeking can run a window procedure of this thread for a sent message; with the lock held
    // that long, the call thread could not report that it has finished.
    guard.unlock();
    PeekWithoutRemoving();
    guard.lock();
  }
  guard.unlock();
  // The flag is set a moment before the thread ends; the join keeps the locals it refers to alive
  // until it is gone.
  call.join();
}

OmbrixFSLink::OmbrixFSLink() {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  uninitialise_ = SUCCEEDED(com);
  automation_ = Create<IOmbrixFsApplication>(CLSID_OmbrixFsApplication);
  // Asked on a call thread like every other question to OmbrixFS; only when it is there at all.
  const bool newEnough = automation_ && IsNewEnough();
  available_ = automation_ && DocumentHandlerExists() && newEnough;
}

OmbrixFSLink::~OmbrixFSLink() {
  // The pointer must be released while COM is still up; left to the member's own destructor, that
  // would come after CoUninitialize.
  automation_ = nullptr;
  if (uninitialise_) CoUninitialize();
}

bool OmbrixFSLink::IsNewEnough() {
  // Any failure below leaves -1, which is under the lowest version, so an OmbrixFS that gives no
  // readable version counts as too old.
  long long version = -1;
  RunOnCallThread([&] {
    auto application = Create<IOmbrixFsApplication>(CLSID_OmbrixFsApplication);
    BSTR text = nullptr;
    if (!application || FAILED(application->GetVersion(&text)) || !text) return;
    long long parts[4];
    if (MatchFourPartVersion(text, parts, false)) version = parts[0] * 100000 + parts[1] * 1000 + parts[2] * 100 + parts[3];
    SysFreeString(text);
  });
  return version >= kLowestOmbrixFsAutomationVersion;
}

bool OmbrixFSLink::IsRunning() {
  bool running = false;
  RunOnCallThread([&] {
    auto launcher = Create<IOmbrixFsLauncher>(CLSID_OmbrixFsLauncher);
    if (!launcher) return;
    // The launcher knows the profile by the application text OmbrixFS gave when it was opened.
    BSTR application = SysAllocString(profile_.applicationText.c_str());
    BSTR name = SysAllocString(profile_.name.c_str());
    LONG answer = 0;
    // SysAllocString gives null when memory runs out, which reads as not running; SysFreeString
    // accepts null, so both are freed either way.
    running = application && name && SUCCEEDED(launcher->IsRunning(application, name, &answer)) && answer != 0;
    SysFreeString(application);
    SysFreeString(name);
  });
  return running;
}

HRESULT OmbrixFSLink::Start(const std::u16string& program, int kind, const std::u16string& language) {
  HRESULT result = E_FAIL;
  RunOnCallThread([&] {
    // Only S_OK counts: another success code such as S_FALSE is reported as E_FAIL.
    if (CurrentOmbrixFsBackEnd().Launch(profile_, program, kind, language) == S_OK) result = S_OK;
  });
  return result;
}

HRESULT OmbrixFSLink::Close() {
  HRESULT result = E_FAIL;
  RunOnCallThread([&] {
    if (CurrentOmbrixFsBackEnd().Close(profile_) == S_OK) result = S_OK;
  });
  return result;
}

std::u16string OmbrixFSLink::GetModifiedStamp() {
  std::u16string stamp;
  RunOnCallThread([&] { stamp = CurrentOmbrixFsBackEnd().ModifiedStamp(profile_); });
  return stamp;
}

HRESULT OmbrixFSLink::EnsureProfile(const std::u16string& displayName, std::u16string* path, bool* created) {
  bool made = false;
  RunOnCallThread([&] {
    CurrentOmbrixFsBackEnd().EnsureProfile(profile_, displayName, &made);
    profile_.name = displayName;
  });
  if (path) *path = profile_.path;
  if (created) *created = made;
  return S_OK;
}

void OmbrixFSLink::PrepareProfile(bool created) {
  RunOnCallThread([&] {
    OmbrixFsBackEnd& backEnd = CurrentOmbrixFsBackEnd();
    if (!created) {
      backEnd.WriteProfileSettings(profile_);
      return;
    }
    backEnd.WriteFaviconSettings(profile_);
    backEnd.WriteProfileSettings(profile_);
    backEnd.PrepareProfileFolders(profile_);
    backEnd.WriteNoticeFile(profile_);
    backEnd.EnsureTempFolder(profile_);
  });
}

HRESULT OmbrixFSLink::ExchangeTree(QuorwynBookmarkTree& tree, int flag) {
  std::u16string document;
  tree.SerializeSyncPayload(document);
  HRESULT result = E_FAIL;
  RunOnCallThread([&] { result = CurrentOmbrixFsBackEnd().ExchangeTree(profile_, document, flag); });
  // A failed exchange leaves the tree as it was rather than reading a half-written document.
  if (flag == 0 && result == S_OK) return tree.ParseSyncPayload(document, u"", false);
  return result;
}

void OmbrixFSLink::MergeNow(QuorwynBookmarkTree& tree) {
  auto emptyTree = [&] {
    auto fresh = std::make_unique<QuorwynBookmarkTree>();
    fresh->SetClientId(tree.ClientId());
    fresh->ParseSyncPayload(u"{}", u"", false);
    return fresh;
  };
  auto fromProfile = emptyTree();
  ExchangeTree(*fromProfile, 0);
  std::u16string profileText, localText, baseText;
  fromProfile->SerializeSyncPayload(profileText);
  tree.SerializeSyncPayload(localText);
  // An id the base lacks cannot count as deleted in the merge, so with an empty base an item held
  // by one side alone is taken as an addition and kept.
  emptyTree()->SerializeSyncPayload(baseText);
  tree.ParseSyncPayload(ThreeWayMerge(baseText, localText, profileText), u"", false);
  ExchangeTree(tree, 1);
}

}  // namespace bookmark
