// Reading a setting of PropertyService with the value a caller takes when it is missing: as
// text, as a flag ("true" or "false") and as a decimal number. A null service or key reads as
// missing. No state; any thread the service may be called on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core_library/YzIServices.h"

// Which layer a setting is read from: the user's, else the defaults (GetValue), the user's alone
// (GetValue1) or the defaults alone (GetValue2).
enum class SettingLayer { Both, User, Defaults };

// The setting's text; nothing when the layer does not hold it.
std::optional<std::u16string> FindSettingText(YzIPropertyService* properties, const char16_t* key,
                                              SettingLayer layer = SettingLayer::Both);
// The setting's text, or the fall-back when it is missing (an empty text is a value).
std::u16string ReadSettingText(YzIPropertyService* properties, const char16_t* key, std::u16string_view fallback = {},
                               SettingLayer layer = SettingLayer::Both);
// "true" and "false" exactly; a missing setting or any other text gives the fall-back.
bool ReadSettingFlag(YzIPropertyService* properties, const char16_t* key, bool fallback,
                     SettingLayer layer = SettingLayer::Both);
// The leading decimal number of the text (spaces and a sign allowed, the rest ignored, as the
// C run-time reads it); the fall-back when the setting is missing or does not begin with one.
long long ReadSettingNumber(YzIPropertyService* properties, const char16_t* key, long long fallback,
                            SettingLayer layer = SettingLayer::Both);
