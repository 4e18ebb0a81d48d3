// The start-up's safeguards: ending engine processes left from an earlier run, the tab restore
// after starts that did not finish, a bookmark backup chosen for restoring, the terms page, and
// the preload of the plug-in modules' run-time libraries. UI thread, inside Initialize.
#pragma once

#include <string>

#include "core_library/YzIServices.h"

namespace client {

HRESULT KillStrayEngineProcesses();

struct FailedStartState {
  bool failed = false;
  unsigned count = 0;
  std::u16string previousRestore;  // client.TabManager-RestoreLastSession before this start
};
// Chooses this start's tab restore after a start that did not finish; asks the user from the
// second such start on.
HRESULT RecoverFromFailedStart(FailedStartState& state);
HRESULT RestoreBookmarkBackup(const std::u16string& name);
// S_OK when the running version's terms were accepted before or on the page; E_FAIL when the
// user declined them.
HRESULT CheckAgreement(YzIPropertyService* properties);
// Loads the run-time packages and the modules of the plug-in folder ahead of the plug-ins, each
// only when it passes IsTrustedModuleFile: a module others can write could run their code.
void PreloadPluginRuntime(const std::u16string& folder);

// The packed version of the terms; a build with a non-zero revision has terms of its own.
unsigned long long RequiredAgreementVersion(unsigned long long running);

}  // namespace client
