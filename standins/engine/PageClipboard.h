// What a page copies or cuts goes onto the clipboard of the desktop, which other programs paste
// from: headless chromium keeps its clipboard to itself. A script of the stand-in's own world in
// every page hears each copy and cut once the page's own handlers have had it, and hands over
// the text it puts on the clipboard: the page's own text when a handler set one, else the
// selection. Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/user.h"

namespace engine_standin {

// The world of the page in which the stand-in's own scripts run: the page's scripts can neither
// see nor call what lives there.
constexpr const char* kStandInWorld = "__tarnwick";

constexpr const char* kClipboardBinding = "__tarnwickClipboard";
extern const char* const kClipboardWatch;

// The text of a binding call of the watch; none for a call that carries nothing to put on
// the clipboard.
std::optional<std::u16string> ClipboardTextOf(const std::string& payload);

// Puts the text on the clipboard as its only content, owned by `owner`; false when the
// clipboard could not be had.
bool PutOnClipboard(HWND owner, const std::u16string& text);

}  // namespace engine_standin
