#include <gtest/gtest.h>

#include <string>

#include "core_library/FormEncoding.h"

namespace {

TEST(FormEncoding, KeepsTheUnreservedSetTurnsSpacesToPlusAndEscapesEverythingElse) {
  const struct {
    std::string bytes;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"a b&c", "a+b%26c"},
      {"\xE3", "%E3"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"%+=~/?#", "%25%2B%3D%7E%2F%3F%23"},
      {std::string("\0\x7F", 2), "%00%7F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormUrlEncode(c.bytes), c.encoded) << c.bytes;
    // The same rule writes wide text for the converters that answer UTF-16.
    const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
    std::u16string wide(FormEncodedLength(data, c.bytes.size()), u'\0');
    EXPECT_EQ(FormEncodeInto(data, c.bytes.size(), wide.data()), wide.data() + wide.size());
    EXPECT_EQ(wide, std::u16string(c.encoded.begin(), c.encoded.end()));
  }
}

TEST(FormEncoding, AccountFormValuesKeepTheUnreservedSetAndEscapeEverythingElseInLowerCase) {
  const struct {
    std::string bytes;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"a b&c", "a%20b%26c"},
      {"\xC3\xA9", "%c3%a9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"*+=/", "%2a%2b%3d%2f"},
      {std::string("\0\x7F", 2), "%00%7f"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncodeFormValue(c.bytes), c.encoded) << c.bytes;
}

}  // namespace
