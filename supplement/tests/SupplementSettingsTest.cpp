// The user-data folder the module finds from its own folder, and the text settings and gamma
// tables it reads from there.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RenderSettings.h"
#include "UserDataFolder.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;
using supplement::TextSettings;

std::u16string Wide(const fs::path& path) { return tw::Utf8ToUtf16(path.string()); }

std::u16string UserName() {
  WCHAR name[261] = {};
  DWORD length = 261;
  GetUserNameW(name, &length);
  return name;
}

std::u16string AppData() {
  WCHAR folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder);
  return folder;
}

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(SupplementUserData, TheFolderFollowsTheInstallationKind) {
  const fs::path root = fs::path(tw::PlatformRoot()) / "browser";
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  const std::u16string library = Wide(bin) + u"/";
  // Installed, without a main program to name the company: an empty element.
  EXPECT_EQ(supplement::UserDataFolder(library), AppData() + u"//Tarnwick5/");
  // A company name loses its trailing dots as a folder name.
  for (const auto& [company, folder] : {std::pair{u"Ombrix Inc.", u"Ombrix Inc"}, {u"Ombrix...", u"Ombrix"}, {u"...", u""}})
    EXPECT_EQ(supplement::FolderNameOf(company), folder);
  // Portable: the users folder of the installation, the shared one decided once per process.
  Write(bin / "Tarnwick.local", "");
  EXPECT_EQ(supplement::UserDataFolder(library), Wide(root) + u"/users/" + UserName() + u"/");
  fs::create_directories(root / "users" / "All Users");
  EXPECT_EQ(supplement::UserDataFolder(library), Wide(root) + u"/users/" + UserName() + u"/");
}

TEST(SupplementUserData, APortableInstallationWithASharedFolderUsesIt) {
  const fs::path root = fs::path(tw::PlatformRoot()) / "shared";
  Write(root / "bin" / "Tarnwick.local", "");
  fs::create_directories(root / "users" / "All Users");
  EXPECT_EQ(supplement::UserDataFolder(Wide(root / "bin") + u"/"), Wide(root) + u"/users/All Users/");
}

TEST(SupplementTextSettings, TheClientValuesAndTheirDefaults) {
  const fs::path ini = fs::path(tw::PlatformRoot()) / "user.ini";
  struct Case {
    const char* text;
    bool enabled;
    int gamma, weight;
  };
  const Case cases[] = {
      {nullptr, true, 4, 4},
      {"[ClientSetting]\r\nFontRendering=\"True\"\r\n", false, 4, 4},
      {"[ClientSetting]\r\nFontRendering=\"true\"\r\nFontGamma=\"11\"\r\nFontWeight=\"7x\"\r\n", true, 11, 7},
      {"[ClientSetting]\r\nFontRendering=\"false\"\r\nFontGamma=\"none\"\r\n", false, 0, 4},
  };
  for (const Case& c : cases) {
    fs::remove(ini);
    if (c.text) Write(ini, c.text);
    const supplement::ClientTextSettings s = supplement::ReadClientTextSettings(Wide(ini));
    EXPECT_EQ(s.enabled, c.enabled) << (c.text ? c.text : "no file");
    EXPECT_EQ(s.gammaIndex, c.gamma) << (c.text ? c.text : "no file");
    EXPECT_EQ(s.weightIndex, c.weight) << (c.text ? c.text : "no file");
  }
}

TEST(SupplementTextSettings, TheRenderRecordIsClampedAndItsRealsKeptUsable) {
  const fs::path ini = fs::path(tw::PlatformRoot()) / "freetype.ini";
  struct Case {
    const char* text;
    int weightIndex;
    std::array<int, 4> tuning;
    int gammaMode;
    float gammaValue, renderWeight;
  };
  const Case cases[] = {
      {nullptr, 4, {1, 1, 8, 0}, 2, 1.0f, 1.0f},
      {nullptr, 10, {1, 1, 58, 0}, 2, 1.0f, 1.0f},
      {nullptr, 11, {1, 1, 30, 0}, 2, 1.0f, 1.0f},  // outside the table: the weight of 8
      {"[General]\r\nHintingMode=7\r\nAntiAliasMode=9\r\nNormalWeight=-100\r\nBoldWeight=40\r\nGammaMode=-3\r\n"
       "GammaValue=2.2\r\nRenderWeight=0.5\r\n",
       4, {2, 5, -64, 32}, -3, 2.2f, 0.5f},
      {"[General]\r\nAntiAliasMode=-4\r\nGammaValue=nan\r\nRenderWeight=inf\r\n", 4, {1, -1, 8, 0}, 2, 1.0f, 1.0f},
      {"[General]\r\nGammaValue=0\r\nRenderWeight=-2\r\n", 4, {1, 1, 8, 0}, 2, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    fs::remove(ini);
    if (c.text) Write(ini, c.text);
    const supplement::RenderSettings s = supplement::ReadRenderSettings(Wide(ini), c.weightIndex);
    const std::string name = c.text ? c.text : "no file, weight " + std::to_string(c.weightIndex);
    EXPECT_EQ((std::array<int, 4>{s.tuning[0], s.tuning[1], s.tuning[2], s.tuning[3]}), c.tuning) << name;
    EXPECT_EQ(s.gammaMode, c.gammaMode) << name;
    EXPECT_FLOAT_EQ(s.gammaValue, c.gammaValue) << name;
    EXPECT_FLOAT_EQ(s.renderWeight, c.renderWeight) << name;
    EXPECT_EQ(s.maximumCacheBytes, 0x400000) << name;
  }
}

TEST(SupplementGammaTables, TheBuiltInTablesPassThroughTheirGivenLevels) {
  const int at[] = {32, 64, 128, 192, 224, 240, 250, 254};
  const std::pair<int, std::array<int, 8>> rows[] = {{0, {30, 55, 98, 139, 168, 190, 215, 236}},
                                                     {5, {31, 59, 113, 166, 196, 215, 233, 245}},
                                                     {9, {32, 63, 125, 187, 218, 235, 247, 252}},
                                                     {10, {32, 64, 128, 192, 224, 240, 250, 254}}};
  for (const auto& [table, levels] : rows)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(supplement::BuiltInGammaTable(table)[at[i]], levels[i]) << table << " " << at[i];
  for (int t = 0; t <= 10; ++t) {
    const supplement::GammaTable& g = supplement::BuiltInGammaTable(t);
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[255], 255);
    for (int i = 1; i < 256; ++i) {
      EXPECT_LE(g[i - 1], g[i]) << t;
      EXPECT_LE(g[i], i) << t;
      if (t > 0) {
        EXPECT_GE(g[i], supplement::BuiltInGammaTable(t - 1)[i]) << t;
      }
    }
  }
}

// The settings of a user-data folder with these files.
void UseFolder(const fs::path& folder, const std::string& user, const std::string& freetype) {
  if (!user.empty()) Write(folder / "setting/client/user.ini", user);
  if (!freetype.empty()) Write(folder / "setting/client/freetype.ini", freetype);
  TextSettings::Instance().ResetForFolder(Wide(folder) + u"/");
  TextSettings::Instance().EnsureRead();
}

std::string Numbers(int count, const char* separator) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i ? separator : "") + std::to_string(i + 256);
  return list;
}

TEST(SupplementGammaTables, TheHostGetsTheSelectedTableOnlyWhereItFits) {
  const fs::path folder = fs::path(tw::PlatformRoot()) / "data";
  std::vector<std::uint8_t> out(256, 0xAA);
  UseFolder(folder, "[ClientSetting]\r\nFontGamma=\"4\"\r\n", "[Table]\r\nGammaValue=1,2\r\n");
  EXPECT_EQ(TextSettings::Instance().CopyGammaTable(out.data(), 256), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()),
            std::vector<std::uint8_t>(supplement::BuiltInGammaTable(4).begin(), supplement::BuiltInGammaTable(4).end()));
  std::vector<std::uint8_t> small(128, 0xAA);
  EXPECT_EQ(TextSettings::Instance().CopyGammaTable(small.data(), 128), 0);
  EXPECT_EQ(small, std::vector<std::uint8_t>(128, 0xAA)) << "a built-in table does not fit 128 bytes";

  // The custom table: 256 numbers, each to its low 8 bits.
  UseFolder(folder, "[ClientSetting]\r\nFontGamma=\"11\"\r\n", "[Table]\r\nGammaValue=" + Numbers(256, ",") + "\r\n");
  std::fill(out.begin(), out.end(), 0xAA);
  EXPECT_EQ(TextSettings::Instance().CopyGammaTable(small.data(), 128), 0);
  EXPECT_EQ(small, std::vector<std::uint8_t>(128, 0xAA));
  EXPECT_EQ(TextSettings::Instance().CopyGammaTable(out.data(), 256), 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(out[i], i) << i;

  struct Bad {
    const char* name;
    std::string list;
  };
  const Bad bad[] = {{"255 numbers", Numbers(255, ",")}, {"257 numbers", Numbers(257, ",")}, {"empty", ""}};
  for (const Bad& b : bad) {
    UseFolder(folder, "[ClientSetting]\r\nFontGamma=\"11\"\r\n", "[Table]\r\nGammaValue=" + b.list + "\r\n");
    std::fill(out.begin(), out.end(), 0xAA);
    EXPECT_EQ(TextSettings::Instance().CopyGammaTable(out.data(), 256), 1) << b.name;
    EXPECT_EQ(TextSettings::Instance().CopyGammaTable(out.data(), 256), 1) << b.name << ", again";
    EXPECT_EQ(out, std::vector<std::uint8_t>(256, 0xAA)) << b.name;
  }

  // A blank after each comma makes every number but the first read as 0.
  UseFolder(folder, "[ClientSetting]\r\nFontGamma=\"12\"\r\n", "[Table]\r\nGammaValue=" + Numbers(256, ", ") + "\r\n");
  EXPECT_EQ(TextSettings::Instance().CopyGammaTable(out.data(), 256), 0);
  EXPECT_EQ(out[0], 0);  // 256 in 8 bits
  EXPECT_EQ(std::count(out.begin() + 1, out.end(), 0), 255);
}

}  // namespace
