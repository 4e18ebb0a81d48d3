// The form encoding of bytes (application/x-www-form-urlencoded), shared by the HTTP session's
// form bodies and OmbrixLib's converters: letters, digits and "*-._" stay, a space becomes "+",
// every other byte is "%" and two upper-case hexadecimal digits. The account service's forms
// take the stricter form of UrlEncodeFormValue. No state; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline bool StaysInFormEncoding(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '*' || byte == '-' || byte == '.' || byte == '_';
}

// Characters the encoding of the bytes takes, without a terminator.
inline std::size_t FormEncodedLength(const unsigned char* bytes, std::size_t count) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length += StaysInFormEncoding(bytes[i]) || bytes[i] == ' ' ? 1 : 3;
  return length;
}

// Writes the encoding into `out` (room for FormEncodedLength characters of any character type)
// and answers the end of what was written; no terminator is written.
template <class Char>
Char* FormEncodeInto(const unsigned char* bytes, std::size_t count, Char* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char byte = bytes[i];
    if (StaysInFormEncoding(byte)) {
      *out++ = static_cast<Char>(byte);
    } else if (byte == ' ') {
      *out++ = static_cast<Char>('+');
    } else {
      *out++ = static_cast<Char>('%');
      *out++ = static_cast<Char>(kHex[byte >> 4]);
      *out++ = static_cast<Char>(kHex[byte & 0xF]);
    }
  }
  return out;
}

inline std::string FormUrlEncode(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string encoded(FormEncodedLength(data, bytes.size()), '\0');
  FormEncodeInto(data, bytes.size(), encoded.data());
  return encoded;
}

// The account service's form values: the unreserved bytes (letters, digits, "-._~") stay, every
// other byte, the space too, is "%" and two lower-case hexadecimal digits.
inline std::string UrlEncodeFormValue(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string encoded;
  encoded.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '.' || byte == '_' || byte == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}
