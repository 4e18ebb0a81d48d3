// Short reads and writes of widget elements and event parameters for the window layer, which
// reads many attributes as plain text. UI thread only.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIXml.h"

namespace widget_access {

// Attribute numbers of the widget attribute table that the window layer reads.
inline constexpr INT kTagName = 0;
inline constexpr INT kHover = 2, kPress = 3, kHold = 4, kFocus = 5;
inline constexpr INT kVisible = 16, kMethod = 17, kPaddingRect = 23;
inline constexpr INT kId = 32, kClass = 33, kRect = 34, kFactoryId = 35, kPluginId = 36, kWidgetId = 37;
inline constexpr INT kSrcId = 257, kType = 283, kNcType = 284;
inline constexpr INT kEventCapture = 511, kCaptureMouse = 512, kEventRelay = 513;
inline constexpr INT kTextColor = 772, kBackgroundColor = 773;

// The element's own value, or `fallback` when it does not set the attribute.
inline std::u16string OwnText(YzIXmlElement* element, INT code, const char16_t* fallback = u"") {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetOwnText(code, &text, fallback)) || !text) return fallback;
  return text;
}
// Whether the element sets the attribute itself.
inline bool HasOwn(YzIXmlElement* element, INT code) {
  LPCWSTR text = nullptr;
  return element && element->GetOwnText(code, &text, u"") == S_OK;
}
// The effective value: the element's own, its state variant, class style or parent chain.
inline std::u16string StyledText(YzIXmlElement* element, INT code, const char16_t* fallback = u"") {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetText(code, &text, fallback)) || !text) return fallback;
  return text;
}
inline bool HasStyled(YzIXmlElement* element, INT code) {
  LPCWSTR text = nullptr;
  return element && element->GetText(code, &text, u"") == S_OK;
}
inline bool StyledBool(YzIXmlElement* element, INT code, bool fallback) {
  bool value = fallback;
  if (!element || FAILED(element->GetBool(code, &value, fallback))) return fallback;
  return value;
}
inline bool OwnBool(YzIXmlElement* element, INT code, bool fallback) {
  bool value = fallback;
  if (!element || FAILED(element->GetOwnBool(code, &value, fallback))) return fallback;
  return value;
}
inline std::u16string OwnTextByName(YzIXmlElement* element, const char16_t* name, const char16_t* fallback = u"") {
  LPCWSTR text = nullptr;
  if (!element || FAILED(element->GetOwnTextByName(name, &text, fallback)) || !text) return fallback;
  return text;
}
inline bool OwnBoolByName(YzIXmlElement* element, const char16_t* name, bool fallback) {
  bool value = fallback;
  if (!element || FAILED(element->GetOwnBoolByName(name, &value, fallback))) return fallback;
  return value;
}
inline RECT OwnRect(YzIXmlElement* element, INT code) {
  RECT rect{0, 0, 0, 0};
  if (element) element->GetOwnRect(code, &rect, 0, 0, 0, 0);
  return rect;
}

inline ComPtr<YzIXmlElement> Root(YzIXmlDocument* document) {
  ComPtr<YzIXmlElement> root;
  if (document) document->GetRoot(root.Put());
  return root;
}
inline ComPtr<YzIXmlElement> FindElement(YzIXmlDocument* document, const std::u16string& id) {
  ComPtr<YzIXmlElement> element;
  if (document && FAILED(document->FindElementById(id.c_str(), element.Put()))) element.Reset();
  return element;
}
inline ComPtr<YzIXmlElement> Parent(YzIXmlElement* element) {
  ComPtr<YzIXmlElement> parent;
  if (element && FAILED(element->GetParent(parent.Put()))) parent.Reset();
  return parent;
}
inline int ChildCount(YzIXmlElement* element) {
  INT count = 0;
  if (!element || FAILED(element->GetChildCount(&count))) return 0;
  return count;
}
inline ComPtr<YzIXmlElement> Child(YzIXmlElement* element, int index) {
  ComPtr<YzIXmlElement> child;
  if (element && FAILED(element->GetChild(UINT(index), child.Put()))) child.Reset();
  return child;
}

// Calls visit(code, text) for each attribute the element sets itself, in its list order.
template <class Visitor>
void ForEachOwnAttribute(YzIXmlElement* element, Visitor&& visit) {
  ComPtr<YzINumberArray> codes;
  ComPtr<YzIStringArray> values;
  if (!element || FAILED(element->GetAttributes(codes.Put(), values.Put())) || !codes || !values) return;
  UINT count = 0;
  codes->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    INT code = 0;
    ComPtr<YzIString> text;
    codes->GetAt(i, &code);
    if (SUCCEEDED(values->GetAt(i, text.Put()))) visit(code, GetStdStringFromInterface(text.Get(), u""));
  }
}

// Appends copies of the source's children, in order, under the target of the document.
inline void CopyChildren(YzIXmlDocument* document, YzIXmlElement* target, YzIXmlElement* source) {
  ComPtr<YzIXmlElement> end;
  document->GetEndMarker(end.Put());
  const int count = ChildCount(source);
  for (int i = 0; i < count; ++i) {
    ComPtr<YzIXmlElement> copy;
    if (ComPtr<YzIXmlElement> child = Child(source, i)) document->CopyElement(target, end.Get(), child.Get(), copy.Put());
  }
}

// The elements under a client point in the layout's hit-test order, innermost first.
inline std::vector<ComPtr<YzIXmlElement>> HitList(YzIXmlDocument* layout, int x, int y) {
  std::vector<ComPtr<YzIXmlElement>> hits;
  ComPtr<YzIArray> list;
  if (!layout || FAILED(layout->HitTest(x, y, list.Put())) || !list) return hits;
  UINT count = 0;
  list->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    UnknownPtr item;
    if (SUCCEEDED(list->GetAt(i, item.Put())) && item) {
      if (ComPtr<YzIXmlElement> element = item.As<YzIXmlElement>()) hits.push_back(element);
    }
  }
  return hits;
}

// The first element of the hit list that handles one of the attributes, and those after it for
// as long as each relays the event onwards ("event-relay").
template <std::size_t N>
std::vector<ComPtr<YzIXmlElement>> CollectChain(const std::vector<ComPtr<YzIXmlElement>>& hits,
                                                const INT (&attributes)[N]) {
  std::vector<ComPtr<YzIXmlElement>> chain;
  for (const auto& element : hits) {
    const bool handles = std::any_of(std::begin(attributes), std::end(attributes),
                                     [&](INT code) { return HasStyled(element.Get(), code); });
    if (!handles) continue;
    chain.push_back(element);
    if (!StyledBool(element.Get(), kEventRelay, false)) break;
  }
  return chain;
}

// A parameter of an event's dictionary; empty when it is absent.
inline std::u16string Parameter(YzIStringDictionary* parameters, const char16_t* key) {
  ComPtr<YzIString> value;
  if (!parameters || FAILED(parameters->GetValue(key, value.Put())) || !value) return u"";
  return GetStdStringFromInterface(value.Get(), u"");
}

}  // namespace widget_access
