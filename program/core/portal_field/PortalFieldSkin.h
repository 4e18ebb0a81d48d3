// The address field's pictures: the file a name under "skin://widget/toolbar/PortalField/"
// resolves to, empty when GraphicResourceService or the picture is missing. UI thread.
#pragma once

#include <string>

namespace portal_field {

std::u16string PortalFieldSkinFile(const char16_t* name);

}  // namespace portal_field
