// A bar of ten items in a real widget window named "MainWindow": the window's layout builds
// it through the bar's rebuild request, with labels measured in the window's own renderer, and
// the chevron menu lists exactly the items that did not fit.
#include <gtest/gtest.h>

#include "BasicToolBarManager.h"
#include "ToolBarTestSupport.h"
#include <fstream>
#include <sstream>

#include "StyleSheet.h"
#include "platform/utf16.h"

namespace {

// The id "TestBar" links this placeholder to the bar registered under the same name. Its row is
// 300 pixels wide, the size the tests later report in BasicToolBar.OnSize.
constexpr char16_t kMainLayout[] =
    u"<widgets><XmlWidget factory-id='MainLayout' weight='1,1'>"
    u"<widget id='bar-row' box-orient='horizontal' size='300,24'>"
    u"<widget type='XmlWidget' id='TestBar' weight='1,1'/></widget>"
    u"</XmlWidget></widgets>";

// The entry with a menu and the checked toggle come last, at positions 8 and 9, so that they end
// up in the chevron menu when the row is too narrow.
constexpr char16_t kTenItems[] =
    u"<bar><button text='Item 0'/><button text='Item 1'/><button text='Item 2'/><button text='Item 3'/>"
    u"<button text='Item 4'/><button text='Item 5'/><button text='Item 6'/><button text='Item 7'/>"
    u"<button text='Sub' menu-id='sub-menu'/><togglebutton text='Toggle' check='true' mouse-up='T.Toggle'/></bar>";

// Reads the bytes unchanged and converts them from UTF-8. A file that cannot be opened gives an
// empty string and no error here, so a wrong path shows up later, in the checks that use the text.
std::u16string SkinFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return tw::Utf8ToUtf16(text.str());
}
std::u16string SkinWidgets() { return SkinFile(TOOLBAR_SKIN_WIDGETS); }

// Brings a new main window to a finished layout. The bars must be registered before this call, as
// the layout builds them while messages are pumped.
void LayOutMainWindow(ToolBarServices& services, XmlWidgetWindow* window) {
  // The main window lays itself out once the client has initialised.
  auto initialized = YziStringDictionary::Create();
  initialized->SetValue(u"timing", u"after");
  services.events->FireEventNow(u"Client.Initialize", initialized.Get(), nullptr);
  ShowWindow(window->Window(), SW_SHOW);
  window->RequestLayout(u"");
  // A failed assertion returns from this helper alone, so the calling test carries on with its own
  // waits and checks.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return window->PendingLayout().empty(); }));
}

TEST(ToolBarInWindowTest, ItemsAreBuiltFromTheSkinsTemplates) {
  ToolBarServices services;
  services.AddDefinitions(kMainLayout);
  services.AddDefinitions(SkinWidgets().c_str());
  ComPtr<toolbar::BasicToolBarManager> manager = toolbar::BasicToolBarManager::Create();
  // Registered before the window exists, so the bar is already known when the layout first asks
  // for it.
  ASSERT_EQ(manager->RegisterToolBar(u"TestBar",
                                     services.Parse(u"<bar><button text='Go' mouse-up='T.Go'/><combo text='Pick'/>"
                                                    u"<togglebutton text='On' check='true'/></bar>").Get()),
            S_OK);
  ComPtr<YzIWidget> widget = services.CreateWindow(u"MainWindow", u"MainLayout");
  XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
  ASSERT_TRUE(window);
  LayOutMainWindow(services, window);
  ComPtr<YzIXmlElement> button, combo, toggle;
  // Items are built after the first layout has settled, so the wait is for the last of the three
  // to appear and for no layout to be pending.
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    return window->PendingLayout().empty() &&
           SUCCEEDED(window->Layout()->FindElementById(u"TestBar-item-2", toggle.Put())) && toggle;
  }));
  window->Layout()->FindElementById(u"TestBar-item-0", button.Put());
  window->Layout()->FindElementById(u"TestBar-item-1", combo.Put());
  // The template puts a single box inside the item, and the box holds two children with the label
  // second; the lookups below depend on that shape.
  ASSERT_EQ(CountChildrenOf(button.Get()), 1);
  ComPtr<YzIXmlElement> box, label;
  button->GetChild(0, box.Put());
  ASSERT_EQ(CountChildrenOf(box.Get()), 2);
  box->GetChild(1, label.Put());
  LPCWSTR text = nullptr;
  label->GetText(273, &text, u"");
  EXPECT_EQ(std::u16string(text ? text : u""), u"Go");
  LPCWSTR command = nullptr;
  // The item says mouse-up, while the template's box carries the same command as onMouseUp.
  box->GetTextByName(u"onMouseUp", &command, u"");
  EXPECT_EQ(std::u16string(command ? command : u""), u"T.Go") << "the item's command reaches the template";
  EXPECT_EQ(CountChildrenOf(combo.Get()), 2);
  RECT pressed{};
  // Reads the value set on the element itself, leaving out what a class would supply. With frames
  // 26 pixels wide, a left edge of 52 is the third one, chosen because the item is checked.
  toggle->GetOwnRectByName(u"src-rect", &pressed, 0, 0, 0, 0);
  EXPECT_EQ(pressed.left, 52) << "the item's own frame wins over the template's";
  DestroyWindow(window->Window());
  tw::testing::PumpMessages();
}

// The frame of the button picture an element shows: at rest, under the pointer and pressed, as the
// skin's classes give it (the templates leave the frame to the class).
std::u16string FramesOf(YzIXmlElement* element) {
  std::u16string frames;
  // State 0 stands for no state at all. The others are switched on one at a time and off again, so
  // each frame is read alone and the element ends as it began.
  for (INT state : {0, 2, 3}) {
    if (state) element->SetBool(state, true);
    RECT r{};
    // The -1 defaults make a missing frame visible in the result, as no real frame starts there.
    element->GetRectByName(u"src-rect", &r, -1, -1, -1, -1);
    if (state) element->SetBool(state, false);
    // Every entry ends with a space, the last one too, so expected strings need it as well.
    frames += tw::Utf8ToUtf16(std::to_string(r.left) + "-" + std::to_string(r.right) + " ");
  }
  return frames;
}

TEST(ToolBarInWindowTest, ButtonsChevronAndCloseButtonLightUpUnderThePointerAndWhenPressed) {
  ToolBarServices services;
  services.AddDefinitions(kMainLayout);
  services.AddDefinitions(SkinWidgets().c_str());
  // The frames come from the style classes, so without this sheet FramesOf would find none to
  // report.
  ASSERT_EQ(LoadStyleSheet(services.xml.Get(), u"styles.json", SkinFile(TOOLBAR_SKIN_STYLES).c_str()), S_OK);
  ComPtr<toolbar::BasicToolBarManager> manager = toolbar::BasicToolBarManager::Create();
  ASSERT_EQ(manager->RegisterToolBar(u"TestBar", services.Parse(kTenItems).Get()), S_OK);
  ComPtr<YzIWidget> widget = services.CreateWindow(u"MainWindow", u"MainLayout");
  XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
  ASSERT_TRUE(window);
  LayOutMainWindow(services, window);
  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"id", u"TestBar");
  parameters->SetValue(u"size", u"300,24");
  // Reports the bar's size by hand, which makes the manager fit the ten items to 300 pixels and
  // add the chevron.
  services.events->FireEventNow(u"BasicToolBar.OnSize", parameters.Get(), nullptr);
  ComPtr<YzIXmlElement> button, chevron;
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    return window->PendingLayout().empty() &&
           SUCCEEDED(window->Layout()->FindElementById(u"TestBar-chevron-button", chevron.Put())) && chevron;
  }));
  ASSERT_EQ(window->Layout()->FindElementById(u"TestBar-item-0", button.Put()), S_OK);
  // Three frames of 26 pixels side by side: at rest from 0, under the pointer from 26, pressed
  // from 52.
  EXPECT_EQ(FramesOf(button.Get()), u"0-26 26-52 52-78 ");
  EXPECT_EQ(FramesOf(chevron.Get()), u"0-26 26-52 52-78 ");
  LPCWSTR picture = nullptr;
  ComPtr<YzIXmlElement> icon;
  ASSERT_EQ(chevron->GetChild(0, icon.Put()), S_OK);
  icon->GetTextByName(u"src-id", &picture, u"");
  EXPECT_EQ(std::u16string(picture ? picture : u""), u"skin://widget/common/chevron.png");
  DestroyWindow(window->Window());
  tw::testing::PumpMessages();
}

TEST(ToolBarInWindowTest, TenItemsBuildIntoTheMainWindowWithTheRestInTheChevronMenu) {
  ToolBarServices services;
  services.AddDefinitions(kMainLayout);
  // Stored under the id that the "Sub" button names in its menu-id, so the chevron menu can take
  // over its entries.
  services.popupPlugin->SetMenuSource(u"sub-menu", services.Parse(u"<menu><item name='One'/></menu>").Get());
  ComPtr<toolbar::BasicToolBarManager> manager = toolbar::BasicToolBarManager::Create();
  ASSERT_EQ(manager->RegisterToolBar(u"TestBar", services.Parse(kTenItems).Get()), S_OK);

  ComPtr<YzIWidget> widget = services.CreateWindow(u"MainWindow", u"MainLayout");
  XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
  ASSERT_TRUE(window);
  // The main window lays itself out once the client has initialised.
  auto initialized = YziStringDictionary::Create();
  initialized->SetValue(u"timing", u"after");
  services.events->FireEventNow(u"Client.Initialize", initialized.Get(), nullptr);
  ShowWindow(window->Window(), SW_SHOW);
  window->RequestLayout(u"");
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return window->PendingLayout().empty(); }));

  auto parameters = YziStringDictionary::Create();
  parameters->SetValue(u"id", u"TestBar");
  parameters->SetValue(u"size", u"300,24");
  services.events->FireEventNow(u"BasicToolBar.OnSize", parameters.Get(), nullptr);
  ComPtr<YzIXmlElement> bar;
  ASSERT_TRUE(tw::testing::PumpUntil([&] {
    ComPtr<YzIXmlElement> chevron;
    return window->PendingLayout().empty() &&
           SUCCEEDED(window->Layout()->FindElementById(u"TestBar-chevron-button", chevron.Put())) && chevron;
  }));
  ASSERT_EQ(window->Layout()->FindElementById(u"TestBar", bar.Put()), S_OK);

  const std::vector<std::u16string> ids = ChildIds(bar.Get());
  ASSERT_GE(ids.size(), 3u);
  // The last two children are the chevron's space and its button; the rest are items. How many fit
  // depends on the real font, so the test fixes just the limits: at least one shown and at least
  // one hidden.
  const int shown = int(ids.size()) - 2;
  ASSERT_GE(shown, 1);
  ASSERT_LT(shown, 10);
  for (int i = 0; i < shown; ++i)
    EXPECT_EQ(ids[std::size_t(i)], tw::Utf8ToUtf16("TestBar-item-" + std::to_string(i)));
  EXPECT_EQ(ids[std::size_t(shown)], u"TestBar-chevron-space");
  EXPECT_EQ(ids[std::size_t(shown) + 1], u"TestBar-chevron-button");

  parameters = YziStringDictionary::Create();
  parameters->SetValue(u"id", u"TestBar-chevron-menu-popup");
  parameters->SetValue(u"timing", u"before");
  // Announcing the menu with the timing "before" is the moment its content is made, so the source
  // is fetched only after this event.
  services.events->FireEventNow(u"XmlWidgetPopup.ShowMenu", parameters.Get(), nullptr);
  UnknownPtr source;
  ASSERT_EQ(services.popupPlugin->GetMenuSource(u"TestBar-chevron-menu-popup", source.Put()), S_OK);
  ComPtr<YzIXmlElement> menu = RootOf(source.As<YzIXmlDocument>().Get());
  std::vector<std::u16string> expected;
  // The numbers go on from the bar: with four items shown, the menu would hold the entries 4 to 9.
  for (int i = shown; i < 10; ++i) expected.push_back(tw::Utf8ToUtf16("TestBar-chevron-menu-popup-" + std::to_string(i)));
  EXPECT_EQ(ChildIds(menu.Get()), expected);
  ComPtr<YzIXmlElement> toggle, folder, copied;
  // Entries 8 and 9 are looked up directly, which needs a bar that shows no more than eight items.
  // The toggle's check='true' turns into bold in the menu.
  source.As<YzIXmlDocument>()->FindElementById(u"TestBar-chevron-menu-popup-9", toggle.Put());
  EXPECT_EQ(Attr(toggle.Get(), u"bold"), u"true");
  source.As<YzIXmlDocument>()->FindElementById(u"TestBar-chevron-menu-popup-8", folder.Put());
  // A button with a menu becomes a folder, and the entries of its own menu are copied in as
  // children.
  EXPECT_EQ(Tag(folder.Get()), u"folder");
  ASSERT_EQ(CountChildrenOf(folder.Get()), 1);
  folder->GetChild(0, copied.Put());
  EXPECT_EQ(Attr(copied.Get(), u"name"), u"One");

  // Destroyed and pumped while the manager and the services still exist, so messages left in the
  // queue find them alive.
  DestroyWindow(window->Window());
  tw::testing::PumpMessages();
}

}  // namespace
