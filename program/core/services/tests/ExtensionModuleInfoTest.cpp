#include <gtest/gtest.h>

#include <fstream>

#include "ExtensionModuleInfo.h"
#include "ServiceTestSupport.h"
#include "TranslatorService.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// The description is read through XmlService; without it the object is empty, though the file
// and TranslatorService are there.
TEST(ExtensionModuleInfo, WithoutXmlServiceTheDescriptionIsEmpty) {
  tw::testing::ScopedPlatformRoot root;
  tw::testing::ScopedTempDir dir;
  const std::string path = dir.path() + "/ext.fm";
  std::ofstream(path) << "<fm><type>theme</type><module><name>a</name></module></fm>";
  TestServiceCore core;
  core.Add("TranslatorService", TranslatorService::Create().Detach()->AsService());
  ComPtr<ExtensionModuleInfo> info = ExtensionModuleInfo::Create(tw::Utf8ToUtf16(path).c_str());
  ASSERT_TRUE(info);
  StringPtr value;
  EXPECT_EQ(info->GetValue(u"type", value.Put()), E_INVALIDARG);
  ASSERT_EQ(info->GetValue(u"module", value.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(value.Get(), u""), u"{}");
}

}  // namespace
