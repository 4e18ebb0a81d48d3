#include "framework/StreamAdapter.h"

#include <cstring>
#include <string>

LONG TStreamAdapterCOM::Read(void* buffer, LONG count) {
  ULONG read = 0;
  return FStream && count > 0 && SUCCEEDED(FStream->Read(buffer, ULONG(count), &read)) ? LONG(read) : 0;
}

LONG TStreamAdapterCOM::Write(const void* buffer, LONG count) {
  ULONG written = 0;
  return FStream && count > 0 && SUCCEEDED(FStream->Write(buffer, ULONG(count), &written)) ? LONG(written) : 0;
}

LONG TStreamAdapterCOM::Seek(LONG offset, WORD origin) { return LONG(Seek(LONGLONG(offset), DWORD(origin))); }

LONGLONG TStreamAdapterCOM::Seek(LONGLONG offset, DWORD origin) {
  LARGE_INTEGER move{};
  move.QuadPart = offset;
  ULARGE_INTEGER position{};
  return FStream && SUCCEEDED(FStream->Seek(move, origin, &position)) ? LONGLONG(position.QuadPart) : 0;
}

LONGLONG TStreamAdapterCOM::Size() const { return LONGLONG(GetStreamSize(FStream.Get())); }

void TStreamAdapterCOM::SetSize(LONGLONG size) {
  ULARGE_INTEGER newSize{};
  newSize.QuadPart = ULONGLONG(size);
  if (FStream) FStream->SetSize(newSize);
}

ULONGLONG GetStreamSize(IStream* stream) {
  STATSTG status{};
  return stream && SUCCEEDED(stream->Stat(&status, STATFLAG_NONAME)) ? status.cbSize.QuadPart : 0;
}

ComPtr<IStream> CopyStreamToMemory(IStream* stream) {
  if (!stream) return {};
  LARGE_INTEGER zero{};
  ULARGE_INTEGER before{};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &before)) || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
    return {};
  std::string bytes;
  char chunk[16384];
  ULONG read = 0;
  HRESULT result = S_OK;
  while (SUCCEEDED(result = stream->Read(chunk, sizeof chunk, &read)) && read > 0) bytes.append(chunk, read);
  LARGE_INTEGER back{};
  back.QuadPart = LONGLONG(before.QuadPart);
  stream->Seek(back, STREAM_SEEK_SET, nullptr);
  if (FAILED(result)) return {};
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return {};
  if (void* data = GlobalLock(block)) {
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  ComPtr<IStream> copy;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, copy.Put()))) {
    GlobalFree(block);
    return {};
  }
  return copy;
}
