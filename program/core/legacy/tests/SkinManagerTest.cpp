/*
 * Checks a skin manager end to end: each test writes a definition file and, where it needs them,
 * pictures, starts the module, then reads back colours, metrics, rectangles or drawn pixels. The
 * definition must be on disk before the module is initialized, so the start helper writes it
 * first. Generated pictures encode the source cell and position in every pixel, which lets a
 * single canvas pixel prove which part of a picture was drawn and where. Two derived fixtures add
 * a reported Windows version with a visual style, and a full set of window frame pictures. After
 * the reported version or style changes, colours and picture variants are read again only after a
 * reload.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "LegacyModuleFixture.h"
#include "modules/skinmanager/SkinColorTable.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YISkinManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxInit.h"
#include "platform/testing/DibCanvas.h"
#include "platform/testing/ScopedSystemSettings.h"
#include "platform/testing/ScopedVisualStyle.h"
#include "platform/testing/TestWindow.h"

namespace {

using legacy_testing::LegacyModuleTest;
using legacy_testing::PixelTable;
using legacy_testing::TakeText;
using tw::testing::DibCanvas;

constexpr IID kSkinModuleId = tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0");
constexpr IID kColorId = tw::GuidFromText("6C3DEE9F-03DB-4672-81B3-CB929D80F6B9");

class SkinManagerTest : public LegacyModuleTest {
 protected:
  // The skin module with the definition file already written, started as the host starts it.
  ComPtr<YISkinManager> StartSkin(const std::string& file) {
    // An empty string writes nothing: the module then starts without a definition, or with one the
    // test has already copied into place, as the tests of the shipped file do.
    if (!file.empty()) WriteSkinFile(file);
    auto skin = Module<YISkinManager>(kSkinModuleId);
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot be used
    // in a function that returns one. Hence the null check on the next line.
    EXPECT_TRUE(skin);
    // The result is dropped here; the test that starts without a definition file calls
    // InitializePlugin itself to check it.
    if (skin) skin->InitializePlugin();
    return skin;
  }
  ComPtr<YISkinColors> Colors() { return Module<YISkinColors>(kColorId); }
};

// A strip of cells, each cell's pixel (x, y) coloured so that every pixel tells where it came
// from: red = cell * 40 + x, green = y, blue = 0x80.
PixelTable Cells(int cellWidth, int height, int cells) {
  PixelTable table{cellWidth * cells, height, {}};
  // Rows are stored top to bottom, so pixel (x, y) sits at index y * width + x, with width
  // spanning all cells. Tests that recolour single pixels rely on this order. Red has to stay
  // below 256 and a cell at most 40 wide: the largest strip here, six cells of 24, reaches 5 * 40
  // + 23 = 223.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < table.width; ++x)
      table.pixels.push_back(std::uint32_t((x / cellWidth) * 40 + x % cellWidth) << 16 | std::uint32_t(y) << 8 | 0x80);
  return table;
}

// The expected value for pixel (x, y) of a cell, by the same formula as Cells; the two must change
// together. CellPixel(4, 10, 0) has red 4 * 40 + 10 = 170, so it is 0xAA0080.
std::uint32_t CellPixel(int cell, int x, int y) { return std::uint32_t(cell * 40 + x) << 16 | std::uint32_t(y) << 8 | 0x80; }

// Drops the top byte, which is not part of the colour, so that only red, green and blue are
// compared.
std::uint32_t Rgb(std::uint32_t pixel) { return pixel & 0xFFFFFF; }

// RECT has no equality operator or readable test output; as text, a mismatch shows all four edges.
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST_F(SkinManagerTest, TheOneObjectAnswersEverySkinIdAndTheColourIdsOnOneCount) {
  auto skin = StartSkin("");
  constexpr IID skinIds[] = {
      tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0"), tw::GuidFromText("6905D44B-56EF-44C4-9916-60F0326417DB"),
      tw::GuidFromText("02A88675-5FF9-4FEB-9ADD-2A1D3314F23A"), tw::GuidFromText("E222631C-1DB5-4EE5-BE00-B8609737B5AB"),
      tw::GuidFromText("907B9B84-36FA-4C72-B798-3B66A380778C"), tw::GuidFromText("DBFA1392-557D-451D-8818-69B72A556D89"),
      tw::GuidFromText("0C09571C-D072-45B4-84CB-F54F063BF92A"), tw::GuidFromText("4DAA21F1-FCF6-4233-9B5D-857EE88189EE"),
      tw::GuidFromText("FB28DEAE-E3A1-4D42-B49A-E15072611032"), tw::GuidFromText("0C68BF7B-37F5-4828-8B9A-D3811004B4F7")};
  for (const IID& id : skinIds) {
    void* same = nullptr;
    ASSERT_EQ(S_OK, skin->QueryInterface(id, &same));
    // Every one of these ids must lead to the very same pointer, not merely to the same object.
    EXPECT_EQ(static_cast<void*>(skin.Get()), same);
    // Gives back the reference that QueryInterface just added, so the count is unchanged when the
    // loop ends.
    skin->Release();
  }
  void* colors = nullptr;
  ASSERT_EQ(S_OK, skin->QueryInterface(tw::GuidFromText("C16C7C7A-F95F-4E77-948B-7104AD791E39"), &colors));
  // The colour interface has a pointer of its own, yet the count below shows that it shares the
  // object's lifetime.
  EXPECT_NE(static_cast<void*>(skin.Get()), colors);
  // With one reference in skin and one in colors, AddRef returns 3 and the Release after it leaves
  // 2. Releasing through colors must then return 1, which is before - 2. A separate count for the
  // colour interface would break this.
  const ULONG before = skin->AddRef();
  skin->Release();
  EXPECT_EQ(before - 2, static_cast<YISkinColors*>(colors)->Release());
  EXPECT_EQ(100, skin->GetPluginVersion());
  WCHAR* guid = nullptr;
  skin->GetPluginGuid(&guid);
  EXPECT_EQ(u"{38B50896-C460-4094-B2E3-DBC0094DFF1F}", TakeText(guid));
}

TEST_F(SkinManagerTest, InstalledSkinsAreListedOnceAfterDefault) {
  namespace fs = std::filesystem;
  // The folder differs from the built-in name only in capitals, and it must not add a second
  // default entry.
  fs::create_directories(skinsFolder_ / "Default");
  std::ofstream(skinsFolder_ / "Default" / "skin.ini") << "";
  fs::create_directories(skinsFolder_ / "blue");
  std::ofstream(skinsFolder_ / "blue" / "skin.ini") << "";
  // A folder without skin.ini is not a skin, so the count below stays at 2.
  fs::create_directories(skinsFolder_ / "unfinished");
  auto skin = StartSkin("");
  ASSERT_EQ(2, skin->GetSkinCount());
  WCHAR* name = nullptr;
  skin->GetSkinName(0, &name);
  EXPECT_EQ(u"default", TakeText(name));
  skin->GetSkinName(1, &name);
  EXPECT_EQ(u"blue", TakeText(name));
  // A skin installed while the browser runs waits for the next start.
  fs::create_directories(skinsFolder_ / "green");
  std::ofstream(skinsFolder_ / "green" / "skin.ini") << "";
  // The list is made at start: the folder added since then is complete, but it is not counted.
  EXPECT_EQ(2, skin->GetSkinCount());
}

TEST_F(SkinManagerTest, ColoursComeFromTheSkinThenTheSystem) {
  auto skin = StartSkin(
      "[Colors]\n"
      "MenuText=#ff0000\n"
      "ToolBarText=ff0000\n"
      "ReBarText=#f00\n"
      "DockText=#00Ff00\n"
      "TabActiveText=#zz1234\n");
  auto colors = Colors();
  ASSERT_TRUE(colors);
  // A COLORREF keeps red in the lowest byte, so the file's "#RRGGBB" comes back with its bytes
  // reversed.
  EXPECT_EQ(0x0000FFu, colors->GetColor(1));  // red in a COLORREF
  // The source tells who supplied the colour: 1 is the skin's definition, 2 the visual style, 3
  // the system.
  EXPECT_EQ(1, colors->GetColorSource(1));
  // Not a "#" and six digits: the entry stays to the system.
  EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), colors->GetColor(4));
  EXPECT_EQ(3, colors->GetColorSource(4));
  // The short form "#f00" is not widened to six digits; it is refused like the entry without "#".
  EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), colors->GetColor(7));
  // An invalid first digit counts as 0 for its half.
  EXPECT_EQ(0x341200u, colors->GetColor(11));
  // Hex digits are accepted in either case, here mixed as "Ff".
  EXPECT_EQ(0x00FF00u, colors->GetColor(36));
  EXPECT_EQ(0x00FF0000u, colors->GetColor(21));
  // The dock colours follow the resolved colours they stand for.
  EXPECT_EQ(colors->GetColor(4), colors->GetColor(37));
  EXPECT_EQ(colors->GetColor(5), colors->GetColor(38));
  EXPECT_EQ(colors->GetColor(9), colors->GetColor(41));
}

TEST_F(SkinManagerTest, TheShippedDefinitionFileSetsEveryColour) {
  // Copied to the place the module reads its definition from; StartSkin("") then leaves this copy
  // alone.
  std::filesystem::copy_file(SHIPPED_SKIN_DEFINITION, WidgetFile("common/default_skin.ini"));
  auto skin = StartSkin("");
  auto colors = Colors();
  ASSERT_TRUE(colors);
  // Colour ids start at 1, so the loop includes the count itself.
  for (int id = 1; id <= kSkinColorCount; ++id) {
    SCOPED_TRACE(tw::Utf16ToUtf8(SkinColorTable::KeyOf(id)));
    EXPECT_EQ(1, colors->GetColorSource(id));
  }
  EXPECT_EQ(0x342C28u, colors->GetColor(1));  // "#282C34"
}

TEST_F(SkinManagerTest, TheShippedDefinitionFileNamesOnlyPicturesTheBuildDraws) {
  std::ifstream file(SHIPPED_SKIN_DEFINITION);
  int named = 0;
  for (std::string line; std::getline(file, line);) {
    const auto equals = line.find('=');
    // Skips blank lines, ";" comments and lines without "=", such as section headings.
    if (line.empty() || line[0] == ';' || equals == std::string::npos) continue;
    const std::string value = line.substr(equals + 1);
    // The length test comes first because size() - 4 would wrap around for a shorter value.
    if (value.size() < 4 || value.substr(value.size() - 4) != ".png") continue;
    ++named;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(SHIPPED_SKIN_PICTURES) / value)) << value;
    // Without options, copy_file throws when the source is missing or the target exists, so the
    // definition must name each picture just once.
    std::filesystem::copy_file(std::filesystem::path(SHIPPED_SKIN_PICTURES) / value, WidgetFile("common/" + value));
  }
  // Without this, a definition in which no line names a picture would pass the loop unchecked.
  EXPECT_GT(named, 0);
  std::filesystem::copy_file(SHIPPED_SKIN_DEFINITION, WidgetFile("common/default_skin.ini"));
  auto skin = StartSkin("");
  ASSERT_TRUE(skin->HasReBarSkin());
  ASSERT_TRUE(skin->HasStatusBarSkin());
  // The last argument fills the canvas, so a pixel that still has this colour was not drawn on.
  DibCanvas canvas(40, 36, true, 0x123456);
  const RECT rect{0, 0, 40, 36};
  EXPECT_TRUE(skin->DrawReBar(canvas.dc, &rect, false));
  // Only a change from the fill colour is asked for, so the shipped picture may be redrawn without
  // touching this test.
  EXPECT_NE(0x123456u, Rgb(canvas.At(20, 18)));
}

TEST_F(SkinManagerTest, TheColourTableNamesFortyOneDistinctKeys) {
  std::set<std::u16string> keys;
  for (int id = 1; id <= kSkinColorCount; ++id) {
    // Fatal on null, because the next line builds a string from the pointer.
    ASSERT_NE(nullptr, SkinColorTable::KeyOf(id));
    keys.insert(SkinColorTable::KeyOf(id));
  }
  // The set folds equal keys together, so 41 entries mean that no two ids share a key.
  EXPECT_EQ(41u, keys.size());
  EXPECT_EQ(nullptr, SkinColorTable::KeyOf(42));
  EXPECT_EQ(std::u16string(u"MenuText"), SkinColorTable::KeyOf(1));
  EXPECT_EQ(std::u16string(u"ReBarInactiveBorderShadow"), SkinColorTable::KeyOf(41));
}

TEST_F(SkinManagerTest, WithoutADefinitionFileTheSkinIsEmptyAndStillStarts) {
  // Fetched without StartSkin, so that the result of InitializePlugin can be checked.
  auto skin = Module<YISkinManager>(kSkinModuleId);
  ASSERT_TRUE(skin);
  EXPECT_TRUE(skin->InitializePlugin());
  // Starting succeeds without a definition, whereas reloading reports that there was none to read.
  EXPECT_FALSE(skin->ReloadSkin());
  EXPECT_FALSE(skin->HasButtonSkin());
  DibCanvas canvas(20, 20);
  const RECT rect{0, 0, 20, 20};
  EXPECT_FALSE(skin->DrawButton(canvas.dc, &rect, 0));
  EXPECT_EQ(GetSysColor(COLOR_MENUTEXT), Colors()->GetColor(1));
}

TEST_F(SkinManagerTest, DefinitionRulesFillMissingValues) {
  auto skin = StartSkin(
      "[Controls]\n"
      "TabSkin=tab.bmp\n"
      "LeftTabSkin=left.bmp\n"
      "ExplorerBarTab_TabSkin=side.bmp\n"
      "ReBarSkin=plain.png\n"
      "ReBarGripSkin=grip.png\n"
      "ReBarSkinVista=vista.png\n"
      "LogoSkinPosition=LeFt\n"
      "MenuItemFontName=Sans\n"
      "MenuItemFontSize=13\n"
      "[Settings]\n"
      "ActiveTabBold=enable\n"
      "ExplorerBarTabActiveTabBold=\n");
  // None of the pictures named above exists on disk: the Has methods answer from the definition's
  // entries alone. The first argument picks the bar (1 is the side bar), the second the tab
  // position (1 is left).
  EXPECT_TRUE(skin->HasTabSkinEx(1, 1));    // the side bar's left tab borrows the tab bar's
  EXPECT_TRUE(skin->HasTabSkinEx(2, 0));    // a position without a picture uses the top one
  EXPECT_FALSE(skin->HasTabBgSkinEx(0, 0));
  EXPECT_TRUE(skin->HasReBarSkin());
  EXPECT_EQ(1, skin->GetActiveTabBold());
  EXPECT_EQ(1, skin->GetActiveTabBoldEx(1));  // present but empty: the tab bar's value
  EXPECT_FALSE(skin->IsFrameSkinEnabled());
  WCHAR* face = nullptr;
  skin->GetMenuItemFontName(&face);
  EXPECT_EQ(u"Sans", TakeText(face));
  EXPECT_EQ(13, skin->GetMenuItemFontSize());
  // From here on the definition says nothing about the values, so these are the defaults:
  // character set 1 is DEFAULT_CHARSET, the icon offset is (6, 7), and both switches are on.
  EXPECT_EQ(1, skin->GetMenuItemFontCharSet());
  EXPECT_TRUE(skin->GetButtonDrawFocus());
  EXPECT_TRUE(skin->GetMenuItemUseVistaHighlight());
  POINT icon{};
  skin->GetApplicationIconOffset(&icon);
  EXPECT_EQ(6, icon.x);
  EXPECT_EQ(7, icon.y);
  EXPECT_EQ(1, skin->GetTitleBarTextPosition());
  EXPECT_EQ(2, skin->GetSystemButtonPosition());
}

TEST_F(SkinManagerTest, MenuMetricsWithoutVisualStyles) {
  auto skin = StartSkin("[Controls]\nMenuItemTextOffset=3\nMenuItemSeparatorOffset=2\nMenuItemSeparatorBeginsWithText=true\n");
  EXPECT_EQ(16, skin->GetMenuIconWidth());
  // The icon width, the offset from the definition and a fixed 6 give 25.
  EXPECT_EQ(16 + 3 + 6, skin->GetMenuTextOffset());
  // The separator starts where text would, after the icon width and the fixed 6, but it adds its
  // own offset of 2 instead of the text's 3, giving 24.
  EXPECT_EQ(2 + 16 + 6, skin->GetMenuSeparatorOffset());
  EXPECT_EQ(100 + 16 + 4 + 3, skin->GetMenuItemWidth(100));
  EXPECT_EQ(9, skin->GetMenuItemHeight(5, true));  // the menu size 19, halved
  // The menu size is a lower limit for items: a wanted height of 5 is raised to 19, while 30 on
  // the next line is kept.
  EXPECT_EQ(19, skin->GetMenuItemHeight(5, false));
  EXPECT_EQ(30, skin->GetMenuItemHeight(30, false));
}

TEST_F(SkinManagerTest, ButtonNineGridStretchesTheMiddleAndKeepsTheCorners) {
  // A cell of 19 pixels splits into a corner of 9, a middle of 1 and a corner of 9, in both
  // directions.
  WritePicture(WidgetFile("common/button.bmp"), Cells(19, 19, 5));
  auto skin = StartSkin("[Controls]\nButtonSkin=button.bmp\n");
  DibCanvas canvas(100, 30);
  const RECT rect{0, 0, 100, 30};
  // Hot wins over pressed: cell 4.
  ASSERT_TRUE(skin->DrawButton(canvas.dc, &rect, 0x10 | 0x100));
  // The far corners start at 100 - 9 = 91 and 30 - 9 = 21, and both map to source position 10.
  // Everything between the corners comes from source position 9, the single middle pixel, so a
  // wrong split shows up as a neighbouring value.
  struct {
    int x, y;
    std::uint32_t expected;
  } const pixels[] = {
      {0, 0, CellPixel(4, 0, 0)},     {8, 8, CellPixel(4, 8, 8)},       // top-left corner, unscaled
      {91, 0, CellPixel(4, 10, 0)},   {99, 8, CellPixel(4, 18, 8)},     // top-right corner
      {0, 21, CellPixel(4, 0, 10)},   {99, 29, CellPixel(4, 18, 18)},   // bottom corners
      {50, 0, CellPixel(4, 9, 0)},    {50, 29, CellPixel(4, 9, 18)},    // edges from the middle column
      {0, 15, CellPixel(4, 0, 9)},    {99, 15, CellPixel(4, 18, 9)},    // edges from the middle row
      {50, 15, CellPixel(4, 9, 9)},                                     // the centre from the middle pixel
  };
  for (const auto& p : pixels) EXPECT_EQ(p.expected, Rgb(canvas.At(p.x, p.y))) << p.x << "," << p.y;
}

TEST_F(SkinManagerTest, KeyColoursBecomeTheSystemColoursWhereTheRowAsksForThem) {
  PixelTable edit = Cells(15, 15, 2);
  // These are the first two pixels of cell 0's top row. Where the element asks for it, magenta
  // becomes the button face colour and yellow the window colour.
  edit.pixels[0] = 0xFF00FF;  // magenta
  edit.pixels[1] = 0xFFFF00;  // yellow, as 0x00RRGGBB
  WritePicture(WidgetFile("common/edit.bmp"), edit);
  // The same picture serves both elements, so only the drawing method can cause the different
  // results below.
  WritePicture(WidgetFile("common/splitter.bmp"), edit);
  auto skin = StartSkin("[Controls]\nEditSkin=edit.bmp\nExplorerBarSplitterSkin=splitter.bmp\n");
  DibCanvas canvas(40, 40);
  const RECT rect{0, 0, 30, 15};
  ASSERT_TRUE(skin->DrawEdit(canvas.dc, &rect, 0));
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  // A COLORREF has red in the low byte, a canvas pixel has it in the high one, so the channels are
  // swapped before comparing.
  auto asPixel = [](COLORREF c) { return std::uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
  EXPECT_EQ(asPixel(face), Rgb(canvas.At(0, 0)));
  EXPECT_EQ(asPixel(window), Rgb(canvas.At(1, 0)));
  // The splitter is drawn without replacement.
  const RECT splitter{0, 20, 15, 35};
  ASSERT_TRUE(skin->DrawExplorerBarSplitter(canvas.dc, &splitter));
  EXPECT_EQ(0xFF00FFu, Rgb(canvas.At(0, 20)));
}

TEST_F(SkinManagerTest, ComboDropDownSkipsPureGreenAndStaysInsideThePicture) {
  PixelTable combo = Cells(24, 25, 6);
  // Cell 3 has a green pixel at its (0, 0).
  combo.pixels[3 * 24] = 0x00FF00;
  WritePicture(WidgetFile("common/combo.bmp"), combo);
  auto skin = StartSkin("[Controls]\nComboBoxSkin=combo.bmp\n");
  DibCanvas canvas(44, 45, true, 0x123456);
  const RECT rect{0, 0, 44, 45};
  // State 0 draws cell 3. The cell of 24 by 25 keeps its size and is centred: 44 / 2 - 24 / 2 = 10
  // across and, with integer division, 45 / 2 - 25 / 2 = 10 down.
  ASSERT_TRUE(skin->DrawComboBoxDropDown(canvas.dc, &rect, 0));
  // x0 = 22 - 12, y0 = 22 - 12.
  EXPECT_EQ(0x123456u, Rgb(canvas.At(10, 10)));
  EXPECT_EQ(CellPixel(3, 1, 0), Rgb(canvas.At(11, 10)));
  // The cell's last pixel lands at 10 + 23 and 10 + 24; the next one out, checked below, keeps the
  // fill colour.
  EXPECT_EQ(CellPixel(3, 23, 24), Rgb(canvas.At(33, 34)));
  EXPECT_EQ(0x123456u, Rgb(canvas.At(34, 35)));
  // Pressed: cell 5, the last one; a cell reaching past the picture copies only what exists.
  ASSERT_TRUE(skin->DrawComboBoxDropDown(canvas.dc, &rect, 0x100));
  // The pixel that stayed bare in the first drawing is painted now, because cell 5 has no green at
  // its corner.
  EXPECT_EQ(CellPixel(5, 0, 0), Rgb(canvas.At(10, 10)));
}

TEST_F(SkinManagerTest, RightTiledRebarStartsLeftOfTheRightEdge) {
  WritePicture(WidgetFile("common/rebar.bmp"), Cells(10, 4, 1));
  WritePicture(WidgetFile("common/grip.bmp"), Cells(3, 9, 1));
  auto skin = StartSkin("[Controls]\nReBarSkin=rebar.bmp\nReBarGripSkin=grip.bmp\nReBarSkinType=right-tile\n");
  DibCanvas canvas(40, 4, true, 0x111111);
  const RECT rect{10, 0, 35, 4};
  // The first tile starts at 35 - 1 - 10 = 24 and the rest follow in steps of 10 to the left. The
  // last one starts at 4, before the rect's left edge at 10, and is drawn in full.
  ASSERT_TRUE(skin->DrawReBar(canvas.dc, &rect, true));
  // Tiles at 24, 14 and 4: the rightmost column of the rect is left alone.
  EXPECT_EQ(CellPixel(0, 0, 0), Rgb(canvas.At(24, 0)));
  EXPECT_EQ(CellPixel(0, 9, 0), Rgb(canvas.At(33, 0)));
  EXPECT_EQ(0x111111u, Rgb(canvas.At(34, 0)));
  EXPECT_EQ(CellPixel(0, 0, 0), Rgb(canvas.At(4, 0)));
  // Without the logo the same type tiles from the left.
  DibCanvas plain(40, 4, true, 0x111111);
  ASSERT_TRUE(skin->DrawReBar(plain.dc, &rect, false));
  EXPECT_EQ(CellPixel(0, 0, 0), Rgb(plain.At(10, 0)));
  // Tiles from the left start at 10, 20 and 30, so x = 34 shows column 4 and the last column is
  // covered too.
  EXPECT_EQ(CellPixel(0, 4, 0), Rgb(plain.At(34, 0)));
}

TEST_F(SkinManagerTest, PicturesOfAnotherKindAreNeverDrawn) {
  std::ofstream(WidgetFile("common/button.gif")) << "GIF89a";
  auto skin = StartSkin("[Controls]\nButtonSkin=button.gif\nEditSkin=missing.bmp\n");
  DibCanvas canvas(20, 20);
  const RECT rect{0, 0, 20, 20};
  // The entry alone makes the skin count as present; whether its picture can be loaded only shows
  // when it is drawn.
  EXPECT_TRUE(skin->HasButtonSkin());
  EXPECT_FALSE(skin->DrawButton(canvas.dc, &rect, 0));
  // Drawn a second time so that the result after a failed load is checked as well.
  EXPECT_FALSE(skin->DrawButton(canvas.dc, &rect, 0));
  EXPECT_FALSE(skin->DrawEdit(canvas.dc, &rect, 0));
}

TEST_F(SkinManagerTest, PngPicturesDrawThroughTheResourceManager) {
  WritePicture(WidgetFile("common/status.png"), Cells(13, 13, 3));
  auto skin = StartSkin("[Controls]\nStatusBarSkin=status.png\nStatusBarSkinType=stretch\n");
  DibCanvas canvas(60, 20);
  const RECT rect{0, 0, 60, 20};
  ASSERT_TRUE(skin->DrawStatusBarPane(canvas.dc, &rect));
  // The pane uses cell 1 of the three. Stretched over 60 by 20, the cell's opposite corners must
  // land on the rect's corners, with nothing from cells 0 or 2.
  EXPECT_EQ(CellPixel(1, 0, 0), Rgb(canvas.At(0, 0)));
  EXPECT_EQ(CellPixel(1, 12, 12), Rgb(canvas.At(59, 19)));
}

TEST_F(SkinManagerTest, NumberedToolBarPicturesEndAtTheFirstEntryWithoutANumber) {
  WritePicture(WidgetFile("common/three.bmp"), PixelTable{2, 2, {0xAA0000, 0xAA0000, 0xAA0000, 0xAA0000}});
  WritePicture(WidgetFile("common/four.bmp"), PixelTable{2, 2, {0x00BB00, 0x00BB00, 0x00BB00, 0x00BB00}});
  // Each value is a button number, a colon and a picture, with leading spaces allowed. The second
  // entry has no number and ends the list, so the third is not reached although it is well formed.
  auto skin = StartSkin("[Controls]\nToolBarSkin1= 3:three.bmp\nToolBarSkin2=four.bmp\nToolBarSkin3=4:four.bmp\n"
                        "ToolBarSkinX_Left=1\n");
  DibCanvas canvas(10, 10);
  const int ids[] = {3, 4};
  const RECT rects[] = {{0, 0, 4, 2}, {0, 5, 4, 7}};
  // Still succeeds although nothing is listed for id 4; ids and rects are matched by position.
  ASSERT_TRUE(skin->DrawToolBarSkins(canvas.dc, 2, ids, rects));
  EXPECT_EQ(0u, Rgb(canvas.At(0, 0)));  // the left edge moved right by one
  EXPECT_EQ(0xAA0000u, Rgb(canvas.At(1, 0)));
  EXPECT_EQ(0u, Rgb(canvas.At(2, 5)));  // entry 4 was never taken
}

TEST_F(SkinManagerTest, LogoOnTheLeftInAnyCapitals) {
  WritePicture(WidgetFile("common/logo.bmp"), PixelTable{2, 1, {0xFFFFFF, 0xFFFFFF}});
  auto skin = StartSkin("[Controls]\nLogoSkin=logo.bmp\nLogoSkinPosition=LeFt\n");
  SIZE size{};
  EXPECT_TRUE(skin->GetLogoSize(&size));
  // The call succeeds before the picture is loaded but gives width 0; drawing the logo is what
  // makes the real width known.
  EXPECT_EQ(0, size.cx);  // not drawn yet
  DibCanvas canvas(10, 2, true, 0x0000FF);
  const RECT rect{4, 0, 10, 2};
  ASSERT_TRUE(skin->DrawLogo(canvas.dc, &rect));
  // MERGECOPY of white with the DC's white brush keeps the picture.
  EXPECT_NE(0x0000FFu, Rgb(canvas.At(0, 0)));
  EXPECT_EQ(0x0000FFu, Rgb(canvas.At(8, 0)));
  EXPECT_TRUE(skin->GetLogoSize(&size));
  EXPECT_EQ(2, size.cx);
}

// The frame pictures of a complete frame skin: two cells for the parts, five for the buttons.
std::string FrameSkin(const std::string& leaveOut = std::string()) {
  const char* keys[] = {"TitleBarCloseButtonSkin", "TitleBarRestoreButtonSkin", "TitleBarMaximizeButtonSkin",
                        "TitleBarMinimizeButtonSkin", "TitleBarSkin", "FrameTopSkin", "FrameTopRightSkin",
                        "FrameRightSkin", "FrameBottomRightSkin", "FrameBottomSkin", "FrameBottomLeftSkin",
                        "FrameLeftSkin", "FrameTopLeftSkin"};
  std::string text = "[Controls]\n";
  for (const char* key : keys)
    if (key != leaveOut) text += std::string(key) + "=" + key + ".bmp\n";
  return text + "TitleBarMaximizeRestoreButtonX=50\nTitleBarMaximizeRestoreButtonY=2\nTitleBarSkinType=tile\n";
}

// The Windows version and visual-style state the platform reports; the theme manager starts
// again under them, as it does when the system's style changes.
class ThemedSkinTest : public SkinManagerTest {
 protected:
  static constexpr COLORREF kThemeShadow = RGB(0x11, 0x22, 0x33);     // TMT_BTNSHADOW
  static constexpr COLORREF kThemeHighlight = RGB(0x44, 0x55, 0x66);  // TMT_BTNHIGHLIGHT
  static constexpr COLORREF kThemeMenuText = RGB(7, 8, 9);            // TMT_MENUTEXT

  void Report(DWORD major, bool themed) {
    system_->majorVersion = major;
    // Major version 5 is reported as 5.1, the others as minor version 0.
    system_->minorVersion = major == 5 ? 1 : 0;
    system_.Apply();
    style_->active = themed;
    // Only these three properties exist in the style; a colour that needs another one has to fall
    // back to the system.
    style_->colours = {{1617, kThemeShadow}, {1621, kThemeHighlight}, {1608, kThemeMenuText}};
    style_.Apply();
    // Must come after both Apply calls, since the theme manager starts under the state they set.
    // Colours and picture variants also need ReloadSkin afterwards.
    YyxGetThemeManager()->Initialize();
  }
  // Clears the style and starts the theme manager again, so that the next test does not inherit
  // this one's theme.
  void TearDown() override {
    tw::SetVisualStyleSettings({});
    YyxGetThemeManager()->Initialize();
  }

  tw::testing::ScopedSystemSettings system_;
  tw::testing::ScopedVisualStyle style_;
};

TEST_F(ThemedSkinTest, TheVariantFollowsTheVersionAndTheVisualStyle) {
  // Each variant is one solid colour, so the centre pixel alone tells which picture was chosen.
  WritePicture(WidgetFile("common/plain.png"), PixelTable{4, 4, std::vector<std::uint32_t>(16, 0x111111)});
  WritePicture(WidgetFile("common/vista.png"), PixelTable{4, 4, std::vector<std::uint32_t>(16, 0x222222)});
  WritePicture(WidgetFile("common/classic.png"), PixelTable{4, 4, std::vector<std::uint32_t>(16, 0x333333)});
  WritePicture(WidgetFile("common/grip.png"), PixelTable{4, 4, std::vector<std::uint32_t>(16, 0x444444)});
  auto skin = StartSkin(
      "[Controls]\nReBarSkin=plain.png\nReBarSkinVista=vista.png\nReBarSkinClassic=classic.png\n"
      "ReBarGripSkin=grip.png\n");
  const struct {
    DWORD major;
    bool themed;
    std::uint32_t drawn;
  } cases[] = {{6, true, 0x222222}, {6, false, 0x333333}, {5, true, 0x111111}, {5, false, 0x333333}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + (c.themed ? " themed" : " classic"));
    Report(c.major, c.themed);
    // The variant is chosen on loading, so the reload has to follow Report.
    ASSERT_TRUE(skin->ReloadSkin());
    DibCanvas canvas(40, 20);
    const RECT rect{0, 0, 40, 20};
    ASSERT_TRUE(skin->DrawReBar(canvas.dc, &rect, false));
    EXPECT_EQ(c.drawn, Rgb(canvas.At(20, 10)));
  }
}

TEST_F(ThemedSkinTest, VisualStyleColoursFillWhatTheSkinLeavesWithFixedSeparatorsFromWindows6) {
  auto skin = StartSkin("[Colors]\nReBarText=#010203\n");
  auto colors = Colors();
  ASSERT_TRUE(colors);
  Report(6, true);
  ASSERT_TRUE(skin->ReloadSkin());
  EXPECT_EQ(kThemeMenuText, colors->GetColor(1));
  EXPECT_EQ(2, colors->GetColorSource(1));
  EXPECT_EQ(kThemeShadow, colors->GetColor(9));
  // Under version 6 the two separator colours are fixed values instead of the style's shadow and
  // highlight, yet their source is still given as 2.
  EXPECT_EQ(COLORREF(0xE3E1E1), colors->GetColor(32));
  EXPECT_EQ(COLORREF(0xFFFEFA), colors->GetColor(33));
  EXPECT_EQ(2, colors->GetColorSource(32));
  EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), colors->GetColor(4));  // the style lacks the property
  EXPECT_EQ(3, colors->GetColorSource(4));
  EXPECT_EQ(1, colors->GetColorSource(7));
  // "#010203" reversed into a COLORREF; the dock text has no entry of its own here.
  EXPECT_EQ(0x030201u, colors->GetColor(36));  // the dock text follows the skin's bar text

  Report(5, true);
  ASSERT_TRUE(skin->ReloadSkin());
  // With the same definition under version 5, the separators do come from the style.
  EXPECT_EQ(kThemeShadow, colors->GetColor(32));
  EXPECT_EQ(kThemeHighlight, colors->GetColor(33));

  Report(6, false);
  ASSERT_TRUE(skin->ReloadSkin());
  // With no style active, the same entry falls through to the system colour.
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), colors->GetColor(32));
  EXPECT_EQ(3, colors->GetColorSource(32));
}

TEST_F(ThemedSkinTest, MenuMetricsUnderAVisualStyle) {
  const struct {
    DWORD major;
    int item, separator, width;
  } cases[] = {{6, 19 + 2, 21 / 4, 100 + 16 + 4 + 4}, {5, 19, 19 / 4, 100 + 16 + 4}};
  auto skin = StartSkin("[Controls]\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.major);
    Report(c.major, true);
    // There is no ReloadSkin here: the metrics follow the theme at the time of the call.
    EXPECT_EQ(c.item, skin->GetMenuItemHeight(5, false));
    EXPECT_EQ(c.separator, skin->GetMenuItemHeight(5, true));
    EXPECT_EQ(c.width, skin->GetMenuItemWidth(100));
  }
}

class SkinFrameTest : public SkinManagerTest {
 protected:
  void WriteFramePictures() {
    const char* parts[] = {"TitleBarSkin", "FrameTopSkin", "FrameRightSkin", "FrameBottomSkin", "FrameLeftSkin"};
    for (const char* part : parts) WritePicture(WidgetFile(std::string("common/") + part + ".bmp"), Cells(4, 4, 2));
    const char* buttons[] = {"TitleBarCloseButtonSkin", "TitleBarRestoreButtonSkin", "TitleBarMaximizeButtonSkin",
                             "TitleBarMinimizeButtonSkin"};
    for (const char* button : buttons) WritePicture(WidgetFile(std::string("common/") + button + ".bmp"), Cells(6, 5, 5));
    // Replaces the restore picture from the loop with a larger one, so that maximize and restore
    // differ in size.
    WritePicture(WidgetFile("common/TitleBarRestoreButtonSkin.bmp"), Cells(8, 7, 5));
    // The top-left corner's active half has a magenta triangle in its top-left.
    PixelTable corner = Cells(4, 4, 2);
    // Row 0 gets three magenta pixels, row 1 two, row 2 one and row 3 none. The row step is 8, as
    // the strip holds two cells of 4.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4 - y - 1; ++x) corner.pixels[std::size_t(y * 8 + x)] = 0xFF00FF;
    WritePicture(WidgetFile("common/FrameTopLeftSkin.bmp"), corner);
    for (const char* plain : {"FrameTopRightSkin", "FrameBottomRightSkin", "FrameBottomLeftSkin"})
      WritePicture(WidgetFile(std::string("common/") + plain + ".bmp"), Cells(4, 4, 2));
  }
};

TEST_F(SkinFrameTest, TwelveOfThirteenPicturesAreNoFrameSkin) {
  // No picture is written, so the answer rests on the definition: a single missing entry turns the
  // whole frame skin off.
  auto skin = StartSkin(FrameSkin("FrameLeftSkin"));
  EXPECT_FALSE(skin->IsFrameSkinEnabled());
}

TEST_F(SkinFrameTest, CaptionButtonsShareTheirPlaceAndKeepTheirOwnSize) {
  WriteFramePictures();
  auto skin = StartSkin(FrameSkin());
  ASSERT_TRUE(skin->IsFrameSkinEnabled());
  RECT maximize{}, restore{};
  ASSERT_TRUE(skin->GetCaptionButtonRect(&maximize, SC_MAXIMIZE));
  ASSERT_TRUE(skin->GetCaptionButtonRect(&restore, SC_RESTORE));
  // One X and Y pair, 50 and 2, serves both buttons, and each adds its own cell size: 6 by 5 here,
  // 8 by 7 for restore.
  EXPECT_EQ("50,2,56,7", Text(maximize));
  EXPECT_EQ("50,2,58,9", Text(restore));
  RECT untouched{1, 2, 3, 4};
  // A command without a caption button fails and leaves the caller's rectangle as it was.
  EXPECT_FALSE(skin->GetCaptionButtonRect(&untouched, SC_MOVE));
  EXPECT_EQ("1,2,3,4", Text(untouched));
  // Hot and inactive: hot's cell.
  DibCanvas canvas(10, 10);
  const RECT button{0, 0, 6, 5};
  ASSERT_TRUE(skin->DrawCaptionButton(canvas.dc, &button, SC_CLOSE, 0x10 | 0x200000));
  EXPECT_EQ(CellPixel(1, 0, 0), Rgb(canvas.At(0, 0)));
}

TEST_F(SkinFrameTest, TiledTitleBarRepeatsTheCell) {
  WriteFramePictures();
  auto skin = StartSkin(FrameSkin());
  DibCanvas canvas(10, 4);
  const RECT rect{0, 0, 10, 4};
  // The inactive title bar uses cell 1. Tiles start at 0, 4 and 8, so x = 9 shows column 1; no
  // pixel of cell 0 may appear between them.
  ASSERT_TRUE(skin->DrawTitleBar(canvas.dc, &rect, false));
  EXPECT_EQ(CellPixel(1, 0, 0), Rgb(canvas.At(0, 0)));
  EXPECT_EQ(CellPixel(1, 0, 0), Rgb(canvas.At(4, 0)));
  EXPECT_EQ(CellPixel(1, 1, 3), Rgb(canvas.At(9, 3)));
}

TEST_F(SkinFrameTest, TheWindowRegionLeavesOutTheMagentaOfTheCorners) {
  WriteFramePictures();
  auto skin = StartSkin(FrameSkin());
  const RECT window{0, 0, 40, 30};
  HRGN region = nullptr;
  ASSERT_TRUE(skin->CreateFrameRegion(&region, &window));
  ASSERT_NE(nullptr, region);
  EXPECT_FALSE(PtInRegion(region, 0, 0));   // the triangle
  // Row 1 is magenta at x = 0 and 1, so this is the triangle's edge; row 0 ends at x = 2, which
  // leaves (3, 0) inside the region.
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_TRUE(PtInRegion(region, 3, 0));
  EXPECT_TRUE(PtInRegion(region, 0, 3));
  EXPECT_TRUE(PtInRegion(region, 39, 0));   // a corner without magenta is whole
  EXPECT_TRUE(PtInRegion(region, 20, 15));
  EXPECT_TRUE(PtInRegion(region, 39, 29));
  tw::testing::TestWindow frame;
  ASSERT_NE(0, SetWindowRgn(frame.hwnd(), region, FALSE));  // the window owns the region now
  // GetWindowRgn copies into a region that already exists, so an empty one is made first.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  // ERROR is what the call returns for a window that has no region.
  ASSERT_NE(ERROR, GetWindowRgn(frame.hwnd(), copy));
  EXPECT_FALSE(PtInRegion(copy, 0, 0));
  EXPECT_TRUE(PtInRegion(copy, 20, 15));
  // Only the copy is deleted here; the first region went to the window and must not be freed by
  // the test.
  DeleteObject(copy);
}

}  // namespace
