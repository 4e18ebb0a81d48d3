// One synchronisation run between a copy of the bookmark tree and the OmbrixFS profile, in one
// direction: towards OmbrixFS (the profile, its files and the two tree files follow the tree) or
// from it (the tree follows the profile). Label groups and labels are OmbrixFS's own; a
// bookmark is a file whose content is its item file, whose star is the ribbon label and whose
// tray state is the work-tray label; folders live only in the folder tree file. Runs on a
// thread of its own; the tree copy and every OmbrixFS object belong to the run.
#pragma once

#include <vector>

#include "QuorwynBookmarkTree.h"
#include "core_library/OmbrixFsBackEnd.h"
#include "dialogs/ValueHelpers.h"
#include "platform/com/object.h"

namespace ombrixfs {

// What OmbrixFS's root label group is keyed by in the label-group tree file.
inline constexpr char16_t kLabelRootKey[] = u"{00000000-0000-0000-2000-000000000001}";

// The import's time limit.
inline constexpr int kOmbrixFsImportMillis = 30000;

// A sink of the profile's events (DOmbrixFsProfileEvents) that waits for the end of one import:
// event 10001 whose middle argument is the job number clears the wait. The end may come before
// the import's start has answered with that number: an OmbrixFS in another process reports from
// its own thread, and its event can overtake the answer while this thread serves what comes
// during the call. The ends seen so far are kept for the wait that follows. The waiting thread's.
class OmbrixFsImportWaiter final
    : public tw::UncountedComObject<tw::AlsoAnswers<IDispatch, DIID_DOmbrixFsProfileEvents>> {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

  // Dispatches the thread's messages until the import of the job has ended (true) or the time
  // limit has passed (false).
  bool PumpMessagesUntilDone(int job);

 private:
  CompletionWaiter waiter_;
  std::vector<int> ended_;
};

struct SyncBookmarksWithOmbrixFsTask {
  // S_OK after a whole run; E_FAIL when the profile, its label tree, its root group or its file
  // list cannot be reached; HRESULT_FROM_WIN32(ERROR_TIMEOUT) when the import did not end in
  // time (the profile may then lack bookmarks of the tree, and a run from OmbrixFS would lose
  // them: the caller must export again first).
  static HRESULT Run(OmbrixFsProfile& connection, bookmark::QuorwynBookmarkTree& tree, bool towardsOmbrixFs);
};

// Whether the item carries a label other than the ribbon and the work tray.
bool HasOrdinaryLabel(const bookmark::BookmarkTreeItem& item);

}  // namespace ombrixfs
