// The pieces of the wide JSON writer that the value objects' own writer (ValueToJsonText)
// shares, so that both write every string and number alike.
#pragma once

#include <string>
#include <string_view>

namespace wide_json {

// One quoted string, escaped to pure ASCII (WideJsonValue::SerializeString).
void AppendQuoted(std::u16string_view text, std::u16string& output);
// A number as "%.16g" in the C locale, or null when it is not finite.
void AppendNumberValue(double number, std::u16string& output);

}  // namespace wide_json
