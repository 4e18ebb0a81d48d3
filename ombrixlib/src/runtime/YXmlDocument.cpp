#include "ombrixlib/YXmlDocument.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/DataObjectSupport.h"
#include "runtime/FileTextCache.h"
#include "ombrixlib/YCharConv.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace {

bool IsBlank(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

std::u16string Trimmed(std::u16string_view text) { return std::u16string(tw::WideTrim(text, u"\t\n\r ")); }

// Builds a new text rather than replacing in place, so that a run full of entities costs its
// length and not its length times the number of entities.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  size_t position = text.find(from);
  if (position == std::u16string::npos) return;
  std::u16string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (; position != std::u16string::npos; position = text.find(from, copied)) {
    out.append(text, copied, position - copied);
    out += to;
    copied = position + from.size();
  }
  out.append(text, copied, std::u16string::npos);
  text = std::move(out);
}

std::u16string DecodeEntities(std::u16string text) {
  ReplaceAll(text, u"&gt;", u">");
  ReplaceAll(text, u"&lt;", u"<");
  ReplaceAll(text, u"&amp;", u"&");
  return text;
}

std::u16string EncodeEntities(std::u16string text) {
  ReplaceAll(text, u"&", u"&amp;");
  ReplaceAll(text, u">", u"&gt;");
  ReplaceAll(text, u"<", u"&lt;");
  return text;
}

std::u16string_view View(const YString& text) { return std::u16string_view(text.c_str(), text.GetLength()); }

enum class TagKind { kSkipped, kOpening, kClosing, kSelfClosing };

// Classifies the buffered tag text ("<" ... ">") and collects its content.
TagKind ClassifyTag(const std::u16string& tag, std::u16string& content) {
  content.clear();
  TagKind kind = TagKind::kOpening;
  char16_t previous = 0;
  bool afterClosingSlash = false;  // the previous character is the "/" of "</"
  for (char16_t c : tag) {
    if (previous == u'<' && (c == u'!' || c == u'?')) return TagKind::kSkipped;
    const bool closingSlash = previous == u'<' && c == u'/';
    if (closingSlash) {
      kind = TagKind::kClosing;
    } else if (previous == u'/' && c == u'>') {
      // "</>" is the closing tag of an element without a name, not a tag that closes itself.
      if (!afterClosingSlash) {
        kind = TagKind::kSelfClosing;
        if (!content.empty()) content.pop_back();
      }
    } else if (c != u'<' && c != u'>') {
      content += c;
    }
    previous = c;
    afterClosingSlash = closingSlash;
  }
  // A stray ">" in the text makes a tag without content: nothing to build from it. A tag of
  // its own without content is the element without a name, which the writer writes so: "<>"
  // opens one, "</>" closes it.
  if (content.empty() && tag.front() != u'<') return TagKind::kSkipped;
  return kind;
}

// Name and attribute text of an opening tag's content.
void SplitContent(const std::u16string& content, bool trimBareName, YXmlElement& element) {
  size_t space = content.find(u' ');
  if (space == std::u16string::npos) {
    element.m_strName = (trimBareName ? Trimmed(content) : content).c_str();
    return;
  }
  element.m_strName = Trimmed(std::u16string_view(content).substr(0, space)).c_str();
  element.m_strAttribute = DecodeEntities(Trimmed(std::u16string_view(content).substr(space + 1))).c_str();
}

bool ReadUtf8File(const std::u16string& path, std::u16string& text) {
  std::string bytes;
  if (!tw::ReadWholeFile(path.c_str(), bytes) || bytes.empty()) return false;
  YCharConv conv;
  const WCHAR* decoded = conv.utf82t(bytes.c_str());
  if (!decoded) return false;
  text = decoded;
  return true;
}

// Frees the subtree without recursion: a hostile file of nested tags must not exhaust the stack.
void DeleteChildren(YXmlElement& element) {
  std::vector<YXmlElement*> pending;
  pending.swap(element.m_children);
  element.m_nCursor = 0;
  while (!pending.empty()) {
    YXmlElement* child = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), child->m_children.begin(), child->m_children.end());
    child->m_children.clear();
    delete child;
  }
}

// A name the parser reads back as the same element: not empty, no blank (the name ends at the
// first one), none of "<", ">", "/" and no "!" or "?" first (those tags are skipped).
bool NameWritable(const YString& name) {
  const std::u16string_view text = View(name);
  if (text.empty() || text.front() == u'!' || text.front() == u'?') return false;
  for (char16_t c : text)
    if (IsBlank(c) || c == u'<' || c == u'>' || c == u'/') return false;
  return true;
}

bool AllNamesWritable(const YXmlElement& root) {
  std::vector<const YXmlElement*> pending{&root};
  while (!pending.empty()) {
    const YXmlElement* element = pending.back();
    pending.pop_back();
    if (!NameWritable(element->m_strName)) return false;
    pending.insert(pending.end(), element->m_children.begin(), element->m_children.end());
  }
  return true;
}

// Indentation stops growing here: it is only for the reader's eye, and past it a deep document
// would be written in a size that grows with the square of its depth.
constexpr std::size_t kMostIndent = 64;

}  // namespace

// --- YXmlElement ---

YXmlElement::YXmlElement() : m_pParent(nullptr), m_nCursor(0) {}

YXmlElement::~YXmlElement() { DeleteChildren(*this); }

YString YXmlElement::GetValue(YString name) {
  if (m_attributes.empty()) {
    std::u16string_view text = View(m_strAttribute);
    std::u16string pairName, value;
    bool inValue = false;
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      if (!inValue) {
        if (c == u'=' && i + 1 < text.size() && text[i + 1] == u'"') {
          inValue = true;
          ++i;
        } else {
          pairName += c;
        }
      } else if (c == u'"') {
        m_attributes.emplace_back(YString(Trimmed(pairName).c_str()), YString(value.c_str()));
        pairName.clear();
        value.clear();
        inValue = false;
      } else {
        value += c;
      }
    }
  }
  for (const auto& pair : m_attributes) {
    if (tw::WideCompareNoCase(View(pair.first), View(name)) == 0) return pair.second;
  }
  return YString();
}

void YXmlElement::Trim(const WCHAR* text, WCHAR** result) {
  std::u16string trimmed = Trimmed(text ? std::u16string_view(text) : std::u16string_view());
  *result = trimmed.empty() ? nullptr : ombrixlib::CopyText(YString(trimmed.c_str()));
}

// --- YXmlDocument ---

YXmlDocument::YXmlDocument() : m_nDepth(-1), m_pCurrent(&m_root) { ombrixlib::FileTextCache::Instance(); }

YXmlDocument::~YXmlDocument() { ombrixlib::FileTextCache::Instance().Save(); }

int YXmlDocument::Load(const WCHAR* path) {
  if (!path) return 0;
  std::u16string text;
  if (!ombrixlib::FileTextCache::Instance().Read(path, false, ReadUtf8File, text)) return 0;
  return Parse(text.c_str());
}

int YXmlDocument::Parse(const WCHAR* text) {
  DeleteContents();
  m_strDocument = text;
  std::u16string tag, run, content;
  bool inTag = false;
  for (const WCHAR* p = m_strDocument.c_str(); *p; ++p) {
    char16_t c = *p;
    if (c == u'<') {
      tag += c;
      m_pCurrent->m_strText = DecodeEntities(Trimmed(run)).c_str();
      run.clear();
      inTag = true;
    } else if (c == u'>') {
      tag += c;
      TagKind kind = ClassifyTag(tag, content);
      tag.clear();
      inTag = false;
      if (kind == TagKind::kOpening || kind == TagKind::kSelfClosing) {
        if (m_root.m_strName.IsEmpty()) {
          SplitContent(content, true, m_root);
        } else {
          auto* element = new YXmlElement;
          SplitContent(content, false, *element);
          element->m_pParent = m_pCurrent;
          m_pCurrent->m_children.push_back(element);
          m_pCurrent = element;
        }
      }
      if ((kind == TagKind::kClosing || kind == TagKind::kSelfClosing) && m_pCurrent->m_pParent)
        m_pCurrent = m_pCurrent->m_pParent;
    } else if (inTag) {
      tag += c;
    } else {
      run += c;
    }
  }
  return 1;
}

int YXmlDocument::Store(const WCHAR* path) {
  if (!path || !AllNamesWritable(m_root)) return 0;
  YString text = Generate();
  YCharConv conv;
  int count = 0;
  const char* bytes = conv.t2utf8(text.c_str(), &count);
  if (!bytes || count < 1) return 0;
  // Replaced in one step, so a failed store keeps the previous file whole.
  return tw::ReplaceFileContents(path, std::string_view(bytes, size_t(count - 1))) ? 1 : 0;
}

YString YXmlDocument::Generate() {
  YString out(u"<?xml version=\"1.0\"?>\r\n");
  m_nDepth = 0;
  GenerateElement(&m_root, out);
  m_nDepth = -1;
  return out;
}

// Iterative, as the parse and the teardown are: a document of deep nesting must not exhaust the
// stack. An element's text goes where the parser takes it back: right before its closing tag,
// after its children.
void YXmlDocument::GenerateElement(YXmlElement* element, YString& result) {
  // Built as one standard string and handed over once: appending to the library string copies.
  std::u16string out;
  struct Open {
    YXmlElement* element;
    std::size_t next;  // the next child to write
  };
  const auto indent = [](std::size_t depth) { return std::u16string(std::min(depth, kMostIndent), u' '); };
  const auto openTag = [&](YXmlElement* e, std::size_t depth) {
    out += indent(depth);
    out += u"<";
    out += View(e->m_strName);
    if (!e->m_strAttribute.IsEmpty()) {
      out += u" ";
      out += EncodeEntities(std::u16string(View(e->m_strAttribute)));
      // A "/" right before ">" would make the tag self-closing; the reader trims the blank.
      if (out.back() == u'/') out += u" ";
    }
    out += u">";
    if (e->m_strText.IsEmpty() || !e->m_children.empty()) out += u"\r\n";
  };
  const auto closeTag = [&](YXmlElement* e, std::size_t depth) {
    if (!e->m_strText.IsEmpty()) {
      if (!e->m_children.empty()) out += indent(depth + 1);
      out += EncodeEntities(std::u16string(View(e->m_strText)));
    } else {
      out += indent(depth);
    }
    out += u"</";
    out += View(e->m_strName);
    out += u">\r\n";
  };
  const std::size_t base = static_cast<std::size_t>(std::max(m_nDepth, 0));
  std::vector<Open> open{{element, 0}};
  openTag(element, base);
  while (!open.empty()) {
    Open& top = open.back();
    const std::size_t depth = base + open.size() - 1;
    if (top.next == top.element->m_children.size()) {
      closeTag(top.element, depth);
      open.pop_back();
      continue;
    }
    YXmlElement* child = top.element->m_children[top.next++];
    openTag(child, depth + 1);
    open.push_back({child, 0});
  }
  result += out.c_str();
}

void YXmlDocument::DeleteContents() {
  DeleteChildren(m_root);
  m_root.m_strName = u"";
  m_root.m_strAttribute = u"";
  m_root.m_strText = u"";
  m_root.m_strSearchName = u"";
  // Pairs split from the old attribute text would answer for the next document's root.
  m_root.m_attributes.clear();
  m_pCurrent = &m_root;
}

YXmlElement* YXmlDocument::GetRootElement() { return &m_root; }

YXmlElement* YXmlDocument::GetFirstChildElement(YXmlElement* element) {
  if (!element) return nullptr;
  element->m_nCursor = 0;
  return GetNextSiblingElement(element);
}

YXmlElement* YXmlDocument::GetNextSiblingElement(YXmlElement* element) {
  if (!element || element->m_nCursor >= element->m_children.size()) return nullptr;
  return element->m_children[element->m_nCursor++];
}

YXmlElement* YXmlDocument::FindElement(YXmlElement* element, YString name) {
  if (!element) return nullptr;
  element->m_strSearchName = name;
  element->m_nCursor = 0;
  return FindNextElement(element);
}

YXmlElement* YXmlDocument::FindNextElement(YXmlElement* element) {
  if (!element) return nullptr;
  for (; element->m_nCursor < element->m_children.size(); ++element->m_nCursor) {
    YXmlElement* child = element->m_children[element->m_nCursor];
    if (tw::WideCompareNoCase(View(child->m_strName), View(element->m_strSearchName)) == 0) return child;
  }
  return nullptr;
}

YXmlElement* YXmlDocument::AddElement(YXmlElement* parent, const WCHAR* name, const WCHAR* text,
                                      const WCHAR* attribute) {
  if (!parent) return nullptr;
  auto* element = new YXmlElement;
  element->m_strName = Trimmed(name ? std::u16string_view(name) : std::u16string_view()).c_str();
  element->m_strText = text;
  element->m_strAttribute = attribute;
  parent->m_children.push_back(element);
  return element;
}

bool YXmlDocument::Replace(const WCHAR* source, WCHAR** result, const WCHAR* search, const WCHAR* replacement,
                           int start) {
  std::u16string_view text = source ? std::u16string_view(source) : std::u16string_view();
  std::u16string_view wanted = search ? std::u16string_view(search) : std::u16string_view();
  size_t from = start > 0 ? std::min(size_t(start), text.size()) : 0;
  // A plain search: a partial match that fails is retried from its next character, so "ab" is
  // found in "aab".
  size_t found = wanted.empty() ? std::u16string_view::npos : text.find(wanted, from);
  if (found != std::u16string_view::npos) {
    std::u16string out(text.substr(0, found));
    out += replacement ? replacement : u"";
    out += text.substr(found + wanted.size());
    *result = ombrixlib::CopyText(YString(out.c_str()));
    return true;
  }
  *result = ombrixlib::CopyText(YString(std::u16string(text.substr(from)).c_str()));
  return false;
}
