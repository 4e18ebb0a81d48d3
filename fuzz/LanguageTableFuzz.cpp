// The translator's language tables: a msgpack map of UTF-8 texts to their translations, read
// from a file. A table that loads must then translate each of its texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include <msgpack.hpp>

#include "FuzzSupport.h"
#include "TranslatorService.h"
#include "core_library/RefHolder.h"

namespace {

// Decodes the file's bytes a second time, apart from the table, and asks the table for each key
// found there, so its keys are checked against what the file holds.
void CheckTranslations(LanguageTable* table, std::string_view bytes) {
  // A map entry takes at least two bytes, one for the key and one for the value, so a 10-byte file
  // is held to 5 entries; a header that claims more makes unpack throw.
  const msgpack::unpack_limit limit(bytes.size(), bytes.size() / 2, bytes.size(), bytes.size(), bytes.size(), bytes.size());
  msgpack::object_handle unpacked = msgpack::unpack(bytes.data(), bytes.size(), nullptr, nullptr, limit);
  // The handle owns the memory that root and its strings point into, so it has to outlive the
  // loop.
  const msgpack::object& root = unpacked.get();
  fuzz::Check(root.type == msgpack::type::MAP, "a table that loaded is no map");
  for (uint32_t i = 0; i < root.via.map.size; ++i) {
    const msgpack::object& key = root.via.map.ptr[i].key;
    const std::string utf8 = key.type == msgpack::type::STR ? std::string(key.via.str.ptr, key.via.str.size)
                                                            : std::string(key.via.bin.ptr, key.via.bin.size);
    const std::u16string text = tw::Utf8ToUtf16(utf8);
    YzIString* result = nullptr;
    const HRESULT hr = table->TranslateParts(text.c_str(), u"f", u"...", &result);
    fuzz::Check((hr == S_OK || hr == S_FALSE) && result, "a loaded text does not translate");
    // The result comes with a reference that this loop must give back for each key.
    result->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("1033.lng"), fuzz::Bytes(data, size));
  // Both tables load the same file, since Load takes a path whatever language the table was
  // created for.
  for (const char16_t* language : {u"1033", u"1041"}) {
    ComPtr<LanguageTable> table = LanguageTable::Create(language);
    fuzz::Check(table.Get() != nullptr, "no language table");
    const HRESULT loaded = table->Load(folder.WidePathOf("1033.lng").c_str());
    fuzz::Check(loaded == S_OK || loaded == E_FAIL, "an unexpected answer to loading a table");
    if (loaded == S_OK) CheckTranslations(table.Get(), fuzz::Bytes(data, size));
  }
  return 0;
}
