// The C/Migemo wrapper: opens the library's object over a UTF-8 dictionary and turns romaji
// queries into compiled regular expressions, keeping the most recently used ones. The object
// is usable (`GetEnabled`) only when the library has all its functions, the dictionary opened
// and loaded, and the dictionary is UTF-8. Any thread: queries and the cache are taken under
// one lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/RegExpWrap.h"
#include "migemo/MigemoDll.h"

// The library's callback writing a code point as UTF-8 (two to six bytes past ASCII, the 31-bit
// form), an ASCII character of the regular expressions' syntax after a backslash. Answers the
// length even without a buffer.
int Int2CharUtf8(unsigned int codePoint, unsigned char* buffer);

// Whether the dictionary file's bytes read as UTF-8 (its head, a sequence cut at its end
// allowed): the library's object does not tell its dictionary's character set.
bool IsUtf8DictionaryFile(const std::u16string& path);

struct TMigemoQueryCache {
  std::u16string Query;
  ComPtr<IRegExpWrap> RegExp;
  bool RegExpEnabled = false;  // built in compound mode
};

class TMigemo {
 public:
  TMigemo(const std::u16string& dllPath, const std::u16string& dictPath, int maxQueryCacheCount);
  ~TMigemo();
  TMigemo(const TMigemo&) = delete;
  TMigemo& operator=(const TMigemo&) = delete;

  // Null unless enabled, or for a query whose pattern is empty. With `compound` the query is a
  // regular expression whose literal runs alone are expanded.
  ComPtr<IRegExpWrap> GetRegExp(const std::u16string& query, bool compound);
  // The pattern of the query; empty unless enabled.
  std::u16string Query(const std::u16string& text, bool compound);
  bool GetEnabled() const { return enabled_; }
  bool GetCloseOnDestroy() const { return closeOnDestroy_; }
  void SetCloseOnDestroy(bool close) { closeOnDestroy_ = close; }
  // The library's operator of that index (0 to 5); empty while not enabled.
  std::u16string GetOperator(int index);
  // Throws EMigemoError when the library refuses it.
  void SetOperator(int index, const std::u16string& op);

  // The cached queries, least recently used first.
  std::vector<std::u16string> CachedQueries();

 private:
  std::u16string PlainQuery(const std::u16string& text);
  std::u16string CreateCompoundRegExpString(const std::u16string& text);

  std::mutex lock_;
  std::unique_ptr<TMigemoDll> migemoDll_;
  migemo* migemoObject_ = nullptr;
  bool enabled_ = false;
  std::vector<TMigemoQueryCache> queryCache_;
  int maxQueryCacheCount_;
  bool closeOnDestroy_ = true;
};

class EMigemoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
