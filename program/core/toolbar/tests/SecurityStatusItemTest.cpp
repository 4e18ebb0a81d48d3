// The security status item and its quick button over the real event, task, XML and popup
// services, on the virtual clock: which preset a page's mask shows, the switch menu per engine
// and its edit cycle, the clicks of both switch modes, and one "SuperRefresh" for a burst of
// changes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SecurityStatusItem.h"
#include "ToolBarTestSupport.h"
#include "core_library/YzIActionManager.h"
#include "core_library/testing/FakePageDataManager.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using toolbar::SecurityStatusItemWidget;
using Texts = std::map<std::u16string, std::u16string>;

constexpr char16_t kChromium[] = u"{5CF1B41A-5C79-4b9b-AA10-F28040264CFF}";
constexpr char16_t kTrident[] = u"{7522A327-26B5-4034-B065-B941EC37B171}";
// The default settings' presets: Default allows all but ActiveX downloads, Secure only
// pictures, sound and video, Full access everything.
constexpr int kDefaultMask = 0x77, kSecureMask = 0x70, kFullMask = 0x7F;

class IdTab final : public tw::UncountedComObject<core_library::testing::NullTab> {
 public:
  explicit IdTab(std::u16string tabId) : id(std::move(tabId)) {}
  STDMETHODIMP GetId(YzIString** out) override {
    *out = YziString::FromStdString(id);
    return S_OK;
  }
  STDMETHODIMP GetBrowser(YzIBrowser** browser) override {
    *browser = ComPtr<YzIBrowser>(&page).Detach();
    return S_OK;
  }
  std::u16string id;
  FakePage page;
};

class TwoTabs final : public tw::UncountedComObject<core_library::testing::NullTabManager> {
 public:
  STDMETHODIMP GetActiveTab(YzITab** tab) override {
    *tab = active ? ComPtr<YzITab>(active).Detach() : nullptr;
    return active ? S_OK : E_FAIL;
  }
  STDMETHODIMP FindTab(LPCWSTR id, YzITab** tab) override {
    for (IdTab* t : {&first, &second})
      if (t->id == id) {
        *tab = ComPtr<YzITab>(t).Detach();
        return S_OK;
      }
    return E_FAIL;
  }
  IdTab first{u"tab-1"}, second{u"tab-2"};
  IdTab* active = &first;
};

class RecordingActions final : public tw::UncountedComObject<YzIActionManager> {
 public:
  STDMETHODIMP RegisterAction(INT, LPCWSTR, YzIAction*, IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterAction(LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary* parameters) override {
    ComPtr<YzIString> tab;
    if (parameters) parameters->GetValue(u"target-tab-id", tab.Put());
    runs.push_back(std::u16string(action) + u":" + GetStdStringFromInterface(tab.Get(), u""));
    return S_OK;
  }
  STDMETHODIMP QueryCompanion(LPCWSTR, IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionNames(YzIStringArray**) override { return E_NOTIMPL; }
  STDMETHODIMP GetActionDescription(LPCWSTR, YzIString**) override { return E_NOTIMPL; }
  std::vector<std::u16string> runs;
};

class SecurityStatusItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char16_t* on[] = {u"JavaScript", u"PlugIn", u"LoadPicture", u"PlaySound", u"PlayVideo", u"DlActiveX"};
    for (int i = 0; i < 6; ++i) {
      const std::u16string suffix = on[i];
      services_.SetSetting((u"client.QuickSecurity-Default-" + suffix).c_str(), i < 5 ? u"true" : u"false");
      services_.SetSetting((u"client.QuickSecurity-Secure-" + suffix).c_str(), i >= 2 && i < 5 ? u"true" : u"no");
      services_.SetSetting((u"client.QuickSecurity-FullAccess-" + suffix).c_str(), u"true");
    }
    services_.plugins.Add("TabManager", static_cast<YzITabManager*>(&tabs_));
    services_.plugins.Add("ActionManager", static_cast<YzIActionManager*>(&actions_));
    services_.plugins.Add("PageDataManager", static_cast<YzIPageDataManager*>(&pages_));
    Make();
  }
  void TearDown() override {
    item_.Reset();
    button_.Reset();
    for (const char* name : {"TabManager", "ActionManager", "PageDataManager"}) services_.plugins.Add(name, nullptr);
  }
  void Make() {
    item_.Reset();
    item_ = SecurityStatusItemWidget::Create(u"SecurityStatusItemWidget", true);
    button_ = SecurityStatusItemWidget::Create(u"QuickSecurityButtonWidget", false);
  }
  void Fire(const char16_t* name, const Texts& parameters = {}) {
    auto dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : parameters) dictionary->SetValue(key.c_str(), value.c_str());
    services_.events->FireEventNow(name, dictionary.Get(), nullptr);
  }
  // Moves the clock in 10 ms steps, running the tasks that fall due after each.
  void Advance(int millis) {
    tw::testing::PumpMessages();
    for (int moved = 0; moved < millis; moved += 10) {
      clock_.Advance(10);
      tw::testing::PumpMessages();
    }
  }
  // The body element of the widget's construction.
  ComPtr<YzIXmlElement> Body(SecurityStatusItemWidget* widget) {
    ComPtr<YzIXmlDocument> document;
    EXPECT_EQ(widget->GetElement(document.Put()), S_OK);
    ComPtr<YzIXmlElement> body;
    if (auto root = RootOf(document.Get())) root->GetChild(0, body.Put());
    return body;
  }
  // "name:check" of each row of the switch menu as it opens.
  std::vector<std::u16string> SwitchRows() {
    Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"tool-menu-security-change"}, {u"timing", u"before"}});
    ComPtr<IUnknown> source;
    services_.popupPlugin->GetMenuSource(u"tool-menu-security-change", source.Put());
    std::vector<std::u16string> rows;
    auto root = RootOf(source ? source.As<YzIXmlDocument>().Get() : nullptr);
    for (int i = 0; i < CountChildrenOf(root.Get()); ++i) {
      ComPtr<YzIXmlElement> row;
      root->GetChild(UINT(i), row.Put());
      rows.push_back(Attr(row.Get(), u"name") + u":" + Attr(row.Get(), u"check"));
    }
    return rows;
  }
  std::u16string Stored(const char16_t* tab) { return pages_.pages[tab][u"client.Security"]; }

  tw::testing::VirtualClock clock_;
  ToolBarServices services_;
  TwoTabs tabs_;
  RecordingActions actions_;
  core_library::testing::FakePageDataManager pages_;
  ComPtr<SecurityStatusItemWidget> item_, button_;
};

TEST_F(SecurityStatusItemTest, ThePresetsComeFromTheSettingsAndThePageShowsThePresetItsLowBitsEqual) {
  EXPECT_EQ(item_->PresetMask(0), kSecureMask);
  EXPECT_EQ(item_->PresetMask(1), kDefaultMask);
  EXPECT_EQ(item_->PresetMask(2), kFullMask);
  EXPECT_EQ(item_->SwitchTarget(), 0) << "the Default preset runs scripts: a click toggles to Secure";
  EXPECT_TRUE(pages_.pages.empty()) << "making the item writes nothing to the page";
  const struct {
    const char16_t* security;  // null: the page reports none
    int mode;
    const char16_t* icon;
  } cases[] = {
      {nullptr, 1, u"skin://widget/StatusBar/Default.png"},   {u"119", 1, u"skin://widget/StatusBar/Default.png"},
      {u"112", 0, u"skin://widget/StatusBar/Secure.png"},     {u"127", 2, u"skin://widget/StatusBar/Default.png"},
      {u"65655", 1, u"skin://widget/StatusBar/Default.png"},  {u"1", 3, u"skin://widget/StatusBar/Custom.png"},
  };
  for (const auto& c : cases) {
    tabs_.first.page.texts.clear();
    if (c.security) tabs_.first.page.texts[u"__security"] = c.security;
    auto body = Body(item_.Get());
    const std::string label = c.security ? tw::Utf16ToUtf8(c.security) : "none";
    EXPECT_EQ(item_->ModeIndex(), c.mode) << label;
    EXPECT_EQ(Attr(body.Get(), u"icon-src-id"), c.icon) << label;
    EXPECT_EQ(Attr(body.Get(), u"factory-id"), u"ComboButton");
    EXPECT_EQ(Attr(body.Get(), u"menu-id"), u"tool-menu-security-change");
  }
  EXPECT_EQ(Attr(Body(item_.Get()).Get(), u"text"), u"カスタムモード");
  auto quick = Body(button_.Get());
  EXPECT_EQ(Attr(quick.Get(), u"text-visible"), u"false");
  EXPECT_EQ(Attr(quick.Get(), u"text"), u"<none>");
  // A page mask equal to two presets shows Default.
  services_.SetSetting(u"client.QuickSecurity-Secure-JavaScript", u"true");
  services_.SetSetting(u"client.QuickSecurity-Secure-PlugIn", u"true");
  Fire(u"Option.Changed");
  tabs_.first.page.texts[u"__security"] = u"119";
  Body(item_.Get());
  EXPECT_EQ(item_->ModeIndex(), 1);
}

TEST_F(SecurityStatusItemTest, TheSwitchMenuListsWhatTheEngineOffersAndARowAppliesAtOnceWithOneReload) {
  tabs_.first.page.texts = {{u"__security", u"17"}, {u"engine-id", kTrident}};
  pages_.pages[u"tab-1"][u"client.Security"] = u"17";
  Fire(u"Browser.Changed", {{u"timing", u"after"}});  // no widget factory: not shown, not synced
  EXPECT_EQ(SwitchRows().size(), 6u);
  Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"command-page-menu"}, {u"timing", u"before"}});  // no such menu
  auto page = services_.Parse(u"<menu><folder id='tool-menu-security-change'><item id='old'/></folder></menu>");
  services_.popupPlugin->SetMenuSource(u"command-page-menu", page.Get());
  tabs_.first.page.texts[u"engine-id"] = kChromium;
  Fire(u"XmlWidgetPopup.ShowMenu", {{u"id", u"command-page-menu"}, {u"timing", u"before"}});
  ComPtr<YzIXmlElement> folder;
  page->FindElementById(u"tool-menu-security-change", folder.Put());
  EXPECT_EQ(CountChildrenOf(folder.Get()), 3) << "the page menu's switches follow the Chromium engine";
  EXPECT_EQ(SwitchRows(), (std::vector<std::u16string>{u"JavaScript の実行を許可(&C):true", u"プラグインの実行を許可(&P):false",
                                                        u"画像をロード(&I):true"}));
  // The plug-ins row switches both of its bits; two rows within 100 ms reload once.
  Fire(u"SecurityStatusItem.ToggleSecurityItem", {{u"item_id", u"6"}});
  EXPECT_EQ(Stored(u"tab-1"), u"23");
  Advance(50);
  Fire(u"SecurityStatusItem.ToggleSecurityItem", {{u"item_id", u"16"}});
  EXPECT_EQ(Stored(u"tab-1"), u"7");
  Advance(300);
  EXPECT_EQ(actions_.runs, std::vector<std::u16string>{u"SuperRefresh:"});
}

TEST_F(SecurityStatusItemTest, TheMenusCheckBoxesApplyToTheTabItOpenedOnWhenItClosesChanged) {
  pages_.pages[u"tab-1"][u"client.Security"] = u"119";
  SwitchRows();
  Fire(u"SecurityStatusItem.SecurityItemCheckboxToggled", {{u"item-id", u"1"}});
  Fire(u"SecurityStatusItem.SecurityItemCheckboxToggled", {{u"item-id", u"1"}});
  Fire(u"XmlWidgetPopup.MenuClosed", {{u"id", u"tool-menu-security-change"}, {u"timing", u"after"}});
  Advance(300);
  EXPECT_TRUE(actions_.runs.empty()) << "every switch is back as it was";
  SwitchRows();
  Fire(u"SecurityStatusItem.SecurityItemCheckboxToggled", {{u"item-id", u"1"}});
  tabs_.active = &tabs_.second;
  Fire(u"XmlWidgetPopup.MenuClosed", {{u"id", u"tool-menu-security-change"}, {u"timing", u"before"}});
  Fire(u"XmlWidgetPopup.MenuClosed", {{u"id", u"tool-menu-security-change"}, {u"timing", u"after"}});
  EXPECT_EQ(Stored(u"tab-1"), u"118");
  EXPECT_FALSE(pages_.pages[u"tab-2"].count(u"client.Security"));
  Advance(300);
  EXPECT_EQ(actions_.runs, std::vector<std::u16string>{u"SuperRefresh:tab-1"});
}

TEST_F(SecurityStatusItemTest, AClickTogglesOrOffersThePresetsAsTheSwitchModeSays) {
  services_.SetSetting(u"client.QuickSecurity-SwitchMode", u"1");
  Fire(u"Option.Changed");
  Fire(u"SecurityStatusItem.Click");
  EXPECT_EQ(Stored(u"tab-1"), u"112") << "the first click after start gives Secure";
  Fire(u"SecurityStatusItem.Click");
  EXPECT_EQ(Stored(u"tab-1"), u"119");
  services_.SetSetting(u"client.QuickSecurity-SwitchMode", u"0");
  EventRecorder opens;
  services_.Listen(u"XmlWidget.MenuOpen", opens);
  Fire(u"SecurityStatusItem.Click", {{u"combo-id", u"SecurityStatusItemWidget-body"}, {u"window-id", u"MainWindow"}});
  ASSERT_EQ(opens.records.size(), 1u);
  EXPECT_EQ(opens.records[0].parameters, (Texts{{u"menu-id", u"SecurityStatusItem.Click.Menu"}, {u"window-id", u"MainWindow"},
                                                {u"menu-owner-id", u"SecurityStatusItemWidget-body"},
                                                {u"menu-hold-id", u"SecurityStatusItemWidget-body"}}));
  ComPtr<IUnknown> source;
  services_.popupPlugin->GetMenuSource(u"SecurityStatusItem.Click.Menu", source.Put());
  std::vector<std::u16string> rows;
  auto root = RootOf(source.As<YzIXmlDocument>().Get());
  for (int i = 0; i < CountChildrenOf(root.Get()); ++i) {
    ComPtr<YzIXmlElement> row;
    root->GetChild(UINT(i), row.Put());
    rows.push_back(Attr(row.Get(), u"name") + u"|" + Attr(row.Get(), u"event") + u"|" + Attr(row.Get(), u"check"));
  }
  EXPECT_EQ(rows, (std::vector<std::u16string>{
                      u"デフォルトモード|SecurityStatusItem.SetQuickSecurity({'num':'1'})|true", u"-|<none>|<none>",
                      u"セキュアモード|SecurityStatusItem.SetQuickSecurity({'num':'0'})|false",
                      u"フルアクセスモード|SecurityStatusItem.SetQuickSecurity({'num':'2'})|false"}));
  // The preset shown, and a number that is none, change nothing.
  for (const char16_t* number : {u"1", u"3", u"-1"}) Fire(u"SecurityStatusItem.SetQuickSecurity", {{u"num", number}});
  EXPECT_EQ(Stored(u"tab-1"), u"119");
  Fire(u"SecurityStatusItem.SetQuickSecurity", {{u"num", u"2"}});
  EXPECT_EQ(Stored(u"tab-1"), u"127");
  Advance(300);
  EXPECT_EQ(actions_.runs, std::vector<std::u16string>{u"SuperRefresh:"}) << "one reload for the burst of changes";
}

}  // namespace
