// The window-event bridge: old window and browser notifications as core events, the wake-up of
// the message loop, and the core's close notifications for the old plug-ins' sinks.
#include "LegacyBrowserTestSupport.h"
#include "bridge/WindowEventBridge.h"
#include "client/ClientEventListener.h"

namespace legacy_testing {
namespace {

// An old plug-in's close sink; it may carry the core's marker.
class CloseSink final : public NullDispatch<YIWindowEvent4> {
 public:
  explicit CloseSink(bool coreBridge) : coreBridge_(coreBridge) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(YIEventSink) || iid == __uuidof(YIWindowEvent4) ||
        (coreBridge_ && iid == __uuidof(YICoreEventBridge)))
      *out = static_cast<YIWindowEvent4*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID id) override { return id == __uuidof(YIWindowEvent4); }
  bool STDMETHODCALLTYPE OnBeginCloseWindow(IUnknown*, const WCHAR*) override { return ++begins, true; }
  bool STDMETHODCALLTYPE OnFinishCloseWindow() override { return ++finishes, true; }
  int begins = 0, finishes = 0;

 private:
  const bool coreBridge_;
};

class WindowEventBridgeTest : public LegacyBrowserTest {
 protected:
  WindowEventBridgeTest() : bridge_(ComPtr<WindowEventBridge>::Adopt(WindowEventBridge::Make().Detach())) {}
  Texts LastOf(const std::u16string& name) {
    auto fired = events_.Named(name);
    return fired.empty() ? Texts{} : fired.back().parameters;
  }
  ComPtr<WindowEventBridge> bridge_;
};

TEST_F(WindowEventBridgeTest, WindowOperationsBecomeWindowEventsWithTheWindowsAddress) {
  bridge_->OnBeginNewWindow(0, 0);
  EXPECT_EQ((Texts{{u"event", u"OnBeginNewWindow"}, {u"param", u""}, {u"timing", u"after"}}),
            LastOf(u"_eventV2.WindowEvent"));
  bridge_->OnFinishNewWindow();
  EXPECT_EQ(0u, LastOf(u"_eventV2.WindowEvent").count(u"window-ip"));
  auto* window = reinterpret_cast<IUnknown*>(UINT_PTR(0x1A2B));
  bridge_->OnNewWindow(window);
  EXPECT_EQ(u"1a2b", LastOf(u"_eventV2.WindowEvent")[u"window-ip"]);
  bridge_->OnActiveWindowChanged(nullptr, window);
  EXPECT_EQ(u"OnActiveWindowChanged", LastOf(u"_eventV2.WindowEvent")[u"event"]);
  EXPECT_EQ(u"1a2b", LastOf(u"_eventV2.WindowEvent")[u"window-ip"]);
  bridge_->OnWindowTitleChanged(window, u"Title");
  EXPECT_EQ(u"Title", LastOf(u"_eventV2.WindowEvent")[u"param"]);
}

TEST_F(WindowEventBridgeTest, ABrowserNoListKnowsGivesItsAddressButNoId) {
  auto* browser = reinterpret_cast<YIBrowser*>(UINT_PTR(0xBEEF));
  EXPECT_TRUE(bridge_->OnZoomChange(browser, -25));
  const Texts fired = LastOf(u"_eventV2.BrowserEvent");
  EXPECT_EQ(u"OnZoomChange", fired.at(u"event"));
  EXPECT_EQ(u"-25", fired.at(u"param"));
  EXPECT_EQ(u"beef", fired.at(u"browser-ip"));
  EXPECT_EQ(0u, fired.count(u"browser-id"));
  EXPECT_EQ(0u, fired.count(u"window-ip"));
}

TEST_F(WindowEventBridgeTest, OnlyAFinishedLoadWakesTheMessageLoop) {
  // A message-only window paints nothing, so its queue holds only what was posted to it.
  tw::testing::TestWindow main{tw::testing::TestWindowOptions{.style = 0, .parent = HWND_MESSAGE}};
  host_->SetMainWindowForTesting(main.hwnd());
  // A range of 0 to 0 means every message: the queue is searched for WM_NULL itself.
  auto wokenUp = [&] {
    bool found = false;
    MSG message;
    for (int look = 0; look < 100 && PeekMessageW(&message, main.hwnd(), 0, 0, PM_REMOVE); ++look)
      found = found || message.message == WM_NULL;
    return found;
  };
  wokenUp();
  for (int percent : {99, 101}) {
    bridge_->OnBrowseProgress(nullptr, percent);
    EXPECT_FALSE(wokenUp()) << percent;
  }
  bridge_->OnBrowseProgress(nullptr, 100);
  EXPECT_TRUE(wokenUp());
  EXPECT_TRUE(events_.Named(u"_eventV2.BrowserEvent").empty());
  host_->SetMainWindowForTesting(nullptr);
}

TEST_F(WindowEventBridgeTest, TheBridgeIsFoundAsASinkButServesOnlyTheEventsItBridges) {
  UnknownPtr primary, sink, marker;
  ASSERT_EQ(S_OK, bridge_->QueryInterface(__uuidof(YIEventSink), primary.PutVoid()));
  ASSERT_EQ(S_OK, bridge_->QueryInterface(__uuidof(YIWindowEventSink), sink.PutVoid()));
  EXPECT_EQ(primary.Get(), sink.Get());
  EXPECT_FALSE(bridge_->IsEventEnabled(__uuidof(YIEventSink)));
  EXPECT_FALSE(bridge_->IsEventEnabled(IID_IUnknown));
  EXPECT_FALSE(bridge_->IsEventEnabled(__uuidof(YIWindowEvent4)));
  EXPECT_TRUE(bridge_->IsEventEnabled(__uuidof(YIBrowseEventSink)));
  EXPECT_TRUE(IsCoreEventBridge(static_cast<YIWindowEventSink*>(bridge_.Get())));
  EXPECT_FALSE(bridge_->OnQueryNavigate(u"tarnwick-search://x", nullptr, nullptr));
}

TEST_F(WindowEventBridgeTest, CloseNotificationsReachTheOldSinksAndBeginningSkipsTheCoresBridges) {
  CloseSink old(false), core(true);
  auto manager = UnknownPtr(plugins_.plugins["eventmanager.yx"]).As<YIEventManager>();
  manager->AddSink(&core);
  manager->AddSink(&old);
  auto listener = ClientEventListener::Make();
  auto notify = [&](const Texts& parameters) {
    auto event = FakeEvent::Make(Dictionary(parameters).Get());
    return listener->OnEvent(u"EventHelper.Notify", event.Get());
  };
  EXPECT_EQ(S_OK, notify({{u"interface", u"YIWindowEvent4"}, {u"method", u"OnBeginCloseWindow"}}));
  EXPECT_EQ(1, old.begins);
  EXPECT_EQ(0, core.begins);
  EXPECT_EQ(S_OK, notify({{u"interface", u"YIWindowEvent4"}, {u"method", u"OnFinishCloseWindow"}}));
  EXPECT_EQ(1, old.finishes);
  EXPECT_EQ(1, core.finishes);
  EXPECT_EQ(S_OK, notify({{u"interface", u"yiwindowevent4"}, {u"method", u"OnFinishCloseWindow"}}));
  EXPECT_EQ(1, old.finishes);
  EXPECT_EQ(E_FAIL, WindowEventBridge::OnEventHelperNotify(nullptr));
  plugins_.plugins.erase("eventmanager.yx");
}

}  // namespace
}  // namespace legacy_testing
