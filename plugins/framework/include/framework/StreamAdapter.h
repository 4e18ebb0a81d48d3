// A stream of ours over a COM stream, and the size and an in-memory copy of a COM stream. No
// shared state; any thread that may use the stream.
#pragma once

#include "core_library/RefHolder.h"
#include "platform/com/stream.h"

// Each operation answers 0 when the COM stream fails.
class TStreamAdapterCOM {
 public:
  explicit TStreamAdapterCOM(IStream* stream) : FStream(stream) {}
  LONG Read(void* buffer, LONG count);
  LONG Write(const void* buffer, LONG count);
  // The new position's low 32 bits.
  LONG Seek(LONG offset, WORD origin);
  LONGLONG Seek(LONGLONG offset, DWORD origin);
  LONGLONG Size() const;
  void SetSize(LONG size) { SetSize(LONGLONG(size)); }
  void SetSize(LONGLONG size);

 private:
  ComPtr<IStream> FStream;
};

// From the stream's status; 0 for none or when it cannot tell.
ULONGLONG GetStreamSize(IStream* stream);
// A new stream over a copy of the whole stream (from its start; its position is restored), or
// none when the copy fails.
ComPtr<IStream> CopyStreamToMemory(IStream* stream);
