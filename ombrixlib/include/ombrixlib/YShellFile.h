// YShellFile: shell link (.lnk) files for the library's desktop, Quick Launch and Startup
// shortcuts. Static only. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"

class YYX_API YShellFile {
 public:
  YShellFile& operator=(const YShellFile&) { return *this; }

  // Writes (or replaces) the link; true when it was saved.
  static bool CreateShortCutFile(const WCHAR* shortcutPath, const WCHAR* targetPath, const WCHAR* description,
                                 const WCHAR* arguments, const WCHAR* workingFolder, const WCHAR* iconPath,
                                 int iconIndex, int showCommand);
  // The link's target; empty when the file is not a readable link.
  static YString GetShortcutTarget(const WCHAR* shortcutPath);
};
