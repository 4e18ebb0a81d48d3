// The one-time import of another browser's profile data into the engine's profile. Each copy
// is made beside its destination first and put in place only once it is whole, so a failed
// or missing source leaves the destination as it was. UI thread.
#pragma once

#include <string>

#include "platform/base.h"

// "Preferences"' member "extensions" and the folder "Extensions"; E_FAIL without the source's
// Preferences, for unreadable JSON or a failed copy, with nothing changed.
HRESULT CopyProfileExtensions(const std::u16string& source, const std::u16string& destination);
// "Login Data" and its journal, as one pair.
HRESULT CopyProfileLoginData(const std::u16string& source, const std::u16string& destination);
// "Cookies" and its journal, as one pair.
HRESULT CopyProfileCookies(const std::u16string& source, const std::u16string& destination);
// A database and its journal from the source folder: S_FALSE when the source database is
// missing (the destination stays), E_FAIL when a copy or a rename failed (the destination
// stays), S_OK when both are in place.
HRESULT ReplaceDatabaseWithCopy(const std::u16string& source, const std::u16string& destination,
                                const std::u16string& name);
