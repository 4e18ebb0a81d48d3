/*
 * Checks that the JSON texts handed over by the cabinet page are read into settings, orders and
 * moves, and that unusable ones give no value or an empty one.
 */
#include <gtest/gtest.h>

#include "CabinetPageArguments.h"

namespace cabinet {
namespace {

TEST(CabinetPageArguments, ThePagesJsonTextsReadAsTheyWereMeantOrNotAtAll) {
  EXPECT_EQ(ReadCheckStatus(u"{\"show-bar\":true,\"startup-cabinet\":false}"), (CheckStatus{true, false}));
  // The text "true" counts as true and "yes" as false, whatever the order of the members.
  EXPECT_EQ(ReadCheckStatus(u"{\"startup-cabinet\":\"true\",\"show-bar\":\"yes\"}"), (CheckStatus{false, true}));
  EXPECT_EQ(ReadCheckStatus(u"not json"), std::nullopt);

  // Five elements give four ids.
  EXPECT_EQ(ReadTopSitesOrder(u"[{\"id\":\"a.example\"},{\"id\":\"b\\u0027.example\"},3,{\"x\":\"y\"},{\"id\":\"\\u2028\\\"\\\\/\"}]"),
            (std::vector<std::u16string>{u"a.example", u"b'.example", u"", u"\u2028\"\\/"}));
  EXPECT_EQ(ReadTopSitesOrder(u"{\"id\":\"an object\"}"), std::nullopt);
  EXPECT_EQ(ReadTopSitesOrder(u"[]"), std::vector<std::u16string>{});

  EXPECT_EQ(ReadSiteMove(u"{\"source\":\"topSites\",\"id\":\"q.example','id':'x\"}"),
            (SiteMove{u"topSites", u"q.example','id':'x"}));
  EXPECT_EQ(ReadSiteMove(u"[\"topSites\"]"), SiteMove{});
}

}  // namespace
}  // namespace cabinet
