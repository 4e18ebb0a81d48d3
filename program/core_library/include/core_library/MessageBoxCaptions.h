// The one-shot button captions that a caller leaves in PropertyService for the next message
// box: "app.msgbox.change" = "true" asks for relabelling, "app.msgbox.<button>" gives the
// captions of the eleven standard buttons and "app.msgbox.button.size.text" an optional sample
// text whose width every relabelled button gets at least. Both message-box wrappers (the core
// library's and OmbrixLib's) share this code, so that a request means the same to either and
// is used up the same way.
//
// Runs on the thread of the box; holds nothing between calls.
#pragma once

#include "platform/user.h"

// Moves the box being activated so that its centre lies on its owner's (when it has one).
void CentreMessageBoxOverOwner(HWND box);

// At the box's activation: when relabelling is asked for, puts the captions on the box's
// buttons, widens them to fit (moving the buttons to their left along) and grows the box when
// its left margin became the smaller one. Every key read is removed.
void ApplyRequestedButtonCaptions(HWND box);

// After the box returned: removes whatever part of a request no box used, so that it cannot
// relabel a later, unrelated box. Never call it before the box shows: its hook reads the keys
// at activation.
void DiscardButtonCaptionRequests();
