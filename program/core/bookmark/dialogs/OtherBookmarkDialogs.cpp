// The openers of the add tab group and edit label dialogs.
#include "AddToBookmarksDialog.h"
#include "BookmarkDialogRequests.h"
#include "EditLabelDialog.h"
#include "ValueHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/Settings.h"

namespace bookmark_dialogs {

HRESULT OpenAddTabGroupDialog(YzIStringDictionary* parameters, HWND owner) {
  // Label mode needs this exact setting text; another text or an empty one opens the dialog in the
  // other mode.
  const bool labelMode = ReadSettingText(ServiceByName<YzIPropertyService>("PropertyService").Get(),
                                         u"client.ClientSetting-BookmarkManagementMode") == u"ombrixfs";
  AddToBookmarksDialog dialog(labelMode);
  // The colour is read as decimal: "7" gives 7, while a missing index, a text without digits or a
  // number beyond 32 bits gives 0.
  dialog.SetGroup(ParameterText(parameters, u"group-id"), ParameterText(parameters, u"title"),
                  WStringToIntOrDefault(ParameterText(parameters, u"color-index"), 0, 10));
  dialog.DoModal(owner);
  // DoModal's answer is dropped, so S_OK does not tell whether the user confirmed or cancelled.
  return S_OK;
}

HRESULT OpenLabelDialog(const std::u16string& itemId, const std::u16string& selectGroupId, HWND owner) {
  EditLabelDialog dialog(itemId, selectGroupId);
  dialog.DoModal(owner);
  return S_OK;
}

}  // namespace bookmark_dialogs
