// The module as the core loads it: its table of three plug-ins in order, a new object for every
// request of a contract in any case, and nothing for a contract it does not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValueObjectFactory.h"
#include "core_library/YzIJsonUtil.h"
#include "core_library/YzIMigemoSearch.h"
#include "core_library/YzIPlugin.h"
#include "framework/tests/FrameworkTestCore.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

using EnumPlugin = HRESULT(INT*, const char* const**);
using GetPlugin = HRESULT(LPCSTR, YzIServiceCore*, IUnknown**);

TEST(VaultLinkModule, ListsItsThreePluginsAndMakesANewObjectForEveryRequest) {
  tw::testing::ScopedPlatformRoot root;
  ValueObjectFactory factory;
  FrameworkTestCore core;  // after the services it hands out: it releases them as it goes
  core.core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
  const HMODULE module = LoadLibraryW(tw::Utf8ToUtf16(VAULTLINK_MODULE_PATH).c_str());
  ASSERT_TRUE(module);
  auto* enumPlugin = tw::ProcAddressAs<EnumPlugin>(module, "YzEnumPlugin");
  auto* getPlugin = tw::ProcAddressAs<GetPlugin>(module, "YzGetPlugin");
  ASSERT_TRUE(enumPlugin && getPlugin);

  INT count = 0;
  const char* const* table = nullptr;
  ASSERT_EQ(enumPlugin(&count, &table), S_OK);
  ASSERT_EQ(count, 3);
  const std::string domain = std::string("@") + TARNWICK_CONTRACT_DOMAIN;
  EXPECT_EQ(std::vector<std::string>(table, table + count),
            (std::vector<std::string>{"OmbrixPassPlugin" + domain, "JsonUtilPlugin" + domain, "MigemoSearchPlugin" + domain}));

  UnknownPtr first, second;
  ASSERT_EQ(getPlugin(("ombrixpassplugin" + domain).c_str(), &core.core, first.Put()), S_OK);
  ASSERT_EQ(getPlugin(("OMBRIXPASSPLUGIN" + domain).c_str(), &core.core, second.Put()), S_OK);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.Get(), second.Get());
  ASSERT_TRUE(first.As<YzIPlugin>());
  YzIString* guid = nullptr;
  ASSERT_EQ(first.As<YzIPlugin>()->GetGUID(&guid), S_OK);
  const ComPtr<YzIString> heldGuid = ComPtr<YzIString>::Adopt(guid);
  LPCWSTR text = nullptr;
  ASSERT_EQ(heldGuid->GetBuffer(&text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{F736B07A-4A52-4F18-9839-9C45A722B788}");

  UnknownPtr json, migemo, none;
  ASSERT_EQ(getPlugin(("JsonUtilPlugin" + domain).c_str(), &core.core, json.Put()), S_OK);
  EXPECT_TRUE(json.As<YzIJsonUtil>());
  ASSERT_EQ(getPlugin(("MigemoSearchPlugin" + domain).c_str(), &core.core, migemo.Put()), S_OK);
  EXPECT_TRUE(migemo.As<YzIMigemoSearch>());
  EXPECT_NE(getPlugin(("NoSuchPlugin" + domain).c_str(), &core.core, none.Put()), S_OK);
  EXPECT_FALSE(none);
  first.Reset();
  second.Reset();
  json.Reset();
  migemo.Reset();
}

}  // namespace
