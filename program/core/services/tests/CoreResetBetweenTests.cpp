// The tests of this program share one process: each meets the core afresh, and the registry
// of the services' own library, which this program links too, as before its first start.
#include "ServiceRegistry.h"
#include "core_library/testing/CoreResetBetweenTests.h"

namespace {

void ResetLinkedRegistry() { ServiceRegistry::ResetForTesting(); }

const bool coreResetInstalled = core_testing::InstallCoreResetBetweenTests();
const bool linkedRegistryResetInstalled = (tw::RegisterPlatformResetHandler(&ResetLinkedRegistry), true);

}  // namespace
