// The supplement's "freetype.ini": whatever [General] holds, the renderer's record keeps every
// tuning value in its range and a usable gamma value and render weight; whatever [Table] holds,
// the custom gamma table is either refused or 256 entries that a second copy gives again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "RenderSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ScratchFolder folder;
  const std::string client = folder.Path() + "/setting/client";
  std::filesystem::create_directories(client);
  fuzz::WriteFile(client + "/freetype.ini", fuzz::Bytes(data, size));
  fuzz::WriteFile(client + "/user.ini", "[ClientSetting]\r\nFontGamma=\"11\"\r\n");
  const std::u16string ini = tw::Utf8ToUtf16(client + "/freetype.ini");

  const int weightIndex = size ? int(data[0] % 13) - 1 : 4;  // -1 and 11 lie outside the table
  const supplement::RenderSettings s = supplement::ReadRenderSettings(ini, weightIndex);
  fuzz::Check(s.tuning[0] >= 0 && s.tuning[0] <= 2, "HintingMode in 0..2");
  fuzz::Check(s.tuning[1] >= -1 && s.tuning[1] <= 5, "AntiAliasMode in -1..5");
  fuzz::Check(s.tuning[2] >= -64 && s.tuning[2] <= 64, "NormalWeight in -64..64");
  fuzz::Check(s.tuning[3] >= -32 && s.tuning[3] <= 32, "BoldWeight in -32..32");
  fuzz::Check(std::isfinite(s.gammaValue) && s.gammaValue > 0, "GammaValue usable");
  fuzz::Check(std::isfinite(s.renderWeight) && s.renderWeight > 0, "RenderWeight usable");

  supplement::TextSettings& settings = supplement::TextSettings::Instance();
  settings.ResetForFolder(tw::Utf8ToUtf16(folder.Path() + "/"));
  settings.EnsureRead();
  std::uint8_t first[256], second[256];
  std::memset(first, 0xAA, sizeof first);
  std::memset(second, 0x55, sizeof second);
  const int answer = settings.CopyGammaTable(first, 256);
  fuzz::Check(answer == 0 || answer == 1, "an answer of 0 or 1");
  fuzz::Check(settings.CopyGammaTable(second, 256) == answer, "the same answer again");
  if (answer == 0) fuzz::Check(std::memcmp(first, second, sizeof first) == 0, "the same table again");
  else fuzz::Check(first[0] == 0xAA && first[255] == 0xAA, "nothing copied for a refused table");
  return 0;
}
