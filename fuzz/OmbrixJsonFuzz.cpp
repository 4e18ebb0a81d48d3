// OmbrixLib's JSON reader, over text and over a UTF-8 file: a tree it reads must copy into an
// equal tree, and every key it stored must be found again through the map's path lookup.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "ombrixlib/YJson.h"

namespace {

void Walk(YIJsonValue* value) {
  if (value->IsType(YIJsonValue::TYPE_MAP)) {
    auto* map = static_cast<YJsonMapValue*>(value);
    for (auto it = map->begin_keys(); it != map->end_keys(); ++it) {
      // A key without dots is a path to itself (a NUL would end the path).
      const std::u16string key(it->first.c_str(), it->first.GetLength());
      if (!key.empty() && key.find_first_of(std::u16string_view(u".\0", 2)) == std::u16string::npos) {
        YIJsonValue* found = nullptr;
        fuzz::Check(map->Get(it->first, &found) && found == it->second, "a stored key is not found by its path");
      }
      Walk(it->second);
    }
  } else if (value->IsType(YIJsonValue::TYPE_ARRAY)) {
    auto* array = static_cast<YJsonArrayValue*>(value);
    for (YIJsonValue* element : *array) Walk(element);
  }
}

void CheckTree(YIJsonValue* value) {
  if (!value) return;
  Walk(value);
  std::unique_ptr<YIJsonValue> copy(value->DeepCopy());
  fuzz::Check(copy != nullptr, "a tree does not copy");
  fuzz::Check(value->Equals(copy.get()) && copy->Equals(value), "a tree's copy differs from it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = fuzz::UpToNul(fuzz::Utf8Text(data, size));
  for (bool root : {false, true}) {
    YJsonReader reader;
    if (reader.Parse(text.c_str(), root)) {
      fuzz::Check(reader.GetValue() != nullptr, "a successful parse gave no value");
      CheckTree(reader.GetValue());
    } else {
      fuzz::Check(reader.GetValue() == nullptr, "a failed parse gave a value");
    }
  }
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("in.json"), fuzz::Bytes(data, size));
  YJsonReader fileReader;
  if (fileReader.Load(folder.WidePathOf("in.json").c_str())) CheckTree(fileReader.GetValue());
  return 0;
}
