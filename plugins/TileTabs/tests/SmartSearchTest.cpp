// Smart search: the input lines that show and hide its pop-up, the selection offered once per
// change and only while the setting is on, the pop-up's buttons and engine menu from the user's
// engine settings, its placement within the browser area, the site list files, the page-search
// targets derived from visited addresses, and the encode codes of character set names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BuilderFactory.h"
#include "core_library/ValueObjects.h"
#include "core_library/testing/FakeEventService.h"
#include "core_library/testing/FakeServices.h"
#include "core_library/testing/FakeSkinResources.h"
#include "core_library/testing/TestImageFiles.h"
#include "core_library/testing/TestServiceCore.h"
#include "framework/ResourceReleaser.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/ValueWrappers.h"
#include "layout/ModuleDpi.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"
#include "smartsearch/SmartSearch.h"

namespace {

namespace fs = std::filesystem;
using core_library::testing::FakeDirectoryService;
using core_library::testing::FakeEventService;
using core_library::testing::FakePropertyService;
using core_library::testing::FakeSkinResources;

std::string Narrow(const std::u16string& text) { return tw::Utf16ToUtf8(text); }

TEST(SmartSearchInput, ReleasesShowAndTheWheelAndNavigationKeysHide) {
  using K = TSmartSearchInput;
  const struct {
    const char16_t* line;
    TSmartSearchInput::TKind kind;
    std::optional<POINT> point;
  } cases[] = {
      {u"#LU 120 -40 1a2b", K::Show, POINT{120, -40}},
      {u"#LU", K::Show, std::nullopt},  // the pointer's own position then
      {u"#LU 12 x", K::Show, std::nullopt},
      {u"#WH 1 2 -7864320 4660", K::Hide, std::nullopt},
      {u"#HWH2 1 2 3 4", K::Hide, std::nullopt},
      {u"#KD Ctrl + Left", K::Hide, std::nullopt},
      {u"#KD home", K::Hide, std::nullopt},
      {u"#KD A", K::Nothing, std::nullopt},
      {u"#KD Ctrl + Leftish", K::Nothing, std::nullopt},
      {u"#LD 5 5 1", K::Nothing, std::nullopt},
      {u"", K::Nothing, std::nullopt},
  };
  for (const auto& c : cases) {
    const TSmartSearchInput input = ReadSmartSearchInput(c.line);
    EXPECT_EQ(input.Kind, c.kind) << Narrow(c.line);
    ASSERT_EQ(input.Point.has_value(), c.point.has_value()) << Narrow(c.line);
    if (c.point) {
      EXPECT_TRUE(input.Point->x == c.point->x && input.Point->y == c.point->y) << Narrow(c.line);
    }
  }
}

TEST(SmartSearchInput, TheSelectionIsTheTextOfTheEnginesJsonValue) {
  EXPECT_EQ(SelectionOfScriptResult(u"\"tea \\\"leaves\\\"\\n\""), u"tea \"leaves\"\n");
  EXPECT_EQ(SelectionOfScriptResult(u"\"\""), u"");
  EXPECT_EQ(SelectionOfScriptResult(u"null"), u"");
  EXPECT_EQ(SelectionOfScriptResult(u"plain words"), u"plain words");
}

TEST(PageSearchTemplates, OnlyTheWordsOfASearchAddressOfTheSameSiteBecomeThePlaceOfTheWords) {
  const std::u16string active = u"https://www.shop.example/item/7";
  const struct {
    const char16_t* address;
    const char16_t* request;  // none when empty
    const char16_t* words;
  } cases[] = {
      {u"https://www.shop.example/search?q=tea&lang=ja", u"https://www.shop.example/search?q={searchTerms}&lang=ja", u"tea"},
      // The first words parameter only; a bare part stays bare.
      {u"https://shop.example/cse?cx=1&p=a+b&s=keep&flag", u"https://shop.example/cse?cx=1&p={searchTerms}&s=keep&flag",
       u"a+b"},
      {u"https://m.shop.example/Search?QUERY=x", u"https://m.shop.example/Search?QUERY={searchTerms}", u"x"},
      {u"https://www.shop.example/find?q=tea", u"", u""},             // neither "search" nor "cse?"
      {u"https://www.shop.example/search?page=2", u"", u""},          // no words parameter
      {u"https://www.other.example/search?q=tea", u"", u""},          // another site
      {u"https://www.shop.example/search", u"", u""},
  };
  for (const auto& c : cases) {
    const auto found = DerivePageSearchTemplate(c.address, active);
    EXPECT_EQ(found ? found->Request : u"", c.request) << Narrow(c.address);
    if (found) {
      EXPECT_EQ(found->Words, c.words) << Narrow(c.address);
    }
  }
  EXPECT_EQ(SiteOfAddress(u"http://a.b.example.com/"), u"b.example.com");
  EXPECT_EQ(SiteOfAddress(u"http://example.com/"), u"example.com");
  EXPECT_EQ(SiteOfAddress(u"http://localhost:8080/"), u"localhost");
  EXPECT_TRUE(IsSameSite(u"Shop.Example", u"www.shop.example"));
  EXPECT_FALSE(IsSameSite(u"hop.example.net", u"shop.example"));
  EXPECT_FALSE(IsSameSite(u"", u""));
}

TEST(PageSearchTemplates, TheTargetComesFromTheListThenThePagesFormThenTheVisitedAddresses) {
  TSiteSearchList empty;
  TPageSearchSources sources;
  sources.ActiveUri = u"https://www.shop.example/item/7";
  // The walk back stops at the first address of another site, though an older one would serve.
  sources.BackHistory = {u"https://www.shop.example/item/6", u"https://news.example/", u"https://www.shop.example/search?q=old"};
  EXPECT_EQ(ResolvePageSearchTarget(empty, sources).Request, u"");
  sources.BackHistory = {u"https://www.shop.example/item/6",
                         u"https://www.shop.example/search?q=%93%FA%96%7B%8C%EA%82%CC%95%B6%8F%CD%82%F0%8C%9F%8D%F5%82%B7"};
  TPageSearchTarget target = ResolvePageSearchTarget(empty, sources);
  EXPECT_EQ(target.Request, u"https://www.shop.example/search?q={searchTerms}");
  EXPECT_EQ(target.Charset, u"SHIFT-JIS");
  // The page's own form comes before the visited addresses, unless it leads elsewhere than the web.
  sources.FormUrl = u"https://www.shop.example/s?k={searchTerms}";
  sources.FormCharset = u"EUC-JP";
  target = ResolvePageSearchTarget(empty, sources);
  EXPECT_EQ(target.Request, u"https://www.shop.example/s?k={searchTerms}");
  EXPECT_EQ(target.Charset, u"EUC-JP");
  for (const char16_t* refused : {u"file:///etc/passwd?q={searchTerms}", u"javascript:alert('{searchTerms}')"}) {
    sources.FormUrl = refused;
    EXPECT_EQ(ResolvePageSearchTarget(empty, sources).Request, u"https://www.shop.example/search?q={searchTerms}")
        << Narrow(refused);
  }
  // A referrer that searched is taken before the back history.
  sources.FormUrl.clear();
  sources.FormReferrer = u"https://www.shop.example/search?s=tea";
  EXPECT_EQ(ResolvePageSearchTarget(empty, sources).Request, u"https://www.shop.example/search?s={searchTerms}");
}

TEST(PageSearchTemplates, CharacterSetNamesGiveTheEnginesEncodeCodes) {
  const struct {
    const char16_t* name;
    DWORD code;
  } cases[] = {{u"EUC_JP", 16},     {u" euc-jp ", 16},    {u"EUC", 16},   {u"UTF-8", 256}, {u"utf8", 256},
               {u"Shift_JIS", 4096}, {u"SHIFT-JIS", 4096}, {u"URL_ENCODE", 4096}, {u"latin1", 256}, {u"", 256}};
  for (const auto& c : cases) EXPECT_EQ(EncodeOfCharset(c.name), c.code) << Narrow(c.name);
}

class SmartSearchTest : public ::testing::Test {
 protected:
  SmartSearchTest() {
    SetModuleDpi(96);
    releaser->AddUse();
    fs::create_directories(base);
    fs::create_directories(client);
    directories.paths[u"user.setting.base"] = tw::Utf8ToUtf16(base);
    directories.paths[u"user.setting.client"] = tw::Utf8ToUtf16(client);
    properties.SetValue(u"client.SearchBarSetting-ShowSmartSearch", u"true");
    skin.skinFolder = tw::Utf8ToUtf16(root.path() + "/skin/");
    fs::create_directories(root.path() + "/skin/widget/module/SearchEngine");
    WritePng(root.path() + "/skin/widget/module/SearchEngine/Engine.ico", 16, 16);
    core.Add("FactoryService", static_cast<YzIFactoryService*>(&factory));
    core.Add("PropertyService", static_cast<YzIPropertyService*>(&properties));
    core.Add("EventService", static_cast<YzIEventService*>(&events));
    core.Add("DirectoryService", static_cast<YzIDirectoryService*>(&directories));
    core.Add("GraphicResourceService", static_cast<YzIGraphicResourceService*>(&skin));
    wrap = CreateServiceCoreWrap(&core, false);
  }
  ~SmartSearchTest() override {
    search.reset();
    releaser->ReleaseUse();
    SetModuleDpi(0);
  }
  TSmartSearch& Search() {
    search = std::make_unique<TSmartSearch>(wrap.Get());
    search->ReadSelection = [this] {
      ++reads;
      return selection;
    };
    return *search;
  }
  void Engines(const std::vector<std::u16string>& entries, int buttons) {
    properties.SetValue(u"client.SearchBarSetting-Count", tw::Utf8ToUtf16(std::to_string(entries.size())).c_str());
    for (std::size_t i = 0; i < entries.size(); ++i)
      properties.SetValue((u"client.SearchBarSetting-Item" + tw::Utf8ToUtf16(std::to_string(i))).c_str(), entries[i].c_str());
    properties.SetValue(u"client.SearchBarSetting-SmartSearchCustomButtonCount",
                        tw::Utf8ToUtf16(std::to_string(buttons)).c_str());
  }
  static std::u16string Engine(const std::u16string& action, const std::u16string& guid) {
    return u"\"{\"ActionName\":\"" + action + u"\",\"Request\":\"https://e.example/?q={all}\",\"Guid\":\"" + guid +
           u"\",\"Icon\":\"Engine.ico\",\"Name\":\"" + action + u" name\"}\"";
  }
  static void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  tw::testing::ScopedPlatformRoot root;
  const std::string base = root.path() + "/base/", client = root.path() + "/client/";
  tw::ComRef<IResourceReleaser> releaser = GetResourceReleaser();
  BuilderFactory factory;
  FakePropertyService properties;
  FakeEventService events;
  FakeDirectoryService directories;
  FakeSkinResources skin;
  TestServiceCore core;
  ComPtr<IServiceCoreWrap> wrap;
  std::unique_ptr<TSmartSearch> search;
  std::optional<std::u16string> selection = u"tea";
  int reads = 0;
};

TEST_F(SmartSearchTest, ASelectionIsOfferedOnceUntilItChangesAndNothingIsReadWhileTheSettingIsOff) {
  fs::copy(SMART_SEARCH_PICTURES, root.path() + "/skin/widget/module/SmartSearch", fs::copy_options::recursive);
  TSmartSearch& smart = Search();
  smart.ShowSmartSearch(POINT{300, 200});
  ASSERT_TRUE(smart.Form());
  EXPECT_TRUE(smart.Form()->Visible());
  EXPECT_EQ(smart.Form()->Keyword(), u"tea");
  // A press on the pop-up leaves the page active, and one on its transparent corner, like one
  // anywhere else, takes it away.
  TSmartSearchForm* form = smart.Form();
  EXPECT_EQ(SendMessageW(form->Handle(), WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);
  RECT bounds{};
  GetWindowRect(form->Handle(), &bounds);
  const POINT body{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
  ASSERT_TRUE(form->IsOpaqueAt(POINT{body.x - bounds.left, body.y - bounds.top}));
  form->HandleMouseHook(WM_LBUTTONDOWN, form->Handle(), body);
  EXPECT_TRUE(form->Visible());
  ASSERT_FALSE(form->IsOpaqueAt(POINT{0, 0}));
  form->HandleMouseHook(WM_LBUTTONDOWN, form->Handle(), POINT{bounds.left, bounds.top});
  EXPECT_FALSE(form->Visible());
  smart.Hide();

  // The same selection again: read, not offered again.
  smart.ShowSmartSearch(POINT{300, 200});
  EXPECT_EQ(reads, 2);
  EXPECT_FALSE(smart.Form()->Visible());
  // A click collapses the selection: the memory clears, so the same words offer again after it.
  selection = u"";
  smart.ShowSmartSearch(POINT{300, 200});
  EXPECT_FALSE(smart.Form()->Visible());
  selection = u"tea";
  smart.ShowSmartSearch(POINT{300, 200});
  EXPECT_TRUE(smart.Form()->Visible());
  // The wheel hides it, a key that is no navigation key does not.
  smart.HandleInputLine(u"#KD A");
  EXPECT_TRUE(smart.Form()->Visible());
  smart.HandleInputLine(u"#WH2 1 1 120 5");
  EXPECT_FALSE(smart.Form()->Visible());

  // A page that gives no answer shows nothing.
  selection.reset();
  smart.ShowSmartSearch(POINT{300, 200});
  EXPECT_FALSE(smart.Form()->Visible());

  properties.SetValue(u"client.SearchBarSetting-ShowSmartSearch", u"false");
  selection = u"coffee";
  const int before = reads;
  smart.ShowSmartSearch(POINT{300, 200});
  EXPECT_EQ(reads, before);
  EXPECT_FALSE(smart.Form()->Visible());
}

TEST_F(SmartSearchTest, EnginesBecomeButtonsUpToTheCountAndTheRestGoIntoTheMenuWithTheirNamesEscaped) {
  Engines({Engine(u"TarnwickSearch", u"{D}"), Engine(u"First", u"{1}"), u"", u"not json",
           u"{\"ActionName\":\"NoRequest\",\"Guid\":\"{9}\"}", Engine(u"Second", u"{2}"), Engine(u"Bob's", u"{3}"),
           u"{\"ActionName\":\"Off\",\"Request\":\"r\",\"Guid\":\"{4}\",\"SmartSearch\":false}"},
          1);
  TSmartSearch& smart = Search();
  smart.ShowSmartSearch(POINT{300, 200});
  TSmartSearchForm* form = smart.Form();
  ASSERT_TRUE(form);
  ASSERT_EQ(form->SearchButtons().size(), 1u);
  EXPECT_EQ(form->SearchButtons()[0]->Engine.ActionName, u"First");
  EXPECT_TRUE(form->MoreButtonVisible());
  const std::u16string& menu = form->EngineMenuXml();
  EXPECT_NE(menu.find(u"id=\"Second\""), std::u16string::npos) << Narrow(menu);
  EXPECT_NE(menu.find(u"event=\"SmartSearch.MenuSelect({'action':'Bob\\u0027s','id':'{3}'})\""), std::u16string::npos)
      << Narrow(menu);
  EXPECT_NE(menu.find(u"icon=\"skin://widget/module/SearchEngine/Engine.ico\""), std::u16string::npos);
  for (const char16_t* left : {u"TarnwickSearch", u"NoRequest", u"Off", u"First"})
    EXPECT_EQ(menu.find(u"id=\"" + std::u16string(left) + u"\""), std::u16string::npos) << Narrow(left);
  const int withMenu = form->Width();
  // The engine button's tip is its engine's name; without a page search there is no other.
  ASSERT_TRUE(form->ToolTip());
  ASSERT_EQ(form->ToolTip()->ToolCount(), 1);
  EXPECT_EQ(form->ToolTip()->Tool(0).Id, 401);
  EXPECT_EQ(form->ToolTip()->Tool(0).HintText, u"First name");

  // The menu's choice searches with the original texts.
  ComPtr<YziStringDictionary> chosen = YziStringDictionary::Create();
  chosen->SetValue(u"action", u"Bob's");
  chosen->SetValue(u"id", u"{3}");
  events.FireEventNow(u"SmartSearch.MenuSelect", chosen.Get(), nullptr);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->ToolTip()) << "the tips outlived the pop-up";
  EXPECT_EQ(properties.values[u"client.SmartSearch-MenuSearch"], u"1");

  // Every engine as a button: no menu, no "more", a narrower row.
  Engines({Engine(u"First", u"{1}"), Engine(u"Second", u"{2}")}, 5);
  events.FireEventNow(u"Option.Apply", nullptr, nullptr);
  selection = u"other words";
  smart.ShowSmartSearch(POINT{300, 200});
  EXPECT_EQ(form->SearchButtons().size(), 2u);
  EXPECT_FALSE(form->MoreButtonVisible());
  EXPECT_TRUE(form->EngineMenuXml().empty());
  EXPECT_EQ(form->Width(), withMenu + 22 - 15);

  // No engine buttons at all (the setting's default): every engine is in the menu.
  Engines({Engine(u"First", u"{1}"), Engine(u"Second", u"{2}")}, 0);
  events.FireEventNow(u"Option.Apply", nullptr, nullptr);
  selection = u"third words";
  smart.ShowSmartSearch(POINT{300, 200});
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->SearchButtons().empty());
  EXPECT_TRUE(form->MoreButtonVisible());
  for (const char16_t* engine : {u"First", u"Second"})
    EXPECT_NE(form->EngineMenuXml().find(u"id=\"" + std::u16string(engine) + u"\""), std::u16string::npos) << Narrow(engine);
}

// The "more" button under a resting cursor opens its menu after 600 ms; the open menu, modal,
// closes once the cursor has been away from it and from "more" for 600 ms; the menu's own
// closing over "more" is refused right after an opening, and once let through, "more" opens
// nothing more until the cursor has left it.
TEST_F(SmartSearchTest, TheMoreButtonOpensItsMenuUnderARestingCursorAndTheMenuClosesOnceTheCursorStaysAway) {
  tw::testing::VirtualClock clock;
  Engines({Engine(u"First", u"{1}"), Engine(u"Second", u"{2}")}, 1);
  TSmartSearch& smart = Search();
  smart.ShowSmartSearch(POINT{300, 200});
  TSmartSearchForm* form = smart.Form();
  ASSERT_TRUE(form && form->MoreButtonVisible());
  const TControlBounds& more = form->MoreButtonBounds();
  POINT overMore{LONG(more.X + more.Width / 2), LONG(more.Y + more.Height / 2)};
  ClientToScreen(form->Handle(), &overMore);
  tw::testing::TestWindow menuWindow(tw::testing::TestWindowOptions{WS_POPUP | WS_VISIBLE, 0, 700, 500, 120, 160});
  const POINT inMenu{760, 580}, nearMenu{700 - 8, 580}, away{20, 20};

  int opened = 0, hidden = 0;
  std::function<void()> whileOpen;
  ComPtr<YzIEventListener> openListener, hideListener;
  wrap->AddEventHandler(false, u"XmlWidget.MenuOpen", openListener.Put(), true, [&](const std::u16string&, YzIEvent*) {
    ++opened;
    events.Fire(u"XmlWidgetPopup.DoModal", {{u"timing", u"before"}, {u"id", TSmartSearchForm::kEngineMenuId},
                                            {u"menu-window-handle", tw::Utf8ToUtf16(std::to_string(std::intptr_t(menuWindow.hwnd())))}});
    if (whileOpen) whileOpen();
  });
  wrap->AddEventHandler(false, u"XmlWidget.MenuHide", hideListener.Put(), true, [&](const std::u16string&, YzIEvent* event) {
    ComPtr<IYzIStringDictionaryWrap> p = wrap->GetEventParameters(event);
    if (p && p->GetValue(u"id") == TSmartSearchForm::kEngineMenuId) ++hidden;
  });
  const auto wait = [&](DWORD millis) {
    for (DWORD step = 0; step < millis; step += 20) {
      clock.Advance(20);
      tw::testing::PumpMessages();
    }
  };

  // Resting on "more": nothing before 600 ms, the menu then; the cursor stays over "more", goes
  // into the menu and beside it, and the menu stays.
  whileOpen = [&] {
    wait(1000);
    SetCursorPos(inMenu.x, inMenu.y);
    wait(1000);
    SetCursorPos(nearMenu.x, nearMenu.y);
    wait(1000);
    EXPECT_EQ(hidden, 0) << "closed while the cursor was on it";
    // Away: still open after 600 ms, closed by 700.
    SetCursorPos(away.x, away.y);
    wait(600);
    EXPECT_EQ(hidden, 0) << "closed too soon";
    wait(100);
    EXPECT_EQ(hidden, 1) << "not closed once the cursor stayed away";
  };
  SetCursorPos(overMore.x, overMore.y);
  wait(560);
  EXPECT_EQ(opened, 0);
  wait(100);
  ASSERT_EQ(opened, 1);

  // The menu asks whether it may close while the cursor is over "more": not right after it
  // opened, later yes, and "more" then stays shut while the cursor rests on it.
  const auto mayHide = [&] {
    ComPtr<YzIStringArray> results;
    events.FireEventNow(u"XmlWidget.DoMenuHide", nullptr, results.Put());
    UINT count = 0;
    if (results) results->GetCount(&count);
    return count == 0;
  };
  whileOpen = [&] {
    wait(200);
    EXPECT_FALSE(mayHide()) << "the menu closed right after it opened";
    wait(400);
    EXPECT_TRUE(mayHide());
  };
  SetCursorPos(away.x, away.y);
  wait(100);
  SetCursorPos(overMore.x, overMore.y);
  wait(700);
  ASSERT_EQ(opened, 2);
  wait(2000);
  EXPECT_EQ(opened, 2) << "the menu the user closed over \"more\" opened again";
  whileOpen = nullptr;
  SetCursorPos(away.x, away.y);
  wait(100);
  SetCursorPos(overMore.x, overMore.y);
  wait(700);
  EXPECT_EQ(opened, 3) << "coming back onto \"more\" did not open its menu";
  wrap->RemoveEventListener(u"XmlWidget.MenuOpen", openListener.Get());
  wrap->RemoveEventListener(u"XmlWidget.MenuHide", hideListener.Get());
}

TEST(SmartSearchPlacement, ThePopUpOpensBelowThePointOrAboveItNearTheBottomAndStaysInsideTheArea) {
  const RECT area{100, 100, 900, 700};
  const struct {
    POINT pt;
    bool upward;
    int left, top;
  } cases[] = {
      {{400, 300}, false, 368, 300},
      {{400, 615}, false, 368, 610},  // 5 pixels past the bottom do not flip it: it moves up
      {{400, 616}, true, 368, 526},   // above the point, then up into the area
      {{890, 300}, false, 550, 300},  // moved left to stay inside
      {{110, 300}, false, 100, 300},
      {{400, 650}, true, 368, 560},
  };
  for (const auto& c : cases) {
    const TSmartSearchPlacement placed = PlaceSmartSearchForm(c.pt, 350, 90, area);
    EXPECT_EQ(placed.Upward, c.upward) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(placed.Left, c.left) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(placed.Top, c.top) << c.pt.x << "," << c.pt.y;
  }
}

TEST_F(SmartSearchTest, TheClientListWinsOverTheBaseListAndABrokenFileIsNamedInAMessage) {
  WriteFile(base + "site_search_list.json",
            R"([{"query":"https://base.example/?q={searchTerms}","encode":"EUC-JP","site_list":["shop\\.example"]},)"
            R"( {"query":"https://bad.example/","site_list":["(unclosed"]}])");
  WriteFile(client + "site_search_list.json",
            R"([{"query":"https://client.example/?q={searchTerms}","encode":"UTF-8","site_list":["SHOP\\.EXAMPLE/item"]}])");
  TSiteSearchList list;
  list.Load(wrap.Get(), nullptr);
  EXPECT_EQ(list.Count(), 2u);  // the entry of a broken pattern is left out
  ASSERT_TRUE(list.FindItem(u"https://www.shop.example/item/1"));
  EXPECT_EQ(list.FindItem(u"https://www.shop.example/item/1")->Query, u"https://client.example/?q={searchTerms}");
  EXPECT_EQ(list.FindItem(u"https://www.shop.example/cart")->Encode, u"EUC-JP");
  EXPECT_FALSE(list.FindItem(u"https://elsewhere.example/"));

  // A broken client file: its message, and the base file's entries still load.
  WriteFile(client + "site_search_list.json", "[{\"query\":");
  tw::testing::ScriptedBoxes boxes;
  list.Load(wrap.Get(), nullptr);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, u"JSON Parse Error");
  EXPECT_EQ(boxes.shown()[0].text, u"Failed to load: " + tw::Utf8ToUtf16(client) + u"site_search_list.json");
  EXPECT_EQ(list.Count(), 1u);

  // Without a client file the default is written there and read.
  fs::remove(client + "site_search_list.json");
  fs::remove(base + "site_search_list.json");
  list.Load(wrap.Get(), nullptr);
  EXPECT_TRUE(fs::exists(client + "site_search_list.json"));
  ASSERT_TRUE(list.FindItem(u"https://search.ombrix.example/search?q=a"));
  EXPECT_EQ(list.FindItem(u"https://search.ombrix.example/search?q=a")->Query,
            u"https://search.ombrix.example/search?q={searchTerms}");
}

}  // namespace
