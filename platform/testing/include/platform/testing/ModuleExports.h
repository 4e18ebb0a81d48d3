// Checks that a loaded module shows every name of a comma-separated list as an export, as the
// build gives the list to a test (for example through a compile definition).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/kernel/module.h"

namespace tw::testing {

inline void ExpectModuleExports(HMODULE module, const std::string& names) {
  ASSERT_NE(module, nullptr);
  std::istringstream list(names);
  std::string name;
  int count = 0;
  while (std::getline(list, name, ',')) {
    if (name.empty()) continue;
    ++count;
    EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;
  }
  EXPECT_GT(count, 0);
}

}  // namespace tw::testing
