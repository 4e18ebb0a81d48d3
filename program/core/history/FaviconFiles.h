// File helpers that both favicon stores use on their shared folder. No state; any thread.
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
// Writes the bytes and keeps them only when they decode as an image; E_FAIL otherwise, with
// no file left behind.
HRESULT StoreImageBytes(const std::u16string& path, std::string_view bytes);
// The contract text of the stores' events ("FaviconManager" with its vendor domain).
std::u16string ContractText(const char* name);

}  // namespace history
