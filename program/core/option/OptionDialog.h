// The option dialog: the built-in plug-in "OptionDialog", which listens to "option" while it
// exists, and the modal window that shows the option pages in the platform's web control. What
// the pages change stays pending in the window's OptionValueStore until the footer's OK or
// Apply writes it; Cancel, Esc and the close box drop it. UI thread only.
#pragma once

#include <string>

#include "platform/user.h"
#include "platform/web.h"

// Tells whether an address may be shown in the dialog: a file inside the page folder or the
// cache folder, by whole path components after "." and ".." are resolved, letters compared
// exactly. An empty folder lets nothing through.
bool IsOptionPageAddress(std::u16string_view address, std::u16string_view pageFolder, std::u16string_view cacheFolder);

// Shows the dialog modally over the main window, first at the page id (an "option://" address)
// or the client page when it is empty. 1 after OK, 2 after a cancel, -1 when the window could
// not be made. Fires the dialog's events.
int ShowOptionDialog(const std::u16string& pageId);

// The dialog on screen, for tests: its window and its web control; null while none is open.
HWND CurrentOptionDialogWindow();
IWebBrowser2* CurrentOptionDialogBrowser();
