// The window manager module over a fake tab model: counting and enumerating the current group's
// windows, closing with its announcements and its guard against a close from inside a close,
// and activation that gives way when a sink closes the tab.
#include <functional>

#include "LegacyBrowserTestSupport.h"
#include "base/LegacyEventSinks.h"
#include "modules/windowmanager/WindowManagerModule.h"

namespace legacy_testing {
namespace {

// Writes what it is told into the shared log and runs the test's reaction to it.
class LoggingWindowSink final : public NullDispatch<YIWindowEventSink> {
 public:
  LoggingWindowSink(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(YIEventSink) && iid != __uuidof(YIWindowEventSink)) return E_NOINTERFACE;
    *out = static_cast<YIWindowEventSink*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID id) override { return id == __uuidof(YIWindowEventSink); }
  bool STDMETHODCALLTYPE OnNewWindow(IUnknown*) override { return Log("new"); }
  bool STDMETHODCALLTYPE OnCloseWindow(IUnknown*) override { return Log("close"); }
  bool STDMETHODCALLTYPE OnActiveWindowChanged(IUnknown*, IUnknown*) override { return Log("active"); }
  bool STDMETHODCALLTYPE OnWindowTitleChanged(IUnknown*, const WCHAR*) override { return Log("title"); }
  bool STDMETHODCALLTYPE OnBeginNewWindow(UINT_PTR, UINT_PTR) override { return Log("begin"); }
  bool STDMETHODCALLTYPE OnFinishNewWindow() override { return Log("finish"); }
  bool STDMETHODCALLTYPE WindowEventReserved(UINT_PTR) override { return Log("last"); }
  std::function<void(const std::string&)> react;

 private:
  bool Log(const std::string& what) {
    log_.push_back(name_ + ":" + what);
    if (react) react(what);
    return true;
  }
  std::vector<std::string>& log_;
  const std::string name_;
};

class WindowManagerTest : public LegacyBrowserTest {
 protected:
  WindowManagerTest() {
    tabs_.currentGroup = &group_;
    plugins_.plugins[MakeContract("TabManager")] = UnknownPtr(static_cast<YzITabManager*>(&tabs_));
    for (int i = 0; i < 3; ++i) {
      ComPtr<FakeTab> tab = FakeTab::Make(tw::WideFormat(u"t%d", i), nullptr);
      tabs_.controller.entries.push_back({tab, UnknownPtr(static_cast<YIWindow*>(&windows_[i]))});
      group_.tabs.push_back(ComPtr<YzITab>(tab.Get()));
    }
    tabs_.active = group_.tabs[0];
    manager_ = UnknownPtr::Adopt(CreateWindowManagerModule()).As<YIWindowManager>();
    events_module_ = UnknownPtr(plugins_.plugins["eventmanager.yx"]).As<YIEventManager>();
    events_module_->AddSink(&first_);
    events_module_->AddSink(&second_);
  }
  ~WindowManagerTest() override {
    manager_.Reset();
    events_module_.Reset();
    plugins_.plugins.clear();
  }

  // Makes the group hold only the first tab.
  void KeepOneTab() {
    group_.tabs.resize(1);
    tabs_.controller.entries.resize(1);
  }

  FakeTabManager tabs_;
  FakeTabGroup group_;
  FakeOldWindow windows_[3];
  std::vector<std::string> log_;
  LoggingWindowSink first_{log_, "first"}, second_{log_, "second"};
  ComPtr<YIWindowManager> manager_;
  ComPtr<YIEventManager> events_module_;
};

TEST_F(WindowManagerTest, WindowsAreTheTabsOfTheCurrentGroup) {
  ASSERT_TRUE(manager_);
  EXPECT_EQ(3, manager_->GetWindowCount());
  ComPtr<YIWindow> second = ComPtr<YIWindow>::Adopt(manager_->GetWindow(1));
  EXPECT_EQ(static_cast<YIWindow*>(&windows_[1]), second.Get());
  EXPECT_EQ(nullptr, manager_->GetWindow(manager_->GetWindowCount()));
  ComPtr<YIWindow> active = ComPtr<YIWindow>::Adopt(manager_->GetActiveWindow());
  EXPECT_EQ(static_cast<YIWindow*>(&windows_[0]), active.Get());
  // Without a target tab the target is the active window.
  ComPtr<YIWindow> target = ComPtr<YIWindow>::Adopt(manager_->GetTargetWindow());
  EXPECT_EQ(static_cast<YIWindow*>(&windows_[0]), target.Get());
  manager_->SetTargetWindow(&windows_[2]);
  target = ComPtr<YIWindow>::Adopt(manager_->GetTargetWindow());
  EXPECT_EQ(static_cast<YIWindow*>(&windows_[2]), target.Get());
  manager_->SetTargetWindow(nullptr);
  EXPECT_FALSE(group_.target);
}

TEST_F(WindowManagerTest, ClosingOneOfSeveralDeletesTheTabFirstAndTheLastAnnouncesFirst) {
  // The sinks see the tab already gone when one of several closes.
  first_.react = [&](const std::string& what) {
    if (what == "close") log_.push_back(tabs_.deleted.empty() ? "before-delete" : "after-delete");
  };
  EXPECT_TRUE(manager_->CloseWindowEx(&windows_[1], 0, 0));
  EXPECT_EQ((std::vector<std::u16string>{u"t1"}), tabs_.deleted);
  EXPECT_EQ((std::vector<std::string>{"first:close", "after-delete", "second:close"}), log_);

  log_.clear();
  tabs_.deleted.clear();
  KeepOneTab();
  first_.react = [&](const std::string& what) {
    if (what == "last") log_.push_back(tabs_.deleted.empty() ? "before-delete" : "after-delete");
  };
  manager_->CloseWindow(&windows_[0]);
  EXPECT_EQ((std::vector<std::u16string>{u"t0"}), tabs_.deleted);
  EXPECT_EQ((std::vector<std::string>{"first:last", "before-delete", "second:last"}), log_);
}

TEST_F(WindowManagerTest, ACloseFromInsideAnotherCloseIsRefusedAndALaterCloseSucceeds) {
  bool inner = true;
  first_.react = [&](const std::string& what) {
    if (what == "close") inner = manager_->CloseWindowEx(&windows_[2], 0, 0);
  };
  EXPECT_TRUE(manager_->CloseWindowEx(&windows_[1], 0, 0));
  EXPECT_FALSE(inner);
  EXPECT_EQ((std::vector<std::u16string>{u"t1"}), tabs_.deleted);

  // A window without a tab is not closed, and the guard is free again afterwards.
  first_.react = nullptr;
  FakeOldWindow stray;
  EXPECT_FALSE(manager_->CloseWindowEx(&stray, 0, 0));
  EXPECT_TRUE(manager_->CloseWindowEx(&windows_[2], 0, 0));
  EXPECT_EQ((std::vector<std::u16string>{u"t1", u"t2"}), tabs_.deleted);
}

TEST_F(WindowManagerTest, ActivationGivesWayToThePreviousWindowWhenASinkClosesTheTab) {
  manager_->ActivateWindow(&windows_[1]);
  EXPECT_EQ((std::vector<std::u16string>{u"t1"}), tabs_.activated);
  EXPECT_EQ((std::vector<std::string>{"first:active", "second:active"}), log_);

  log_.clear();
  tabs_.activated.clear();
  first_.react = [&](const std::string& what) {
    if (what == "active" && tabs_.activated.size() == 1) tabs_.DeleteTab(group_.tabs[2].Get());
  };
  manager_->ActivateWindow(&windows_[2]);
  // The second sink never hears of the closed tab; the previous window comes back.
  EXPECT_EQ((std::vector<std::u16string>{u"t2", u"t1"}), tabs_.activated);
  EXPECT_EQ((std::vector<std::string>{"first:active", "first:active", "second:active"}), log_);
}

}  // namespace
}  // namespace legacy_testing
