// The two converters share one implementation that differs only in where buffers come from.
#include "ombrixlib/YCharConv.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "ombrixlib/YyxMemory.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

struct Buffers {
  void* (*alloc)(SIZE_T);
  void (*free)(void*);
};

void* HeapAlloc(SIZE_T size) { return std::malloc(size); }
void HeapFree(void* block) { std::free(block); }

constexpr Buffers kPoolBuffers{YyxLightAlloc, YyxLightFree};
constexpr Buffers kHeapBuffers{HeapAlloc, HeapFree};

void ReleaseResult(const Buffers& buffers, void*& result) {
  if (result) buffers.free(result);
  result = nullptr;
}

// Narrow text of `codePage` (ANSI or UTF-8) to a terminated UTF-16 result.
WCHAR* ToWide(const Buffers& buffers, void*& result, UINT codePage, const char* text) {
  ReleaseResult(buffers, result);
  if (!text) return nullptr;
  int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  auto* out = static_cast<WCHAR*>(buffers.alloc(SIZE_T(units) * sizeof(WCHAR)));
  if (!out) return nullptr;
  MultiByteToWideChar(codePage, 0, text, -1, out, units);
  result = out;
  return out;
}

// UTF-16 to terminated narrow text of `codePage`; `count` gets the bytes with the terminator.
char* ToNarrow(const Buffers& buffers, void*& result, UINT codePage, const WCHAR* text, int* count) {
  ReleaseResult(buffers, result);
  if (count) *count = 0;
  if (!text) return nullptr;
  int bytes = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return nullptr;
  auto* out = static_cast<char*>(buffers.alloc(SIZE_T(bytes)));
  if (!out) return nullptr;
  WideCharToMultiByte(codePage, 0, text, -1, out, bytes, nullptr, nullptr);
  if (count) *count = bytes;
  result = out;
  return out;
}

WCHAR* Copy(const Buffers& buffers, void*& result, const WCHAR* text) {
  ReleaseResult(buffers, result);
  if (!text) return nullptr;
  SIZE_T bytes = (tw::WideLength(text) + 1) * sizeof(WCHAR);
  auto* out = static_cast<WCHAR*>(buffers.alloc(bytes));
  if (!out) return nullptr;
  std::memcpy(out, text, bytes);
  result = out;
  return out;
}

// A Shift_JIS pair as its JIS X 0208 code, 0 when the pair is not a Shift_JIS character.
unsigned ShiftJisToJis(BYTE lead, BYTE trail) {
  bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
  bool trailOk = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
  if (!leadOk || !trailOk) return 0;
  unsigned high = lead >= 0xE0 ? lead - 0x40 : lead;
  high = (high - 0x81) * 2 + 0x21;
  unsigned low = trail;
  if (low >= 0x9F) {
    ++high;
    low = low - 0x9F + 0x21;
  } else {
    if (low >= 0x80) --low;
    low = low - 0x40 + 0x21;
  }
  return (high << 8) | low;
}

char* ToEucJp(const Buffers& buffers, void*& result, const WCHAR* text, int* count) {
  ReleaseResult(buffers, result);
  if (count) *count = 0;
  if (!text) return nullptr;
  void* ansiResult = nullptr;
  int ansiCount = 0;
  char* ansi = ToNarrow(buffers, ansiResult, CP_ACP, text, &ansiCount);
  if (!ansi) return nullptr;
  const bool shiftJis = GetACP() == 932;
  int length = ansiCount - 1;  // without the terminator
  // Every ANSI byte gives at most two bytes.
  auto* out = static_cast<BYTE*>(buffers.alloc(SIZE_T(length) * 2 + 1));
  if (!out) {
    ReleaseResult(buffers, ansiResult);
    return nullptr;
  }
  int written = 0;
  const auto* in = reinterpret_cast<const BYTE*>(ansi);
  for (int i = 0; i < length; ++i) {
    BYTE byte = in[i];
    if (IsDBCSLeadByte(byte)) {
      // A lead byte without its trail byte is no character: it is dropped.
      if (i + 1 >= length) break;
      BYTE trail = in[++i];
      if (!shiftJis) {
        out[written++] = byte;
        out[written++] = trail;
        continue;
      }
      unsigned jis = ShiftJisToJis(byte, trail);
      out[written++] = BYTE((jis >> 8) | 0x80);
      out[written++] = BYTE((jis & 0xFF) | 0x80);
    } else if (shiftJis && byte >= 0xA1 && byte <= 0xDF) {
      out[written++] = 0x8E;  // half-width katakana
      out[written++] = byte;
    } else {
      out[written++] = byte;
    }
  }
  ReleaseResult(buffers, ansiResult);
  if (count) *count = written;
  result = out;
  return reinterpret_cast<char*>(out);
}

bool StaysInFormEncoding(BYTE byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '*' || byte == '-' || byte == '.' || byte == '_';
}

WCHAR* FormEncode(const Buffers& buffers, void*& result, const BYTE* bytes, int count) {
  static const char kHex[] = "0123456789ABCDEF";
  SIZE_T units = 1;
  for (int i = 0; i < count; ++i) units += StaysInFormEncoding(bytes[i]) || bytes[i] == ' ' ? 1 : 3;
  auto* out = static_cast<WCHAR*>(buffers.alloc(units * sizeof(WCHAR)));
  WCHAR* end = out;
  if (out) {
    for (int i = 0; i < count; ++i) {
      BYTE byte = bytes[i];
      if (StaysInFormEncoding(byte)) {
        *end++ = byte;
      } else if (byte == ' ') {
        *end++ = u'+';
      } else {
        *end++ = u'%';
        *end++ = kHex[byte >> 4];
        *end++ = kHex[byte & 0xF];
      }
    }
    *end = 0;
  }
  // The previous result goes only now: the bytes may have been read from it.
  ReleaseResult(buffers, result);
  result = out;
  return out;
}

}  // namespace

#define TW_DEFINE_CHAR_CONV(Class, buffers)                                                          \
  Class::Class() : result_(nullptr) {}                                                             \
  Class::~Class() { Release(); }                                                                   \
  void Class::Release() { ReleaseResult(buffers, result_); }                                       \
  char* Class::w2a(const WCHAR* text) { return ToNarrow(buffers, result_, CP_ACP, text, nullptr); } \
  char* Class::t2a(const WCHAR* text) { return ToNarrow(buffers, result_, CP_ACP, text, nullptr); } \
  WCHAR* Class::a2w(const char* text) { return ToWide(buffers, result_, CP_ACP, text); }            \
  WCHAR* Class::a2t(const char* text) { return ToWide(buffers, result_, CP_ACP, text); }            \
  WCHAR* Class::w2t(const WCHAR* text) { return Copy(buffers, result_, text); }                    \
  WCHAR* Class::t2w(const WCHAR* text) { return Copy(buffers, result_, text); }                    \
  WCHAR* Class::t2ole(const WCHAR* text) { return Copy(buffers, result_, text); }                  \
  WCHAR* Class::utf82t(const char* text) { return ToWide(buffers, result_, CP_UTF8, text); }        \
  char* Class::t2utf8(const WCHAR* text, int* count) {                                              \
    return ToNarrow(buffers, result_, CP_UTF8, text, count);                                        \
  }                                                                                                \
  WCHAR* Class::euc2t(const char*) {                                                               \
    ReleaseResult(buffers, result_);                                                               \
    return nullptr;                                                                                \
  }                                                                                                \
  char* Class::t2euc(const WCHAR* text, int* count) { return ToEucJp(buffers, result_, text, count); } \
  WCHAR* Class::b2urlenc(const BYTE* bytes, int count) {                                           \
    return FormEncode(buffers, result_, bytes, count > 0 ? count : 0);                             \
  }

TW_DEFINE_CHAR_CONV(YCharConv, kPoolBuffers)

namespace YyxThreadSafe {
TW_DEFINE_CHAR_CONV(CharConv, kHeapBuffers)
}  // namespace YyxThreadSafe
