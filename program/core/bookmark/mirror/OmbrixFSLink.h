// The bookmark store's connection to OmbrixFS, the file organiser that runs outside the system:
// its automation object, the profile that carries the bookmarks, and every call into OmbrixFS on
// a short-lived call thread with a COM apartment of its own while the calling thread waits,
// peeking at its message queue so that messages and COM calls sent to it are still delivered.
// The real work with the profile is the back end's (core_library/OmbrixFsBackEnd.h). A link
// belongs to the thread that made it; COM objects never cross threads.
#pragma once

#include <functional>
#include <string>

#include "QuorwynBookmarkTree.h"
#include "core_library/OmbrixFsBackEnd.h"
#include "core_library/RefHolder.h"

namespace bookmark {

// Runs the body on a new thread with an apartment-threaded COM of its own and returns when the
// thread has ended; meanwhile the calling thread waits as WaitPeekingMessages does.
void RunOnCallThread(const std::function<void()>& body);
// Waits in steps of 10 ms until `done` holds, peeking at the calling thread's message queue
// between the steps without removing anything (sent messages are delivered, posted ones stay).
void WaitPeekingMessages(const std::function<bool()>& done);

// The lowest automation version the link works with, as a*100000 + b*1000 + c*100 + d.
inline constexpr long long kLowestOmbrixFsAutomationVersion = 2000000;

class OmbrixFSLink {
 public:
  OmbrixFSLink();
  ~OmbrixFSLink();
  OmbrixFSLink(const OmbrixFSLink&) = delete;
  OmbrixFSLink& operator=(const OmbrixFSLink&) = delete;

  // The automation object, the document handler and a new enough OmbrixFS were all there when
  // the link was made.
  bool IsAvailable() const { return available_; }
  bool IsRunning();
  HRESULT Start(const std::u16string& program, int kind, const std::u16string& language);
  HRESULT Close();
  std::u16string GetModifiedStamp();
  HRESULT EnsureProfile(const std::u16string& displayName, std::u16string* path, bool* created);
  // Flag 1 writes the tree into the profile; flag 0 brings the tree up to date from it.
  HRESULT ExchangeTree(QuorwynBookmarkTree& tree, int flag);
  // Merges the store's tree with the profile at once (the empty document is the base) and
  // writes the result to both.
  void MergeNow(QuorwynBookmarkTree& tree);

  // The new profile's files, or an existing profile's settings (the back end's writers).
  void PrepareProfile(bool created);
  const OmbrixFsProfile& Profile() const { return profile_; }

 private:
  bool IsNewEnough();

  OmbrixFsProfile profile_;
  ComPtr<IOmbrixFsApplication> automation_;
  bool available_ = false;
  bool uninitialise_ = false;
};

}  // namespace bookmark
