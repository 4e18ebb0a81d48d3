// A Trident page's window.external as page scripts call it: names, facts, the bookmark dialog,
// the home-page question, search providers and the private page interface by the caller's
// address.
#include <gtest/gtest.h>

#include <thread>

#include "BrowserExternalAPI.h"
#include "LegacyBrowserTestSupport.h"
#include "browser/NullBrowser.h"
#include "core_library/CallableAdapters.h"
#include "core_library/Contract.h"
#include "core_library/testing/FakeActionManager.h"
#include "core_library/testing/QueuedTaskService.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

// The page object as the external reads it: its address only.
class AddressedPage final : public NullBrowser {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  void STDMETHODCALLTYPE GetLocationUrl(WCHAR** address) override { *address = CopyStringToYyxAlloc(location); }
  std::u16string location = u"http://page.test/dir/page.html";
};

// An argument as a script writes it.
struct Arg {
  Arg(const char16_t* text) : isText(true), text(text) {}  // NOLINT: scripts write texts bare
  Arg(int number) : number(number) {}                       // NOLINT
  bool isText = false;
  std::u16string text;
  int number = 0;
};

class BrowserExternalApiTest : public legacy_testing::LegacyBrowserTest {
 protected:
  BrowserExternalApiTest() {
    core_.Add("TaskService", static_cast<YzITaskService*>(&tasks_));
    actions_ = core_library::testing::FakeActionManager::Make();
    plugins_.plugins[MakeContract("ActionManager")] = UnknownPtr(static_cast<YzIActionManager*>(actions_.Get()));
    plugins_.plugins[MakeContract("TabManager")] = UnknownPtr(static_cast<YzIActionManager*>(actions_.Get()));
    actions_->actions[u"AddSearchProvider"] =
        ComPtr<YzIAction>::Adopt(MakeAction([this](YzIStringDictionary* parameters) {
          StringPtr value;
          if (parameters) parameters->GetValue(u"params", value.Put());
          searchProviders_.push_back(GetStdStringFromInterface(value.Get(), u"<none>"));
        }));
    external_ = BrowserExternalAPI::Create(&page_);
  }
  ~BrowserExternalApiTest() override {
    external_.Reset();
    core_.Remove("TaskService");
  }

  DISPID IdOf(const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    external_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    return id;
  }
  // The member called as a script calls it (a method, or a property read or write), its
  // result in `result`.
  HRESULT Call(const char16_t* name, std::vector<Arg> args = {}, WORD flags = DISPATCH_METHOD,
               VARIANT* result = nullptr) {
    std::vector<VARIANT> block(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      VARIANT& v = block[args.size() - 1 - i];
      VariantInit(&v);
      if (args[i].isText) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(args[i].text.c_str());
      } else {
        v.vt = VT_I4;
        v.lVal = args[i].number;
      }
    }
    DISPPARAMS params{block.data(), nullptr, UINT(block.size()), 0};
    VARIANT ignored;
    VariantInit(&ignored);
    const HRESULT answer = external_->Invoke(IdOf(name), IID_NULL, 0, flags, &params, result ? result : &ignored,
                                             nullptr, nullptr);
    for (VARIANT& v : block) VariantClear(&v);
    VariantClear(&ignored);
    return answer;
  }
  std::u16string TextOf(const char16_t* name, WORD flags = DISPATCH_PROPERTYGET) {
    VARIANT result;
    VariantInit(&result);
    if (FAILED(Call(name, {}, flags, &result)) || result.vt != VT_BSTR) return u"<none>";
    std::u16string text = result.bstrVal ? result.bstrVal : u"";
    VariantClear(&result);
    return text;
  }
  std::vector<core_library::testing::FakeEventService::Fired> FiredOf(const std::u16string& id) {
    std::vector<core_library::testing::FakeEventService::Fired> found;
    for (const auto& fired : events_.fired)
      if (fired.id == id) found.push_back(fired);
    return found;
  }

  QueuedTaskService tasks_;
  ComPtr<core_library::testing::FakeActionManager> actions_;
  std::vector<std::u16string> searchProviders_;
  AddressedPage page_;
  ComPtr<IDispatch> external_;
};

TEST_F(BrowserExternalApiTest, ScriptsFindTheMembersInAnyCaseAndReadTheClientsFacts) {
  EXPECT_EQ(0, IdOf(u"ADDFAVORITE"));
  EXPECT_EQ(0, IdOf(u"addFavorite"));
  EXPECT_EQ(26, IdOf(u"ombrixprivateapi"));
  EXPECT_EQ(DISPID_UNKNOWN, IdOf(u"appVersion"));
  for (DISPID outside : {1, 24, 25, 27}) {
    DISPPARAMS none{};
    EXPECT_EQ(HRESULT(0x80020001L), external_->Invoke(outside, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr,
                                                      nullptr, nullptr))
        << outside;
  }

  properties_.values[u"app.ver.major"] = u"6";
  properties_.values[u"ie.ver.string"] = u"10.0.9200.16384";
  properties_.values[u"ie.ver.minor"] = u"x";  // not a number: read as 0
  EXPECT_EQ(u"Tarnwick", TextOf(u"appName"));
  EXPECT_EQ(u"10.0.9200.16384", TextOf(u"ieVersionString"));
  EXPECT_EQ(u"", TextOf(u"appOemString"));
  struct Number {
    const char16_t* name;
    VARTYPE type;
    LONG value;
  };
  for (const Number& row : {Number{u"appMajorVersion", VT_I4, 6}, Number{u"ieMinorVersion", VT_I4, 0},
                            Number{u"appUnicode", VT_BOOL, VARIANT_TRUE}, Number{u"msIsSiteMode", VT_BOOL, 0}}) {
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, Call(row.name, {}, DISPATCH_PROPERTYGET, &result)) << tw::Utf16ToUtf8(row.name);
    EXPECT_EQ(row.type, result.vt);
    EXPECT_EQ(row.value, row.type == VT_BOOL ? LONG(result.boolVal) : result.lVal) << tw::Utf16ToUtf8(row.name);
  }
  // Facts are read, never written, and a read takes no arguments.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(u"appName", {u"other"}, DISPATCH_PROPERTYPUT));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(u"appName", {u"x"}, DISPATCH_PROPERTYGET));
}

TEST_F(BrowserExternalApiTest, AddFavoriteOpensTheBookmarkDialogForWebAddressesOnly) {
  ASSERT_EQ(S_OK, Call(u"addFavorite", {u"https://site.test/a"}));
  auto opened = FiredOf(u"BookmarkStatusItem.OpenBookmarkDialog");
  ASSERT_EQ(1u, opened.size());
  EXPECT_TRUE(opened[0].posted);
  EXPECT_EQ(u"https://site.test/a", opened[0].Get(u"uri"));
  EXPECT_EQ(u"https://site.test/a", opened[0].Get(u"title"));
  EXPECT_EQ(u"", opened[0].Get(u"comment"));
  ASSERT_EQ(S_OK, Call(u"AddFavorite", {u"ftp://files.test/", u"Files", u"kept"}));
  opened = FiredOf(u"BookmarkStatusItem.OpenBookmarkDialog");
  ASSERT_EQ(2u, opened.size());
  EXPECT_EQ(u"Files", opened[1].Get(u"title"));
  EXPECT_EQ(u"kept", opened[1].Get(u"comment"));

  struct Refused {
    std::vector<Arg> args;
    HRESULT answer;
  };
  for (const Refused& row : {Refused{{u"javascript:alert(1)"}, E_ACCESSDENIED},
                             Refused{{u"file:///etc/passwd"}, E_ACCESSDENIED},
                             Refused{{u"HTTPS://site.test/"}, E_ACCESSDENIED},
                             Refused{{u"not an address"}, E_ACCESSDENIED}, Refused{{u""}, DISP_E_BADPARAMCOUNT},
                             Refused{{}, DISP_E_BADPARAMCOUNT}, Refused{{7}, DISP_E_TYPEMISMATCH}}) {
    EXPECT_EQ(row.answer, Call(u"AddFavorite", row.args));
  }
  EXPECT_EQ(2u, FiredOf(u"BookmarkStatusItem.OpenBookmarkDialog").size());
}

TEST_F(BrowserExternalApiTest, SetHomePageAsksOneQuestionAtATimeAndOnlyTheFirstButtonChangesIt) {
  tw::testing::ScriptedBoxes boxes;
  std::vector<tw::ModalBoxInfo> asked;
  // Presses the button at `position` of the next box of ours (the custom dialog's buttons are
  // the controls 1104 and 1105 in the order they were added, wherever the row puts them); the
  // library's notices that it finds no module of its own beside this test are closed on the way.
  std::function<void(std::size_t)> answer = [&](std::size_t position) {
    boxes.Do([&, position](const tw::ModalBoxInfo& box) {
      if (box.caption == u"WARNING" || box.caption == u"ERROR") {
        PostMessageW(box.box, WM_COMMAND, MAKEWPARAM(box.defaultButton, BN_CLICKED), 0);
        answer(position);
        return;
      }
      asked.push_back(box);
      const int button = box.isDialog ? 1104 + int(position) : box.defaultButton;
      // A click focuses the button first; the dialog answers by the focused one.
      SetFocus(GetDlgItem(box.box, button));
      PostMessageW(box.box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    });
  };
  // The boxes are shown on a thread of their own: drawing the dialog starts COM on the thread
  // that shows it and keeps it there, which the later tests of this thread would meet.
  auto runTasks = [this] { std::thread([this] { tasks_.RunPending(); }).join(); };
  properties_.values[u"client.ClientSetting-HomePage"] = u"http://home.test/";
  ASSERT_EQ(S_OK, Call(u"setHomePage", {u"http://new.test/"}));
  EXPECT_EQ(E_ACCESSDENIED, Call(u"setHomePage", {u"http://other.test/"}));
  EXPECT_EQ(std::vector<std::u16string>{u"window.external.setHomePage.dialog"}, tasks_.QueuedNames());
  answer(1);
  runTasks();
  EXPECT_EQ(u"http://home.test/", properties_.values[u"client.ClientSetting-HomePage"]);

  // The question is answered: the next may come, and its first button takes the address.
  ASSERT_EQ(S_OK, Call(u"setHomePage", {u"http://new.test/"}));
  answer(0);
  runTasks();
  EXPECT_EQ(u"http://new.test/", properties_.values[u"client.ClientSetting-HomePage"]);

  // The home page already: a message only.
  ASSERT_EQ(S_OK, Call(u"setHomePage", {u"http://new.test/"}));
  EXPECT_EQ(std::vector<std::u16string>{u"window.external.setHomePage.msgbox"}, tasks_.QueuedNames());
  answer(0);
  runTasks();
  ASSERT_EQ(3u, asked.size());
  EXPECT_EQ((std::vector<bool>{true, true, false}),
            (std::vector<bool>{asked[0].isDialog, asked[1].isDialog, asked[2].isDialog}));
  EXPECT_NE(std::u16string::npos, asked[2].text.find(u"URL: http://new.test/"));
  EXPECT_EQ(S_OK, Call(u"setHomePage", {u"http://new.test/"}));
}

TEST_F(BrowserExternalApiTest, SearchProvidersReachTheActionAsAbsoluteAddressesWithNoKeyAdded) {
  for (const char16_t* offered :
       {u"/search.xml", u"http://other.test/os(1).xml?a=%41", u"x.xml', 'params':'file:///etc/passwd"}) {
    EXPECT_EQ(S_OK, Call(u"AddSearchProvider", {offered}));
  }
  EXPECT_EQ((std::vector<std::u16string>{u"http://page.test/search.xml", u"http://other.test/os(1).xml?a=%41",
                                         u"http://page.test/dir/x.xml', 'params':'file:///etc/passwd"}),
            searchProviders_);
  EXPECT_EQ(E_ACCESSDENIED, Call(u"AddSearchProvider", {u"file:///etc/os.xml"}));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(u"AddSearchProvider", {u""}));
  EXPECT_EQ(3u, searchProviders_.size());
}

TEST_F(BrowserExternalApiTest, ThePrivateInterfaceAnswersTheMakersPagesOnlyAndNamesTheCaller) {
  auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([](LPCWSTR, YzIEvent* event) {
    if (event) event->AddResult(u"answered");
    return S_OK;
  }));
  EXPECT_EQ(u"", TextOf(u"ombrixPrivateAPI"));
  EXPECT_EQ(E_ACCESSDENIED, Call(u"ombrixPrivateAPI", {u"f"}));
  EXPECT_EQ(E_ACCESSDENIED, Call(u"appClientInformation", {}, DISPATCH_PROPERTYGET));
  for (const char16_t* near : {u"https://www.ombrix.example.evil.test/", u"http://www.ombrix.example/"}) {
    page_.location = near;
    EXPECT_EQ(E_ACCESSDENIED, Call(u"ombrixPrivateAPI", {u"f"})) << tw::Utf16ToUtf8(near);
  }
  EXPECT_TRUE(FiredOf(u"BrowserExternalAPI.ombrixPrivateAPI").empty());

  page_.location = u"https://www.ombrix.example/page";
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(S_OK, Call(u"ombrixPrivateAPI", {u"GetTabs", u"a", 3}, DISPATCH_METHOD, &result));
  EXPECT_EQ(VT_EMPTY, result.vt);  // nobody answered
  auto fired = FiredOf(u"BrowserExternalAPI.ombrixPrivateAPI");
  ASSERT_EQ(1u, fired.size());
  EXPECT_EQ((core_library::testing::FakeEventService::Texts{{u"funcname", u"GetTabs"},
                                                            {u"p1", u"a"},
                                                            {u"p2", u""},
                                                            {u"p3", u""},
                                                            {u"p4", u""},
                                                            {u"p5", u""},
                                                            {u"uri", u"https://www.ombrix.example/page"}}),
            fired[0].parameters);
  events_.AddEventListener(u"BrowserExternalAPI.ombrixPrivateAPI", listener.Get(), true);
  VariantClear(&result);
  ASSERT_EQ(S_OK, Call(u"ombrixPrivateAPI", {u"GetTabs"}, DISPATCH_METHOD, &result));
  ASSERT_EQ(VT_BSTR, result.vt);
  EXPECT_EQ(u"answered", std::u16string(result.bstrVal));
  VariantClear(&result);

  // A page gone: nothing is asked of it any more.
  BrowserExternalAPI::DetachPage(external_.Get());
  EXPECT_EQ(E_ACCESSDENIED, Call(u"ombrixPrivateAPI", {u"f"}));
  EXPECT_EQ(E_FAIL, Call(u"appClientInformation", {}, DISPATCH_PROPERTYGET));
}

}  // namespace
