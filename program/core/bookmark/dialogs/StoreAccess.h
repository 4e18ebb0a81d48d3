// Reads of the bookmark store for the dialogs: a property that cannot be read is the empty text
// or 0, and the children of an id that does not exist are none. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIBookmarkManagerV3.h"

namespace bookmark_dialogs {

ComPtr<YzIBookmarkManagerV3> Store();
std::u16string StringProperty(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key);
long long IntProperty(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key);
std::vector<std::u16string> ChildIds(YzIBookmarkManagerV3* store, const std::u16string& id);

}  // namespace bookmark_dialogs
