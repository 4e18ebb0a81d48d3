// The text calls drawing modules of their own rely on: a DC's world transform as it was set,
// its font's outline metrics with their names, the installed families and the kind of device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/testing/GdiTesting.h"

namespace {

// Exact float comparison is enough here, because the transforms under test hold small whole
// numbers that floats represent exactly.
bool Same(const XFORM& a, const XFORM& b) {
  return a.eM11 == b.eM11 && a.eM12 == b.eM12 && a.eM21 == b.eM21 && a.eM22 == b.eM22 && a.eDx == b.eDx && a.eDy == b.eDy;
}

// Follows one DC through both graphics modes. The order matters: a transform is accepted only in
// GM_ADVANCED, and the way back to GM_COMPATIBLE opens only once the transform is the identity
// again.
TEST(GdiTextExtras, AWorldTransformIsSetInTheAdvancedModeAndAnsweredAsSet) {
  HDC dc = CreateCompatibleDC(nullptr);
  const XFORM identity{1, 0, 0, 1, 0, 0}, scale{2, 0, 0, 3, 0, 0}, move{1, 0, 0, 1, 5, 7};
  XFORM now{};
  ASSERT_TRUE(GetWorldTransform(dc, &now));
  EXPECT_TRUE(Same(now, identity));
  EXPECT_EQ(GetGraphicsMode(dc), GM_COMPATIBLE);
  EXPECT_FALSE(SetWorldTransform(dc, &scale)) << "not in the compatible mode";

  EXPECT_EQ(SetGraphicsMode(dc, GM_ADVANCED), GM_COMPATIBLE);
  ASSERT_TRUE(SetWorldTransform(dc, &scale));
  ASSERT_TRUE(ModifyWorldTransform(dc, &move, MWT_RIGHTMULTIPLY));
  GetWorldTransform(dc, &now);
  EXPECT_TRUE(Same(now, XFORM{2, 0, 0, 3, 5, 7})) << "scaled, then moved";
  // Left multiplication puts the move before the current transform, so the offset is scaled too: x
  // is 5 * 2 + 5 = 15 and y is 7 * 3 + 7 = 28.
  ASSERT_TRUE(ModifyWorldTransform(dc, &move, MWT_LEFTMULTIPLY));
  GetWorldTransform(dc, &now);
  EXPECT_TRUE(Same(now, XFORM{2, 0, 0, 3, 15, 28})) << "moved first, then the transform";
  EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), 0) << "back only from the identity";
  ASSERT_TRUE(ModifyWorldTransform(dc, nullptr, MWT_IDENTITY));
  EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
  EXPECT_FALSE(GetWorldTransform(nullptr, &now));
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(dc);
}

TEST(GdiTextExtras, OutlineMetricsCarryTheStrikeOutAndTheNamesBehindThem) {
  tw::testing::ScopedTestFont font;
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = -20;
  HFONT created = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, created);
  // A null buffer asks for the size needed. It exceeds the structure because the name strings
  // follow it in the same block.
  const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
  ASSERT_GT(size, sizeof(OUTLINETEXTMETRICW));
  std::vector<unsigned char> bytes(size);
  auto* o = reinterpret_cast<OUTLINETEXTMETRICW*>(bytes.data());
  ASSERT_EQ(GetOutlineTextMetricsW(dc, size, o), size);
  EXPECT_EQ(o->otmSize, size);
  EXPECT_EQ(o->otmEMSquare, 2048u);
  EXPECT_GT(o->otmsStrikeoutPosition, 3);
  EXPECT_LT(o->otmsStrikeoutPosition, o->otmTextMetrics.tmAscent);
  EXPECT_GE(o->otmsStrikeoutSize, 1u);
  // The otmp fields are typed as pointers but hold byte offsets from the start of the block, so
  // each must be added to the buffer's address before reading.
  const auto name = [&](LPSTR offset) {
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data() + reinterpret_cast<std::uintptr_t>(offset)));
  };
  EXPECT_EQ(name(o->otmpFamilyName), u"DejaVu Sans");
  EXPECT_EQ(name(o->otmpStyleName), u"Book");
  OUTLINETEXTMETRICW alone{};
  EXPECT_EQ(GetOutlineTextMetricsW(dc, sizeof alone, &alone), sizeof alone) << "room for the metrics only";
  EXPECT_EQ(alone.otmpFamilyName, nullptr);
  // Eight bytes cannot hold even the bare structure, so the answer is 0 rather than a partial
  // fill.
  EXPECT_EQ(GetOutlineTextMetricsW(dc, 8, &alone), 0u);
  SelectObject(dc, old);
  DeleteObject(created);
  DeleteDC(dc);
}

// Font enumeration callback; data carries the address of the vector to fill. It returns 0 at the
// hundredth name to stop a runaway enumeration, and 1 before that. The enumeration answers with
// the last callback value, so a result of 1 also shows that the limit was not reached.
int Collect(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<std::vector<std::u16string>*>(data);
  const auto* full = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
  if (type == TRUETYPE_FONTTYPE && (metrics->tmPitchAndFamily & TMPF_TRUETYPE)) seen->push_back(full->elfLogFont.lfFaceName);
  return seen->size() < 100 ? 1 : 0;
}

TEST(GdiTextExtras, TheFamiliesAreEnumeratedOnceEachOrTheStylesOfOne) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::u16string> families;
  EXPECT_EQ(EnumFontFamiliesExW(dc, &all, &Collect, reinterpret_cast<LPARAM>(&families), 0), 1);
  ASSERT_FALSE(families.empty());
  EXPECT_NE(std::find(families.begin(), families.end(), u"DejaVu Sans"), families.end());
  for (const std::u16string& family : families) EXPECT_EQ(std::count(families.begin(), families.end(), family), 1);

  LOGFONTW one{};
  one.lfCharSet = DEFAULT_CHARSET;
  // The zeroed structure supplies the terminator after these 11 characters. The lower-case
  // spelling checks that the family is matched regardless of case, while the callback still
  // receives the installed spelling.
  std::copy_n(u"dejavu sans", 11, one.lfFaceName);
  std::vector<std::u16string> styles;
  EnumFontFamiliesExW(dc, &one, &Collect, reinterpret_cast<LPARAM>(&styles), 0);
  EXPECT_GT(styles.size(), 1u) << "its regular, bold and slanted styles";
  for (const std::u16string& family : styles) EXPECT_EQ(family, u"DejaVu Sans");
  EXPECT_EQ(EnumFontFamiliesExW(dc, &all, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM) { return 0; }, 0, 0), 0)
      << "a callback's 0 stops the enumeration and is the answer";
  DeleteDC(dc);
}

}  // namespace
