#include "tabbar/TabUtilities.h"

#include "core_library/YzIBookmarkManagerV3.h"
#include "core_library/YzITabModel.h"
#include "core_library/YzIValueObjects.h"

bool IsTabBookmarked(IServiceCoreWrap* core, YzITab* tab) {
  if (!core || !tab) return false;
  const std::u16string uri = core->GetTabProperty(tab, u"uri");
  if (uri.empty()) return false;
  ComPtr<YzIBookmarkManagerV3> bookmarks;
  core->GetBookmarkManagerV3(bookmarks.Put());
  ComPtr<YzIStringArray> found;
  if (!bookmarks || FAILED(bookmarks->FindItemsByProperty(u"uri", uri.c_str(), found.Put())) || !found) return false;
  UINT count = 0;
  return SUCCEEDED(found->GetCount(&count)) && count > 0;
}

bool IsTabNavigationLocked(IServiceCoreWrap* core, YzITab* tab) {
  if (!core || !tab) return false;
  ComPtr<YzITabController> controller;
  core->GetTabController(controller.Put());
  return controller && controller->IsNavigationLocked(tab) == S_OK;
}
