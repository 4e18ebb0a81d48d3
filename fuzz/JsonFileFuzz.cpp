// The callers' entries to JSON: text to dictionaries and arrays through the wide reader, the
// property-tree reader of flat settings, and the JSON file loader with the saver whose files it
// reads back. What the writers make must read back.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>

#include "FuzzSupport.h"
#include "WideJsonCompare.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueConversions.h"
#include "core_library/WideJsonValue.h"

namespace {

// Owns one holder's reference.
struct HolderDrop {
  void operator()(RefHolder* holder) const {
    if (holder) holder->Drop();
  }
};
using Held = std::unique_ptr<RefHolder, HolderDrop>;

ComPtr<YzIDictionary> DictionaryOf(const Held& holder) {
  if (!holder || !holder->Get()) return {};
  return ComPtr<IUnknown>(holder->Get()).As<YzIDictionary>();
}

// Numbers beyond a double's range read as infinities, which the writer can only write as null,
// and a null member reads as no member: such texts lose the member by design.
bool HasInfiniteNumber(const std::u16string& text) {
  WideJsonValue root;
  std::u16string error;
  ParseWideJson(root, text.data(), text.data() + text.size(), &error);
  std::vector<const WideJsonValue*> pending{&root};
  while (!pending.empty()) {
    const WideJsonValue* value = pending.back();
    pending.pop_back();
    if (value->IsNumber() && !std::isfinite(value->NumberRef())) return true;
    if (const WideJsonArray* elements = value->GetPayload<WideJsonArray>())
      for (const WideJsonValue& element : *elements) pending.push_back(&element);
    if (const WideJsonObject* members = value->GetPayload<WideJsonObject>())
      for (const auto& [key, member] : *members) pending.push_back(&member);
  }
  return false;
}

WideJsonValue Parsed(const std::u16string& text) {
  WideJsonValue value;
  std::u16string error;
  ParseWideJson(value, text.data(), text.data() + text.size(), &error);
  fuzz::Check(error.empty(), "a dictionary's JSON text does not read");
  return value;
}

void CheckDictionaries(const std::u16string& text) {
  const Held first(ParseJsonTextToDictionary(text));
  fuzz::Check(first != nullptr, "no holder for a parsed text");
  ComPtr<YzIDictionary> dictionary = DictionaryOf(first);
  if (!dictionary || HasInfiniteNumber(text)) return;
  const std::u16string written = ValueToJsonText(dictionary.Get());
  const Held second(ParseJsonTextToDictionary(written));
  ComPtr<YzIDictionary> again = DictionaryOf(second);
  fuzz::Check(again.Get() != nullptr, "a dictionary's JSON text does not read back");
  fuzz::Check(fuzz::SameWideJsonValue(Parsed(ValueToJsonText(again.Get())), Parsed(written)),
              "a dictionary's JSON text reads back as another dictionary");
}

void CheckArrays(const std::u16string& text) {
  const Held held(ParseJsonTextToArray(text));
  fuzz::Check(held != nullptr, "no holder for a parsed text");
}

// The deepest nesting of brackets in the text (those inside strings and comments counted too).
int BracketDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  for (char c : text) {
    if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// JsonCpp fails a text nested deeper than 1000 levels, so the loader gives no holder for it. The
// saver nests a level for each dot of a key, and a save of a text whose brackets and dots come
// near that limit may write a file that the loader refuses: such texts are saved, not reloaded.
bool MaySaveBeyondTheLoadersLimit(std::string_view text) {
  return std::count(text.begin(), text.end(), '.') + BracketDepth(text) >= 990;
}

void CheckFlatSettings(const std::u16string& text) {
  try {
    const Held held(PtreeJsonTextToValue(text));
    if (!held || !held->Get()) return;
    ComPtr<YzIStringDictionary> settings = ComPtr<IUnknown>(held->Get()).As<YzIStringDictionary>();
    fuzz::Check(settings.Get() != nullptr, "flat settings are no string dictionary");
    // Keys with dots are written as nested paths, which the flat reader passes over, so only
    // the written text's soundness is asked for here.
    const Held again(PtreeJsonTextToValue(ValueToPtreeJsonText(settings.Get())));
    fuzz::Check(again && again->Get(), "flat settings' JSON text does not read back");
  } catch (const boost::property_tree::json_parser_error&) {
    // The reader's documented answer to a malformed text.
  }
}

void CheckFiles(std::string_view bytes) {
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("in.json"), bytes);
  const Held loaded(LoadValueFromJsonFile(folder.WidePathOf("in.json").c_str()));
  ComPtr<YzIDictionary> dictionary = DictionaryOf(loaded);
  if (!dictionary) return;
  if (MaySaveBeyondTheLoadersLimit(bytes)) {
    SaveValueAsJsonFile(folder.WidePathOf("deep.json").c_str(), dictionary.Get());
    return;
  }
  // The saver writes every value as text and keys as paths ("a.b" nests b inside a), so the
  // first save may change the data's shape, and a dotted key that meets a nested one is written
  // twice, of which the loader keeps one. From the second save on, a save and a load must keep
  // the data.
  const std::u16string first = folder.WidePathOf("first.json"), second = folder.WidePathOf("second.json"),
                       third = folder.WidePathOf("third.json");
  if (!SaveValueAsJsonFile(first.c_str(), dictionary.Get())) return;
  const Held reloaded(LoadValueFromJsonFile(first.c_str()));
  ComPtr<YzIDictionary> again = DictionaryOf(reloaded);
  fuzz::Check(again.Get() != nullptr, "a saved JSON file does not load");
  fuzz::Check(SaveValueAsJsonFile(second.c_str(), again.Get()), "a loaded JSON file does not save");
  const Held reloadedAgain(LoadValueFromJsonFile(second.c_str()));
  ComPtr<YzIDictionary> onceMore = DictionaryOf(reloadedAgain);
  fuzz::Check(onceMore.Get() != nullptr, "a saved JSON file does not load");
  fuzz::Check(SaveValueAsJsonFile(third.c_str(), onceMore.Get()), "a loaded JSON file does not save");
  fuzz::Check(fuzz::ReadFile(folder.PathOf("second.json")) == fuzz::ReadFile(folder.PathOf("third.json")),
              "a saved JSON file loads as other data");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = fuzz::Utf8Text(data, size);
  CheckDictionaries(text);
  CheckArrays(text);
  CheckFlatSettings(text);
  CheckFiles(fuzz::Bytes(data, size));
  return 0;
}
