// The gesture indicator: its window over the browsing area and its animation on the clock.
#include <algorithm>

#include "ActionIndicator.h"
#include "MainWindowTestSupport.h"
#include "PopupSupport.h"
#include "WidgetElementAccess.h"
#include "core_library/YzIWidgetFactory.h"
#include "core_library/YzIWindow.h"
#include "core_library/YzIWindowOrderManager.h"
#include "core_library/WindowHelpers.h"
#include "platform/testing/Wait.h"

namespace {

using namespace client_testing;

constexpr char16_t kPicture[] = u"skin://widget/module/Gesture/GoHome.png";

TEST(ActionIndicatorCurve, ThePictureSwellsNearTheStartOfAShrinkingHideAndTheFramesFadeInSteps) {
  const std::pair<double, int> sizes[] = {{1.0, 220}, {0.984375, 242}, {0.97, 264}, {0.75, 247},
                                          {0.5, 227}, {0.41, 220},     {0.4, 220},  {0.0, 220}};
  for (const auto& [x, size] : sizes) EXPECT_EQ(client::IndicatorSizeCurve(x), size) << x;
  const std::pair<double, int> alphas[] = {{0.0, 0}, {0.5, 0xb4}, {1.0, 0xfc}, {0.01, 24}};
  for (const auto& [x, alpha] : alphas) EXPECT_EQ(client::IndicatorFrameAlpha(x), alpha) << x;
}

// The z-order of floating windows: notes the windows and levels it is given and places none.
class FakeWindowOrder final : public tw::ComObject<FakeWindowOrder, YzIWindowOrderManager> {
 public:
  STDMETHODIMP GetInsertAfter(YzIHandle*, YzIHandle** after) override {
    *after = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP AddWindow(YzIHandle* window, INT level) override {
    HANDLE value = nullptr;
    window->GetValue(&value);
    added.emplace_back(reinterpret_cast<HWND>(value), level);
    return S_OK;
  }
  STDMETHODIMP RemoveWindow(YzIHandle*) override { return E_NOTIMPL; }
  STDMETHODIMP ClearWindows() override { return E_NOTIMPL; }

  std::vector<std::pair<HWND, INT>> added;
};

class ActionIndicatorTest : public MainWindowTest {
 protected:
  ActionIndicatorTest() {
    plugins.Add("WindowOrderManager", static_cast<YzIWindowOrderManager*>(order.Get()));
    Build();
    // The main window, laid out from the skin's definition.
    UnknownPtr found;
    EXPECT_EQ(widgets->Find2(u"XmlWidgetWindow", found.Put()), S_OK);
    ComPtr<YzIWidget> widget;
    EXPECT_EQ(found.As<YzIWidgetFactory>()->CreateWidget(u"MainWindow", u"ClientWidget", widget.Put()), S_OK);
    mainWindow = widget.As<YzIWindow>();
    const RECT placed{100, 80, 1100, 780};
    if (mainWindow) {
      mainWindow->SetRect(&placed, 0);
      mainWindow->SetVisible(true);
    }
    tw::testing::PumpMessages();
    // Every frame asks for a redraw of the indicator: note the picture's size then.
    redraws = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      ComPtr<YzIStringDictionary> parameters;
      event->GetParameters(parameters.Put());
      if (ToTexts(parameters.Get())[u"window-id"] != u"NotificationIndicator") return S_OK;
      ComPtr<YzIXmlElement> image = popup::FindElement(u"NotificationIndicator", u"NotificationIndicator-image");
      frames.push_back(widget_access::OwnTextByName(image.Get(), u"size"));
      return S_OK;
    }));
    events->AddEventListener(u"XmlWidget.Redraw", redraws.Get(), true);
  }
  ~ActionIndicatorTest() override {
    events->RemoveEventListener(u"XmlWidget.Redraw", redraws.Get());
    factory.Reset();  // ends the animation while TaskService is there
    // The windows go while the services they reach on their way out are still there.
    for (const char16_t* name : {u"NotificationIndicator", u"MainWindow"}) {
      if (const HWND window = GetWidgetHwnd(name)) DestroyWindow(window);
      widgets->Unregister(name);
    }
    mainWindow.Reset();
    tw::testing::PumpMessages();
  }

  // Moves the clock in 10 ms steps, running the tasks that fall due after each.
  void Advance(int millis) {
    tw::testing::PumpMessages();
    for (int moved = 0; moved < millis; moved += 10) {
      clock.Advance(10);
      tw::testing::PumpMessages();
    }
  }
  HWND Indicator() { return GetWidgetHwnd(u"NotificationIndicator"); }
  RECT IndicatorRect() {
    RECT rect{};
    GetWindowRect(Indicator(), &rect);
    return rect;
  }

  ComPtr<FakeWindowOrder> order = FakeWindowOrder::Make();
  ComPtr<YzIWindow> mainWindow;
  ComPtr<YzIEventListener> redraws;
  std::vector<std::u16string> frames;
};

TEST_F(ActionIndicatorTest, AShowBringsTheWindowUpOverTheMiddleOfTheBrowsingAreaAndHoldsTheLastFrame) {
  // The browsing area as the main window's layout placed it.
  popup::FindElement(u"MainWindow", u"DockVBox")->SetRect(widget_access::kRect, 10, 60, 811, 661);
  Fire(u"TouchPaging.ShowActionIndicator", {{u"image", kPicture}, {u"interval", u"150"}});
  EXPECT_FALSE(Indicator());
  Advance(20);
  ASSERT_TRUE(Indicator());
  EXPECT_TRUE(IsWindowVisible(Indicator()));
  EXPECT_EQ(order->added, (std::vector<std::pair<HWND, INT>>{{Indicator(), 150}}));
  POINT origin{0, 0};
  ClientToScreen(GetWidgetHwnd(u"MainWindow"), &origin);
  const RECT shown = IndicatorRect();
  EXPECT_EQ(shown.right - shown.left, 240);
  EXPECT_EQ(shown.bottom - shown.top, 240);
  EXPECT_EQ(shown.left, origin.x + (10 + 811 - 240) / 2);
  EXPECT_EQ(shown.top, origin.y + (60 + 661 - 240) / 2);

  Advance(300);
  // Seven steps in the interval and the last one; the plain frames keep the picture's size.
  EXPECT_EQ(frames, std::vector<std::u16string>(8, u"240,239"));
  ComPtr<YzIXmlElement> image = popup::FindElement(u"NotificationIndicator", u"NotificationIndicator-image");
  EXPECT_EQ(widget_access::OwnTextByName(image.Get(), u"src-id"), kPicture);
  EXPECT_TRUE(IsWindowVisible(Indicator()));
  EXPECT_EQ(factory->FavoritesMenuStale(), true);  // untouched by the indicator

  // The same picture again while it shows starts nothing.
  Fire(u"TouchPaging.ShowActionIndicator", {{u"image", kPicture}, {u"interval", u"150"}});
  Advance(100);
  EXPECT_EQ(frames.size(), 8u);
}

TEST_F(ActionIndicatorTest, AShrinkingHideFollowsTheSizeCurveAndParksTheWindow) {
  Fire(u"TouchPaging.HideActionIndicator",
       {{u"image", kPicture}, {u"interval", u"150"}, {u"smallen-image", u"true"}});
  Advance(200);
  // Values 130/150, 110/150, ... down to 0 at the end.
  EXPECT_EQ(frames, (std::vector<std::u16string>{u"256,255", u"245,244", u"235,234", u"225,224", u"220,219",
                                                 u"220,219", u"220,219", u"220,219"}));
  ASSERT_TRUE(Indicator());
  EXPECT_FALSE(IsWindowVisible(Indicator()));
  const RECT parked = IndicatorRect();
  EXPECT_EQ(parked.left, -60000);
  EXPECT_EQ(parked.top, -60000);
  // The picture may show again at once.
  Fire(u"TouchPaging.ShowActionIndicator", {{u"image", kPicture}, {u"interval", u"0"}});
  Advance(20);
  EXPECT_EQ(frames.size(), 9u);
  EXPECT_TRUE(IsWindowVisible(Indicator()));
}

TEST_F(ActionIndicatorTest, AHideWithAStartDelayDrawsNothingUntilThen) {
  Fire(u"TouchPaging.HideActionIndicator", {{u"image", kPicture}, {u"start", u"500"}, {u"interval", u"100"}});
  Advance(490);
  EXPECT_TRUE(frames.empty());
  Advance(200);
  EXPECT_EQ(frames.size(), 6u);
  EXPECT_FALSE(IsWindowVisible(Indicator()));
}

TEST_F(ActionIndicatorTest, WithoutDelayOrIntervalTheFirstStepDrawsTheLastFrame) {
  Fire(u"TouchPaging.ShowActionIndicator", {{u"image", kPicture}});
  Advance(20);
  EXPECT_EQ(frames.size(), 1u);
  Fire(u"TouchPaging.HideActionIndicator", {});
  Advance(20);
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_FALSE(IsWindowVisible(Indicator()));
  // With no picture left, a hide starts nothing.
  Fire(u"TouchPaging.HideActionIndicator", {});
  Advance(100);
  EXPECT_EQ(frames.size(), 2u);
}

TEST_F(ActionIndicatorTest, AShowDuringAHideEndsTheHideFirst) {
  Fire(u"TouchPaging.HideActionIndicator", {{u"image", kPicture}, {u"interval", u"1000"}});
  Advance(40);
  ASSERT_EQ(frames.size(), 2u);
  Fire(u"TouchPaging.ShowActionIndicator", {{u"image", u"skin://widget/module/Gesture/Back.png"}, {u"interval", u"0"}});
  // The hide's last frame, at once; it parks the window until the show's first step.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_FALSE(IsWindowVisible(Indicator()));
  Advance(20);
  EXPECT_EQ(frames.size(), 4u);
  EXPECT_TRUE(IsWindowVisible(Indicator()));
  ComPtr<YzIXmlElement> image = popup::FindElement(u"NotificationIndicator", u"NotificationIndicator-image");
  EXPECT_EQ(widget_access::OwnTextByName(image.Get(), u"src-id"), u"skin://widget/module/Gesture/Back.png");
}

}  // namespace
