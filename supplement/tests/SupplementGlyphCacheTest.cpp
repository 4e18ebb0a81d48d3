// The renderer's cache of faces, sizes and rendered glyphs: bounded at each level, trimmed to
// what was used last, and an emptied size gives its slot pages back.
#include <gtest/gtest.h>

#include <memory>

#include "GlyphCache.h"

namespace {

using supplement::CachedBitmap;
using supplement::FaceCache;
using supplement::FaceEntry;
using supplement::SizeEntry;

struct CountedBitmap final : CachedBitmap {
  explicit CountedBitmap(int* alive) : alive_(alive) { ++*alive_; }
  ~CountedBitmap() override { --*alive_; }
  int* alive_;
};

TEST(SupplementGlyphCache, TheGlyphPastTheBoundKeepsTheMostRecentlyUsedOnes) {
  SizeEntry size(12, 400, false);
  int alive = 0;
  for (std::uint32_t c = 0; c < 4095; ++c)
    ASSERT_NE(size.Store(c, c + 1, 7, std::make_unique<CountedBitmap>(&alive), false), nullptr);
  for (std::uint32_t c = 0; c < 100; ++c) ASSERT_NE(size.ByCharacter(c), nullptr);
  EXPECT_EQ(size.glyphCount(), 4095u);
  ASSERT_NE(size.Store(50000, 50000, 7, std::make_unique<CountedBitmap>(&alive), false), nullptr);
  EXPECT_EQ(size.glyphCount(), 1025u) << "1024 kept and the new one";
  EXPECT_EQ(alive, 1025);
  struct Case {
    std::uint32_t character;
    bool kept;
  };
  for (const Case c : {Case{0, true}, Case{99, true}, Case{100, false}, Case{3170, false}, Case{3171, true},
                       Case{4094, true}, Case{50000, true}}) {
    EXPECT_EQ(size.ByCharacter(c.character) != nullptr, c.kept) << c.character;
    EXPECT_EQ(size.ByGlyph(c.character == 50000 ? 50000 : c.character + 1) != nullptr, c.kept) << c.character;
  }
}

TEST(SupplementGlyphCache, ASizeKeepsOneBitmapPerModeAndGivesEverythingBackWhenEmptied) {
  SizeEntry size(12, 400, false);
  int alive = 0;
  EXPECT_EQ(size.pageCount(), 0u) << "an unused size holds no slot pages";
  supplement::GlyphEntry* a = size.Store(u'A', 36, 8, std::make_unique<CountedBitmap>(&alive), true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(size.Store(u'A', 36, 8, std::make_unique<CountedBitmap>(&alive), true), a);
  EXPECT_EQ(alive, 1) << "a second copy for the same mode is let go";
  EXPECT_EQ(size.Store(u'A', 36, 8, std::make_unique<CountedBitmap>(&alive), false), a);
  EXPECT_EQ(alive, 2);
  // Another character of the same glyph shares its entry; a surrogate pair's glyph goes by its
  // index alone.
  EXPECT_EQ(size.Store(0x4E00, 36, 8, nullptr, false), a);
  supplement::GlyphEntry* pair = size.Store(std::nullopt, 900, 16, std::make_unique<CountedBitmap>(&alive), false);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(size.ByGlyph(900), pair);
  EXPECT_EQ(size.ByCharacter(900), nullptr);
  EXPECT_EQ(size.Store(0x10000, 5, 8, nullptr, false), nullptr) << "codes past the slots are not cached";
  EXPECT_EQ(size.Store(5, 0x10000, 8, nullptr, false), nullptr);
  EXPECT_EQ(size.pageCount(), 4u) << "pages for 'A', U+4E00, glyph 36 and glyph 900";
  size.active = true;
  size.Empty();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(size.pageCount(), 0u);
  EXPECT_FALSE(size.active);
  EXPECT_EQ(size.ByCharacter(u'A'), nullptr);
}

TEST(SupplementGlyphCache, TheSeventeenthSizeEmptiesTheLeastRecentlyUsedOneWhichFillsAgainLater) {
  FaceEntry face(1, u"DejaVu Sans", 0, false, 16);
  for (int pixels = 8; pixels < 25; ++pixels) {
    SizeEntry* size = face.SizeFor(pixels, 400, false);
    ASSERT_NE(size, nullptr);
    size->Store(u'x', 3, pixels, nullptr, false);
    if (pixels == 9) face.SizeFor(8, 400, false);  // 8 used after 9: 9 is the oldest
  }
  EXPECT_EQ(face.activeSizes(), 16u);
  SizeEntry* nine = face.SizeFor(9, 400, false);
  EXPECT_EQ(nine->glyphCount(), 0u) << "emptied, and active again";
  EXPECT_TRUE(nine->active);
  EXPECT_NE(face.SizeFor(8, 400, false)->ByCharacter(u'x'), nullptr);
  EXPECT_NE(face.SizeFor(8, 700, false), face.SizeFor(8, 400, false)) << "a size is also its weight";
}

TEST(SupplementGlyphCache, FacesMatchByNameSlantAndBoldStrengthAndTheOldestAreEmptied) {
  FaceCache faces(0, 0, 1);  // the defaults: two faces
  faces.Create({u"DejaVu Sans", u""}, 400, false);
  ASSERT_EQ(faces.size(), 1u);
  FaceEntry* regular = faces.Find(u"dejavu sans", 300, false);
  EXPECT_NE(regular, nullptr) << "weights to 400 share the entry, names ignore case";
  EXPECT_EQ(faces.Find(u"DejaVu Sans", 700, false), nullptr);
  EXPECT_EQ(faces.Find(u"DejaVu Sans", 400, true), nullptr);
  EXPECT_EQ(supplement::SyntheticBoldStrength(700, 1), 41);

  regular->SizeFor(12, 400, false)->Store(u'a', 1, 6, nullptr, false);
  faces.Create({u"DejaVu Sans"}, 700, false);
  FaceEntry* bold = faces.Find(u"DejaVu Sans", 700, false);
  ASSERT_NE(bold, nullptr);
  bold->SizeFor(12, 700, false);
  // A trim comes with the third face made after the last trim, and keeps the two used last.
  faces.Create({u"IPAGothic"}, 400, false);
  EXPECT_EQ(regular->activeSizes() + bold->activeSizes(), 2u) << "the first trim keeps the only two";
  faces.Create({u"Noto Sans", u"Noto Mono"}, 400, false);
  faces.Find(u"DejaVu Sans", 400, false);
  faces.Create({u"Noto Serif"}, 400, false);
  EXPECT_EQ(faces.size(), 6u) << "entries stay; their ids are the cache manager's";
  EXPECT_EQ(regular->activeSizes(), 1u);
  EXPECT_EQ(bold->activeSizes(), 0u) << "emptied";
  EXPECT_EQ(faces.ById(3)->name(), u"IPAGothic");
  EXPECT_EQ(faces.ById(7), nullptr);
}

}  // namespace
