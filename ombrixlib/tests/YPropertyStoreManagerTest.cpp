#include "ombrixlib/YPropertyStoreManager.h"

#include <gtest/gtest.h>

#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

// System.Title
constexpr PROPERTYKEY kTitle = {tw::GuidFromText("F29F85E0-4FF9-1068-AB91-08002B27B3D9"), 2};

// Here the shell's property system is missing: every operation that reaches it says so, and
// argument checks come first.
TEST(YPropertyStoreManagerTest, WithoutThePropertySystemEveryCallIsNotImplemented) {
  tw::testing::ScopedPlatformRoot root;
  YPropertyStoreManager manager;
  manager.Initialize();

  PROPERTYKEY key{};
  SetLastError(0);
  EXPECT_EQ(manager.GetPropertyKeyFromName(u"System.Title", &key), E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);

  PROPVARIANT value;
  PropVariantInit(&value);
  SetLastError(0);
  EXPECT_EQ(manager.CoerceToCanonicalValue(kTitle, &value), E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  LPWSTR display = nullptr;
  SetLastError(0);
  EXPECT_EQ(manager.FormatForDisplayAlloc(kTitle, value, PDFF_DEFAULT, &display), E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  EXPECT_EQ(display, nullptr);

  IPropertyStore* store = nullptr;
  SetLastError(0);
  EXPECT_EQ(manager.GetPropertyStoreFromParsingName(u"/tmp/x.txt", nullptr, GPS_DEFAULT, IID_IPropertyStore,
                                                    reinterpret_cast<void**>(&store)),
            E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  SetEnvironmentVariableW(u"TARNWICK_STORE_FOLDER", u"/tmp");
  EXPECT_EQ(manager.GetPropertyStore(u"%TARNWICK_STORE_FOLDER%/x.txt", GPS_READWRITE, &store), E_NOTIMPL);
  EXPECT_EQ(store, nullptr);
  EXPECT_EQ(YPropertyStoreManager::GetPropertyStoreFromParsingName_Failed(nullptr, nullptr, GPS_DEFAULT,
                                                                          IID_IPropertyStore, nullptr),
            E_NOTIMPL);

  // A missing store is a failure, not a different text.
  EXPECT_FALSE(manager.IsPropertyValue(u"/no/such/file.txt", kTitle, u"Title"));
  EXPECT_EQ(manager.SetPropertyValue(u"/no/such/file.txt", kTitle, u"Title"), E_NOTIMPL);
  manager.Finalize();
}

TEST(YPropertyStoreManagerTest, MissingArgumentsAreRejectedBeforeTheStoreIsOpened) {
  YPropertyStoreManager manager;
  IPropertyStore* store = nullptr;
  EXPECT_EQ(manager.GetPropertyStore(nullptr, GPS_DEFAULT, &store), E_INVALIDARG);
  EXPECT_EQ(manager.GetPropertyStore(u"/tmp/x.txt", GPS_DEFAULT, nullptr), E_INVALIDARG);
  EXPECT_EQ(manager.SetPropertyValue(nullptr, kTitle, u"Title"), E_INVALIDARG);
  EXPECT_EQ(manager.SetPropertyValue(u"/tmp/x.txt", kTitle, nullptr), E_INVALIDARG);
  EXPECT_FALSE(manager.IsPropertyValue(nullptr, kTitle, u"Title"));
  EXPECT_FALSE(manager.IsPropertyValue(u"/tmp/x.txt", kTitle, nullptr));
}

}  // namespace
