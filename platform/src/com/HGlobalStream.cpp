/*
 * Implements IStream over a global memory block that grows when a write passes its end. A stream
 * and its clones share one SharedBlock, so they see the same bytes and size, while each has its
 * own position. Growing can replace the block's handle, so methods reach it through shared_ and
 * lock it only for the length of one copy. Two exported functions create such a stream and get the
 * block back out of it.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/com/object.h"
#include "platform/com/stream.h"

namespace {

// Identifies the platform's own memory streams for GetHGlobalFromStream.
constexpr IID kIID_HGlobalStream = tw::GuidFromText("7A1C3E52-6B0D-4F3A-9C61-2D5E8B4F0A17");

// The block and its logical size, shared by a stream and its clones.
struct SharedBlock {
  HGLOBAL block = nullptr;
  bool deleteOnRelease = false;
  // May be smaller than the allocation: shrinking from 100 to 40 changes only this number, and the
  // block keeps its 100 bytes.
  ULONGLONG size = 0;
  // Runs when the last stream or clone sharing the block is gone.
  ~SharedBlock() {
    if (deleteOnRelease && block) GlobalFree(block);
  }
};

class HGlobalStream final
    : public tw::ComObject<HGlobalStream, tw::AlsoAnswers<IStream, IID_ISequentialStream, kIID_HGlobalStream>> {
 public:
  HGlobalStream(std::shared_ptr<SharedBlock> shared, ULONGLONG position)
      : shared_(std::move(shared)), position_(position) {}

  HGLOBAL block() const { return shared_->block; }

  STDMETHODIMP Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (read) *read = 0;
    if (!buffer && bytes) return STG_E_INVALIDPOINTER;
    ULONG count = 0;
    // The position may lie past the end, and the test keeps the subtraction from wrapping. With
    // size 10 and position 8, a read of 5 gives 2 bytes and S_OK, so callers must check the count.
    if (position_ < shared_->size) count = ULONG(std::min<ULONGLONG>(bytes, shared_->size - position_));
    if (count) {
      auto* data = static_cast<BYTE*>(GlobalLock(shared_->block));
      if (!data) return E_FAIL;
      std::memcpy(buffer, data + position_, count);
      GlobalUnlock(shared_->block);
      position_ += count;
    }
    if (read) *read = count;
    return S_OK;
  }

  STDMETHODIMP Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (written) *written = 0;
    if (!buffer) return bytes ? STG_E_INVALIDPOINTER : S_OK;
    // Writing nothing does not extend the stream, even when the position is past its end.
    if (bytes == 0) return S_OK;
    ULONGLONG end = position_ + bytes;
    // With size 10 and position 12, writing 4 bytes gives end 16: SetSize zeroes bytes 10 to 15,
    // then the data fills 12 to 15. If growing fails, the position has not moved.
    if (end > shared_->size) {
      ULARGE_INTEGER size;
      size.QuadPart = end;
      HRESULT hr = SetSize(size);
      if (FAILED(hr)) return hr;
    }
    // Locked only after SetSize, which may have moved the data or changed the handle.
    auto* data = static_cast<BYTE*>(GlobalLock(shared_->block));
    if (!data) return STG_E_MEDIUMFULL;
    std::memcpy(data + position_, buffer, bytes);
    GlobalUnlock(shared_->block);
    position_ = end;
    if (written) *written = bytes;
    return S_OK;
  }

  // A position past the end is accepted and leaves the size alone until something is written. From
  // the end of a 10-byte stream, a move of -4 gives position 6.
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = LONGLONG(position_); break;
      case STREAM_SEEK_END: base = LONGLONG(shared_->size); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target = base + move.QuadPart;
    // Positions stay within 32 bits, as the system's memory streams keep them.
    if (target < 0 || target > 0xFFFFFFFFLL) return STG_E_INVALIDFUNCTION;
    position_ = ULONGLONG(target);
    if (newPosition) newPosition->QuadPart = position_;
    return S_OK;
  }

  // Leaves the position where it is, even when the stream becomes shorter than that.
  STDMETHODIMP SetSize(ULARGE_INTEGER newSize) override {
    if (newSize.QuadPart > 0xFFFFFFFFull) return STG_E_MEDIUMFULL;
    if (newSize.QuadPart == shared_->size) return S_OK;
    if (newSize.QuadPart > GlobalSize(shared_->block)) {
      // GMEM_MOVEABLE lets a fixed or locked block move. A fixed block then gets a new handle,
      // which must be stored for the clones as well.
      HGLOBAL grown = GlobalReAlloc(shared_->block, SIZE_T(newSize.QuadPart), GMEM_MOVEABLE);
      if (!grown) return E_OUTOFMEMORY;
      shared_->block = grown;
    }
    if (newSize.QuadPart > shared_->size) {
      // Bytes a seek past the end skipped over read as zeros, never as old heap contents.
      auto* data = static_cast<BYTE*>(GlobalLock(shared_->block));
      if (!data) return E_OUTOFMEMORY;
      std::memset(data + shared_->size, 0, SIZE_T(newSize.QuadPart - shared_->size));
      GlobalUnlock(shared_->block);
    }
    shared_->size = newSize.QuadPart;
    return S_OK;
  }

  STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    if (!target) return STG_E_INVALIDPOINTER;
    ULONGLONG left = bytes.QuadPart;
    // Each piece passes through this buffer with the block unlocked, so the target may be a clone
    // that grows the same block. Copying 10000 bytes takes pieces of 4096, 4096 and 1808.
    BYTE chunk[4096];
    ULONGLONG totalRead = 0, totalWritten = 0;
    while (left > 0) {
      ULONG got = 0;
      HRESULT hr = Read(chunk, ULONG(std::min<ULONGLONG>(left, sizeof chunk)), &got);
      if (FAILED(hr)) return hr;
      // The source has ended, so asking for more than is left copies the rest and succeeds.
      if (got == 0) break;
      totalRead += got;
      ULONG put = 0;
      hr = target->Write(chunk, got, &put);
      totalWritten += put;
      if (FAILED(hr)) return hr;
      left -= got;
    }
    if (read) read->QuadPart = totalRead;
    if (written) written->QuadPart = totalWritten;
    return S_OK;
  }

  // Writes go straight to the block, so there is nothing to commit, and Revert undoes nothing.
  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return S_OK; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    // Leaves the name null whatever the flags ask, so the caller has no string to free.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = shared_->size;
    stat->grfMode = STGM_READWRITE;
    return S_OK;
  }

  // The copy starts at this stream's position and moves on its own from there.
  STDMETHODIMP Clone(IStream** copy) override {
    if (!copy) return STG_E_INVALIDPOINTER;
    *copy = Make(shared_, position_).Detach();
    return *copy ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::shared_ptr<SharedBlock> shared_;
  ULONGLONG position_;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, LPSTREAM* stream) {
  if (!stream) return E_INVALIDARG;
  *stream = nullptr;
  auto shared = std::make_shared<SharedBlock>();
  if (block) {
    // GlobalSize gives 0 for an empty block and for a bad handle; clearing the error first lets
    // the next check tell them apart.
    SetLastError(NO_ERROR);
    SIZE_T size = GlobalSize(block);
    if (size == 0 && GetLastError() == ERROR_INVALID_HANDLE) return E_INVALIDARG;
    // The whole block counts as content, so writing at the start overwrites it and does not
    // append.
    shared->size = size;
  } else {
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, 0);
    if (!block) return E_OUTOFMEMORY;
  }
  shared->block = block;
  shared->deleteOnRelease = deleteOnRelease != FALSE;
  *stream = HGlobalStream::Make(std::move(shared), 0).Detach();
  return *stream ? S_OK : E_OUTOFMEMORY;
}

HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* block) {
  if (!block) return E_INVALIDARG;
  *block = nullptr;
  if (!stream) return E_INVALIDARG;
  void* own = nullptr;
  // The private interface id proves the stream is an HGlobalStream, which the cast below relies
  // on.
  if (FAILED(stream->QueryInterface(kIID_HGlobalStream, &own))) return E_INVALIDARG;
  auto* memoryStream = static_cast<HGlobalStream*>(static_cast<IStream*>(own));
  *block = memoryStream->block();
  // Gives back the reference that QueryInterface added.
  memoryStream->Release();
  return S_OK;
}
