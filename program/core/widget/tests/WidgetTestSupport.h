// Small helpers shared by the widget engine's tests: documents made from text, elements by
// path, and the texts of resolved and own reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttributeTable.h"
#include "XmlDocument.h"
#include "XmlElement.h"
#include "core_library/RefHolder.h"

inline ComPtr<XmlDocument> ParsedDocument(const char16_t* text) {
  auto doc = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  EXPECT_EQ(doc->Parse(text, -1), S_OK);
  return doc;
}

// The element reached from the root through child indexes.
inline XmlElement* At(XmlDocument* doc, std::initializer_list<size_t> path) {
  XmlElement* e = doc->Root();
  for (size_t i : path) e = e->Children().at(i);
  return e;
}

inline std::u16string Own(XmlElement* e, int code) {
  LPCWSTR text = nullptr;
  e->GetOwnText(code, &text, u"<absent>");
  return text;
}

inline std::u16string Resolved(XmlElement* e, int code) {
  LPCWSTR text = nullptr;
  e->GetText(code, &text, u"<absent>");
  return text;
}

inline int Code(const char16_t* name) { return AttributeTable::Instance().Find(name).value_or(-1); }

inline std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());  // tests compare ASCII texts only
}
