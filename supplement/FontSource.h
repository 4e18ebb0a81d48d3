// FreeType faces for the renderer, made from the system's own font data: the file of the font
// the system selects for a face name, weight and slant, and of a collection the face whose
// naming table is the selected font's. The face owns a copy of the bytes. Any thread; the
// FreeType library given is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace supplement {

// The face of `data` (a font file or a whole collection) whose "name" table equals `systemName`:
// face 0 first, then each next one; face 0 again when none matches. The face keeps the bytes.
FT_Error OpenMatchingFace(FT_Library library, std::vector<std::uint8_t> data, const std::vector<std::uint8_t>& systemName,
                          FT_Face* face);

// The face of the system font for that face name; FT_Err_Cannot_Open_Resource when the system
// gives no data for it (a raster or device font).
FT_Error OpenSystemFace(FT_Library library, const std::u16string& name, int weight, bool italic, FT_Face* face);

}  // namespace supplement
