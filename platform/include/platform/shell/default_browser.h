// The browser as the desktop's web browser, the freedesktop way: a desktop entry
// ("tarnwick.desktop" in $XDG_DATA_HOME/applications), its icon in the hicolor theme, and the
// defaults of the web types in $XDG_CONFIG_HOME/mimeapps.list, as xdg-mime and xdg-settings
// write them. The folders fall back to ~/.local/share and ~/.config. Any thread, one writer at
// a time.
#pragma once

#include <string>
#include <vector>

#include "platform/base.h"

namespace tw {

// The desktop id of the browser's entry.
TW_PLATFORM_API const char* BrowserDesktopId();
// The MIME types whose default the browser takes: text/html, x-scheme-handler/http and https.
TW_PLATFORM_API const std::vector<std::string>& BrowserMimeTypes();
// Writes the entry (running `program` with the address, "%u", for the application registered
// as `registration`) and, from `iconFile` (an .ico), the 48x48 icon; true when the entry is in
// place (an icon that cannot be made is left out).
TW_PLATFORM_API bool WriteBrowserDesktopEntry(const std::u16string& program, const std::u16string& iconFile,
                                              const std::u16string& registration = u"");
TW_PLATFORM_API bool BrowserDesktopEntryExists();
// The registered application the entry was written for; empty without an entry.
TW_PLATFORM_API std::u16string BrowserEntryRegistration();
// Removes the entry and the icon; true when neither is left.
TW_PLATFORM_API bool RemoveBrowserDesktopEntry();
// Makes the browser's entry the default of the types in mimeapps.list, keeping every other line.
TW_PLATFORM_API bool SetBrowserDefaults(const std::vector<std::string>& types);
// Removes the browser's entry from the defaults of the types; other applications' stay.
TW_PLATFORM_API bool RemoveBrowserDefaults(const std::vector<std::string>& types = BrowserMimeTypes());
// The desktop id mimeapps.list gives the type as its default; empty when none.
TW_PLATFORM_API std::string DefaultDesktopIdOf(const std::string& type);

}  // namespace tw
