/*
 * Allocates, resizes, measures and compares length-prefixed strings. Every allocation goes through
 * AllocateBytes, which writes the byte count just before the text; the length functions read that
 * count back rather than search for a terminator, so text may hold embedded zeros. A null string
 * counts as empty throughout.
 */
#include <cstdlib>
#include <cstring>

#include "platform/com/automation.h"
#include "platform/utf16.h"

namespace {

// The text starts 8 bytes into the block so that it keeps pointer alignment; the byte count sits
// in the 4 bytes just before it, and two zero bytes follow the text.
constexpr std::size_t kHeader = 8;
constexpr UINT kMaxBytes = 0x7FFFFFF0u - kHeader;

BYTE* BlockOf(BSTR text) { return reinterpret_cast<BYTE*>(text) - kHeader; }

// For 6 bytes the block is 17 long: the count at offset 4, text at 8 to 13, zeros at 14 to 16. A
// null source gives zeroed text, and 0 bytes gives an empty string, not null.
BSTR AllocateBytes(const void* source, UINT bytes) {
  if (bytes > kMaxBytes) return nullptr;
  auto* block = static_cast<BYTE*>(std::malloc(kHeader + bytes + sizeof(OLECHAR) + 1));
  if (!block) return nullptr;
  std::memset(block, 0, kHeader);
  DWORD count = bytes;
  std::memcpy(block + kHeader - sizeof(DWORD), &count, sizeof count);
  BYTE* text = block + kHeader;
  if (source)
    std::memcpy(text, source, bytes);
  else
    std::memset(text, 0, bytes);
  // The third zero serves odd counts: after 3 bytes of text, the aligned character at offset 4 is
  // still wholly zero.
  std::memset(text + bytes, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(text);
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (!text) return nullptr;
  std::size_t length = tw::WideLength(text);
  if (length > kMaxBytes / sizeof(OLECHAR)) return nullptr;
  return AllocateBytes(text, UINT(length * sizeof(OLECHAR)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT count) {
  // Checked before multiplying: 0x80000001 characters would otherwise shrink to 2 bytes in the
  // UINT.
  if (count > kMaxBytes / sizeof(OLECHAR)) return nullptr;
  return AllocateBytes(text, UINT(count * sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR data, UINT bytes) { return AllocateBytes(data, bytes); }

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT count) {
  if (!target) return FALSE;
  // The new text may come from the old string, so the old one is freed only after the copy.
  BSTR copy = SysAllocStringLen(text, count);
  // On failure the target keeps its old string.
  if (!copy) return FALSE;
  SysFreeString(*target);
  *target = copy;
  return TRUE;
}

INT SysReAllocString(BSTR* target, LPCOLESTR text) {
  if (!target) return FALSE;
  if (!text) {
    SysFreeString(*target);
    *target = nullptr;
    return TRUE;
  }
  return SysReAllocStringLen(target, text, UINT(tw::WideLength(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  DWORD count;
  std::memcpy(&count, BlockOf(text) + kHeader - sizeof(DWORD), sizeof count);
  return count;
}

// An odd trailing byte is not counted: 5 bytes make 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

HRESULT VarBstrCmp(BSTR left, BSTR right, LCID locale, ULONG flags) {
  const UINT leftLength = SysStringLen(left);
  const UINT rightLength = SysStringLen(right);
  // Null and empty compare equal, and either sorts before any text, without CompareStringW being
  // asked.
  if (leftLength == 0 || rightLength == 0) {
    if (leftLength == rightLength) return VARCMP_EQ;
    return leftLength == 0 ? VARCMP_LT : VARCMP_GT;
  }
  switch (CompareStringW(locale, flags, left, int(leftLength), right, int(rightLength))) {
    case CSTR_LESS_THAN:
      return VARCMP_LT;
    case CSTR_EQUAL:
      return VARCMP_EQ;
    case CSTR_GREATER_THAN:
      return VARCMP_GT;
    default:
      return E_INVALIDARG;
  }
}
