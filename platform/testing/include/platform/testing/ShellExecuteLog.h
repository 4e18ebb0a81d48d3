// What the code under test asked the shell to run or open, and which change notifications it
// sent. The platform empties both lists whenever a test's root is set up.
#pragma once

#include <vector>

#include "platform/shell.h"

namespace tw::testing {

class ShellExecuteLog {
 public:
  // The requests so far, oldest first.
  static std::vector<ShellExecuteRecord> Records() { return ShellExecuteRecords(); }
  static std::vector<LONG> ChangeNotifications() { return ShellChangeNotifications(); }
  static void Clear() { ClearShellRecords(); }
};

}  // namespace tw::testing
