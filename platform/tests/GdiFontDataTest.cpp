// A DC's font file as the font-data call gives it: the whole file, one table, or a part, with
// the errors of a table the font lacks and an offset past its end.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gdi.h"
#include "platform/testing/GdiTesting.h"

namespace {

// Font table tags keep their first character in the lowest byte, so 0x656D616E is stored as 6E 61
// 6D 65, which spells "name".
constexpr DWORD kName = 0x656D616E, kCollection = 0x66637474, kNoSuchTable = 0x7A7A7A7A;

TEST(GdiFontData, TheDcsFontGivesItsFileAndItsTables) {
  tw::testing::ScopedTestFont font;
  std::ifstream in(tw::testing::TestFontPath(), std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 1000u);
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = 12;
  HFONT created = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, created);

  EXPECT_EQ(GetFontData(dc, 0, 0, nullptr, 0), DWORD(file.size()));
  unsigned char part[10] = {};
  ASSERT_EQ(GetFontData(dc, 0, 4, part, sizeof part), 10u);
  EXPECT_TRUE(std::equal(part, part + 10, file.begin() + 4));
  // Three bytes remain from this offset, so a request for ten copies three and returns that count
  // instead of an error.
  EXPECT_EQ(GetFontData(dc, 0, static_cast<DWORD>(file.size()) - 3, part, sizeof part), 3u) << "cut at the end";

  // A null buffer of length 0 asks for the table's size, which then sizes the vector for the real
  // read.
  const DWORD nameLength = GetFontData(dc, kName, 0, nullptr, 0);
  ASSERT_NE(nameLength, GDI_ERROR);
  std::vector<unsigned char> name(nameLength);
  ASSERT_EQ(GetFontData(dc, kName, 0, name.data(), nameLength), nameLength);
  // Font files are big-endian: the high byte comes first in both 16-bit fields.
  EXPECT_EQ(name[0] * 256 + name[1], 0) << "a naming table of format 0";
  EXPECT_GT(name[2] * 256 + name[3], 0) << "with records";

  struct Case {
    DWORD table, offset;
  };
  // Table 0 means the whole file, so the third case starts one byte past the file's end and the
  // fourth one byte past the naming table's.
  for (const Case c : {Case{kCollection, 0}, Case{kNoSuchTable, 0}, Case{0, static_cast<DWORD>(file.size()) + 1},
                       Case{kName, nameLength + 1}})
    EXPECT_EQ(GetFontData(dc, c.table, c.offset, part, sizeof part), GDI_ERROR) << std::hex << c.table;
  EXPECT_EQ(GetFontData(nullptr, 0, 0, nullptr, 0), GDI_ERROR);
  // The old font goes back first, so that the created one is no longer selected when it is
  // deleted.
  SelectObject(dc, old);
  DeleteObject(created);
  DeleteDC(dc);
}

// A letter's spacing adds up to its advance, and an ink-less space is all advance.
TEST(GdiFontData, EachCharactersSpacingAddsUpToItsAdvance) {
  tw::testing::ScopedTestFont font;
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  // A negative height asks for the em height, a positive one for the cell height.
  lf.lfHeight = -20;
  HFONT created = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, created);
  ABC spacing[3] = {};
  // Both ends of the range count: 0x20, 0x21 and 0x22 fill the three elements.
  ASSERT_TRUE(GetCharABCWidthsW(dc, u' ', u'"', spacing));
  INT advances[3] = {};
  ASSERT_TRUE(GetCharWidth32W(dc, u' ', u'"', advances));
  // abcB is unsigned; the cast keeps the sum signed when abcA or abcC is negative.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(spacing[i].abcA + static_cast<int>(spacing[i].abcB) + spacing[i].abcC, advances[i]) << i;
  EXPECT_EQ(spacing[0].abcB, 0u) << "a space has no ink";
  EXPECT_GT(spacing[1].abcB, 0u);
  EXPECT_GT(spacing[1].abcA, 0) << "'!' stands off the pen";
  // A range whose first character lies after its last is refused.
  EXPECT_FALSE(GetCharABCWidthsW(dc, u'b', u'a', spacing));
  SelectObject(dc, old);
  DeleteObject(created);
  DeleteDC(dc);
}

}  // namespace
