// The tab bar widget hosting the thumbnail strip's control window: the calls the control gets
// over the client's life, and the host registered for the widget tree.
#include <gtest/gtest.h>

#include <filesystem>

#include "ControlHostWidget.h"
#include "TabBarTestSupport.h"
#include "core_library/ValueObjects.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"

namespace {

using namespace tab_testing;
using Calls = std::vector<std::u16string>;

// A control that logs its calls and hands out a window of its own.
class FakeControl final : public tw::ComObject<FakeControl, YzIControl> {
 public:
  explicit FakeControl(HWND window) : window_(window) {}
  // `parentSeen` changes only when a parent handle was passed and gave its value, which may itself
  // be null. The caller receives a new handle object around the test's own window.
  STDMETHODIMP CreateControlWindow(YzIHandle* parent, YzIHandle** window) override {
    calls.push_back(u"create");
    HANDLE value = nullptr;
    if (parent && SUCCEEDED(parent->GetValue(&value))) parentSeen = static_cast<HWND>(value);
    *window = static_cast<YzIHandle*>(YziHandle::CreateWindow(window_));
    return S_OK;
  }
  // The comma expression logs the call first and then returns S_OK; the two below work the same
  // way.
  STDMETHODIMP DestroyControlWindow() override { return calls.push_back(u"destroy"), S_OK; }
  STDMETHODIMP NotifyLoaded() override { return calls.push_back(u"loaded"), S_OK; }
  STDMETHODIMP NotifyFinalize() override { return calls.push_back(u"finalize"), S_OK; }
  STDMETHODIMP GetControlId(YzIString** id) override {
    calls.push_back(u"id");
    *id = YziString::FromChars(u"{B44F6CDA-9925-40E8-9B8F-9227DA15ED4C}");
    return S_OK;
  }
  // The content getters answer 0 and are left out of the log, so `calls` holds only the steps of
  // the control's life and can be compared whole.
  STDMETHODIMP GetContentLeft(INT* value) override { return *value = 0, S_OK; }
  STDMETHODIMP GetContentRight(INT* value) override { return *value = 0, S_OK; }
  STDMETHODIMP GetContentTop(INT* value) override { return *value = 0, S_OK; }
  STDMETHODIMP GetContentBottom(INT* value) override { return *value = 0, S_OK; }

  Calls calls;
  // Starts at a value that is no real window, so a null seen later proves that creation ran with a
  // parent handle whose window was null.
  HWND parentSeen = reinterpret_cast<HWND>(1);

 private:
  HWND window_;
};

// Must equal the id that FakeControl answers, because the host is registered under that id.
constexpr char16_t kStripId[] = u"{B44F6CDA-9925-40E8-9B8F-9227DA15ED4C}";

class TabBarHostingTest : public ::testing::Test {
 protected:
  // Gives null when nothing is registered under the strip's id; otherwise the caller gets a
  // reference of its own.
  ComPtr<IUnknown> RegisteredHost() {
    UnknownPtr found;
    model.widgets->Find(kStripId, found.Put());
    return ComPtr<IUnknown>(found.Get());
  }

  // Destruction runs in reverse: the model goes first, then the control it may hold, then the
  // window that the control hands out.
  tw::testing::ScopedPlatformRoot root;
  tw::testing::VirtualClock clock;
  tw::testing::TestWindow strip;
  ComPtr<FakeControl> control = ComPtr<FakeControl>(FakeControl::Make(static_cast<HWND>(strip)));
  TabBarModel model{std::filesystem::path(root.path())};
};

TEST_F(TabBarHostingTest, TheControlIsCreatedOnVisibleAndDestroyedAfterClosingAfterItsHostIsGone) {
  // The bar already exists at this point, made in the model's constructor, so it has to look the
  // control up when an event comes and not when it is built.
  model.plugins.Add("TileTabsPlugin", static_cast<YzIControl*>(control.Get()));
  model.Fire(u"Client.Loaded");
  EXPECT_EQ(control->calls, (Calls{u"loaded"}));

  model.Fire(u"Client.Visible");
  // The id is asked for after the window is created; it is the name under which the host is then
  // found.
  EXPECT_EQ(control->calls, (Calls{u"loaded", u"create", u"id"}));
  EXPECT_EQ(control->parentSeen, nullptr);  // the test's main window object has no window
  ComPtr<IUnknown> host = RegisteredHost();
  ASSERT_TRUE(host);
  UnknownPtr window;
  ASSERT_EQ(S_OK, host->QueryInterface(__uuidof(YzIWindow), reinterpret_cast<void**>(window.Put())));
  ComPtr<YzIHandle> handle;
  ASSERT_EQ(S_OK, window.As<YzIWindow>()->GetHandle(handle.Put()));
  HANDLE value = nullptr;
  handle->GetValue(&value);
  // The registered host passes on the control's own window, not a wrapper around it.
  EXPECT_EQ(static_cast<HWND>(value), static_cast<HWND>(strip));

  // The strip element now names the hosted window, 53 pixels high.
  ComPtr<YzIXmlDocument> document;
  model.xml->CreateDocument(u"<widget id=\"TabToolBarTop\"/>", document.Put());
  auto element = widget_access::Root(document.Get());
  ASSERT_EQ(S_OK, model.bar->Provider()->BuildElement(element.Get(), 0));
  EXPECT_EQ(widget_access::OwnTextByName(element.Get(), u"type", u""), u"WindowWidget");
  EXPECT_EQ(widget_access::OwnTextByName(element.Get(), u"widget-id", u""), kStripId);

  // A second showing creates nothing more; closing "before" leaves the window alone.
  model.Fire(u"Client.Visible");
  model.Fire(u"Client.Closing", {{u"timing", u"before"}});
  // Still loaded, create and id: neither the second showing nor the closing "before" reached the
  // control.
  EXPECT_EQ(control->calls.size(), 3u);
  model.Fire(u"Client.Closing", {{u"timing", u"after"}});
  EXPECT_FALSE(RegisteredHost());
  EXPECT_EQ(control->calls.back(), u"destroy");
  // Closing is repeated to show that the control is destroyed only once; the full list below would
  // otherwise hold "destroy" twice.
  model.Fire(u"Client.Closing", {{u"timing", u"after"}});
  model.Fire(u"Client.Finalize");
  EXPECT_EQ(control->calls, (Calls{u"loaded", u"create", u"id", u"destroy", u"finalize"}));
  // The strip's window belongs to the test, so ending the hosting must leave it alive.
  EXPECT_TRUE(IsWindow(strip));
}

// The control object exists but is not added to the plug-ins, so its empty log at the end shows
// that nothing reached it.
TEST_F(TabBarHostingTest, WithoutTheControlNothingIsHostedAndTheCommandsStillWork) {
  model.Fire(u"Client.Loaded");
  model.Fire(u"Client.Visible");
  EXPECT_FALSE(RegisteredHost());
  ComPtr<YzITabGroup> group;
  model.manager->GetActiveGroup(group.Put());
  INT before = 0, after = 0;
  group->GetTabCount(&before);
  // The new tab is counted in the active group, fetched before the command was fired.
  model.Fire(u"TabBar.NewTab");
  group->GetTabCount(&after);
  EXPECT_EQ(after, before + 1);
  model.Fire(u"Client.Closing", {{u"timing", u"after"}});
  model.Fire(u"Client.Finalize");
  EXPECT_TRUE(control->calls.empty());
}

}  // namespace
