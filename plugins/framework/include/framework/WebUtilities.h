// Percent-encoding of form values, the parts of URLs as the system's URL parser reads them,
// links made absolute, and the file name of a downloaded resource. No shared state; any thread.
#pragma once

#include <string>

#include "platform/com/stream.h"

// Letters, digits, "-", "." and "_" stay; a space becomes "+"; every other byte "%XX".
std::string UrlEncodeUtf8(const std::string& bytes);
// "%XX" back to bytes ("+" stays); a "%" among the last two bytes and what follows stay as they
// are.
std::string UrlDecode(const std::string& bytes);
// The text as UTF-8, decoded, read back as UTF-8.
std::u16string UrlDecodeW(const std::u16string& text);
// The character set of the bytes the text's escapes stand for: "SHIFT-JIS", "EUC-JP", or
// "UTF-8" when they are UTF-8, plain ASCII, empty, or of no set the guess can tell.
std::u16string GuessUrlTextCharset(const std::u16string& text);

// Each empty (or 0) when the parser refuses the URL.
std::u16string GetUrlScheme(const std::u16string& url);
std::u16string GetUrlUserName(const std::u16string& url);
std::u16string GetUrlPassword(const std::u16string& url);
std::u16string GetUrlHostName(const std::u16string& url);
std::u16string GetUrlPath(const std::u16string& url);
// The scheme's default port when the URL names none.
int GetUrlPort(const std::u16string& url);
// The path up to and including its last "/", or empty.
std::u16string GetUrlDirectory(const std::u16string& path);
std::u16string MakeAbsoluteUrl(const std::u16string& base, const std::u16string& link);

// The URL before its first "?", "#" or "&".
std::u16string CutUrlAtQuery(const std::u16string& url);
std::u16string ExtractFileNameFromUrl(const std::u16string& url);
// The file name of a Content-Disposition value; `isAttachment` tells the "attachment" type.
std::u16string ParseContentDisposition(const std::u16string& value, bool& isAttachment);

// The extension registered for the MIME type (with its dot), or empty text.
std::u16string GetExtensionOfMimeType(const std::u16string& mimeType);
// The type the system's content sniffer sees in the first 256 bytes of the stream, read from its
// start; the stream's position is restored. Empty when the stream is empty or cannot be read.
std::u16string GetStreamMimeType(IStream* stream);
