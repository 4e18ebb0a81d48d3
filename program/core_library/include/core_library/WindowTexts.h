// Texts and fonts of a window tree: the UI texts of a dialog's windows translated into the
// current language through TranslatorService, and GraphicsService's message font given to every
// descendant. UI thread of the windows; nothing is kept but one fall-back font for the process.
#pragma once

#include "platform/gdi.h"
#include "platform/user.h"

// Translates the text of the window and of each descendant (a child before its own children).
// With the set-font flag each descendant first gets the font (on Vista and later), or, without
// one, a process-wide "MS UI Gothic" font that outlives every window it is set on. Texts stay
// as they are without TranslatorService or a translation.
void TranslateWindowTexts(HFONT font, HWND window, bool setFont);
// Gives every descendant of the window GraphicsService's message font; nothing without the
// service or its font.
void SetGraphicsServiceFontOnChildren(HWND window);
