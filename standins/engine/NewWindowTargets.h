// Tabs the engine opens by itself: the blank page of its command line, which the engine
// announces first on every start, and the pages that a page opens (a link opened with the
// middle button, a target "_blank", window.open), each a new engine tab of its opener's frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestTab.h"

namespace engine_standin {

// The engine's own first tab. It is announced and never shown: the core makes no tab of it.
// Its id stays clear of the ids the engine gives to the tabs the core asks for.
constexpr uint32_t kOwnFirstTab = 0x80000000u;

// "TabCreated" of the engine's own first tab on the channel of the token.
OutMessage OwnFirstTabCreated(const std::string& token);

// What the opener search knows of one engine tab.
struct OpenerCandidate {
  uint32_t id = 0;
  std::string target;
  bool isPrivate = false;
  bool shown = false;
};

// The engine tab that opened a page target chromium made by itself: the one whose target the
// new one names as its opener; else, since a link opened with the middle button names none, the
// tab shown in the same kind of browser context (the one the user clicked in). 0 for none.
uint32_t OpenerOfNewTarget(const std::string& openerTarget, bool isPrivate, const std::vector<OpenerCandidate>& tabs);

}  // namespace engine_standin
