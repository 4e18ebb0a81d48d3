/*
 * Adapts the bookmark store's back-end interface to this area's tasks and profile-file writers.
 * The caller's OmbrixFsProfile carries the state from call to call: EnsureProfile fills in its
 * path, and the bodies that write files do nothing while that path is empty. The class has no
 * fields of its own, so one object serves all profiles.
 */
#include "CoreOmbrixFsBackEnd.h"

#include "OmbrixFsProfileFiles.h"
#include "OmbrixFsSync.h"
#include "OmbrixFsTasks.h"

namespace ombrixfs {

namespace {

class CoreOmbrixFsBackEnd final : public OmbrixFsBackEnd {
 public:
  HRESULT Launch(OmbrixFsProfile& profile, const std::u16string& program, int kind, const std::u16string& language) override {
    // Stays the answer unless the task writes another result.
    HRESULT result = E_FAIL;
    LaunchOmbrixFsTask::Run({&profile, program, kind, language}, result);
    return result;
  }
  HRESULT Close(OmbrixFsProfile& profile) override {
    CloseOmbrixFsTask::Run(profile);
    return S_OK;
  }
  std::u16string ModifiedStamp(OmbrixFsProfile& profile) override {
    std::u16string text;
    ReadOmbrixFsLastModifiedTask::Run(profile, text);
    return text;
  }
  HRESULT EnsureProfile(OmbrixFsProfile& profile, const std::u16string& displayName, bool* created) override {
    std::u16string folder;
    bool firstSetUp = false;
    const HRESULT result = PrepareOmbrixFsProfileTask::Run(profile, displayName, folder, firstSetUp);
    // An empty answer leaves an earlier path in place.
    if (!folder.empty()) profile.path = folder;
    if (created) *created = firstSetUp;
    return result;
  }
  // A profile that could not be opened has no folder to write into.
  void WriteFaviconSettings(OmbrixFsProfile& profile) override {
    if (!profile.path.empty()) WriteOmbrixFsFaviconSettings(profile.path);
  }
  void WriteProfileSettings(OmbrixFsProfile& profile) override {
    if (!profile.path.empty()) WriteOmbrixFsProfileSettings(profile.path);
  }
  void PrepareProfileFolders(OmbrixFsProfile& profile) override {
    if (!profile.path.empty()) PrepareOmbrixFsProfileFolders(profile.path);
  }
  void WriteNoticeFile(OmbrixFsProfile& profile) override {
    if (!profile.path.empty()) WriteOmbrixFsNoticeFile(profile.path);
  }
  void EnsureTempFolder(OmbrixFsProfile& profile) override {
    if (!profile.path.empty()) EnsureOmbrixFsTempFolder(profile.path);
  }
  HRESULT ExchangeTree(OmbrixFsProfile& profile, std::u16string& document, int flag) override {
    bookmark::QuorwynBookmarkTree tree;
    if (FAILED(tree.ParseSyncPayload(document, u"", false))) return E_FAIL;
    // Flag 1 sends the tree towards OmbrixFS and leaves the document as it was. Flag 0 reads from
    // OmbrixFS and, only on success, writes the changed tree back into the document.
    const HRESULT result = SyncBookmarksWithOmbrixFsTask::Run(profile, tree, flag == 1);
    if (flag == 0 && SUCCEEDED(result)) tree.SerializeSyncPayload(document);
    return result;
  }
  // The qualified name reaches the free function; unqualified, the call would find this method and
  // recurse without end.
  bool IsOmbrixFsInForeground() override { return ombrixfs::IsOmbrixFsInForeground(); }
};

}  // namespace

void InstallCoreOmbrixFsBackEnd() {
  // Built on the first call; a repeated call installs the same object again.
  static CoreOmbrixFsBackEnd backEnd;
  InstallOmbrixFsBackEnd(&backEnd);
}

}  // namespace ombrixfs
