// Global memory blocks (HGLOBAL) and the COM stream over them. A stream over a block shares it
// with every clone; the block is freed with the last of them when the stream was made to own
// it. Any thread; one stream object is used by one thread at a time.
#pragma once

#include "platform/com/unknown.h"

// --- global memory ---
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// A fixed block's handle is its address; a movable block's handle is a value of its own that
// GlobalLock turns into the address. A handle the platform did not issue gives the failure
// answer with ERROR_INVALID_HANDLE, never a crash.
TW_PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
TW_PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
TW_PLATFORM_API LPVOID GlobalLock(HGLOBAL block);
// Nonzero while the block stays locked; FALSE with NO_ERROR at the last unlock.
TW_PLATFORM_API BOOL GlobalUnlock(HGLOBAL block);
TW_PLATFORM_API SIZE_T GlobalSize(HGLOBAL block);
TW_PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block);  // null on success, the handle on failure
TW_PLATFORM_API HGLOBAL GlobalHandle(LPCVOID address);

using CLIPFORMAT = WORD;
// A copy of a global-memory block of clipboard data (GMEM_MOVEABLE when flags are 0). GDI
// formats (CF_BITMAP, CF_METAFILEPICT, CF_PALETTE, CF_ENHMETAFILE) are not copied here: null,
// as for a null or unknown block.
TW_PLATFORM_API HANDLE OleDuplicateData(HANDLE source, CLIPFORMAT format, UINT flags);

// --- streams ---
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2
#define STGTY_STORAGE 1
#define STGTY_STREAM 2
#define STGTY_LOCKBYTES 3
#define STGTY_PROPERTY 4
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1
#define STATFLAG_NOOPEN 2
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGC_DEFAULT 0
#define LOCK_WRITE 1
#define LOCK_EXCLUSIVE 2
#define LOCK_ONLYONCE 4

struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

class ISequentialStream : public IUnknown {
 public:
  STDMETHOD(Read)(void* buffer, ULONG bytes, ULONG* read) = 0;
  STDMETHOD(Write)(const void* buffer, ULONG bytes, ULONG* written) = 0;
};
TW_DECLARE_INTERFACE_ID(ISequentialStream, "0C733A30-2A1C-11CE-ADE5-00AA0044773D")
inline constexpr IID IID_ISequentialStream = tw::GuidFromText("0C733A30-2A1C-11CE-ADE5-00AA0044773D");

class IStream : public ISequentialStream {
 public:
  STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  STDMETHOD(SetSize)(ULARGE_INTEGER newSize) = 0;
  STDMETHOD(CopyTo)(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
  STDMETHOD(Commit)(DWORD flags) = 0;
  STDMETHOD(Revert)() = 0;
  STDMETHOD(LockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD lockType) = 0;
  STDMETHOD(UnlockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD lockType) = 0;
  STDMETHOD(Stat)(STATSTG* stat, DWORD flags) = 0;
  STDMETHOD(Clone)(IStream** copy) = 0;
};
using LPSTREAM = IStream*;
TW_DECLARE_INTERFACE_ID(IStream, "0000000C-0000-0000-C000-000000000046")
inline constexpr IID IID_IStream = tw::GuidFromText("0000000C-0000-0000-C000-000000000046");

// A stream over `block` (a new movable block when null) starting at offset 0 with the block's
// size; with `deleteOnRelease` the last stream over it frees the block.
TW_PLATFORM_API HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream);
// The block under a stream made by CreateStreamOnHGlobal; E_INVALIDARG for any other stream.
TW_PLATFORM_API HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* block);
