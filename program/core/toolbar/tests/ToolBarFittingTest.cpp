// How many items fit a bar and how far labels are shortened, with labels of seven pixels a
// character, at 96 and 120 DPI; and labels measured with a real font.
#include <gtest/gtest.h>

#include "ToolBarFitting.h"
#include "ToolBarTestSupport.h"
#include "core_library/ScreenDpi.h"
#include "platform/utf16.h"

namespace {

using toolbar::Fit;
using toolbar::FitResult;

// A description of buttons with these labels, each limited by `maxSize` when it is given.
std::u16string Bar(std::initializer_list<const char16_t*> labels, const char16_t* maxSize = nullptr) {
  // Builds the markup by plain joining. Labels and sizes go in unescaped, so a quote, an ampersand
  // or a '<' in them would break the document.
  std::u16string text = u"<bar>";
  for (const char16_t* label : labels) {
    text += u"<button text='";
    text += label;
    text += u"'";
    if (maxSize) text += std::u16string(u" text-max-size='") + maxSize + u"'";
    text += u"/>";
  }
  return text + u"</bar>";
}

class ToolBarFittingTest : public ::testing::Test {
 protected:
  // The override outlives a test: the table below ends with 96 still set, and later tests would
  // measure with it.
  void TearDown() override { SetScreenDpiOverride(0); }
  // Parses the text anew for each call, because Fit writes its marks into the description and a
  // second run should not start from those of the first.
  FitResult FitBar(const std::u16string& text, int width) {
    ComPtr<YzIXmlDocument> description = services_.Parse(text.c_str());
    return Fit(description.Get(), width, measure_);
  }
  ToolBarServices services_;
  // A fixed width per character keeps the expected numbers independent of the installed fonts:
  // "Item 0" is 6 * 7 = 42 pixels, and 3 + 42 + 10 makes the 55 used below.
  toolbar::TextMeasure measure_ = &SevenPerCharacter;
};

const char16_t kLong[] = u"Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";  // 40 characters, 280 pixels

struct FitCase {
  const char* what;
  int dpi;
  std::u16string bar;
  int width;
  int count;
  // The label width in pixels that Fit settled on, or -1 when it set no limit.
  int cap;
};

TEST_F(ToolBarFittingTest, CountsLeadingItemsAndCapsLabels) {
  const FitCase cases[] = {
      // 6 + 55 per item, and 19 + 30 kept free while more follow.
      {"equal labels, 96 DPI", 96, Bar({u"Item 0", u"Item 1", u"Item 2", u"Item 3", u"Item 4", u"Item 5"}), 280, 4, -1},
      // 7 + 57 per item (3 stays 3, 10 becomes 12), 23 + 37 kept free.
      {"equal labels, 120 DPI", 120, Bar({u"Item 0", u"Item 1", u"Item 2", u"Item 3", u"Item 4", u"Item 5"}), 280, 3, -1},
      {"the last item needs only the end reserve", 96, Bar({u"Item 0", u"Item 1"}), 6 + 55 + 55 + 19, 2, -1},
      {"one pixel less hides it", 96, Bar({u"Item 0", u"Item 1"}), 6 + 55 + 55 + 18, 1, -1},
      // 140, 70, 56, 42 pixels: the cap falls to 70, then to 56, when all four fit.
      {"caps fall to the next label width", 96,
       Bar({u"Aaaaaaaaaaaaaaaaaaaa", u"Bbbbbbbbbb", u"Cccccccc", u"Dddddd"}, u"200,16"), 300, 4, 56},
      {"labels of 42 pixels are capped at 96 DPI", 96, Bar({kLong, u"Bbbbbb", u"Cccccc"}, u"100,16"), 230, 3, 42},
      // The floor of 35 becomes 43.
      {"but not at 120 DPI", 120, Bar({kLong, u"Bbbbbb", u"Cccccc"}, u"100,16"), 230, 1, -1},
      {"a second label of 35 pixels is not capped", 96, Bar({kLong, u"Bbbbb", u"Ccccc"}, u"100,16"), 170, 1, -1},
      {"everything fits", 96, Bar({u"A", u"B"}), 1000, 2, -1},
  };
  // The first row, traced: four items end at 6 + 4 * 55 = 226, and with 49 kept free that is 275
  // of 280; a fifth item would need 281 before any reserve. At 120 DPI three items need 7 + 171 +
  // 60 = 238, while four need 295.
  for (const FitCase& c : cases) {
    // Set before the bar is fitted, since the margins, the reserves and the floor for the cap all
    // scale with it.
    SetScreenDpiOverride(c.dpi);
    const FitResult fit = FitBar(c.bar, c.width);
    EXPECT_EQ(fit.count, c.count) << c.what;
    EXPECT_EQ(fit.cap, c.cap) << c.what;
  }
}

TEST_F(ToolBarFittingTest, NoCapWhenAutoAdjustIsOffOrBookmarksLiveInTheFileOrganiser) {
  const std::u16string bar = Bar({u"Aaaaaaaaaaaaaaaaaaaa", u"Bbbbbbbbbb", u"Cccccccc", u"Dddddd"}, u"200,16");
  services_.SetSetting(u"client.PersonalBar-AutoAdjustButton", u"false");
  FitResult fit = FitBar(bar, 300);
  // Uncapped, two items need 6 + 153 + 83 + 49 = 291 of 300 pixels, and the third would end at
  // 311. The same bar shows all four in the table above, where the cap of 56 brings it to 268 + 19
  // = 287.
  EXPECT_EQ(fit.count, 2);
  EXPECT_EQ(fit.cap, -1);
  // Adjusting is switched on again, so that the bookmark mode alone accounts for the missing cap.
  services_.SetSetting(u"client.PersonalBar-AutoAdjustButton", u"true");
  services_.SetSetting(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
  fit = FitBar(bar, 300);
  EXPECT_EQ(fit.count, 2);
  EXPECT_EQ(fit.cap, -1);
}

TEST_F(ToolBarFittingTest, CappedLabelsAreMarkedCut) {
  ComPtr<YzIXmlDocument> description =
      services_.Parse(Bar({u"Aaaaaaaaaaaaaaaaaaaa", u"Bbbbbbbbbb", u"Cccccccc", u"Dddddd"}, u"200,16").c_str());
  ASSERT_EQ(Fit(description.Get(), 300, measure_).cap, 56);
  ComPtr<YzIXmlElement> root = RootOf(description.Get());
  // Only labels wider than the cap count as cut: 140 and 70 pixels exceed 56, the third is exactly
  // 56 and the fourth is 42.
  const char16_t* expected[] = {u"true", u"true", u"false", u"false"};
  for (int i = 0; i < 4; ++i) {
    ComPtr<YzIXmlElement> item;
    root->GetChild(UINT(i), item.Put());
    bool cut = false;
    item->GetOwnBoolByName(u"ellipsis-visible", &cut, false);
    EXPECT_EQ(cut ? u"true" : u"false", std::u16string(expected[i])) << i;
  }
}

TEST_F(ToolBarFittingTest, LabelsWithoutAMaximumSizeAreNeverCutAndAutoAdjustStopsAfterTenRuns) {
  // Counts calls to the measure, which shows how often Fit went over the bar.
  int measured = 0;
  toolbar::TextMeasure counting = [&](const std::u16string& font, const std::u16string& text) {
    ++measured;
    return SevenPerCharacter(font, text);
  };
  ComPtr<YzIXmlDocument> description = services_.Parse(Bar({u"Bbbbbb", kLong, u"Cccccc"}).c_str());
  const FitResult fit = Fit(description.Get(), 230, counting);
  // The cap changes no width, so every run measures the same two items: the first pass and ten more.
  EXPECT_EQ(fit.count, 1);
  // The cap is reported although it gained no room: without a maximum size the long label keeps
  // its 280 pixels.
  EXPECT_EQ(fit.cap, 42);
  // Each run measures the first label, then the long one that does not fit, and stops there: 11
  // runs * 2 labels.
  EXPECT_EQ(measured, 22);
  ComPtr<YzIXmlElement> first;
  // Index 1 is the button with the 40-character label, the one wider than the cap.
  RootOf(description.Get())->GetChild(1, first.Put());
  EXPECT_EQ(Attr(first.Get(), u"ellipsis-visible"), u"<none>");
}

TEST_F(ToolBarFittingTest, KindsAndStylesAddTheirWidths) {
  // Widths leave out what the bar adds around the item, so a new kind needs only its own sum here.
  struct KindCase {
    const char16_t* item;
    int width;  // of the item alone
  };
  // Label "Ab" is 14 pixels; a shown label adds 3 before it.
  const KindCase cases[] = {
      {u"<separator text='Ab'/>", 2},
      {u"<button text='Ab'/>", 3 + 14 + 10},
      {u"<button text='Ab' button-style='down-arrow'/>", 3 + 14 + 18},
      {u"<togglebutton text='Ab' button-style='bookmark-toggle'/>", 3 + 14 + 29},
      {u"<button text='Ab' button-style='bookmark-folder-text'/>", 3 + 14 + 11},
      {u"<button text='Ab' button-style='bookmark-item' icon-size='16,16' icon-src-id='x'/>", 21 + 14 + 16},
      {u"<button text='Ab' button-style='bookmark-folder-text-with-icon' icon-src-id='x' icon-size='16,16'/>",
       46 + 14},
      {u"<button button-style='bookmark-label-text' icon-src-id='x'/>", 12 + 10},
      {u"<button text='Ab' icon-src-id='x' icon-size='16,16'/>", 16 + 3 + 14 + 10},
      {u"<button text='Ab' text-visible='false' icon-src-id='x' icon-visible='false'/>", 10},
      {u"<combo text='Ab'/>", 3 + 14 + 29},
      {u"<label text='Ab'/>", 3 + 14},
  };
  for (const KindCase& c : cases) {
    // A lone item is also the last, so the 30 pixels for further items are not kept free. A plain
    // button of 27 therefore needs 6 + 27 + 19 = 52, and at 51 it is hidden.
    ComPtr<YzIXmlDocument> description = services_.Parse((std::u16string(u"<bar>") + c.item + u"</bar>").c_str());
    // 6 before the item and 19 after it: a bar one pixel narrower than that hides it.
    EXPECT_EQ(Fit(description.Get(), 6 + c.width + 19, measure_).count, 1) << tw::Utf16ToUtf8(c.item);
    EXPECT_EQ(Fit(description.Get(), 6 + c.width + 18, measure_).count, 0) << tw::Utf16ToUtf8(c.item);
  }
}

TEST(ToolBarFontDescriptionTest, ReadsFaceSizeAndStyle) {
  SetScreenDpiOverride(96);
  auto bold = toolbar::FontFromDescription(u"DejaVu Sans,9,,B");
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->face, u"DejaVu Sans");
  EXPECT_EQ(bold->points, 9.0f);
  // Style letters combine as bits: B gives 1, and BI below gives 3.
  EXPECT_EQ(bold->style, 1u);
  auto cut = toolbar::FontFromDescription(u",9.5,0xff0000,BI");
  ASSERT_TRUE(cut);
  // Fractions of a point are dropped, here from 9.5.
  EXPECT_EQ(cut->points, 9.0f);
  EXPECT_EQ(cut->style, 3u);
  // Face and size may be left empty, but text without the comma-separated fields yields no font at
  // all.
  EXPECT_EQ(toolbar::FontFromDescription(u",,,D")->style, 0x1000u);
  EXPECT_FALSE(toolbar::FontFromDescription(u"no description"));
  SetScreenDpiOverride(120);
  // 9 * 120 / 96 is 11.25, which becomes 11.
  EXPECT_EQ(toolbar::FontFromDescription(u"DejaVu Sans,9,,B")->points, 11.0f);
  // This test does not use the fixture, so it has to clear the override itself.
  SetScreenDpiOverride(0);
}

TEST_F(ToolBarFittingTest, MeasuresWithTheMainWindowsRenderer) {
  services_.AddDefinitions(u"<widgets><XmlWidget factory-id='Empty' weight='1,1'/></widgets>");
  EXPECT_EQ(toolbar::MeasureText(u"", u"Tool", 0), 0) << "no main window";
  // The name matters: the measuring code finds its renderer through the window called
  // "MainWindow", and without one the width above was 0.
  ComPtr<YzIWidget> window = services_.CreateWindow(u"MainWindow", u"Empty");
  const int plain = toolbar::MeasureText(u"", u"Tool bar", 0);
  EXPECT_GT(plain, 0);
  EXPECT_GT(toolbar::MeasureText(u"DejaVu Sans,20,,", u"Tool bar", 0), plain);
  // A description that cannot be read measures as 0 and does not fall back to the default font.
  EXPECT_EQ(toolbar::MeasureText(u"not a font", u"Tool bar", 0), 0);
  if (XmlWidgetWindow* main = XmlWidgetWindow::FromUnknown(window.Get())) DestroyWindow(main->Window());
}

}  // namespace
