// Synthetic bold on real outlines: a pass grows the glyph by its strength on its own axis only.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include "GlyphEmbolden.h"

namespace {

struct Box {
  FT_Pos width, height;
};

Box BoxOf(FT_Outline* outline) {
  FT_BBox box;
  FT_Outline_Get_BBox(outline, &box);
  return Box{box.xMax - box.xMin, box.yMax - box.yMin};
}

TEST(SupplementGlyphEmbolden, EachPassGrowsTheGlyphByItsStrengthOnItsAxis) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(library, SUPPLEMENT_TEST_FONT, 0, &face), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 64), 0);
  struct Case {
    char character;
    FT_Pos horizontal, vertical;
  };
  for (const Case c : {Case{'l', 128, 0}, Case{'o', 128, 0}, Case{'o', 0, 64}, Case{'H', 96, 96}, Case{'x', 1, 1}}) {
    ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c.character), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING), 0);
    FT_Outline* outline = &face->glyph->outline;
    const Box plain = BoxOf(outline);
    ASSERT_EQ(supplement::EmboldenOutline(outline, c.horizontal, c.vertical), 0);
    const Box bold = BoxOf(outline);
    // Half the strength each way, on the straight sides; a strength below 2/64 is none.
    const FT_Pos wider = c.horizontal / 2 * 2, taller = c.vertical / 2 * 2;
    EXPECT_NEAR(bold.width - plain.width, wider, 4 + wider / 16) << c.character;
    EXPECT_NEAR(bold.height - plain.height, taller, 4 + taller / 16) << c.character;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST(SupplementGlyphEmbolden, AContourWithoutOrientationIsRefused) {
  FT_Vector points[3] = {{64, 64}, {64, 64}, {64, 64}};
  char tags[3] = {FT_CURVE_TAG_ON, FT_CURVE_TAG_ON, FT_CURVE_TAG_ON};
  short contours[1] = {2};
  FT_Outline outline{1, 3, points, tags, contours, 0};
  EXPECT_EQ(supplement::EmboldenOutline(&outline, 64, 64), FT_Err_Invalid_Argument);
  EXPECT_EQ(supplement::EmboldenOutline(&outline, 1, 0), 0) << "no pass for a strength below 2/64";
}

}  // namespace
