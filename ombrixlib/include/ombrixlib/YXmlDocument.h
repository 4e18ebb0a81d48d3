// YXmlDocument: the library's small reader and writer of simple XML configuration files. A
// forgiving single-pass scanner, not a validating parser: it skips declarations and comments,
// does not compare closing tags, decodes only &gt;, &lt; and &amp;, and keeps each element's
// attributes as one raw text that is split into pairs when a value is first asked for. Files
// are UTF-8 without byte-order mark, one space of indent per level. Reading goes through the
// library's file text cache. The document owns its elements. One thread at a time.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"

class YYX_API YXmlElement {
 public:
  YXmlElement();
  // Deletes the children.
  virtual ~YXmlElement();
  // Copies would share the children.
  YXmlElement(const YXmlElement&) = delete;
  YXmlElement& operator=(const YXmlElement&) = delete;

  // The value of the attribute of that name (compared ignoring case); empty when there is none.
  // Only name="value" is recognised.
  YString GetValue(YString name);
  // *result becomes a YyxAlloc copy of the text without leading and trailing tab, line feed,
  // carriage return and space, or null when nothing remains.
  static void Trim(const WCHAR* text, WCHAR** result);

  YString m_strName;
  YString m_strAttribute;  // everything after the name inside the opening tag
  YString m_strText;
  std::vector<YXmlElement*> m_children;
  YXmlElement* m_pParent;  // not owned; null for the root
  size_t m_nCursor;        // the child walk's position in m_children
  YString m_strSearchName;
  std::vector<std::pair<YString, YString>> m_attributes;  // split on first use
};

class YYX_API YXmlDocument {
 public:
  YXmlDocument();
  // Saves the file text cache.
  virtual ~YXmlDocument();
  YXmlDocument(const YXmlDocument&) = delete;
  YXmlDocument& operator=(const YXmlDocument&) = delete;

  // 1 after a parse; 0, the document unchanged, when the file is missing, unreadable or empty.
  int Load(const WCHAR* path);
  // Replaces the contents by the tree read from the text; always 1.
  int Parse(const WCHAR* text);
  // Writes the document as UTF-8; 1 only when every byte reached the file. The file is
  // replaced whole: a failed store leaves the previous file as it was.
  int Store(const WCHAR* path);
  YString Generate();
  void DeleteContents();

  YXmlElement* GetRootElement();
  // The walk over an element's children: GetFirstChildElement, then GetNextSiblingElement with
  // the same parent until null.
  YXmlElement* GetFirstChildElement(YXmlElement* element);
  YXmlElement* GetNextSiblingElement(YXmlElement* element);
  // The first child of that name (ignoring case), with the walk's cursor left at it.
  YXmlElement* FindElement(YXmlElement* element, YString name);
  // From the cursor on, the next child with the name of the last FindElement; the cursor stays
  // at it, so move on with GetNextSiblingElement before asking again.
  YXmlElement* FindNextElement(YXmlElement* element);
  // Appends a child with the trimmed name and the text and attribute text as given.
  YXmlElement* AddElement(YXmlElement* parent, const WCHAR* name, const WCHAR* text, const WCHAR* attribute);

  // *result becomes a YyxAlloc text: the source with the first occurrence of `search` at or
  // after `start` replaced, or, without one, the source from `start` on. True when replaced.
  static bool Replace(const WCHAR* source, WCHAR** result, const WCHAR* search, const WCHAR* replacement, int start);

 private:
  void GenerateElement(YXmlElement* element, YString& out);

  int m_nDepth;  // while generating; -1 when idle
  YString m_strDocument;
  YXmlElement m_root;
  YXmlElement* m_pCurrent;
};
