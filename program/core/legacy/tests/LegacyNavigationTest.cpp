// The legacy client's navigation: reusing the active tab's blank page, once, with the final
// address, and the scheme typos it mends.
#include <optional>

#include "LegacyBrowserTestSupport.h"
#include "host/LegacyModuleFactories.h"
#include "core_library/testing/FakeUriAction.h"
#include "modules/windowmanager/WindowManagerModule.h"
#include "ombrixlib/YIBookmarkItem.h"

namespace legacy_testing {
namespace {

// An old bookmark or folder: its address and name, its own open options when it has them, the
// visits counted on it; it may also offer itself as a page's history provider.
class FakeBookmarkItem final : public NullDispatch<YIBookmarkItem> {
 public:
  // Asked for the history provider, the item answers with its ordinary bookmark pointer, and only
  // while the provider switch is on. No reference is added, since the counts below are fixed.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(YIBookmarkItem) || (iid == kBookmarkHistoryProviderId && provider)) {
      *out = static_cast<YIBookmarkItem*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  // Fixed counts: the items live on the test's stack, so no Release may destroy them. Whoever
  // keeps a pointer must let go of it before the test ends.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  void STDMETHODCALLTYPE GetAddress(WCHAR** out) override { *out = CopyStringToYyxAlloc(address); }
  void STDMETHODCALLTYPE GetText(WCHAR** out) override { *out = CopyStringToYyxAlloc(text); }
  // False means the item has no settings of its own, which sends the client on to the parent
  // folder.
  bool STDMETHODCALLTYPE GetOpenOptions(YBookmarkOpenOptions* out) override {
    if (!options) return false;
    *out = *options;
    // The plain struct copy also copies the text pointers, so both are replaced by fresh
    // allocations. The caller then gets texts of its own, whatever the stored options held.
    out->engine = CopyStringToYyxAlloc(engine);
    out->optionText = CopyStringToYyxAlloc(optionText);
    return true;
  }
  int STDMETHODCALLTYPE GetVisitCount() override { return visits; }
  void STDMETHODCALLTYPE SetVisitCount(int count) override { visits = count; }
  void STDMETHODCALLTYPE SetLastVisitTime(std::int64_t time) override { lastVisit = time; }
  YIBookmarkItem* STDMETHODCALLTYPE GetParent() override { return parent; }

  std::u16string address, text = u"A page", engine = u"auto", optionText;
  std::optional<YBookmarkOpenOptions> options;  // texts taken from engine and optionText
  bool provider = false;
  int visits = 0;
  std::int64_t lastVisit = 0;
  FakeBookmarkItem* parent = nullptr;
};

// Its one job is to name the root folder, the mark at which the client's search for folder
// settings stops.
class FakeBookmarkModule final : public NullDispatch<YIBookmarkModule> {
 public:
  explicit FakeBookmarkModule(FakeBookmarkItem* root) : root_(root) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != __uuidof(YIBookmarkModule)) return E_NOINTERFACE;
    *out = static_cast<YIBookmarkModule*>(this);
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  YIBookmarkItem* STDMETHODCALLTYPE GetRootItem() override { return root_; }

 private:
  FakeBookmarkItem* root_;
};

class LegacyNavigationTest : public LegacyBrowserTest {
 protected:
  // Builds one tab that is ready for reuse: an old browser on a blank page inside a window. The
  // same tab is entered in the controller's list, in the group and as the active tab, so that the
  // client finds it by whichever way it looks.
  LegacyNavigationTest() {
    void* made = nullptr;
    plugin_.CreateInstance(__uuidof(YIBrowser), &made);
    browser_ = ComPtr<YIBrowser>::Adopt(static_cast<YIBrowser*>(made));
    // The raw pointer to the fake behind the interface, taken right after CreateInstance because
    // it is the last one made. It stays valid as long as browser_ holds its reference.
    old_ = plugin_.made.back();
    // State 2 lets the page be reused; a later test sets 1 and the reuse stops. The mixed case of
    // the address below shows that the blank page is recognised whatever its case.
    old_->state = 2;
    old_->location = u"About:Blank";
    window_ = std::make_unique<FakeOldWindow>(browser_.Get());
    ComPtr<FakeTab> tab = FakeTab::Make(u"t1", nullptr);
    tabs_.controller.entries.push_back({tab, UnknownPtr(static_cast<YIWindow*>(window_.get()))});
    group_.tabs.push_back(ComPtr<YzITab>(tab.Get()));
    group_.active = ComPtr<YzITab>(tab.Get());
    tabs_.active = ComPtr<YzITab>(tab.Get());
    tabs_.currentGroup = &group_;
    plugins_.plugins[MakeContract("TabManager")] = UnknownPtr(static_cast<YzITabManager*>(&tabs_));
    plugins_.plugins["windowmanager.yx"] = UnknownPtr::Adopt(CreateWindowManagerModule());
  }
  ~LegacyNavigationTest() override {
    // The plugin map belongs to the base class and outlives the members here, so it must drop its
    // pointer to tabs_ now. The controller's entries go for the same reason: window_ is declared
    // last and is destroyed before tabs_.
    plugins_.plugins.clear();
    tabs_.controller.entries.clear();
  }
  // Keeps the navigation and lock calls and skips the rest, for tests that do not care about flags
  // or other settings. rfind with position 0 is a starts-with test.
  std::vector<std::u16string> Navigations() const {
    std::vector<std::u16string> found;
    for (const auto& call : old_->calls)
      if (call.rfind(u"Navigate ", 0) == 0 || call.rfind(u"SetNavigationLock", 0) == 0) found.push_back(call);
    return found;
  }

  FakeTabManager tabs_;
  FakeTabGroup group_;
  ComPtr<YIBrowser> browser_;
  FakeOldBrowser* old_ = nullptr;
  std::unique_ptr<FakeOldWindow> window_;
};

// The whole call list is compared, so a second Navigate or a changed order fails. The flags have
// to come before the navigation to apply to the page being loaded; refresh, zoom, lock and
// encoding follow it.
TEST_F(LegacyNavigationTest, AReuseWithOpenSettingsReachesTheBrowserOnce) {
  BookmarkOpenSettings settings;
  settings.lock = 1;
  // 0x41 is 65, the number seen in the recorded SetSecurityFlags call.
  settings.flags = 0x41;
  settings.numberA = 150;
  settings.numberB = 30;
  settings.optionText = u"shift_jis";
  old_->calls.clear();
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(
      client_->NavigateWithFlags(u"auto", u"ttp://a.test/", 0, true, &settings, nullptr));
  // Getting the fixture's own window back proves that the blank tab was reused and no new one was
  // asked for.
  EXPECT_EQ(static_cast<YIWindow*>(window_.get()), window.Get());
  EXPECT_EQ((std::vector<std::u16string>{u"SetSecurityFlags 65 1", u"Navigate http://a.test/", u"SetAutoRefresh 30",
                                         u"SetZoom 150 0", u"SetNavigationLock true", u"SetEncoding shift_jis"}),
            old_->calls);

  // No zoom of 0, no encoding named "auto" or "default".
  for (const char16_t* none : {u"auto", u"default"}) {
    // A zoom of 0 means none was chosen, so SetZoom must drop out of the list; the two encoding
    // names likewise leave out SetEncoding.
    settings.numberA = 0;
    settings.optionText = none;
    old_->calls.clear();
    window = ComPtr<YIWindow>::Adopt(client_->NavigateWithFlags(u"auto", u"http://a.test/", 0, true, &settings, nullptr));
    EXPECT_EQ((std::vector<std::u16string>{u"SetSecurityFlags 65 1", u"Navigate http://a.test/", u"SetAutoRefresh 30",
                                           u"SetNavigationLock true"}),
              old_->calls);
  }

  // A browser without the option face takes the lock, and the client navigates it once.
  old_->optionFace = false;
  old_->calls.clear();
  window = ComPtr<YIWindow>::Adopt(client_->NavigateWithFlags(u"auto", u"http://a.test/", 0, true, &settings, nullptr));
  EXPECT_EQ((std::vector<std::u16string>{u"SetNavigationLock true", u"Navigate http://a.test/"}), old_->calls);
}

// Here the flags come as the last argument and not from a settings object, so no other setting
// call may appear beside them.
TEST_F(LegacyNavigationTest, TheOptionFlagsOfANavigationReachTheReusedPageFirst) {
  old_->calls.clear();
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"http://a.test/", 0, true, 4));
  EXPECT_EQ((std::vector<std::u16string>{u"SetSecurityFlags 4 1", u"Navigate http://a.test/"}), old_->calls);
}

TEST_F(LegacyNavigationTest, SchemeTyposAreMendedOnlyInLowerCase) {
  struct Case {
    const char16_t* asked;
    const char16_t* opened;
  };
  // Both "ttp" and "tp" become "http", while the upper-case "TTP" is passed on untouched.
  for (const Case& c : {Case{u"ttp://x.test/", u"Navigate http://x.test/"}, Case{u"tp://x.test/", u"Navigate http://x.test/"},
                        Case{u"TTP://x.test/", u"Navigate TTP://x.test/"}}) {
    old_->calls.clear();
    ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", c.asked, 0));
    EXPECT_EQ(std::vector<std::u16string>{c.opened}, Navigations()) << tw::Utf16ToUtf8(c.asked);
  }
}

TEST_F(LegacyNavigationTest, ASitesEngineRuleChoosesTheEngineOfTheAddressAsAsked) {
  core_library::testing::FakeUriAction rules;
  // The rule is stored under the address with its typo. Had the client mended it to "http" before
  // asking, the lookup would miss and no engine change would be recorded.
  rules.engines[u"ttp://ruled.test/"] = u"{RULED}";
  plugins_.plugins[MakeContract("UriAction")] = UnknownPtr(static_cast<YzIUriAction*>(&rules));
  std::vector<std::u16string> changed;
  window_->changedTo = &changed;
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"ttp://ruled.test/", 0));
  EXPECT_EQ(std::vector<std::u16string>{u"{RULED}"}, changed);
  EXPECT_EQ(std::vector<std::u16string>{u"ttp://ruled.test/"}, rules.asked) << "asked before the typo is mended";
  // No rule: the asked engine stays, and "auto" changes nothing.
  window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"http://other.test/", 0));
  // Still the single entry from the first navigation: the second one added none.
  EXPECT_EQ(std::vector<std::u16string>{u"{RULED}"}, changed);
  // The recorder and the rules are locals of this test while the window and the plugin map live on
  // in the fixture, so both are detached before they go out of scope.
  window_->changedTo = nullptr;
  plugins_.plugins.erase(MakeContract("UriAction"));
}

// Tries each obstacle alone: first locked with state 2, then unlocked with state 1. Either one is
// enough to prevent reuse.
TEST_F(LegacyNavigationTest, ALockedOrBusyPageIsNotReused) {
  old_->locked = true;
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"http://a.test/", 0));
  EXPECT_TRUE(Navigations().empty());
  old_->locked = false;
  old_->state = 1;
  window = ComPtr<YIWindow>::Adopt(client_->Navigate(u"auto", u"http://a.test/", 0));
  EXPECT_TRUE(Navigations().empty());
  // The new-tab path asks for a tab instead; this tab model refuses it.
  EXPECT_EQ(nullptr, window.Get());
}

// Zoom 150, refresh 30, locked, Shift_JIS, the first and the sixth flags.
YBookmarkOpenOptions SomeOptions() {
  YBookmarkOpenOptions options;
  options.numberA = 150;
  options.numberB = 30;
  options.lock = 1;
  // The flags are separate array entries here and one packed number later. Entries 0 and 5 become
  // 0x01 and 0x40, together 65; shifting by the index would give 0x20 and 33 instead, so the
  // packing is not a plain shift.
  options.flags[0] = 1;
  options.flags[5] = 1;
  return options;
}

TEST_F(LegacyNavigationTest, ABookmarkOpensOnceWithItsOwnSettingsAndCountsTheVisit) {
  FakeBookmarkItem item;
  item.address = u"http://b.test/";
  item.options = SomeOptions();
  item.optionText = u"shift_jis";
  item.provider = true;
  // Covers the two ways of opening a bookmark. They must give the same settings in the same order
  // and differ only in the history provider call at the end.
  for (bool inCurrentWindow : {true, false}) {
    SCOPED_TRACE(inCurrentWindow);
    old_->calls.clear();
    ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->OpenBookmarkItem(&item, 0, inCurrentWindow));
    EXPECT_EQ(static_cast<YIWindow*>(window_.get()), window.Get()) << "the blank page is reused";
    // The sixth flag is the packed set's 0x40.
    std::vector<std::u16string> expected{u"SetSecurityFlags 65 1", u"Navigate http://b.test/", u"SetAutoRefresh 30",
                                         u"SetZoom 150 0", u"SetNavigationLock true", u"SetEncoding shift_jis"};
    // Through the navigation, the page also learns which bookmark it came from.
    if (!inCurrentWindow) expected.push_back(u"SetHistoryProvider");
    EXPECT_EQ(expected, old_->calls);
  }
  // One visit for each of the two opens, so neither way counts twice or forgets to count.
  EXPECT_EQ(item.visits, 2);
  // The field starts at 0, so a value this large shows that the open stamped the visit time.
  EXPECT_GT(item.lastVisit, 1700000000);

  // Settings that name another engine move the page to it first.
  std::vector<std::u16string> changed;
  window_->changedTo = &changed;
  // Until now the engine was "auto", which asks for no change; a named engine has to reach the
  // window.
  item.engine = u"{OTHER}";
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->OpenBookmarkItem(&item, 0, true));
  EXPECT_EQ(std::vector<std::u16string>{u"{OTHER}"}, changed);
  window_->changedTo = nullptr;
}

// The chain is item, inner, outer, root. The item and inner have no settings, so outer's are used:
// its zoom of 0 and its "auto" encoding leave out both calls. The root's zoom is 150, so a SetZoom
// in the list would betray that the root had been asked.
TEST_F(LegacyNavigationTest, ABookmarkWithoutSettingsTakesItsNearestFoldersBelowTheRoot) {
  FakeBookmarkItem root, outer, inner, item;
  root.options = SomeOptions();  // never asked: the walk ends at the root
  outer.options = SomeOptions();
  outer.options->numberA = 0;
  outer.optionText = u"auto";
  inner.parent = &outer;
  outer.parent = &root;
  item.parent = &inner;
  item.address = u"http://c.test/";
  FakeBookmarkModule store(&root);
  // The client learns from this module which folder is the root, so it must be registered before
  // the bookmark is opened.
  plugins_.plugins["ombrixbookmark.yx"] = UnknownPtr(static_cast<YIBookmarkModule*>(&store));
  old_->calls.clear();
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(client_->OpenBookmarkItem(&item, 0, true));
  EXPECT_EQ((std::vector<std::u16string>{u"SetSecurityFlags 65 1", u"Navigate http://c.test/", u"SetAutoRefresh 30",
                                         u"SetNavigationLock true"}),
            old_->calls);

  // Up to the root nothing has settings: only the address is used.
  outer.options.reset();
  old_->calls.clear();
  window = ComPtr<YIWindow>::Adopt(client_->OpenBookmarkItem(&item, 0, true));
  EXPECT_EQ(std::vector<std::u16string>{u"Navigate http://c.test/"}, old_->calls);
  // Without the bookmark module no folder is asked.
  outer.options = SomeOptions();
  // Outer has settings again, yet they are ignored once the root cannot be found. Erasing also
  // drops the pointer to the local store before it is destroyed.
  plugins_.plugins.erase("ombrixbookmark.yx");
  old_->calls.clear();
  window = ComPtr<YIWindow>::Adopt(client_->OpenBookmarkItem(&item, 0, true));
  EXPECT_EQ(std::vector<std::u16string>{u"Navigate http://c.test/"}, old_->calls);
}

TEST_F(LegacyNavigationTest, NoItemOrASeparatorOpensNothing) {
  EXPECT_EQ(nullptr, client_->OpenBookmarkItem(nullptr, 0, true));
  FakeBookmarkItem separator;
  // The text "-" alone marks a separator: it has a usable address here and is still neither opened
  // nor counted as a visit.
  separator.text = u"-";
  separator.address = u"http://d.test/";
  old_->calls.clear();
  EXPECT_EQ(nullptr, client_->OpenBookmarkItem(&separator, 0, true));
  EXPECT_TRUE(old_->calls.empty());
  EXPECT_EQ(separator.visits, 0);
}

}  // namespace
}  // namespace legacy_testing
