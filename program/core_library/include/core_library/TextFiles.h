// Whole-file reading and writing of the profile's small text files (JSON, INI, lists): UTF-8
// with an optional byte-order mark, and UTF-16LE. Writers replace a file through a temporary
// file in the same folder and a rename, so that readers and a crash never see half a file.
// No locks: every operation runs on the caller's thread; writers that must not interleave take
// their own locks.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

// How often, and how far apart, a file that another writer holds is tried again: the writer may
// hold it for a moment. Any other failure is answered at once.
inline constexpr int kTextFileOpenAttempts = 100;
inline constexpr DWORD kTextFileRetryMillis = 20;

// The whole file as UTF-8 text, a leading byte-order mark skipped and the text cut at the
// first NUL byte. Empty for a null or empty path, a missing file, a file that does not open or
// read (a folder, a refused access), or one another writer still holds after
// kTextFileOpenAttempts tries (others may read it meanwhile, not write it).
std::u16string ReadUtf8TextFile(LPCWSTR path);

// The same read, telling a missing file from one that exists and cannot be read: S_OK with the
// text; S_FALSE with an empty text for a null or empty path or a missing file; the error of the
// last attempt as an HRESULT when the file exists and does not open or read.
HRESULT ReadUtf8TextFileChecked(LPCWSTR path, std::u16string& text);
// The same with a caller's number of attempts (at least one), for a caller bound in time.
HRESULT ReadUtf8TextFileChecked(LPCWSTR path, std::u16string& text, int attempts);

// Replaces the file's content with the text (up to its first NUL) in UTF-8 without a
// byte-order mark. E_INVALIDARG for a null argument, E_FAIL when the new content cannot be
// written in full or put in place (the old content then stays).
HRESULT WriteUtf8TextFile(LPCWSTR path, LPCWSTR text);

// The whole file as UTF-16LE text, a leading byte-order mark dropped and the text cut at the
// first NUL unit. Empty for a null path or a file that does not open (one attempt).
std::u16string ReadUtf16TextFile(LPCWSTR path);

// ReadUtf16TextFile telling a missing file from an unreadable one, as ReadUtf8TextFileChecked.
HRESULT ReadUtf16TextFileChecked(LPCWSTR path, std::u16string& text);

// Replaces the file's content with the bytes through the platform's durable replacement
// (tw::ReplaceFileContents). S_OK, or E_FAIL with the old content left in place.
HRESULT ReplaceFileBytes(LPCWSTR path, std::string_view bytes);

// Tests replace the wait between open attempts (null restores the platform's Sleep, which runs
// on the replaceable clock). Process-wide; not for use while a read is running.
using TextFileRetryWait = void (*)(DWORD millis);
void SetTextFileRetryWaitForTesting(TextFileRetryWait wait);
