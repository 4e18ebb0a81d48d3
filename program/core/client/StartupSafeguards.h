// The start-up's safeguards: ending engine processes left from an earlier run, the tab restore
// after starts that did not finish, a bookmark backup chosen for restoring, the terms page, and
// the preload of the plug-in modules' run-time libraries. UI thread, inside Initialize.
#pragma once

#include <optional>
#include <string>

#include "core_library/YzIServices.h"

namespace client {

HRESULT KillStrayEngineProcesses();

struct FailedStartState {
  bool failed = false;
  unsigned count = 0;
  // client.TabManager-RestoreLastSession before this start, as the tab model reads it ("all"
  // when nothing is stored).
  std::u16string previousRestore;
  // What the user's settings held under that key, to be put back as it was: nothing when the
  // key was not stored.
  std::optional<std::u16string> storedRestore;
};
// Puts the user's restore setting back as it was before RecoverFromFailedStart chose this
// start's.
void RestorePreviousRestoreSetting(YzIPropertyService* properties, const FailedStartState& state);
// Chooses this start's tab restore after a start that did not finish; asks the user from the
// second such start on. Declining gives "tablet" (or keeps "none"): the tabs stay stored for a
// later start, and this one shows the home page.
HRESULT RecoverFromFailedStart(FailedStartState& state);
// Puts the dated backup of that name in place of the bookmarks. The bookmarks as they are, when
// they still read, are kept first as today's backup if that name is free; the backups there then
// are the ones IsBookmarkBackupKeptThisRun names, which this run's saves do not rewrite.
HRESULT RestoreBookmarkBackup(const std::u16string& name);
bool IsBookmarkBackupKeptThisRun(const std::u16string& name);
void ForgetKeptBookmarkBackupsForTesting();
// S_OK when the running version's terms were accepted before or on the page; E_FAIL when the
// user declined them.
HRESULT CheckAgreement(YzIPropertyService* properties);
// Loads the run-time packages and the modules of the plug-in folder ahead of the plug-ins, each
// only when it passes IsTrustedModuleFile: a module others can write could run their code.
void PreloadPluginRuntime(const std::u16string& folder);

// The packed version of the terms; a build with a non-zero revision has terms of its own.
unsigned long long RequiredAgreementVersion(unsigned long long running);

}  // namespace client
