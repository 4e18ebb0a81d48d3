/*
 * Prefixes a picture name with the field's skin address and has GraphicResourceService turn it
 * into a file path; both failures return empty text, which callers must test for.
 */
#include "PortalFieldSkin.h"

#include "TabModelSupport.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIGraphicResourceService.h"

namespace portal_field {

std::u16string PortalFieldSkinFile(const char16_t* name) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  if (!resources) return {};
  StringPtr path;
  const std::u16string address = std::u16string(u"skin://widget/toolbar/PortalField/") + name;
  if (FAILED(resources->GetResourcePath(address.c_str(), path.Put(), 0))) return {};
  return tab::TextOf(path.Get());
}

}  // namespace portal_field
