// The information bar over the real event, task, widget and XML services, on the virtual clock:
// the memory check's thresholds and hysteresis, which notice the bar shows by priority, and what
// showing, withdrawing and closing do to the main window.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "InformationBar.h"
#include "ToolBarTestSupport.h"
#include "core_library/SystemInfo.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

using toolbar::InformationBarPlugin;
using toolbar::InformationBarWidget;

// Takes the place of the main window's widget factory. Visibility is a single flag whatever id is
// passed, and calls keeps shows, hides and updates in the order they came, for example "<id>:show"
// or "update".
class RecordingFactory final : public tw::UncountedComObject<YzIClientWidgetFactory> {
 public:
  STDMETHODIMP GetMainWindowName(YzIString**) override { return E_FAIL; }
  STDMETHODIMP UpdateMainWindow() override {
    calls.push_back(u"update");
    return S_OK;
  }
  STDMETHODIMP IsWidgetVisible(LPCWSTR) override { return shown ? S_OK : S_FALSE; }
  STDMETHODIMP SetWidgetVisible(LPCWSTR id, bool visible) override {
    shown = visible;
    calls.push_back(std::u16string(id) + (visible ? u":show" : u":hide"));
    return S_OK;
  }
  STDMETHODIMP Reserved1(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved2(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetWidgetAttribute(LPCWSTR, LPCWSTR, bool, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SetWidgetAttribute(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  bool shown = false;
  std::vector<std::u16string> calls;
};

// Fixture in which a test controls both inputs of the memory check: used_ is the memory reading
// and Second() moves the clock. The results are read from the bar, the recording factory and the
// recorded notifications.
class InformationBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reader looks at used_ on every call, so assigning used_ is enough to change the memory
    // seen by the next check.
    toolbar::SetPrivateBytesReader([this] { return used_; });
    // The factory and the listener are in place before the plug-in is created, so nothing it does
    // from its creation on is missed.
    services_.plugins.Add("ClientWidgetFactory", static_cast<YzIClientWidgetFactory*>(&factory_));
    services_.Listen(u"Information.MemoryWarningNotify", notifies_);
    plugin_ = InformationBarPlugin::Create();
    ComPtr<IUnknown> found;
    services_.widgets->Find(u"InformationBarWidget", found.Put());
    // The registered widget is cast down to its concrete class, which gives the tests Notices()
    // and GetElement().
    bar_ = ComPtr<InformationBarWidget>(static_cast<InformationBarWidget*>(found.As<YzIWidget>().Get()));
  }
  // The plug-in goes first, then the bar's registration and the fixture's reference to it, and
  // after them the factory entry, which points at a member of this fixture.
  void TearDown() override {
    plugin_.Reset();
    services_.widgets->Unregister(u"InformationBarWidget");
    bar_.Reset();
    services_.plugins.Add("ClientWidgetFactory", nullptr);
    // The reader is set outside the fixture and its lambda captures this, so it must be cleared
    // before the fixture is gone.
    toolbar::SetPrivateBytesReader(nullptr);
  }
  void Fire(const char16_t* name, std::map<std::u16string, std::u16string> parameters = {}) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    services_.events->FireEventNow(name, dictionary.Get(), nullptr);
  }
  void Display(const char16_t* id, bool visible) {
    Fire(u"Information.Display", {{u"information", id}, {u"visible", visible ? u"true" : u"false"}});
  }
  // One second of the clock: one run of the memory check, and the events it posted.
  void Second() {
    // A hundred steps of 10 ms make the second. Messages are pumped after every step, so work
    // posted by a timer is handled close to the time it was posted.
    for (int i = 0; i < 100; ++i) {
      clock_.Advance(10);
      tw::testing::PumpMessages();
    }
  }
  // The limit's setting has one name for 64-bit Windows and another for 32-bit, so the tests set
  // the one that fits the machine they run on.
  const char16_t* LimitKey() {
    return Is64BitWindows() ? u"client.Information-MemoryWarningSize7_64" : u"client.Information-MemoryWarningSize7_32";
  }
  // The ids of the bar's box in its construction.
  std::vector<std::u16string> Shown() {
    ComPtr<YzIXmlDocument> document;
    EXPECT_EQ(bar_->GetElement(document.Put()), S_OK);
    ComPtr<YzIXmlElement> box;
    RootOf(document.Get())->GetChild(0, box.Put());
    return ChildIds(box.Get());
  }

  // Declared before the services and the plug-in, so the virtual clock exists before them and
  // outlives them.
  tw::testing::VirtualClock clock_;
  ToolBarServices services_;
  RecordingFactory factory_;
  EventRecorder notifies_;
  std::uint64_t used_ = 0;
  ComPtr<InformationBarPlugin> plugin_;
  ComPtr<InformationBarWidget> bar_;
};

TEST_F(InformationBarTest, TheMemoryWarningComesAboveTheLimitAndGoesOnlyAHundredUnitsBelowIt) {
  Second();
  EXPECT_TRUE(notifies_.records.empty() && factory_.calls.empty()) << "no limit: no check";
  // One unit is 1,024,000 bytes: the limit of 1000 lies at 1,024,000,000 bytes, and a hundred
  // units below it is 921,600,000.
  services_.SetSetting(LimitKey(), u"1000");
  // used per second, then whether the notice is shown and whether the engines were told.
  const struct {
    std::uint64_t used;
    bool shown, notified;
  } steps[] = {
      {900000000, false, false},  {921600000, false, false}, {921600001, false, true}, {1024000000, false, true},
      {1024000001, true, true},   {1100000000, true, false}, {921600001, true, false}, {921600000, false, false},
      {1100000000, true, true},
  };
  // The steps build on each other. Above 921,600,000 bytes each check notifies as long as the
  // notice is not up yet; above 1,024,000,000 the notice appears as well, with one last
  // notification. It then stays silently at 921,600,001 and goes at 921,600,000, after which the
  // next rise notifies and shows again.
  for (const auto& step : steps) {
    used_ = step.used;
    const std::size_t told = notifies_.records.size();
    Second();
    EXPECT_EQ(plugin_->MemoryWarningShown(), step.shown) << step.used;
    EXPECT_EQ(factory_.shown, step.shown) << step.used;
    EXPECT_EQ(notifies_.records.size(), told + (step.notified ? 1 : 0)) << step.used;
  }
}

TEST_F(InformationBarTest, ASmallLimitWarnsOnceAndItsCloseItemHidesItUntilTheMemoryFalls) {
  // A limit of 1 is 1,024,000 bytes, so 2,000,000 is above it.
  services_.SetSetting(LimitKey(), u"1");
  used_ = 2000000;
  Second();
  EXPECT_TRUE(factory_.shown);
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"InformationBarWidget-ic", u"InformationItem-sp",
                                                   u"InformationBarWidget-bt-lo", u"InformationBarWidget-ed"}));
  // Three more checks follow with the memory unchanged, and none of them may bring the notice
  // back.
  Fire(u"Information.Close");
  for (int i = 0; i < 3; ++i) Second();
  EXPECT_FALSE(factory_.shown) << "closed for good while the memory stays up";
  EXPECT_EQ(Shown(), std::vector<std::u16string>{u"InformationBarWidget-ed"});
}

TEST_F(InformationBarTest, TheBarShowsTheFirstNoticeByPriorityAndHidesWithTheLast) {
  Display(u"restart-required", false);
  EXPECT_TRUE(factory_.calls.empty()) << "withdrawing what was never shown lays nothing out";
  Display(u"memory-warning", true);
  Display(u"restart-required", true);
  EXPECT_EQ(Shown().at(0), u"InformationBarWidget-ic") << "the memory warning goes first";
  // Withdrawing the notice on top uncovers the restart notice, which was displayed earlier but had
  // to wait; the bar stays visible throughout.
  Display(u"memory-warning", false);
  EXPECT_EQ(Shown(), (std::vector<std::u16string>{u"InformationItem-sp", u"InformationBarWidget-bt-cancel",
                                                   u"InformationBarWidget-bt-cancel", u"InformationBarWidget-ed"}));
  EXPECT_TRUE(factory_.shown);
  Display(u"restart-required", false);
  EXPECT_FALSE(factory_.shown);
  // An id without a layout of its own still counts as a notice: the bar is shown, holding nothing
  // but the closing element that the other layouts also end with.
  Display(u"something-else", true);
  EXPECT_TRUE(factory_.shown);
  EXPECT_EQ(Shown(), std::vector<std::u16string>{u"InformationBarWidget-ed"});
  EXPECT_EQ(factory_.calls.back(), u"update");
}

TEST_F(InformationBarTest, ClosedOptionsAskingForARestartShowTheRestartNotice) {
  // Without the "restart" parameter, closing the options leaves the bar without a notice.
  Fire(u"Option.Closed");
  Second();
  EXPECT_TRUE(bar_->Notices().empty());
  Fire(u"Option.Closed", {{u"restart", u"true"}});
  Second();
  EXPECT_EQ(bar_->Notices().count(u"restart-required"), 1u);
  EventRecorder restarts;
  services_.Listen(u"Client.Action.Restart", restarts);
  // No memory warning is up here, and the event still leads to exactly one restart request.
  Fire(u"Information.Action.MemoryWarningRestart");
  Second();
  EXPECT_EQ(restarts.records.size(), 1u);
}

}  // namespace
