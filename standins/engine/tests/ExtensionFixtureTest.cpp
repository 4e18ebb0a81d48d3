// The extension fixture of the stand-in: what a test's file gives the core, and no fixture for
// a file that is no fixture.
#include <gtest/gtest.h>

#include "ExtensionFixture.h"

namespace {

TEST(ExtensionFixture, ATestsFileGivesTheRecordsWithASquareIconOfTheirColour) {
  const auto fixture = engine_standin::ParseExtensionFixture(
      R"({"log":"/x/actions.log","extensions":[{"id":"abc","name":"Name","homepage-url":"http://h/","context":{"7":"Seven"},)"
      R"("colour":"3366CC"},{"id":"def","browser-action":false}]})");
  // A missing result stops the test here, because the lines below dereference it.
  ASSERT_TRUE(fixture);
  EXPECT_EQ(fixture->log, "/x/actions.log");
  ASSERT_EQ(fixture->extensions.size(), 2u);
  const auto& first = fixture->extensions[0];
  EXPECT_EQ(first.id, "abc");
  EXPECT_EQ(first.name, u"Name");
  // The first entry leaves out "browser-action" and still counts as one; the second sets it to
  // false.
  EXPECT_TRUE(first.is_browser_action && first.visible);
  EXPECT_EQ(first.homepage_url, "http://h/");
  ASSERT_EQ(first.context_items.size(), 1u);
  // JSON keys are strings, so "7" has to come back as the integer 7.
  EXPECT_EQ(first.context_items[0], std::make_pair(7, std::u16string(u"Seven")));
  ASSERT_EQ(first.icon_pixels.size(), 25u * 25u * 4u);
  // The bytes lie blue first: of 3366CC, byte 0 is the blue CC and byte 2 the red 33.
  EXPECT_EQ(first.icon_pixels[0], 0xCC);
  EXPECT_EQ(first.icon_pixels[2], 0x33);
  EXPECT_FALSE(fixture->extensions[1].is_browser_action);
  // Well-formed JSON of the wrong shape, such as a top-level array or an object under
  // "extensions", is refused like broken text.
  for (const char* bad : {"", "[]", "{\"extensions\":{}}", "{not json"})
    EXPECT_FALSE(engine_standin::ParseExtensionFixture(bad)) << bad;
}

TEST(ExtensionFixture, AnActionIsLoggedWithItsKindIdAndCommand) {
  engine_protocol::ExtensionActionCommand command;
  command.action = "ContextAction";
  command.extension_id = "abc";
  command.command_id = 7;
  // The line carries no trailing line break.
  EXPECT_EQ(engine_standin::ExtensionActionLine(command), "ExecuteExtensionAction ContextAction abc 7");
}

}  // namespace
