// The texts the bookmark bar pastes into its widget commands come back out of EventService's
// argument reader as they went in, and the menu ids and command formats are made as the bar's
// menus and the popup system expect them.
#include <gtest/gtest.h>

#include <string>

#include "BarMenus.h"
#include "BarSupport.h"
#include "EventService.h"
#include "core_library/StringEncoding.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace {

using bookmark_bar::Format;

std::u16string ReadBack(const std::u16string& command, const char16_t* key) {
  auto parameters = YziStringDictionary::Create();
  EXPECT_EQ(ParseEventSpec(command, parameters.Get()), u"BookmarkBar.OpenLink");
  return bookmark_bar::Text(parameters.Get(), key);
}

TEST(BarCommandText, PastedAddressesAndSettingsComeBackExactlyAndAddNoMembers) {
  const std::u16string texts[] = {
      u"https://plain.example/a?b=c&d=e",
      u"https://q.example/?a='b'",
      u"https://q.example/?a=\"b\"",
      u"C:\\path\\to\\file.html",
      u"https://q.example/','new-tab':'true','item-id':'{X}",
      u"https://q.example/\\'",
      u"line\r\nbreak\ttab",
      u"https://例え.example/ページ",
      u"braces {'a':'b'} and (parentheses)",
      u"",
  };
  for (const std::u16string& text : texts) {
    const std::u16string command = Format(u"BookmarkBar.OpenLink({'uri':'%s','individual':'%s'})",
                                          {CommandValue(text), CommandValue(u"plugin:'x'")});
    EXPECT_EQ(ReadBack(command, u"uri"), text) << tw::Utf16ToUtf8(command);
    EXPECT_EQ(ReadBack(command, u"individual"), u"plugin:'x'");
    EXPECT_EQ(ReadBack(command, u"new-tab"), u"");
    EXPECT_EQ(ReadBack(command, u"item-id"), u"");
  }
}

TEST(BarCommandText, MenuIdsAndFormatsFollowTheirItems) {
  EXPECT_EQ(bookmark_bar::MakeBarMenuId(u"{A}", true), u"Bookmarkbar-lmenu-{A}");
  EXPECT_EQ(bookmark_bar::MakeBarMenuId(u"{A}", false), u"Bookmarkbar-rmenu-{A}");
  EXPECT_EQ(std::u16string(bookmark_bar::kLeftMenuPrefix).size(), 18u);
  EXPECT_EQ(Format(u"next-delay:%s:", {u"{F}"}) + bookmark_bar::Decimal(25), u"next-delay:{F}:25");
  EXPECT_EQ(Format(u"a%sb%sc", {u"1"}), u"a1bc") << "a missing text leaves its place empty";
}

}  // namespace
