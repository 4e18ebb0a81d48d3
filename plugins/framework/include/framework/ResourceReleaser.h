// The use count of a plug-in module's process-wide window resources (its window classes, its
// animation driver): each live plug-in window holds one use, and the module's resources are
// released when the last window of all of its plug-ins is gone, so that the module can unload
// cleanly. One instance per module, made on first request under a module-wide lock; the count
// itself is changed on the UI thread only.
#pragma once

#include "platform/com/object.h"
#include "platform/com/unknown.h"

class IResourceReleaser : public IUnknown {
 public:
  STDMETHOD_(void, AddUse)() = 0;
  // At 0 uses, runs every release registered with RegisterReleaseOnLastUse, the latest first.
  STDMETHOD_(void, ReleaseUse)() = 0;
};
TW_DECLARE_INTERFACE_ID(IResourceReleaser, "7BD45D82-4C2F-4F71-852A-3C78F795336F")

// A new reference to the module's one releaser, made first when there is none.
tw::ComRef<IResourceReleaser> GetResourceReleaser();
// Registers a release to run when the last use goes (once each, until registered again).
void RegisterReleaseOnLastUse(void (*release)());
// The uses held now; for the module's tests.
int ResourceUseCount();
