// The encodings in which the modules' text files come, and their decoding. Any thread.
#pragma once

#include <string>
#include <string_view>

// Detect reads the byte-order mark (UTF-8, UTF-16 little- or big-endian) and takes the ANSI code
// page without one.
enum class TTextEncoding { Detect, Ansi, Utf8, Utf16LE, Utf16BE };

// The text of a file's bytes in the encoding; a byte-order mark of that encoding is skipped.
std::u16string DecodeText(std::string_view bytes, TTextEncoding encoding);
