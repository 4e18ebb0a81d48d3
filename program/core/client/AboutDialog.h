// The AboutDialog plug-in: the about box (a borderless picture that fades in, follows the mouse
// when dragged, closes when it loses the focus and copies the client information on Ctrl+C) and
// the client information report that users paste into support requests. A new object per
// request; the box runs modally on the UI thread, one at a time (its hooks are process-wide).
#pragma once

#include <string>

#include "RemoveDataDialogs.h"
#include "platform/com/unknown.h"

namespace client {

// The plain-text report, each line ending in CR LF; empty without PropertyService. The store
// answers the bookmark and account lines; without one they read "N/A".
std::u16string BuildClientInformation(AccountStore* store);
// The box's bottom line for the year given: the first year alone in 2011, else the range.
std::u16string MakeNoticeLine(int year, const std::u16string& company);

}  // namespace client

IUnknown* CreateAboutDialog();
