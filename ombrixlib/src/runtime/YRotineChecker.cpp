#include "ombrixlib/YRotineChecker.h"

#include "runtime/ProfilePaths.h"
#include "ombrixlib/YMisc.h"
#include "platform/kernel/file.h"
#include "platform/kernel/object.h"

namespace {

bool MultiInstanceMarkerExists() {
  return ombrixlib::FileExists(ombrixlib::AppendPath(ombrixlib::MainExecutableFolder(), u"Tarnwick.MultiInstance"));
}

}  // namespace

YRotineChecker::YRotineChecker(const WCHAR* logName) : m_hFile(nullptr), m_nFailed(0) {
  if (MultiInstanceMarkerExists()) return;
  YMisc::CreateTempLogFilePath(logName, m_strPath);
  // The marker tells the next start that this one did not end: it must be on the disk before
  // the run goes on.
  tw::ReplaceFileContents(m_strPath.c_str(), {});
}

YRotineChecker::~YRotineChecker() {
  if (!m_strPath.IsEmpty()) DeleteFileW(m_strPath.c_str());
}

void YRotineChecker::WriteLog(const WCHAR*, ...) {}
void YRotineChecker::CloseLog() {}
void YRotineChecker::SetFailed() { m_nFailed = 1; }
void YRotineChecker::SetSuccess() { m_nFailed = 0; }

bool YRotineChecker::CheckAllRotine(int, bool) {
  if (MultiInstanceMarkerExists()) return true;
  YString marker;
  YMisc::CreateTempLogFilePath(u"Ombrix_Log", marker);
  return !ombrixlib::FileExists(marker.c_str());
}

bool YRotineChecker::IsLastRotineSucceeded() { return true; }
void YRotineChecker::BootFeedbackAgentStartup() {}
void YRotineChecker::BootFeedbackAgentCrash() {}
void YRotineChecker::CreateSendLog() {}

YRotineChecker* YCrashRotineChecker::m_opChecker = nullptr;

void YCrashRotineChecker::StartCrashRotineCheck() {
  if (m_opChecker) return;
  m_opChecker = new YRotineChecker(u"Ombrix_Log");
  m_opChecker->CloseLog();
}

void YCrashRotineChecker::EndCrashRotineCheck() {
  delete m_opChecker;
  m_opChecker = nullptr;
}

YRotineChecker* YCrashRotineChecker::GetRotineChecker() { return m_opChecker; }

YStartupRotineChecker::YStartupRotineChecker() {}
YStartupRotineChecker::~YStartupRotineChecker() {}
YRotineChecker* YStartupRotineChecker::GetRotineChecker() { return nullptr; }

void YShutdownRotineChecker::StartShutdownRotineCheck() {}
void YShutdownRotineChecker::EndShutdownRotineCheck() {}
YRotineChecker* YShutdownRotineChecker::GetRotineChecker() { return nullptr; }
