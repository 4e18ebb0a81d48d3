// Lets a test change what the platform reports about the system (Windows version, languages,
// user and computer names, processors, memory) for the rest of its scope.
//   tw::testing::ScopedSystemSettings settings;
//   settings->majorVersion = 6;
//   settings.Apply();
#pragma once

#include "platform/kernel/system.h"

namespace tw::testing {

class ScopedSystemSettings {
 public:
  ScopedSystemSettings() : previous_(CurrentSystemSettings()), settings_(previous_) {}
  ~ScopedSystemSettings() { SetSystemSettings(previous_); }
  ScopedSystemSettings(const ScopedSystemSettings&) = delete;
  ScopedSystemSettings& operator=(const ScopedSystemSettings&) = delete;

  SystemSettings* operator->() { return &settings_; }
  void Apply() { SetSystemSettings(settings_); }

 private:
  SystemSettings previous_;
  SystemSettings settings_;
};

}  // namespace tw::testing
