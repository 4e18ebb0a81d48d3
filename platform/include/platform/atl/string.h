// ATL's text classes: CStringW (reference-counted, copy-on-write wide text), the conversion
// classes between wide text and code pages, and the exception that carries an HRESULT.
// A CStringW belongs to one thread at a time; copies of it may live on other threads, since the
// shared buffer's count is atomic and a shared buffer is never written.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/com/automation.h"

namespace ATL {

// Thrown by the string layer when memory runs out or a length is impossible.
class TW_PLATFORM_API CAtlException {
 public:
  CAtlException() : m_hr(E_FAIL) {}
  explicit CAtlException(HRESULT hr) : m_hr(hr) {}
  operator HRESULT() const { return m_hr; }
  HRESULT m_hr;
};

[[noreturn]] TW_PLATFORM_API void AtlThrow(HRESULT hr);

class TW_PLATFORM_API CStringW {
 public:
  using XCHAR = WCHAR;
  using PXSTR = WCHAR*;
  using PCXSTR = const WCHAR*;

  CStringW() noexcept = default;
  CStringW(const CStringW& other) noexcept;
  CStringW(CStringW&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
  CStringW(PCXSTR text);  // null gives the empty text
  CStringW(PCXSTR text, int length);
  CStringW(WCHAR ch, int repeat = 1);
  explicit CStringW(std::u16string_view text);
  // Text in the ANSI code page.
  CStringW(const char* text);
  ~CStringW();

  CStringW& operator=(const CStringW& other) noexcept;
  CStringW& operator=(CStringW&& other) noexcept;
  CStringW& operator=(PCXSTR text);
  CStringW& operator=(WCHAR ch);
  CStringW& operator=(const char* text);

  int GetLength() const noexcept;
  bool IsEmpty() const noexcept { return GetLength() == 0; }
  void Empty() noexcept;
  PCXSTR GetString() const noexcept;
  operator PCXSTR() const noexcept { return GetString(); }
  WCHAR GetAt(int index) const;  // E_INVALIDARG outside 0..length
  WCHAR operator[](int index) const { return GetAt(index); }
  void SetAt(int index, WCHAR ch);

  // Writable access: the buffer is detached from any copy and locked until ReleaseBuffer, so a
  // copy made meanwhile gets text of its own.
  PXSTR GetBuffer();
  PXSTR GetBuffer(int minLength);
  PXSTR GetBufferSetLength(int length);
  // Takes the length up to the first NUL (-1) or as given; then unlocks.
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength);
  void Preallocate(int length);
  void FreeExtra();
  PXSTR LockBuffer();
  void UnlockBuffer();

  void Append(PCXSTR text);
  void Append(PCXSTR text, int length);
  void Append(const CStringW& text);
  void AppendChar(WCHAR ch);
  CStringW& operator+=(const CStringW& text);
  CStringW& operator+=(PCXSTR text);
  CStringW& operator+=(WCHAR ch);

  // printf-style with the platform's wide conventions (tw::WideFormat).
  void Format(PCXSTR format, ...);
  void FormatV(PCXSTR format, va_list args);
  void AppendFormat(PCXSTR format, ...);
  void AppendFormatV(PCXSTR format, va_list args);

  int Find(WCHAR ch, int start = 0) const noexcept;
  int Find(PCXSTR text, int start = 0) const noexcept;
  int ReverseFind(WCHAR ch) const noexcept;
  int FindOneOf(PCXSTR chars) const noexcept;

  CStringW Mid(int first) const;
  CStringW Mid(int first, int count) const;
  CStringW Left(int count) const;
  CStringW Right(int count) const;
  CStringW SpanIncluding(PCXSTR chars) const;
  CStringW SpanExcluding(PCXSTR chars) const;
  // The next token after `start` (characters of `tokens` separate them); `start` moves past it,
  // or becomes -1 (with an empty result) when no token is left.
  CStringW Tokenize(PCXSTR tokens, int& start) const;

  int Replace(WCHAR oldChar, WCHAR newChar);
  int Replace(PCXSTR oldText, PCXSTR newText);
  int Remove(WCHAR ch);
  int Insert(int index, WCHAR ch);
  int Insert(int index, PCXSTR text);
  int Delete(int index, int count = 1);

  CStringW& Trim();
  CStringW& Trim(WCHAR ch);
  CStringW& Trim(PCXSTR chars);
  CStringW& TrimLeft();
  CStringW& TrimLeft(WCHAR ch);
  CStringW& TrimLeft(PCXSTR chars);
  CStringW& TrimRight();
  CStringW& TrimRight(WCHAR ch);
  CStringW& TrimRight(PCXSTR chars);
  CStringW& MakeLower();
  CStringW& MakeUpper();
  CStringW& MakeReverse();

  // Ordinal comparisons up to the first NUL, as wcscmp and _wcsicmp compare.
  int Compare(PCXSTR text) const noexcept;
  int CompareNoCase(PCXSTR text) const noexcept;

  BSTR AllocSysString() const;
  BSTR SetSysString(BSTR* target) const;

 private:
  struct Data;
  Data* data_ = nullptr;

  PXSTR PrepareWrite(int minCapacity);
  void SetLengthAfterWrite(int length);
  void Assign(PCXSTR text, int length);
};

TW_PLATFORM_API CStringW operator+(const CStringW& a, const CStringW& b);
TW_PLATFORM_API CStringW operator+(const CStringW& a, const WCHAR* b);
TW_PLATFORM_API CStringW operator+(const WCHAR* a, const CStringW& b);
TW_PLATFORM_API CStringW operator+(const CStringW& a, WCHAR b);
TW_PLATFORM_API CStringW operator+(WCHAR a, const CStringW& b);

inline bool operator==(const CStringW& a, const CStringW& b) { return a.Compare(b) == 0; }
inline bool operator==(const CStringW& a, const WCHAR* b) { return a.Compare(b) == 0; }
inline bool operator==(const WCHAR* a, const CStringW& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CStringW& a, const CStringW& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CStringW& a, const WCHAR* b) { return a.Compare(b) != 0; }
inline bool operator!=(const WCHAR* a, const CStringW& b) { return b.Compare(a) != 0; }
inline bool operator<(const CStringW& a, const CStringW& b) { return a.Compare(b) < 0; }
inline bool operator>(const CStringW& a, const CStringW& b) { return a.Compare(b) > 0; }
inline bool operator<=(const CStringW& a, const CStringW& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CStringW& a, const CStringW& b) { return a.Compare(b) >= 0; }

using CString = CStringW;

// --- conversions; a null source gives a null result ---
// Any code page of the code-page area (CP_ACP and CP_THREAD_ACP are the ANSI code page);
// characters it cannot hold take their best fit or '?'. A code page the platform does not
// convert throws CAtlException(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER)).
class TW_PLATFORM_API CW2A {
 public:
  explicit CW2A(const WCHAR* text, UINT codePage = CP_THREAD_ACP);
  operator char*() const { return isNull_ ? nullptr : const_cast<char*>(text_.c_str()); }

 private:
  std::string text_;
  bool isNull_;
};

class TW_PLATFORM_API CA2W {
 public:
  explicit CA2W(const char* text, UINT codePage = CP_THREAD_ACP);
  operator WCHAR*() const { return isNull_ ? nullptr : const_cast<WCHAR*>(text_.c_str()); }

 private:
  std::u16string text_;
  bool isNull_;
};

// Wide to wide: the text itself (TCHAR is WCHAR here).
class CW2W {
 public:
  explicit CW2W(const WCHAR* text, UINT = CP_THREAD_ACP) : text_(text) {}
  operator WCHAR*() const { return const_cast<WCHAR*>(text_); }

 private:
  const WCHAR* text_;
};

using CW2T = CW2W;
using CT2W = CW2W;
using CA2T = CA2W;
using CT2A = CW2A;

}  // namespace ATL

using ATL::AtlThrow;
using ATL::CA2T;
using ATL::CA2W;
using ATL::CAtlException;
using ATL::CString;
using ATL::CStringW;
using ATL::CT2A;
using ATL::CT2W;
using ATL::CW2A;
using ATL::CW2T;
using ATL::CW2W;
