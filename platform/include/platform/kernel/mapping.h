// File mappings on the paging file (sections), unnamed or named and shared with the user's other
// processes, their views, and VirtualQuery of a view. Every function may be called from any thread.
#pragma once

#include "platform/base.h"
#include "platform/kernel/object.h"

#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define SEC_COMMIT 0x08000000u
#define SEC_RESERVE 0x04000000u
// Tarnwick's own: the creator of a new named section writes all of its first `maximumSize`
// bytes before anyone else reads them, so only the rest of its last page need be zeroed.
#define SEC_CREATOR_OVERWRITES 0x00020000u

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

#define MEM_COMMIT 0x00001000u
#define MEM_MAPPED 0x00040000u

// Only sections on the paging file are made here (`file` INVALID_HANDLE_VALUE); the size is
// fixed at creation and rounded up to whole pages, which are zero-filled. Create* on an existing
// name opens that section (its own size) and sets ERROR_ALREADY_EXISTS.
TW_PLATFORM_API HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
TW_PLATFORM_API HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR name);
TW_PLATFORM_API HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
TW_PLATFORM_API HANDLE OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name);
// `bytes` 0 maps from the offset to the end of the section. The view keeps the section alive
// after its handle is closed, until UnmapViewOfFile.
TW_PLATFORM_API LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
TW_PLATFORM_API BOOL UnmapViewOfFile(LPCVOID address);

struct MEMORY_BASIC_INFORMATION {
  LPVOID BaseAddress;
  LPVOID AllocationBase;
  DWORD AllocationProtect;
  WORD PartitionId;
  SIZE_T RegionSize;
  DWORD State;
  DWORD Protect;
  DWORD Type;
};
using PMEMORY_BASIC_INFORMATION = MEMORY_BASIC_INFORMATION*;
// Describes the view that holds `address`: its region is the view's length rounded up to whole
// pages. Answers the bytes written, 0 (ERROR_INVALID_PARAMETER) outside every view.
TW_PLATFORM_API SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length);
