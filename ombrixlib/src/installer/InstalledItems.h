// The installed extensions behind the managers: the download flow adds what it fetched, and
// looks up what is installed under a product name. UI thread.
#pragma once

#include <memory>

#include "installer/YSiDescription.h"
#include "ombrixlib/YSmartInstallerManager.h"
#include "runtime/InternalApi.h"

namespace installer {

// The manager of a kind (kSiPlugin, kSiSkin, kSiStyle), as it stands; null for another kind.
OMBRIXLIB_INTERNAL_API YSmartInstallerManager* ManagerOf(int kind);
// Adds an item that owns `description`, marked changed and newly installed.
OMBRIXLIB_INTERNAL_API void AddNewItem(int kind, std::unique_ptr<YSiDescription> description);
// The item of the kind's (loaded) manager whose name is exactly `name`; null when none is.
OMBRIXLIB_INTERNAL_API YSmartInstallerItemBase* FindItem(int kind, const std::u16string& name);

}  // namespace installer
