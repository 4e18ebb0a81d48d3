// The cabinet icon bar: one icon per run of a site's tabs over the run's span, kept apart from
// its neighbours by the margin rules, reused by tab id; the dragged tab's area; and the plug-in's
// control contract and icon-bar calls, before, with and after its window.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "BuilderFactory.h"
#include "cabinet/CabinetIconBar.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/TestServiceCore.h"
#include "framework/ResourceReleaser.h"
#include "images/TabImage.h"
#include "layout/ModuleDpi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/utf16.h"

namespace {

// Fixed widths in place of measured text, so the expected pixels can be worked out by hand: seven
// pixels a character makes "alpha" 35 wide and "beta" 28. The sums in the tests below rest on
// these three values; changing one moves their limits.
TCabinetIconMetrics Metrics() {
  TCabinetIconMetrics metrics;
  metrics.FaviconBaseWidth = 18;
  metrics.MinHoveredWidth = 22;
  metrics.TextWidth = [](const std::u16string& title) { return 7.0 * double(title.size()); };
  return metrics;
}

// The key serves as the title too, so a tab's site also decides how much text its icon has to fit.
// An empty key therefore gives an empty title. A higher z puts the tab further in front.
TCabinetIconInput Tab(const char16_t* id, const char16_t* key, double left, double right, double z = 0) {
  TCabinetIconInput tab;
  tab.TabId = id;
  tab.Key = key;
  tab.Title = key;
  tab.Area = TRectD(left, 0, right, 24);
  tab.Z = z;
  return tab;
}

// Tabs that merely stand for their run have icon objects too, so the hidden ones are filtered out
// here. The order of Icons() is kept, and the tests index into it from left to right. The pointers
// belong to the layout: fetch them again after another Layout call, which can drop icons of closed
// tabs.
std::vector<const TCabinetIcon2*> Shown(const TCabinetIconLayout& layout) {
  std::vector<const TCabinetIcon2*> shown;
  for (const TCabinetIcon2* icon : layout.Icons())
    if (icon->Visible) shown.push_back(icon);
  return shown;
}

class CabinetIconLayoutTest : public ::testing::Test {
 protected:
  // At 96 DPI a design pixel is one real pixel, so the expected numbers need no scaling. The
  // setting is global to the module, hence the reset in the destructor.
  CabinetIconLayoutTest() { SetModuleDpi(96); }
  ~CabinetIconLayoutTest() override { SetModuleDpi(0); }
  TCabinetIconLayout layout{Metrics()};
};

// The second argument of Layout, 5 here, shifts the icons: the run starting at 0 is expected at 5
// and the one starting at 294 at 299.
TEST_F(CabinetIconLayoutTest, ARunOfASitesTabsHasOneIconOverItsSpanAndANeighbourTwoPixelsAway) {
  // Three tabs of one site, then two of another; the first tab is in front.
  layout.Layout({Tab(u"1", u"alpha", 0, 98, 10), Tab(u"2", u"alpha", 98, 196), Tab(u"3", u"alpha", 196, 294),
                 Tab(u"4", u"beta", 294, 392), Tab(u"5", u"beta", 392, 490)},
                5);
  const auto shown = Shown(layout);
  ASSERT_EQ(shown.size(), 2u);
  // Both wide enough for their lines: two pixels kept between them, taken from the first.
  EXPECT_EQ(shown[0]->TabId, u"1");
  EXPECT_DOUBLE_EQ(shown[0]->Left, 5);
  // The run spans 0 to 294 and gives up two pixels at its right: 294 - 2 = 292. The second run
  // keeps its full 490 - 294 = 196.
  EXPECT_DOUBLE_EQ(shown[0]->Width, 292);
  EXPECT_EQ(shown[1]->TabId, u"4");
  EXPECT_DOUBLE_EQ(shown[1]->Left, 5 + 294);
  EXPECT_DOUBLE_EQ(shown[1]->Width, 196);
  // Every tab met has its icon object, shown or standing for its run.
  for (const char16_t* id : {u"1", u"2", u"3", u"4", u"5"}) EXPECT_TRUE(layout.ExistIcon(id));
  EXPECT_FALSE(layout.ExistIcon(u"6"));
  // A tab whose icon is hidden still carries the number of its run, counted from 1, so tab 2
  // shares 1 with the icon shown for tab 1.
  EXPECT_EQ(layout.FindIcon(u"2")->DomainId, 1);
  EXPECT_EQ(layout.FindIcon(u"5")->DomainId, 2);
}

// Tab 2 has an empty key and parts two tabs of the same site, so three icons are shown: 1, 2 and
// 3. Tab 4 continues the run of tab 3 but cannot make an icon, and so gets no object at all, not
// even a hidden one.
TEST_F(CabinetIconLayoutTest, ATabOfAnotherKindBreaksARunAndATabWithoutAFaviconGetsNoIcon) {
  TCabinetIconInput noFavicon = Tab(u"4", u"alpha", 294, 392);
  noFavicon.CanMakeIcon = false;
  layout.Layout({Tab(u"1", u"alpha", 0, 98), Tab(u"2", u"", 98, 196), Tab(u"3", u"alpha", 196, 294), noFavicon}, 0);
  const auto shown = Shown(layout);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0]->TabId, u"1");
  EXPECT_EQ(shown[2]->TabId, u"3");
  EXPECT_FALSE(layout.ExistIcon(u"4"));
  // Once its favicon is there it gets one, and the icons met before are the same objects.
  const TCabinetIcon2* first = layout.FindIcon(u"1");
  // Without tab 2 the three alpha tabs are adjacent and merge into one run, which is why a single
  // icon is shown at the end although three objects exist.
  layout.Layout({Tab(u"1", u"alpha", 0, 98), Tab(u"3", u"alpha", 98, 196), Tab(u"4", u"alpha", 196, 294)}, 0);
  EXPECT_EQ(layout.FindIcon(u"1"), first);
  EXPECT_TRUE(layout.ExistIcon(u"4"));
  EXPECT_FALSE(layout.ExistIcon(u"2")) << "the closed tab's icon stayed";
  EXPECT_EQ(Shown(layout).size(), 1u);
}

// Icons of 24 pixels are too narrow for their lines, and the space wanted between them is four
// pixels instead of the two kept between wide ones. With a gap of 0.5, 3.5 are missing and the
// first icon ends at the whole pixel 21, not at 20.5.
TEST_F(CabinetIconLayoutTest, OnlyAShortfallOfOneToFourPixelsBetweenNarrowIconsIsMadeUp) {
  const struct {
    double gap;
    double firstRight;  // after the layout
  } cases[] = {
      {0, 20},     // 4 missing: the first gives them, and keeps its least width by reaching left
      {0.5, 21},   // 3.5 missing
      {3.5, 24},   // half a pixel missing: left as it is
      {5, 24},     // nothing missing
  };
  for (const auto& c : cases) {
    // A new layout for each case, because the ids a and b repeat and icons are reused by tab id; a
    // shared one would carry objects over from the case before.
    TCabinetIconLayout narrow{Metrics()};
    narrow.Layout({Tab(u"a", u"alpha", 0, 24, 10), Tab(u"b", u"beta", 24 + c.gap, 48 + c.gap)}, 0);
    const auto shown = Shown(narrow);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_DOUBLE_EQ(shown[0]->Left + shown[0]->Width, c.firstRight) << c.gap;
    // With no gap the first icon must end at 20 and still be 22 wide, so its left edge goes to -2
    // or beyond, outside its own tab.
    EXPECT_GE(shown[0]->Width, 22) << c.gap;
    // The second icon never moves; the missing space is taken from the first alone.
    EXPECT_DOUBLE_EQ(shown[1]->Left, 24 + c.gap) << c.gap;
  }
}

TEST_F(CabinetIconLayoutTest, AnIconShowsItsTitleAndLinesOnlyWhenItIsWideEnough) {
  TCabinetIcon2 icon;
  icon.Title = u"abcd";  // 28 pixels of text
  EXPECT_FALSE(layout.CanDrawTitle(icon, 53));
  EXPECT_TRUE(layout.CanDrawTitle(icon, 54));
  // The lines need the content (4 + 18 + 3 + 28 + 4) and 8 + 8 + 2 beside it.
  EXPECT_FALSE(layout.CanDrawLines(icon, 74));
  // The content comes to 57 and the space beside it to 18, so 75 is the first width that passes.
  // The title alone already fits at 54, so from 54 to 74 an icon shows its title without lines.
  EXPECT_TRUE(layout.CanDrawLines(icon, 75));
  // An empty title is never drawn, however wide the icon. The limit for the lines falls by 23,
  // from 75 to 52, and not by the 31 of the text and its gap, so it cannot be had by striking the
  // text from the sum above.
  icon.Title.clear();
  EXPECT_FALSE(layout.CanDrawTitle(icon, 500));
  EXPECT_FALSE(layout.CanDrawLines(icon, 51));
  EXPECT_TRUE(layout.CanDrawLines(icon, 52));
  // A single icon: no neighbour to make room for.
  layout.Layout({Tab(u"1", u"alpha", 10, 30)}, 0);
  ASSERT_EQ(Shown(layout).size(), 1u);
  EXPECT_DOUBLE_EQ(Shown(layout)[0]->Left, 10);
  // The tab is 20 pixels wide, less than the least width of 22; the icon keeps its left edge and
  // grows to the right.
  EXPECT_DOUBLE_EQ(Shown(layout)[0]->Width, 22);
}

// A hovered or pressed icon with its title lights the title's whole width with the back's three
// slices, and the favicon's place with its small back; without a title only the favicon's place
// lights; pressed wins over hovered; a picture the skin lacks is left out.
TEST(CabinetIconStatePictures, TheTitlesBackSpansTheContentInThreeSlicesWhileHoveredOrPressed) {
  const std::map<std::u16string, SIZE> skin = {
      {u"CabinetbarItemHoveredLeft", {6, 22}}, {u"CabinetbarItemHoveredFill", {1, 22}}, {u"CabinetbarItemHoveredRight", {6, 22}},
      {u"CabinetbarItemPressedLeft", {6, 22}}, {u"CabinetbarItemPressedFill", {1, 22}}, {u"CabinetbarItemPressedRight", {6, 22}},
      {u"CabinetbarItemMinHovered", {26, 26}}, {u"CabinetbarItemMinPressed", {26, 26}},
      {u"FaviconBase", {20, 20}},             {u"FaviconBaseHovered", {20, 20}},     {u"FaviconBasePressed", {20, 20}}};
  std::map<std::u16string, SIZE> lacking = skin;
  lacking.erase(u"CabinetbarItemMinHovered");
  // The content is 30 high and the pictures are centred in it: 22 high gives 4 to 26, 26 high
  // gives 2 to 28, 20 high gives 5 to 25. Across, the end slices keep their 6 pixels and the fill
  // stretches from 106 to 194.
  const RECT content{100, 0, 200, 30};
  using Parts = std::vector<std::pair<std::u16string, RECT>>;
  const struct {
    const char* what;
    bool title, pressed, hovered;
    const std::map<std::u16string, SIZE>* sizes;
    Parts parts;
  } cases[] = {
      {"titled, hovered", true, false, true, &skin,
       {{u"CabinetbarItemHoveredLeft", {100, 4, 106, 26}}, {u"CabinetbarItemHoveredFill", {106, 4, 194, 26}},
        {u"CabinetbarItemHoveredRight", {194, 4, 200, 26}}, {u"CabinetbarItemMinHovered", {104, 2, 130, 28}},
        {u"FaviconBaseHovered", {104, 5, 124, 25}}}},
      {"titled, pressed and hovered", true, true, true, &skin,
       {{u"CabinetbarItemPressedLeft", {100, 4, 106, 26}}, {u"CabinetbarItemPressedFill", {106, 4, 194, 26}},
        {u"CabinetbarItemPressedRight", {194, 4, 200, 26}}, {u"CabinetbarItemMinPressed", {104, 2, 130, 28}},
        {u"FaviconBasePressed", {104, 5, 124, 25}}}},
      {"untitled, hovered", false, false, true, &skin,
       {{u"CabinetbarItemMinHovered", {104, 2, 130, 28}}, {u"FaviconBaseHovered", {104, 5, 124, 25}}}},
      {"titled, at rest", true, false, false, &skin, {{u"FaviconBase", {104, 5, 124, 25}}}},
      {"a skin without the small back", false, false, true, &lacking, {{u"FaviconBaseHovered", {104, 5, 124, 25}}}},
  };
  for (const auto& c : cases) {
    // A size of zero by zero is how a picture the skin lacks is reported, and what makes it drop
    // out of the list.
    const auto sizeOf = [&](const std::u16string& name) {
      const auto it = c.sizes->find(name);
      return it == c.sizes->end() ? SIZE{0, 0} : it->second;
    };
    Parts parts;
    for (const TIconStatePicture& picture : IconStatePictures(content, 104, c.title, c.pressed, c.hovered, sizeOf))
      parts.emplace_back(picture.Name, picture.Rect);
    // Stops the test on a differing count, since the loop below indexes both lists by the length
    // of one.
    ASSERT_EQ(parts.size(), c.parts.size()) << c.what;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].first, c.parts[i].first) << c.what;
      const RECT& got = parts[i].second;
      const RECT& want = c.parts[i].second;
      EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom)
          << c.what << ": " << tw::Utf16ToUtf8(parts[i].first) << " at " << got.left << "," << got.top << "," << got.right
          << "," << got.bottom;
    }
  }
}

// While carried, the area starts at the tab image's own left edge and has the full 98 pixels,
// ignoring the visible frame. At rest it is that frame, 10 to 40, so a partly covered tab gets a
// narrower area.
TEST_F(CabinetIconLayoutTest, TheDraggedTabsIconTakesItsWholePictureWhereThePointerCarriesIt) {
  TTabImage dragged;
  dragged.SetHorzPosition(300, false, 0, TAnimationType::In);
  dragged.VisibleFrame = TRectD(10, 0, 40, 49);
  const TRectD carried = IconAreaOfTab(dragged, true, 24);
  EXPECT_DOUBLE_EQ(carried.Left, dragged.TabImageLeft());
  EXPECT_DOUBLE_EQ(carried.Right - carried.Left, 98);
  const TRectD resting = IconAreaOfTab(dragged, false, 24);
  EXPECT_DOUBLE_EQ(resting.Left, 10);
  EXPECT_DOUBLE_EQ(resting.Right, 40);
}

class CabinetIconBarPluginTest : public ::testing::Test {
 protected:
  CabinetIconBarPluginTest() {
    // The services are registered under the names the plug-in looks them up by, and must be in
    // place before MakePlugin initializes it.
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("EventService", static_cast<YzIEventService*>(&events));
  }
  ~CabinetIconBarPluginTest() override { SetModuleDpi(0); }
  // Adopt takes over the reference the new object starts with and adds none, so the plug-in is
  // released once, when the returned pointer goes.
  tw::ComRef<TCabinetIconBarPluginImpl> MakePlugin() {
    auto* plugin = new TCabinetIconBarPluginImpl(&core);
    plugin->Initialize();
    return tw::ComRef<TCabinetIconBarPluginImpl>::Adopt(plugin);
  }
  ComPtr<YzIHandle> HandleOf(HWND window) {
    return ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateWindow(window)));
  }

  tw::testing::ScopedPlatformRoot root;
  BuilderFactory factory;
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeEventService events;
  // Declared after the services it points to, so it is destroyed before them.
  TestServiceCore core;
  tw::testing::TestWindow host{tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 800, .height = 100}};
};

TEST_F(CabinetIconBarPluginTest, TheWindowIsMadeOnceAsAChildAndAfterItGoesEveryCallDoesNothing) {
  // Set before the plug-in is made, so that it is there whenever it is read. The bar's height
  // follows from it: 24 * 120 / 96 = 30.
  properties.values[u"client.ClientSetting-DPI"] = u"120";
  auto plugin = MakePlugin();
  ComPtr<YzIControl> control;
  ComPtr<ICabinetIconBar> bar;
  ASSERT_EQ(S_OK, plugin->QueryInterface(__uuidof(YzIControl), reinterpret_cast<void**>(control.Put())));
  ASSERT_EQ(S_OK, plugin->QueryInterface(__uuidof(ICabinetIconBar), reinterpret_cast<void**>(bar.Put())));
  TTabImage tab;
  // Asked before there is a window, the bar must answer false and not fail.
  EXPECT_FALSE(bar->ExistIcon(&tab));
  bar->layoutCabinetIcon(true, 0.3f, TAnimationType::In, nullptr);  // no window yet: nothing

  ComPtr<YzIHandle> window;
  ASSERT_EQ(S_OK, control->CreateControlWindow(HandleOf(host).Get(), window.Put()));
  ASSERT_TRUE(window);
  HANDLE value = nullptr;
  window->GetValue(&value);
  const HWND form = static_cast<HWND>(value);
  EXPECT_EQ(GetParent(form), static_cast<HWND>(host));
  EXPECT_TRUE(GetWindowLongW(form, GWL_STYLE) & WS_CHILD);
  RECT rect{};
  GetWindowRect(form, &rect);
  EXPECT_EQ(rect.bottom - rect.top, 30) << "24 pixels at 120 DPI";
  ComPtr<YzIHandle> second;
  // A repeated call reports S_OK but leaves the handle empty, so a caller has to check the handle
  // and not the result.
  EXPECT_EQ(S_OK, control->CreateControlWindow(HandleOf(host).Get(), second.Put()));
  EXPECT_FALSE(second);

  // Over the strip's scroll box; inactive, the other background.
  POINT origin{0, 0};
  ClientToScreen(form, &origin);
  // The box is given in screen coordinates and the content edges come back in them too, so the
  // form's origin is added on both sides.
  bar->NotifyScrollBoxRect(TRectD(origin.x + 40, 0, origin.x + 340, 30));
  INT left = 0, right = 0;
  control->GetContentLeft(&left);
  control->GetContentRight(&right);
  EXPECT_EQ(left, origin.x + 40);
  EXPECT_EQ(right - left, 300);
  ASSERT_TRUE(plugin->Form());
  EXPECT_TRUE(plugin->Form()->Active());
  bar->ChangeActiveState(false);
  EXPECT_FALSE(plugin->Form()->Active());
  ComPtr<YzIString> id;
  control->GetControlId(id.Put());
  LPCWSTR text = nullptr;
  ASSERT_TRUE(id && SUCCEEDED(id->GetBuffer(&text)));
  EXPECT_EQ(std::u16string(text), kCabinetIconBarControlId);

  EXPECT_EQ(S_OK, control->DestroyControlWindow());
  EXPECT_FALSE(IsWindow(form));
  EXPECT_FALSE(plugin->Form());
  // right still holds the edge read earlier, so the zero shows that the call wrote it even without
  // a window.
  control->GetContentRight(&right);
  EXPECT_EQ(right, 0);
  EXPECT_FALSE(bar->MouseInCabinetBar());
  bar->ChangeActiveState(true);
  // Destroying twice is allowed and reports success again.
  EXPECT_EQ(S_OK, control->DestroyControlWindow());
  ComPtr<YzIHandle> again;
  EXPECT_EQ(S_OK, control->CreateControlWindow(HandleOf(host).Get(), again.Put()));
  EXPECT_FALSE(again) << "the window is made once";
}

}  // namespace
