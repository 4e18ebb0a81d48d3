/*
 * Checks the XML document's tree operations on small parsed texts: creating, moving, copying and
 * finding elements, hit testing, and what becomes of elements still held after the tree is
 * replaced. The helpers wrap the COM out-parameters in owning pointers, so tests compare elements
 * by interface pointer. Raw XmlElement pointers are borrowed from the document, and a test takes a
 * reference of its own where an element has to outlast its place in the tree.
 */
#include "WidgetTestSupport.h"

namespace {

// The marker is passed as the `before` argument to mean "append"; a null there is refused with
// E_INVALIDARG. Adopt takes over the reference the getter hands out instead of adding another.
ComPtr<YzIXmlElement> EndMarker(XmlDocument* doc) {
  YzIXmlElement* marker = nullptr;
  doc->GetEndMarker(&marker);
  return ComPtr<YzIXmlElement>::Adopt(marker);
}

// Uses EXPECT because the ASSERT macros return without a value, which a function with a result
// cannot do.
ComPtr<YzIXmlElement> Create(XmlDocument* doc, YzIXmlElement* parent, YzIXmlElement* before) {
  YzIXmlElement* e = nullptr;
  EXPECT_EQ(doc->CreateElement(parent, before, &e), S_OK);
  return ComPtr<YzIXmlElement>::Adopt(e);
}

// The result code is ignored; `n` starts as null, so a last sibling gives an empty pointer.
ComPtr<YzIXmlElement> Next(YzIXmlElement* e) {
  YzIXmlElement* n = nullptr;
  e->GetNextSibling(&n);
  return ComPtr<YzIXmlElement>::Adopt(n);
}

ComPtr<YzIXmlElement> Previous(YzIXmlElement* e) {
  YzIXmlElement* p = nullptr;
  e->GetPreviousSibling(&p);
  return ComPtr<YzIXmlElement>::Adopt(p);
}

std::vector<std::u16string> Tags(XmlElement* parent) {
  std::vector<std::u16string> out;
  for (XmlElement* c : parent->Children()) out.push_back(Own(c, attr::kTagName));
  return out;
}

TEST(XmlDocument, CreateElementAppendsOrInsertsWithSiblingLinks) {
  auto doc = ParsedDocument(u"<r><A/><B/></r>");
  XmlElement* root = doc->Root();
  XmlElement* a = At(doc.Get(), {0});
  XmlElement* b = At(doc.Get(), {1});
  auto atEnd = Create(doc.Get(), root, EndMarker(doc.Get()).Get());
  atEnd->SetText(attr::kTagName, u"end");
  // Goes in ahead of B, which moves from index 1 to 2; the pointers `a` and `b` were taken earlier
  // and stay valid. All four links around the new element are then checked, from both sides.
  auto inside = Create(doc.Get(), root, b);
  inside->SetText(attr::kTagName, u"new");
  EXPECT_EQ(Tags(root), (std::vector<std::u16string>{u"A", u"new", u"B", u"end"}));
  EXPECT_EQ(Next(a).Get(), inside.Get());
  EXPECT_EQ(Previous(inside.Get()).Get(), static_cast<YzIXmlElement*>(a));
  EXPECT_EQ(Next(inside.Get()).Get(), static_cast<YzIXmlElement*>(b));
  EXPECT_EQ(Previous(b).Get(), inside.Get());
  // The last child's next sibling is null, not the end marker.
  EXPECT_EQ(Next(atEnd.Get()).Get(), nullptr);

  YzIXmlElement* out = nullptr;
  EXPECT_EQ(doc->CreateElement(nullptr, b, &out), E_INVALIDARG);
  EXPECT_EQ(doc->CreateElement(root, nullptr, &out), E_INVALIDARG);
  EXPECT_EQ(doc->CreateElement(root, b, nullptr), E_POINTER);
  EXPECT_EQ(doc->RemoveElement(nullptr), E_INVALIDARG);
}

TEST(XmlDocument, MoveKeepsTheSubtreeAndDetachesTheSource) {
  auto doc = ParsedDocument(
      u"<r><from><item id='moved' text='t'><leaf id='leaf'/></item></from><to/></r>");
  // Holds a reference of its own, since the move takes the source out of the tree and the checks
  // below still read it.
  ComPtr<YzIXmlElement> source(At(doc.Get(), {0, 0}));
  YzIXmlElement* moved = nullptr;
  ASSERT_EQ(doc->MoveElement(At(doc.Get(), {1}), EndMarker(doc.Get()).Get(), source.Get(), &moved),
            S_OK);
  auto movedHolder = ComPtr<YzIXmlElement>::Adopt(moved);
  EXPECT_TRUE(At(doc.Get(), {0})->Children().empty());
  XmlElement* copy = At(doc.Get(), {1, 0});
  // The element under `to` is a new object carrying the source's attributes and children, so
  // callers must go on with the returned pointer and not with the source.
  EXPECT_EQ(static_cast<YzIXmlElement*>(copy), moved);
  EXPECT_EQ(Own(copy, attr::kId), u"moved");
  EXPECT_EQ(Own(copy, attr::kText), u"t");
  ASSERT_EQ(copy->Children().size(), 1u);
  EXPECT_EQ(Own(copy->Children()[0], attr::kId), u"leaf");

  XmlElement* gone = XmlElement::FromInterface(source.Get());
  EXPECT_TRUE(gone->IsRemoved());
  EXPECT_EQ(gone->Parent(), nullptr);
  EXPECT_TRUE(gone->Children().empty());
  YzIXmlElement* found = nullptr;
  // Source and copy share the id "moved"; the lookup has to reach the one in the tree.
  ASSERT_EQ(doc->FindElementById(u"moved", &found), S_OK);
  EXPECT_EQ(found, moved);
  found->Release();
}

TEST(XmlDocument, CopyIntoItsOwnSubtreeCopiesOnce) {
  auto doc = ParsedDocument(u"<r><a><b/></a></r>");
  XmlElement* a = At(doc.Get(), {0});
  YzIXmlElement* copy = nullptr;
  // The element `a` is both parent and source. Its children go from b to b, a, and the copy holds
  // only b, not a copy of itself.
  ASSERT_EQ(doc->CopyElement(a, EndMarker(doc.Get()).Get(), a, &copy), S_OK);
  copy->Release();
  EXPECT_EQ(Tags(a), (std::vector<std::u16string>{u"b", u"a"}));
  EXPECT_EQ(Tags(a->Children()[1]), (std::vector<std::u16string>{u"b"}));

  // Into a descendant: the copy is of the subtree as it was, and the call ends.
  XmlElement* b = a->Children()[0];
  ASSERT_EQ(doc->CopyElement(b, EndMarker(doc.Get()).Get(), a, &copy), S_OK);
  copy->Release();
  // Before this call `a` held b and a(b). So b now holds a(b, a(b)), and the copied b inside it is
  // empty: the copy does not contain itself.
  EXPECT_EQ(Tags(b), (std::vector<std::u16string>{u"a"}));
  EXPECT_EQ(Tags(b->Children()[0]), (std::vector<std::u16string>{u"b", u"a"}));
  EXPECT_TRUE(b->Children()[0]->Children()[0]->Children().empty());
}

TEST(XmlDocument, FindElementByIdTakesTheFirstAndComparesLongIdsByPrefix) {
  std::u16string longId(600, u'x');
  std::u16string text = u"<r><a id='dup' n='1'><c id='deep'/></a><b id='dup' n='2'/><l id='" +
                        longId + u"'/></r>";
  auto doc = ParsedDocument(text.c_str());
  YzIXmlElement* found = nullptr;
  // Two elements carry "dup"; the earlier in document order wins, here the one at index 0.
  ASSERT_EQ(doc->FindElementById(u"dup", &found), S_OK);
  EXPECT_EQ(found, static_cast<YzIXmlElement*>(At(doc.Get(), {0})));
  found->Release();
  ASSERT_EQ(doc->FindElementById(longId.c_str(), &found), S_OK);
  EXPECT_EQ(found, static_cast<YzIXmlElement*>(At(doc.Get(), {2})));
  found->Release();
  // An id that is not found gives the same code as a null id.
  EXPECT_EQ(doc->FindElementById(u"none", &found), E_INVALIDARG);
  EXPECT_EQ(doc->FindElementById(nullptr, &found), E_INVALIDARG);
  EXPECT_EQ(doc->FindElementById(u"dup", nullptr), E_POINTER);
}

// Each reference is released inside the loop, so the returned pointers are borrowed and good only
// while the document keeps its elements. The cast to YzIXmlElement makes them comparable with the
// expected pointers.
std::vector<YzIXmlElement*> Hits(XmlDocument* doc, INT x, INT y) {
  YzIArray* hits = nullptr;
  EXPECT_EQ(doc->HitTest(x, y, &hits), S_OK);
  std::vector<YzIXmlElement*> out;
  UINT count = 0;
  hits->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    IUnknown* u = nullptr;
    hits->GetAt(i, &u);
    out.push_back(static_cast<YzIXmlElement*>(XmlElement::FromInterface(u)));
    u->Release();
  }
  hits->Release();
  return out;
}

TEST(XmlDocument, HitTestListsTheDeepestFirstAndSkipsMissedSubtrees) {
  auto doc = ParsedDocument(u"<r><a><a1/></a><b/></r>");
  XmlElement* root = doc->Root();
  XmlElement* a = At(doc.Get(), {0});
  XmlElement* a1 = At(doc.Get(), {0, 0});
  XmlElement* b = At(doc.Get(), {1});
  // The four numbers are left, top, right and bottom edges, with right and bottom excluded. So x =
  // 10 hits a1 (10 to 20) but x = 20 does not, x = 50 falls to b and no longer to a, and y = 20
  // misses everything.
  root->SetRect(attr::kRect, 0, 0, 100, 20);
  a->SetRect(attr::kRect, 0, 0, 50, 20);
  a1->SetRect(attr::kRect, 10, 0, 20, 20);
  b->SetRect(attr::kRect, 50, 0, 200, 20);
  EXPECT_EQ(Hits(doc.Get(), 10, 0),
            (std::vector<YzIXmlElement*>{a1, a, static_cast<YzIXmlElement*>(root)}));
  EXPECT_EQ(Hits(doc.Get(), 20, 5), (std::vector<YzIXmlElement*>{a, static_cast<YzIXmlElement*>(root)}));
  EXPECT_EQ(Hits(doc.Get(), 50, 19), (std::vector<YzIXmlElement*>{b, static_cast<YzIXmlElement*>(root)}));
  // A child is reached only through a parent that is hit: x = 150 lies within b's 50 to 200 but
  // beyond the root's 100.
  EXPECT_TRUE(Hits(doc.Get(), 150, 5).empty());  // inside b, outside the root
  EXPECT_TRUE(Hits(doc.Get(), 10, 20).empty());
}

TEST(XmlDocument, ParseAndClearLeaveHeldElementsRemovedAndDetached) {
  auto doc = ParsedDocument(u"<r><a><b/></a></r>");
  ComPtr<YzIXmlElement> oldRoot(doc->Root());
  ComPtr<YzIXmlElement> a(At(doc.Get(), {0}));
  ComPtr<YzIXmlElement> b(At(doc.Get(), {0, 0}));
  EXPECT_EQ(doc->Parse(u"<n/>", -1), S_OK);
  // Every level is checked, because the old tree is taken apart throughout: even `a` no longer
  // lists b, though both are still held.
  for (YzIXmlElement* e : {oldRoot.Get(), a.Get(), b.Get()}) {
    XmlElement* old = XmlElement::FromInterface(e);
    EXPECT_TRUE(old->IsRemoved());
    EXPECT_EQ(old->Parent(), nullptr);
    EXPECT_TRUE(old->Children().empty());
  }
  EXPECT_EQ(Own(doc->Root(), attr::kTagName), u"n");
  EXPECT_EQ(doc->Clear(), S_OK);
  // Clear leaves a root in place, but one without a tag name.
  EXPECT_EQ(Own(doc->Root(), attr::kTagName), u"<absent>");
  // An element may outlive its document; it then reports none.
  ComPtr<YzIXmlElement> survivor(doc->Root());
  doc = nullptr;
  // Starts as a non-null dummy, never dereferenced, so that the null check proves GetDocument
  // wrote to it.
  YzIXmlDocument* owner = reinterpret_cast<YzIXmlDocument*>(1);
  EXPECT_EQ(survivor->GetDocument(&owner), S_OK);
  EXPECT_EQ(owner, nullptr);
  // ...and can still be copied or moved into another document.
  auto other = ParsedDocument(u"<o/>");
  YzIXmlElement* moved = nullptr;
  // The survivor was a root and has no document left, so the move must cope with a source without
  // parent or owner.
  EXPECT_EQ(other->MoveElement(other->Root(), EndMarker(other.Get()).Get(), survivor.Get(), &moved), S_OK);
  moved->Release();
  EXPECT_EQ(other->Root()->Children().size(), 1u);
}

TEST(XmlDocument, AnswersBothDocumentInterfaceIds) {
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(doc->QueryInterface(__uuidof(YzIXmlDocument), &a), S_OK);
  ASSERT_EQ(doc->QueryInterface(kXmlDocumentAlias, &b), S_OK);
  // Both ids lead to the same interface pointer, which is what allows the casts from void* below.
  // Each query added a reference, so each is released.
  EXPECT_EQ(a, b);
  static_cast<YzIXmlDocument*>(a)->Release();
  static_cast<YzIXmlDocument*>(b)->Release();
}

}  // namespace
