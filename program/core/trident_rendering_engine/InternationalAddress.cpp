#include "InternationalAddress.h"

#include <cstdint>
#include <vector>

#include "ombrixlib/YMessageBox.h"
#include "ombrixlib/YyxLoadString.h"
#include "platform/codepage.h"
#include "platform/lcmap.h"
#include "platform/shell/urlpart.h"
#include "platform/utf16.h"

namespace {

constexpr std::uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700, kInitialBias = 72,
                        kInitialN = 0x80;
constexpr std::uint32_t kMaxInt = 0xFFFFFFFFu;
constexpr std::size_t kLabelOutputLimit = 2083;

std::uint32_t Adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta >> 1;
  delta += delta / points;
  std::uint32_t k = 0;
  for (; delta > ((kBase - kTmin) * kTmax) / 2; k += kBase) delta /= kBase - kTmin;
  return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
}

char EncodeDigit(std::uint32_t d, bool upper) {
  // 0..25 map to "a".."z" (or "A".."Z"), 26..35 to "0".."9".
  return char(d + 22 + 75 * (d < 26) - (upper ? 32 : 0));
}

char EncodeBasic(std::uint32_t c, bool upper) {
  if (c >= 'a' && c <= 'z' && upper) return char(c - 32);
  if (c >= 'A' && c <= 'Z' && !upper) return char(c + 32);
  return char(c);
}

bool IsJapaneseFullStop(char16_t c) { return c == 0xFF0E || c == 0x30FB || c == 0x3002 || c == 0xFF61; }

bool HasNonAscii(std::u16string_view text) {
  for (char16_t c : text)
    if (c > 0x7F) return true;
  return false;
}

// The label's code points: a surrogate pair is one character of the host.
std::vector<char32_t> CodePoints(std::u16string_view label) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char16_t c = label[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < label.size() && label[i + 1] >= 0xDC00 && label[i + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (label[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(c);
    }
  }
  return points;
}

void ShowEncodeError() {
  YMessageBox(YyxLoadString(u"IEBrowser.ini", u"IDNExchangeError").c_str(), 0, nullptr, nullptr, 0, nullptr);
}

// The host part of the copy from `start` to the next '/': full stops become dots.
bool NormaliseHostStops(std::u16string& text, std::size_t start) {
  bool changed = false;
  if (start < text.size() && text[start] == u'/') return false;
  for (std::size_t i = start; i < text.size() && text[i] != u'/'; ++i) {
    if (text[i] >= 0xFF10 && text[i] <= 0xFF19) changed = true;
    if (IsJapaneseFullStop(text[i])) {
      text[i] = u'.';
      changed = true;
    }
  }
  return changed;
}

std::u16string HostName(const std::u16string& address) {
  WCHAR host[2084] = {};
  DWORD size = 2084;
  if (FAILED(UrlGetPartW(address.c_str(), host, &size, URL_PART_HOSTNAME, 0))) return {};
  return std::u16string(host, size);
}

// The converted address's labels, each non-ASCII one encoded; false when a label cannot be.
bool EncodeLabels(const std::u16string& text, std::u16string& result, bool& changed) {
  const std::size_t scheme = text.find(u"://");
  std::size_t i = scheme == std::u16string::npos ? 0 : scheme + 3;
  result = text.substr(0, i);
  while (i < text.size()) {
    if (text[i] == u'/') {
      result += text.substr(i);
      return true;
    }
    std::size_t end = text.find_first_of(u"./", i);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view label(text.data() + i, end - i);
    if (!HasNonAscii(label)) {
      result += label;
    } else {
      changed = true;
      const std::vector<char32_t> points = CodePoints(label);
      const std::vector<unsigned char> flags(points.size(), 0);
      std::string encoded(kLabelOutputLimit, '\0');
      std::size_t length = encoded.size();
      if (EncodePunycode(points.size(), points.data(), flags.data(), &length, encoded.data()) != kPunycodeSuccess)
        return false;
      result += u"xn--";
      for (std::size_t k = 0; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(encoded[k]);
        result += c < 0x20 || c == 0x7F ? u'\n' : char16_t(c);
      }
    }
    if (end < text.size() && text[end] == u'.') {
      result += u'.';
      ++end;
    }
    i = end;
  }
  return true;
}

}  // namespace

PunycodeStatus EncodePunycode(std::size_t count, const char32_t* input, const unsigned char* caseFlags,
                              std::size_t* outputLength, char* output) {
  const std::size_t maxOut = *outputLength;
  std::size_t out = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (input[j] >= 0x80) continue;
    if (maxOut - out < 2) return kPunycodeBigOutput;
    output[out++] = caseFlags ? EncodeBasic(input[j], caseFlags[j] != 0) : char(input[j]);
  }
  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  std::size_t h = out;
  const std::size_t b = out;
  if (b > 0) output[out++] = '-';
  while (h < count) {
    std::uint32_t m = kMaxInt;
    for (std::size_t j = 0; j < count; ++j)
      if (input[j] >= n && input[j] < m) m = input[j];
    if (m - n > (kMaxInt - delta) / (h + 1)) return kPunycodeOverflow;
    delta += (m - n) * std::uint32_t(h + 1);
    n = m;
    for (std::size_t j = 0; j < count; ++j) {
      if (input[j] < n && ++delta == 0) return kPunycodeOverflow;
      if (input[j] != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        if (out >= maxOut) return kPunycodeBigOutput;
        const std::uint32_t t = k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
        if (q < t) break;
        output[out++] = EncodeDigit(t + (q - t) % (kBase - t), false);
        q = (q - t) / (kBase - t);
      }
      if (out >= maxOut) return kPunycodeBigOutput;
      output[out++] = EncodeDigit(q, caseFlags && caseFlags[j]);
      bias = Adapt(delta, std::uint32_t(h + 1), h == b);
      delta = 0;
      ++h;
    }
    ++delta;
    ++n;
  }
  *outputLength = out;
  return kPunycodeSuccess;
}

std::u16string ConvertToHalfWidth(const std::u16string& text) {
  if (text.empty()) return text;
  const int size = LCMapStringW(0, LCMAP_HALFWIDTH, text.c_str(), int(text.size()), nullptr, 0);
  std::u16string mapped(std::size_t(size), u'\0');
  LCMapStringW(0, LCMAP_HALFWIDTH, text.c_str(), int(text.size()), mapped.data(), size);
  return mapped;
}

std::u16string ConvertKanaToFullWidth(const std::u16string& text) {
  std::u16string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0xFF61 || c > 0xFF9F) {
      result += c;
      continue;
    }
    const bool withMark = i + 1 < text.size() && (text[i + 1] == 0xFF9E || text[i + 1] == 0xFF9F);
    WCHAR mapped[3] = {};
    const int written = LCMapStringW(0, LCMAP_FULLWIDTH, text.c_str() + i, withMark ? 2 : 1, mapped, 2);
    result.append(mapped, std::size_t(written));
    if (withMark) ++i;
  }
  return result;
}

bool ConvertInternationalAddress(const std::u16string& address, std::u16string& converted,
                                 const std::function<void()>& onEncodeError) {
  if (!HasNonAscii(address) || address.find(u'\\') != std::u16string::npos) return false;
  if (address.find(u':') != std::u16string::npos && tw::WideCompareNoCaseN(address.c_str(), u"http:/", 6) != 0 &&
      tw::WideCompareNoCaseN(address.c_str(), u"https:/", 7) != 0 && tw::WideCompareNoCaseN(address.c_str(), u"ftp:/", 5) != 0)
    return false;
  std::u16string copy = address;
  const std::size_t scheme = copy.find(u"://");
  bool changed = NormaliseHostStops(copy, scheme == std::u16string::npos ? 0 : scheme + 3);
  const std::u16string normalised = ConvertKanaToFullWidth(ConvertToHalfWidth(copy));
  if (normalised.find(u'.') == std::u16string::npos) return false;
  std::u16string result;
  if (!EncodeLabels(normalised, result, changed)) {
    if (onEncodeError)
      onEncodeError();
    else
      ShowEncodeError();
    return false;
  }
  if (result.size() > address.size() * 7) return false;
  if (result.find(u"://") == std::u16string::npos) result = u"http://" + result;
  converted = result;
  if (changed) return converted != address;
  if (converted == address) return false;
  return lstrcmpiW(HostName(converted).c_str(), HostName(address).c_str()) != 0;
}
