// The names of the six tab-group colours, by group index, as the tab model and the menus that
// list the groups show them. UI thread (the names go through TranslatorService).
#pragma once

#include <string>

// The translated colour name of a group index 0 to 5; the empty text for any other index.
std::u16string GetTabGroupColorName(int index);
