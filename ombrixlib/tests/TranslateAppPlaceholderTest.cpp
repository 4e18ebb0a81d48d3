/*
 * Checks that the word for "{app}" comes from the current language of TranslatorService. The test
 * adds a text to language 1036, makes that language current, reads the word and then undoes both
 * steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzITranslatorService.h"
#include "ombrixlib/ProductPlaceholders.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

TEST(TranslateAppPlaceholderTest, FollowsTheCurrentLanguageOfTranslatorService) {
  tw::testing::ScriptedBoxes boxes;
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  ASSERT_TRUE(translator);
  // A language without a word for it leaves the placeholder as it is.
  EXPECT_EQ(std::u16string(TranslateAppPlaceholder()), u"{app}");

  StringPtr current;
  ASSERT_EQ(translator->GetCurrentLanguage(current.Put()), S_OK);
  LPCWSTR previous = nullptr;
  // The text at previous belongs to current, which therefore stays in scope until the language is
  // switched back.
  ASSERT_EQ(current->GetBuffer(&previous), S_OK);
  ASSERT_TRUE(SUCCEEDED(translator->LoadLanguage(u"1036")));
  ComPtr<YzILanguageTable> french;
  ASSERT_EQ(translator->GetLanguage(u"1036", french.Put()), S_OK);
  french->SetText(u"{app}", u"Tarnwick FR");
  ASSERT_EQ(translator->SetCurrentLanguage(u"1036"), S_OK);

  EXPECT_EQ(std::u16string(TranslateAppPlaceholder()), u"Tarnwick FR");
  ATL::CStringW expanded = ExpandProductPlaceholders(TranslateAppPlaceholder());
  EXPECT_EQ(std::u16string(expanded.GetString()), u"Tarnwick FR");

  // The earlier language is made current before 1036 is unloaded, so the service is not left on a
  // language that is gone.
  translator->SetCurrentLanguage(previous);
  translator->UnloadLanguage(u"1036");
  EXPECT_EQ(std::u16string(TranslateAppPlaceholder()), u"{app}");
}

}  // namespace
