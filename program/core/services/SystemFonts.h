// The system's font settings that GraphicsService builds its fonts from: the menu and message
// fonts of the non-client metrics, the icon-title font and the screen's character set. They sit
// behind one replaceable source so that tests can give settings of their own. UI thread.
#pragma once

#include <functional>

#include "platform/gdi.h"

struct SystemFontSource {
  // The menu and message fonts; false when the metrics cannot be read.
  std::function<bool(LOGFONTW* menu, LOGFONTW* message)> readNonClientFonts;
  std::function<bool(LOGFONTW* iconTitle)> readIconTitleFont;
  std::function<BYTE()> screenCharset;
};

const SystemFontSource& GetSystemFontSource();
// Empty members fall back to the system's own settings.
void SetSystemFontSource(SystemFontSource source);
