// International addresses for the Trident engine's control, which does not take every host
// with non-ASCII characters: the width of the characters is normalised, the Japanese full stops
// of the host become dots, and every host label that still holds non-ASCII characters is
// encoded with Punycode (RFC 3492) behind "xn--". Pure computation on the caller's thread, but
// for the message box of a label that cannot be encoded.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

enum PunycodeStatus : int { kPunycodeSuccess = 0, kPunycodeBadInput = 1, kPunycodeBigOutput = 2, kPunycodeOverflow = 3 };

// RFC 3492's encoder over code points: caseFlags (null for none) choose the case of the basic
// code points and of each code point's last digit; *outputLength holds the room and receives the
// characters written.
PunycodeStatus EncodePunycode(std::size_t count, const char32_t* input, const unsigned char* caseFlags,
                              std::size_t* outputLength, char* output);

// The whole text with full-width ASCII, the ideographic space and full-width katakana turned
// half-width.
std::u16string ConvertToHalfWidth(const std::u16string& text);
// Half-width katakana (each with a following sound mark) turned full-width; the rest unchanged.
std::u16string ConvertKanaToFullWidth(const std::u16string& text);

// True when the caller should open `converted` instead of `address`; `converted` is written only
// then or on the paths that store a result. onEncodeError tells the user that a label could not
// be encoded (by default "IDNExchangeError" in a message box).
bool ConvertInternationalAddress(const std::u16string& address, std::u16string& converted,
                                 const std::function<void()>& onEncodeError = {});
