#include "runtime/DataObjectSupport.h"

#include <cstring>

#include "runtime/YyxStringBuffer.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"

namespace ombrixlib {

WCHAR* CopyText(const YString& text) {
  UINT length = text.GetLength();
  auto* copy = static_cast<WCHAR*>(YyxAlloc((SIZE_T(length) + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.c_str(), (SIZE_T(length) + 1) * sizeof(WCHAR));
  return copy;
}

}  // namespace ombrixlib

WCHAR* DuplicateStringYyx(const WCHAR* text) {
  if (!text) return nullptr;
  size_t length = tw::WideLength(text);
  auto* copy = static_cast<WCHAR*>(YyxAlloc((length + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, text, (length + 1) * sizeof(WCHAR));
  return copy;
}

void YyxStringBuffer::Free() {
  YyxFree(m_pBuffer);
  m_pBuffer = nullptr;
}
