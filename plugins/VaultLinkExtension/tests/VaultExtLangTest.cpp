// The account plug-in's language table as the module carries it: its 104 keys with their
// Japanese texts (a "\n" pair as a line break), the message boxes' captions taken from it, and
// the languages the module lists.
#include <gtest/gtest.h>

#include "account/VaultExtLang.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

TEST(VaultExtLang, TheJapaneseTableHoldsEveryKeyAndFillsTheMessageBoxCaptions) {
  tw::testing::ScopedPlatformRoot root;
  ASSERT_EQ(VaultExtLangKeys().size(), 104u);
  TVaultExtLangEx* lang = TVaultExtLangFactory::GetLang(1041, nullptr);
  ASSERT_TRUE(lang);
  EXPECT_EQ(lang->LangId(), 1041);
  for (const char16_t* key : VaultExtLangKeys()) EXPECT_FALSE((*lang)[key].empty()) << tw::Utf16ToUtf8(key);
  EXPECT_EQ((*lang)[u"SIZE_OVER_MESSAGE"], u"保存できるファイルサイズは 5MB までです");
  EXPECT_EQ((*lang)[u"ACC_DLG_AUTH_FAILED"], u"%s の認証に失敗しました。");
  const std::u16string query = (*lang)[u"QUERY_SERVICE_ON"];
  EXPECT_NE(query.find(u"\r\n有効にしますか？"), std::u16string::npos) << tw::Utf16ToUtf8(query);
  EXPECT_EQ(lang->MsgDlgLang().GetCaptions(mtWarning), u"警告");
  EXPECT_EQ(lang->MsgDlgLang().GetButtons(mbYesToAll), u"すべてはい(&A)");
  EXPECT_EQ(TVaultExtLangFactory::GetLang(1041, nullptr), lang) << "one table per language";
  EXPECT_TRUE(GetSupportedLangInfoList().HasLangInfo(2052));
}

}  // namespace
