// The steps of the bookmark dialog requests that do not need a dialog: reading a request's
// parameters, finding the bookmark an address already has, the action "AddToBookmark" and the
// forwarding of the bookmark status request. UI thread only.
#pragma once

#include <string>

#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIValueObjects.h"

namespace bookmark_dialogs {

// A parameter's text; empty when the dictionary or the key is missing.
std::u16string ParameterText(YzIStringDictionary* parameters, const char16_t* key);

struct BookmarkRequest {
  std::u16string title, uri, comment, align, itemId;
  int x = 0, y = 0;
};
BookmarkRequest ReadBookmarkRequest(YzIStringDictionary* parameters);
// The first bookmark (type 1) of the request's address takes over the title, the comment and
// the id; folders and labels of that address are passed over.
void FindExistingBookmark(YzIBookmarkManagerV3* store, BookmarkRequest& request);

// The other dialogs (each in its own file).
HRESULT OpenAddTabGroupDialog(YzIStringDictionary* parameters, HWND owner);
// True after OK, with the settings' JSON text in `result`.
bool OpenBookmarkPropertyDialog(const std::u16string& propertyJson, HWND owner, std::u16string& result);
HRESULT OpenLabelDialog(const std::u16string& itemId, const std::u16string& selectGroupId, HWND owner);

}  // namespace bookmark_dialogs
