#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/codepage_internal.h"
#include "platform/utf16.h"

namespace tw {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
// What Windows gives for undefined CP932 bytes and pairs.
constexpr char16_t kCp932Undefined = 0x30FB;

std::atomic<UINT> g_ansiCodePage{932};

}  // namespace

// --- UTF-8 ---

namespace {

// One pass over UTF-8: counts the UTF-16 units the text needs and, with kWrite, writes those
// that fit the capacity to out. An ill-formed sequence becomes U+FFFD over its maximal valid
// prefix.
template <bool kWrite>
std::size_t Utf8Pass(const unsigned char* s, std::size_t n, char16_t* out, std::size_t capacity, bool& invalid) {
  std::size_t i = 0, w = 0;
  auto put = [&](std::size_t at, char16_t c) {
    if (at < capacity) out[at] = c;
  };
  while (i < n) {
    // ASCII runs dominate markup and addresses: eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t chunk;
      std::memcpy(&chunk, s + i, 8);
      if (chunk & 0x8080808080808080ull) break;
      if constexpr (kWrite) {
        if (w + 8 <= capacity)
          for (int k = 0; k < 8; ++k) out[w + k] = char16_t(s[i + k]);
        else
          for (int k = 0; k < 8; ++k) put(w + k, char16_t(s[i + k]));
      }
      i += 8;
      w += 8;
    }
    if (i >= n) break;
    const unsigned char b0 = s[i];
    if (b0 < 0x80) {
      if constexpr (kWrite) put(w, b0);
      ++w;
      ++i;
      continue;
    }
    // Three-byte sequences without range exceptions (most of CJK) take a short path.
    if (b0 >= 0xE1 && b0 <= 0xEF && b0 != 0xED && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 &&
        (s[i + 2] & 0xC0) == 0x80) {
      if constexpr (kWrite) put(w, char16_t((b0 & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F)));
      ++w;
      i += 3;
      continue;
    }
    int needed;
    char32_t value;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      needed = 1;
      value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      needed = 2;
      value = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      needed = 3;
      value = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      needed = 0;
      value = kReplacement;
    }
    ++i;
    bool bad = needed == 0;
    for (int k = 0; k < needed; ++k) {
      if (i >= n || s[i] < lo || s[i] > hi) {
        bad = true;
        break;
      }
      lo = 0x80;
      hi = 0xBF;
      value = (value << 6) | (s[i] & 0x3F);
      ++i;
    }
    if (bad) {
      invalid = true;
      value = kReplacement;
    }
    if (value < 0x10000) {
      if constexpr (kWrite) put(w, char16_t(value));
      ++w;
    } else {
      value -= 0x10000;
      if constexpr (kWrite) {
        put(w, char16_t(0xD800 | (value >> 10)));
        put(w + 1, char16_t(0xDC00 | (value & 0x3FF)));
      }
      w += 2;
    }
  }
  return w;
}

}  // namespace

// Converts into out (up to capacity units; out may be null when the capacity is 0) and
// answers the units the whole text needs, in one pass either way.
std::size_t DecodeUtf8Into(const unsigned char* s, std::size_t n, char16_t* out, std::size_t capacity,
                           bool& invalid) {
  return capacity ? Utf8Pass<true>(s, n, out, capacity, invalid) : Utf8Pass<false>(s, n, nullptr, 0, invalid);
}

void EncodeUtf8(std::u16string_view text, std::string& out, bool& invalid) {
  out.reserve(text.size() + text.size() / 2);
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      out.push_back(char(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
      invalid = true;
    }
    if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
}

namespace {

// --- iconv, one descriptor per code page, direction and thread ---

class IconvCache {
 public:
  ~IconvCache() {
    for (auto& [key, cd] : descriptors_)
      if (cd != iconv_t(-1)) iconv_close(cd);
  }
  // A descriptor in its initial state, or iconv_t(-1) when glibc lacks the charset.
  iconv_t Get(const char* to, const char* from) {
    std::string key = std::string(to) + "<" + from;
    auto it = descriptors_.find(key);
    if (it == descriptors_.end()) it = descriptors_.emplace(key, iconv_open(to, from)).first;
    if (it->second != iconv_t(-1)) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }

 private:
  std::map<std::string, iconv_t> descriptors_;
};

IconvCache& ThreadIconv() {
  thread_local IconvCache cache;
  return cache;
}

// Decodes with iconv; a byte iconv rejects becomes U+FFFD and decoding goes on after it.
bool IconvDecode(const char* charset, std::string_view bytes, std::u16string& out, bool& invalid) {
  iconv_t cd = ThreadIconv().Get("UTF-16LE", charset);
  if (cd == iconv_t(-1)) return false;
  std::vector<char16_t> buffer(bytes.size() + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  std::size_t written = 0;
  for (;;) {
    char* outPtr = reinterpret_cast<char*>(buffer.data() + written);
    std::size_t outLeft = (buffer.size() - written) * 2;
    std::size_t r = inLeft ? iconv(cd, &in, &inLeft, &outPtr, &outLeft) : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    written = buffer.size() - outLeft / 2;
    if (r != std::size_t(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      buffer.resize(buffer.size() * 2 + 16);
      continue;
    }
    // EILSEQ or EINVAL (a sequence cut off at the end): one replacement per bad byte.
    invalid = true;
    if (written >= buffer.size()) buffer.resize(buffer.size() * 2 + 16);
    buffer[written++] = kReplacement;
    ++in;
    --inLeft;
    if (inLeft == 0) {
      outPtr = reinterpret_cast<char*>(buffer.data() + written);
      outLeft = (buffer.size() - written) * 2;
      iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
      written = buffer.size() - outLeft / 2;
      break;
    }
  }
  out.assign(buffer.data(), written);
  return true;
}

// --- best fit ---

// The few characters Windows writes as a near neighbour in the Japanese code pages, where the
// JIS and Microsoft tables disagree or an ASCII look-alike is the only choice. Width forms are
// not folded: Windows keeps them apart.
char16_t JapaneseBestFit(char32_t c) {
  switch (c) {
    case 0x00A5: return u'\\';    // YEN SIGN: the byte 0x5C shows as the yen sign
    case 0x203E: return u'~';     // OVERLINE: the byte 0x7E
    case 0x00A6: return u'|';     // BROKEN BAR
    case 0x00A2: return 0xFFE0;   // CENT SIGN -> FULLWIDTH CENT SIGN
    case 0x00A3: return 0xFFE1;   // POUND SIGN -> FULLWIDTH POUND SIGN
    case 0x00AC: return 0xFFE2;   // NOT SIGN -> FULLWIDTH NOT SIGN
    case 0x2014: return 0x2015;   // EM DASH -> HORIZONTAL BAR
    case 0x2016: return 0x2225;   // DOUBLE VERTICAL LINE -> PARALLEL TO
    case 0x2212: return 0xFF0D;   // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    case 0x301C: return 0xFF5E;   // WAVE DASH -> FULLWIDTH TILDE
    default: return 0;
  }
}

// --- CP932 ---

bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsCp932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

struct Cp932Table {
  char16_t single[256];
  std::vector<char16_t> pairs;      // by (lead << 8) | trail; 0 where undefined
  std::vector<std::uint16_t> bytes;  // by code unit: the single byte, the pair, or kNone
  static constexpr std::uint16_t kNone = 0xFFFF;
};

const Cp932Table& Cp932() {
  static const Cp932Table* table = [] {
    auto* t = new Cp932Table;
    t->pairs.assign(0x10000, 0);
    t->bytes.assign(0x10000, Cp932Table::kNone);
    for (int b = 0; b < 0x80; ++b) t->single[b] = char16_t(b);
    for (int b = 0x80; b < 0x100; ++b) t->single[b] = 0;
    for (int b = 0xA1; b <= 0xDF; ++b) t->single[b] = char16_t(0xFF61 + (b - 0xA1));
    // Windows gives these single bytes code points of their own rather than failing.
    t->single[0x80] = 0x0080;
    t->single[0xA0] = 0xF8F0;
    t->single[0xFD] = 0xF8F1;
    t->single[0xFE] = 0xF8F2;
    t->single[0xFF] = 0xF8F3;
    for (int b = 0; b < 0x100; ++b)
      if (!IsCp932Lead(std::uint8_t(b)) && (b < 0x80 || t->single[b])) t->bytes[t->single[b]] = std::uint16_t(b);

    // The double-byte table comes from glibc's CP932; where a character has several codes
    // (the NEC-selected IBM extensions repeat the IBM ones), Windows writes the NEC row 13
    // and JIS codes first, then the IBM rows, and never the NEC-selected rows 0xED/0xEE.
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    std::vector<int> leads;
    for (int l = 0x81; l <= 0x9F; ++l) leads.push_back(l);
    for (int l = 0xE0; l <= 0xFC; ++l)
      if (l != 0xED && l != 0xEE) leads.push_back(l);
    leads.push_back(0xED);
    leads.push_back(0xEE);
    for (int lead : leads) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!IsCp932Trail(std::uint8_t(trail)) || cd == iconv_t(-1)) continue;
        char in[2] = {char(lead), char(trail)};
        char16_t outUnits[4] = {};
        char* inPtr = in;
        std::size_t inLeft = 2;
        char* outPtr = reinterpret_cast<char*>(outUnits);
        std::size_t outLeft = sizeof outUnits;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == std::size_t(-1) || inLeft != 0) continue;
        if (sizeof outUnits - outLeft != 2) continue;
        char16_t u = outUnits[0];
        int code = (lead << 8) | trail;
        t->pairs[code] = u;
        if (t->bytes[u] == Cp932Table::kNone) t->bytes[u] = std::uint16_t(code);
      }
    }
    if (cd != iconv_t(-1)) iconv_close(cd);
    return t;
  }();
  return *table;
}

void DecodeCp932(std::string_view bytes, std::u16string& out, bool& invalid) {
  const Cp932Table& t = Cp932();
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char b = s[i];
    if (!IsCp932Lead(b)) {
      out.push_back(t.single[b]);
      continue;
    }
    if (i + 1 < n && IsCp932Trail(s[i + 1])) {
      char16_t u = t.pairs[(b << 8) | s[i + 1]];
      if (!u) invalid = true;
      out.push_back(u ? u : kCp932Undefined);
      ++i;
      continue;
    }
    // A lead byte without a trail byte: the byte after it is read on its own.
    invalid = true;
    out.push_back(kCp932Undefined);
  }
}

// --- ISO-2022-JP (50220) ---
// Windows reads and writes it through its CP932 tables, so the Microsoft mappings hold here as
// well (JIS 0x2141 is U+FF5E, not U+301C) and the NEC-selected IBM rows 0x79-0x7C carry the
// IBM extensions. Half-width katakana are read in ESC ( I and after SO, and are written as
// their full-width forms, since this code page has no single-byte kana.

constexpr char16_t kFullWidthKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// JIS row and cell (0x21-0x7E each) to the Shift_JIS pair, and back.
int JisToSjis(int j1, int j2) {
  int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  int s2 = (j1 & 1) ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
  return s1 << 8 | s2;
}

bool SjisToJis(int code, int& j1, int& j2) {
  int s1 = code >> 8, s2 = code & 0xFF;
  if (s1 >= 0xE0) s1 -= 0x40;
  if (s1 < 0x81 || s1 > 0xAE) return false;  // past row 0x7C: user-defined and IBM rows
  j1 = (s1 - 0x81) * 2 + 0x21;
  if (s2 >= 0x9F) {
    ++j1;
    j2 = s2 - 0x7E;
  } else {
    j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
  }
  return j1 <= 0x7E && j2 >= 0x21 && j2 <= 0x7E;
}

// The NEC-selected code (rows 0xED/0xEE) of each character there, for the IBM extensions that
// CP932 writes in rows 0xFA-0xFC.
const std::map<char16_t, int>& NecSelectedCodes() {
  static const std::map<char16_t, int>* codes = [] {
    auto* m = new std::map<char16_t, int>;
    const Cp932Table& t = Cp932();
    for (int lead = 0xED; lead <= 0xEE; ++lead)
      for (int trail = 0x40; trail <= 0xFC; ++trail)
        if (char16_t u = t.pairs[lead << 8 | trail]) m->emplace(u, lead << 8 | trail);
    return m;
  }();
  return *codes;
}

void DecodeIso2022Jp(std::string_view bytes, std::u16string& out, bool& invalid) {
  enum class Set { Ascii, Kanji, Kana, Unsupported };
  const Cp932Table& t = Cp932();
  Set set = Set::Ascii;
  bool shifted = false;  // SO: katakana until SI
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char b = s[i];
    if (b == 0x1B) {
      std::string_view rest = bytes.substr(i + 1);
      auto starts = [&](std::string_view seq) { return rest.substr(0, seq.size()) == seq; };
      if (starts("(B") || starts("(J")) {
        set = Set::Ascii;
        i += 2;
      } else if (starts("(I")) {
        set = Set::Kana;
        i += 2;
      } else if (starts("$@") || starts("$B")) {
        set = Set::Kanji;
        i += 2;
      } else if (starts("$(D")) {
        set = Set::Unsupported;  // JIS X 0212 has no CP932 codes
        i += 3;
      } else {
        out.push_back(b);
      }
      continue;
    }
    if (b == 0x0E || b == 0x0F) {
      shifted = b == 0x0E;
      continue;
    }
    if (b >= 0x80) {
      invalid = true;
      out.push_back(kReplacement);
      continue;
    }
    if (b < 0x21 || b == 0x7F) {
      out.push_back(b);  // controls and spaces read the same in every set
      continue;
    }
    if (shifted || set == Set::Kana) {
      if (b <= 0x5F) {
        out.push_back(char16_t(0xFF61 + (b - 0x21)));
      } else {
        invalid = true;
        out.push_back(kReplacement);
      }
      continue;
    }
    if (set == Set::Ascii) {
      out.push_back(b);
      continue;
    }
    if (i + 1 >= n || s[i + 1] < 0x21 || s[i + 1] > 0x7E) {
      invalid = true;
      out.push_back(kReplacement);
      continue;
    }
    char16_t u = set == Set::Kanji ? t.pairs[JisToSjis(b, s[i + 1])] : 0;
    if (!u) invalid = true;
    out.push_back(u ? u : kCp932Undefined);
    ++i;
  }
}

// The JIS code of a character in ISO-2022-JP, or false.
bool Iso2022JpCode(char16_t u, int& j1, int& j2) {
  if (u >= 0xFF61 && u <= 0xFF9F) u = kFullWidthKana[u - 0xFF61];
  std::uint16_t code = Cp932().bytes[u];
  if (code == Cp932Table::kNone || code <= 0xFF) return false;
  if (code >= 0xFA00) {
    auto it = NecSelectedCodes().find(u);
    if (it == NecSelectedCodes().end()) return false;
    code = std::uint16_t(it->second);
  }
  return SjisToJis(code, j1, j2);
}

void EncodeIso2022Jp(std::u16string_view text, bool bestFit, std::string& out, bool& usedDefault) {
  bool kanji = false;
  auto ascii = [&](char c) {
    if (kanji) out += "\x1B(B";
    kanji = false;
    out.push_back(c);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    if (c < 0x80) {
      ascii(char(c));
      continue;
    }
    int j1 = 0, j2 = 0;
    bool found = c < 0x10000 && Iso2022JpCode(char16_t(c), j1, j2);
    if (!found && bestFit) {
      char16_t fit = JapaneseBestFit(c);
      if (fit && fit < 0x80) {
        ascii(char(fit));
        continue;
      }
      found = fit && Iso2022JpCode(fit, j1, j2);
    }
    if (!found) {
      usedDefault = true;
      ascii('?');
      continue;
    }
    if (!kanji) out += "\x1B$B";
    kanji = true;
    out.push_back(char(j1));
    out.push_back(char(j2));
  }
  if (kanji) out += "\x1B(B";
}

// --- the code pages ---

enum class Scheme { Utf8, Utf16LE, Utf16BE, Cp932, Iso2022Jp, Ascii, Iconv };

struct CodePageInfo {
  UINT codePage;
  Scheme scheme;
  const char* charset;  // for Scheme::Iconv
  bool japanese;        // takes the Japanese best fit
  bool stateful;        // the default character must go through the converter
};

constexpr CodePageInfo kCodePages[] = {
    {65001, Scheme::Utf8, nullptr, false, false},
    {1200, Scheme::Utf16LE, nullptr, false, false},
    {1201, Scheme::Utf16BE, nullptr, false, false},
    {932, Scheme::Cp932, nullptr, true, false},
    {20127, Scheme::Ascii, nullptr, false, false},
    {51932, Scheme::Iconv, "EUC-JP-MS", true, false},
    {20932, Scheme::Iconv, "EUC-JP", true, false},
    {50220, Scheme::Iso2022Jp, nullptr, true, true},
    {65000, Scheme::Iconv, "UTF-7", false, true},
    {1252, Scheme::Iconv, "CP1252", false, false},
    {437, Scheme::Iconv, "CP437", false, false},
};

UINT ResolveCodePage(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return g_ansiCodePage.load(std::memory_order_relaxed);
    case CP_OEMCP:
      return ::GetOEMCP();
    default:
      return codePage;
  }
}

const CodePageInfo* FindCodePage(UINT codePage) {
  codePage = ResolveCodePage(codePage);
  for (const CodePageInfo& info : kCodePages)
    if (info.codePage == codePage) return &info;
  return nullptr;
}

void DecodeUtf16(std::string_view bytes, bool bigEndian, std::u16string& out, bool& invalid) {
  out.reserve(bytes.size() / 2 + 1);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) out.push_back(bigEndian ? char16_t(s[i] << 8 | s[i + 1]) : char16_t(s[i + 1] << 8 | s[i]));
  if (i < bytes.size()) {
    invalid = true;
    out.push_back(kReplacement);
  }
}

bool Decode(const CodePageInfo& cp, std::string_view bytes, std::u16string& out, bool& invalid) {
  switch (cp.scheme) {
    case Scheme::Utf8: {
      out.resize(bytes.size());
      std::size_t n = DecodeUtf8Into(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data(),
                                     out.size(), invalid);
      out.resize(n);  // never more units than bytes
      return true;
    }
    case Scheme::Utf16LE:
    case Scheme::Utf16BE:
      DecodeUtf16(bytes, cp.scheme == Scheme::Utf16BE, out, invalid);
      return true;
    case Scheme::Cp932:
      DecodeCp932(bytes, out, invalid);
      return true;
    case Scheme::Ascii:
      out.reserve(bytes.size());
      for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
          invalid = true;
          out.push_back(u'?');
        } else {
          out.push_back(char16_t(c));
        }
      }
      return true;
    case Scheme::Iso2022Jp:
      DecodeIso2022Jp(bytes, out, invalid);
      return true;
    case Scheme::Iconv:
      return IconvDecode(cp.charset, bytes, out, invalid);
  }
  return false;
}

// One character (one unit, or a surrogate pair) in a single-converter code page: appended
// when it maps; answers false otherwise.
class CharEncoder {
 public:
  virtual ~CharEncoder() = default;
  virtual bool Append(const char16_t* units, std::size_t count, std::string& out) = 0;
  virtual void Finish(std::string&) {}
};

class Cp932Encoder : public CharEncoder {
 public:
  bool Append(const char16_t* units, std::size_t count, std::string& out) override {
    if (count != 1) return false;
    std::uint16_t code = Cp932().bytes[units[0]];
    if (code == Cp932Table::kNone) return false;
    if (code > 0xFF) out.push_back(char(code >> 8));
    out.push_back(char(code & 0xFF));
    return true;
  }
};

class AsciiEncoder : public CharEncoder {
 public:
  bool Append(const char16_t* units, std::size_t count, std::string& out) override {
    if (count != 1 || units[0] >= 0x80) return false;
    out.push_back(char(units[0]));
    return true;
  }
};

class IconvEncoder : public CharEncoder {
 public:
  explicit IconvEncoder(iconv_t cd) : cd_(cd) {}
  bool Append(const char16_t* units, std::size_t count, std::string& out) override {
    char buffer[32];
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units));
    std::size_t inLeft = count * 2;
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(cd_, &in, &inLeft, &outPtr, &outLeft) == std::size_t(-1)) return false;
    out.append(buffer, sizeof buffer - outLeft);
    return true;
  }
  void Finish(std::string& out) override {
    char buffer[16];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
  }

 private:
  iconv_t cd_;
};

struct EncodeOptions {
  bool bestFit = true;
  const char* defaultChar = nullptr;  // null: '?'
};

bool Encode(const CodePageInfo& cp, std::u16string_view text, const EncodeOptions& options, std::string& out,
            bool& usedDefault, bool& invalid) {
  if (cp.scheme == Scheme::Utf8) {
    EncodeUtf8(text, out, invalid);
    return true;
  }
  if (cp.scheme == Scheme::Utf16LE || cp.scheme == Scheme::Utf16BE) {
    for (char16_t u : text) {
      char hi = char(u >> 8), lo = char(u & 0xFF);
      out.push_back(cp.scheme == Scheme::Utf16BE ? hi : lo);
      out.push_back(cp.scheme == Scheme::Utf16BE ? lo : hi);
    }
    return true;
  }
  if (cp.scheme == Scheme::Iso2022Jp) {
    EncodeIso2022Jp(text, options.bestFit, out, usedDefault);
    return true;
  }
  std::unique_ptr<CharEncoder> encoder;
  if (cp.scheme == Scheme::Cp932) {
    encoder = std::make_unique<Cp932Encoder>();
  } else if (cp.scheme == Scheme::Ascii) {
    encoder = std::make_unique<AsciiEncoder>();
  } else {
    iconv_t cd = ThreadIconv().Get(cp.charset, "UTF-16LE");
    if (cd == iconv_t(-1)) return false;
    encoder = std::make_unique<IconvEncoder>(cd);
  }
  out.reserve(text.size() * 2);
  const char16_t question = u'?';
  for (std::size_t i = 0; i < text.size(); ++i) {
    // ASCII maps to itself in every code page here but the stateful ones.
    if (!cp.stateful && text[i] < 0x80) {
      out.push_back(char(text[i]));
      continue;
    }
    std::size_t count = 1;
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      count = 2;
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    if (!encoder->Append(text.data() + i, count, out)) {
      char16_t fit = options.bestFit && cp.japanese ? JapaneseBestFit(c) : 0;
      if (!fit || !encoder->Append(&fit, 1, out)) {
        usedDefault = true;
        if (options.defaultChar && *options.defaultChar && !cp.stateful) {
          // A double-byte default character is taken whole, any other as its first byte.
          const auto lead = static_cast<unsigned char>(options.defaultChar[0]);
          bool pair = cp.scheme == Scheme::Cp932 && IsCp932Lead(lead) && options.defaultChar[1];
          out.append(options.defaultChar, pair ? 2 : 1);
        } else {
          encoder->Append(&question, 1, out);
        }
      }
    }
    i += count - 1;
  }
  encoder->Finish(out);
  return true;
}

bool RejectsFlagsAndDefault(UINT codePage) {
  return codePage == 50220 || codePage == 65000 || codePage == 42 || codePage == 1200 || codePage == 1201;
}

}  // namespace

bool DecodeCodePage(UINT codePage, std::string_view bytes, std::u16string& out, bool& invalid) {
  const CodePageInfo* cp = FindCodePage(codePage);
  return cp && Decode(*cp, bytes, out, invalid);
}

bool SetAnsiCodePage(UINT codePage) {
  if (codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_OEMCP) return false;
  const CodePageInfo* cp = FindCodePage(codePage);
  if (!cp || cp->stateful || cp->scheme == Scheme::Utf16LE || cp->scheme == Scheme::Utf16BE) return false;
  g_ansiCodePage.store(codePage, std::memory_order_relaxed);
  return true;
}

bool IsCodePageSupported(UINT codePage) { return FindCodePage(codePage) != nullptr; }

std::u16string CodePageToWide(UINT codePage, std::string_view bytes, bool* ok) {
  std::u16string out;
  bool invalid = false;
  bool done = DecodeCodePage(codePage, bytes, out, invalid);
  if (ok) *ok = done;
  return done ? out : std::u16string();
}

std::string WideToCodePage(UINT codePage, std::u16string_view text, bool* ok) {
  std::string out;
  bool usedDefault = false, invalid = false;
  const CodePageInfo* cp = FindCodePage(codePage);
  bool done = cp && Encode(*cp, text, EncodeOptions{}, out, usedDefault, invalid);
  if (ok) *ok = done;
  return done ? out : std::string();
}

std::u16string AnsiToWide(std::string_view text) { return CodePageToWide(CP_ACP, text); }
std::string WideToAnsi(std::u16string_view text) { return WideToCodePage(CP_ACP, text); }

bool IsCp932LeadByte(unsigned char b) { return IsCp932Lead(b); }

}  // namespace tw

// --- the Windows functions ---

UINT GetACP() { return tw::g_ansiCodePage.load(std::memory_order_relaxed); }

// The OEM code page of a Japanese system is CP932 too; otherwise the US one.
UINT GetOEMCP() { return GetACP() == 932 ? 932 : 437; }

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
  UINT cp = codePage == CP_ACP || codePage == CP_THREAD_ACP ? GetACP() : codePage == CP_OEMCP ? GetOEMCP() : codePage;
  if (!tw::IsCodePageSupported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return cp == 932 && tw::IsCp932LeadByte(testChar) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE testChar) { return IsDBCSLeadByteEx(CP_ACP, testChar); }

namespace {

int MultiByteToWideCharImpl(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wide,
                            int wideCount) {
  if (!multiByte || multiByteCount == 0 || multiByteCount < -1 || wideCount < 0 || (wideCount > 0 && !wide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = codePage == CP_ACP || codePage == CP_THREAD_ACP ? GetACP() : codePage == CP_OEMCP ? GetOEMCP() : codePage;
  // UTF-16 is not a multibyte code page for these functions.
  if (!tw::IsCodePageSupported(cp) || cp == 1200 || cp == 1201) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD allowed = cp == CP_UTF8                  ? MB_ERR_INVALID_CHARS
                        : tw::RejectsFlagsAndDefault(cp) ? 0
                                                         : MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  if ((flags & ~allowed) || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::size_t length = multiByteCount == -1 ? std::strlen(multiByte) + 1 : std::size_t(multiByteCount);
  bool invalid = false;
  std::size_t needed;
  if (cp == CP_UTF8) {
    // Written straight into the caller's buffer: UTF-8 is most of what passes through here.
    needed = tw::DecodeUtf8Into(reinterpret_cast<const unsigned char*>(multiByte), length, wide,
                                std::size_t(wideCount), invalid);
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    std::u16string out;
    if (!tw::DecodeCodePage(cp, std::string_view(multiByte, length), out, invalid)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    needed = out.size();
    if (wideCount > 0 && needed <= std::size_t(wideCount)) std::memcpy(wide, out.data(), needed * sizeof(char16_t));
  }
  if (needed > std::size_t(INT_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (wideCount > 0 && needed > std::size_t(wideCount)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return int(needed);
}

int WideCharToMultiByteImpl(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multiByte,
                            int multiByteCount, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!wide || wideCount == 0 || wideCount < -1 || multiByteCount < 0 || (multiByteCount > 0 && !multiByte)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT cp = codePage == CP_ACP || codePage == CP_THREAD_ACP ? GetACP() : codePage == CP_OEMCP ? GetOEMCP() : codePage;
  if (!tw::IsCodePageSupported(cp) || cp == 1200 || cp == 1201) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((cp == CP_UTF8 || cp == CP_UTF7) && (defaultChar || usedDefaultChar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD allowed = cp == CP_UTF8                  ? WC_ERR_INVALID_CHARS
                        : tw::RejectsFlagsAndDefault(cp) ? 0
                                                         : WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                                               WC_NO_BEST_FIT_CHARS;
  if (flags & ~allowed) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::size_t length = wideCount == -1 ? tw::WideLength(wide) + 1 : std::size_t(wideCount);
  const tw::CodePageInfo* info = tw::FindCodePage(cp);
  tw::EncodeOptions options;
  options.bestFit = !(flags & WC_NO_BEST_FIT_CHARS);
  options.defaultChar = defaultChar;
  std::string out;
  bool usedDefault = false, invalid = false;
  if (!tw::Encode(*info, std::u16string_view(wide, length), options, out, usedDefault, invalid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
  if (invalid && (flags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (out.size() > std::size_t(INT_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (multiByteCount > 0) {
    if (out.size() > std::size_t(multiByteCount)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(multiByte, out.data(), out.size());
  }
  return int(out.size());
}

}  // namespace

// Allocation failures end as the Windows error rather than an exception through the caller.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteCount, LPWSTR wide,
                        int wideCount) {
  try {
    return MultiByteToWideCharImpl(codePage, flags, multiByte, multiByteCount, wide, wideCount);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multiByte, int multiByteCount,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  try {
    return WideCharToMultiByteImpl(codePage, flags, wide, wideCount, multiByte, multiByteCount, defaultChar,
                                   usedDefaultChar);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

int lstrlenA(LPCSTR text) { return text ? int(std::strlen(text)) : 0; }
int lstrlenW(LPCWSTR text) { return text ? int(tw::WideLength(text)) : 0; }

LPWSTR lstrcpyW(LPWSTR target, LPCWSTR source) {
  if (!target || !source) return nullptr;
  std::memmove(target, source, (tw::WideLength(source) + 1) * sizeof(WCHAR));
  return target;
}
