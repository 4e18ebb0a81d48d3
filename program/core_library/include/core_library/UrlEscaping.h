// Percent-escaping of URL text over its UTF-8 bytes, as the profile's INI key names and the
// query strings are stored. No state; any thread.
#pragma once

#include <string>
#include <string_view>

// Escapes every byte that is unsafe in a URL as '%' and two lower-case hex digits: bytes below
// 0x20, 0x7F and above, the space and " ` # $ % & + , ; < = > ? @ [ \ ] ^ { | }. From the first
// '#' or '?' on, the text is copied as it is (the fragment or query is the page's own).
std::u16string EscapeUrlText(std::u16string_view text);

// The same escaping for one value placed inside an address (a query parameter's value, a mail
// subject or body): '#' and '?' are escaped like the rest, so the value can neither end the
// address's query nor add parameters to it.
std::u16string EscapeUrlComponent(std::u16string_view text);

// Turns each '%' with two hex digits (either case) back into its byte. The text comes back
// unchanged when a '%' lacks its two digits or escapes the byte 0.
std::u16string UnescapeUrlText(std::u16string_view text);
