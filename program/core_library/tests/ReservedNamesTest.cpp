// The names kept out of the public DNS, and the build's own site on one of them.
#include <gtest/gtest.h>

#include <string>

#include "core_library/Contract.h"
#include "core_library/ReservedNames.h"
#include "platform/utf16.h"

namespace {

// A reserved name has to be the whole last label: "notexample" merely ends in the same letters,
// and in "example.com" the last label is "com". Letter case and a closing dot make no difference.
TEST(ReservedNames, TheDocumentationAndTestingNamesAndEverythingBelowThemAreReserved) {
  const struct {
    const char16_t* host;
    bool reserved;
  } cases[] = {
      {u"example", true},         {u"www.tarnwick.example", true}, {u"WWW.Shop.EXAMPLE.", true},
      {u"a.invalid", true},       {u"site.test", true},            {u"localhost", true},
      {u"api.localhost", true},   {u"example.com", false},         {u"notexample", false},
      {u"test.org", false},       {u"mytest", false},              {u"127.0.0.1", false},
      {u"", false},               {u"localhost.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReservedHostName(c.host), c.reserved) << tw::Utf16ToUtf8(c.host);
}

TEST(ReservedNames, OnlyTheBuildsOwnSiteIsLeftOutWhileItCannotBeReached) {
  const std::u16string domain = tw::Utf8ToUtf16(kContractDomain);
  // The expected answers are worked out from the build's own domain, so the test holds whether or
  // not that domain is a reserved name.
  const bool reachable = !IsReservedHostName(domain);
  EXPECT_EQ(IsVendorSiteReachable(), reachable);
  const struct {
    std::u16string address;
    bool vendors;
  } cases[] = {
      {u"https://www." + domain, true},
      {u"https://www." + domain + u"/relocate.php?id=006111&lang=1041", true},
      {u"http://" + domain + u":8080/", true},
      // The user's own pages, a test's loopback server among them, are never in question.
      {u"http://localhost:8000/home", false},
      {u"http://127.0.0.1:39999/start", false},
      {u"https://other" + domain + u"/", false},
      {u"about:blank", false},
      {u"", false},
  };
  // If the domain is reachable, each row expects false. The row with "other" directly before the
  // domain has no dot between them, so it names a different host and not a subdomain.
  for (const auto& c : cases)
    EXPECT_EQ(IsUnreachableVendorAddress(c.address), c.vendors && !reachable) << tw::Utf16ToUtf8(c.address);
}

}  // namespace
