// The tab-bar plug-in's control contract, slot by slot, over a small service core.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "BuilderFactory.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/TestImageFiles.h"
#include "core_library/testing/NullPlugins.h"
#include "core_library/testing/NullTabModel.h"
#include "core_library/testing/TestPluginService.h"
#include "core_library/testing/TestServiceCore.h"
#include "framework/ResourceReleaser.h"
#include "images/FaviconCache.h"
#include "layout/ModuleDpi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "tabbar/TabUtilities.h"
#include "tabbar/TileTabsExtension.h"

namespace {

// A tab whose only property is its address.
class AddressTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  // Detach passes the caller its own reference. An empty uri is still a successful answer, which
  // is how the blank tab further down presents itself as a tab with no address.
  STDMETHODIMP GetProperty(LPCWSTR name, YzIVariant** value) override {
    if (std::u16string(name) != u"uri") return E_INVALIDARG;
    *value = ComPtr<YzIVariant>(YziVariant::Create(uri)).Detach();
    return S_OK;
  }
  std::u16string uri;
};

class AddressBookmarks final : public core_library::testing::NullBookmarkManager {
 public:
  STDMETHODIMP FindItemsByProperty(LPCWSTR key, LPCWSTR value, YzIStringArray** ids) override {
    auto found = YziStringArray::Create();
    if (std::u16string(key) == u"uri" && std::u16string(value) == u"http://kept.example/") found->Add(u"{item}");
    *ids = ComPtr<YzIStringArray>(std::move(found)).Detach();
    return S_OK;
  }
};

// Locks at most one tab, recognised by pointer identity. The answer for the others is S_FALSE,
// which is itself a success code, so only a comparison with S_OK tells locked from unlocked.
class LockingController final : public tw::UncountedComObject<core_library::testing::NullTabController> {
 public:
  STDMETHODIMP IsNavigationLocked(YzITab* tab) override { return tab == locked ? S_OK : S_FALSE; }
  YzITab* locked = nullptr;
};

class ControllerManager final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  // The controller handed out is a member, so it lives exactly as long as this manager.
  STDMETHODIMP GetTabController(YzITabController** out) override {
    *out = &controller;
    return S_OK;
  }
  LockingController controller;
};

// Records the requested addresses in order and keeps duplicates, so the list's size shows whether
// an address was asked for twice. It delivers no icon itself; the test supplies one through the
// skin and fires the change event by hand.
class CountingFaviconStore final : public tw::UncountedComObject<core_library::testing::NullFaviconManager> {
 public:
  STDMETHODIMP RequestFavicon(LPCWSTR uri) override {
    requested.push_back(uri);
    return S_OK;
  }
  std::vector<std::u16string> requested;
};

// Gives each test a core with the factory, property and event services. The plug-in service is
// left out on purpose of the constructor: a test adds it when it needs one, and can check the
// behaviour without it first.
class TileTabsPluginTest : public ::testing::Test {
 protected:
  TileTabsPluginTest() {
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("EventService", static_cast<YzIEventService*>(&events));
    // 96 DPI is 100 % scaling, so the fixed pixel sizes compared below, such as the form's height
    // of 53, apply as written.
    properties.values[u"client.ClientSetting-DPI"] = u"96";
  }
  // The module's DPI lives outside the fixture, so it is put back to 0 here and does not carry
  // over into the next test.
  ~TileTabsPluginTest() override { SetModuleDpi(0); }

  // Returns an initialized plug-in whose first reference belongs to the returned holder. Tests
  // keep it in a local variable, so it is released before the fixture's core and services, to
  // which it was given a bare pointer.
  tw::ComRef<TTileTabsPluginImpl> MakePlugin() {
    auto* plugin = new TTileTabsPluginImpl(&core);
    plugin->Initialize();
    return tw::ComRef<TTileTabsPluginImpl>::Adopt(plugin);
  }
  ComPtr<YzIHandle> HandleOf(HWND window) {
    return ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateWindow(window)));
  }
  std::u16string IdOf(YzIControl* control) {
    ComPtr<YzIString> id;
    control->GetControlId(id.Put());
    if (!id) return u"<none>";
    LPCWSTR text = nullptr;
    id->GetBuffer(&text);
    return text ? text : u"";
  }

  // Members are destroyed in reverse order, so the platform root is there before the services are
  // built and outlasts them all.
  tw::testing::ScopedPlatformRoot root;
  BuilderFactory factory;
  core_library::testing::FakePropertyService properties;
  core_library::testing::FakeEventService events;
  // The plug-ins before the service that hands them out, which goes first.
  AddressBookmarks bookmarks;
  ControllerManager manager;
  CountingFaviconStore favicons;
  core_library::testing::TestPluginService plugins;
  core_library::testing::FakeSkinResources skin;
  TestServiceCore core;  // made last, so that it goes first
};

// Walks the control through its whole life: queried without a window, created, resized, created
// again, destroyed twice. The calls before creation and after destruction must still succeed,
// because a host may make them at those times.
TEST_F(TileTabsPluginTest, TheWindowIsMadeOnceAsAChildOfTheHostAndGoesAway) {
  tw::testing::TestWindow host{tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 800, .height = 200}};
  auto plugin = MakePlugin();
  ComPtr<YzIControl> control;
  ASSERT_EQ(S_OK, plugin->QueryInterface(__uuidof(YzIControl), reinterpret_cast<void**>(control.Put())));
  // Starts at -1 so that the 0 expected next can only have been written by the call.
  INT edge = -1;
  EXPECT_EQ(S_OK, control->GetContentLeft(&edge));
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(IdOf(control.Get()), kTileTabsControlId);

  ComPtr<YzIHandle> window;
  ASSERT_EQ(S_OK, control->CreateControlWindow(HandleOf(host).Get(), window.Put()));
  ASSERT_TRUE(window);
  HANDLE value = nullptr;
  window->GetValue(&value);
  const HWND form = static_cast<HWND>(value);
  ASSERT_TRUE(IsWindow(form));
  EXPECT_EQ(GetParent(form), static_cast<HWND>(host));
  const LONG style = GetWindowLongW(form, GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & LONG(WS_POPUP));
  RECT rect{};
  GetWindowRect(form, &rect);
  EXPECT_EQ(rect.bottom - rect.top, 53);
  EXPECT_EQ(IdOf(control.Get()), kTileTabsControlId);
  // With the left edge at 10 and a width of 300, the right edge must follow the moved window: the
  // test compares the difference, so it holds whatever origin the edges are measured from.
  SetWindowPos(form, nullptr, 10, 0, 300, 53, SWP_NOZORDER | SWP_NOACTIVATE);
  INT left = 0, right = 0, bottom = 0;
  control->GetContentLeft(&left);
  control->GetContentRight(&right);
  control->GetContentBottom(&bottom);
  EXPECT_EQ(right - left, 300);
  EXPECT_GT(bottom, 0);

  // A second creation reports success but hands out no handle. The caller learns from the empty
  // handle, not from the result code, that no new window was made.
  ComPtr<YzIHandle> second;
  EXPECT_EQ(S_OK, control->CreateControlWindow(HandleOf(host).Get(), second.Put()));
  EXPECT_FALSE(second);

  EXPECT_EQ(S_OK, control->DestroyControlWindow());
  EXPECT_FALSE(IsWindow(form));
  EXPECT_EQ(S_OK, control->DestroyControlWindow());
  control->GetContentLeft(&edge);
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(S_OK, control->NotifyLoaded());
  EXPECT_EQ(S_OK, control->NotifyFinalize());
}

// Follows the use count that both plug-ins share: 1 from the other holder, 2 with this plug-in's
// window, 1 after that window is destroyed, 0 after the last release. The form's window class
// stays registered until the count reaches 0.
TEST_F(TileTabsPluginTest, TheModulesWindowResourcesGoOnlyWithTheLastWindowOfEitherPlugin) {
  tw::testing::TestWindow host;
  auto plugin = MakePlugin();
  // The cabinet icon bar's window: another plug-in of the module holding a use.
  auto other = GetResourceReleaser();
  other->AddUse();
  ComPtr<YzIHandle> window;
  plugin->CreateControlWindow(HandleOf(host).Get(), window.Put());
  EXPECT_EQ(ResourceUseCount(), 2);
  // GetClassInfoExW needs the structure's size filled in beforehand.
  WNDCLASSEXW form{sizeof(form)};
  plugin->DestroyControlWindow();
  EXPECT_EQ(ResourceUseCount(), 1);
  EXPECT_TRUE(GetClassInfoExW(nullptr, u"TTabbarParentForm", &form));
  other->ReleaseUse();
  EXPECT_EQ(ResourceUseCount(), 0);
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"TTabbarParentForm", &form));
}

// A null host handle does not make the creation fail: the window is still made, only without a
// parent.
TEST_F(TileTabsPluginTest, AHostThatCannotBeReadLeavesTheFormTopLevel) {
  auto plugin = MakePlugin();
  ComPtr<YzIHandle> window;
  EXPECT_EQ(S_OK, plugin->CreateControlWindow(nullptr, window.Put()));
  ASSERT_TRUE(window);
  HANDLE value = nullptr;
  window->GetValue(&value);
  EXPECT_EQ(GetParent(static_cast<HWND>(value)), nullptr);
  plugin->DestroyControlWindow();
}

TEST_F(TileTabsPluginTest, ATabIsBookmarkedByItsAddressAndProtectedByItsNavigationLock) {
  auto plugin = MakePlugin();
  IServiceCoreWrap* wrap = plugin->ServiceCoreWrap().Get();
  AddressTab kept, other, blank;
  kept.uri = u"http://kept.example/";
  other.uri = u"http://other.example/";
  // Without a store or a controller nothing is bookmarked or locked.
  EXPECT_FALSE(IsTabBookmarked(wrap, &kept));
  EXPECT_FALSE(IsTabNavigationLocked(wrap, &kept));

  plugins.Add("BookmarkManagerV3", static_cast<YzIBookmarkManagerV3*>(&bookmarks));
  plugins.Add("TabManager", static_cast<YzITabManager*>(&manager));
  // The plug-in service joins the core after the plug-in was made and after the first lookups
  // failed. The checks below therefore also show that a failed lookup is not remembered.
  core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
  manager.controller.locked = &other;
  EXPECT_TRUE(IsTabBookmarked(wrap, &kept));
  EXPECT_FALSE(IsTabBookmarked(wrap, &other));
  // A tab without an address counts as not bookmarked.
  EXPECT_FALSE(IsTabBookmarked(wrap, &blank));
  EXPECT_TRUE(IsTabNavigationLocked(wrap, &other));
  EXPECT_FALSE(IsTabNavigationLocked(wrap, &kept));
}

// Takes one icon through its stages: the default while the request is open, a failed answer, a
// successful one, then the page's own bitmap shared by both tabs with that address.
TEST_F(TileTabsPluginTest, AFaviconIsAskedOnceAndSharedAndTheDefaultStandsInMeanwhile) {
  const std::string folder = std::string(root.path()) + "/icons/";
  WritePng(folder + "default.png", 32, 32, 0xFF808080);
  WritePng(folder + "page.png", 32, 32, 0xFF3366CC);
  skin.files[u"favicon://default.ico"] = tw::Utf8ToUtf16(folder + "default.png");
  skin.files[u"favicon://http://other.example/"] = tw::Utf8ToUtf16(folder + "DEFAULT.png");
  core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&skin));
  plugins.Add("FaviconManagerV3", static_cast<YzIFaviconManagerV3*>(&favicons));
  core.Add("PluginService", static_cast<YzIPluginService*>(&plugins));
  auto plugin = MakePlugin();
  // Icons are wanted at 16 pixels while the files are 32 by 32, so the width checked below shows
  // that the cache scales them.
  TFaviconCacheFMX cache(plugin->ServiceCoreWrap().Get(), 16);
  AddressTab page, twin, other;
  // Two separate tabs with one address: what they share must be keyed by the address, not by the
  // tab.
  page.uri = twin.uri = u"http://page.example/";
  other.uri = u"http://other.example/";

  ComPtr<ISharedFMXBitmap> first = cache.GetFavicon(&page, u"");
  ASSERT_TRUE(first);
  EXPECT_TRUE(cache.IsDefaultFaviconBitmap(first.Get()));
  EXPECT_EQ(first->GetWidth(), 16);
  EXPECT_TRUE(cache.IsDefaultFaviconBitmap(cache.GetFavicon(&twin, u"").Get()));
  EXPECT_EQ(favicons.requested, (std::vector<std::u16string>{u"http://page.example/"}));
  // An icon that is the default one's file, in any letter case, is no icon of its own.
  EXPECT_TRUE(cache.IsDefaultFaviconBitmap(cache.GetFavicon(&other, u"").Get()));
  EXPECT_EQ(favicons.requested.size(), 2u);

  std::vector<std::u16string> arrived;
  cache.OnNotifyUpdate = [&](const std::u16string& uri, ISharedFMXBitmap*) { arrived.push_back(uri); };
  skin.files[u"favicon://http://page.example/"] = tw::Utf8ToUtf16(folder + "page.png");
  // Plays the favicon service's notice that a request for the page's address has ended; the result
  // text says whether it brought an icon.
  auto fire = [&](const char16_t* result) {
    auto parameters = YziStringDictionary::Create();
    for (auto [key, value] : {std::pair{u"event", u"Request"}, {u"timing", u"after"}, {u"uri-id", u"http://page.example/"},
                              {u"result", result}})
      parameters->SetValue(key, value);
    events.FireEventNow(u"FaviconManager.Changed", parameters.Get(), nullptr);
  };
  // Subscribes the cache to the event service, so it has to come before the first event is fired.
  cache.InitializeEvents();
  fire(u"false");
  EXPECT_TRUE(arrived.empty());
  fire(u"true");
  // The update arrives through the message queue, so the test pumps until it is there. Comparing
  // with a one-element list afterwards also shows that the failed answer added nothing late.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !arrived.empty(); }));
  EXPECT_EQ(arrived, (std::vector<std::u16string>{u"http://page.example/"}));
  ComPtr<ISharedFMXBitmap> icon = cache.GetFavicon(&page, u"");
  EXPECT_FALSE(cache.IsDefaultFaviconBitmap(icon.Get()));
  EXPECT_FALSE(cache.IsDefaultFaviconBitmap(nullptr));
  // Pointer equality: the twin gets the very same bitmap, not a second decoding.
  EXPECT_EQ(cache.GetFavicon(&twin, u"").Get(), icon.Get());
  EXPECT_EQ(favicons.requested.size(), 2u);  // once per address
  // The callback refers to the local list of arrivals, which is destroyed before the cache, so the
  // subscription ends while both still exist.
  cache.UnInitializeEvents();
}

// Fills the shared manager to its limit and checks which entries survive. Keys 0 to 998 make 999
// entries, key 0 is then answered again, and key 999 makes the 1000th entry, which brings the
// count down to kTrimmedEntries. Key 1 is by then the one answered longest ago.
TEST(SharedFaviconManager, TheLeastRecentlyAnsweredGoBeyondAThousand) {
  tw::testing::ScopedPlatformRoot root;
  // Time moves only by Advance, so the entries get distinct, ordered times however fast the loop
  // runs.
  tw::testing::VirtualClock clock;
  const std::string folder = std::string(root.path()) + "/icons/";
  WritePng(folder + "icon.png", 4, 4);
  auto manager = TSharedFaviconManager::Make(16);
  // One file under 1000 names (a link each), answered one millisecond apart.
  std::vector<std::u16string> keys;
  for (int i = 0; i < 1000; ++i) {
    const std::string link = folder + "icon" + std::to_string(i) + ".png";
    std::filesystem::create_symlink(folder + "icon.png", link);
    keys.push_back(tw::Utf8ToUtf16(link));
  }
  ComPtr<ISharedFMXBitmap> kept, first;
  for (int i = 0; i < 999; ++i) {
    ComPtr<ISharedFMXBitmap> bitmap;
    manager->LoadFavicon(keys[i], &bitmap);
    ASSERT_TRUE(bitmap) << i;
    // Holding this reference keeps the bitmap's address from being reused, which makes the later
    // pointer comparisons proof that the entry was never dropped.
    if (i == 0) first = bitmap;
    clock.Advance(1);
  }
  manager->LoadFavicon(keys[0], &kept);  // answered again: now the most recent
  EXPECT_EQ(kept.Get(), first.Get());
  ComPtr<ISharedFMXBitmap> last;
  manager->LoadFavicon(keys[999], &last);
  EXPECT_EQ(manager->Count(), TSharedFaviconManager::kTrimmedEntries);
  ComPtr<ISharedFMXBitmap> again;
  manager->LoadFavicon(keys[0], &again);
  EXPECT_EQ(again.Get(), first.Get());  // kept
  manager->LoadFavicon(keys[1], &again);
  EXPECT_TRUE(again);  // dropped, decoded anew
  // One more than after the trim: key 0 was found in place, while key 1 had to be added again.
  EXPECT_EQ(manager->Count(), TSharedFaviconManager::kTrimmedEntries + 1);
}

}  // namespace

namespace {

// A client that ends without its closing steps: its main window goes with the strip's window in
// it, and "Client.Finalize" comes without DestroyControlWindow before it. The plug-in holds
// nothing of that client afterwards, or it and the core's plug-in table keep each other.
TEST_F(TileTabsPluginTest, AClientEndedWithoutClosingStepsTakesTheStripAndItsServicesAlong) {
  // Held by pointer so that the test can destroy the main window in the middle, while the plug-in
  // lives on.
  auto host = std::make_unique<tw::testing::TestWindow>(
      tw::testing::TestWindowOptions{.style = WS_POPUP | WS_VISIBLE, .width = 800, .height = 200});
  auto plugin = MakePlugin();
  ComPtr<YzIHandle> window;
  plugin->CreateControlWindow(HandleOf(*host).Get(), window.Put());
  ASSERT_TRUE(plugin->TabbarForm() && plugin->TabbarForm()->ChildFrame());
  host.reset();  // the main window takes its child, the strip's window, with it
  // The form object outlives its window; only its child frame and its handle are gone.
  ASSERT_TRUE(plugin->TabbarForm());
  EXPECT_EQ(plugin->TabbarForm()->ChildFrame(), nullptr) << "the strip and its tabs went with the window";
  EXPECT_EQ(plugin->TabbarForm()->Handle(), nullptr);

  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"timing", u"before");
  events.FireEventNow(u"Client.Finalize", parameters.Get(), nullptr);
  // The services are let go through the message queue, not necessarily within the event call, so
  // the test pumps until the wrapper is empty.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return !plugin->ServiceCoreWrap(); }));
  EXPECT_EQ(plugin->TabbarForm(), nullptr);
  // A later close of the window does nothing more.
  EXPECT_EQ(plugin->DestroyControlWindow(), S_OK);
}

}  // namespace
