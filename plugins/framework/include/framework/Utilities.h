// Small functions every plug-in module carries: texts, object identity and the easing curve of
// animations, and the media kind of file extensions (the one shared cache). Any thread.
#pragma once

#include <string>

#include "platform/com/unknown.h"

std::u16string MakeSafeFileName(const std::u16string& text);
// The trimmed text, without its outer quotes when it starts and ends with one.
std::u16string Dequote(const std::u16string& text, char16_t quote);
std::u16string EscapeChar(const std::u16string& text, char16_t character, char16_t escape);
std::u16string EscapeDoubleQuotes(const std::u16string& text);
// Text fit for the inside of a script string literal of either quote, as the core writes it:
// " \ LF CR TAB as \" \\ \n \r \t, the apostrophe and other control characters (NUL too) as \u
// and four lower-case hex digits, U+2028 and U+2029 the same, and '/' as \/.
std::u16string EscapeForScriptString(const std::u16string& text);
// The text as it may stand between the apostrophes of an event command's value: apostrophes,
// quotes, backslashes and control characters as \u00XX, which the command's reader turns back.
std::u16string EscapeForEventCommand(const std::u16string& text);
// What the held Shift and Ctrl make of a link's opening: either of them alone asks for a new tab,
// both together change nothing; the activation stays as the caller asked, so a caller that asks
// for a new active tab keeps it.
void ApplyOpenModifierKeys(bool& newTab, bool activate);
void ApplyOpenModifierKeys(bool& newTab, bool activate, bool shiftDown, bool ctrlDown);
// Ideographic spaces outside double-quoted stretches become ASCII spaces.
std::u16string ReplaceIdeographicSpaces(const std::u16string& text);

inline std::u16string IfThenStr(bool flag, const std::u16string& text, const std::u16string& other) {
  return flag ? text : other;
}
inline int IfThenInt(bool flag, int number, int other) { return flag ? number : other; }

// The language of the system's default locale ("0411" gives 1041), or `defaultId` when it
// cannot be read.
INT GetSystemLanguageId(INT defaultId = 1033);

// The system's perceived type of files with the extension (with its dot): "image", "audio",
// "video", "text" and the like, or empty text. Kept for the module once found; any thread.
std::u16string GetMediaKindOfExtension(const std::u16string& extension);

// The quintic easing curve: kind 0 eases in, 1 out, 2 in and out; other kinds give 0.
float QuintEase(int kind, float time, float start, float change, float duration);
