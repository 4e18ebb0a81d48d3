#include "XmlWidgetManager.h"

#include "WidgetTestSupport.h"
#include "WidgetWindowTestSupport.h"
#include "core_library/WindowHelpers.h"
#include "platform/testing/ScriptedBoxes.h"

namespace {

class XmlWidgetManagerTest : public ::testing::Test {
 protected:
  std::u16string StyleText(const char16_t* selector, const char16_t* property) {
    ComPtr<YzIStringDictionary> style;
    if (FAILED(services_.manager->GetStyle(selector, style.Put())) || !style) return u"<no style>";
    ComPtr<YzIString> value;
    if (style->GetValue(property, value.Put()) != S_OK) return u"<absent>";
    return GetStdStringFromInterface(value.Get(), u"");
  }
  ComPtr<YzIXmlDocument> Definition(const char16_t* id) {
    ComPtr<YzIXmlDocument> document;
    services_.manager->GetDefinition(id, document.Put());
    return document;
  }
  WidgetWindowServices services_;
};

TEST_F(XmlWidgetManagerTest, RegistersItsFactoriesAndTheHiddenWindowAndAnswersAsAPlugin) {
  for (const char16_t* factory : {u"XmlWidget", u"XmlWidgetWindow"}) {
    UnknownPtr found;
    ASSERT_EQ(services_.widgets->Find2(factory, found.Put()), S_OK) << Narrow(factory);
    EXPECT_TRUE(found.As<YzIWidgetFactory>());
  }
  UnknownPtr hidden;
  ASSERT_EQ(services_.widgets->Find(u"HiddenWindow", hidden.Put()), S_OK);
  ComPtr<YzIWindow> window = hidden.As<YzIWindow>();
  ASSERT_TRUE(window);
  EXPECT_TRUE(hidden.As<YzIWidget>());
  const HWND handle = GetHwndFromWindow(window.Get());
  EXPECT_FALSE(IsWindowVisible(handle));
  EXPECT_FALSE(IsWindowEnabled(handle));

  ComPtr<YzIPlugin> plugin = services_.manager.As<YzIPlugin>();
  ComPtr<YzIString> text;
  ASSERT_EQ(plugin->GetGUID(text.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(text.Get(), u""), u"{5BE21CE8-FAEB-4735-BEAE-A61964491EB1}");
  ASSERT_EQ(plugin->GetVersion(text.Put()), S_OK);
  EXPECT_EQ(GetStdStringFromInterface(text.Get(), u""), u"3.0.0");
  EXPECT_EQ(plugin->GetGUID(nullptr), E_POINTER);
  EXPECT_TRUE(services_.manager.As<YzIXmlWidgetManager>());
  UnknownPtr identity;
  EXPECT_EQ(plugin->QueryInterface(kXmlWidgetManagerIdentity, identity.PutVoid()), S_OK);
  EXPECT_EQ(plugin->QueryInterface(__uuidof(YzIWindow), identity.PutVoid()), E_NOINTERFACE);
}

TEST_F(XmlWidgetManagerTest, StoresEachXmlWidgetUnderItsFactoryIdAndTheLaterOneWins) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='Button' id='b' size='10,10'><a id='a1'/><b/></XmlWidget>"
      u"<Other factory-id='Skipped'/><XmlWidget id='no-factory'/><XmlWidget factory-id=''/>"
      u"<XmlWidget factory-id='Twice' size='1,1'/><XmlWidget factory-id='Twice' size='2,2'/></widgets>");
  ComPtr<YzIXmlDocument> button = Definition(u"Button");
  ASSERT_TRUE(button);
  ComPtr<YzIXmlElement> root;
  button->GetRoot(root.Put());
  XmlElement* r = XmlElement::FromInterface(root.Get());
  EXPECT_EQ(Own(r, 0), u"widget");
  EXPECT_EQ(Own(r, 35), u"Button");
  EXPECT_EQ(Own(r, 32), u"b");
  EXPECT_EQ(Own(r, Code(u"size")), u"10,10");
  EXPECT_EQ(r->Children().size(), 2u);
  EXPECT_FALSE(Definition(u"Skipped"));
  EXPECT_FALSE(Definition(u""));
  ComPtr<YzIXmlDocument> twice = Definition(u"Twice");
  ASSERT_TRUE(twice);
  twice->GetRoot(root.Put());
  EXPECT_EQ(Own(XmlElement::FromInterface(root.Get()), Code(u"size")), u"2,2");
  UnknownPtr factory;
  EXPECT_EQ(services_.widgets->Find2(u"Button", factory.Put()), S_OK);
  EXPECT_NE(services_.widgets->Find2(u"Skipped", factory.Put()), S_OK);

  // A file without definitions changes nothing.
  services_.AddDefinitions(u"<widgets><Other/></widgets>");
  EXPECT_TRUE(Definition(u"Button"));
  EXPECT_EQ(services_.manager->AddDefinitions(nullptr, button.Get()), E_INVALIDARG);
  EXPECT_EQ(services_.manager->AddDefinitions(u"x", nullptr), E_INVALIDARG);
  ComPtr<YzIXmlDocument> out;
  EXPECT_EQ(services_.manager->GetDefinition(u"Missing", out.Put()), E_INVALIDARG);
  EXPECT_EQ(services_.manager->GetDefinition(u"Button", nullptr), E_POINTER);
  EXPECT_EQ(services_.manager->RemoveDefinition(u"Button"), S_OK);
  EXPECT_EQ(services_.manager->RemoveDefinition(u"Button"), E_INVALIDARG);
}

TEST_F(XmlWidgetManagerTest, DefinitionWidgetCompletesAnElementKeepingItsOwnAttributes) {
  services_.AddDefinitions(
      u"<widgets><XmlWidget factory-id='Button' id='def' size='10,10' text='default' method='drawframe'>"
      u"<icon id='i'/><label id='l'/></XmlWidget></widgets>");
  UnknownPtr found;
  ASSERT_EQ(services_.widgets->Find2(u"Button", found.Put()), S_OK);
  ComPtr<YzIWidgetFactory> factory = found.As<YzIWidgetFactory>();
  ComPtr<YzIWidget> widget;
  EXPECT_EQ(factory->CreateWidget(u"", u"Unknown", widget.Put()), S_OK);
  EXPECT_FALSE(widget);
  EXPECT_EQ(factory->CreateWidget(nullptr, u"Button", widget.Put()), E_INVALIDARG);
  EXPECT_EQ(factory->CreateWidget(u"", u"Button", nullptr), E_POINTER);
  ASSERT_EQ(factory->CreateWidget(u"", u"Button", widget.Put()), S_OK);
  ASSERT_TRUE(widget);

  auto doc = ParsedDocument(u"<layout><widget id='mine' text='own' factory-id='Button'><old/></widget></layout>");
  XmlElement* element = At(doc.Get(), {0});
  element->SetBool(2, true);
  ASSERT_EQ(widget->BuildElement(element, 0), S_OK);
  EXPECT_EQ(Own(element, 32), u"mine");    // never the definition's id
  EXPECT_EQ(Own(element, Code(u"text")), u"own");
  EXPECT_EQ(Own(element, Code(u"size")), u"10,10");
  EXPECT_EQ(Own(element, 0), u"widget");
  ASSERT_EQ(element->Children().size(), 2u);
  EXPECT_EQ(Own(element->Children()[0], 32), u"i");
  EXPECT_EQ(Own(element->Children()[1], 32), u"l");
  EXPECT_EQ(widget->BuildElement(nullptr, 0), E_INVALIDARG);
  ComPtr<YzIXmlDocument> none;
  EXPECT_EQ(widget->GetElement(none.Put()), E_NOTIMPL);
  EXPECT_EQ(widget->GetElement(nullptr), E_POINTER);
}

TEST_F(XmlWidgetManagerTest, StyleSheetsDefineCommaListsOfSelectorsAndMergeProperties) {
  ASSERT_EQ(services_.manager->LoadStyles(u"a.json",
                                          u"{\"one, two\": {\"text-color\": \"FF112233\", \"nested\": {\"x\": 1}},"
                                          u" \"three,,four\": {\"size\": \"1,1\"}}"),
            S_OK);
  for (const char16_t* selector : {u"one", u"two"}) {
    EXPECT_EQ(StyleText(selector, u"text-color"), u"FF112233");
    EXPECT_EQ(StyleText(selector, u"nested"), u"<absent>");  // objects are not properties
  }
  EXPECT_EQ(StyleText(u"three", u"size"), u"1,1");
  EXPECT_EQ(StyleText(u"four", u"size"), u"1,1");
  EXPECT_EQ(StyleText(u"", u"size"), u"<no style>");

  ASSERT_EQ(services_.manager->LoadStyles(u"b.json", u"{\"one\": {\"background-color\": \"FF000000\"}}"), S_OK);
  ASSERT_EQ(services_.manager->LoadStyles(u"c.json", u"{\"one\": {\"text-color\": \"FFFFFFFF\"}}"), S_OK);
  EXPECT_EQ(StyleText(u"one", u"text-color"), u"FFFFFFFF");
  EXPECT_EQ(StyleText(u"one", u"background-color"), u"FF000000");

  EXPECT_EQ(services_.manager->RemoveStyle(u"two"), S_OK);
  EXPECT_EQ(StyleText(u"two", u"text-color"), u"<no style>");
  EXPECT_EQ(services_.manager->LoadStyles(nullptr, u"{}"), E_INVALIDARG);
  EXPECT_EQ(services_.manager->GetStyle(u"one", nullptr), E_POINTER);
}

TEST_F(XmlWidgetManagerTest, SyntaxErrorShowsTheJsonBoxWithItsLineAndChangesNoStyle) {
  ASSERT_EQ(services_.manager->LoadStyles(u"a.json", u"{\"one\": {\"size\": \"1,1\"}}"), S_OK);
  tw::testing::ScriptedBoxes boxes;
  EXPECT_EQ(services_.manager->LoadStyles(u"skin/styles.json", u"{\n\"one\": {\"size\": \"2,2\"},\n\"two\": }"),
            E_INVALIDARG);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, u"JSON parse error!");
  EXPECT_EQ(boxes.shown()[0].text.rfind(u"ID: skin/styles.json\r\nLine: 3\r\nMessage: ", 0), 0u)
      << Narrow(boxes.shown()[0].text);
  EXPECT_EQ(StyleText(u"one", u"size"), u"1,1");
}

TEST_F(XmlWidgetManagerTest, IsTheXmlWidgetManagerOfThePluginTable) {
  IUnknown* made = CreateXmlWidgetManager();
  ASSERT_TRUE(made);
  ComPtr<YzIXmlWidgetManager> manager;
  EXPECT_EQ(made->QueryInterface(__uuidof(YzIXmlWidgetManager), manager.PutVoid()), S_OK);
  made->Release();
}

}  // namespace
