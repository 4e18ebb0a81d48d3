// The bookmark store's mirror into a profile of OmbrixFS: finding and starting the program (the
// installed one or the copy in our tools folder, by version), the exchanges (a merge at once,
// an export or a refresh on a thread of its own), the auto-sync poll that applies finished
// exchanges and mirrors changes while OmbrixFS runs, and the stamps that tell whether the store
// and the profile differ. The store owns it and lends it its tree and its export-pending flag.
// UI thread only; an exchange task hands its results back only through the pending payload, the
// stamps-pending flag and the export-owed flag, which it writes before it clears the running flag.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <mutex>
#include <thread>

#include "QuorwynBookmarkTree.h"
#include "core_library/RefHolder.h"
#include "core_library/WeakSelf.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "mirror/OmbrixFSLink.h"

namespace bookmark {

// The display name of the store's OmbrixFS profile before the product placeholders are expanded.
inline constexpr char16_t kOmbrixFsProfileDisplayName[] = u"Tarnwick5 お気に入り";
// The lowest installed OmbrixFS (major*10000 + minor*100 + build) taken over our own copy, less one.
inline constexpr long long kOldestInstalledOmbrixFs = 10504;

struct BookmarkOmbrixFSHost {
  QuorwynBookmarkTree* tree = nullptr;
  bool* exportPending = nullptr;
};

class BookmarkOmbrixFS {
 public:
  explicit BookmarkOmbrixFS(BookmarkOmbrixFSHost host);
  // Waits for a running exchange task; it always ends.
  ~BookmarkOmbrixFS();

  HRESULT Sync(INT mode);
  HRESULT GetValue(LPCWSTR key, YzIString** text);
  HRESULT Locate();
  HRESULT Disconnect();
  // The event "OmbrixPassV3.OmbrixFS.Test.Sync": "type" 0 refreshes, anything else exports.
  void OnTestSync(YzIEvent* event);

  bool IsExchangeRunning() const { return exchangeRunning_.load(std::memory_order_acquire); }
  // The program Locate chooses and its kind (3 installed, 4 our tools folder's copy).
  std::u16string ChooseProgram(int* kind) const;

 private:
  bool MirrorEnabled() const;
  std::u16string ProfileDisplayName() const;
  void StartExchange(bool exportToProfile);
  void RunExchange(std::u16string document, std::u16string displayName, bool exportToProfile);
  // Applies a finished task's payload and stamps (the task must have ended).
  void ApplyFinishedExchange();
  // Takes the tree a finished run brought back into the store; the store's revision after it.
  std::u16string TakePendingPayload();
  void WriteStamps(const std::u16string& revision, const std::u16string& stamp);
  std::u16string ExchangeStamp();
  void StartPoll();
  void PostPoll(void (BookmarkOmbrixFS::*phase)());
  void PollUntilRunning();
  // The auto-sync tick: the finished export's stamps, then the tree read from OmbrixFS, then the
  // next command; when OmbrixFS has gone, the connection ends.
  void PollWhileRunning();

  BookmarkOmbrixFSHost host_;
  std::unique_ptr<OmbrixFSLink> link_;
  std::thread exchange_;
  std::atomic<bool> exchangeRunning_{false};
  std::u16string pendingPayload_;
  std::atomic<bool> payloadPending_{false};
  std::atomic<bool> stampsPending_{false};
  // The store's revision when the running or last export took its copy (UI thread only).
  std::u16string exportedRevision_;
  // OmbrixFS's last-modified text as the finished task met it: an edit made there after the
  // task read the profile has a later one, and the tick reads it back instead of taking it for
  // seen.
  std::mutex stampLock_;
  std::u16string exchangeStamp_;
  // An export that did not reach the profile whole: it is made again before anything is read
  // back, since a run from OmbrixFS would take the missing files for deleted bookmarks.
  std::atomic<bool> exportOwed_{false};
  ComPtr<YzITask> pollTask_;
  WeakSelf<BookmarkOmbrixFS> self_{this};
};

}  // namespace bookmark
