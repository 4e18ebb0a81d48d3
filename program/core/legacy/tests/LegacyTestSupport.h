// Stand-ins for the services the legacy host asks for, with the test's own service core and
// platform root. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core_library/ValueObjects.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace legacy_testing {

using core_library::testing::FakeServicePart;

using core_library::testing::FakeDirectoryService;

// A YyxAlloc text taken over and freed.
inline std::u16string TakeText(WCHAR* text) {
  if (!text) return u"<null>";
  std::u16string copy(text);
  YyxFree(text);
  return copy;
}

// The test's own platform root and a service core with PropertyService and DirectoryService.
class LegacyServicesTest : public ::testing::Test {
 protected:
  LegacyServicesTest() {
    core_.Add("PropertyService", static_cast<YzIPropertyService*>(&properties_));
    core_.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories_));
  }

  tw::testing::ScopedPlatformRoot root_;
  core_library::testing::FakePropertyService properties_;
  FakeDirectoryService directories_;
  TestServiceCore core_;
};

}  // namespace legacy_testing
