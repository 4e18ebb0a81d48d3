// The host program's command line:  tarnwick [profile-folder] [install] [/StartTimeCheck]
// Read once on the main thread before the core is loaded.
#pragma once

#include <string>

struct HostOptions {
  std::u16string profileFolder;  // as given; empty for the default folder
  bool install = false;
  bool startTimeCheck = false;
};

HostOptions ParseHostOptions(int argc, const char* const* argv);
