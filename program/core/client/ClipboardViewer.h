// The ClipboardViewer plug-in: while the user has switched watching on, every web address in
// newly copied text is opened as a new page. A hidden message-only window joins the clipboard
// viewer chain; each change is read, scanned for addresses and sent to the main window as an
// "open:" command. One instance, kept by PluginService; UI thread. Owns its window and its
// event subscriptions.
#pragma once

#include <string>
#include <vector>

#include "platform/com/unknown.h"

namespace client {

// The addresses of the text in the order of first appearance, each once: the earliest of
// "http://", "https://", "ttp://", "tp://", "://" and "www." (the earlier pattern on a tie),
// completed to "http..." and running to the first character that is not printable, is white
// space or is a double quote. Linear in the length of the text.
std::vector<std::u16string> ExtractAddresses(const std::u16string& text);

}  // namespace client

IUnknown* CreateClipboardViewer();
