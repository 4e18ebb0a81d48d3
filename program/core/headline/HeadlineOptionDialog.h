// The built-in plug-in "HeadlineOptionDialog": the feed reader's option sheet, run by the
// option dialog's "headlinereader" button and by the action "HeadlineOption" (whose "page"
// argument chooses the first tab). A confirmed sheet fires "HeadlineOption.Apply". UI thread
// only.
#pragma once

#include <string>

#include "platform/base.h"
#include "platform/com.h"

// The start tab of a "page" argument: "feed" 0, "article" 1, "color-label" 2, "refresh" 3,
// "extension" 4, anything else 0.
int HeadlineStartPage(const std::u16string& page);

IUnknown* CreateHeadlineOptionDialog();
