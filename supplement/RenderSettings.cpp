#include "RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "UserDataFolder.h"
#include "platform/kernel/profile.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace supplement {

namespace {

std::u16string ReadText(const std::u16string& file, const char16_t* section, const char16_t* key,
                        const char16_t* fallback, DWORD capacity = 261) {
  std::u16string value(capacity, u'\0');
  const DWORD n = GetPrivateProfileStringW(section, key, fallback, value.data(), capacity, file.c_str());
  value.resize(n);
  return value;
}

// The decimal rules of the system's text-to-integer conversion: blanks, a sign, the digits that
// follow; 0 without digits.
int ToInteger(const std::u16string& text) {
  return static_cast<int>(std::strtol(tw::Utf16ToUtf8(text).c_str(), nullptr, 10));
}

int ReadInteger(const std::u16string& file, const char16_t* section, const char16_t* key, int fallback) {
  const std::u16string text = ReadText(file, section, key, u"\x01");
  return text == u"\x01" ? fallback : ToInteger(text);
}

// A value the blending divides by or raises to: zero, negative or not finite would give
// infinities and NaNs in every pixel.
float ReadPositive(const std::u16string& file, const char16_t* key) {
  const double value = std::strtod(tw::Utf16ToUtf8(ReadText(file, u"General", key, u"1.0")).c_str(), nullptr);
  return std::isfinite(value) && value > 0 ? static_cast<float>(value) : 1.0f;
}

constexpr int kNormalWeights[11] = {-20, -8, 0, 4, 8, 12, 16, 22, 30, 42, 58};

// The built-in tables through the given points, linear between them: table 0 is the strongest,
// 10 the identity; 5 and 9 lie between as given, and the others between their neighbours.
struct Knot {
  int at;
  int levels[4];  // tables 0, 5, 9, 10
};
constexpr Knot kKnots[] = {{0, {0, 0, 0, 0}},           {32, {30, 31, 32, 32}},     {64, {55, 59, 63, 64}},
                           {128, {98, 113, 125, 128}},  {192, {139, 166, 187, 192}}, {224, {168, 196, 218, 224}},
                           {240, {190, 215, 235, 240}}, {250, {215, 233, 247, 250}}, {254, {236, 245, 252, 254}},
                           {255, {255, 255, 255, 255}}};

double KnotLevel(int column, int i) {
  for (std::size_t k = 1; k < std::size(kKnots); ++k) {
    if (i > kKnots[k].at) continue;
    const Knot& a = kKnots[k - 1];
    const Knot& b = kKnots[k];
    const double t = double(i - a.at) / double(b.at - a.at);
    return a.levels[column] + t * (b.levels[column] - a.levels[column]);
  }
  return 255;
}

std::array<GammaTable, 11> MakeBuiltInTables() {
  std::array<GammaTable, 11> tables{};
  constexpr int kGiven[4] = {0, 5, 9, 10};
  for (int i = 0; i < 256; ++i) {
    double given[4];
    for (int c = 0; c < 4; ++c) given[c] = KnotLevel(c, i);
    for (int t = 0; t <= 10; ++t) {
      int c = 0;
      while (c < 3 && kGiven[c + 1] < t) ++c;
      const double share = t == kGiven[c] ? 0.0 : double(t - kGiven[c]) / double(kGiven[c + 1] - kGiven[c]);
      const double level = given[c] + share * ((c < 3 ? given[c + 1] : given[c]) - given[c]);
      tables[std::size_t(t)][std::size_t(i)] = static_cast<std::uint8_t>(std::lround(level));
    }
  }
  return tables;
}

}  // namespace

ClientTextSettings ReadClientTextSettings(const std::u16string& userIni) {
  ClientTextSettings s;
  s.enabled = ReadText(userIni, u"ClientSetting", u"FontRendering", u"true") == u"true";
  s.gammaIndex = ToInteger(ReadText(userIni, u"ClientSetting", u"FontGamma", u"4"));
  s.weightIndex = ToInteger(ReadText(userIni, u"ClientSetting", u"FontWeight", u"4"));
  return s;
}

RenderSettings ReadRenderSettings(const std::u16string& ini, int weightIndex) {
  RenderSettings s;
  const int normal = weightIndex >= 0 && weightIndex <= 10 ? kNormalWeights[weightIndex] : kNormalWeights[8];
  s.tuning[0] = std::clamp(ReadInteger(ini, u"General", u"HintingMode", 1), 0, 2);
  s.tuning[1] = std::clamp(ReadInteger(ini, u"General", u"AntiAliasMode", 1), -1, 5);
  s.tuning[2] = std::clamp(ReadInteger(ini, u"General", u"NormalWeight", normal), -64, 64);
  s.tuning[3] = std::clamp(ReadInteger(ini, u"General", u"BoldWeight", 0), -32, 32);
  s.gammaMode = ReadInteger(ini, u"General", u"GammaMode", 2);
  s.gammaValue = ReadPositive(ini, u"GammaValue");
  s.renderWeight = ReadPositive(ini, u"RenderWeight");
  return s;
}

const GammaTable& BuiltInGammaTable(int index) {
  static const std::array<GammaTable, 11> tables = MakeBuiltInTables();
  return tables[std::size_t(std::clamp(index, 0, 10))];
}

std::optional<GammaTable> ParseCustomGammaTable(const std::u16string& list) {
  if (list.empty()) return std::nullopt;
  GammaTable table{};
  std::size_t count = 0, at = 0;
  for (;;) {
    const std::size_t comma = list.find(u',', at);
    const std::u16string piece = list.substr(at, comma == std::u16string::npos ? std::u16string::npos : comma - at);
    if (count == table.size()) return std::nullopt;  // a 257th number
    table[count++] = static_cast<std::uint8_t>(StrToIntW(piece.c_str()) & 0xFF);
    if (comma == std::u16string::npos) break;
    at = comma + 1;
  }
  if (count != table.size()) return std::nullopt;
  return table;
}

TextSettings& TextSettings::Instance() {
  static TextSettings* settings = new TextSettings;
  return *settings;
}

void TextSettings::EnsureRead() {
  std::lock_guard<std::mutex> guard(lock_);
  if (read_) return;
  read_ = true;
  if (folder_.empty()) folder_ = UserDataFolder(OwnModuleFolder());
  client_ = ReadClientTextSettings(folder_ + u"setting/client/user.ini");
}

int TextSettings::CopyGammaTable(std::uint8_t* destination, int size) {
  std::lock_guard<std::mutex> guard(lock_);
  // The destination is as large as the host says: a built-in table goes only where it fits.
  if (client_.gammaIndex >= 0 && client_.gammaIndex <= 10) {
    if (destination && size >= 256) std::memcpy(destination, BuiltInGammaTable(client_.gammaIndex).data(), 256);
    return 0;
  }
  if (size != 256 || !destination) return 0;
  if (!customRead_) {
    customRead_ = true;
    custom_ = ParseCustomGammaTable(ReadText(folder_ + u"setting/client/freetype.ini", u"Table", u"GammaValue", u"", 2049));
  }
  if (!custom_) return 1;
  std::memcpy(destination, custom_->data(), 256);
  return 0;
}

void TextSettings::ResetForFolder(const std::u16string& userDataFolder) {
  std::lock_guard<std::mutex> guard(lock_);
  read_ = customRead_ = false;
  client_ = ClientTextSettings{};
  custom_.reset();
  folder_ = userDataFolder;
}

}  // namespace supplement
