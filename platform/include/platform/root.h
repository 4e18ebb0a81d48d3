// The platform root: the folder that holds the registry, the special folders and the per-user
// runtime folder of named objects. TARNWICK_PLATFORM_ROOT chooses it; by default it lies under
// the XDG data folder. Tests give each test a root of its own (platform/testing).
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

namespace tw {

// The root as an absolute UTF-8 path, created (mode 0700) on first use. Any thread.
TW_PLATFORM_API std::string PlatformRoot();
// A folder under the root, created owner-only (mode 0700) when missing. Any thread.
TW_PLATFORM_API std::string PlatformFolder(std::string_view relative);

// Areas that keep process-wide state derived from the root register a handler that drops it;
// ResetPlatformState re-reads the root and calls every handler, in registration order.
using PlatformResetHandler = void (*)();
TW_PLATFORM_API void RegisterPlatformResetHandler(PlatformResetHandler handler);
TW_PLATFORM_API void ResetPlatformState();

}  // namespace tw
