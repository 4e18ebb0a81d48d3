// A damaged backup in the profile's backup folder, as the recovery reads it: the bytes as a tab
// session's model and as a bookmark document, which is then written again. No input may crash,
// and what the document writes must parse, read again and write the same text.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "model/BookmarkDataUnit.h"
#include "model/TabGroupDataUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = fuzz::Utf8Text(data, size);
  std::u16string error;
  ComPtr<IJSONValue> value = TJSONParser::ParseJSONText(text, error);
  if (value && error.empty()) {
    if (ComPtr<ITabManager> manager = TTabItemFactory::CreateTabManager(value.Get(), nullptr, 0))
      for (INT g = 0; g < manager->GetCount(); ++g) fuzz::Check(manager->GetItem(g)->GetCount() >= 0, "a group without tabs");
  }
  ComPtr<IBookmarkData> document = CreateBookmarkDataFromText(text, nullptr);
  if (!document) return 0;
  const std::u16string written = document->GetJSONText();
  ComPtr<IBookmarkData> again = CreateBookmarkDataFromText(written, nullptr);
  fuzz::Check(bool(again), "the written document does not read");
  fuzz::Check(again->GetJSONText() == written, "the written document does not write the same again");
  return 0;
}
