// URL helpers over wide text. None of them keeps state; they may be called from any thread.
#pragma once

#include <string_view>

// The address-or-search decision of the address field: true when the typed text is to be
// opened as an address, false when it is to be searched for.
bool LooksLikeUrl(std::u16string_view text);

// True for a UNC path, a drive letter, or a text of the form scheme ":" rest whose scheme is
// one that the address field opens (ftp, http, https, file, chrome, javascript, and the
// clipped "ttp" and "tp" of a partly pasted address).
bool HasKnownSchemeOrPath(std::u16string_view text);
