// Private profile files: INI files read and written by section and key, as the system's own
// small marker files are ("prefs.ini"). Section and key names compare without regard to case
// and without the blanks around them. A file starting with the UTF-16 byte-order mark is read
// and written as UTF-16; any other as the ANSI code page (UTF-8 after its byte-order mark). A
// change rewrites the whole file through a durable replacement; lines it does not touch stay as
// they were. Any thread; two writers of one file at once may lose one of the two changes.
#pragma once

#include "platform/base.h"

// The value of `key` in `section` (blanks around it and one pair of enclosing quotes removed),
// else `defaultValue` without its trailing blanks (ERROR_FILE_NOT_FOUND). A null `section`
// lists the file's section names, a null `key` the section's key names: each ends with a
// terminator, the list with one more. What does not fit is cut: a value to `size` - 1
// characters (answering `size` - 1), a list to `size` - 2 (answering `size` - 2). Answers the
// number of characters copied without the final terminator.
TW_PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                               DWORD size, LPCWSTR fileName);
// Sets `key` of `section` to `value`, adding the section at the end of the file and the key at
// the end of its section when missing, and the file when it does not exist. A null `value`
// removes the key, a null `key` the whole section. FALSE with the last error when the file
// cannot be written, or for a null `section` or `fileName` (ERROR_INVALID_PARAMETER).
TW_PLATFORM_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);

// The number that `key` of `section` in the user's win.ini (in the Windows folder) begins with:
// its leading decimal digits after blanks, with a sign; 0 for a value without digits, and
// `defaultValue` when the file, the section or the key is missing.
TW_PLATFORM_API UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue);
