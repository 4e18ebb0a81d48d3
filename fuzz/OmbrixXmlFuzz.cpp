// OmbrixLib's YXmlDocument, over text and over a UTF-8 file, and its writer: a document read
// back from what it wrote, or from the file it stored, must have the same elements, attributes
// and texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "ombrixlib/YXmlDocument.h"

namespace {

std::u16string Text(const YString& text) { return std::u16string(text.c_str(), text.GetLength()); }

// Names the writer cannot write so that they read back: one that begins with "/" reads as a
// closing tag, one that begins with "!" or "?" is passed over, and one that ends in "/" makes
// its closing tag read as a tag that closes itself. Store refuses such documents; Generate
// writes them anyway, so their text is not compared.
bool HasNameReadOtherwise(YXmlElement* root) {
  std::vector<YXmlElement*> pending{root};
  while (!pending.empty()) {
    YXmlElement* e = pending.back();
    pending.pop_back();
    const std::u16string_view name(e->m_strName.c_str(), e->m_strName.GetLength());
    if (!name.empty() && (std::u16string_view(u"/!?").find(name.front()) != std::u16string_view::npos ||
                          name.back() == u'/'))
      return true;
    pending.insert(pending.end(), e->m_children.begin(), e->m_children.end());
  }
  return false;
}

bool SameTree(YXmlElement* a, YXmlElement* b) {
  std::vector<std::pair<YXmlElement*, YXmlElement*>> pending{{a, b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (Text(x->m_strName) != Text(y->m_strName) || Text(x->m_strAttribute) != Text(y->m_strAttribute)) return false;
    if (x->m_children.size() != y->m_children.size()) return false;
    if (Text(x->m_strText) != Text(y->m_strText)) return false;
    for (std::size_t i = 0; i < x->m_children.size(); ++i) pending.push_back({x->m_children[i], y->m_children[i]});
  }
  return true;
}

void Query(YXmlDocument& document) {
  YXmlElement* root = document.GetRootElement();
  for (YXmlElement* child = document.GetFirstChildElement(root); child; child = document.GetNextSiblingElement(root)) {
    child->GetValue(u"id");
    child->GetValue(u"name");
  }
  document.FindElement(root, u"item");
}

void CheckRoundTrip(YXmlDocument& document) {
  if (HasNameReadOtherwise(document.GetRootElement())) return;
  const YString written = document.Generate();
  YXmlDocument again;
  again.Parse(written.c_str());
  fuzz::Check(SameTree(document.GetRootElement(), again.GetRootElement()), "the writer's text reads back as another tree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = fuzz::UpToNul(fuzz::Utf8Text(data, size));
  YXmlDocument document;
  fuzz::Check(document.Parse(text.c_str()) == 1, "parsing answers 0");
  Query(document);
  CheckRoundTrip(document);

  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("in.xml"), fuzz::Bytes(data, size));
  YXmlDocument loaded;
  // Store refuses a name it cannot write back (one that is empty or holds a blank, too); a
  // document it stores loads back the same.
  if (loaded.Load(folder.WidePathOf("in.xml").c_str()) == 1 && loaded.Store(folder.WidePathOf("out.xml").c_str()) == 1) {
    YXmlDocument stored;
    fuzz::Check(stored.Load(folder.WidePathOf("out.xml").c_str()) == 1, "a stored document does not load");
    fuzz::Check(SameTree(loaded.GetRootElement(), stored.GetRootElement()), "a stored document loads as another tree");
  }
  return 0;
}
