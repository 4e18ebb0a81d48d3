// The host program's command line:
//   tarnwick [--profile FOLDER] [install] [/Switch ...] [ADDRESS-OR-FILE ...]
// Read once on the main thread before the core is loaded.
#pragma once

#include <string>
#include <vector>

struct HostOptions {
  std::u16string profileFolder;  // as given; empty for the default folder
  bool install = false;
  bool startTimeCheck = false;
  // The registration switch the program was started with ("/SetAsDefaultBrowser"...), or empty.
  std::u16string registrationSwitch;
  // Every other argument that is not a switch, in order: the addresses and files to open.
  std::vector<std::u16string> items;
  // Why the command line cannot be used ("--" option unknown or without its value), or empty.
  std::string error;
};

HostOptions ParseHostOptions(int argc, const char* const* argv);

// The items as the core takes them: a relative name of an existing file or folder is made
// absolute from the current folder; addresses and everything else stay as given.
std::vector<std::u16string> StartupParams(const std::vector<std::u16string>& items);

// The profile folder when none is given: TARNWICK_PROFILE, else "tarnwick/profile" under the
// XDG data folder.
std::u16string DefaultProfileFolder();
