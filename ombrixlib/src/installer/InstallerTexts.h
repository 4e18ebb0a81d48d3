// The installer's texts from the language tables ("SmartInstaller.ini", "App.ini", "Urls.ini",
// "Client.ini" in the user's language folder under "rc.langs.default.lang", section
// [StringTable]). Any thread.
#pragma once

#include <string>

std::u16string InstallerText(const char16_t* file, const char16_t* key, const char16_t* fallback = u"");
