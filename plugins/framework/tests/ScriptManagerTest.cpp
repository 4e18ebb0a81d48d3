// Page scripts awaited by their id: a result of the manager's own browser and id ends the wait,
// other managers' results and other browsers' are left alone, the wait gives up after 2500 ms
// on the platform's clock, and a finalizing framework waits for nothing.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "FrameworkTestCore.h"
#include "core_library/YzITabModel.h"
#include "core_library/testing/NullTabModel.h"
#include "framework/ScriptManager.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"

namespace {

using Texts = core_library::testing::FakeEventService::Texts;

// A page whose engine answers scripts as the test tells it.
class ScriptedBrowser final : public tw::UncountedComObject<YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    *value = nullptr;
    if (std::u16string(name) != u"browser-id") return E_INVALIDARG;
    *value = static_cast<YzIString*>(YziString::FromStdString(u"Browser-7"));
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown**) override {
    ComPtr<YzIString> id;
    LPCWSTR text = nullptr;
    if (parameters && SUCCEEDED(parameters->GetValue(u"script-id", id.Put())) && SUCCEEDED(id->GetBuffer(&text)))
      scriptIds.push_back(text);
    if (answer) answer(scriptIds.back());
    return std::u16string(command) == u"ExecuteJavascript" ? S_OK : E_NOTIMPL;
  }
  std::vector<std::u16string> scriptIds;
  std::function<void(const std::u16string& scriptId)> answer;
};

class BrowserTab final : public tw::UncountedComObject<core_library::testing::NullTab> {};

class ScriptController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  STDMETHODIMP FindTabByBrowserId(LPCWSTR, YzITab** tab) override {
    *tab = &this->tab;
    return S_OK;
  }
  BrowserTab tab;
};

class ScriptTabs final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = &controller;
    return S_OK;
  }
  ScriptController controller;
};

class ScriptManagerTest : public ::testing::Test {
 protected:
  ScriptManagerTest() {
    core_.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    wrap_ = CreateServiceCoreWrap(&core_.core, false);
  }
  void Answer(const std::u16string& scriptId, const std::u16string& result, const std::u16string& browserId = u"Browser-7",
              const std::u16string& event = u"Result") {
    core_.events.Fire(u"Browser.ExecuteJavascript",
                      Texts{{u"event", event}, {u"browser-id", browserId}, {u"script-id", scriptId}, {u"result", result}});
  }

  tw::testing::ScopedPlatformRoot root_;
  ScriptTabs tabs_;
  ScriptedBrowser browser_;
  FrameworkTestCore core_;
  ComPtr<IServiceCoreWrap> wrap_;
};

TEST_F(ScriptManagerTest, TwoManagersOfOneBrowserEachGetOnlyTheirOwnResults) {
  ComPtr<IWebkitScriptManager> first = CreateWebkitScriptManager(wrap_.Get(), &browser_, false);
  ComPtr<IWebkitScriptManager> second = CreateWebkitScriptManager(wrap_.Get(), &browser_, false);
  // The engine answers each script for its own id, and tells of a script of the other manager
  // and of another browser first.
  browser_.answer = [&](const std::u16string& scriptId) {
    const std::u16string other = browser_.scriptIds.size() % 2 ? u"{00000000-0000-0000-0000-000000000000}_1" : scriptId;
    Answer(other, u"foreign");
    Answer(scriptId, u"other browser", u"Browser-8");
    Answer(scriptId, u"sub-event", u"Browser-7", u"Progress");
    Answer(scriptId, u"mine:" + scriptId, u"browser-7", u"result");  // either case is the same
  };
  std::u16string a, b;
  ASSERT_TRUE(first->ExecuteScript(u"1", a));
  ASSERT_TRUE(second->ExecuteScript(u"2", b));
  ASSERT_EQ(browser_.scriptIds.size(), 2u);
  EXPECT_EQ(a, u"mine:" + browser_.scriptIds[0]);
  EXPECT_EQ(b, u"mine:" + browser_.scriptIds[1]);
  EXPECT_NE(browser_.scriptIds[0].substr(0, 38), browser_.scriptIds[1].substr(0, 38));
  EXPECT_EQ(browser_.scriptIds[0].substr(38), u"_1");
  EXPECT_EQ(first->ExecuteScriptFloat(u"3"), 0.0);  // "mine:..." is no number

  first->PostScript(u"4");
  EXPECT_EQ(browser_.scriptIds.back(), u"");
  first.Reset();
  second.Reset();
  EXPECT_EQ(core_.events.ListenerCount(), 0u);
}

TEST_F(ScriptManagerTest, TheWaitGivesUpAfterItsBoundAndAFinalizingFrameworkWaitsForNothing) {
  tw::testing::VirtualClock clock;
  ComPtr<IWebkitScriptManager> scripts = CreateWebkitScriptManager(wrap_.Get(), &browser_, true);
  // The engine never answers; the clock moves past the bound while the manager waits on it.
  const DWORD waiter = GetCurrentThreadId();
  const auto parked = [&] { return tw::testing::WaitUntil([&] { return clock.Sleepers(waiter) > 0; }); };
  std::thread mover([&] {
    EXPECT_TRUE(parked()) << "the manager does not wait on the clock";
    clock.Advance(kScriptResultWaitMs);
    EXPECT_TRUE(parked()) << "exactly the bound is not past it";
    clock.Advance(1);
  });
  std::u16string result = u"stale";
  EXPECT_FALSE(scripts->ExecuteScript(u"late()", result));
  mover.join();
  EXPECT_EQ(result, u"");
  // The late answer is taken in without ending anything.
  Answer(browser_.scriptIds.back(), u"too late");

  wrap_->SetFinalizing(true);
  browser_.answer = nullptr;
  const std::size_t sent = browser_.scriptIds.size();
  EXPECT_FALSE(scripts->ExecuteScript(u"never()", result));
  EXPECT_EQ(browser_.scriptIds.size(), sent + 1);  // sent all the same
}

}  // namespace
