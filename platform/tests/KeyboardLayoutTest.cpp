/*
 * Checks the keyboard layout in both directions: from virtual key through scan code to the key's
 * displayed name, and from a character to the key and shift state that type it. The name checks go
 * through one helper that builds the request, while the buffer edge cases call GetKeyNameTextW
 * directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/user.h"

namespace {

std::u16string NameOfKey(UINT key, bool extended) {
  // Builds a key message's lParam: scan code in bits 16 to 23, repeat count 1 below. 'A' has scan
  // code 0x1E, giving 0x1E0001.
  LONG request = static_cast<LONG>((MapVirtualKeyExW(key, MAPVK_VK_TO_VSC, GetKeyboardLayout(0)) << 16) | 1);
  if (extended) request |= 1L << 24;
  WCHAR name[50] = {};
  const int length = GetKeyNameTextW(request, name, 50);
  // The returned length leaves out the terminator.
  EXPECT_EQ(length, static_cast<int>(std::u16string(name).size()));
  return name;
}

TEST(KeyboardLayout, TheUsLayoutNamesItsKeysByScanCode) {
  const struct {
    UINT key;
    bool extended;
    const char16_t* name;
  } cases[] = {
      {'A', false, u"A"},       {'7', false, u"7"},          {0x1B, false, u"Esc"},      {0x08, false, u"Backspace"},
      {0x20, false, u"Space"},  {0x70, false, u"F1"},        {0x7B, false, u"F12"},      {0x87, false, u"F24"},
      {0xBA, false, u";"},      {0xDE, false, u"'"},         {0x10, false, u"Shift"},    {0xA1, false, u"Right Shift"},
      // The same scan codes are number-pad keys without the extended-key flag.
      {0x2E, true, u"Delete"},  {0x2E, false, u"Num Del"},   {0x24, true, u"Home"},      {0x24, false, u"Num 7"},
      {0x26, true, u"Up"},      {0x21, true, u"Page Up"},    {0x0D, true, u"Num Enter"}, {0x0D, false, u"Enter"},
      {0x6A, false, u"Num *"},  {0x5B, true, u"Left Windows"},
  };
  for (const auto& c : cases) EXPECT_EQ(NameOfKey(c.key, c.extended), c.name) << c.key;
  EXPECT_EQ(MapVirtualKeyExW(0xFF, MAPVK_VK_TO_VSC, GetKeyboardLayout(0)), 0u);
  EXPECT_EQ(MapVirtualKeyExW('A', 1, GetKeyboardLayout(0)), 0u);  // other translations are not offered

  WCHAR shortBuffer[4] = {};
  // "Num Enter" in four units leaves three characters and the terminator.
  EXPECT_EQ(GetKeyNameTextW(0x1C0001 | (1 << 24), shortBuffer, 4), 3);  // cut to fit
  EXPECT_EQ(std::u16string(shortBuffer), u"Num");
  WCHAR none[8] = {u'x'};
  // Scan code 0 has no name, so the result is empty and the old 'x' must be overwritten.
  EXPECT_EQ(GetKeyNameTextW(0, none, 8), 0);
  EXPECT_EQ(none[0], 0);
  EXPECT_EQ(GetKeyNameTextW(0x1E0001, nullptr, 8), 0);
}

}  // namespace

namespace {

TEST(KeyboardLayout, CharactersMapToTheKeyAndShiftStateThatTypeThem) {
  const struct {
    char16_t character;
    // Low byte is the virtual key, high byte the shift state: '!' is 0x131, Shift (1) with '1'
    // (0x31). -1 means no key types it.
    SHORT key;
  } cases[] = {{u'a', 'A'}, {u'A', 0x100 | 'A'}, {u'7', '7'}, {u'=', 0xBB}, {u'+', 0x1BB}, {u'-', 0xBD},
               {u' ', 0x20},  {u'!', 0x131},       {u'/', 0xBF}, {u'?', 0x1BF}, {u'\x65E5', -1}};
  for (const auto& c : cases) EXPECT_EQ(VkKeyScanW(c.character), c.key) << int(c.character);
}

}  // namespace
