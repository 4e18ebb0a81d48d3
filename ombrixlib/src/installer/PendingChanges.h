// The pending-changes pass: descriptions and archives waiting in "si.runonce" are installed,
// and "uninstall_" descriptions removed, at the next start, with a log of the failures. Also
// the user-setting marker whose presence lets the pass run, the test for a second copy of the
// program, and the download task that fills "si.runonce". Installer thread (the pass and the
// download run on the progress window's worker thread).
#pragma once

#include <optional>
#include <string>

#include "installer/YSiDescription.h"
#include "runtime/InternalApi.h"

// What a long task shows while it runs; the progress window implements it.
class InstallerProgress {
 public:
  virtual ~InstallerProgress() = default;
  virtual void SetTitle(const std::u16string& text) = 0;
  virtual void SetFinalMessage(const std::u16string& text) = 0;
  virtual void SetPercentage(int value) = 0;
  virtual void Hide() = 0;
};

OMBRIXLIB_INTERNAL_API bool WriteUserSettingMarker();
OMBRIXLIB_INTERNAL_API bool GetUserSettingFolder(std::u16string& folder);
// The user folder a marker file names, made absolute; nothing when it cannot be read.
OMBRIXLIB_INTERNAL_API std::optional<std::u16string> ReadUserSettingMarker(const std::u16string& path);
OMBRIXLIB_INTERNAL_API void ForgetUserSettingFolder();
// Another process runs this very program file.
OMBRIXLIB_INTERNAL_API bool IsAnotherInstanceRunning();
// The manager's pass over the kind's folder of "si.runonce" ("plugins/", "skins/", "styles/").
OMBRIXLIB_INTERNAL_API bool ProcessPendingFolder(int kind);
// The pass itself, shown through `progress` (may be null).
OMBRIXLIB_INTERNAL_API bool RunPendingPass(int kind, InstallerProgress* progress);
// The download task: the fetched description (in the temporary folder), its archive and its
// signature are checked and moved into "si.runonce". On failure `message` is the text to show
// and nothing stays in "si.runonce".
OMBRIXLIB_INTERNAL_API bool RunDownloadTask(YSiDescription& description, InstallerProgress* progress,
                                            std::u16string& message);
// The message of a package whose signature failed.
OMBRIXLIB_INTERNAL_API std::u16string SignatureFailureMessage();
// The file exists and holds nothing.
OMBRIXLIB_INTERNAL_API bool IsEmptyFile(const std::u16string& path);
// The pass's temporary log.
OMBRIXLIB_INTERNAL_API std::u16string TemporaryLogPath();
