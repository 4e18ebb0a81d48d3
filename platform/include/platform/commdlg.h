// The common file dialogs: GetOpenFileNameW and GetSaveFileNameW over a dialog model. The
// platform fills the caller's OPENFILENAMEW from the chosen name (default extension, offsets,
// filter index, short buffers) the way the system's dialog does; who chooses the name is a
// script of platform/testing, a plain modal dialog when a display is up, and otherwise nobody
// (the dialog answers cancel, so nothing blocks headless). Any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base.h"

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_SHOWHELP 0x00000010u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_NOVALIDATE 0x00000100u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_EXTENSIONDIFFERENT 0x00000400u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_NOTESTFILECREATE 0x00010000u
#define OFN_EXPLORER 0x00080000u
#define OFN_NODEREFERENCELINKS 0x00100000u
#define OFN_LONGNAMES 0x00200000u
#define OFN_ENABLESIZING 0x00800000u
#define OFN_DONTADDTORECENT 0x02000000u
#define OFN_FORCESHOWHIDDEN 0x10000000u

// CommDlgExtendedError's answers.
#define CDERR_DIALOGFAILURE 0xFFFFu
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define FNERR_SUBCLASSFAILURE 0x3001u
#define FNERR_INVALIDFILENAME 0x3002u
#define FNERR_BUFFERTOOSMALL 0x3003u

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of (description, pattern), each ended by a null, the list by a second
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; 0 takes the custom filter
  LPWSTR lpstrFile;    // in: the initial name; out: the chosen path
  DWORD nMaxFile;      // characters, terminator included
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

// TRUE with the chosen path in lpstrFile. FALSE for cancel (CommDlgExtendedError 0) or a
// failure (CommDlgExtendedError says which; FNERR_BUFFERTOOSMALL leaves the needed size, in
// characters, in the first character of lpstrFile).
TW_PLATFORM_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
TW_PLATFORM_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The calling thread's result of its last common dialog.
TW_PLATFORM_API DWORD CommDlgExtendedError();

namespace tw {

// What a file dialog was asked to show, for the controls of platform/testing.
struct FileDialogRequest {
  bool save = false;
  HWND owner = nullptr;
  std::u16string title;
  std::vector<std::pair<std::u16string, std::u16string>> filter;  // (description, pattern)
  DWORD filterIndex = 0;
  std::u16string defaultExtension;
  DWORD flags = 0;
  std::u16string initialName;
  std::u16string initialDirectory;
};
// The name chosen (a relative name is taken in the initial folder, else the current one) and
// the filter the user left selected (0 keeps the caller's index).
struct FileDialogChoice {
  std::u16string name;
  DWORD filterIndex = 0;
};
// Answers a dialog on the caller's thread: a choice, or nothing for cancel.
using FileDialogScript = std::function<std::optional<FileDialogChoice>(const FileDialogRequest&)>;
TW_PLATFORM_API void SetFileDialogScript(FileDialogScript script);

}  // namespace tw
