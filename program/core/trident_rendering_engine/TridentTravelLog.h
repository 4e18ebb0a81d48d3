// The travel-log walks behind the view's operations 38 to 42, over anything that answers the
// control's travel log through IServiceProvider. On the control's thread.
#pragma once

#include <string>

#include "platform/web.h"

int CountTravelLogEntries(IUnknown* browser, bool back, unsigned limit);
void ReadTravelLogEntry(IUnknown* browser, bool back, unsigned index, std::u16string* title, std::u16string* address,
                        unsigned limit);
// Creates the entries one next to the other from the current entry outwards; the caller has
// made sure that the control shows a page.
void RestoreTravelLogEntries(IUnknown* browser, bool back, unsigned count, const WCHAR* const* titles,
                             const WCHAR* const* addresses);
// Opens the page `offset` entries away from the current one (negative: back); false when there
// is no such entry.
bool TravelLogTravelBy(IUnknown* browser, int offset);
