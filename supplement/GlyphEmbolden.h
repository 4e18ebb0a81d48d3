// Synthetic weight for outline glyphs: each point moves out along its corner's bisector, so
// that strokes grow by the strength on the axis emboldened and the glyph keeps its shape. Pure
// computation over a FreeType outline; any thread.
#pragma once

#include <ft2build.h>
#include FT_OUTLINE_H

namespace supplement {

// The vertical pass first, then the horizontal one; strengths in 1/64 pixel (0: no pass).
// FT_Err_Invalid_Argument for an outline with contours but no orientation.
FT_Error EmboldenOutline(FT_Outline* outline, FT_Pos horizontal, FT_Pos vertical);

}  // namespace supplement
