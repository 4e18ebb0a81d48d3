#include "WidgetTestSupport.h"

namespace {

// Installs a style table of the test's own while it runs.
class WidgetStyles : public ::testing::Test {
 protected:
  void SetUp() override { SetStyleLookup(&styles); }
  void TearDown() override { SetStyleLookup(nullptr); }
  void Register(const char16_t* selector,
                std::vector<std::pair<std::u16string, std::u16string>> attributes) {
    ASSERT_EQ(styles.Register(selector, attributes), S_OK);
  }
  StyleTable styles;
};

TEST_F(WidgetStyles, StateEntriesAnswerWhileTheirStateReadsTrue) {
  Register(u"btn", {{u"src-rect", u"0,0,10,10"}});
  Register(u"btn:hover", {{u"src-rect", u"10,0,20,10"}});
  auto doc = ParsedDocument(u"<b class='btn'/>");
  XmlElement* e = doc->Root();
  const int srcRect = Code(u"src-rect");
  EXPECT_EQ(Resolved(e, srcRect), u"0,0,10,10");
  e->SetBool(attr::kHover, true);
  EXPECT_EQ(Resolved(e, srcRect), u"10,0,20,10");
  e->RemoveAttribute(attr::kHover);
  e->SetBool(attr::kPress, true);  // no ":press" entry holds it: the plain entry answers
  EXPECT_EQ(Resolved(e, srcRect), u"0,0,10,10");
  e->RemoveAttribute(attr::kPress);
  e->SetText(attr::kHold, u"trueish");
  EXPECT_EQ(Resolved(e, srcRect), u"0,0,10,10");
  e->SetBool(attr::kHover, true);  // with both, the hover entry still answers what press lacks
  EXPECT_EQ(Resolved(e, srcRect), u"10,0,20,10");
  // Own reads never see styles, and styles never supply the class.
  EXPECT_EQ(Own(e, srcRect), u"<absent>");
}

TEST_F(WidgetStyles, ValueGivenOnlyForAStateShowsAfterBeingReadAbsent) {
  Register(u"tab:hover", {{u"text-color", u"0xFF0000"}});
  Register(u"tab:press", {{u"tooltip", u"pressed"}});
  auto doc = ParsedDocument(u"<r pseudo-class-relay='true'><t class='tab'/></r>");
  XmlElement* root = doc->Root();
  XmlElement* tab = At(doc.Get(), {0});
  const int color = Code(u"text-color"), tooltip = Code(u"tooltip");
  EXPECT_EQ(Resolved(tab, color), u"<absent>");
  EXPECT_EQ(Resolved(tab, tooltip), u"<absent>");
  tab->SetBool(attr::kHover, true);
  EXPECT_EQ(Resolved(tab, color), u"0xFF0000");
  tab->RemoveAttribute(attr::kHover);
  EXPECT_EQ(Resolved(tab, color), u"<absent>");
  root->SetBool(attr::kPress, true);  // relayed to the child
  EXPECT_EQ(Resolved(tab, tooltip), u"pressed");
}

TEST_F(WidgetStyles, SrcIdVariantTemplatesFollowHoverAndPress) {
  auto doc = ParsedDocument(
      u"<r use-variable='true' normal='n.png' hot='h.png' down='d.png'>"
      u"<i src-id_ow='{$normal}' src-id@hover_ow='{$hot}' src-id@press_ow='{$down}'/></r>");
  XmlElement* icon = At(doc.Get(), {0});
  EXPECT_EQ(Resolved(icon, attr::kSrcId), u"n.png");
  icon->SetBool(attr::kFocus, true);
  EXPECT_EQ(Resolved(icon, attr::kSrcId), u"h.png");
  icon->SetBool(attr::kHold, true);
  EXPECT_EQ(Resolved(icon, attr::kSrcId), u"d.png");
  doc->Root()->SetTextByName(u"down", u"d2.png");
  EXPECT_EQ(Resolved(icon, attr::kSrcId), u"d2.png");

  // An image given only for hover shows on hover although "src-id" was read as absent.
  auto only = ParsedDocument(u"<r use-variable='true' hot='h.png'><i src-id@hover_ow='{$hot}'/></r>");
  XmlElement* hoverOnly = At(only.Get(), {0});
  EXPECT_EQ(Resolved(hoverOnly, attr::kSrcId), u"<absent>");
  hoverOnly->SetBool(attr::kHover, true);
  EXPECT_EQ(Resolved(hoverOnly, attr::kSrcId), u"h.png");
  hoverOnly->SetBool(attr::kHover, false);
  EXPECT_EQ(Resolved(hoverOnly, attr::kSrcId), u"<absent>");
}

TEST_F(WidgetStyles, TemplatesFollowTheirHolderVariables) {
  auto doc = ParsedDocument(
      u"<r use-variable='true' name='Page'><mid><t text_ow='{$name}' "
      u"tooltip_ow='Open {$J:name} {now'/></mid></r>");
  XmlElement* holder = doc->Root();
  XmlElement* t = At(doc.Get(), {0, 0});
  EXPECT_EQ(Resolved(t, attr::kText), u"Page");
  EXPECT_EQ(Own(t, attr::kText), u"<absent>");
  holder->SetTextByName(u"name", u"Ne\"xt");
  EXPECT_EQ(Resolved(t, attr::kText), u"Ne\"xt");
  EXPECT_EQ(Resolved(t, Code(u"tooltip")), u"Open Ne\\u0022xt {now");
  // Every control character is escaped, so the text stays one valid JSON string.
  holder->SetTextByName(u"name", u"a\x01\x19\x1a\x1f\\'b");
  EXPECT_EQ(Resolved(t, Code(u"tooltip")), u"Open a\\u0001\\u0019\\u001a\\u001f\\u005c\\u0027b {now");
  // A lone placeholder takes the holder's value with its typed forms.
  holder->SetSize(attr::kSize, 3, 4);
  t->SetTextByName(u"size_ow", u"{$size}");
  SIZE s{};
  EXPECT_EQ(t->GetSize(attr::kSize, &s, 0, 0), S_OK);
  EXPECT_EQ(s.cx, 3);
  EXPECT_EQ(s.cy, 4);
}

TEST_F(WidgetStyles, AChangeReachesEachTemplateOnceWhateverTheNumberOfPaths) {
  // Holders nested 16 deep whose two templates each use both variables of the holder above:
  // there are 2^15 paths from the top to the bottom, but only 32 templates to resolve again.
  std::u16string text = u"<e use-variable='true' a='' b=''>";
  constexpr int kLevels = 16;
  for (int i = 0; i < kLevels; ++i) text += u"<e use-variable='true' a_ow='{$a}{$b}' b_ow='{$b}{$a}'>";
  text += u"<t text_ow='[{$a}]'/>";
  for (int i = 0; i <= kLevels; ++i) text += u"</e>";
  auto doc = ParsedDocument(text.c_str());
  XmlElement* t = doc->Root();
  while (!t->Children().empty()) t = t->Children().front();
  EXPECT_EQ(Resolved(t, attr::kText), u"[]");

  const uint64_t before = XmlElement::ResolvedReadCount();
  doc->Root()->SetTextByName(u"a", u"");
  EXPECT_LT(XmlElement::ResolvedReadCount() - before, 1000u);
  EXPECT_EQ(Resolved(t, attr::kText), u"[]");
  // The new value reaches the bottom.
  doc->Root()->Children().front()->SetTextByName(u"b_ow", u"{$a}");
  doc->Root()->Children().front()->SetTextByName(u"a_ow", u"{$b}");
  doc->Root()->SetTextByName(u"b", u"z");
  EXPECT_EQ(Resolved(t, attr::kText).size(), (1u << (kLevels - 2)) + 2);
}

TEST_F(WidgetStyles, FailedTemplatesFallBackToLiteralThenStyle) {
  Register(u"lbl", {{u"text", u"from style"}});
  auto doc = ParsedDocument(
      u"<r use-variable='true'><a class='lbl' text='literal' text_ow='{$missing}'/>"
      u"<b class='lbl' text_ow='{$missing}{$alsomissing}'/><c text_ow='{$unclosed'/>"
      u"<d text_ow='plain'/></r>");
  EXPECT_EQ(Resolved(At(doc.Get(), {0}), attr::kText), u"literal");
  EXPECT_EQ(Resolved(At(doc.Get(), {1}), attr::kText), u"from style");
  EXPECT_EQ(Resolved(At(doc.Get(), {2}), attr::kText), u"<absent>");
  EXPECT_EQ(Resolved(At(doc.Get(), {3}), attr::kText), u"plain");
  // A variable that appears later reaches a template that failed before.
  XmlElement* b = At(doc.Get(), {1});
  doc->Root()->SetTextByName(u"missing", u"found");
  EXPECT_EQ(Resolved(b, attr::kText), u"found");
}

TEST_F(WidgetStyles, TemplatedIdAndLayoutSlotsResolveIntoTheirSlots) {
  auto doc = ParsedDocument(
      u"<r use-variable='true' name='tab1' show='false'><a id_ow='btn-{$name}' "
      u"visible_ow='{$show}'/></r>");
  XmlElement* a = At(doc.Get(), {0});
  YzIXmlElement* found = nullptr;
  ASSERT_EQ(doc->FindElementById(u"btn-tab1", &found), S_OK);
  EXPECT_EQ(found, static_cast<YzIXmlElement*>(a));
  found->Release();
  bool visible = true;
  EXPECT_EQ(a->GetBool(attr::kVisible, &visible, true), S_OK);
  EXPECT_FALSE(visible);
  doc->Root()->SetTextByName(u"show", u"true");
  EXPECT_EQ(a->GetBool(attr::kVisible, &visible, false), S_OK);
  EXPECT_TRUE(visible);
  // What a template supplied is not written back as a literal.
  EXPECT_EQ(Narrow(doc->SerializeText()).find("visible=\"true\""), std::string::npos);

  // A literal stored after the template outlives the template's removal; the template's own
  // result does not.
  a->SetBool(attr::kVisible, false);
  a->RemoveAttributeByName(u"visible_ow");
  EXPECT_EQ(Own(a, attr::kVisible), u"false");
  a->SetTextByName(u"visible_ow", u"{$show}");
  EXPECT_EQ(Resolved(a, attr::kVisible), u"true");
  a->RemoveAttributeByName(u"visible_ow");
  EXPECT_EQ(Own(a, attr::kVisible), u"<absent>");
}

TEST_F(WidgetStyles, LiteralStoredAfterAnAbsentReadIsSeen) {
  auto doc = ParsedDocument(u"<r/>");
  XmlElement* e = doc->Root();
  bool visible = false;
  EXPECT_EQ(e->GetBool(attr::kVisible, &visible, true), S_FALSE);
  e->SetBool(attr::kVisible, false);
  EXPECT_EQ(e->GetBool(attr::kVisible, &visible, true), S_OK);
  EXPECT_FALSE(visible);
  EXPECT_EQ(Resolved(e, attr::kText), u"<absent>");
  e->SetText(attr::kText, u"now");
  EXPECT_EQ(Resolved(e, attr::kText), u"now");
}

TEST_F(WidgetStyles, ClassChangeLooksStylesUpAgain) {
  Register(u"one", {{u"tooltip", u"1"}});
  Register(u"two", {{u"tooltip", u"2"}});
  auto doc = ParsedDocument(u"<e class='one'/>");
  XmlElement* e = doc->Root();
  const int tooltip = Code(u"tooltip");
  EXPECT_EQ(Resolved(e, tooltip), u"1");
  e->SetText(attr::kClass, u"two");
  EXPECT_EQ(Resolved(e, tooltip), u"2");
  // A removed entry stays with the elements that looked it up.
  ASSERT_EQ(styles.Remove(u"two"), S_OK);
  EXPECT_EQ(Resolved(e, tooltip), u"2");
  EXPECT_EQ(styles.Remove(u"two"), E_INVALIDARG);
  e->RemoveAttribute(attr::kClass);
  EXPECT_EQ(Resolved(e, tooltip), u"<absent>");
}

TEST_F(WidgetStyles, StyleTableRegistersOnceAndReportsItsTexts) {
  Register(u"s", {{u"size", u"1,2"}, {u"style-test-new-name", u"v"}});
  EXPECT_EQ(styles.Register(u"s", {{u"size", u"9,9"}}), E_INVALIDARG);
  std::vector<std::pair<std::u16string, std::u16string>> out;
  ASSERT_EQ(styles.Get(u"s", out), S_OK);
  EXPECT_EQ(out, (std::vector<std::pair<std::u16string, std::u16string>>{
                     {u"size", u"1,2"}, {u"style-test-new-name", u"v"}}));
  EXPECT_EQ(styles.Get(u"absent", out), E_INVALIDARG);
}

TEST_F(WidgetStyles, RemovedDependentsAndHoldersLeaveNothingBehind) {
  auto doc = ParsedDocument(
      u"<r use-variable='true' name='a'><x text_ow='{$name}'/>"
      u"<h use-variable='true' name='b'><y text_ow='{$name}'/></h></r>");
  XmlElement* x = At(doc.Get(), {0});
  XmlElement* h = At(doc.Get(), {1});
  EXPECT_EQ(Resolved(x, attr::kText), u"a");
  EXPECT_EQ(Resolved(At(doc.Get(), {1, 0}), attr::kText), u"b");
  ComPtr<YzIXmlElement> heldHolder(h);
  EXPECT_EQ(doc->RemoveElement(x), S_OK);   // x is freed here
  EXPECT_EQ(doc->RemoveElement(h), S_OK);   // y is freed, h is still held
  doc->Root()->SetTextByName(u"name", u"changed");  // must not reach the freed x
  heldHolder->SetTextByName(u"name", u"changed");   // must not reach the freed y
  bool removed = XmlElement::FromInterface(heldHolder.Get())->IsRemoved();
  EXPECT_TRUE(removed);
}

}  // namespace
