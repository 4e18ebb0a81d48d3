// One widget tree: the root element, the end marker that stands for "append" in insertions,
// the operations that create, remove, copy and move elements, lookup by id, hit testing by
// point, and the conversion from and to widget definition XML. UI thread only; the reference
// count is atomic.
#pragma once

#include <string>
#include <unordered_set>

#include "core_library/RefHolder.h"
#include "core_library/YzIXml.h"
#include "platform/com/object.h"

class XmlElement;

// The second interface id under which documents answer with the same object.
inline constexpr IID kXmlDocumentAlias = tw::GuidFromText("FA6113D4-772D-42D5-A971-C8657D5B8B68");

class XmlDocument final : public tw::ComObject<XmlDocument, tw::AlsoAnswers<YzIXmlDocument, kXmlDocumentAlias>> {
 public:
  XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  STDMETHODIMP CreateElement(YzIXmlElement* parent, YzIXmlElement* before, YzIXmlElement** element) override;
  STDMETHODIMP RemoveElement(YzIXmlElement* element) override;
  STDMETHODIMP MoveElement(YzIXmlElement* parent, YzIXmlElement* before, YzIXmlElement* source,
                           YzIXmlElement** element) override;
  STDMETHODIMP CopyElement(YzIXmlElement* parent, YzIXmlElement* before, YzIXmlElement* source,
                           YzIXmlElement** element) override;
  STDMETHODIMP GetRoot(YzIXmlElement** root) override;
  STDMETHODIMP GetEndMarker(YzIXmlElement** marker) override;
  STDMETHODIMP FindElementById(LPCWSTR id, YzIXmlElement** element) override;
  STDMETHODIMP HitTest(INT x, INT y, YzIArray** elements) override;
  STDMETHODIMP Clear() override;
  STDMETHODIMP Reserved() override;
  STDMETHODIMP Serialize(YzIString** text) override;
  STDMETHODIMP Parse(LPCWSTR text, INT length) override;

  XmlElement* Root() const { return root_.Get(); }
  XmlElement* EndMarker() const { return endMarker_.Get(); }
  // A new element under parent before `before` (end marker, null or a stranger: appended);
  // the parent's child list holds its reference.
  XmlElement* InsertNew(XmlElement* parent, XmlElement* before);
  // The tree's part of a removal; false when the parent does not list the element.
  bool Detach(XmlElement* element);
  // `made` collects the copies of one copy operation: a copy that lands inside its own
  // source's subtree is never copied again.
  XmlElement* Copy(XmlElement* parent, XmlElement* before, IUnknown* source,
                   std::unordered_set<XmlElement*>* made = nullptr);
  std::u16string SerializeText() const;

  // Elements tell their document when they go, so that it never points at a freed one.
  void Forget(XmlElement* element) { elements_.erase(element); }

 private:
  ~XmlDocument() override;
  void ReplaceRoot();
  // Takes the children of `element` out of the tree, depth first: each is marked removed, drops
  // what its templates registered with holders and what it holds for others, loses its links
  // and the reference its parent's list held.
  static void TakeOutChildren(XmlElement* element);
  static void LeaveTree(XmlElement* element);

  // Before the two elements, so that it is still there when they go and tell it.
  std::unordered_set<XmlElement*> elements_;  // every live element it made
  ComPtr<XmlElement> root_;
  ComPtr<XmlElement> endMarker_;
};
