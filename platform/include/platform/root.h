// The platform root: the folder that holds the registry and the special folders.
// TARNWICK_PLATFORM_ROOT chooses it; by default it lies under the XDG data folder. Tests give
// each test a root of its own (platform/testing). Named objects and sockets live in the root's
// runtime folder instead, in memory.
#pragma once

#include <string>
#include <string_view>

#include "platform/base.h"

namespace tw {

// The root as an absolute UTF-8 path, created (mode 0700) on first use. Any thread.
TW_PLATFORM_API std::string PlatformRoot();
// A folder under the root, created owner-only (mode 0700) when missing. Any thread.
TW_PLATFORM_API std::string PlatformFolder(std::string_view relative);

// A folder under the root's runtime folder (empty `relative`: that folder itself), created
// owner-only (mode 0700) when missing. The runtime folder lies in memory, in the user's folder
// under XDG_RUNTIME_DIR when that is a folder the user owns, else in "/dev/shm/tarnwick-<uid>",
// and is named from the root's path, so that every process of one root finds it. A folder on
// the way that is a link, not a folder, another user's or open to others is refused: throws
// std::runtime_error saying which and why, as it does when a folder cannot be made. Any thread.
TW_PLATFORM_API std::string PlatformRuntimeFolder(std::string_view relative);

// Areas that keep process-wide state derived from the root register a handler that drops it;
// ResetPlatformState re-reads the root and calls every handler, in registration order.
using PlatformResetHandler = void (*)();
TW_PLATFORM_API void RegisterPlatformResetHandler(PlatformResetHandler handler);
TW_PLATFORM_API void ResetPlatformState();

}  // namespace tw
