#include "ombrixlib/YPropertyStoreManager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// System.Title
constexpr PROPERTYKEY kTitle = {tw::GuidFromText("F29F85E0-4FF9-1068-AB91-08002B27B3D9"), 2};

// A link's application id, the one property of the platform's stores, through every operation
// that reaches the property system.
TEST(YPropertyStoreManagerTest, ALinksApplicationIdRoundTripsThroughTheManager) {
  tw::testing::ScopedTempDir folder;
  const std::u16string link = tw::Utf8ToUtf16(folder.path() + "/pinned.lnk");
  tw::ShellLinkData data;
  data.target = u"/opt/tarnwick/tarnwick";
  ASSERT_EQ(tw::WriteShellLink(link.c_str(), data), S_OK);
  YPropertyStoreManager manager;
  manager.Initialize();

  PROPERTYKEY key{};
  ASSERT_EQ(manager.GetPropertyKeyFromName(u"System.AppUserModel.ID", &key), S_OK);
  EXPECT_TRUE(key == PKEY_AppUserModel_ID);
  EXPECT_FALSE(manager.IsPropertyValue(link.c_str(), key, u"Ombrix.Tarnwick5.Default"));
  ASSERT_EQ(manager.SetPropertyValue(link.c_str(), key, u"Ombrix.Tarnwick5.Default"), S_OK);
  EXPECT_TRUE(manager.IsPropertyValue(link.c_str(), key, u"Ombrix.Tarnwick5.Default"));
  EXPECT_FALSE(manager.IsPropertyValue(link.c_str(), key, u"Ombrix.Tarnwick5.Default!"));

  IPropertyStore* store = nullptr;
  ASSERT_EQ(manager.GetPropertyStoreFromParsingName(link.c_str(), nullptr, GPS_DEFAULT, IID_IPropertyStore,
                                                    reinterpret_cast<void**>(&store)),
            S_OK);
  PROPVARIANT value;
  PropVariantInit(&value);
  ASSERT_EQ(store->GetValue(key, &value), S_OK);
  store->Release();
  LPWSTR display = nullptr;
  ASSERT_EQ(manager.FormatForDisplayAlloc(key, value, PDFF_DEFAULT, &display), S_OK);
  EXPECT_EQ(std::u16string(display), u"Ombrix.Tarnwick5.Default");
  CoTaskMemFree(display);
  PropVariantClear(&value);

  SetEnvironmentVariableW(u"TARNWICK_STORE_FOLDER", tw::Utf8ToUtf16(folder.path()).c_str());
  store = nullptr;
  ASSERT_EQ(manager.GetPropertyStore(u"%TARNWICK_STORE_FOLDER%/pinned.lnk", GPS_READWRITE, &store), S_OK);
  store->Release();
  manager.Finalize();
}

// An unknown name, a missing file or an operation the property system lacks is a failure the
// caller sees, never a different text.
TEST(YPropertyStoreManagerTest, WhatThePropertySystemCannotDoFailsCleanly) {
  tw::testing::ScopedPlatformRoot root;
  YPropertyStoreManager manager;
  PROPERTYKEY key{};
  EXPECT_EQ(manager.GetPropertyKeyFromName(u"System.Comment", &key), TYPE_E_ELEMENTNOTFOUND);

  // Values are texts already: there is no coercion to bind.
  PROPVARIANT value;
  PropVariantInit(&value);
  SetLastError(0);
  EXPECT_EQ(manager.CoerceToCanonicalValue(kTitle, &value), E_NOTIMPL);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  EXPECT_EQ(YPropertyStoreManager::GetPropertyStoreFromParsingName_Failed(nullptr, nullptr, GPS_DEFAULT,
                                                                          IID_IPropertyStore, nullptr),
            E_NOTIMPL);

  EXPECT_FALSE(manager.IsPropertyValue(u"/no/such/file.lnk", PKEY_AppUserModel_ID, u""));
  EXPECT_EQ(manager.SetPropertyValue(u"/no/such/file.lnk", PKEY_AppUserModel_ID, u"Title"),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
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
