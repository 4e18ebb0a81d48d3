// Shared file-system operations: creating a folder tree, copying and deleting through the
// shell without any user interface, removing a folder tree by hand, a file's product version,
// and the "x,y" integer pairs of the settings. No state; they run on the caller's thread.
#pragma once

#include <string>
#include <utility>

#include "platform/base.h"

// Creates the folder and every missing parent. S_OK when created, S_FALSE when it (or a file
// of that name) already exists, E_INVALIDARG for a null, malformed or too long path or a
// missing drive, E_ABORT when cancelled, E_FAIL for anything else.
HRESULT EnsureFolderExists(LPCWSTR path);

// Deletes a file, or a folder with its content, permanently and silently; a trailing separator
// is ignored. S_OK, E_ABORT when the operation was aborted, E_INVALIDARG for a null path or
// when the shell reports an unknown error (0x402), E_FAIL otherwise.
HRESULT ShellDeleteFiles(LPCWSTR path);

// Copies a file or a folder into the destination folder, which is created first; existing
// files are overwritten without asking. S_OK, E_INVALIDARG for a null path, the creation's
// error, E_ABORT when aborted, E_OUTOFMEMORY, E_FAIL for any other error.
HRESULT ShellCopyFiles(LPCWSTR source, LPCWSTR destination);

// Removes a folder with everything in it, read-only files included; an entry that cannot be
// removed is left behind. Symbolic links in it are removed, never followed. S_FALSE when the path does not exist, S_OK when the folder is gone,
// E_FAIL when it cannot be listed or removed.
HRESULT RemoveFolderTree(LPCWSTR path);

// The "ProductVersion" text of the file's version resource (its first translation); empty when
// the file has none.
std::u16string GetFileVersionText(LPCWSTR path);

using IntPair = std::pair<int, int>;
// Reads "x,y" (each number may carry a "-" anywhere in it; text after a second "," is ignored)
// by accumulating the digits into `pair`, which the caller sets to (0, 0). On any other
// character, or without a ",", `pair` becomes `fallback` and the answer is false.
bool ParseIntPair(IntPair& pair, LPCWSTR text, const IntPair& fallback);
