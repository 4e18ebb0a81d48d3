// The owner-drawn buttons of the bookmark dialogs, drawn without the button theme: a classic
// push-button frame, the content moved 1 px while pressed, a focus rectangle, and disabled text
// embossed in the highlight and grey-text colours. UI thread.
#pragma once

#include "platform/user.h"

namespace bookmark_dialogs {

// `leftAligned`: the text starts 20 px in from the left (the new-folder button, whose image sits
// there); the others centre their text.
void DrawDialogButton(const DRAWITEMSTRUCT& draw, bool leftAligned);

}  // namespace bookmark_dialogs
