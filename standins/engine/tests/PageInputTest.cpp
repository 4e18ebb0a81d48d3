// The page's keyboard: the engine window's key and character messages as chromium's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageInput.h"

namespace engine_standin {
namespace {

// The down flag chooses between "rawKeyDown" and "keyUp". A key event carries no text here;
// characters are made separately by PageCharacters, as the next tests show.
TEST(PageInput, KeysCarryTheirWindowsCodeAndTheNamesChromiumActsOn) {
  struct Case {
    bool down;
    int32_t key;
    int32_t modifiers;
    const char* type;
    const char* name;
    const char* code;
  };
  // Shift decides the case of the name but not the code: Control with A is named "a", Control and
  // Shift with V is "V", and the codes are "KeyA" and "KeyV". The last row is a key without a
  // name, whose event must still carry its number.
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
    // The default lets a missing member pass as an empty name.
    EXPECT_EQ(event.get("key", "").asString(), c.name) << c.key;
    EXPECT_EQ(event.get("code", "").asString(), c.code) << c.key;
  }
}

TEST(PageInput, CharactersComeOnceEachWithPairsJoinedAndControlCharactersLeftToTheirKeys) {
  // One object takes the whole sequence, because it holds the first half of a surrogate pair until
  // the second arrives.
  PageCharacters characters;
  std::string keyed, committed;
  // Walks UTF-16 units, so the emoji comes as 0xD83D and then 0xDE00. The literal is split before
  // the last b because a hex escape takes every hex digit after it and would swallow that letter.
  // Of the 11 units, six give an event; the pair's first half and four control characters give
  // none, while \r does.
  for (char16_t unit : std::u16string(u"a\u00e9\u65e5\U0001F600\r\x01\x08\x7f\x8b" u"b")) {
    auto character = characters.OnCharacter(unit, 0);
    if (!character) continue;
    if (character->committed) {
      committed += character->params["text"].asString() + "|";
      continue;
    }
    EXPECT_EQ(character->params.get("type", "").asString(), "char");
    EXPECT_EQ(character->params["text"], character->params["unmodifiedText"]);
    keyed += character->params["text"].asString() + "|";
  }
  // ASCII is typed as its key's character; the rest is committed text, as an input method gives it.
  EXPECT_EQ(keyed, "a|\r|b|");
  EXPECT_EQ(committed, "\u00e9|\u65e5|\U0001F600|");
  // A second half without its first is dropped, and the next character still comes.
  EXPECT_FALSE(characters.OnCharacter(0xDE00, 0));
  // The stray half must leave no state behind; the modifiers passed in come out in the event.
  EXPECT_EQ(characters.OnCharacter(u'c', kShiftModifier)->params.get("modifiers", 0).asInt(), kShiftModifier);
}

TEST(PageInput, ACharacterWithoutAKeyAndAComposedOneAreCommittedText) {
  PageCharacters characters;
  // The last key down decides how the next character is sent: after kPacketKey even an ASCII x is
  // committed text, and after a real X key the same x is a key's character again.
  characters.OnKeyDown(kPacketKey);
  auto packet = characters.OnCharacter(u'x', 0);
  ASSERT_TRUE(packet);
  EXPECT_TRUE(packet->committed);
  EXPECT_EQ(packet->params["text"].asString(), "x");
  characters.OnKeyDown('X');
  EXPECT_FALSE(characters.OnCharacter(u'x', 0)->committed);
  // Composed characters are committed even when they are ASCII, whatever key came before.
  auto composed = characters.OnComposedCharacter(u'k');
  ASSERT_TRUE(composed);
  EXPECT_TRUE(composed->committed);
  EXPECT_FALSE(characters.OnComposedCharacter(0xD83D));  // half a pair waits for the other
  EXPECT_EQ(characters.OnComposedCharacter(0xDE00)->params["text"].asString(), "\U0001F600");
}

TEST(PageInput, AKeyTheCoreTookTakesItsCharacterWithItAndNothingElse) {
  constexpr uint32_t kKeyDown = 0x100, kKeyUp = 0x101, kChar = 0x102, kSysKeyDown = 0x104, kSysChar = 0x106;
  // One object runs through all the steps, so each result depends on those before it.
  CoreKeys keys;
  int asked = 0;
  // Makes the question handed to Offer. The count is captured by reference so that all questions
  // add to it, and the answer by value because the parameter is gone once the lambda returns.
  const auto core = [&](bool takes) { return [&asked, takes] { ++asked; return takes; }; };
  struct Step {
    uint32_t message;
    bool coreTakes;
    bool pageMisses;
    int asked;  // the core's questions so far
  };
  // When the core takes a key down, the next character is withheld without a question: the second
  // step leaves the count at 1 and the page still misses it. That covers one character only, so
  // the last kSysChar is asked about again and raises the count to 7.
  for (const Step& step : std::vector<Step>{{kKeyDown, true, true, 1},     // a chord's key
                                            {kChar, false, true, 1},       // its character, not asked about
                                            {kKeyUp, false, false, 2},
                                            {kKeyDown, false, false, 3},   // a key the page has
                                            {kChar, false, false, 4},
                                            {kChar, true, true, 5},        // a character the core wants
                                            {kSysKeyDown, true, true, 6},  // Alt with a key
                                            {kSysChar, false, true, 6},
                                            {kSysChar, false, false, 7}}) {
    EXPECT_EQ(keys.Offer(step.message, core(step.coreTakes)), step.pageMisses) << std::hex << step.message << " " << step.asked;
    EXPECT_EQ(asked, step.asked);
  }
}

}  // namespace
}  // namespace engine_standin
