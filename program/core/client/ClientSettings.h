// Small readers shared by the client's parts: services and plug-ins by name, settings as text,
// numbers and flags, and event parameters. UI thread.
#pragma once

#include <string>

#include "WidgetElementAccess.h"
#include "core_library/Contract.h"
#include "core_library/FileVersionInfo.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"

namespace client {

using widget_access::Plugin;
using widget_access::Service;

// Which layer a setting is read from: the user's then the defaults (GetValue), the user's alone
// (GetValue1) or the defaults alone (GetValue2).
enum class Layer { Both, User, Defaults };

// The setting's text; the fall-back when it is missing.
std::u16string ReadSetting(YzIPropertyService* properties, const char16_t* key, Layer layer = Layer::Both,
                           const std::u16string& fallback = u"");
bool HasSetting(YzIPropertyService* properties, const char16_t* key, Layer layer = Layer::Both);
// Decimal texts; 0 when missing or unreadable.
long long ReadSignedSetting(YzIPropertyService* properties, const char16_t* key, Layer layer = Layer::Both);
unsigned long long ReadUnsignedSetting(YzIPropertyService* properties, const char16_t* key, Layer layer = Layer::Both);
// "true" and "false"; anything else gives the fall-back.
bool ReadBoolSetting(YzIPropertyService* properties, const char16_t* key, bool fallback, Layer layer = Layer::Both);
inline const char16_t* BoolText(bool value) { return value ? u"true" : u"false"; }

// A parameter of an event or argument dictionary; the fall-back when it is absent.
std::u16string DictionaryText(YzIStringDictionary* dictionary, const char16_t* key, const std::u16string& fallback = u"");
// The parameters of a fired event; empty for none.
ComPtr<YzIStringDictionary> EventParameters(YzIEvent* event);
// A path DirectoryService knows by key; empty when it does not.
std::u16string DirectoryPath(const char16_t* key);
unsigned long long ParseUnsignedText(const std::u16string& text);

}  // namespace client
