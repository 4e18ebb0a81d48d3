// The installation's and the profile's layout, as the host enters it into DirectoryService
// before the client starts: every key but "core.exec" (which the service seeds) and
// "plugin.user" (which the client's start-up adds). Main thread, before the client exists.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core_library/YzIDirectoryService.h"

struct HostDirectory {
  const char16_t* key;
  std::u16string path;  // folders end in the path separator
};

// The table for the installation folder (where the program lies) and the profile folder.
std::vector<HostDirectory> HostDirectoryTable(const std::u16string& installFolder, const std::u16string& profileFolder);

// Enters the table; false when DirectoryService refused a key.
bool FillDirectoryService(YzIDirectoryService* directories, const std::vector<HostDirectory>& table);
