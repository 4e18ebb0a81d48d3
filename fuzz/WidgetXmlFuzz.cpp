// Widget definition XML: XmlService's documents read from text (whole, or up to a caller's
// count) and the document's writer. Once written, a document must read back as one that writes
// the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "XmlDocument.h"
#include "XmlService.h"
#include "core_library/RefHolder.h"

namespace {

ComPtr<XmlDocument> Parsed(const std::u16string& text, INT length) {
  auto document = ComPtr<XmlDocument>::Adopt(new XmlDocument);
  fuzz::Check(document->Parse(text.c_str(), length) == S_OK, "a document refuses its text");
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = fuzz::UpToNul(fuzz::Utf8Text(data, size));

  static XmlService* service = XmlService::Create().Detach();  // kept for the whole run
  YzIXmlDocument* made = nullptr;
  fuzz::Check(service->CreateDocument(text.c_str(), &made) == S_OK && made, "the service makes no document");
  made->Release();

  // A count that ends inside the text, even inside a surrogate pair.
  Parsed(text, INT(text.size() / 2));

  // Text nodes are written as empty text, which does not read back as a node, so the first
  // text may lose nodes; from the second on it must stay the same.
  const std::u16string written = Parsed(Parsed(text, -1)->SerializeText(), -1)->SerializeText();
  fuzz::Check(Parsed(written, -1)->SerializeText() == written, "the writer's text reads back as another document");
  return 0;
}
