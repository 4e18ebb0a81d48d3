// The node of every widget tree: attributes by code (the layout slots, "id", "rect", the relay
// flag and the four interaction states apart from the general store), its place in the tree,
// the links to the style entries of its class, the variables that its templates use or that it
// holds for its descendants, and the LayoutBox of the last layout run. Created, linked and
// unlinked only by its XmlDocument. UI thread only; the reference count is atomic.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "AttributeTable.h"
#include "AttributeValue.h"
#include "LayoutBox.h"
#include "StyleTable.h"
#include "core_library/YzIXml.h"
#include "platform/com/object.h"

class XmlDocument;

// Answered only by elements of this implementation; its documents recognise them by it.
inline constexpr IID kXmlElementIdentity = tw::GuidFromText("5BCDD7B8-1171-4BB0-BBF0-0890DDCC9998");

class XmlElement final : public tw::ComObject<XmlElement, tw::AlsoAnswers<YzIXmlElement, kXmlElementIdentity>> {
 public:
  explicit XmlElement(XmlDocument* document);
  XmlElement(const XmlElement&) = delete;
  XmlElement& operator=(const XmlElement&) = delete;

  // The element behind an interface of this implementation, or null.
  static XmlElement* FromInterface(IUnknown* object);

  STDMETHODIMP GetAttributeCode(LPCWSTR name, INT* code, INT defaultCode) override;
  STDMETHODIMP GetAttributeName(INT code, LPCWSTR* name, LPCWSTR defaultName) override;
  STDMETHODIMP GetOwnTextByName(LPCWSTR name, LPCWSTR* text, LPCWSTR defaultText) override;
  STDMETHODIMP GetOwnStringByName(LPCWSTR name, YzIString** text, INT flag) override;
  STDMETHODIMP GetOwnBoolByName(LPCWSTR name, bool* value, bool defaultValue) override;
  STDMETHODIMP GetOwnIntByName(LPCWSTR name, INT* value, INT defaultValue) override;
  STDMETHODIMP GetOwnSizeByName(LPCWSTR name, SIZE* value, INT d1, INT d2) override;
  STDMETHODIMP GetOwnRectByName(LPCWSTR name, RECT* value, INT l, INT t, INT r, INT b) override;
  STDMETHODIMP GetOwnText(INT code, LPCWSTR* text, LPCWSTR defaultText) override;
  STDMETHODIMP GetOwnString(INT code, YzIString** text, INT flag) override;
  STDMETHODIMP GetOwnBool(INT code, bool* value, bool defaultValue) override;
  STDMETHODIMP GetOwnInt(INT code, INT* value, INT defaultValue) override;
  STDMETHODIMP GetOwnSize(INT code, SIZE* value, INT d1, INT d2) override;
  STDMETHODIMP GetOwnRect(INT code, RECT* value, INT l, INT t, INT r, INT b) override;
  STDMETHODIMP GetTextByName(LPCWSTR name, LPCWSTR* text, LPCWSTR defaultText) override;
  STDMETHODIMP GetStringByName(LPCWSTR name, YzIString** text, INT flag) override;
  STDMETHODIMP GetBoolByName(LPCWSTR name, bool* value, bool defaultValue) override;
  STDMETHODIMP GetIntByName(LPCWSTR name, INT* value, INT defaultValue) override;
  STDMETHODIMP GetSizeByName(LPCWSTR name, SIZE* value, INT d1, INT d2) override;
  STDMETHODIMP GetRectByName(LPCWSTR name, RECT* value, INT l, INT t, INT r, INT b) override;
  STDMETHODIMP GetText(INT code, LPCWSTR* text, LPCWSTR defaultText) override;
  STDMETHODIMP GetString(INT code, YzIString** text, INT flag) override;
  STDMETHODIMP GetBool(INT code, bool* value, bool defaultValue) override;
  STDMETHODIMP GetInt(INT code, INT* value, INT defaultValue) override;
  STDMETHODIMP GetSize(INT code, SIZE* value, INT d1, INT d2) override;
  STDMETHODIMP GetRect(INT code, RECT* value, INT l, INT t, INT r, INT b) override;
  STDMETHODIMP SetTextByName(LPCWSTR name, LPCWSTR text) override;
  STDMETHODIMP SetBoolByName(LPCWSTR name, bool value) override;
  STDMETHODIMP SetIntByName(LPCWSTR name, INT value) override;
  STDMETHODIMP SetSizeByName(LPCWSTR name, INT first, INT second) override;
  STDMETHODIMP SetRectByName(LPCWSTR name, INT left, INT top, INT right, INT bottom) override;
  STDMETHODIMP SetText(INT code, LPCWSTR text) override;
  STDMETHODIMP SetBool(INT code, bool value) override;
  STDMETHODIMP SetInt(INT code, INT value) override;
  STDMETHODIMP SetSize(INT code, INT first, INT second) override;
  STDMETHODIMP SetRect(INT code, INT left, INT top, INT right, INT bottom) override;
  STDMETHODIMP RemoveAttributeByName(LPCWSTR name) override;
  STDMETHODIMP RemoveAttribute(INT code) override;
  STDMETHODIMP GetAttributeNames(YzIStringArray** names) override;
  STDMETHODIMP GetAttributeCodes(YzINumberArray** codes) override;
  STDMETHODIMP GetAttributesByName(YzIStringArray** names, YzIStringArray** values) override;
  STDMETHODIMP GetAttributes(YzINumberArray** codes, YzIStringArray** values) override;
  STDMETHODIMP GetDocument(YzIXmlDocument** document) override;
  STDMETHODIMP GetParent(YzIXmlElement** parent) override;
  STDMETHODIMP GetPreviousSibling(YzIXmlElement** sibling) override;
  STDMETHODIMP GetNextSibling(YzIXmlElement** sibling) override;
  STDMETHODIMP GetChild(UINT index, YzIXmlElement** child) override;
  STDMETHODIMP GetChildCount(INT* count) override;

  // --- inside the engine ---
  // Stores and removes as the interface does (twin codes and state variants included).
  void Store(int code, AttributeValuePtr value);
  void Remove(int code);
  // The element's stored value, or null.
  AttributeValue* OwnValue(int code);
  // The fully resolved value (templates, literal, class styles), or null.
  AttributeValue* ResolvedValue(int code);
  // Every stored code with its value, in listing order.
  std::vector<std::pair<int, AttributeValue*>> ListAttributes();
  // What XML gets: "id", the layout slots, then the general store above the pseudo codes;
  // never "rect", the relay flag, states or what templates and styles supplied.
  std::vector<std::pair<int, AttributeValue*>> WrittenAttributes();

  // The box of this run; the previous one is deleted.
  LayoutBox* NewLayoutBox();
  void DropLayoutBox();
  LayoutBox* Box() const { return box_.get(); }

  XmlDocument* Document() const { return document_; }
  XmlElement* Parent() const { return parent_; }
  const std::vector<XmlElement*>& Children() const { return children_; }
  bool IsRemoved() const { return removed_; }
  bool HasId() const { return id_ != nullptr; }
  uint32_t IdHash() const { return idHash_; }
  static uint32_t HashId(std::u16string_view text);

  // Resolved reads, and those of them that reached the class styles, since the process
  // started; the layout benchmark reports them per pass.
  static uint64_t ResolvedReadCount();
  static uint64_t StyleReadCount();

  // Drops what this element's templates registered with holders, and what it holds for
  // others, so that neither side ever points at an element that has gone.
  void DropAllRegistrations();
  void ForgetDependents();

 private:
  friend class XmlDocument;
  ~XmlElement() override;

  struct Registration {
    XmlElement* holder = nullptr;
    std::vector<int> variables;
  };
  using Dependent = std::pair<XmlElement*, int>;

  AttributeValue* StoreFind(int code) const;
  AttributeValue* StateValue(int code) const { return states_[code - attr::kHover].get(); }
  bool StateIsTrue(int code) const;
  void StoreState(int code, const AttributeValuePtr& value);
  void ForgetAbsentResults() { absent_.reset(); }
  void ClearAbsent(int code) {
    if (code >= 0 && code < 512) absent_.reset(code);
  }
  void ResetStyles();
  void LookUpStyles();
  XmlElement* FindVariableHolder() const;
  void ResolveTemplate(int code);
  void DiscardResolved(int code);
  void DropRegistrations(int code);
  void PropagateChange(int code);
  void ApplyToBox(int code, AttributeValue& value) {
    if (box_) box_->ApplyAttribute(code & ~attr::kTwinBit, value);
  }
  XmlDocument* document_;
  XmlElement* parent_ = nullptr;
  XmlElement* next_ = nullptr;
  XmlElement* previous_ = nullptr;
  std::vector<XmlElement*> children_;  // each holds one reference

  std::vector<std::pair<int, AttributeValuePtr>> store_;  // in order of first storing
  // Where each code sits in store_: a definition may give one element any number of
  // attributes, and every store and read looks its code up.
  std::unordered_map<int, size_t> storeIndex_;
  AttributeValuePtr id_;
  uint32_t idHash_ = 0;
  bool idFromTemplate_ = false;
  AttributeValuePtr rect_;
  AttributeValuePtr relay_;
  std::array<AttributeValuePtr, 8> layout_;
  std::bitset<8> layoutResolved_;  // the slot holds a template's result, not a literal
  std::array<AttributeValuePtr, 4> states_;
  bool removed_ = false;
  std::bitset<512> absent_;
  std::unordered_map<int, AttributeValuePtr> resolved_;

  std::unordered_map<int, std::set<Dependent>> dependents_;  // as a variable holder
  std::unordered_map<int, Registration> registrations_;       // as a dependent, per attribute

  StyleEntryPtr styleBase_, styleHover_, stylePress_;
  bool stylesLookedUp_ = false;

  std::unique_ptr<LayoutBox> box_;
};
