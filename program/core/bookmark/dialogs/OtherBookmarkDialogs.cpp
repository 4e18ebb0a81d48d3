// The add tab group, bookmark settings and edit label dialogs.
#include "BookmarkDialogRequests.h"

namespace bookmark_dialogs {

HRESULT OpenAddTabGroupDialog(YzIStringDictionary*, HWND) { return S_FALSE; }

bool OpenBookmarkPropertyDialog(const std::u16string&, HWND, std::u16string&) { return false; }

HRESULT OpenLabelDialog(const std::u16string&, const std::u16string&, HWND) { return S_FALSE; }

}  // namespace bookmark_dialogs
