// Small helpers of the Chromium browser object: texts of dictionaries and events, settings, the
// tab of a browser and event firing. UI thread; they keep no state.
#pragma once

#include <optional>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"

namespace chromium_browser {

// The text under the key; empty for a missing dictionary or key.
std::u16string DictText(YzIStringDictionary* dictionary, const char16_t* key);
// The event's parameters, or null when it has none.
ComPtr<YzIStringDictionary> EventParameters(YzIEvent* event);
// A setting of PropertyService; empty when it or the value is missing.
std::u16string SettingText(const char16_t* key);
// A setting of PropertyService that is "true"; false when it, the value or the service is
// missing.
bool SettingFlag(const char16_t* key);
ComPtr<YzIVariant> StringVariant(const std::u16string& text);
// "true" and "false" decide; any other text gives the default.
bool ParseBoolText(const std::u16string& text, bool defaultValue);
// The leading signed decimal number of the text; 0 for none or one out of 32-bit range.
int ParseDecimal(const std::u16string& text);
ComPtr<YzITabController> TabControllerOf();
// The tab that shows the browser id; null when TabManager, its controller or the tab is missing.
ComPtr<YzITab> FindTabByBrowserId(const std::u16string& browserId);
// "status-navi-lock" holds ("lock" or "locked") and the lock setting is not "none".
bool IsTabNavigationLocked(YzITab* tab);
// The "user-agent" text of the id's entry in UserAgentManager; nullopt without the plug-in,
// empty for an unknown id or an entry without one.
std::optional<std::u16string> UserAgentOf(const std::u16string& id);
// CabinetManager holds an open cabinet, whose page is showing; false without the plug-in.
bool IsCabinetShown();
void SetTabFaviconUri(const std::u16string& browserId, const std::u16string& address);
// The reference joined to the base path with the separator ("/" or "\\"), "./" and "../"
// resolved; "" when "../" climbs out of the base.
std::u16string CombineUrlPath(const std::u16string& base, const std::u16string& reference, char16_t separator);
// The favicon address that a page's icon reference names; without a reference the page's
// "/favicon.ico". "" when the page address cannot be read.
std::u16string ResolveFaviconUrl(const std::u16string& page, const char16_t* reference);
// FireEventNow, no result list; nothing without EventService.
void FireNow(const char16_t* eventId, YzIStringDictionary* parameters);
// FireEvent, delivered later through TaskService.
void FirePosted(const char16_t* eventId, const char16_t* sender, YzIStringDictionary* parameters);

}  // namespace chromium_browser
