// Regular expressions for old-interface modules: YIRegularExpression (ECMAScript grammar over
// UTF-16 text, positions and lengths in UTF-16 units), its match objects, and YRegEx, a value
// class that holds one expression obtained from the host object and adapts the results to
// YString and text arrays. No exception leaves the interface: failures answer E_FAIL. Counts
// are interlocked; compiling and matching are not synchronised, so one object is used by one
// thread at a time.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"
#include "ombrixlib/YValue.h"

// Compile flags.
enum YRegExCompileFlag : unsigned {
  YREGEX_ECMASCRIPT = 0x1,
  YREGEX_ICASE = 0x2,
  YREGEX_NOSUBS = 0x4,
  YREGEX_COLLATE = 0x8,
};

// Match flags of Match, Search and Replace; the word 1 alone means the default.
enum YRegExMatchFlag : unsigned {
  YREGEX_MATCH_DEFAULT = 0x1,
  YREGEX_MATCH_NOT_BOL = 0x8,
  YREGEX_MATCH_NOT_EOL = 0x10,
  YREGEX_MATCH_NOT_BOW = 0x20,
  YREGEX_MATCH_NOT_EOW = 0x40,
  YREGEX_MATCH_ANY = 0x80,
  YREGEX_MATCH_NOT_NULL = 0x100,
  YREGEX_MATCH_CONTINUOUS = 0x200,
  YREGEX_MATCH_PREV_AVAIL = 0x2000,
};

// One match: index 0 is the whole match, 1 and on the sub-matches. Keeps copies of the texts it
// refers to. Texts handed out are YyxAlloc copies for the caller to free with YyxFree.
class YIRegularExpressionMatch : public IUnknown {
 public:
  virtual UINT STDMETHODCALLTYPE GetCount() = 0;
  // The empty text for an index at or beyond the count.
  virtual HRESULT STDMETHODCALLTYPE GetString(UINT index, WCHAR** text) = 0;
  // Offset from the start of the searched text; beyond the count, the offset of its end.
  virtual UINT STDMETHODCALLTYPE GetPosition(UINT index) = 0;
  // 0 beyond the count.
  virtual UINT STDMETHODCALLTYPE GetLength(UINT index) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPrefix(WCHAR** text) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSuffix(WCHAR** text) = 0;
  // The format with $&, $1..$99, $`, $' and $$ replaced from this match.
  virtual HRESULT STDMETHODCALLTYPE Format(WCHAR** text, const WCHAR* format) = 0;
  virtual ~YIRegularExpressionMatch() = default;
};
TW_DECLARE_INTERFACE_ID(YIRegularExpressionMatch, "BE519A71-0F19-4443-A352-B3A0E494B60D")

// Called for each match of a Grep walk; false stops the walk. The match object is reused for
// the next match and released at the end: take a reference to keep it.
class YIRegularExpressionGrepListener {
 public:
  virtual bool OnMatch(YIRegularExpressionMatch* match) = 0;
};

class YIRegularExpression : public IUnknown {
 public:
  // E_FAIL when the pattern is rejected; the expression compiled before stays.
  virtual HRESULT STDMETHODCALLTYPE Compile(const WCHAR* pattern, unsigned flags) = 0;
  // The whole text must match. S_OK with a new match object (one reference) in *match; E_FAIL,
  // *match untouched, for no match, an expression never compiled or a failure of the engine.
  virtual HRESULT STDMETHODCALLTYPE Match(const WCHAR* text, YIRegularExpressionMatch** match, unsigned flags) = 0;
  // The first match anywhere in the text; results as for Match.
  virtual HRESULT STDMETHODCALLTYPE Search(const WCHAR* text, YIRegularExpressionMatch** match, unsigned flags) = 0;
  // Every match replaced by the format; *result is a YyxAlloc copy for the caller to free.
  virtual HRESULT STDMETHODCALLTYPE Replace(const WCHAR* text, const WCHAR* format, WCHAR** result, unsigned flags) = 0;
  // Walks all matches from left to right with the default flags; S_OK at the end or on stop.
  virtual HRESULT STDMETHODCALLTYPE Grep(const WCHAR* text, YIRegularExpressionGrepListener* listener) = 0;
  virtual ~YIRegularExpression() = default;
};
TW_DECLARE_INTERFACE_ID(YIRegularExpression, "892755CD-B938-4E43-8BFF-8FC14875B7FA")

class YYX_API YRegularExpression : public YIRegularExpression {
 public:
  // A new expression with one reference; the host object hands these out for the id of
  // YIRegularExpression.
  static YIRegularExpression* CreateInstance();

  YRegularExpression();
  // A copy shares the compiled program and starts without references.
  YRegularExpression(const YRegularExpression& other);
  YRegularExpression& operator=(const YRegularExpression& other);
  ~YRegularExpression() override;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Compile(const WCHAR* pattern, unsigned flags) override;
  HRESULT STDMETHODCALLTYPE Match(const WCHAR* text, YIRegularExpressionMatch** match, unsigned flags) override;
  HRESULT STDMETHODCALLTYPE Search(const WCHAR* text, YIRegularExpressionMatch** match, unsigned flags) override;
  HRESULT STDMETHODCALLTYPE Replace(const WCHAR* text, const WCHAR* format, WCHAR** result, unsigned flags) override;
  HRESULT STDMETHODCALLTYPE Grep(const WCHAR* text, YIRegularExpressionGrepListener* listener) override;

  struct Program;  // the compiled expression, private to the library

 private:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  Program* m_pProgram;
};

class YYX_API YRegEx {
 public:
  YRegEx();
  YRegEx(const YRegEx& other);
  YRegEx& operator=(const YRegEx& other);
  ~YRegEx();

  // Takes a new expression from the host object and compiles it; E_POINTER when the host gives
  // none.
  HRESULT Compile(const WCHAR* pattern, unsigned flags);
  // The texts of the match and its sub-matches are appended to the array in index order.
  // E_POINTER before Compile.
  HRESULT Match(const WCHAR* text, YICharPtrArray* array, unsigned flags);
  HRESULT Search(const WCHAR* text, YICharPtrArray* array, unsigned flags);
  HRESULT Replace(const WCHAR* text, const WCHAR* format, YString* result, unsigned flags);
  // E_POINTER before Compile or without a listener.
  HRESULT Grep(const WCHAR* text, YIRegularExpressionGrepListener* listener);

 private:
  HRESULT Collect(HRESULT (YIRegularExpression::*operation)(const WCHAR*, YIRegularExpressionMatch**, unsigned),
                  const WCHAR* text, YICharPtrArray* array, unsigned flags);

  YIRegularExpression* m_pRegEx;
};
