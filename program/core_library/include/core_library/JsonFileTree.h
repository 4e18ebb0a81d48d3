// A JSON file read into a tree straight from its UTF-8 bytes. A session file of a thousand
// tabs was converted to UTF-16 as a whole first, a copy twice its size made and gone over only
// to be parsed once.
#pragma once

#include <string>
#include <string_view>

#include "core_library/WideJsonValue.h"
#include "platform/base.h"

// ReadUtf8TextFileChecked's read without the conversion: `text` views the file's bytes in
// `bytes`, past a leading byte-order mark and up to the first NUL byte.
HRESULT ReadUtf8TextFileBytes(LPCWSTR path, std::string& bytes, std::string_view& text);

// ParseWideJsonUtf8, telling also whether an escape made a NUL in a string or key ("\u0000").
const char* ParseWideJsonUtf8(WideJsonValue& value, const char* begin, const char* end, std::u16string* error,
                              bool& escapedNul);

// ParseJsonToObjectTree over UTF-8 text: the same tree as of the text converted to UTF-16.
bool ParseUtf8JsonToObjectTree(std::string_view text, WideJsonValue& tree);
