#include "SystemFonts.h"

#include <utility>

namespace {

// The platform offers neither non-client metrics nor the icon-title font through
// SystemParametersInfo, nor GetTextCharset: the fonts then start from all-zero settings (the
// platform's default face) and the default character set.
SystemFontSource SystemDefaults() {
  SystemFontSource source;
  source.readNonClientFonts = [](LOGFONTW*, LOGFONTW*) { return false; };
  source.readIconTitleFont = [](LOGFONTW*) { return false; };
  source.screenCharset = [] { return BYTE(DEFAULT_CHARSET); };
  return source;
}

SystemFontSource& Current() {
  static SystemFontSource source = SystemDefaults();
  return source;
}

}  // namespace

const SystemFontSource& GetSystemFontSource() { return Current(); }

void SetSystemFontSource(SystemFontSource source) {
  SystemFontSource defaults = SystemDefaults();
  if (!source.readNonClientFonts) source.readNonClientFonts = defaults.readNonClientFonts;
  if (!source.readIconTitleFont) source.readIconTitleFont = defaults.readIconTitleFont;
  if (!source.screenCharset) source.screenCharset = defaults.screenCharset;
  Current() = std::move(source);
}
