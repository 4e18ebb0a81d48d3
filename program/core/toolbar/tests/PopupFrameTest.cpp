// The popup frames over the real event, task, widget and XML services and a small tab model:
// numbering, the table's answers, the close task per frame, the remembered rectangle, the typed
// address through "navigating-uri", and the rule between addresses and search words.
#include <gtest/gtest.h>

#include "NavigationTestModel.h"
#include "PopupFrame.h"
#include "core_library/YzISearchManager.h"

namespace {

using navigation_testing::FakeTab;
using navigation_testing::NavigationServices;

// Records the searches asked for: the engine id and the words.
class RecordingSearch final : public tw::ComObject<RecordingSearch, YzISearchManager> {
 public:
  STDMETHODIMP Search(LPCWSTR id, LPCWSTR words, YzIStringDictionary*) override {
    searches.emplace_back(id, words);
    return S_OK;
  }
  STDMETHODIMP AddSearchProvider(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AddEngine(YzIStringDictionary*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSearchEngineList(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngines(LPCWSTR, LPCWSTR, YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetEngine(LPCWSTR, YzIStringDictionary**) override { return E_NOTIMPL; }
  std::vector<std::pair<std::u16string, std::u16string>> searches;
};

class PopupFrameTest : public ::testing::Test {
 protected:
  PopupFrameTest() { manager_ = toolbar::PopupFrameManager::Create(); }
  ~PopupFrameTest() override {
    services_.Fire(u"PopupFrame.RemoveAll", {});
    manager_.Reset();
  }
  std::vector<int> Numbers() {
    ComPtr<YzIArray> numbers;
    EXPECT_EQ(manager_->GetFrameNumbers(numbers.Put()), S_OK);
    std::vector<int> out;
    UINT count = 0;
    numbers->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
      UnknownPtr value;
      numbers->GetAt(i, value.Put());
      INT number = 0;
      value.As<YzIVariant>()->GetInt32(&number, 0);
      out.push_back(number);
    }
    return out;
  }
  void OpenWithRect() {
    manager_->SetRememberedRect(RECT{100, 100, 500, 400});
    EXPECT_EQ(manager_->CreateFromUri(u"http://a.example/"), S_OK);
  }

  NavigationServices services_;
  ComPtr<toolbar::PopupFrameManager> manager_;
};

TEST_F(PopupFrameTest, FramesAreNumberedFromTenAndANumberIsNotGivenAgain) {
  OpenWithRect();
  OpenWithRect();
  EXPECT_EQ(Numbers(), (std::vector<int>{10, 11}));
  HWND first = nullptr;
  ASSERT_EQ(manager_->GetFrameWindowAt(0, &first), S_OK);
  EXPECT_EQ(manager_->GetFrameWindowAt(2, &first), E_FAIL);
  INT number = 0;
  EXPECT_EQ(manager_->GetFrameNoOfWindow(first, &number), S_OK);
  EXPECT_EQ(number, 10);
  EXPECT_EQ(manager_->GetFrameNoOfWindow(nullptr, &number), E_FAIL);
  ComPtr<YzITab> tab;
  ASSERT_EQ(manager_->GetFrameTab(10, tab.Put()), S_OK);
  EXPECT_EQ(tab::TabText(tab.Get(), u"uri"), u"http://a.example/");
  EXPECT_EQ(tab::TabText(tab.Get(), u"init-browser-guid"), u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}");
  EXPECT_EQ(manager_->GetFrameTab(12, tab.Put()), E_FAIL);
  EXPECT_EQ(manager_->CreateFromUri(nullptr), E_INVALIDARG);
  EXPECT_EQ(manager_->GetFrameCount(nullptr), E_POINTER);

  SendMessageW(first, WM_CLOSE, 0, 0);
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return Numbers() == std::vector<int>{11}; }));
  OpenWithRect();
  EXPECT_EQ(Numbers(), (std::vector<int>{11, 12}));
}

TEST_F(PopupFrameTest, TwoFramesClosedWithin100MillisecondsBothCloseAndTheRectangleIsKept) {
  OpenWithRect();
  OpenWithRect();
  HWND first = nullptr, second = nullptr;
  manager_->GetFrameWindowAt(0, &first);
  manager_->GetFrameWindowAt(1, &second);
  SendMessageW(first, WM_CLOSE, 0, 0);
  SendMessageW(second, WM_CLOSE, 0, 0);
  EXPECT_EQ(Numbers().size(), 2u) << "closed from a task, not at once";
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return Numbers().empty(); })) << "a frame stayed open";
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(IsWindow(second));
  ComPtr<YzIString> value;
  ASSERT_EQ(services_.properties->GetValue(u"client.PopupFrame-right", value.Put()), S_OK);
  EXPECT_NE(tab::TextOf(value.Get()), u"0");
}

TEST_F(PopupFrameTest, WithoutAnyRectangleAndNoMainWindowNoFrameWindowIsMade) {
  EXPECT_EQ(manager_->CreateFromUri(u"http://a.example/"), S_OK);
  HWND window = nullptr;
  manager_->GetFrameWindowAt(0, &window);
  EXPECT_FALSE(window);
}

TEST_F(PopupFrameTest, AFrameCopiesTheSourceTabAndLosesItsTabWhenTheModelDeletesIt) {
  auto source = services_.tabs->AddShownTab(u"src");
  source->Set(u"uri", u"http://s.example/");
  source->Set(u"title", u"Source");
  manager_->SetRememberedRect(RECT{100, 100, 500, 400});
  ASSERT_EQ(manager_->CreateFromTab(source.Get()), S_OK);
  ComPtr<YzITab> own;
  ASSERT_EQ(manager_->GetFrameTab(10, own.Put()), S_OK);
  EXPECT_NE(own.Get(), static_cast<YzITab*>(source.Get()));
  EXPECT_EQ(tab::TabText(own.Get(), u"title"), u"Source");
  EXPECT_EQ(tab::TabText(own.Get(), u"frame-no"), u"10");
  services_.Fire(u"TabManager.Changed", {{u"event", u"DeleteTab"}, {u"tab-id", tab::IdOf(own.Get())}});
  EXPECT_TRUE(Numbers().empty());
}

TEST_F(PopupFrameTest, ATypedAddressLoadsThroughNavigatingUriAndWordsSearchWithTheDefaultEngine) {
  OpenWithRect();
  toolbar::PopupFrame* frame = manager_->Frame(10);
  ASSERT_TRUE(frame && frame->AddressBar());
  auto* tab = static_cast<FakeTab*>(frame->Tab());
  tab->browser_ = navigation_testing::FakeBrowser::Make(u"frame-browser");
  frame->AddressBar()->SetAddressText(u"b.example/page", false);
  frame->OnEnterAddress();
  EXPECT_EQ(tab->browser_->Text(u"navigating-uri"), u"b.example/page");
  EXPECT_EQ(tab->browser_->Text(u"uri"), u"");
  EXPECT_EQ(tab->browser_->commands, std::vector<std::u16string>{u"focus"});
  EXPECT_EQ(frame->AddressBar()->RememberedAddress(), u"http://a.example/");

  auto search = RecordingSearch::Make();
  services_.plugins.Add("SearchManager", static_cast<YzISearchManager*>(search.Get()));
  frame->AddressBar()->SetAddressText(u"two words", false);
  frame->OnEnterAddress();
  ASSERT_EQ(search->searches.size(), 1u);
  EXPECT_EQ(search->searches[0].first, u"{59C21CFA-639D-47DE-9642-E6EA065A4E2B}");
  EXPECT_EQ(search->searches[0].second, u"two words");
  EXPECT_EQ(tab->browser_->Text(u"navigating-uri"), u"b.example/page");
  services_.plugins.Remove("SearchManager");
}

TEST_F(PopupFrameTest, TheEngineWindowGoesIntoItsFramesPageHostAndANewFrameCascadesFromTheFrontOne) {
  OpenWithRect();
  toolbar::PopupFrame* frame = manager_->Frame(10);
  ASSERT_TRUE(frame && frame->Window());
  HWND engine = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  services_.Fire(u"ChromiumEngine.FoundChromiumHwnd",
                 {{u"hwnd", tw::WideFormat(u"%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(engine)))},
                  {u"frame-no", u"10"}});
  EXPECT_EQ(frame->EngineWindow(), engine);
  EXPECT_EQ(GetAncestor(engine, GA_ROOT), frame->Window());
  EXPECT_EQ(GetWindowLongPtrW(engine, GWL_STYLE) & WS_CHILD, WS_CHILD);
  services_.Fire(u"ChromiumEngine.FoundChromiumHwnd", {{u"hwnd", u"1"}, {u"frame-no", u"99"}});  // no such frame

  RECT first{};
  GetWindowRect(frame->Window(), &first);
  ASSERT_EQ(manager_->CreateFromUri(u"http://b.example/"), S_OK);
  RECT second{};
  GetWindowRect(manager_->Frame(11)->Window(), &second);
  const int c = int(1.5 * GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(second.left - first.left, c);
  EXPECT_EQ(second.top - first.top, c);

  frame->DetachEngineWindow();
  EXPECT_NE(GetAncestor(engine, GA_ROOT), frame->Window());
  DestroyWindow(engine);
}

TEST_F(PopupFrameTest, ARememberedRectangleOffTheScreenIsDroppedAtTheStart) {
  for (const auto& [key, value] : {std::pair{u"client.PopupFrame-left", u"100"}, {u"client.PopupFrame-top", u"100"},
                                   {u"client.PopupFrame-right", u"400000"}, {u"client.PopupFrame-bottom", u"300"}})
    services_.SetSetting(key, value);
  services_.Fire(u"Client.Initialized", {});
  EXPECT_EQ(manager_->RememberedRect().right, 0);
  services_.SetSetting(u"client.PopupFrame-right", u"400");
  services_.Fire(u"Client.Initialized", {});
  EXPECT_EQ(manager_->RememberedRect().right, 400);
}

TEST_F(PopupFrameTest, ClosingTheMainWindowClosesEveryFrameAndKeepsTheFrontOnesRectangle) {
  OpenWithRect();
  OpenWithRect();
  services_.Fire(u"Client.Closing", {{u"timing", u"after"}});
  EXPECT_EQ(Numbers().size(), 2u);
  HWND front = nullptr;
  manager_->GetFrameWindowAt(1, &front);
  RECT frontRect{};
  GetWindowRect(front, &frontRect);
  SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  services_.Fire(u"Client.Closing", {{u"timing", u"before"}});
  EXPECT_TRUE(Numbers().empty());
  ComPtr<YzIString> left;
  ASSERT_EQ(services_.properties->GetValue(u"client.PopupFrame-left", left.Put()), S_OK);
  EXPECT_EQ(tab::TextOf(left.Get()), tw::WideFormat(u"%d", int(frontRect.left)));
}

TEST_F(PopupFrameTest, EscapeFirstRestoresTheFramesAddressThenHandsTheFocusToThePage) {
  OpenWithRect();
  toolbar::PopupFrameAddressBar* bar = manager_->Frame(10)->AddressBar();
  ASSERT_TRUE(bar && bar->Edit());
  SetWindowTextW(bar->Edit(), u"typed");
  SendMessageW(bar->Edit(), EM_SETSEL, 5, 5);
  bar->OnEditChar(VK_ESCAPE);
  EXPECT_EQ(bar->EditText(), u"http://a.example/");
  MSG posted{};
  EXPECT_FALSE(PeekMessageW(&posted, manager_->Frame(10)->Window(), toolbar::kFocusPageMessage,
                            toolbar::kFocusPageMessage, PM_REMOVE));
  bar->OnEditChar(VK_ESCAPE);
  EXPECT_TRUE(PeekMessageW(&posted, manager_->Frame(10)->Window(), toolbar::kFocusPageMessage,
                           toolbar::kFocusPageMessage, PM_REMOVE));
  bar->OnEditChar(VK_RETURN);
  EXPECT_TRUE(PeekMessageW(&posted, manager_->Frame(10)->Window(), toolbar::kEnterAddressMessage,
                           toolbar::kEnterAddressMessage, PM_REMOVE));
}

TEST(PopupFrameAddress, TypedTextIsAnAddressOrSearchWordsByTheseRules) {
  struct Case {
    const char16_t* text;
    bool address;
  } cases[] = {
      {u"about:blank", true},
      {u"localhost", true},
      {u"localhost:8080", true},
      {u"localhost/path", true},
      {u"localhostx", false},
      {u"javascript", false},
      {u"javascript:alert(1)", true},
      {u"http://example.com/", true},
      {u"HTTP://EXAMPLE.COM", true},  // no known scheme in capitals, an address by its characters
      {u"c:\\folder", true},
      {u"\\\\server\\share", true},
      {u"word", false},
      {u".hidden", false},
      {u"", false},
      {u"two words", false},
      {u"  example.org  ", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toolbar::IsAddressLike(c.text), c.address) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  EXPECT_FALSE(toolbar::HasKnownScheme(u"HTTP://EXAMPLE.COM"));
  EXPECT_TRUE(toolbar::HasKnownScheme(u"chrome://settings"));
}

}  // namespace
