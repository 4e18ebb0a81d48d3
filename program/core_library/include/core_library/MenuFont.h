// The font of the client's own menus and pages, made from the desktop's menu font so that it
// follows what the user chose for menus. UI thread.
#pragma once

#include "platform/gdi.h"

// A new font from the menu font of the non-client metrics, in the screen's character set, at a
// height of -12 scaled to the logical DPI; the flags make it bold (weight 700), italic and
// underlined. The caller owns the font (DeleteObject); null when no font can be made.
HFONT CreateMenuFont(bool bold, bool italic, bool underline);
