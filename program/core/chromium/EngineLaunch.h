// The engine program's start: its command line from settings, directory keys and the IPC
// token, the process and the placeholder window. UI thread.
#pragma once

#include <map>
#include <string>

#include "platform/base.h"

struct EngineProcess;

// Everything the command line is made of, gathered before it is written.
struct EngineLaunchInputs {
  std::u16string programPath;    // "client.plugins" + "ChromiumEngine/chrome.exe"
  std::u16string profileFolder;  // "user.setting.modules" + "ChromiumViewer"
  std::u16string execFolder;     // "client.exec" without one trailing separator
  std::u16string token;          // frame 1, general
  int screenDpi = 96;
  int rawScreenDpi = 96;
  std::map<std::u16string, std::u16string> settings;  // a missing key reads as empty text
  std::u16string userAgent;                           // already resolved from its id
  std::u16string runProcessMode;                      // GetRunProcessMode
  DWORD corePid = 0;
  bool hasOwnerWindow = false;
  INT ownerWindow = 0;
  WORD todayDosDate = 0;
};

// The engine's command line. The quoted values are quoted so that the engine's argv gives them
// back whole, whatever they hold; "client.WebKit-AddStartupParams" stays raw, being switches.
std::u16string BuildEngineCommandLine(const EngineLaunchInputs& inputs);
// The text between quotation marks that the engine's argv reads back as `value`.
std::u16string QuoteCommandLineValue(const std::u16string& value);
// "client.WebKit-RunProcessMode", empty for "auto"; "process-per-site-instance" without
// PropertyService.
std::u16string GetRunProcessMode();
// The inputs from the running core: DirectoryService, PropertyService, the screen, the host
// window.
EngineLaunchInputs GatherEngineLaunchInputs(HWND hostWindow, bool hasHostWindow);
// Starts the engine (a missing program or a failed start is silent: the process id stays 0)
// and makes the placeholder window.
void LaunchEngineProcess(EngineProcess& process, HWND hostWindow, bool hasHostWindow);
