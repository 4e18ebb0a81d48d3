// The steps that start, close and open OmbrixFS for the bookmark store's profile, each run on a
// thread of its own under the frame of OmbrixFsCom.h and touching only its inputs and the
// connection; and the tests the store and the auto-sync tick make of the program and its window
// (any thread).
#pragma once

#include <string>

#include "core_library/OmbrixFsBackEnd.h"

namespace ombrixfs {

// The class of OmbrixFS's main window.
inline constexpr char16_t kOmbrixFsMainWindowClass[] = u"TOmbrixFSMainForm.UnicodeClass";

struct OmbrixFsLaunchRequest {
  OmbrixFsProfile* connection = nullptr;
  std::u16string program;
  int clientType = 4;     // 3 an installed OmbrixFS, 4 the copy in our tools folder
  std::u16string language;  // the UI's language identifier, "0" without a translator
};

// The command line OmbrixFS is started with for the request.
std::u16string BuildOmbrixFsCommandLine(const OmbrixFsLaunchRequest& request);

struct LaunchOmbrixFsTask {
  // `result` receives the launcher's answer when it could be asked, and keeps the caller's value
  // (E_FAIL) otherwise.
  static void Run(const OmbrixFsLaunchRequest& request, HRESULT& result);
};

struct CloseOmbrixFsTask {
  static void Run(OmbrixFsProfile& connection);
};

struct PrepareOmbrixFsProfileTask {
  // Opens the profile by name; on success sets the connection's application text and time
  // stamp, the profile folder and the first-set-up flag (left as the caller set them otherwise).
  static HRESULT Run(OmbrixFsProfile& connection, const std::u16string& profileName, std::u16string& profileFolder,
                     bool& firstSetUp);
};

struct ReadOmbrixFsLastModifiedTask {
  // The profile's last modification as the user's locale writes a date; empty when the profile
  // cannot be reached.
  static HRESULT Run(OmbrixFsProfile& connection, std::u16string& text);
};

// Whether "OmbrixFS.local" lies beside the program.
bool HasOmbrixFsLocalMarker(const std::u16string& programPath);
// Whether OmbrixFS's main window belongs to the process of the foreground window.
bool IsOmbrixFsInForeground();

}  // namespace ombrixfs
