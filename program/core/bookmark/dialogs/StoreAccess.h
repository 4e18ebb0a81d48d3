// Reads of the bookmark store for the dialogs: a property that cannot be read is the empty text
// or 0, and the children of an id that does not exist are none. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "core_library/YzIBookmarkManagerV3.h"

namespace bookmark_dialogs {

// The store's permanent items and the computed root of the folder menu.
inline constexpr char16_t kFolderRootId[] = u"{00000000-0000-0000-1000-000000000001}";
inline constexpr char16_t kUnclassifiedId[] = u"{00000000-0000-0000-1000-000000000003}";
inline constexpr char16_t kBookmarkBarId[] = u"{00000000-0000-0000-1000-000000000004}";
inline constexpr char16_t kLabelRootId[] = u"{00000000-0000-0000-2000-000000000001}";
inline constexpr char16_t kRibbonId[] = u"{00000000-0000-0000-3000-000000000001}";
inline constexpr char16_t kWorkTrayId[] = u"{00000000-0000-0000-3000-000000000002}";
inline constexpr char16_t kFolderMenuId[] = u"{FFFFFFFF-0000-0000-1000-000000000001}";

ComPtr<YzIBookmarkManagerV3> Store();
std::u16string StringProperty(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key);
long long IntProperty(YzIBookmarkManagerV3* store, const std::u16string& id, const char16_t* key);
std::vector<std::u16string> ChildIds(YzIBookmarkManagerV3* store, const std::u16string& id);

}  // namespace bookmark_dialogs
