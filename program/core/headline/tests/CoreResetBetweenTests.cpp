// The tests of this program share one process: each meets the core afresh.
#include "core_library/testing/CoreResetBetweenTests.h"

namespace {

const bool coreResetInstalled = core_testing::InstallCoreResetBetweenTests();

}  // namespace
