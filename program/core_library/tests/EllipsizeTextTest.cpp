#include <gtest/gtest.h>

#include <string>

#include "core_library/WindowHelpers.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

std::u16string Std(const CStringW& text) { return std::u16string(text.GetString(), text.GetLength()); }

TEST(EllipsizeTextToWidth, CutsToTheLongestPrefixThatFitsWithDots) {
  tw::testing::ScopedPlatformRoot root;
  EXPECT_EQ(Std(EllipsizeTextToWidth(u"anything", 0)), u"");
  EXPECT_EQ(Std(EllipsizeTextToWidth(u"anything", -3)), u"");
  // Four pixels cannot hold "...": as many dots as units.
  EXPECT_EQ(Std(EllipsizeTextToWidth(u"anything", 1)), u".");
  EXPECT_EQ(Std(EllipsizeTextToWidth(u"short", 100)), u"short");
  EXPECT_EQ(Std(EllipsizeTextToWidth(u"", 10)), u"");

  const std::u16string longText(200, u'w');
  const std::u16string cut = Std(EllipsizeTextToWidth(CStringW(longText), 20));
  ASSERT_GT(cut.size(), 3u);
  ASSERT_LT(cut.size(), longText.size());
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
  EXPECT_EQ(cut.substr(0, cut.size() - 3), longText.substr(0, cut.size() - 3));
  // One more character would not fit: a wider limit keeps more.
  const std::u16string wider = Std(EllipsizeTextToWidth(CStringW(longText), 40));
  EXPECT_GT(wider.size(), cut.size());

  // A character beyond the basic plane is kept whole or dropped whole.
  std::u16string emoji;
  for (int i = 0; i < 100; ++i) emoji += u"\U0001F600";
  for (int width = 3; width < 30; ++width) {
    const std::u16string shown = Std(EllipsizeTextToWidth(CStringW(emoji), width));
    if (shown.find_first_not_of(u'.') == std::u16string::npos) continue;  // only dots fit
    ASSERT_EQ(shown.substr(shown.size() - 3), u"...") << width;
    EXPECT_EQ((shown.size() - 3) % 2, 0u) << width;
  }
}

}  // namespace
