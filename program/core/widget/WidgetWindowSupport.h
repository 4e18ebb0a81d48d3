// What the parts of a widget window share: the main window's name, the composition test, and
// posting a named UI-thread task that keeps its window alive until it has run. UI thread.
#pragma once

#include <functional>

#include "core_library/RefHolder.h"
#include "core_library/RuntimeBoundFunctions.h"

class XmlWidgetWindow;

namespace widget_window {

inline constexpr char16_t kMainWindow[] = u"MainWindow";

inline bool CompositionEnabled() {
  BOOL enabled = FALSE;
  return SUCCEEDED(DwmIsCompositionEnabledDynamic(&enabled)) && enabled;
}

// Posts `body` as the named UI-thread task, replacing one of the name still waiting; with a
// delay it waits that long. Nothing is posted without TaskService.
void PostWindowTask(XmlWidgetWindow* window, const char16_t* name, UINT delay,
                    std::function<void(XmlWidgetWindow*)> body);

}  // namespace widget_window
