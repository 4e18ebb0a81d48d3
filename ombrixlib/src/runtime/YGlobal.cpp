#include "ombrixlib/YGlobal.h"

YGlobal::YGlobal() : m_hGlobal(nullptr), m_nSize(0), m_nFlags(0), m_bLocked(false), m_pLocked(nullptr) {}

YGlobal::~YGlobal() { Free(); }

HGLOBAL YGlobal::Alloc(SIZE_T bytes, UINT flags) {
  Free();
  m_hGlobal = GlobalAlloc(flags, bytes);
  m_nSize = m_hGlobal ? GlobalSize(m_hGlobal) : 0;
  m_nFlags = m_hGlobal ? flags : 0;
  return m_hGlobal;
}

HGLOBAL YGlobal::AllocMoveableHandle(SIZE_T bytes) { return Alloc(bytes, GMEM_MOVEABLE | GMEM_ZEROINIT); }

HGLOBAL YGlobal::AllocFixedPtr(SIZE_T bytes) { return Alloc(bytes, GMEM_FIXED | GMEM_ZEROINIT); }

HGLOBAL YGlobal::ReAlloc(SIZE_T bytes, UINT flags) {
  if (!m_hGlobal) return nullptr;
  Unlock();
  HGLOBAL resized = GlobalReAlloc(m_hGlobal, bytes, flags);
  if (!resized) {
    // The object forgets the block whose resizing failed: free it rather than lose it.
    Free();
    m_nFlags = 0;
    return nullptr;
  }
  m_hGlobal = resized;
  m_nSize = GlobalSize(resized);
  m_nFlags = flags;
  return m_hGlobal;
}

HGLOBAL YGlobal::ReAlloc(SIZE_T bytes) { return ReAlloc(bytes, m_nFlags); }

HGLOBAL YGlobal::Free() {
  if (!m_hGlobal) return nullptr;
  Unlock();
  HGLOBAL result = GlobalFree(m_hGlobal);
  m_hGlobal = nullptr;
  m_nSize = 0;
  return result;
}

void YGlobal::Attach(HGLOBAL handle) {
  Free();
  m_hGlobal = handle;
  m_nSize = 0;
}

void* YGlobal::Lock() {
  if (!m_hGlobal) return nullptr;
  if (m_bLocked) return m_pLocked;
  m_pLocked = GlobalLock(m_hGlobal);
  m_bLocked = true;
  return m_pLocked;
}

bool YGlobal::Unlock() {
  if (!m_hGlobal || !m_bLocked) return true;
  m_pLocked = nullptr;
  m_bLocked = false;
  return GlobalUnlock(m_hGlobal) != FALSE;
}
