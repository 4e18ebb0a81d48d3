// YCharConv: conversions between UTF-16 (t, w), the ANSI code page (a), UTF-8 and EUC-JP, and
// the form encoding of bytes for URLs. A converter owns its last result: each conversion
// replaces it, and the caller reads the returned pointer without freeing it. Its buffers come
// from the small-block pool, so it belongs to the UI thread; YyxThreadSafe::CharConv takes
// them from the heap and may be used on any thread (one converter per thread at a time).
// Every conversion except b2urlenc lets go of the previous result before reading its input,
// so the input must not be the converter's own result.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

class YYX_API YCharConv {
 public:
  YCharConv();
  ~YCharConv();
  YCharConv(const YCharConv&) = delete;
  YCharConv& operator=(const YCharConv&) = delete;

  void Release();
  char* w2a(const WCHAR* text);
  char* t2a(const WCHAR* text);
  WCHAR* a2w(const char* text);
  WCHAR* a2t(const char* text);
  WCHAR* w2t(const WCHAR* text);
  WCHAR* t2w(const WCHAR* text);
  WCHAR* t2ole(const WCHAR* text);
  WCHAR* utf82t(const char* text);
  // UTF-8 with its terminator; `count` receives the bytes, terminator included.
  char* t2utf8(const WCHAR* text, int* count);
  // No decoding from EUC-JP: lets go of the result and answers null.
  WCHAR* euc2t(const char* text);
  // EUC-JP bytes without terminator; `count` receives their number.
  char* t2euc(const WCHAR* text, int* count);
  // The form encoding of `count` bytes: letters, digits and "*-._" stay, a space becomes "+",
  // every other byte "%XX".
  WCHAR* b2urlenc(const BYTE* bytes, int count);

 private:
  void* result_;
};

namespace YyxThreadSafe {

class YYX_API CharConv {
 public:
  CharConv();
  ~CharConv();
  CharConv(const CharConv&) = delete;
  CharConv& operator=(const CharConv&) = delete;

  void Release();
  char* w2a(const WCHAR* text);
  char* t2a(const WCHAR* text);
  WCHAR* a2w(const char* text);
  WCHAR* a2t(const char* text);
  WCHAR* w2t(const WCHAR* text);
  WCHAR* t2w(const WCHAR* text);
  WCHAR* t2ole(const WCHAR* text);
  WCHAR* utf82t(const char* text);
  char* t2utf8(const WCHAR* text, int* count);
  WCHAR* euc2t(const char* text);
  char* t2euc(const WCHAR* text, int* count);
  WCHAR* b2urlenc(const BYTE* bytes, int count);

 private:
  void* result_;
};

}  // namespace YyxThreadSafe
