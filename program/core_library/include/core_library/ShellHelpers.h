// Shell and file-system helpers: folder trees, valid file names, walking a folder, Internet
// shortcuts, special folders, starting programs, system message texts and the clipboard's
// text. No state; they run on the calling thread (the clipboard ones on the UI thread, which
// owns the clipboard through a window).
#pragma once

#include <functional>

#include "platform/atl/string.h"
#include "platform/base.h"

using ATL::CStringW;

// Creates the folder of the path: everything up to its last separator (the whole path when it
// ends in one). True when created or already there.
bool CreateFolderForPath(LPCWSTR path);
// Removes the folder and its empty sub-folders, depth first; files are never deleted, so a
// tree holding a file stays (false); symbolic links are not followed. True for a path that
// does not exist.
bool RemoveEmptyFolderTree(LPCWSTR path);
// Deletes the folder with everything in it, clearing attributes first; a symbolic link in it
// is removed itself, never followed. True for a path that
// does not exist or a folder that is gone; false, with nothing removed, when it cannot be
// listed.
bool DeleteFolderTree(LPCWSTR path);
// A file name made from a title: the nine characters Windows refuses become the replacement,
// the base is cut near 80 characters, and device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9)
// get the prefix. A null replacement or prefix is the default.
CStringW MakeValidFileName(LPCWSTR title, LPCWSTR replacement = u"-", LPCWSTR prefix = u"_");
// Calls the callable with the full path and the extension of every file matching the pattern,
// entering matching sub-folders too (a link back to a folder being walked is not entered); an
// entry with any attribute of the mask is passed over.
using FolderFileVisitor = std::function<void(const CStringW& path, const CStringW& extension)>;
void ForEachFileInFolder(LPCWSTR folder, const FolderFileVisitor& visit, LPCWSTR pattern, DWORD skipMask);

// Writes a shortcut to the URL at the path, whose file name is made valid first; the path
// then names the file written. The folder is created when missing.
bool CreateInternetShortcut(CStringW& path, LPCWSTR url);
// The URL of a shortcut file; empty on any failure.
CStringW ReadInternetShortcutUrl(const CStringW& path);
// The special folder's path ending in a separator; empty on failure.
CStringW GetSpecialFolderPath(int csidl);

bool ShellExecuteOpen(HWND owner, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);
// Starts the program ("runas" when elevation is asked), in its own folder unless a directory
// is given, and waits for it up to the time-out when asked. A missing program or a failed start
// is shown in an error box and gives false; so does a wait that times out.
bool RunProgramElevatedAndWait(HWND owner, LPCWSTR program, LPCWSTR parameters, LPCWSTR directory, INT show,
                               bool elevate, bool wait, DWORD timeoutMillis);
// Starts a program of the Windows folder when it exists there.
bool RunWindowsProgram(HWND owner, LPCWSTR program, LPCWSTR parameters, LPCWSTR directory);
bool RunExplorer(HWND owner, LPCWSTR parameters, LPCWSTR directory);
bool RunNotepad(HWND owner, LPCWSTR parameters, LPCWSTR directory);
// Opens the URL with the registered Internet Explorer, else the one in the program files.
bool OpenUrlInInternetExplorer(LPCWSTR url);
// An address as one quoted argument of a browser program's command line: quotes and control
// characters inside it are percent-encoded and backslashes before the closing quote doubled, so
// that the address never ends the argument early and adds switches of its own.
CStringW QuotedUrlArgument(LPCWSTR url);

// A copy of the system's cursor resource 114 of "user32.dll", else of the standard arrow: the
// caller owns it either way and destroys it with DestroyCursor.
HCURSOR LoadUser32Cursor();

// The system's text for a Win32 error code, as Windows gives it (usually ending in CR LF).
CStringW FormatSystemMessage(DWORD error);

// A movable global block holding a copy of the bytes, for the clipboard; null when it cannot be
// had. The receiver frees it, or the clipboard does once it takes it.
HGLOBAL GlobalCopy(const void* data, SIZE_T bytes);

// Puts the text on the clipboard as Unicode and ANSI text, for the owner or else the
// "MainWindow" widget's window; an empty text empties it (for the "MainWindow" window).
bool SetClipboardText(HWND owner, LPCWSTR text);
// The clipboard's Unicode text, else its ANSI text (converted from the ANSI code page), up to
// its first NUL or the end of its block.
bool GetClipboardText(HWND owner, CStringW& text);
