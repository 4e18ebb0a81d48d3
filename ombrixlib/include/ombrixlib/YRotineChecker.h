// The routine checkers: a marker file in the library's temporary folder marks a run in
// progress, so that the next run can tell whether the previous one ended normally. Nothing is
// marked when "Tarnwick.MultiInstance" stands beside the main executable. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YString.h"

class YYX_API YRotineChecker : public YObject {
 public:
  explicit YRotineChecker(const WCHAR* logName);
  ~YRotineChecker() override;  // deletes the marker
  YRotineChecker(const YRotineChecker&) = delete;
  YRotineChecker& operator=(const YRotineChecker&) { return *this; }

  virtual void WriteLog(const WCHAR* format, ...);
  virtual void CloseLog();
  virtual void SetFailed();
  virtual void SetSuccess();

  // True when the last run ended normally (no marker left), or when markers are off.
  static bool CheckAllRotine(int number, bool flag);
  static bool IsLastRotineSucceeded();
  static void BootFeedbackAgentStartup();
  static void BootFeedbackAgentCrash();
  static void CreateSendLog();

 private:
  YString m_strPath;
  HANDLE m_hFile;
  int m_nFailed;
};

class YYX_API YCrashRotineChecker {
 public:
  YCrashRotineChecker& operator=(const YCrashRotineChecker&) { return *this; }
  static void StartCrashRotineCheck();
  static void EndCrashRotineCheck();
  static YRotineChecker* GetRotineChecker();

  static YRotineChecker* m_opChecker;
};

class YYX_API YStartupRotineChecker {
 public:
  YStartupRotineChecker();
  ~YStartupRotineChecker();
  YStartupRotineChecker& operator=(const YStartupRotineChecker&) { return *this; }
  static YRotineChecker* GetRotineChecker();
};

class YYX_API YShutdownRotineChecker {
 public:
  YShutdownRotineChecker& operator=(const YShutdownRotineChecker&) { return *this; }
  static void StartShutdownRotineCheck();
  static void EndShutdownRotineCheck();
  static YRotineChecker* GetRotineChecker();
};
