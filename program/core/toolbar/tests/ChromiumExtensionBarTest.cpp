// The extension bar over the real event, XML, widget, property and popup services: its buttons
// and chevron menu in the user's order with the hidden ones moved out, the width event on a
// change of count only, clicks, hiding and showing with the setting, the reordering drop on
// either half of a button, and menu commands that carry pasted texts back exactly.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ChromiumExtensionBar.h"
#include "EventService.h"
#include "ToolBarSupport.h"
#include "ToolBarTestSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/Settings.h"
#include "core_library/YzIActionManager.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using toolbar::ChromiumExtensionBarWidget;
using Texts = std::map<std::u16string, std::u16string>;

// The engine id the page reports by default. The bar builds buttons for a page with this id and
// none for the other id used further down.
constexpr char16_t kChromium[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";

// The default context is an empty JSON object, so an extension adds no menu items of its own
// unless a test gives it some.
struct Extension {
  std::u16string id, name, homepage = u"", context = u"{}";
};

// A Chromium page whose "__ui-state" lists the extensions; it records the commands it is given.
class ExtensionPage final : public tw::UncountedComObject<YzIBrowser> {
 public:
  STDMETHODIMP GetBrowserId(YzIString** id) override {
    *id = YziString::FromStdString(browserId);
    return S_OK;
  }
  // Answers three keys and fails for the rest, leaving the out pointer untouched. With listed set
  // to false the extension list fails too, which is how a test plays a page that has no list to
  // give.
  STDMETHODIMP GetProperty(LPCWSTR name, IUnknown** value) override {
    const std::u16string key = name;
    if (key == u"engine-id" || key == u"browser-id") {
      *value = YziString::FromStdString(key == u"engine-id" ? engine : browserId);
      return S_OK;
    }
    if (key != u"__ui-state" || !listed) return E_FAIL;
    // The list is made anew on each read, so a test can change extensions between two builds and
    // the next read shows the change.
    auto list = YziArray::Create();
    for (const Extension& e : extensions) {
      auto entry = YziStringDictionary::Create();
      entry->SetValue(u"id", e.id.c_str());
      entry->SetValue(u"name", e.name.c_str());
      entry->SetValue(u"homepage-url", e.homepage.c_str());
      entry->SetValue(u"context", e.context.c_str());
      list->Add(static_cast<YzIStringDictionary*>(entry.Get()));
    }
    *value = static_cast<YzIArray*>(list.Detach());
    return S_OK;
  }
  STDMETHODIMP SetProperty(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }
  // Folds each call into one text, command:extension-id:from-action, so that a test can compare
  // the whole sequence at once. An empty id stays visible as two colons in a row, as in
  // "ExecuteExtensionAction::false".
  STDMETHODIMP ExecuteCommand(LPCWSTR command, YzIStringDictionary* parameters, IUnknown**) override {
    ComPtr<YzIString> id, from;
    parameters->GetValue(u"extension-id", id.Put());
    parameters->GetValue(u"from-action", from.Put());
    commands.push_back(std::u16string(command) + u":" + GetStdStringFromInterface(id.Get(), u"") + u":" +
                       GetStdStringFromInterface(from.Get(), u""));
    return S_OK;
  }
  std::u16string engine = kChromium, browserId = u"browser-1";
  bool listed = true;
  std::vector<Extension> extensions;
  std::vector<std::u16string> commands;
};

// The page is a plain member, so it lives as long as the tab does. Callers get a counted reference
// to it through Detach, which they release as usual.
class PageTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override {
    *browser = ComPtr<YzIBrowser>(&page).Detach();
    return S_OK;
  }
  ExtensionPage page;
};

class OneTab final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetActiveTab(YzITab** out) override {
    *out = ComPtr<YzITab>(&tab).Detach();
    return S_OK;
  }
  PageTab tab;
};

class NamedActions final : public tw::UncountedComObject<YzIActionManager> {
 public:
  // Keeps the action under its name so that a test can run it later. A second registration under
  // the same name replaces the first, and the number and the last argument are ignored.
  STDMETHODIMP RegisterAction(INT, LPCWSTR name, YzIAction* action, IUnknown*) override {
    actions[name] = ComPtr<YzIAction>(action);
    return S_OK;
  }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteAction(LPCWSTR, YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  std::map<std::u16string, ComPtr<YzIAction>> actions;
};

// "MainWindow" as the drop sees it: its layout holds the bar's buttons side by side, 25 wide.
class LayoutWindow final : public tw::UncountedComObject<YzIWidget> {
 public:
  STDMETHODIMP BuildElement(YzIXmlElement*, INT) override { return E_NOTIMPL; }
  // Hands out the one shared document and not a copy, so an element that the bar inserts during a
  // drag can be found by the test through layout.
  STDMETHODIMP GetElement(YzIXmlDocument** out) override {
    *out = ComPtr<YzIXmlDocument>(layout.Get()).Detach();
    return S_OK;
  }
  STDMETHODIMP ReservedLookup(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  ComPtr<YzIXmlDocument> layout;
};

class ChromiumExtensionBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    services_.plugins.Add("ActionManager", static_cast<YzIActionManager*>(&actions_));
    bar_ = ChromiumExtensionBarWidget::Create();
    Page().extensions = {{u"a", u"Alpha"}, {u"b", u"Beta"}, {u"c", u"Gamma"}};
  }
  // The plug-in entries point at members of this fixture that are destroyed before services_, so
  // they are set to null here. The bar and the actions it registered are let go first, while the
  // services still exist.
  void TearDown() override {
    built_.Reset();
    bar_.Reset();
    actions_.actions.clear();
    for (const char* name : {"TabManager", "ActionManager"}) services_.plugins.Add(name, nullptr);
  }
  ExtensionPage& Page() { return tabs_.tab.page; }
  // Delivers the event at once, so a test can check its effects on the next line. Listener results
  // are dropped; a test that needs them calls FireEventNow itself.
  void Fire(const char16_t* name, const Texts& parameters = {}) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    services_.events->FireEventNow(name, dictionary.Get(), nullptr);
  }
  // A null argument leaves that setting unset, which differs from an empty text. Both settings are
  // written before the event fires, so they are already there when the bar handles it.
  void Initialize(const char16_t* hidden, const char16_t* sort) {
    if (hidden) services_.SetSetting(u"client.ChromeExtension-Hidden", hidden);
    if (sort) services_.SetSetting(u"client.ChromeExtension-Sort", sort);
    Fire(u"Client.Initialized");
  }
  // The root of the construction; its document is kept until the next build, as its elements
  // live in it.
  ComPtr<YzIXmlElement> Build() {
    built_.Reset();
    EXPECT_EQ(bar_->GetElement(built_.Put()), S_OK);
    return RootOf(built_.Get());
  }
  // Returns a null pointer when no menu is registered under the id.
  ComPtr<YzIXmlDocument> Menu(const std::u16string& id) {
    ComPtr<IUnknown> source;
    services_.popupPlugin->GetMenuSource(id.c_str(), source.Put());
    return source ? source.As<YzIXmlDocument>() : ComPtr<YzIXmlDocument>();
  }
  // Reads one attribute from each child of the menu root in order. Calls for different attributes
  // of one menu therefore line up by index: the third name and the third event belong to the same
  // item.
  std::vector<std::u16string> MenuTexts(const std::u16string& id, const char16_t* attribute) {
    std::vector<std::u16string> texts;
    auto root = RootOf(Menu(id).Get());
    for (int i = 0; i < CountChildrenOf(root.Get()); ++i) {
      ComPtr<YzIXmlElement> item;
      root->GetChild(UINT(i), item.Put());
      texts.push_back(Attr(item.Get(), attribute));
    }
    return texts;
  }

  // Declared first so that it is destroyed last, after the bar, the built document and the fakes
  // that its plug-in table points to.
  ToolBarServices services_;
  OneTab tabs_;
  NamedActions actions_;
  ComPtr<ChromiumExtensionBarWidget> bar_;
  ComPtr<YzIXmlDocument> built_;
};

// Covers the splitter by itself: "a,,b" keeps its empty middle piece and ",a" its empty first one,
// but "a,b," gives two pieces and an empty text gives none. The separator is an argument because
// the hidden list uses commas and the sort list semicolons.
TEST(ExtensionIdSettings, SplitAtEverySeparatorWithEmptyPiecesBetweenButNoneAfterTheLast) {
  const struct {
    const char16_t* text;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {u"", {}}, {u"a", {u"a"}}, {u"a,,b", {u"a", u"", u"b"}}, {u"a,b,", {u"a", u"b"}}, {u",a", {u"", u"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(toolbar::SplitExtensionIds(c.text, u','), c.pieces) << tw::Utf16ToUtf8(c.text);
}

// The rows cover the ordering rules. With sort "b;a" the unlisted c goes to the end and joins the
// order; with "x;b" the unknown x is dropped and a and c follow in page order. A hidden id leaves
// both the buttons and the order. Without a sort setting the page's order is shown and the stored
// order stays empty. The last row shows that the menu follows the hidden list itself, so a
// repeated a is listed twice.
TEST_F(ChromiumExtensionBarTest, ButtonsFollowTheSortOrderWithHiddenOnesInTheChevronMenu) {
  const struct {
    // Null means that the setting is not written at all.
    const char16_t* hidden;
    const char16_t* sort;
    std::vector<std::u16string> children;
    std::vector<std::u16string> chevron;  // the chevron menu's names, or none
    // The order the bar holds after the build, which may differ from the setting it was given.
    std::vector<std::u16string> sortAfter;
  } cases[] = {
      {nullptr, u"b;a", {u"ChromiumExtensionBar-b", u"ChromiumExtensionBar-a", u"ChromiumExtensionBar-c"}, {}, {u"b", u"a", u"c"}},
      {nullptr, u"x;b", {u"ChromiumExtensionBar-b", u"ChromiumExtensionBar-a", u"ChromiumExtensionBar-c"}, {}, {u"b", u"a", u"c"}},
      {u"a", u"b;a",
       {u"ChromiumExtensionBar-b", u"ChromiumExtensionBar-c", u"ChromiumExtensionBar-MenuButtonFrm"},
       {u"Alpha", u"-", u"拡張機能の管理"},
       {u"b", u"c"}},
      {nullptr, nullptr, {u"ChromiumExtensionBar-a", u"ChromiumExtensionBar-b", u"ChromiumExtensionBar-c"}, {}, {}},
      {u"c,a,b,a", nullptr, {u"ChromiumExtensionBar-MenuButtonFrm"}, {u"Gamma", u"Alpha", u"Beta", u"Alpha", u"-", u"拡張機能の管理"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tw::Utf16ToUtf8(std::u16string(c.hidden ? c.hidden : u"-") + u" / " + (c.sort ? c.sort : u"-")));
    // Settings and the chevron menu outlive a bar, so both are cleared for each row. Otherwise the
    // menu registered by the third row would still be found in the fourth, which expects none.
    services_.properties->ClearValues();
    services_.popupPlugin->RemoveMenuSource(u"menu-chrome-extension-bar-shevron-menu");
    bar_ = ChromiumExtensionBarWidget::Create();
    Initialize(c.hidden, c.sort);
    auto root = Build();
    EXPECT_EQ(ChildIds(root.Get()), c.children);
    EXPECT_EQ(MenuTexts(u"menu-chrome-extension-bar-shevron-menu", u"name"), c.chevron);
    EXPECT_EQ(bar_->SortOrder(), c.sortAfter);
    ComPtr<YzIXmlElement> frame, chevron;
    // When there is a chevron, its frame is the last child, behind any buttons.
    if (!c.chevron.empty() && SUCCEEDED(root->GetChild(UINT(c.children.size() - 1), frame.Put()))) {
      // More than one child means that at least one button stands beside the frame. The third row
      // has three children and expects a chevron margin of 0,5,0,0; the last has only the frame
      // and expects 3,0,0,0 on it and 0,6,0,0 on the chevron.
      const bool anyVisible = c.children.size() > 1;
      EXPECT_EQ(Attr(frame.Get(), u"margin-rect"), anyVisible ? u"<none>" : u"3,0,0,0");
      frame->GetChild(0, chevron.Put());
      EXPECT_EQ(Attr(chevron.Get(), u"margin-rect"), anyVisible ? u"0,5,0,0" : u"0,6,0,0");
    }
  }
}

TEST_F(ChromiumExtensionBarTest, NothingIsBuiltBeforeStartUpEndsOrForAPageOfAnotherEngine) {
  EXPECT_EQ(CountChildrenOf(Build().Get()), 0);
  Initialize(nullptr, nullptr);
  Page().engine = u"{7522A327-26B5-4034-B065-B941EC37B171}";
  EXPECT_EQ(CountChildrenOf(Build().Get()), 0);
  // Neither of the two empty builds may register a named action, though the page had its
  // extensions listed both times.
  EXPECT_TRUE(actions_.actions.empty());
  // The same bar recovers once the engine matches again, with no new start-up event.
  Page().engine = kChromium;
  EXPECT_EQ(CountChildrenOf(Build().Get()), 3);
  // A page without its list shows the last build's extensions again.
  Page().listed = false;
  EXPECT_EQ(ChildIds(Build().Get()).size(), 3u);
}

TEST_F(ChromiumExtensionBarTest, TheWidthIsAnnouncedOnlyWhenTheNumberOfExtensionsChanges) {
  std::vector<std::u16string> widths;
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([&](LPCWSTR, YzIEvent* event) {
    widths.push_back(toolbar::EventParameter(event, u"width"));
    return S_OK;
  }));
  // Added before start-up so that the first announcement is caught as well.
  services_.events->AddEventListener(u"ChromiumExtensionBarWidget.NotifyBarWidth", listener.Get(), false);
  // Hiding a does not lower the count: three extensions at 25 each give 75. The second build has
  // the same count and stays silent, and removing one extension gives 50.
  Initialize(u"a", nullptr);
  Build();
  Build();
  Page().extensions.pop_back();
  Build();
  // Messages still in the queue are handled before the check, so a late or surplus announcement
  // would show up in widths.
  tw::testing::PumpMessages();
  EXPECT_EQ(widths, (std::vector<std::u16string>{u"75", u"50"}));
  // The listener writes to a local vector by reference, so it has to be removed before the test
  // returns.
  services_.events->RemoveEventListener(u"ChromiumExtensionBarWidget.NotifyBarWidth", listener.Get());
}

TEST_F(ChromiumExtensionBarTest, ClicksAndNamedActionsRunTheExtensionInTheActiveBrowser) {
  Initialize(nullptr, nullptr);
  Build();
  // The id is what follows the prefix "ChromiumExtensionBar-". The bare prefix still runs a
  // command, with an empty id, while a text that merely contains the prefix further in is ignored.
  // Hence two commands from three clicks.
  Fire(u"ChromiumExtensionBarWidget.Click", {{u"combo-id", u"ChromiumExtensionBar-b"}});
  Fire(u"ChromiumExtensionBarWidget.Click", {{u"combo-id", u"ChromiumExtensionBar-"}});
  Fire(u"ChromiumExtensionBarWidget.Click", {{u"combo-id", u"xChromiumExtensionBar-a"}});
  // Checked first because indexing the map with a missing name would insert a null action, and the
  // next line would call through it.
  ASSERT_TRUE(actions_.actions.count(u"ChromeExtension-c"));
  actions_.actions[u"ChromeExtension-c"]->Execute(nullptr);
  // The last field tells the two routes apart: false for a click, true for a named action.
  EXPECT_EQ(Page().commands, (std::vector<std::u16string>{u"ExecuteExtensionAction:b:false", u"ExecuteExtensionAction::false",
                                                           u"ExecuteExtensionAction:c:true"}));
  EXPECT_EQ(ReadSettingText(services_.properties.Get(), u"action.description.ChromeExtension-c"), u"Chrome 拡張: Gamma");
}

// Hiding appends without looking for the id, so b, a, b is stored with b twice. Showing removes
// each copy, which leaves only a; if it removed just one, b would stay hidden.
TEST_F(ChromiumExtensionBarTest, HidingTwiceAndShowingOnceLeavesTheIdShownAndTheSettingWritten) {
  Initialize(nullptr, nullptr);
  Fire(u"ChromiumExtensionBarWidget.Action", {{u"action", u"hide"}, {u"extension-id", u"b"}});
  Fire(u"ChromiumExtensionBarWidget.Action", {{u"action", u"hide"}, {u"extension-id", u"a"}});
  Fire(u"ChromiumExtensionBarWidget.Action", {{u"action", u"hide"}, {u"extension-id", u"b"}});
  EXPECT_EQ(ReadSettingText(services_.properties.Get(), u"client.ChromeExtension-Hidden"), u"b,a,b");
  Fire(u"ChromiumExtensionBarWidget.Action", {{u"action", u"show"}, {u"extension-id", u"b"}});
  EXPECT_EQ(ReadSettingText(services_.properties.Get(), u"client.ChromeExtension-Hidden"), u"a");
  // With a hidden, b is the first button in page order, which proves that it is visible again.
  EXPECT_EQ(ChildIds(Build().Get()).front(), u"ChromiumExtensionBar-b");
}

// Extension a is dragged onto c, whose button spans 50 to 75 with its middle at 62.5. Dropping at
// 70 lands in the right half and puts a after c, giving b, c, a; dropping at 55 lands in the left
// half and puts it before c, giving b, a, c.
TEST_F(ChromiumExtensionBarTest, ADropOnEitherHalfOfAButtonPutsTheDraggedOneBeforeOrAfterIt) {
  LayoutWindow window;
  window.layout = services_.Parse(
      u"<widget><widget id='ChromiumExtensionBar-a' rect='0,0,25,26'/><widget id='ChromiumExtensionBar-b' "
      u"rect='25,0,50,26'/><widget id='ChromiumExtensionBar-c' rect='50,0,75,26'/></widget>");
  services_.widgets->Register(u"MainWindow", static_cast<YzIWidget*>(&window));
  const struct {
    int x;
    std::vector<std::u16string> order;
  } cases[] = {{70, {u"b", u"c", u"a"}}, {55, {u"b", u"a", u"c"}}};
  for (const auto& c : cases) {
    // The previous case's drop stored a sort order, which would otherwise be the starting point of
    // this one.
    services_.properties->ClearValues();
    bar_ = ChromiumExtensionBarWidget::Create();
    Initialize(nullptr, nullptr);
    Build();
    // ext-id and id name the button under the pointer, while drag-object names the extension being
    // dragged.
    const Texts drag{{u"ext-id", u"c"},        {u"id", u"ChromiumExtensionBar-c"},          {u"window-id", u"MainWindow"},
                     {u"drag-object", u"a"},   {u"client-x", std::u16string(tw::WideFormat(u"%d", c.x))},
                     {u"client-y", u"10"}};
    Texts enter = drag, drop = drag;
    enter[u"event"] = u"dragenter";
    drop[u"event"] = u"drop";
    Fire(u"ChromiumExtensionBarWidget.DragEvent", enter);
    ComPtr<YzIXmlElement> indicator;
    // Entering a button puts the indicator into the window's own layout, and the drop has to take
    // it out again.
    ASSERT_EQ(window.layout->FindElementById(u"ChromiumExtensionBarWidget-DropIndicator", indicator.Put()), S_OK);
    Fire(u"ChromiumExtensionBarWidget.DragEvent", drop);
    // No sort was set, so the bar's order was empty until now. The drop has to write out all three
    // ids, not just the one that moved.
    EXPECT_EQ(bar_->SortOrder(), c.order) << c.x;
    EXPECT_NE(window.layout->FindElementById(u"ChromiumExtensionBarWidget-DropIndicator", indicator.Put()), S_OK);
    EXPECT_EQ(ReadSettingText(services_.properties.Get(), u"client.ChromeExtension-Sort"),
              c.order[0] + u";" + c.order[1] + u";" + c.order[2]);
  }
  // A button dragged over itself only answers with its cursor.
  auto parameters = YziStringDictionary::Create();
  for (const auto& [key, value] : Texts{{u"event", u"dragenter"}, {u"ext-id", u"a"}, {u"drag-object", u"a"}})
    parameters->SetValue(key.c_str(), value.c_str());
  ComPtr<YzIStringArray> results;
  services_.events->FireEventNow(u"ChromiumExtensionBarWidget.DragEvent", parameters.Get(), results.Put());
  UINT index = 0;
  // Missing results count as a failure here, so the test reports them instead of calling through a
  // null pointer.
  EXPECT_EQ(results ? results->IndexOf(u"cursor:none", &index) : E_FAIL, S_OK);
  services_.widgets->Unregister(u"MainWindow");
}

// Both the id and the address contain quotes, and the address is shaped to end its quoted value
// early and bring in an action of its own. Each value must survive being written into a command
// and parsed again, with the action still Navigate.
TEST_F(ChromiumExtensionBarTest, PastedAddressesAndIdsComeBackExactlyFromTheMenuCommands) {
  // In the context object the key is the command id and the value is the item's text, so "7" comes
  // back in the command and "Seven" as the name.
  Page().extensions = {{u"q'x", u"Quote", u"https://h.example/','action':'Exit", u"{\"7\":\"Seven\"}"}};
  Initialize(nullptr, nullptr);
  Build();
  const auto commands = MenuTexts(u"menu-q'x", u"event");
  // Stops here on a wrong count, as the checks below pick items by fixed index: 0 opens the
  // homepage, 2 is the extension's own item and 5 hides it.
  ASSERT_EQ(commands.size(), 8u);
  EXPECT_EQ(MenuTexts(u"menu-q'x", u"name")[2], u"Seven");
  // Parses the command back into parameters and reads one of them, so the checks compare values
  // and do not depend on how the quotes are escaped.
  auto read = [](const std::u16string& command, const char16_t* key) {
    auto parameters = YziStringDictionary::Create();
    ParseEventSpec(command, parameters.Get());
    ComPtr<YzIString> value;
    parameters->GetValue(key, value.Put());
    return GetStdStringFromInterface(value.Get(), u"");
  };
  EXPECT_EQ(read(commands[0], u"URI"), u"https://h.example/','action':'Exit");
  EXPECT_EQ(read(commands[0], u"action"), u"Navigate");
  EXPECT_EQ(read(commands[2], u"extension-id"), u"q'x");
  EXPECT_EQ(read(commands[2], u"context-command-id"), u"7");
  EXPECT_EQ(read(commands[5], u"extension-id"), u"q'x");
  EXPECT_EQ(read(commands[5], u"action"), u"hide");
}

}  // namespace
