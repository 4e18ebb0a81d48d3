#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/com/object.h"
#include "recovery/RecoveryManLang.h"

namespace {

// The core's translator knows the dialog's caption only.
class CaptionTranslator final : public tw::UncountedComObject<IExternalTranslator> {
 public:
  STDMETHODIMP_(std::u16string) Translate(const std::u16string& text) override {
    return text == u"データの復元" ? u"Data recovery" : text;
  }
};

TEST(RecoveryManLang, TheModulesOneTableIsTheJapaneseOneThroughTheCoresTranslator) {
  // The factory keeps the first table of a language for the module's life, whichever test made
  // it: the translated one is loaded here on its own, as the factory loads it.
  TRecoveryManLangEx* kept = TRecoveryManLangFactory::GetLang(1041, nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(TRecoveryManLangFactory::GetLang(1041, nullptr), kept);
  CaptionTranslator translator;
  auto table = std::make_unique<TRecoveryManLangEx>();
  table->Init(TRecoveryManLangConfig::GetResourcePrefix(), TRecoveryManLangConfig::GetLangFileDir(), &translator, 1041);
  TRecoveryManLangEx* lang = table.get();
  EXPECT_EQ(lang->GetRECOVERY_DIALOG_CAPTION(), u"Data recovery");
  EXPECT_EQ(lang->GetRECOVERY_DIALOG_TAB_COMBO_ITEM_FMT_LATEST(), u"%DATETIME% のタブ(最新)");
  EXPECT_EQ(lang->GetBOOKMARK_BOOKMARKBAR(), u"ブックマークバー");
  EXPECT_EQ(lang->GetBOOKMARK_ITEM_COUNT_HINT(), u"%d 個の項目");
  EXPECT_EQ(lang->MsgDlgLang().GetButtons(mbYes), u"はい(&Y)");
  EXPECT_EQ(lang->MsgDlgLang().GetCaptions(mtConfirmation), u"確認");
}

TEST(RecoveryManLang, TheModuleDeclaresItsThreeLanguages) {
  const TLangInfoList& languages = GetSupportedLangInfoList();
  ASSERT_EQ(languages.Count(), 3);
  EXPECT_EQ(languages.GetLocalLangNames(1), u"日本語");
  EXPECT_EQ(languages.GetLangCodeFromId(2052), u"zh-cn");
}

}  // namespace
