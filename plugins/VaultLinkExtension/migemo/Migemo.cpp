/*
 * Turns typed text into regular expressions through the Migemo library and keeps the compiled ones
 * in a small cache. The constructor opens the dictionary and enables the object only if the file
 * looks like UTF-8, because text passes to and from the library in that encoding. Query makes a
 * pattern, either from the whole text or only from the literal parts of an expression; GetRegExp
 * compiles and caches it. Library calls for queries and operators, as well as cache accesses, run
 * under lock_.
 */
#include "migemo/Migemo.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kSyntaxCharacters[] = u"!$()*+-./<=>?[\\]^{|}";

bool IsSyntaxCharacter(char16_t c) { return std::u16string_view(kSyntaxCharacters).find(c) != std::u16string_view::npos; }

// How much of the dictionary is read to tell its encoding: an EUC-JP or Shift_JIS dictionary
// breaks UTF-8 within its first entries.
constexpr std::size_t kDictionaryProbeBytes = 64 * 1024;

}  // namespace

// Called back by the library to write one character of a pattern. With a null buffer it only
// returns the length; no terminator is written. ASCII syntax characters get a backslash, so '.'
// takes two bytes.
int Int2CharUtf8(unsigned int codePoint, unsigned char* buffer) {
  if (codePoint < 0x80) {
    if (IsSyntaxCharacter(char16_t(codePoint))) {
      if (buffer) {
        buffer[0] = '\\';
        buffer[1] = static_cast<unsigned char>(codePoint);
      }
      return 2;
    }
    if (buffer) buffer[0] = static_cast<unsigned char>(codePoint);
    return 1;
  }
  int length;
  unsigned char lead;
  if (codePoint < 0x800) {
    length = 2, lead = 0xC0;
  } else if (codePoint < 0x10000) {
    length = 3, lead = 0xE0;
  } else if (codePoint < 0x200000) {
    length = 4, lead = 0xF0;
  } else if (codePoint < 0x4000000) {
    length = 5, lead = 0xF8;
  } else {
    length = 6, lead = 0xFC;
  }
  if (buffer) {
    // Fills in the trailing bytes from last to first, six bits each, and leaves the top bits for
    // the lead byte. U+3042 gives 0x82, then 0x81, then 0xE0 | 3 = 0xE3, so E3 81 82.
    for (int i = length - 1; i > 0; --i) {
      buffer[i] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
      codePoint >>= 6;
    }
    buffer[0] = static_cast<unsigned char>(lead | codePoint);
  }
  return length;
}

// Judges by byte structure alone: a file that cannot be opened gives false, an empty or pure ASCII
// one true. The Shift_JIS bytes 82 A0 fail at once, since 0x82 cannot start a UTF-8 sequence.
bool IsUtf8DictionaryFile(const std::u16string& path) {
  std::ifstream file(tw::Utf16ToUtf8(path), std::ios::binary);
  if (!file) return false;
  std::string bytes(kDictionaryProbeBytes, '\0');
  file.read(bytes.data(), std::streamsize(bytes.size()));
  bytes.resize(std::size_t(file.gcount()));
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    int follow = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII characters, which UTF-8 forbids.
    if (follow < 0 || (follow == 1 && c < 0xC2)) return false;
    if (i + follow >= bytes.size()) return true;  // cut by the probe's end
    for (int k = 1; k <= follow; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += follow + 1;
  }
  return true;
}

TMigemo::TMigemo(const std::u16string& dllPath, const std::u16string& dictPath, int maxQueryCacheCount)
    : migemoDll_(std::make_unique<TMigemoDll>(dllPath)), maxQueryCacheCount_(maxQueryCacheCount) {
  // Each early return leaves the object disabled, and queries then give empty results instead of
  // failing.
  if (!migemoDll_->MigemoActive()) return;
  const std::string dictionary = tw::WideToAnsi(dictPath);
  migemoObject_ = migemoDll_->Open(dictionary.c_str());
  if (!migemoObject_) return;
  migemoDll_->SetprocInt2Char(migemoObject_, &Int2CharUtf8);
  enabled_ = IsUtf8DictionaryFile(dictPath) && migemoDll_->IsEnable(migemoObject_) != 0;
}

TMigemo::~TMigemo() {
  // Runs before the members are destroyed, so the library is still loaded for Close.
  if (migemoObject_ && closeOnDestroy_) migemoDll_->Close(migemoObject_);
}

// Needs an enabled object and lock_ held by the caller. The expression belongs to the library, so
// it is copied before it is released.
std::u16string TMigemo::PlainQuery(const std::u16string& text) {
  const std::string query = tw::Utf16ToUtf8(text);
  unsigned char* expression = migemoDll_->Query(migemoObject_, reinterpret_cast<const unsigned char*>(query.c_str()));
  if (!expression) return {};
  std::u16string pattern = tw::Utf8ToUtf16(reinterpret_cast<const char*>(expression));
  migemoDll_->Release(migemoObject_, expression);
  return pattern;
}

// Only the literal runs of the expression are expanded; its syntax is copied as it stands.
std::u16string TMigemo::CreateCompoundRegExpString(const std::u16string& text) {
  // At most one of literal and syntax is filled at a time, because adding to one flushes the
  // other; this keeps the output in the order of the input. "ab+c" gives PlainQuery("a"), then
  // "b+", then PlainQuery("c").
  std::u16string output, literal, syntax;
  auto flushLiteral = [&] {
    if (!literal.empty()) output += PlainQuery(literal);
    literal.clear();
  };
  auto flushSyntax = [&] {
    output += syntax;
    syntax.clear();
  };
  int bracketDepth = 0, braceDepth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    std::size_t backslashes = 0;
    while (backslashes < i && text[i - 1 - backslashes] == u'\\') ++backslashes;
    // An odd number of backslashes directly before a character escapes it: in \d the d is copied,
    // in \\d it is a literal to expand.
    const bool escaped = backslashes % 2 == 1;
    bool toSyntax;
    if (IsSyntaxCharacter(c)) {
      toSyntax = true;
      if (!escaped) {
        if (c == u'[') ++bracketDepth;
        if (c == u']') --bracketDepth;
        if (c == u'{') ++braceDepth;
        if (c == u'}') --braceDepth;
      }
    } else {
      const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
      // A character before a quantifier stays as it is, since the quantifier would otherwise apply
      // to its expansion. Contents of [...] and {...} are copied too, so the comma and digits of
      // {2,3} survive.
      toSyntax = escaped || next == u'*' || next == u'+' || next == u'?' || bracketDepth > 0 || braceDepth > 0;
    }
    if (toSyntax) {
      flushLiteral();
      syntax.push_back(c);
    } else {
      flushSyntax();
      literal.push_back(c);
    }
  }
  flushLiteral();
  flushSyntax();
  return output;
}

std::u16string TMigemo::Query(const std::u16string& text, bool compound) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!enabled_) return {};
  return compound ? CreateCompoundRegExpString(text) : PlainQuery(text);
}

ComPtr<IRegExpWrap> TMigemo::GetRegExp(const std::u16string& query, bool compound) {
  if (!enabled_) return {};
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto cached = std::find_if(queryCache_.begin(), queryCache_.end(), [&](const TMigemoQueryCache& entry) {
      // RegExpEnabled holds the compound flag here; the same text can be cached once for each
      // mode.
      return entry.Query == query && entry.RegExpEnabled == compound;
    });
    if (cached != queryCache_.end()) {
      // A hit moves to the back, so the front entry is the one unused for longest and the first to
      // be dropped.
      TMigemoQueryCache entry = std::move(*cached);
      queryCache_.erase(cached);
      queryCache_.push_back(std::move(entry));
      return queryCache_.back().RegExp;
    }
  }
  // Query takes lock_ itself and a std::mutex cannot be locked twice by one thread, so the lock
  // above must be released by now.
  const std::u16string pattern = Query(query, compound);
  if (pattern.empty()) return {};
  ComPtr<IRegExpWrap> regExp;
  try {
    regExp = CreateRegExpWrap(pattern, true);
  } catch (const std::exception&) {
    // A pattern that does not compile gives null and is not cached, so the same query is tried
    // afresh next time.
    return {};
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (int(queryCache_.size()) > maxQueryCacheCount_) queryCache_.erase(queryCache_.begin());
  queryCache_.push_back(TMigemoQueryCache{query, regExp, compound});
  return regExp;
}

std::u16string TMigemo::GetOperator(int index) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!enabled_) return {};
  const unsigned char* op = migemoDll_->GetOperator(migemoObject_, index);
  return op ? tw::Utf8ToUtf16(reinterpret_cast<const char*>(op)) : std::u16string();
}

void TMigemo::SetOperator(int index, const std::u16string& op) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!enabled_) return;
  const std::string bytes = tw::Utf16ToUtf8(op);
  // The library answers 0 on failure, which becomes an exception carrying the index and the
  // operator text. A disabled object returns earlier, without an error.
  if (migemoDll_->SetOperator(migemoObject_, index, reinterpret_cast<const unsigned char*>(bytes.c_str())) == 0) {
    char message[64];
    std::snprintf(message, sizeof message, "SetOperator Error: %d ", index);
    throw EMigemoError(message + bytes);
  }
}

// Copies the texts in cache order, least recently used first; a text cached in both modes appears
// twice.
std::vector<std::u16string> TMigemo::CachedQueries() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::u16string> queries;
  for (const TMigemoQueryCache& entry : queryCache_) queries.push_back(entry.Query);
  return queries;
}
