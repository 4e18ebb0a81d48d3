#include "FontSource.h"

#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_TABLES_H

#include "platform/gdi.h"

namespace supplement {

namespace {

constexpr DWORD kNameTag = 0x656D616E;        // "name" as it lies in memory
constexpr DWORD kCollectionTag = 0x66637474;  // "ttcf"

std::vector<std::uint8_t> NameTable(FT_Face face, FT_Error* error) {
  FT_ULong length = 0;
  std::vector<std::uint8_t> bytes;
  *error = FT_Load_Sfnt_Table(face, TTAG_name, 0, nullptr, &length);
  if (*error) return bytes;
  bytes.resize(length);
  if (length) *error = FT_Load_Sfnt_Table(face, TTAG_name, 0, bytes.data(), &length);
  return bytes;
}

void FreeBytes(void* object) {
  auto* face = static_cast<FT_Face>(object);
  delete static_cast<std::vector<std::uint8_t>*>(face->generic.data);
}

// The bytes of one of the DC's font sources (a table, the collection or the font); empty when
// the system has none.
std::vector<std::uint8_t> FontData(HDC dc, DWORD tag) {
  const DWORD length = GetFontData(dc, tag, 0, nullptr, 0);
  std::vector<std::uint8_t> bytes;
  if (length == GDI_ERROR || length == 0) return bytes;
  bytes.resize(length);
  // A read that delivers less leaves the rest zero, as a stream's failed read delivers nothing.
  const DWORD read = GetFontData(dc, tag, 0, bytes.data(), length);
  if (read == GDI_ERROR) bytes.clear();
  return bytes;
}

}  // namespace

FT_Error OpenMatchingFace(FT_Library library, std::vector<std::uint8_t> data, const std::vector<std::uint8_t>& systemName,
                          FT_Face* face) {
  auto* bytes = new std::vector<std::uint8_t>(std::move(data));
  const auto open = [&](FT_Long index, FT_Face* out) {
    return FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), index, out);
  };
  FT_Face candidate = nullptr;
  FT_Error error = open(0, &candidate);
  if (error) {
    delete bytes;
    return error;
  }
  for (FT_Long index = 0;;) {
    const std::vector<std::uint8_t> name = NameTable(candidate, &error);
    if (error) {
      FT_Done_Face(candidate);
      delete bytes;
      return error;
    }
    if (name == systemName) break;
    FT_Done_Face(candidate);
    candidate = nullptr;
    if (++index >= 0x10000 || open(index, &candidate)) {
      // No face of the file has the system's naming table: its first face stands for it.
      error = open(0, &candidate);
      if (error) {
        delete bytes;
        return error;
      }
      break;
    }
  }
  candidate->generic.data = bytes;
  candidate->generic.finalizer = &FreeBytes;
  *face = candidate;
  return FT_Err_Ok;
}

FT_Error OpenSystemFace(FT_Library library, const std::u16string& name, int weight, bool italic, FT_Face* face) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = dc ? CreateFontW(12, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, name.c_str()) : nullptr;
  if (!font) {
    if (dc) DeleteDC(dc);
    return FT_Err_Cannot_Open_Resource;
  }
  HGDIOBJ previous = SelectObject(dc, font);
  const std::vector<std::uint8_t> systemName = FontData(dc, kNameTag);
  std::vector<std::uint8_t> data;
  if (!systemName.empty()) {
    std::uint8_t probe = 0;
    const bool collection = GetFontData(dc, kCollectionTag, 0, &probe, 1) == 1;
    data = FontData(dc, collection ? kCollectionTag : 0);
  }
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
  if (data.empty()) return FT_Err_Cannot_Open_Resource;
  return OpenMatchingFace(library, std::move(data), systemName, face);
}

}  // namespace supplement
