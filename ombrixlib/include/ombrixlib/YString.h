// YString: the library's UTF-16 string. Its text lives in a shared block with a plain
// (not interlocked) reference count and is copied on the first append to a shared block, so a
// YString and every copy sharing its block belong to one thread. Lengths count UTF-16 units.
//
// YyxThreadSafe::SlowString: the same operations for texts that several threads touch; every
// object owns its text outright and guards it with a lock of its own.
#pragma once

#include "platform/kernel/sync.h"
#include "ombrixlib/OmbrixLibApi.h"

class YYX_API YString {
 public:
  YString();
  YString(WCHAR c);
  YString(const WCHAR* text);
  YString(const YString& other);
  ~YString();

  YString& operator=(const YString& other);
  YString& operator=(const WCHAR* text);
  YString& operator=(WCHAR c);
  YString& operator+=(const YString& other);
  YString& operator+=(const WCHAR* text);
  YString& operator+=(WCHAR c);
  // Exact comparison, unit by unit; the text must not be null.
  bool operator==(const WCHAR* text) const;

  UINT GetLength() const;
  bool IsEmpty() const;
  // Valid until this string is assigned, appended to or destroyed, or until the last other
  // holder of a shared block does so.
  const WCHAR* c_str() const;

  struct Block;  // the shared block, private to the library

 private:
  void Append(const WCHAR* text, UINT count);
  void Release();

  Block* block_;
};

// Orders texts by their UTF-16 units as unsigned numbers; a prefix sorts first.
YYX_API bool YStringLess(const YString& a, const YString& b);

// The ordering of the library's maps keyed by YString.
struct YStringLessThan {
  bool operator()(const YString& a, const YString& b) const { return YStringLess(a, b); }
};

namespace YyxThreadSafe {

class YYX_API SlowString {
 public:
  SlowString();
  SlowString(WCHAR c);
  SlowString(const WCHAR* text);
  // The source is read without its lock: the caller keeps it unchanged during the call.
  SlowString(const SlowString& other);
  ~SlowString();

  SlowString& operator=(const SlowString& other);
  SlowString& operator=(const WCHAR* text);
  SlowString& operator=(WCHAR c);
  SlowString& operator+=(const SlowString& other);
  SlowString& operator+=(const WCHAR* text);
  SlowString& operator+=(WCHAR c);
  bool operator==(const WCHAR* text) const;

  // A SlowString of the BSTR's characters up to its first 0.
  static SlowString CopyFromBstr(const WCHAR* bstr);

  // These three read without the lock.
  UINT GetLength() const;
  bool IsEmpty() const;
  const WCHAR* c_str() const;

  struct Block;  // the owned block, private to the library

 private:
  void CopyFrom(const SlowString& source);
  void Replace(const WCHAR* text, UINT count);
  void Append(const WCHAR* text, UINT count);

  Block* block_;
  mutable CRITICAL_SECTION lock_;
};

}  // namespace YyxThreadSafe
