// A path asked of DirectoryService by key, as a plain text. No state; any thread the service
// may be called on.
#pragma once

#include <optional>
#include <string>

#include "core_library/YzIDirectoryService.h"

// The path DirectoryService holds under the key; nothing when the service is null or does not
// know the key.
std::optional<std::u16string> FindDirectoryPath(YzIDirectoryService* directories, const char16_t* key);
// The same, with the empty text for a path that cannot be had.
std::u16string DirectoryPath(YzIDirectoryService* directories, const char16_t* key);
