// The widget element and widget document interfaces through which every widget of the core and
// of the plug-in modules is read and changed. Attributes are named by text or by their 32-bit
// attribute code; own reads see only what the element stores, resolved reads also follow value
// templates, variables and class styles. UI thread only; reference counts are atomic.
#pragma once

#include "core_library/YzIValueObjects.h"
#include "platform/com/unknown.h"

class YzIXmlDocument;

class YzIXmlElement : public IUnknown {
 public:
  STDMETHOD(GetAttributeCode)(LPCWSTR name, INT* code, INT defaultCode) = 0;
  // The name is borrowed from the process-wide attribute table.
  STDMETHOD(GetAttributeName)(INT code, LPCWSTR* name, LPCWSTR defaultName) = 0;

  // Own values. A borrowed text stays valid until the attribute is stored or removed again.
  STDMETHOD(GetOwnTextByName)(LPCWSTR name, LPCWSTR* text, LPCWSTR defaultText) = 0;
  STDMETHOD(GetOwnStringByName)(LPCWSTR name, YzIString** text, INT flag) = 0;
  STDMETHOD(GetOwnBoolByName)(LPCWSTR name, bool* value, bool defaultValue) = 0;
  STDMETHOD(GetOwnIntByName)(LPCWSTR name, INT* value, INT defaultValue) = 0;
  STDMETHOD(GetOwnSizeByName)(LPCWSTR name, SIZE* value, INT defaultFirst, INT defaultSecond) = 0;
  STDMETHOD(GetOwnRectByName)(LPCWSTR name, RECT* value, INT defaultLeft, INT defaultTop,
                              INT defaultRight, INT defaultBottom) = 0;
  STDMETHOD(GetOwnText)(INT code, LPCWSTR* text, LPCWSTR defaultText) = 0;
  STDMETHOD(GetOwnString)(INT code, YzIString** text, INT flag) = 0;
  STDMETHOD(GetOwnBool)(INT code, bool* value, bool defaultValue) = 0;
  STDMETHOD(GetOwnInt)(INT code, INT* value, INT defaultValue) = 0;
  STDMETHOD(GetOwnSize)(INT code, SIZE* value, INT defaultFirst, INT defaultSecond) = 0;
  STDMETHOD(GetOwnRect)(INT code, RECT* value, INT defaultLeft, INT defaultTop, INT defaultRight,
                        INT defaultBottom) = 0;

  // Resolved values: templates, the element's own literal, then its class styles.
  STDMETHOD(GetTextByName)(LPCWSTR name, LPCWSTR* text, LPCWSTR defaultText) = 0;
  STDMETHOD(GetStringByName)(LPCWSTR name, YzIString** text, INT flag) = 0;
  STDMETHOD(GetBoolByName)(LPCWSTR name, bool* value, bool defaultValue) = 0;
  STDMETHOD(GetIntByName)(LPCWSTR name, INT* value, INT defaultValue) = 0;
  STDMETHOD(GetSizeByName)(LPCWSTR name, SIZE* value, INT defaultFirst, INT defaultSecond) = 0;
  STDMETHOD(GetRectByName)(LPCWSTR name, RECT* value, INT defaultLeft, INT defaultTop,
                           INT defaultRight, INT defaultBottom) = 0;
  STDMETHOD(GetText)(INT code, LPCWSTR* text, LPCWSTR defaultText) = 0;
  STDMETHOD(GetString)(INT code, YzIString** text, INT flag) = 0;
  STDMETHOD(GetBool)(INT code, bool* value, bool defaultValue) = 0;
  STDMETHOD(GetInt)(INT code, INT* value, INT defaultValue) = 0;
  STDMETHOD(GetSize)(INT code, SIZE* value, INT defaultFirst, INT defaultSecond) = 0;
  STDMETHOD(GetRect)(INT code, RECT* value, INT defaultLeft, INT defaultTop, INT defaultRight,
                     INT defaultBottom) = 0;

  STDMETHOD(SetTextByName)(LPCWSTR name, LPCWSTR text) = 0;
  STDMETHOD(SetBoolByName)(LPCWSTR name, bool value) = 0;
  STDMETHOD(SetIntByName)(LPCWSTR name, INT value) = 0;
  STDMETHOD(SetSizeByName)(LPCWSTR name, INT first, INT second) = 0;
  STDMETHOD(SetRectByName)(LPCWSTR name, INT left, INT top, INT right, INT bottom) = 0;
  STDMETHOD(SetText)(INT code, LPCWSTR text) = 0;
  STDMETHOD(SetBool)(INT code, bool value) = 0;
  STDMETHOD(SetInt)(INT code, INT value) = 0;
  STDMETHOD(SetSize)(INT code, INT first, INT second) = 0;
  STDMETHOD(SetRect)(INT code, INT left, INT top, INT right, INT bottom) = 0;
  STDMETHOD(RemoveAttributeByName)(LPCWSTR name) = 0;
  STDMETHOD(RemoveAttribute)(INT code) = 0;

  STDMETHOD(GetAttributeNames)(YzIStringArray** names) = 0;
  STDMETHOD(GetAttributeCodes)(YzINumberArray** codes) = 0;
  STDMETHOD(GetAttributesByName)(YzIStringArray** names, YzIStringArray** values) = 0;
  STDMETHOD(GetAttributes)(YzINumberArray** codes, YzIStringArray** values) = 0;

  STDMETHOD(GetDocument)(YzIXmlDocument** document) = 0;
  STDMETHOD(GetParent)(YzIXmlElement** parent) = 0;
  STDMETHOD(GetPreviousSibling)(YzIXmlElement** sibling) = 0;
  STDMETHOD(GetNextSibling)(YzIXmlElement** sibling) = 0;
  STDMETHOD(GetChild)(UINT index, YzIXmlElement** child) = 0;
  STDMETHOD(GetChildCount)(INT* count) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIXmlElement, "3A6F9DE8-F063-41AB-9A7A-9EDDFD954743")

class YzIXmlDocument : public IUnknown {
 public:
  // Passing the end marker as `before` appends as the last child.
  STDMETHOD(CreateElement)(YzIXmlElement* parent, YzIXmlElement* before, YzIXmlElement** element) = 0;
  STDMETHOD(RemoveElement)(YzIXmlElement* element) = 0;
  STDMETHOD(MoveElement)(YzIXmlElement* parent, YzIXmlElement* before, YzIXmlElement* source,
                         YzIXmlElement** element) = 0;
  STDMETHOD(CopyElement)(YzIXmlElement* parent, YzIXmlElement* before, YzIXmlElement* source,
                         YzIXmlElement** element) = 0;
  STDMETHOD(GetRoot)(YzIXmlElement** root) = 0;
  STDMETHOD(GetEndMarker)(YzIXmlElement** marker) = 0;
  STDMETHOD(FindElementById)(LPCWSTR id, YzIXmlElement** element) = 0;
  // The elements whose "rect" holds the point, deepest first and the root last.
  STDMETHOD(HitTest)(INT x, INT y, YzIArray** elements) = 0;
  STDMETHOD(Clear)() = 0;
  STDMETHOD(Reserved)() = 0;
  STDMETHOD(Serialize)(YzIString** text) = 0;
  // A length below 1 reads up to the NUL.
  STDMETHOD(Parse)(LPCWSTR text, INT length) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIXmlDocument, "B2E1FF24-9A88-43E1-8E11-964B22CA166B")

// Creates widget documents from XML text and keeps the style table that widget elements fall
// back on: selectors ("class", "class:hover", "class:press") with their attributes as text.
class YzIXmlService : public IUnknown {
 public:
  // The document is handed out even when the text does not parse; it then holds what the
  // parse kept.
  STDMETHOD(CreateDocument)(LPCWSTR text, YzIXmlDocument** document) = 0;
  // E_INVALIDARG for a selector already registered; callers remove and register to replace.
  STDMETHOD(RegisterStyle)(LPCWSTR selector, YzIStringDictionary* attributes) = 0;
  STDMETHOD(RemoveStyle)(LPCWSTR selector) = 0;
  STDMETHOD(GetStyle)(LPCWSTR selector, YzIStringDictionary** attributes) = 0;
};
TW_DECLARE_INTERFACE_ID(YzIXmlService, "C165D4BD-DDF2-4826-BE8A-6907C07B82FF")
