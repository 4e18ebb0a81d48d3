// The owner-drawn buttons and label list rows of the bookmark dialogs, drawn without the button theme: a classic
// push-button frame, the content moved 1 px while pressed, a focus rectangle, and disabled text
// embossed in the highlight and grey-text colours. UI thread.
#pragma once

#include "LabelText.h"
#include "platform/commctrl.h"
#include "platform/user.h"

namespace bookmark_dialogs {

// `leftAligned`: the text starts 20 px in from the left (the new-folder button, whose image of
// `images` stands there, vertically centred); the others centre their text.
void DrawDialogButton(const DRAWITEMSTRUCT& draw, bool leftAligned, HIMAGELIST images = nullptr, int image = -1);

// The width a left-aligned button needs to show its whole caption after its image, as
// DrawDialogButton draws it; a narrower one grows to its left, its right edge kept. A caption
// translated, or drawn in a wider font than the one the layout was made for, is not cut then.
int LeftAlignedButtonWidth(HWND button);
void FitLeftAlignedButtonToCaption(HWND button);

// A row of a label list: a header's name in grey; a label's check box (ticked when selected),
// its colour's image of `images` (whose colour images start at `firstColour`) and its name in
// black. Rows are as high as the list's text.
void DrawLabelListRow(const DRAWITEMSTRUCT& draw, const LabelRow& row, HIMAGELIST images, int firstColour);
void MeasureLabelListRow(MEASUREITEMSTRUCT& measure);

}  // namespace bookmark_dialogs
