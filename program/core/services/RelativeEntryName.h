// Names taken from outside input (archive entries, icon names of extension descriptions) that
// become paths under a folder of ours: one that could reach outside that folder is refused.
#pragma once

#include <string_view>

// False for a name with a ".." part, a leading separator, a drive ("X:") or an empty part; '/'
// and '\' both separate. One trailing separator (a folder entry) is allowed.
bool IsSafeRelativeName(std::u16string_view name);
