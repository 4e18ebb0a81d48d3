// The text-rendering settings: whether the FreeType renderer runs, which gamma table the host
// gets and how glyphs are emboldened (three values of the user's settings), the tuning of
// "freetype.ini" ([General]) as the renderer's record, and the gamma tables: 11 built in and
// the custom one of "freetype.ini" ([Table]). Read once per process. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace supplement {

struct ClientTextSettings {
  bool enabled = false;  // "FontRendering" is exactly "true"
  int gammaIndex = 4;    // "FontGamma": 0 to 10 a built-in table, else the custom one
  int weightIndex = 4;   // "FontWeight": the NormalWeight default's index
};
ClientTextSettings ReadClientTextSettings(const std::u16string& userIni);

struct RenderSettings {
  std::array<std::int32_t, 16> tuning{};  // HintingMode, AntiAliasMode, NormalWeight, BoldWeight
  std::int32_t gammaMode = 0;
  float gammaValue = 0;
  float renderWeight = 0;
  float contrast = 1.0f;
  std::int32_t lcdFilter = 2;
  std::int32_t maximumFaces = 16;
  std::int32_t maximumSizes = 16;
  std::int32_t maximumCacheBytes = 0x400000;
};
// The record for a renderer started with the "FontWeight" index (one outside 0 to 10 takes 8).
RenderSettings ReadRenderSettings(const std::u16string& freetypeIni, int weightIndex);

using GammaTable = std::array<std::uint8_t, 256>;
const GammaTable& BuiltInGammaTable(int index);  // 0 to 10
// The [Table] list: exactly 256 numbers, each kept to its low 8 bits; nothing otherwise.
std::optional<GammaTable> ParseCustomGammaTable(const std::u16string& list);

// The process's settings, read on the first call from the user-data folder's files.
class TextSettings {
 public:
  static TextSettings& Instance();
  // Reads the client values once (the first HookRender or UnHookRender).
  void EnsureRead();
  bool enabled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return client_.enabled;
  }
  int weightIndex() const {
    std::lock_guard<std::mutex> guard(lock_);
    return client_.weightIndex;
  }
  // GetFontGammaTable: 0 after copying (or for a size too small to copy into), 1 once the custom
  // table is known to be unusable.
  int CopyGammaTable(std::uint8_t* destination, int size);
  std::u16string FreetypeIni() const {
    std::lock_guard<std::mutex> guard(lock_);
    return folder_ + u"setting/client/freetype.ini";
  }
  // Tests point the files elsewhere and read again.
  void ResetForFolder(const std::u16string& userDataFolder);

 private:
  mutable std::mutex lock_;
  bool read_ = false;
  std::u16string folder_;
  ClientTextSettings client_;
  bool customRead_ = false;
  std::optional<GammaTable> custom_;
};

}  // namespace supplement
