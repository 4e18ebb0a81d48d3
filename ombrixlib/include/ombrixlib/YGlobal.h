// YGlobal: owns one global memory handle (clipboard and drag-and-drop data) with its lock state.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "platform/com/stream.h"

class YYX_API YGlobal {
 public:
  YGlobal();
  ~YGlobal();
  YGlobal(const YGlobal&) = delete;
  YGlobal& operator=(const YGlobal&) = delete;

  HGLOBAL Alloc(SIZE_T bytes, UINT flags);
  HGLOBAL AllocMoveableHandle(SIZE_T bytes);
  HGLOBAL AllocFixedPtr(SIZE_T bytes);
  // On failure the block is freed and the object holds nothing.
  HGLOBAL ReAlloc(SIZE_T bytes, UINT flags);
  HGLOBAL ReAlloc(SIZE_T bytes);
  HGLOBAL Free();
  void Attach(HGLOBAL handle);
  void* Lock();
  bool Unlock();
  bool IsLocked() const { return m_bLocked; }

  HGLOBAL GetHandle() const { return m_hGlobal; }
  SIZE_T GetSize() const { return m_nSize; }

 private:
  HGLOBAL m_hGlobal;
  SIZE_T m_nSize;
  UINT m_nFlags;
  bool m_bLocked;
  void* m_pLocked;
};
