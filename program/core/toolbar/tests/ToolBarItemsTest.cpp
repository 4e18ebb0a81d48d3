// The element each tool bar item becomes: template and class by kind and style, the
// non-reactive classes, disabled items, commands and menus.
#include <gtest/gtest.h>

#include "ToolBarItems.h"
#include "ToolBarTestSupport.h"
#include "platform/utf16.h"

namespace {

std::u16string RectText(YzIXmlElement* element, const char16_t* name) {
  RECT r{};
  if (!element || element->GetOwnRectByName(name, &r, 0, 0, 0, 0) != S_OK) return u"<none>";
  return tw::Utf8ToUtf16(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                         std::to_string(r.bottom));
}

class ToolBarItemsTest : public ::testing::Test {
 protected:
  // The element written for the single item of the description.
  ComPtr<YzIXmlElement> Write(const char16_t* item, toolbar::ItemLook look = {}) {
    description_ = services_.Parse((std::u16string(u"<bar>") + item + u"</bar>").c_str());
    ComPtr<YzIXmlElement> source;
    RootOf(description_.Get())->GetChild(0, source.Put());
    target_ = services_.Parse(u"<widget/>");
    ComPtr<YzIXmlElement> element = RootOf(target_.Get());
    toolbar::WriteItemElement(element.Get(), source.Get(), u"Bar-item-0", look);
    return element;
  }
  ToolBarServices services_;
  ComPtr<YzIXmlDocument> description_, target_;
};

struct StyleCase {
  const char16_t* item;
  bool reactive;
  const char16_t* factory;
  const char16_t* className;
};

TEST_F(ToolBarItemsTest, KindAndStyleChooseTemplateAndClass) {
  const StyleCase cases[] = {
      {u"<button/>", true, u"BasicToolBarButton", u"FlatButton"},
      {u"<button/>", false, u"BasicToolBarButton", u"FlatButton-nonreactive"},
      {u"<togglebutton button-style='down-arrow'/>", true, u"BasicToolBarButton", u"DropButton"},
      {u"<button button-style='down-arrow'/>", false, u"BasicToolBarButton", u"DropButton-nonreactive"},
      {u"<combo/>", true, u"BasicToolBarCombo", u"ComboButton"},
      {u"<combo/>", false, u"BasicToolBarCombo", u"ComboButton-nonreactive"},
      {u"<separator/>", true, u"<none>", u"Separator"},
      {u"<button button-style='bookmark-button'/>", true, u"BookmarkPushButton", u"<none>"},
      {u"<button button-style='bookmark-folder-text'/>", false, u"BookmarkBarFolderTextButton", u"BookmarkButton"},
      {u"<button button-style='bookmark-label-text-inactive'/>", true, u"BookmarkBarLabelTextButton-disabled",
       u"BookmarkButton"},
      {u"<button button-style='bookmark-item'/>", true, u"BasicToolBarItemButton", u"BookmarkButton"},
      {u"<button button-style='no-such-style'/>", true, u"<none>", u"<none>"},
      {u"<label/>", true, u"<none>", u"<none>"},
  };
  for (const StyleCase& c : cases) {
    ComPtr<YzIXmlElement> element = Write(c.item, {false, c.reactive, -1});
    const std::string what = tw::Utf16ToUtf8(c.item) + (c.reactive ? " reactive" : " not reactive");
    EXPECT_EQ(Tag(element.Get()), u"widget") << what;
    EXPECT_EQ(Attr(element.Get(), u"type"), u"XmlWidget") << what;
    EXPECT_EQ(Attr(element.Get(), u"id"), u"Bar-item-0") << what;
    EXPECT_EQ(Attr(element.Get(), u"factory-id"), c.factory) << what;
    EXPECT_EQ(Attr(element.Get(), u"class"), c.className) << what;
    const bool kindWithTemplate = std::u16string(c.item) != u"<label/>";
    EXPECT_EQ(Attr(element.Get(), u"capture-mouse"), kindWithTemplate ? u"true" : u"<none>") << what;
  }
}

TEST_F(ToolBarItemsTest, ButtonPaddingToggleImagesAndSeparators) {
  EXPECT_EQ(RectText(Write(u"<button/>").Get(), u"box-padding-rect"), u"5,0,5,0");
  EXPECT_EQ(RectText(Write(u"<button button-style='down-arrow'/>").Get(), u"box-padding-rect"), u"4,3,14,3");
  EXPECT_EQ(RectText(Write(u"<togglebutton check='true'/>").Get(), u"src-rect"), u"52,0,78,26");
  EXPECT_EQ(RectText(Write(u"<togglebutton check='false'/>").Get(), u"src-rect"), u"<none>");
  EXPECT_EQ(RectText(Write(u"<button check='true'/>").Get(), u"src-rect"), u"<none>");

  // A pressed bookmark toggle rests on its pressed picture.
  const char16_t toggle[] = u"<togglebutton button-style='bookmark-toggle' check='%s' src-id='n.png' "
                            u"src-id@hover='h.png' src-id@press='p.png'/>";
  std::u16string pressed(toggle), resting(toggle);
  pressed.replace(pressed.find(u"%s"), 2, u"true");
  resting.replace(resting.find(u"%s"), 2, u"false");
  ComPtr<YzIXmlElement> element = Write(pressed.c_str());
  EXPECT_EQ(Attr(element.Get(), u"src-id"), u"p.png");
  EXPECT_EQ(Attr(element.Get(), u"src-id@hover"), u"h.png");
  EXPECT_EQ(Attr(element.Get(), u"src-id@press"), u"n.png");
  element = Write(resting.c_str());
  EXPECT_EQ(Attr(element.Get(), u"src-id"), u"n.png");
  EXPECT_EQ(Attr(element.Get(), u"src-id@press"), u"p.png");

  element = Write(u"<separator tooltip='gone'/>");
  EXPECT_EQ(Attr(element.Get(), u"nctype"), u"client");
  EXPECT_EQ(Attr(element.Get(), u"tooltip"), u"<none>");
}

TEST_F(ToolBarItemsTest, LabelIconAndCapAttributes) {
  ComPtr<YzIXmlElement> element = Write(u"<button text='' tooltip='Tip'/>");
  EXPECT_EQ(Attr(element.Get(), u"text-visible"), u"false");
  EXPECT_EQ(Attr(element.Get(), u"icon-visible"), u"false");
  EXPECT_EQ(Attr(element.Get(), u"icon-src-id"), u"<none>");
  EXPECT_EQ(Attr(element.Get(), u"tooltip"), u"Tip");
  EXPECT_EQ(Attr(element.Get(), u"tooltip-time"), u"1000");
  EXPECT_EQ(Attr(element.Get(), u"pseudo-class-relay"), u"true");
  EXPECT_EQ(Attr(element.Get(), u"end-ellipsis"), u"true");
  EXPECT_EQ(Attr(element.Get(), u"text-max-size"), u"<none>");

  element = Write(u"<button text='Go' icon-src-id='go.png' text-max-size='120,16' ellipsis-visible='true'/>",
                  {true, true, 40});
  EXPECT_EQ(Attr(element.Get(), u"text-visible"), u"true");
  EXPECT_EQ(Attr(element.Get(), u"icon-visible"), u"true");
  EXPECT_EQ(Attr(element.Get(), u"icon-src-id"), u"go.png");
  EXPECT_EQ(Attr(element.Get(), u"text-glow"), u"true");
  EXPECT_EQ(Attr(element.Get(), u"end-ellipsis"), u"false");
  EXPECT_EQ(Attr(element.Get(), u"ellipsis-visible"), u"true");
  SIZE limit{};
  element->GetOwnSizeByName(u"text-max-size", &limit, 0, 0);
  EXPECT_EQ(limit.cx, 40) << "the cap replaces the item's own width";
  EXPECT_EQ(limit.cy, 16);

  element = Write(u"<button text='Go' drag-uri='http://a/' icon-src-id='go.png'/>");
  EXPECT_EQ(Attr(element.Get(), u"drag-icon-src"), u"go.png");
  EXPECT_EQ(Attr(element.Get(), u"drag-uri"), u"http://a/");
}

TEST_F(ToolBarItemsTest, DisabledItemsAreGreyAndSilent) {
  const char16_t* disabled[] = {
      u"<button enabled='false' mouse-up='A.Up' menu-id='m'/>",
      // An unset setting is not the expected "true".
      u"<button enabled-property-id='client.Test-Flag' mouse-up='A.Up' menu-id='m'/>",
  };
  for (const char16_t* item : disabled) {
    ComPtr<YzIXmlElement> element = Write(item);
    EXPECT_EQ(Attr(element.Get(), u"font-id"), u",,,D") << tw::Utf16ToUtf8(item);
    EXPECT_EQ(Attr(element.Get(), u"class"), u"FlatButton-nonreactive") << tw::Utf16ToUtf8(item);
    EXPECT_EQ(Attr(element.Get(), u"mouse-up_ow"), u"<none>") << tw::Utf16ToUtf8(item);
    EXPECT_EQ(Attr(element.Get(), u"mouse-down_ow"), u"<none>") << tw::Utf16ToUtf8(item);
  }
  services_.SetSetting(u"client.Test-Flag", u"on");
  ComPtr<YzIXmlElement> element =
      Write(u"<button enabled-property-id='client.Test-Flag' enabled-property-value='on' mouse-up='A.Up'/>");
  EXPECT_EQ(Attr(element.Get(), u"font-id"), u"<none>");
  EXPECT_EQ(Attr(element.Get(), u"mouse-up_ow"), u"A.Up");
}

TEST_F(ToolBarItemsTest, CommandsAndMenus) {
  ComPtr<YzIXmlElement> element =
      Write(u"<button mouse-down='A.Down' mouse-up='A.Up' r-mouse-up='A.RUp' mouse-enter='A.In' mouse-leave='A.Out' "
            u"menu-id='menu-a' r-menu-id='menu-r' m-menu-id='menu-m' combo-menu-id='menu-c'/>");
  EXPECT_EQ(Attr(element.Get(), u"mouse-down_ow"),
            u"XmlWidget.MenuOpen({'menu-id':'menu-a','menu-owner-id':'Bar-item-0','menu-hold-id':'Bar-item-0',"
            u"'menu-parent-id':'{$id}','menu-modal':'false','menu-toggle':'true'})");
  EXPECT_EQ(Attr(element.Get(), u"mouse-hover_ow"),
            u"XmlWidget.MenuChange({'menu-id':'menu-a','menu-owner-id':'Bar-item-0','menu-hold-id':'Bar-item-0',"
            u"'menu-parent-id':'{$id}','menu-modal':'false'})");
  EXPECT_EQ(Attr(element.Get(), u"mouse-up_ow"), u"A.Up");
  EXPECT_EQ(Attr(element.Get(), u"r-mouse-up_ow"), u"A.RUp");
  EXPECT_EQ(Attr(element.Get(), u"onMouseEnter"), u"A.In");
  EXPECT_EQ(Attr(element.Get(), u"onMouseLeave"), u"A.Out");
  EXPECT_EQ(Attr(element.Get(), u"r-mouse-down_ow"), u"XmlWidget.MenuOpen({'menu-id':'menu-r'})");
  EXPECT_EQ(Attr(element.Get(), u"m-mouse-down_ow"),
            u"XmlWidget.MenuOpen({'menu-id':'menu-m','menu-owner-id':'Bar-item-0','menu-hold-id':'Bar-item-0',"
            u"'menu-parent-id':'{$id}'})");
  EXPECT_EQ(Attr(element.Get(), u"combo-mouse-down_ow"),
            u"XmlWidget.MenuOpen({'menu-id':'menu-c','menu-owner-id':'Bar-item-0','menu-hold-id':'Bar-item-0'})");

  element = Write(u"<button mouse-down='A.Down' menu-id='menu-a' menu-modal='true' menu-eanble-mouseenter='false'/>");
  EXPECT_NE(Attr(element.Get(), u"mouse-down_ow").find(u"'menu-modal':'true'"), std::u16string::npos);
  EXPECT_EQ(Attr(element.Get(), u"mouse-hover_ow"), u"<none>");

  element = Write(u"<button mouse-down='A.Down' mouse-up='A.Up'/>", {false, false, -1});
  EXPECT_EQ(Attr(element.Get(), u"mouse-down_ow"), u"<none>") << "a bar that does not react";
  EXPECT_EQ(Attr(element.Get(), u"mouse-up_ow"), u"<none>");
}

}  // namespace
