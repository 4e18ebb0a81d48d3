#include "ombrixlib/ProductPlaceholders.h"

#include <gtest/gtest.h>

#include <string>

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

std::u16string Expand(const char16_t* text) {
  ATL::CStringW expanded = ExpandProductPlaceholders(text);
  return std::u16string(expanded.GetString(), size_t(expanded.GetLength()));
}

// The values are read once, at the first expansion after the platform root was set: set them before it.
TEST(ProductPlaceholdersTest, ReplacesEachPlaceholderWithItsValueFromPropertyService) {
  tw::testing::ScriptedBoxes boxes;  // the build's Core.yx is not beside the test program
  PropertyServicePtr properties = ServiceByName<YzIPropertyService>("PropertyService");
  ASSERT_TRUE(properties);
  properties->SetValue(u"app.product.name", u"Brand {appdisp}");
  properties->SetValue(u"app.locale.displayname", u"Brand Display");
  properties->SetValue(u"app.product.companyname", u"Maker");
  // No "app.product.version": it becomes the empty text.
  struct Case {
    const char16_t* text;
    const char16_t* expanded;
  } cases[] = {
      // "{app}" goes first, so a "{appdisp}" in the product name is expanded as well.
      {u"{app} {version}", u"Brand Brand Display "},
      {u"{appdisp}", u"Brand Display"},
      {u"{company}: {app}{app}", u"Maker: Brand Brand DisplayBrand Brand Display"},
      {u"{APP} {app", u"{APP} {app"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.expanded);
  // Read once: later changes are not seen.
  properties->SetValue(u"app.product.version", u"9");
  EXPECT_EQ(Expand(u"{version}"), u"");
  EXPECT_EQ(Expand(nullptr), u"");
}

}  // namespace
