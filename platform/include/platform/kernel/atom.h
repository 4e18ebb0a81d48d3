// The global atom table: short names shared by every process of the user, each named by a
// 16-bit atom from 0xC000 to 0xFFFF and kept while its count of adds exceeds its deletes.
// Names compare without regard to case; the first spelling added is the one kept. The table
// is a file of the per-user runtime folder (in memory, owner-only), so it lasts as long as the
// user's session and no other user can read or change it. Any thread, any process.
#pragma once

#include "platform/base.h"

// Adds the name, or counts one more add of it: its atom, or 0 with the last error
// (ERROR_INVALID_PARAMETER for a null, empty or over-long name, ERROR_NOT_ENOUGH_MEMORY when
// the table is full).
TW_PLATFORM_API ATOM GlobalAddAtomW(LPCWSTR name);
// The name's atom without adding; 0 with ERROR_FILE_NOT_FOUND when there is none.
TW_PLATFORM_API ATOM GlobalFindAtomW(LPCWSTR name);
// Copies the atom's name, cut to `size` - 1 characters, with a terminator; answers the number
// of characters copied, or 0 with ERROR_INVALID_HANDLE for an atom that is not in the table
// (ERROR_INSUFFICIENT_BUFFER for a zero size).
TW_PLATFORM_API UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size);
// Counts one delete; the atom goes when its count reaches 0. Answers 0 on success, the atom
// with ERROR_INVALID_HANDLE when it is not in the table.
TW_PLATFORM_API ATOM GlobalDeleteAtom(ATOM atom);
