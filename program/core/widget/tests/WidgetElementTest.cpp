/*
 * Exercises single elements of a parsed or newly made document: how hover states spread to
 * children, how attributes are listed, read and removed, and how bad arguments are answered. Most
 * reads separate three outcomes: S_OK for an attribute that is present, S_FALSE with the caller's
 * default for an absent one, and an error for arguments that can't be used. Strings, arrays and
 * elements handed out through pointers are counted references, which the tests release themselves.
 */
#include "WidgetTestSupport.h"
#include "platform/utf16.h"

namespace {

// Copies the names out in listing order. Each buffer belongs to its string object, so the copy has
// to be made before that object is released.
std::vector<std::u16string> Names(XmlElement* e) {
  YzIStringArray* names = nullptr;
  EXPECT_EQ(e->GetAttributeNames(&names), S_OK);
  std::vector<std::u16string> out;
  UINT count = 0;
  names->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    YzIString* s = nullptr;
    names->GetAt(i, &s);
    LPCWSTR b = nullptr;
    s->GetBuffer(&b);
    out.emplace_back(b);
    s->Release();
  }
  names->Release();
  return out;
}

TEST(XmlElement, StateRelayReachesDescendantsThroughRelayingElements) {
  // root(relay) -> a(relay) -> a1 ; root -> b(no relay) -> b1
  auto doc = ParsedDocument(
      u"<r pseudo-class-relay='true'><a pseudo-class-relay='true'><a1/></a>"
      u"<b><b1/></b></r>");
  XmlElement* root = doc->Root();
  ASSERT_EQ(root->SetBool(attr::kHover, true), S_OK);
  // Takes child indexes from the root down, with an empty path for the root itself. Absent and
  // false both count as not hovered.
  auto hovered = [&](std::initializer_list<size_t> path) {
    bool v = false;
    return At(doc.Get(), path)->GetOwnBool(attr::kHover, &v, false) == S_OK && v;
  };
  EXPECT_TRUE(hovered({}));
  EXPECT_TRUE(hovered({0}));
  EXPECT_TRUE(hovered({0, 0}));
  // The element b gets the state because its parent relays; b1 doesn't, because b itself has no
  // relay.
  EXPECT_TRUE(hovered({1}));
  EXPECT_FALSE(hovered({1, 0}));
  // Removal takes the same way down as setting, so no descendant keeps a stale hover.
  root->RemoveAttribute(attr::kHover);
  EXPECT_FALSE(hovered({}));
  EXPECT_FALSE(hovered({0, 0}));
  EXPECT_FALSE(hovered({1}));
}

TEST(XmlElement, ListingOrderAndWhatStaysUnlisted) {
  auto doc = ParsedDocument(u"<e b-listing='1' id='x' padding-rect='1,1,1,1' visible='true'/>");
  XmlElement* e = doc->Root();
  e->SetRect(attr::kRect, 1, 2, 3, 4);
  e->SetBool(attr::kPseudoClassRelay, true);
  e->SetBool(attr::kHover, true);
  e->SetBool(attr::kHold, true);
  // The order is not that of setting: hold is listed before hover although it was set later. The
  // rect and the relay flag are left out, yet the rect can still be read below.
  EXPECT_EQ(Names(e), (std::vector<std::u16string>{u"visible", u"padding-rect", u"id",
                                                   u"@pseudo-class-hold", u"@pseudo-class-hover",
                                                   u"@tagname", u"b-listing"}));
  RECT r{};
  EXPECT_EQ(e->GetOwnRect(attr::kRect, &r, 0, 0, 0, 0), S_OK);
  EXPECT_EQ(r.right, 3);
}

TEST(XmlElement, ReadsInOtherFormsAndArgumentChecks) {
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  XmlElement* e = doc->Root();
  e->SetBool(attr::kVisible, false);
  EXPECT_EQ(Own(e, attr::kVisible), u"false");
  e->SetText(attr::kSize, u"5,6");
  SIZE s{};
  EXPECT_EQ(e->GetOwnSize(attr::kSize, &s, 0, 0), S_OK);
  EXPECT_EQ(s.cx, 5);
  EXPECT_EQ(s.cy, 6);
  e->SetText(attr::kMarginRect, u"bad");
  RECT r{9, 9, 9, 9};
  EXPECT_EQ(e->GetOwnRect(attr::kMarginRect, &r, 1, 1, 1, 1), S_OK);  // present, malformed
  // Malformed text counts as present and reads as zeros: neither the defaults of 1 nor the earlier
  // 9 survive.
  EXPECT_EQ(r.left, 0);

  YzIXmlElement* child = nullptr;
  EXPECT_EQ(e->GetChild(0, &child), E_INVALIDARG);
  YzIXmlElement* marker = nullptr;
  // The end marker is given as the place of insertion, so the new child goes behind all others.
  doc->GetEndMarker(&marker);
  doc->CreateElement(e, marker, &child);
  marker->Release();
  YzIXmlElement* again = nullptr;
  // With one child the only valid index is 0; an index equal to the count is already an error.
  EXPECT_EQ(e->GetChild(1, &again), E_INVALIDARG);
  EXPECT_EQ(e->GetChild(0, &again), S_OK);
  EXPECT_EQ(again, child);
  again->Release();
  child->Release();

  YzIString* text = nullptr;
  EXPECT_EQ(e->GetOwnStringByName(u"size", &text, 0), E_INVALIDARG);
  EXPECT_EQ(e->GetOwnStringByName(u"tooltip", &text, 1), S_FALSE);
  // Starts at -1 to show that the length is written. An absent attribute still hands out a string
  // object, empty, which must be released.
  INT length = -1;
  text->GetLength(&length);
  EXPECT_EQ(length, 0);
  text->Release();

  LPCWSTR out = nullptr;
  EXPECT_EQ(e->GetOwnTextByName(nullptr, &out, u""), E_INVALIDARG);
  EXPECT_EQ(e->GetOwnTextByName(u"size", nullptr, u""), E_POINTER);
  EXPECT_EQ(e->GetOwnTextByName(u"size", &out, nullptr), E_INVALIDARG);
  EXPECT_EQ(e->SetTextByName(u"size", nullptr), E_INVALIDARG);
  // Reading never enters a name; a by-name read of an unknown name is absent.
  EXPECT_EQ(e->GetTextByName(u"element-test-never-stored", &out, u"d"), S_FALSE);
  EXPECT_FALSE(AttributeTable::Instance().Find(u"element-test-never-stored"));
  INT code = 0;
  EXPECT_EQ(e->GetAttributeCode(u"element-test-never-stored", &code, -5), S_FALSE);
  EXPECT_EQ(code, -5);
  EXPECT_EQ(e->GetAttributeName(0x105, &out, u"none"), S_FALSE);
  EXPECT_EQ(e->GetAttributeName(0x101, &out, u"none"), S_OK);
  EXPECT_EQ(std::u16string(out), u"src-id");
  EXPECT_EQ(e->GetOwnText(-1, &out, u"d"), S_FALSE);
}

// Lookup by id has to follow the attribute, or it would go on finding an element that no longer
// bears the id.
TEST(XmlElement, RemovingIdEndsLookupById) {
  auto doc = ParsedDocument(u"<r><a id='target'/></r>");
  YzIXmlElement* found = nullptr;
  ASSERT_EQ(doc->FindElementById(u"target", &found), S_OK);
  found->RemoveAttributeByName(u"id");
  found->Release();
  found = nullptr;
  EXPECT_EQ(doc->FindElementById(u"target", &found), E_INVALIDARG);
}

TEST(XmlElement, ManyAttributesKeepTheirOrderThroughRemovals) {
  // A definition may give one element thousands of attributes; removing one from the middle
  // must leave every other where it was and still found.
  std::u16string text = u"<a";
  for (int i = 0; i < 3000; ++i) text += tw::WideFormat(u" many-attribute-%d='%d'", i, i);
  text += u"/>";
  auto doc = ParsedDocument(text.c_str());
  XmlElement* e = doc->Root();
  e->RemoveAttributeByName(u"many-attribute-1000");
  e->SetTextByName(u"many-attribute-5", u"five");
  e->SetTextByName(u"many-attribute-1000", u"back");
  std::vector<std::pair<int, AttributeValue*>> listed = e->ListAttributes();
  // 3000 parsed, one removed, one added again, and the tag name make 3001. With the tag name in
  // front, attribute 999 stands at index 1000 and 1001 closes the gap behind it. Changing number 5
  // leaves it in place, while the removed name returns at the end.
  ASSERT_EQ(listed.size(), 3001u);  // with "@tagname"
  EXPECT_EQ(listed[1].first, Code(u"many-attribute-0"));
  EXPECT_EQ(listed[1000].first, Code(u"many-attribute-999"));
  EXPECT_EQ(listed[1001].first, Code(u"many-attribute-1001"));
  EXPECT_EQ(listed.back().first, Code(u"many-attribute-1000"));
  EXPECT_EQ(Own(e, Code(u"many-attribute-5")), u"five");
  EXPECT_EQ(Own(e, Code(u"many-attribute-2999")), u"2999");
  EXPECT_EQ(Own(e, Code(u"many-attribute-1000")), u"back");
}

}  // namespace
