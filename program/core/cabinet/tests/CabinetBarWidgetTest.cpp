/*
 * Tests the cabinet bar widget against in-memory services, with the real XmlService for the
 * layouts it builds. The fakes count calls or note what they were handed, and the fixture wires
 * them into a service core before it makes the plug-in. A test then drives the bar from outside,
 * by firing named events, running the queued tasks or building a fresh bar element, and reads the
 * result from the fakes or from the element's attributes.
 */
#include <gtest/gtest.h>

#include "CabinetBarWidget.h"
#include "CabinetTestTabs.h"
#include "TabModelSupport.h"
#include "XmlService.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIClientWidgetFactory.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/QueuedTaskService.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "platform/utf16.h"

namespace cabinet {
namespace {

using core_library::testing::FakeEventService;
using core_library::testing::FakeSkinResources;
using core_library::testing::FakeWidgetService;
using core_library::testing::NullTabGroup;
using core_library::testing::NullTabManager;
using core_library::testing::TestPluginService;

// One flag answers for every widget name. Hidden is S_FALSE, which SUCCEEDED takes as success, so
// only a comparison with S_OK tells the two apart.
class BarWidgetFactory final : public tw::UncountedComObject<YzIClientWidgetFactory> {
 public:
  STDMETHODIMP GetMainWindowName(YzIString**) override { return E_FAIL; }
  STDMETHODIMP UpdateMainWindow() override { return S_OK; }
  STDMETHODIMP IsWidgetVisible(LPCWSTR) override { return barShown ? S_OK : S_FALSE; }
  STDMETHODIMP SetWidgetVisible(LPCWSTR, bool) override { return S_OK; }
  STDMETHODIMP Reserved1(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP Reserved2(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP GetWidgetAttribute(LPCWSTR, LPCWSTR, bool, YzIString**) override { return E_NOTIMPL; }
  STDMETHODIMP SetWidgetAttribute(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
  bool barShown = true;
};

// The TileTabs module's icon bar as far as its host sees it.
class IconBar final : public tw::UncountedComObject<YzIControl> {
 public:
  // Succeeds but hands out no window, so what a test sees registered comes from the control id and
  // not from a real handle.
  STDMETHODIMP CreateControlWindow(YzIHandle*, YzIHandle** window) override {
    ++created;
    *window = nullptr;
    return S_OK;
  }
  STDMETHODIMP DestroyControlWindow() override {
    ++destroyed;
    return S_OK;
  }
  STDMETHODIMP NotifyLoaded() override {
    ++loaded;
    return S_OK;
  }
  STDMETHODIMP NotifyFinalize() override {
    ++finalized;
    return S_OK;
  }
  STDMETHODIMP GetControlId(YzIString** id) override {
    *id = YziString::FromChars(u"IconBarWindow");
    return S_OK;
  }
  STDMETHODIMP GetContentLeft(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetContentRight(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetContentTop(INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetContentBottom(INT*) override { return E_NOTIMPL; }
  int created = 0, destroyed = 0, loaded = 0, finalized = 0;
};

class BarPopup final : public tw::UncountedComObject<YzIXmlWidgetPopup> {
 public:
  STDMETHODIMP GetOpenMenuIds(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP IsMenuOpen(LPCWSTR, bool*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuSourceNames(YzIStringArray**) override { return E_NOTIMPL; }
  // Keeps the ids in order of registration, duplicates included, so a menu registered twice shows
  // up in the comparison.
  STDMETHODIMP SetMenuSource(LPCWSTR id, IUnknown*) override {
    registered.push_back(id);
    return S_OK;
  }
  STDMETHODIMP RemoveMenuSource(LPCWSTR) override { return S_OK; }
  STDMETHODIMP GetMenuSource(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMenuWindowRect(LPCWSTR, RECT*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenuWindowRect(LPCWSTR, const RECT*) override { return E_NOTIMPL; }
  std::vector<std::u16string> registered;
};

class BarGroup final : public tw::UncountedComObject<NullTabGroup> {};

class BarTabs final : public tw::UncountedComObject<NullTabManager> {
 public:
  STDMETHODIMP GetGroup(INT index, YzITabGroup** out) override {
    // Only 0 and 1 exist; a group number that is too high must end here without a switch.
    if (index < 0 || index > 1) return E_INVALIDARG;
    *out = ComPtr<YzITabGroup>(&groups[index]).Detach();
    return S_OK;
  }
  // Compares by address; any group but the first is taken as the second. The value -1 stands until
  // a call comes.
  STDMETHODIMP SetCurrentGroup(YzITabGroup* group) override {
    current = group == &groups[0] ? 0 : 1;
    return S_OK;
  }
  BarGroup groups[2];
  int current = -1;
};

// A missing element, a missing attribute and an empty one all read as the empty text, so a check
// against u"" cannot tell them apart.
std::u16string BarAttr(YzIXmlElement* element, const char16_t* name) {
  LPCWSTR text = nullptr;
  if (!element || element->GetOwnTextByName(name, &text, u"") != S_OK || !text) return u"";
  return text;
}

// Null in gives null out, so lookups can be nested without a test at each level.
ComPtr<YzIXmlElement> BarChild(YzIXmlElement* element, UINT index) {
  ComPtr<YzIXmlElement> child;
  if (element) element->GetChild(index, child.Put());
  return child;
}

// Gives -1 without an element, so that a failed lookup is not mistaken for an element with no
// children.
int BarChildren(YzIXmlElement* element) {
  INT count = 0;
  return element && SUCCEEDED(element->GetChildCount(&count)) ? count : -1;
}

class CabinetBarWidgetTest : public ::testing::Test {
 protected:
  CabinetBarWidgetTest() {
    core_.Add("EventService", static_cast<YzIEventService*>(&events_));
    core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
    core_.Add("WidgetService", static_cast<YzIWidgetService*>(&widgets_));
    core_.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&resources_));
    // xml_ is counted by its ComPtr, so the core is handed a reference of its own.
    core_.Add("XmlService", ComPtr<YzIXmlService>(xml_.Get()).Detach());
    core_.Add("PluginService", static_cast<YzIPluginService*>(&plugins_));
    plugins_.Add("ClientWidgetFactory", static_cast<YzIClientWidgetFactory*>(&factory_));
    plugins_.Add("XmlWidgetPopup", static_cast<YzIXmlWidgetPopup*>(&popup_));
    plugins_.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    // Comes last because the plug-in registers its builder and its menu while it is made, and
    // needs the services in place by then.
    plugin_ = CabinetBarWidget::Make();
  }
  ~CabinetBarWidgetTest() override {
    // The body runs while all members still live: the plug-in's pointer goes first, then tasks
    // still queued run while the fakes they may call exist.
    plugin_.Reset();
    widgets_.windows.clear();
    tasks_.RunPending();
  }
  ComPtr<YzIWidget> Builder() {
    UnknownPtr found;
    widgets_.Find(u"CabinetBarWidget", found.Put());
    return found.As<YzIWidget>();
  }
  // The bar element as a fresh layout holds it, built.
  ComPtr<YzIXmlElement> Build() {
    ComPtr<YzIXmlElement> root;
    // The child with the id "old" stands for a previous build; a bar that did not clear itself
    // would end with three children instead of two.
    EXPECT_EQ(xml_->CreateDocument(u"<widget id=\"CabinetBarWidget\"><widget id=\"old\"/></widget>", document_.Put()), S_OK);
    document_->GetRoot(root.Put());
    ComPtr<YzIXmlElement> bar = root;
    EXPECT_EQ(Builder()->BuildElement(bar.Get(), 0), S_OK);
    return bar;
  }

  // Members are destroyed in reverse order, so plugin_ stands last and the services it was given
  // outlast it.
  FakeEventService events_;
  QueuedTaskService tasks_;
  FakeWidgetService widgets_;
  FakeSkinResources resources_;
  ComPtr<XmlService> xml_ = XmlService::Create();
  BarWidgetFactory factory_;
  BarPopup popup_;
  BarTabs tabs_;
  IconBar iconBar_;
  TestPluginService plugins_;
  TestServiceCore core_;
  ComPtr<YzIXmlDocument> document_;
  ComPtr<CabinetBarWidget> plugin_;
};

TEST_F(CabinetBarWidgetTest, TheBarHoldsTheIconBarAndItsTwoMenuButtonsOnceEachTimeItIsBuilt) {
  ASSERT_TRUE(Builder());
  EXPECT_EQ(popup_.registered, (std::vector<std::u16string>{u"tab-menu"}));
  for (int round = 0; round < 2; ++round) {
    ComPtr<YzIXmlElement> bar = Build();
    EXPECT_EQ(BarAttr(bar.Get(), u"class"), u"CabinetBar");
    ASSERT_EQ(BarChildren(bar.Get()), 2);  // the old child is gone
    ComPtr<YzIXmlElement> icons = BarChild(bar.Get(), 0), right = BarChild(bar.Get(), 1);
    EXPECT_EQ(BarAttr(icons.Get(), u"id"), u"CabinetIconBarControl");
    EXPECT_EQ(BarAttr(icons.Get(), u"type"), u"WindowWidget");
    EXPECT_EQ(BarAttr(icons.Get(), u"widget-id"), u"");  // no icon bar window yet
    ASSERT_EQ(BarChildren(right.Get()), 2);
    ComPtr<YzIXmlElement> archives = BarChild(right.Get(), 0), bookmarks = BarChild(right.Get(), 1);
    EXPECT_EQ(BarAttr(archives.Get(), u"id"), u"CabinetRecentArchivesButton");
    EXPECT_EQ(BarAttr(archives.Get(), u"text"), u"閉じたお気にタブ");
    EXPECT_NE(BarAttr(archives.Get(), u"mouse-down").find(u"'menu-id':'CabinetBarWidget.RecentArchives.Popup-menu'"),
              std::u16string::npos);
    EXPECT_EQ(BarAttr(bookmarks.Get(), u"id"), u"CabinetBookmarkButton");
    EXPECT_EQ(BarAttr(bookmarks.Get(), u"factory-id"), u"BookmarkBarFolderTextButton");
    EXPECT_NE(BarAttr(bookmarks.Get(), u"mouse-down").find(u"'menu-id':'MenuBarWidget.Favorite.Popup-menu'"), std::u16string::npos);
  }
  // The new class is looked for on a newly built bar, not on one made before the event.
  events_.Fire(u"MainWindow.ActiveChanged", {{u"active", u"false"}});
  EXPECT_EQ(BarAttr(Build().Get(), u"class"), u"CabinetBarInactive");
  factory_.barShown = false;
  EXPECT_EQ(BarChildren(Build().Get()), 0) << "a hidden bar is left empty";
}

TEST_F(CabinetBarWidgetTest, TheIconBarIsHostedWhileTheWindowIsShownAndGoesAfterItClosed) {
  // Added here and not in the fixture, so the other tests can run without an icon bar; the bar has
  // to find it at the event, as the plug-in was made earlier.
  plugins_.Add("CabinetIconBarControl", static_cast<YzIControl*>(&iconBar_));
  events_.Fire(u"Client.Visible", {});
  events_.Fire(u"Client.Visible", {});
  EXPECT_EQ(iconBar_.created, 1) << "a second showing made a second window";
  EXPECT_EQ(widgets_.windows.count(u"IconBarWindow"), 1u);
  EXPECT_EQ(BarAttr(BarChild(Build().Get(), 0).Get(), u"widget-id"), u"IconBarWindow");
  events_.Fire(u"Client.Closing", {{u"timing", u"before"}});  // the close may still be cancelled
  EXPECT_EQ(iconBar_.destroyed, 0);
  events_.Fire(u"Client.Closing", {{u"timing", u"after"}});
  EXPECT_EQ(iconBar_.destroyed, 1);
  EXPECT_EQ(widgets_.windows.count(u"IconBarWindow"), 0u);
  EXPECT_EQ(BarAttr(BarChild(Build().Get(), 0).Get(), u"widget-id"), u"");
}

TEST_F(CabinetBarWidgetTest, TheIconBarsGroupNumberCountsFromOne) {
  struct Case {
    const char16_t* index;
    int current;  // -1: no group was made current
  };
  // A blank and a plus sign in front and text behind a number are let through, so " +2x" is 2 and
  // picks index 1. Zero, empty text and words name no group, and 3 becomes index 2, which BarTabs
  // refuses. 4294967297 is 2 to the 32nd plus 1: cut to 32 bits it would be 1 and wrongly pick the
  // first group.
  const Case cases[] = {{u"1", 0}, {u" +2x", 1}, {u"0", -1}, {u"", -1}, {u"two", -1}, {u"3", -1}, {u"4294967297", -1}};
  for (const Case& c : cases) {
    tabs_.current = -1;
    events_.fired.clear();
    events_.Fire(u"CabinetBar.SetCurrentTabGroup", {{u"group-index", c.index}});
    // The event must only queue the switch; nothing may change until RunPending.
    EXPECT_EQ(tabs_.current, -1) << "switched before the task ran";
    tasks_.RunPending();
    EXPECT_EQ(tabs_.current, c.current) << tw::Utf16ToUtf8(c.index);
    EXPECT_EQ(events_.Named(u"XmlWidget.Update").size(), c.current < 0 ? 0u : 2u) << tw::Utf16ToUtf8(c.index);
  }
  EXPECT_EQ(CabinetBarWidget::ParseGroupIndex(u"-7"), -7);
  // One above the largest int gives 0, which no group has, as counting starts from one.
  EXPECT_EQ(CabinetBarWidget::ParseGroupIndex(u"2147483648"), 0);
}

TEST_F(CabinetBarWidgetTest, TheIconBarHearsOfTheProgramsLoadAndEndOnceEach) {
  // Without the icon bar's module the bar hears the same and nothing breaks.
  events_.Fire(u"Client.Loaded", {});
  events_.Fire(u"Client.Finalize", {});
  plugins_.Add("CabinetIconBarControl", static_cast<YzIControl*>(&iconBar_));
  // The icon bar, added after the first pair of events, hears just this second one: the earlier
  // load is not made up for, and the earlier end does not silence the bar.
  events_.Fire(u"Client.Loaded", {});
  EXPECT_EQ(iconBar_.loaded, 1);
  EXPECT_EQ(iconBar_.finalized, 0);
  events_.Fire(u"Client.Finalize", {});
  EXPECT_EQ(iconBar_.loaded, 1);
  EXPECT_EQ(iconBar_.finalized, 1);
  EXPECT_EQ(iconBar_.created, 0) << "neither call makes the icon bar's window";
}

}  // namespace
}  // namespace cabinet
