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
// same double back: numbers may move by an ulp or so. It writes an infinity, which a number
// beyond a double's range reads as, as null. Everything else must stay the same. `read` is the
// value as first read, `again` the value read back from the writer's text.
inline bool SameWideJsonValue(const WideJsonValue& again, const WideJsonValue& read) {
  std::vector<std::pair<const WideJsonValue*, const WideJsonValue*>> pending{{&again, &read}};
  while (!pending.empty()) {
    auto [y, x] = pending.back();
    pending.pop_back();
    if (x->IsNumber() && !std::isfinite(x->NumberRef()) && y->IsNull()) continue;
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
        for (std::size_t i = 0; i < xs.size(); ++i) pending.push_back({&ys[i], &xs[i]});
        break;
      }
      case WideJsonValue::kObject: {
        const WideJsonObject& xs = *x->GetPayload<WideJsonObject>();
        const WideJsonObject& ys = *y->GetPayload<WideJsonObject>();
        if (xs.size() != ys.size()) return false;
        for (auto i = xs.begin(), j = ys.begin(); i != xs.end(); ++i, ++j) {
          if (i->first != j->first) return false;
          pending.push_back({&j->second, &i->second});
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace fuzz
