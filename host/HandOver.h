// A second start of the same user on a profile in use: its start-up items go to the main window
// of the browser that holds the profile, as the "open:" WM_COPYDATA command, and the start ends
// without touching the profile. Main thread, before the core is loaded.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ProfileLock.h"

// The command for the items: "open:" and the items separated by tab characters; "open:" alone
// brings the running window to the front.
std::u16string HandOverCommand(const std::vector<std::u16string>& params);

struct HandOverBounds {
  // How long the holder may take to show its main window: a start that is still under way.
  std::chrono::milliseconds window{30000};
  // How long its main window may take to answer the command.
  std::chrono::milliseconds answer{10000};
};

enum class HandOverResult {
  Delivered,    // the running browser answered
  NoAnswer,     // it did not within the bounds; `error` says what was seen
  ProfileFree,  // the holder ended meanwhile, and `lock` holds the profile now
};

// Waits for the holder's main window within the bounds, sends it the command and waits for its
// answer; takes the lock instead when the holder has ended.
HandOverResult HandOverToRunningBrowser(ProfileLock& lock, const std::u16string& command, std::string& error,
                                        const HandOverBounds& bounds = {});
