/*
 * Builds, edits, searches and converts one tree of elements. New elements enter through InsertNew,
 * whether they come from CreateElement, Copy or the XML reader, and leave through Detach, which
 * empties the subtree first; the child lists and the previous_/next_ links change together there.
 * elements_ records the elements made here without owning them, so that the destructor can cut the
 * back pointers of those callers still hold. Parse goes from UTF-16 through UTF-8 and a RapidXML
 * tree to ApplyNode, and SerializeText takes the way back through WriteNode.
 */
#include "XmlDocument.h"

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "AttributeTable.h"
#include "XmlElement.h"
#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "core_library/XmlNesting.h"
#include "platform/utf16.h"

namespace {

// Bounds the text comparison in FindElementById, in code units; the hash tested before it covers
// the whole id.
constexpr size_t kComparedIdLength = 512;

std::u16string FromUtf8(const char* text, size_t size) {
  return tw::Utf8ToUtf16(std::string_view(text, size));
}

}  // namespace

// Adopt takes over the reference each element is created with. The end marker gets no parent and
// stands in no child list.
XmlDocument::XmlDocument() {
  root_ = ComPtr<XmlElement>::Adopt(new XmlElement(this));
  elements_.insert(root_.Get());
  endMarker_ = ComPtr<XmlElement>::Adopt(new XmlElement(this));
  elements_.insert(endMarker_.Get());
}

// The tree is emptied while elements_ still exists, so elements freed on the way erase themselves
// through Forget, and the loop at the end meets only live ones.
XmlDocument::~XmlDocument() {
  Detach(root_.Get());
  root_.Reset();
  endMarker_->removed_ = true;
  endMarker_.Reset();
  // Elements that callers still hold keep working, detached, without their document.
  for (XmlElement* e : elements_) e->document_ = nullptr;
}

// The creation reference becomes the child list's own, so a caller that hands the element out adds
// another. With children A and C and `before` C, the list becomes A, B, C: B points back at A and
// on at C, and both point at B.
XmlElement* XmlDocument::InsertNew(XmlElement* parent, XmlElement* before) {
  auto* e = new XmlElement(this);
  elements_.insert(e);
  e->parent_ = parent;
  auto& list = parent->children_;
  auto at = (before && before != endMarker_.Get()) ? std::find(list.begin(), list.end(), before) : list.end();
  if (at == list.end()) {
    XmlElement* previous = list.empty() ? nullptr : list.back();
    list.push_back(e);
    e->previous_ = previous;
    if (previous) previous->next_ = e;
  } else {
    XmlElement* previous = before->previous_;
    list.insert(at, e);
    e->previous_ = previous;
    if (previous) previous->next_ = e;
    e->next_ = before;
    before->previous_ = e;
  }
  return e;
}

// Cuts the template bookkeeping in both directions, then the element's own links. The neighbours'
// links are not touched here: Detach joins them beforehand, and TakeOutChildren removes the whole
// row of siblings.
void XmlDocument::LeaveTree(XmlElement* e) {
  e->DropAllRegistrations();
  e->ForgetDependents();
  e->parent_ = nullptr;
  e->next_ = nullptr;
  e->previous_ = nullptr;
}

void XmlDocument::TakeOutChildren(XmlElement* element) {
  std::vector<XmlElement*> children;
  // Swapped out before the walk, so that the element no longer lists children whose reference is
  // given up below; its destructor would release them a second time.
  children.swap(element->children_);
  for (XmlElement* child : children) {
    child->removed_ = true;
    TakeOutChildren(child);
    LeaveTree(child);
    // Last, because this may free the child.
    child->Release();
  }
}

// The subtree is emptied before the parent's list is searched, so the element is childless and
// marked removed even when the result is false. The Release can free the element, so a caller that
// still needs it holds a reference of its own.
bool XmlDocument::Detach(XmlElement* element) {
  element->removed_ = true;
  TakeOutChildren(element);
  if (XmlElement* parent = element->parent_) {
    auto& list = parent->children_;
    auto at = std::find(list.begin(), list.end(), element);
    if (at == list.end()) return false;
    list.erase(at);
    // With A, B, C in the list, taking out B makes C the next of A and A the previous of C.
    if (element->previous_) element->previous_->next_ = element->next_;
    if (element->next_) element->next_->previous_ = element->previous_;
    LeaveTree(element);
    element->Release();
    return true;
  }
  LeaveTree(element);
  return true;
}

void XmlDocument::ReplaceRoot() {
  root_ = ComPtr<XmlElement>::Adopt(new XmlElement(this));
  elements_.insert(root_.Get());
}

// An element of this class is cloned from its fields; any other implementation is read through
// YzIXmlElement as codes and texts. The returned pointer is borrowed, as the parent's list owns
// the copy. Rectangle, layout box and registrations are not carried over.
XmlElement* XmlDocument::Copy(XmlElement* parent, XmlElement* before, IUnknown* source,
                              std::unordered_set<XmlElement*>* made) {
  std::unordered_set<XmlElement*> copies;
  if (!made) made = &copies;
  XmlElement* from = XmlElement::FromInterface(source);
  // Taken before inserting: the copy may be going into the source's own child list.
  std::vector<XmlElement*> children;
  if (from) children = from->children_;
  XmlElement* copy = InsertNew(parent, before);
  made->insert(copy);
  if (from) {
    // Slots filled from a template are copied with their mark. When the store loop below brings in
    // the template itself, Store discards that result, and the next read resolves it against the
    // holder above the copy.
    for (size_t i = 0; i < from->layout_.size(); ++i)
      if (from->layout_[i]) copy->layout_[i] = from->layout_[i]->Clone();
    copy->layoutResolved_ = from->layoutResolved_;
    if (from->id_) {
      copy->id_ = from->id_->Clone();
      copy->idHash_ = from->idHash_;
      copy->idFromTemplate_ = from->idFromTemplate_;
    }
    for (size_t i = 0; i < from->states_.size(); ++i)
      if (from->states_[i]) copy->states_[i] = from->states_[i]->Clone();
    if (from->relay_) copy->relay_ = from->relay_->Clone();
    for (const auto& [code, value] : from->store_) copy->Store(code, value->Clone());
    // Set after the store loop, because storing a class resets the styles.
    copy->styleBase_ = from->styleBase_;
    copy->styleHover_ = from->styleHover_;
    copy->stylePress_ = from->stylePress_;
    copy->stylesLookedUp_ = from->stylesLookedUp_;
    // Example: A has the child B and is copied into B. The copy A2 becomes a child of B, then B is
    // copied under A2; B's list now holds A2, which is in `made` and is skipped. Without the test
    // this would never end.
    for (XmlElement* child : children)
      if (!made->count(child)) Copy(copy, endMarker_.Get(), static_cast<YzIXmlElement*>(child), made);
    return copy;
  }
  ComPtr<YzIXmlElement> other;
  if (FAILED(source->QueryInterface(__uuidof(YzIXmlElement), reinterpret_cast<void**>(&other))) || !other)
    return copy;
  YzINumberArray* codes = nullptr;
  YzIStringArray* values = nullptr;
  if (SUCCEEDED(other->GetAttributes(&codes, &values)) && codes && values) {
    UINT count = 0;
    codes->GetCount(&count);
    // Codes and texts pair up by index. An entry that cannot be read is left out and the copying
    // goes on.
    for (UINT i = 0; i < count; ++i) {
      INT code = -1;
      YzIString* text = nullptr;
      LPCWSTR buffer = nullptr;
      if (SUCCEEDED(codes->GetAt(i, &code)) && SUCCEEDED(values->GetAt(i, &text)) && text &&
          SUCCEEDED(text->GetBuffer(&buffer)) && buffer) {
        copy->SetText(code, buffer);
      }
      if (text) text->Release();
    }
  }
  if (codes) codes->Release();
  if (values) values->Release();
  INT childCount = 0;
  other->GetChildCount(&childCount);
  for (INT i = 0; i < childCount; ++i) {
    YzIXmlElement* child = nullptr;
    if (SUCCEEDED(other->GetChild(static_cast<UINT>(i), &child)) && child) {
      Copy(copy, endMarker_.Get(), child);
      child->Release();
    }
  }
  return copy;
}

// A `before` of another implementation turns into null and so means "append", while a parent of
// another implementation is refused. The caller gets a reference besides the one the child list
// holds.
STDMETHODIMP XmlDocument::CreateElement(YzIXmlElement* parent, YzIXmlElement* before,
                                        YzIXmlElement** element) {
  if (!parent || !before) return E_INVALIDARG;
  if (!element) return E_POINTER;
  XmlElement* to = XmlElement::FromInterface(parent);
  if (!to) return E_INVALIDARG;
  return GuardHResult([&] {
    XmlElement* e = InsertNew(to, XmlElement::FromInterface(before));
    e->AddRef();
    *element = e;
    return S_OK;
  });
}

STDMETHODIMP XmlDocument::RemoveElement(YzIXmlElement* element) {
  XmlElement* e = XmlElement::FromInterface(element);
  // Only Clear replaces the root; the end marker never is part of the tree.
  if (!e || e == root_.Get() || e == endMarker_.Get()) return E_INVALIDARG;
  return GuardHResult([&] {
    // Detach gives up the parent's reference, which may be the last; this one keeps the element
    // alive until the call is over.
    ComPtr<YzIXmlElement> keep(element);
    return Detach(e) ? S_OK : E_FAIL;
  });
}

STDMETHODIMP XmlDocument::CopyElement(YzIXmlElement* parent, YzIXmlElement* before,
                                      YzIXmlElement* source, YzIXmlElement** element) {
  if (!parent || !before || !source) return E_INVALIDARG;
  if (!element) return E_POINTER;
  XmlElement* to = XmlElement::FromInterface(parent);
  if (!to) return E_INVALIDARG;
  return GuardHResult([&] {
    XmlElement* copy = Copy(to, XmlElement::FromInterface(before), source);
    copy->AddRef();
    *element = copy;
    return S_OK;
  });
}

// A move is a copy followed by detaching the source, so the caller gets a new object, and old
// pointers to the source see a removed, empty element. The source may belong to another document,
// whose own Detach then runs. A root, an end marker or an element of another implementation is
// copied and stays where it is. A failed detach does not change the result.
STDMETHODIMP XmlDocument::MoveElement(YzIXmlElement* parent, YzIXmlElement* before,
                                      YzIXmlElement* source, YzIXmlElement** element) {
  if (!parent || !before || !source) return E_INVALIDARG;
  if (!element) return E_POINTER;
  ComPtr<YzIXmlElement> keep(source);
  HRESULT hr = CopyElement(parent, before, source, element);
  if (FAILED(hr)) return hr;
  XmlElement* from = XmlElement::FromInterface(source);
  XmlDocument* owner = from ? from->Document() : nullptr;
  if (owner && from != owner->root_.Get() && from != owner->endMarker_.Get())
    GuardHResult([&] { return owner->Detach(from) ? S_OK : E_FAIL; });
  return S_OK;
}

// The caller owns the reference it gets, here and in GetEndMarker.
STDMETHODIMP XmlDocument::GetRoot(YzIXmlElement** root) {
  if (!root) return E_POINTER;
  root_->AddRef();
  *root = root_.Get();
  return S_OK;
}

STDMETHODIMP XmlDocument::GetEndMarker(YzIXmlElement** marker) {
  if (!marker) return E_POINTER;
  endMarker_->AddRef();
  *marker = endMarker_.Get();
  return S_OK;
}

// Walks the tree in document order with an explicit stack, so the first of several equal ids wins.
// When nothing matches, the result is null with E_INVALIDARG.
STDMETHODIMP XmlDocument::FindElementById(LPCWSTR id, YzIXmlElement** element) {
  if (!id) return E_INVALIDARG;
  if (!element) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    const uint32_t hash = XmlElement::HashId(std::u16string_view(id));
    std::vector<XmlElement*> pending{root_.Get()};
    while (!pending.empty()) {
      XmlElement* e = pending.back();
      pending.pop_back();
      // Must come before IdHash: it may resolve a waiting id template, which sets the hash.
      AttributeValue* own = e->OwnValue(attr::kId);
      if (own && e->IdHash() == hash &&
          tw::WideCompareN(own->Text().c_str(), id, kComparedIdLength) == 0) {
        e->AddRef();
        *element = e;
        return S_OK;
      }
      const auto& children = e->Children();
      // Pushed in reverse so that the first child is popped first: for children A, B the stack
      // receives B, then A.
      for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    }
    *element = nullptr;
    return E_INVALIDARG;
  });
}

namespace {
// An element without a rectangle, or one that misses the point, hides its whole subtree. Right and
// bottom are exclusive: with left 0 and right 10, x = 9 hits and x = 10 misses. Children are added
// before their parent, so the root comes last.
void CollectHits(XmlElement* e, INT x, INT y, YziArray* hits) {
  AttributeValue* rect = e->OwnValue(attr::kRect);
  if (!rect) return;
  RECT r = rect->Rect();
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return;
  for (XmlElement* child : e->Children()) CollectHits(child, x, y, hits);
  hits->Add(static_cast<YzIXmlElement*>(e));
}
}  // namespace

STDMETHODIMP XmlDocument::HitTest(INT x, INT y, YzIArray** elements) {
  if (!elements) return E_POINTER;
  auto hits = YziArray::Create();
  if (!hits) return E_OUTOFMEMORY;
  // The guard's result is not passed on: the caller gets S_OK and the hits gathered so far,
  // possibly none.
  GuardHResult([&] {
    CollectHits(root_.Get(), x, y, hits.Get());
    return S_OK;
  });
  *elements = hits.Detach();
  return S_OK;
}

// The end marker outlives this call, so pointers to it stay good. Pointers to the old root then
// refer to an emptied element outside the tree.
STDMETHODIMP XmlDocument::Clear() {
  GuardHResult([&] {
    // The old root goes once the new one stands.
    ComPtr<XmlElement> old = root_;
    Detach(old.Get());
    ReplaceRoot();
    return S_OK;
  });
  return S_OK;
}

STDMETHODIMP XmlDocument::Reserved() { return S_OK; }

// --- XML text ---

namespace {

// The element is already in the tree when its attributes are stored, and its ancestors have
// theirs, so an id template can resolve at once against the holder above.
void ApplyNode(XmlDocument& document, XmlElement* e, const rapidxml::xml_node<char>* node) {
  AttributeTable& table = AttributeTable::Instance();
  if (node->type() == rapidxml::node_element) {
    e->Store(attr::kTagName, AttributeValue::FromText(FromUtf8(node->name(), node->name_size())));
    for (auto* a = node->first_attribute(); a; a = a->next_attribute()) {
      int code = table.Enter(FromUtf8(a->name(), a->name_size()));
      e->Store(code, AttributeValue::FromText(FromUtf8(a->value(), a->value_size())));
    }
    // RapidXML gives an element the text of its first data node and keeps that node as a child
    // too. `<a>hi</a>` thus becomes an element with the value "hi" and one child with an empty tag
    // name and the same value.
    if (node->value_size() > 0)
      e->Store(attr::kValue, AttributeValue::FromText(FromUtf8(node->value(), node->value_size())));
  } else if (node->type() == rapidxml::node_data) {
    e->Store(attr::kTagName, AttributeValue::FromText(u""));
    e->Store(attr::kValue, AttributeValue::FromText(FromUtf8(node->value(), node->value_size())));
  } else {
    return;  // other kinds of node stay empty elements
  }
  for (const auto& [code, value] : e->ListAttributes()) value->ParseAllForms();
  for (auto* child = node->first_node(); child; child = child->next_sibling())
    ApplyNode(document, document.InsertNew(e, document.EndMarker()), child);
}

// Elements nest at most this deep: parsing, and every walk of the tree after it, recurses
// once per level.
constexpr std::size_t kMaxElementDepth = 256;

}  // namespace

// A length of zero or less means the whole text. For ten units, a length of 4 reads four and a
// length of 50 reads ten. Text with a syntax error still replaces the old tree and returns S_OK.
STDMETHODIMP XmlDocument::Parse(LPCWSTR text, INT length) {
  if (!text) return E_INVALIDARG;
  return GuardHResult([&] {
    size_t size = tw::WideLength(text);
    // A caller's count never takes the reading past the text's end.
    if (length > 0) size = std::min(size, static_cast<size_t>(length));
    std::u16string_view view(text, size);
    if (!view.empty() && view.front() == u'\uFEFF') view.remove_prefix(1);
    Clear();
    // RapidXML tests characters by their low byte only, so it reads UTF-8, never UTF-16.
    std::string utf8 = tw::Utf16ToUtf8(view);
    // Too deep a nesting reads as a syntax error where it begins: the text ends there.
    if (size_t tooDeep = FindElementDeeperThan(utf8, kMaxElementDepth); tooDeep != std::string_view::npos)
      utf8.resize(tooDeep);
    // RapidXML parses in place: it writes into this buffer and its nodes point there, so the
    // buffer must be writable, end in a zero and outlive `xml`.
    std::vector<char> buffer(utf8.begin(), utf8.end());
    buffer.push_back('\0');
    rapidxml::xml_document<char> xml;
    try {
      xml.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error&) {
      // The top-level elements completed before the error are kept.
    }
    // Several top-level elements become siblings under the root.
    for (auto* node = xml.first_node(); node; node = node->next_sibling())
      if (node->type() == rapidxml::node_element) ApplyNode(*this, root_.Get(), node);
    return S_OK;
  });
}

namespace {

rapidxml::xml_node<char>* WriteNode(rapidxml::xml_document<char>& xml, XmlElement* e) {
  AttributeTable& table = AttributeTable::Instance();
  // RapidXML nodes store bare pointers, so each converted string is copied into the document's
  // pool, where it lives as long as `xml`.
  auto keep = [&xml](const std::u16string& text) {
    std::string utf8 = tw::Utf16ToUtf8(text);
    return std::pair<const char*, size_t>(xml.allocate_string(utf8.c_str(), utf8.size() + 1), utf8.size());
  };
  AttributeValue* tag = e->OwnValue(attr::kTagName);
  if (!tag || tag->Text().empty()) return xml.allocate_node(rapidxml::node_data);
  auto [name, nameSize] = keep(tag->Text());
  auto* node = xml.allocate_node(rapidxml::node_element, name, nullptr, nameSize, 0);
  auto add = [&](int code, AttributeValue* value) {
    // A code without a name in the table cannot be written and is left out.
    const std::u16string* attributeName = table.NameOf(code);
    if (!attributeName) return;
    auto [n, ns] = keep(*attributeName);
    auto [v, vs] = keep(value->Text());
    node->append_attribute(xml.allocate_attribute(n, v, ns, vs));
  };
  for (const auto& [code, value] : e->WrittenAttributes()) add(code, value);
  for (XmlElement* child : e->Children()) node->append_node(WriteNode(xml, child));
  return node;
}

}  // namespace

std::u16string XmlDocument::SerializeText() const {
  rapidxml::xml_document<char> xml;
  xml.append_node(WriteNode(xml, root_.Get()));
  std::string out;
  rapidxml::print(std::back_inserter(out), xml, 0);
  return tw::Utf8ToUtf16(out);
}

STDMETHODIMP XmlDocument::Serialize(YzIString** text) {
  if (!text) return E_POINTER;
  return GuardHResult([&] {
    YziString* s = YziString::FromStdString(SerializeText());
    if (!s) return E_OUTOFMEMORY;
    *text = s;
    return S_OK;
  });
}
