// YMisc: the library's static utilities: Windows and Internet Explorer versions, the visual
// style, the user's language, system message texts; file and folder lookups in the host's
// folders, shell folders, program shortcuts, Internet shortcuts and program start; keys and
// mouse buttons, key names, text utilities and the clipboard. No instances, no state beyond a
// few process-wide caches. The clipboard, shortcut and browser-start operations use the host's
// main window and belong to the UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"

class YYX_API YMisc {
 public:
  YMisc& operator=(const YMisc&) { return *this; }

  // --- Windows version (read fresh each time) ---
  static bool IsWinNT();
  static bool IsWin9X();
  static bool IsWinVerEqual(unsigned major, unsigned minor);
  static bool IsWinVerUpper(unsigned major, unsigned minor);
  static bool IsWinVerLower(unsigned major, unsigned minor);
  static bool MiscIsHigherWindowsXP();

  // --- Internet Explorer version (cached) ---
  static YString GetIEVerString();
  static bool GetIEVer(unsigned& major, unsigned& minor, bool refresh);
  static bool IsIEVerEqual(unsigned major, unsigned minor);
  static bool IsIEVerUpper(unsigned major, unsigned minor);
  static bool IsIEVerLower(unsigned major, unsigned minor);

  // 0 before Vista or without any window, 3 without visual styles, else 1 with desktop
  // composition on and 2 with it off.
  static unsigned GetVistaThemeKind();
  static YString GetOSLongName();

  // --- language and locale ---
  static unsigned short GetOSLocaleLangID();
  static YString GetLocaleString();
  static unsigned short GetDefaultLangID();
  static unsigned short GetDefaultPrimaryLangID();
  static unsigned short GetDefaultSubLangID();
  static unsigned short GetDefaultSortID();
  static unsigned short GetLangID();
  static YString GetUserLangFolder(unsigned short* langId);

  static unsigned GetClientMajorNumber();
  // The client's version numbers after the major one, which this client does not carry: 0.
  static unsigned GetClientMinorNumber();
  static unsigned GetClientReleaseNumber();
  static unsigned GetClientBuildNumber();
  static unsigned GetClientKind();

  static YString GetFormatMessage(unsigned messageId, unsigned languageId);

  // --- files and folders ---
  static bool IsFileExist(const WCHAR* path);
  static unsigned GetFileSize(const WCHAR* path);
  static bool IsFileExt(const WCHAR* path, const WCHAR* extension);
  static bool IsFileExistInFolder(unsigned firstId, unsigned secondId, const WCHAR* path, YString& found);
  static bool FindResourceFile(const WCHAR* path, YString& found);
  // *path is always a new YyxAlloc block of 520 units for the caller to free.
  static bool GetSpecialFolderPath(HWND owner, WCHAR** path, int csidl, bool create);
  static YString GetSpecialFolder(int csidl);
  static YString GetQuickLaunchFolder();
  static bool RemoveRecursiveDirectory(const WCHAR* path);
  static bool CopyRecursiveDirectory(const WCHAR* destination, const WCHAR* source, bool overwrite);
  static bool DeleteFileSafety(const WCHAR* path);

  // The text's UrlHashW in 16 or 32 bytes as lower-case hexadecimal, two digits per byte.
  static void CreateHash16(const WCHAR* text, YString& out);
  static void CreateHash32(const WCHAR* text, YString& out);
  // The library's temporary folder + name + "_" + the hash of the program's folder + "_" + the
  // hash of the user name + ".log", both hashed in upper case.
  static void CreateTempLogFilePath(const WCHAR* name, YString& out);
  static YString ReplaceUnuseFileNameChar(YString name, WCHAR replacement);
  static YString MakeSurePrettyFileName(const WCHAR* title, const WCHAR* replacement, const WCHAR* reservedPrefix);

  // --- program shortcuts ---
  static bool SetupShowIcons(bool desktop, bool quickLaunch);
  static bool SetupHideIcons(bool desktop, bool quickLaunch);
  static bool IsRegisterStartup(const WCHAR* linkName);
  static bool RegisterStartup(const WCHAR* linkName, const WCHAR* arguments);
  static void UnRegisterStartup(const WCHAR* linkName);

  // --- Internet shortcuts ---
  static bool CreateInternetShortcutFile(const WCHAR* path, const WCHAR* url);
  static YString GetInternetShortcutUrl(const WCHAR* path);

  // --- starting programs ---
  static bool ShellExecuteSystemDirectory(HWND owner, const WCHAR* verb, const WCHAR* program,
                                          const WCHAR* parameters, const WCHAR* directory, int show);
  static bool ShellExecuteWindowsDirectory(HWND owner, const WCHAR* verb, const WCHAR* program,
                                           const WCHAR* parameters, const WCHAR* directory, int show);
  static bool OpenExplorer(HWND owner, const WCHAR* parameters, const WCHAR* directory);
  // Opens the address in Internet Explorer; an address that could be read as a switch is refused.
  static bool OpenIE(const WCHAR* url);

  // --- keys and mouse buttons ---
  static bool IsShiftDown();
  static bool IsCtrlDown();
  static bool IsAltDown();
  static bool IsLeftButtonDown(bool followSwap);
  static bool IsRightButtonDown(bool followSwap);
  static YString KeyToString(unsigned virtualKey);
  static unsigned StringToKey(const WCHAR* name);

  // --- text utilities ---
  // Both outputs are new YyxAlloc copies (or null) for the caller to free with YyxFree.
  static bool SplitActionParam(const WCHAR* text, WCHAR** name, WCHAR** parameter);
  static bool IsMatchWildcard(const WCHAR* pattern, const WCHAR* text);
  static YString SafeReplaceString(const WCHAR* source, const WCHAR* search, const WCHAR* replacement);
  static YString FastReplaceString(const WCHAR* source, const WCHAR* search, const WCHAR* replacement);
  static bool FindCharInString(const WCHAR* text, WCHAR ch);
  static bool FindOneOfCharsInString(const WCHAR* text, const WCHAR* set);
  static YString ToMenuString(const WCHAR* text, unsigned limit);

  // --- clipboard ---
  static bool SetClipboardText(const WCHAR* text);
  static bool GetClipboardText(YString& text);
};
