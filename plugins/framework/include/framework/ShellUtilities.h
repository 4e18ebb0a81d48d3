// Files and addresses opened with the shell, well-known folders, layered-window output, the
// screen's DPI, the string conversions of the language tables, and a string list that saves as
// UTF-16. The folder and text functions may run on any thread; the window ones on the UI thread.
#pragma once

#include <string>
#include <vector>

#include "framework/Graphics.h"
#include "platform/com/stream.h"

// Trims both, removes one pair of enclosing double and then of single quotes, and hands each to
// the shell in double quotes (the parameters only when given); the shell's result.
HINSTANCE ShellOpen(const std::u16string& file, const std::u16string& params);
// At most 260 characters; empty when the shell has none.
std::u16string GetSpecialFolderPath(int csidl);
std::u16string GetDesktopFolder();
std::u16string GetCommonFilesFolder();
std::u16string GetTempFolder();
// Base, the path delimiter and Name; Base alone when Name is empty.
std::u16string JoinPath(const std::u16string& base, const std::u16string& name);
// Every component as the file system names it; only the trailing components that were found
// when one is missing.
std::u16string ExpandLongPathName(const std::u16string& path);
std::u16string GetLongTempFolder();
// The path names a file, not a folder.
bool WideFileExists(const std::u16string& path);

void FillBitmapBytes(TBitmap& bitmap, BYTE value);
// With a bitmap the form shows it as a layered window with per-pixel alpha and the constant
// alpha; without one only the constant alpha is set. The form repaints at once.
void UpdateLayeredForm(HWND form, BYTE constantAlpha, TBitmap* bitmap);

bool IsDefaultDpi();
int GetScreenDpiX();
int GetScreenDpiY();

// Backslash-n (backslash-r) to CR LF.
std::u16string ReplaceEscapedNewLine(const std::u16string& text);
std::u16string ReplaceEscapedReturn(const std::u16string& text);
// The whole text as an integer, else its longest leading integer, else 0.
int StrToIntPrefix(const std::u16string& text);
// From the 1-based index on, at most 99999 characters.
std::u16string CopyFrom(const std::u16string& text, int index);
// 1-based; 0 when absent.
int PosOf(const std::u16string& text, const std::u16string& sub);

// Lines that load in any of the tables' encodings and always save as UTF-16LE with its mark,
// each line ending in CR LF.
class TTntStringList {
 public:
  std::vector<std::u16string> Strings;
  bool LoadFromFile(const std::u16string& fileName);
  // Replaces the file whole (a failed write leaves the old file).
  bool SaveToFile(const std::u16string& fileName) const;
  bool SaveToStream(IStream* stream) const;

 private:
  std::string Bytes() const;
};
