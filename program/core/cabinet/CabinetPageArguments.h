// The JSON texts the cabinet page passes with its calls, read into what the cabinet acts on: the
// states of its two check boxes, its order of the current group's top sites, and the site it
// dropped on a group. A page's text is outside input: whatever it holds, these give a value or
// nothing, never a fault.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cabinet {

struct CheckStatus {
  bool showBar = false;         // "show-bar"
  bool startupCabinet = false;  // "startup-cabinet"
  bool operator==(const CheckStatus&) const = default;
};

// A member counts as set only when it reads "true"; nothing for a text that is no object.
std::optional<CheckStatus> ReadCheckStatus(const std::u16string& json);

// The "id" of each object of the array, in order (other entries are skipped); nothing for a
// text that is no array.
std::optional<std::vector<std::u16string>> ReadTopSitesOrder(const std::u16string& json);

struct SiteMove {
  std::u16string source;  // "topSites", "opentabs" or "archives"
  std::u16string id;      // the site's host
  bool operator==(const SiteMove&) const = default;
};

// Both empty for a text that is no object.
SiteMove ReadSiteMove(const std::u16string& json);

}  // namespace cabinet
