// Stored secrets protected with the current user's data-protection key, written as one line of
// Base64, and the Base64 of "data:" addresses. Any thread.
//
// The names every plug-in uses for the two readers: UnprotectString reads a text the plug-ins
// protected themselves (UTF-16LE); UnprotectBytes gives the unprotected bytes as they are. Code
// written against the older pair UnprotectWideString / UnprotectString means these two, in
// that order.
#pragma once

#include <optional>
#include <string>

// The text's UTF-16LE bytes protected, as Base64 on one line; empty when protection fails.
std::u16string ProtectString(const std::u16string& text);
// The text ProtectString protected; empty on any failure. Line breaks in the Base64 are read.
std::u16string UnprotectString(const std::u16string& protectedText);
// The unprotected bytes; empty on any failure.
std::string UnprotectBytes(const std::u16string& protectedText);
// A value the core protected in its own forms (the account password as the bookmark store keeps
// it): the thread code page's bytes, or UTF-8 behind the core's mark when that code page cannot
// hold the text. Empty on any failure.
std::u16string UnprotectCoreText(const std::u16string& protectedText);

// Standard Base64 (RFC 4648). ASCII white space is skipped, "=" is taken only as the final
// padding of a whole group; anything else, a group cut short included, gives no value.
std::optional<std::string> Base64DecodeToBytes(const std::u16string& text);
// The bytes of a base64 "data:" address (prefix and encoding name in any case), or no bytes
// for any other form.
std::string DecodeDataUri(const std::u16string& text);
