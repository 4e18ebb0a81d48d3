// The library's side of the text convention of its data objects: getters hand out YyxAlloc
// copies, which the library's own controls read through a YyxStringBuffer that frees them.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

// A YyxAlloc copy of the text (length + 1 units); null for a null text or when memory runs out.
WCHAR* DuplicateStringYyx(const WCHAR* text);

// Owns one YyxAlloc text: pass it where a getter wants a WCHAR**.
class YyxStringBuffer {
 public:
  YyxStringBuffer() = default;
  ~YyxStringBuffer() { Free(); }
  YyxStringBuffer(const YyxStringBuffer&) = delete;
  YyxStringBuffer& operator=(const YyxStringBuffer&) = delete;

  operator WCHAR**() { return &m_pBuffer; }
  const WCHAR* Get() const { return m_pBuffer; }
  // Frees the text and forgets it.
  void Free();

 private:
  WCHAR* m_pBuffer = nullptr;
};
