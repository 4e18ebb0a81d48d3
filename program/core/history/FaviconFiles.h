// File helpers that both favicon stores use on their shared folder. No state; any thread but
// where said.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base.h"

namespace history {

// An existing file, not a folder.
bool FileExists(const std::u16string& path);
// The names of the files (not folders) directly in the folder.
std::vector<std::u16string> FilesIn(const std::u16string& folder);
// Icons are small: a picture of a site that claims a larger canvas (a few bytes of GIF can
// claim 65 000 by 500 pixels) costs the browser its memory and time for nothing.
inline constexpr int kMaxFaviconSide = 1024;

// Writes the bytes and keeps them only when they decode as an image no wider or taller than
// kMaxFaviconSide; E_FAIL otherwise, with no file left behind.
HRESULT StoreImageBytes(const std::u16string& path, std::string_view bytes);
// The contract text of the stores' events ("FaviconManager" with its vendor domain).
std::u16string ContractText(const char* name);
// Fires "FaviconManager.CacheDelete" now, before or after a cached file goes; E_ABORT when a
// listener answered "cancel", E_FAIL without EventService. UI thread.
HRESULT RaiseCacheDelete(bool before, const std::u16string& path);

}  // namespace history
