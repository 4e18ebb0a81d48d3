#include "GlyphEmbolden.h"

#include <vector>

#include FT_TRIGONOMETRY_H

namespace supplement {

namespace {

enum class Axis { kX, kY };

FT_Error EmboldenPass(FT_Outline* outline, FT_Pos strength, Axis axis) {
  const FT_Pos s = strength / 2;
  if (s == 0 || outline->n_points <= 0) return FT_Err_Ok;
  const FT_Orientation orientation = FT_Outline_Get_Orientation(outline);
  if (orientation == FT_ORIENTATION_NONE) return outline->n_contours ? FT_Err_Invalid_Argument : FT_Err_Ok;
  const FT_Angle rotation = orientation == FT_ORIENTATION_POSTSCRIPT ? FT_ANGLE_PI2 : -FT_ANGLE_PI2;
  // Each point moves by its neighbours as they were before the pass.
  const std::vector<FT_Vector> before(outline->points, outline->points + outline->n_points);
  int first = 0;
  for (int contour = 0; contour < outline->n_contours; ++contour) {
    const int last = outline->contours[contour];
    if (last < first || last >= outline->n_points) return FT_Err_Invalid_Outline;
    for (int i = first; i <= last; ++i) {
      const FT_Vector& here = before[static_cast<std::size_t>(i)];
      const FT_Vector& previous = before[static_cast<std::size_t>(i == first ? last : i - 1)];
      const FT_Vector& next = before[static_cast<std::size_t>(i == last ? first : i + 1)];
      const FT_Angle in = FT_Atan2(here.x - previous.x, here.y - previous.y);
      const FT_Angle out = FT_Atan2(next.x - here.x, next.y - here.y);
      const FT_Angle d = FT_Angle_Diff(in, out);
      const FT_Fixed c = FT_Cos(d / 2);
      FT_Vector shift{0, 0};
      if (c > 0x3FFF || c < -0x3FFF) FT_Vector_From_Polar(&shift, FT_DivFix(s, c), in + d / 2 - rotation);
      FT_Vector& moved = outline->points[i];
      if (axis == Axis::kX) moved.x = here.x + s + shift.x;
      else moved.y = here.y + s + shift.y;
    }
    first = last + 1;
  }
  return FT_Err_Ok;
}

}  // namespace

FT_Error EmboldenOutline(FT_Outline* outline, FT_Pos horizontal, FT_Pos vertical) {
  if (!outline) return FT_Err_Invalid_Argument;
  if (const FT_Error error = EmboldenPass(outline, vertical, Axis::kY)) return error;
  return EmboldenPass(outline, horizontal, Axis::kX);
}

}  // namespace supplement
