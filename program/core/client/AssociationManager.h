// The AssociationManager plug-in: asks the setting helper whether the program is the default
// browser (values handed over as global atoms, the answer as two named events), and starts the
// host program hidden with its registration switches. A new object per request; UI thread.
#pragma once

#include "platform/com/unknown.h"

namespace client {

// The setting helper's answer waits at most this long: the helper may be slow to start.
inline constexpr unsigned kDefaultBrowserAnswerMs = 20000;

// Runs the setting helper elevated with the operation ("MajorUpdate" after a major update) and
// the registration values as global atoms, and waits for it. The helper owns the atoms once it
// runs; they are deleted when it could not start.
void RegisterWithSettingHelper(const char16_t* operation);

}  // namespace client

IUnknown* CreateAssociationManager();
