// How the search plug-ins turn typed words into an address: the split into words, the byte
// forms of the engine's Encode code, the escaping of those bytes and the reader of brace
// templates. No state; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base.h"

namespace search {

// The Encode codes of an engine.
inline constexpr DWORD kEncodeNone = 0;
inline constexpr DWORD kEncodeEucJp = 16;
inline constexpr DWORD kEncodeUtf8 = 256;
inline constexpr DWORD kEncodeAnsi = 4096;

// SearchManager's words: the ideographic space read as a space, cut at every space and tab (a
// separator ends a word, so leading and doubled separators give empty words; the text after the
// last separator counts only when not empty), then cut or padded to exactly ten words.
std::vector<std::u16string> SplitSearchWords(const std::u16string& words);

// The text's bytes in the form of the Encode code (EUC-JP, UTF-8 or the ANSI code page);
// nothing for any other code.
std::optional<std::string> EncodedBytes(const std::u16string& text, DWORD encode);
// Every byte below 0x20 or above 0x7E and each of  "#$%&+,;<=>?@[\]^`{|}  and the space as '%'
// and two lower-case hex digits; '?' and '#' are escaped like the rest.
std::u16string EscapeSearchBytes(std::string_view bytes);
// SearchManager's conversion of a text for a request: the bytes of the code, escaped; the text
// unchanged for 0 and for codes it does not know.
std::u16string EncodeSearchText(const std::u16string& text, DWORD encode);

// Reads the template in text and name modes, switching at every brace: text up to the next '{'
// is copied, the text up to the next '}' is a name (a missing '}' makes the rest the name). The
// name's value comes from the lookup; a name it does not know, and "{}", give nothing.
using TemplateLookup = std::function<std::optional<std::u16string>(const std::u16string& name)>;
std::u16string ExpandBraceTemplate(const std::u16string& text, const TemplateLookup& lookup);

}  // namespace search
