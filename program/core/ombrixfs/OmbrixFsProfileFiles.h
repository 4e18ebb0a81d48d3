// The files that make an OmbrixFS profile ready for the bookmarks, written on the caller's
// thread into the profile folder (ending in a separator): the favicon source, the settings with
// the browser's names for the special views, the images, the notice files and the temporary
// folder. Each answers its result; the bookmark store does not look at them.
#pragma once

#include <string>

#include "platform/base.h"

namespace ombrixfs {

// The twelve images copied from the installation's "images/", by their relative names.
extern const char16_t* const kOmbrixFsProfileImages[12];

HRESULT WriteOmbrixFsFaviconSettings(const std::u16string& profileFolder);
HRESULT WriteOmbrixFsProfileSettings(const std::u16string& profileFolder);
HRESULT PrepareOmbrixFsProfileFolders(const std::u16string& profileFolder);
HRESULT WriteOmbrixFsNoticeFile(const std::u16string& profileFolder);
HRESULT EnsureOmbrixFsTempFolder(const std::u16string& profileFolder);
// Creates or empties the file (the folder joined with the relative name).
HRESULT CreateEmptyProfileFile(const std::u16string& profileFolder, const std::u16string& relativeName);

}  // namespace ombrixfs
