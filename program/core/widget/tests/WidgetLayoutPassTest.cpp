/*
 * Lays out small parsed documents and compares the rectangles stored on the elements, the size
 * events fired and the values in the elements' boxes. The fixture supplies the services: text is
 * measured by a fixed formula, so no font affects the numbers, and size events are appended to a
 * list. A test may run the layout again on the same document after changing it, which shows what
 * the new run does with rectangles and boxes left by the one before.
 */
#include "WidgetLayoutPass.h"

#include "LayoutBox.h"
#include "WidgetTestSupport.h"

namespace {

// One call of the size callback. The defaulted comparison lets a whole list be checked at once, so
// order and unexpected extra events count too.
struct SizeEvent {
  std::u16string binding, id;
  int width, height;
  bool operator==(const SizeEvent&) const = default;
};

class WidgetLayout : public ::testing::Test {
 protected:
  WidgetLayout() {
    services.measureText = [this](const std::u16string&, const std::u16string& text, bool,
                                  SIZE& size) {
      size = SIZE{static_cast<LONG>(text.size()) * 7, 12};
      return true;
    };
    services.fireOnSize = [this](const std::u16string& b, const std::u16string& id, int w, int h) {
      events.push_back({b, id, w, h});
    };
  }
  // The pass object lives for one call, so a second run cannot rely on anything kept in it.
  void Run(XmlDocument* doc, int width, int height, UINT dpi = 96) {
    WidgetLayoutPass(services, dpi).Run(*doc->Root(), width, height);
  }
  static RECT RectOf(XmlElement* e) {
    // No expected rectangle has negative edges, so an element without a stored rectangle cannot
    // pass for one placed at 0,0.
    RECT r{-9, -9, -9, -9};
    e->GetOwnRect(attr::kRect, &r, -1, -1, -1, -1);
    return r;
  }
  WidgetLayoutServices services;
  std::vector<SizeEvent> events;
};

std::vector<LONG> Four(RECT r) { return {r.left, r.top, r.right, r.bottom}; }

TEST_F(WidgetLayout, WritesRectsAndReportsOnlySizeChanges) {
  auto doc = ParsedDocument(
      u"<bar box-orient='horizontal' weight='1,1'>"
      u"<a id='a' size='30,-1' weight='0,1' onSize='A.Resized'/>"
      u"<b id='b' weight='1,1' onSize='B.Resized'/>"
      u"<c id='c' size='10,10' visible='false'/></bar>");
  XmlElement* a = At(doc.Get(), {0});
  XmlElement* b = At(doc.Get(), {1});
  XmlElement* c = At(doc.Get(), {2});
  // Gives the hidden element a rectangle the layout would not produce, so that any write to it
  // shows.
  c->SetRect(attr::kRect, 1, 2, 3, 4);
  Run(doc.Get(), 200, 40);
  EXPECT_EQ(Four(RectOf(doc->Root())), (std::vector<LONG>{0, 0, 200, 40}));
  EXPECT_EQ(Four(RectOf(a)), (std::vector<LONG>{0, 0, 30, 40}));
  // a keeps its 30 pixels because its horizontal weight is 0; b takes the remaining 170 of 200.
  EXPECT_EQ(Four(RectOf(b)), (std::vector<LONG>{30, 0, 200, 40}));
  EXPECT_EQ(Four(RectOf(c)), (std::vector<LONG>{1, 2, 3, 4}));  // hidden: left as it was
  EXPECT_EQ(c->Box(), nullptr);
  EXPECT_EQ(events, (std::vector<SizeEvent>{{u"A.Resized", u"a", 30, 40}, {u"B.Resized", u"b", 170, 40}}));

  // a moves without changing size, b shrinks.
  events.clear();
  // The left padding of 5 puts a at 5 to 35 and leaves b 35 to 200, which is 165 wide.
  doc->Root()->SetText(attr::kPaddingRect, u"5,0,0,0");
  Run(doc.Get(), 200, 40);
  EXPECT_EQ(Four(RectOf(a)), (std::vector<LONG>{5, 0, 35, 40}));
  EXPECT_EQ(events, (std::vector<SizeEvent>{{u"B.Resized", u"b", 165, 40}}));
}

TEST_F(WidgetLayout, TextSizesBoxesByTextLayout) {
  // The fake measure gives 7 pixels per character, 12 high.
  auto doc = ParsedDocument(
      u"<bar weight='1,1'><fix method='drawstring' text='abcd' size='10,5'/>"
      u"<flow method='drawstring' text='abcd' text-layout='flow' weight='1,1'/>"
      u"<other method='drawstring' text='abcd' text-layout='wrap' size='3,3'/>"
      u"<capped method='drawstring' text='abcd' max-size='20,100'/></bar>");
  Run(doc.Get(), 300, 40);
  // The measured 4 * 7 = 28 by 12 replaces the given 10 by 5.
  EXPECT_EQ(Four(RectOf(At(doc.Get(), {0}))), (std::vector<LONG>{0, 0, 28, 12}));
  EXPECT_EQ(Four(RectOf(At(doc.Get(), {1}))), (std::vector<LONG>{28, 0, 56, 12}));
  // With "wrap" the text does not size the box, so 3 by 3 stands.
  EXPECT_EQ(Four(RectOf(At(doc.Get(), {2}))), (std::vector<LONG>{56, 0, 59, 3}));
  // The measured width of 28 is capped at 20; the height of 12 is under its limit of 100.
  EXPECT_EQ(Four(RectOf(At(doc.Get(), {3}))), (std::vector<LONG>{59, 0, 79, 12}));
}

TEST_F(WidgetLayout, BoxAttributesDefaultsAndDpiScaling) {
  auto doc = ParsedDocument(
      u"<r box-align='middle'><a min-size='15,15' margin-rect='1,1,1,1' size='-1,-1'/></r>");
  Run(doc.Get(), 100, 50, 144);
  LayoutBox* root = doc->Root()->Box();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->orientation, LayoutBox::kOrientNone);  // no "box-orient"
  EXPECT_EQ(root->pack, LayoutBox::kStart);              // no "box-pack" reads as "start"
  EXPECT_EQ(root->align, LayoutBox::kAlignNone);
  LayoutBox* a = At(doc.Get(), {0})->Box();
  // 144 dpi scales by 1.5: 15 gives 22.5, kept as 22, and the margin of 1 stays 1. The -1 of an
  // unset size is not scaled.
  EXPECT_FLOAT_EQ(a->minWidth, 22);
  EXPECT_FLOAT_EQ(a->sizeWidth, -1);
  EXPECT_EQ((std::vector<float>{a->margin[0], a->margin[1], a->margin[2], a->margin[3]}),
            (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(WidgetLayout, StoredAttributesReachTheBoxAtOnce) {
  StyleTable styles;
  ASSERT_EQ(styles.Register(u"wide", {{u"size", u"70,8"}, {u"box-pack", u"end"}}), S_OK);
  SetStyleLookup(&styles);
  auto doc = ParsedDocument(u"<r><a size='10,10' weight='1,0'/></r>");
  Run(doc.Get(), 100, 20);
  XmlElement* a = At(doc.Get(), {0});
  LayoutBox* box = a->Box();
  a->SetText(attr::kBoxOrient, u"vertical");
  a->SetSize(attr::kMinSize, 4, 5);
  EXPECT_EQ(box->orientation, LayoutBox::kVertical);
  EXPECT_FLOAT_EQ(box->minHeight, 5);
  // Removing the size or weight resets the box immediately, unlike the minimum size below.
  a->RemoveAttribute(attr::kSize);
  a->RemoveAttribute(attr::kWeight);
  a->RemoveAttribute(attr::kMinSize);  // only the next run rebuilds these
  EXPECT_FLOAT_EQ(box->sizeWidth, -1);
  EXPECT_FLOAT_EQ(box->weightHorizontal, 0);
  EXPECT_FLOAT_EQ(box->minHeight, 5);
  // A class whose base entry is found brings its box values along.
  a->SetText(attr::kClass, u"wide");
  bool visible = false;
  a->GetBool(Code(u"tooltip"), &visible, false);  // any resolved read reaching the styles
  // The element's own size was removed above, so 70 comes from the class.
  EXPECT_FLOAT_EQ(box->sizeWidth, 70);
  EXPECT_EQ(box->pack, LayoutBox::kEnd);
  // The lookup was given a pointer to this test's local table, so it is cleared before the table
  // goes.
  SetStyleLookup(nullptr);
}

TEST_F(WidgetLayout, NumbersAtTheEndsOfTheIntRangeGiveSaturatedRects) {
  // Sizes that add up beyond 32 bits, and margins and an old "rect" spanning the whole range.
  auto doc = ParsedDocument(
      u"<bar box-orient='horizontal' rect='-2147483648,0,2147483647,1'>"
      u"<a size='2000000000,10' max-size='2147483647,10' onSize='A'/><b size='2000000000,10' max-size='2147483647,10' onSize='B'/>"
      u"<c size='2000000000,10' max-size='2147483647,10' onSize='C'/>"
      u"<d size='1,1' margin-rect='-2147483648,0,2147483647,0' padding-rect='-2147483648,0,2147483647,0'/>"
      u"</bar>");
  Run(doc.Get(), 100, 40);
  // c would start at 4000000000. Both edges stop at 2147483520, the largest 32-bit float below
  // 2^31, which leaves no width.
  EXPECT_EQ(Four(RectOf(At(doc.Get(), {2}))), (std::vector<LONG>{2147483520, 0, 2147483520, 10}));
  // At 1.5 times, even a single size of 2000000000 exceeds the int range; this run only has to
  // finish.
  Run(doc.Get(), 100, 40, 144);
}

}  // namespace
