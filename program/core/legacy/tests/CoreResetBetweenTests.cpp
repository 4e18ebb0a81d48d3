// The tests of this program share one process: each meets the core afresh. OmbrixLib finds a
// core of its own (by name, as a host would) for the lookups it makes itself.
#include "core_library/testing/CoreResetBetweenTests.h"

namespace {

const bool coreResetInstalled = core_testing::InstallCoreResetBetweenTests();

}  // namespace
