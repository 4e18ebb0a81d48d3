// Lets a test report a visual style as active, with the theme colours it chooses, for the rest
// of its scope; the previous state comes back at the end.
//   tw::testing::ScopedVisualStyle style;
//   style->colours = {{TMT_MENUTEXT, RGB(1, 2, 3)}};
//   style.Apply();
#pragma once

#include "platform/gdi/absent.h"

namespace tw::testing {

class ScopedVisualStyle {
 public:
  ScopedVisualStyle() : previous_(CurrentVisualStyleSettings()) { settings_.active = true; }
  ~ScopedVisualStyle() { SetVisualStyleSettings(previous_); }
  ScopedVisualStyle(const ScopedVisualStyle&) = delete;
  ScopedVisualStyle& operator=(const ScopedVisualStyle&) = delete;

  VisualStyleSettings* operator->() { return &settings_; }
  void Apply() { SetVisualStyleSettings(settings_); }

 private:
  VisualStyleSettings previous_;
  VisualStyleSettings settings_;
};

}  // namespace tw::testing
