// Small helpers shared by the client's parts: paths by DirectoryService key, event parameters
// and the program's window icons; settings are read with core_library/Settings.h. UI thread.
#pragma once

#include <string>

#include "WidgetElementAccess.h"
#include "core_library/FileVersionInfo.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"

namespace client {

inline const char16_t* BoolText(bool value) { return value ? u"true" : u"false"; }

// A parameter of an event or argument dictionary; the fall-back when it is absent.
std::u16string DictionaryText(YzIStringDictionary* dictionary, const char16_t* key, const std::u16string& fallback = u"");
// The parameters of a fired event; empty for none.
ComPtr<YzIStringDictionary> EventParameters(YzIEvent* event);
// A path the core's DirectoryService knows by key; empty when it does not.
std::u16string DirectoryPath(const char16_t* key);
// A decimal text as an unsigned number (the C run-time's reading); 0 for the empty text.
unsigned long long ParseUnsignedText(const std::u16string& text);
// Gives the window the program's icon (its resource 128), in the small and the big size.
void SetProgramIcons(HWND window);

}  // namespace client
