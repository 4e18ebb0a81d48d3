// The label panel's tree-table laid out in a real widget window from the skin's definitions: its
// rows, icon buttons and scroll bar come from the skin's templates with the ids the panel uses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "LabelPanelState.h"
#include "LabelSupport.h"
#include "ToolBarTestSupport.h"
#include "platform/utf16.h"

namespace {

// The window's layout: a single panel of 240 by 100 pixels. The height matters, because the test's
// rows must overflow it for the scroll bar to show.
constexpr char16_t kLayout[] =
    u"<widgets><XmlWidget factory-id='MainLayout' weight='1,1'>"
    u"<widget type='XmlWidget' id='PanelWidget' size='240,100'/>"
    u"</XmlWidget></widgets>";

// Reads the whole skin file as UTF-8. A file that cannot be opened gives empty text and no error
// here; the test would then fail later, when it looks for elements built from the templates.
std::u16string SkinWidgets() {
  std::ifstream in(TOOLBAR_SKIN_WIDGETS, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return tw::Utf8ToUtf16(text.str());
}

// Turns a source item into a row widget: item "b" becomes "BookmarkTree-b" with the text "Row b".
// The factory-id selects the skin's template, and "b" alone gets the one with an accessory, which
// is why the test inspects that row.
int NameRow(YzIXmlElement* row, YzIXmlElement* source) {
  const std::u16string id = Attr(source, u"id");
  row->SetTextByName(u"id", (u"BookmarkTree-" + id).c_str());
  row->SetTextByName(u"@tagname", u"widget");
  row->SetTextByName(u"type", u"XmlWidget");
  row->SetTextByName(u"factory-id", id == u"b" ? u"TreeTableRowWithAccessory" : u"TreeTableRowSimpleWidget");
  row->SetTextByName(u"text", (u"Row " + id).c_str());
  return 0;
}

// The panel widget's part here: its element holds the tree-table's layout, which the window then
// completes from the skin's definitions.
class TreeHolder final : public tw::UncountedComObject<YzIWidget> {
 public:
  // Keeps a reference, so the tree must outlive the holder; the test declares the tree first.
  explicit TreeHolder(panel_labels::TreeTableWidget& tree) : tree_(tree) {}
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT) override {
    tree_.BuildLayout(element);
    // The layout has been written into the element by now, in spite of the return code.
    return E_NOTIMPL;
  }
  STDMETHODIMP GetElement(YzIXmlDocument**) override { return E_NOTIMPL; }
  STDMETHODIMP ReservedLookup(IUnknown*, IUnknown**) override { return E_NOTIMPL; }

 private:
  panel_labels::TreeTableWidget& tree_;
};

TEST(LabelTreeInWindowTest, TheSkinBuildsTheRowsAndTheScrollBarWithItsKnob) {
  ToolBarServices services;
  services.SetSetting(u"client.ClientSetting-BookmarkManagementMode", u"ombrixfs");
  services.AddDefinitions(kLayout);
  services.AddDefinitions(SkinWidgets().c_str());
  panel_labels::TreeTableWidget tree(u"BookmarkTree", u"unused", u"", u"bookmark",
                                     [](YzIXmlElement* row, YzIXmlElement* source, int, int) { return NameRow(row, source); });
  TreeHolder holder(tree);
  // Registered under the id that kLayout gives its panel, which is how the window's layout and the
  // holder meet.
  services.widgets->Register(u"PanelWidget", static_cast<YzIWidget*>(&holder));
  std::u16string text = u"<root>";
  for (const char16_t* id : {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}) text += u"<item id='" + std::u16string(id) + u"'/>";
  auto source = services.Parse((text + u"</root>").c_str());
  ASSERT_EQ(tree.SetSource(source.Get()), S_OK);
  // The same id is given to CreateWindow below, which ties the tree to the window that shows it.
  tree.SetHostWindowId(u"MainWindow");
  ComPtr<YzIWidget> widget = services.CreateWindow(u"MainWindow", u"MainLayout");
  XmlWidgetWindow* window = XmlWidgetWindow::FromUnknown(widget.Get());
  ASSERT_TRUE(window);
  ShowWindow(window->Window(), SW_SHOW);
  window->RequestLayout(u"");
  // The layout is carried out while messages are pumped, so the test waits until nothing is
  // pending.
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return window->PendingLayout().empty(); }));
  tree.Refresh(0);
  // The first pass laid the panel out before Refresh ran; this second one takes in what Refresh
  // changed in the tree.
  window->RequestLayout(u"");
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return window->PendingLayout().empty(); }));
  ComPtr<YzIXmlElement> knob, row;
  EXPECT_EQ(window->Layout()->FindElementById(u"BookmarkTree-ScrollBar-knob", knob.Put()), S_OK)
      << "the knob is named after its bar";
  ASSERT_EQ(window->Layout()->FindElementById(u"BookmarkTree-b", row.Put()), S_OK);
  EXPECT_EQ(CountChildrenOf(row.Get()), 4) << "indent, icon, text and the label mark";
  RECT rect{};
  row->GetOwnRectByName(u"rect", &rect, 0, 0, 0, 0);
  EXPECT_EQ(rect.bottom - rect.top, 20);
  // Eight rows of 20 pixels do not fit a view of 100: the bar shows.
  EXPECT_TRUE(tree.ScrollBarShown());
  // The window goes and its last messages are handled while the holder, a local object, is still
  // registered and alive.
  DestroyWindow(window->Window());
  tw::testing::PumpMessages();
  services.widgets->Unregister(u"PanelWidget");
}

}  // namespace
