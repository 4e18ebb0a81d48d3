// Local memory blocks: what the system functions hand out for the caller to free with
// LocalFree (protected data, split command lines, formatted messages). Any thread.
#pragma once

#include "platform/base.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// LocalFree answers null on success and the block (with ERROR_INVALID_HANDLE) for a block that
// LocalAlloc did not hand out, so that a stray pointer never reaches the heap.
TW_PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
TW_PLATFORM_API HLOCAL LocalFree(HLOCAL block);
