#include "SearchWords.h"

#include "core_library/StringEncoding.h"
#include "ombrixlib/YCharConv.h"
#include "platform/utf16.h"

namespace search {
namespace {

constexpr std::size_t kSearchWordCount = 10;

}  // namespace

std::vector<std::u16string> SplitSearchWords(const std::u16string& words) {
  std::u16string copy = words;
  for (char16_t& c : copy)
    if (c == u'\u3000') c = u' ';
  std::vector<std::u16string> list;
  std::u16string word;
  for (char16_t c : copy) {
    if (c == u' ' || c == u'\t') {
      list.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) list.push_back(word);
  list.resize(kSearchWordCount);
  return list;
}

std::optional<std::string> EncodedBytes(const std::u16string& text, DWORD encode) {
  switch (encode) {
    case kEncodeUtf8:
      return tw::Utf16ToUtf8(text);
    case kEncodeAnsi:
      return WideToAnsi(text.c_str());
    case kEncodeEucJp: {
      YyxThreadSafe::CharConv conv;
      int count = 0;
      const char* bytes = conv.t2euc(text.c_str(), &count);
      return bytes ? std::string(bytes, std::size_t(count)) : std::string();
    }
    default:
      return std::nullopt;
  }
}

std::u16string EscapeSearchBytes(std::string_view bytes) {
  static constexpr std::string_view kEscaped = " \"#$%&+,;<=>?@[\\]^`{|}";
  static constexpr char kHex[] = "0123456789abcdef";
  std::u16string escaped;
  escaped.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || kEscaped.find(c) != std::string_view::npos) {
      escaped += u'%';
      escaped += char16_t(kHex[byte >> 4]);
      escaped += char16_t(kHex[byte & 0xF]);
    } else {
      escaped += char16_t(byte);
    }
  }
  return escaped;
}

std::u16string EncodeSearchText(const std::u16string& text, DWORD encode) {
  const std::optional<std::string> bytes = EncodedBytes(text, encode);
  return bytes ? EscapeSearchBytes(*bytes) : text;
}

std::u16string ExpandBraceTemplate(const std::u16string& text, const TemplateLookup& lookup) {
  std::u16string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find(u'{', at);
    if (open == std::u16string::npos) {
      out.append(text, at, std::u16string::npos);
      break;
    }
    out.append(text, at, open - at);
    const std::size_t close = text.find(u'}', open + 1);
    const std::u16string name =
        text.substr(open + 1, close == std::u16string::npos ? std::u16string::npos : close - open - 1);
    if (!name.empty())
      if (std::optional<std::u16string> value = lookup(name)) out += *value;
    if (close == std::u16string::npos) break;
    at = close + 1;
  }
  return out;
}

}  // namespace search
