// The page's keyboard: the engine window's key and character messages as chromium's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageInput.h"

namespace engine_standin {
namespace {

TEST(PageInput, KeysCarryTheirWindowsCodeAndTheNamesChromiumActsOn) {
  struct Case {
    bool down;
    int32_t key;
    int32_t modifiers;
    const char* type;
    const char* name;
    const char* code;
  };
  for (const Case& c : std::vector<Case>{{true, 0x22, 0, "rawKeyDown", "PageDown", "PageDown"},
                                         {false, 0x23, 0, "keyUp", "End", "End"},
                                         {true, 0x0D, 0, "rawKeyDown", "Enter", "Enter"},
                                         {true, 'A', kControlModifier, "rawKeyDown", "a", "KeyA"},
                                         {true, 'V', kControlModifier | kShiftModifier, "rawKeyDown", "V", "KeyV"},
                                         {true, '7', 0, "rawKeyDown", "7", "Digit7"},
                                         {true, 0x70, 0, "rawKeyDown", "", ""}}) {
    const Json::Value event = KeyEvent(c.down, c.key, c.modifiers);
    EXPECT_EQ(event["type"].asString(), c.type) << c.key;
    EXPECT_EQ(event["windowsVirtualKeyCode"].asInt(), c.key);
    EXPECT_EQ(event["modifiers"].asInt(), c.modifiers);
    EXPECT_EQ(event.get("key", "").asString(), c.name) << c.key;
    EXPECT_EQ(event.get("code", "").asString(), c.code) << c.key;
  }
}

TEST(PageInput, CharactersComeOnceEachWithPairsJoinedAndControlCharactersLeftToTheirKeys) {
  PageCharacters characters;
  std::string typed;
  for (char16_t unit : std::u16string(u"a\u00e9\u65e5\U0001F600\r\x01\x08\x7f\x8b" u"b")) {
    if (auto event = characters.OnCharacter(unit, 0)) {
      EXPECT_EQ(event->get("type", "").asString(), "char");
      EXPECT_EQ((*event)["text"], (*event)["unmodifiedText"]);
      typed += (*event)["text"].asString() + "|";
    }
  }
  EXPECT_EQ(typed, "a|\u00e9|\u65e5|\U0001F600|\r|b|");
  // A second half without its first is dropped, and the next character still comes.
  EXPECT_FALSE(characters.OnCharacter(0xDE00, 0));
  EXPECT_EQ(characters.OnCharacter(u'c', kShiftModifier)->get("modifiers", 0).asInt(), kShiftModifier);
}

}  // namespace
}  // namespace engine_standin
