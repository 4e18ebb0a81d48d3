// The compiled-in rules of the Public Suffix List (its ICANN section), in the list's order.
// The table is generated at build time from the list file.
#pragma once

#include <cstddef>

namespace tarnwick_core {

extern const char16_t* const kPublicSuffixRules[];
extern const std::size_t kPublicSuffixRuleCount;

}  // namespace tarnwick_core
