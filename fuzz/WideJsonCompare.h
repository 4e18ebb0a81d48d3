// Comparing two wide JSON values as the writer keeps them, for the targets that read back what
// a writer made.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core_library/WideJsonValue.h"

namespace fuzz {

// The writer keeps 16 significant digits of a number ("%.16g"), which does not always give the
// same double back: numbers may move by an ulp or so, everything else must stay the same.
inline bool SameWideJsonValue(const WideJsonValue& a, const WideJsonValue& b) {
  std::vector<std::pair<const WideJsonValue*, const WideJsonValue*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x->GetType() != y->GetType()) return false;
    switch (x->GetType()) {
      case WideJsonValue::kNull:
        break;
      case WideJsonValue::kBool:
        if (x->BoolValue() != y->BoolValue()) return false;
        break;
      case WideJsonValue::kNumber: {
        const double p = x->NumberRef(), q = y->NumberRef();
        if (p != q && std::fabs(p - q) > 1e-15 * std::max(std::fabs(p), std::fabs(q))) return false;
        break;
      }
      case WideJsonValue::kString:
        if (*x->GetPayload<std::u16string>() != *y->GetPayload<std::u16string>()) return false;
        break;
      case WideJsonValue::kArray: {
        const WideJsonArray& xs = *x->GetPayload<WideJsonArray>();
        const WideJsonArray& ys = *y->GetPayload<WideJsonArray>();
        if (xs.size() != ys.size()) return false;
        for (std::size_t i = 0; i < xs.size(); ++i) pending.push_back({&xs[i], &ys[i]});
        break;
      }
      case WideJsonValue::kObject: {
        const WideJsonObject& xs = *x->GetPayload<WideJsonObject>();
        const WideJsonObject& ys = *y->GetPayload<WideJsonObject>();
        if (xs.size() != ys.size()) return false;
        for (auto i = xs.begin(), j = ys.begin(); i != xs.end(); ++i, ++j) {
          if (i->first != j->first) return false;
          pending.push_back({&i->second, &j->second});
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace fuzz
