// The core's INI readers (the flat reader, the section reader and the property-tree reader
// under both) and its writer: what the writer makes of a map must read back as the same map,
// with either line end.
#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/property_tree/ini_parser.hpp>

#include "FuzzSupport.h"
#include "core_library/FlatIni.h"
#include "core_library/ini_parser.h"

namespace {

void CheckRoundTrip(const IniKeyMap& map) {
  for (const char16_t* separator : {u"\r\n", u"\n"}) {
    const std::u16string written = FormatIniText(map, separator);
    for (bool crlf : {false, true}) {
      IniKeyMap again;
      fuzz::Check(ParseIniText(written, again, crlf) == S_OK, "the writer's text has lines the reader skips");
      fuzz::Check(again == map, "the writer's text reads back as another map");
    }
    IniSectionMap sections;
    fuzz::Check(SUCCEEDED(ParseIniTextSections(written.c_str(), sections)), "the section reader refuses the writer's text");
  }
}

void Read(const std::u16string& text) {
  for (bool crlf : {false, true}) {
    IniKeyMap map;
    const HRESULT read = ParseIniText(text, map, crlf);
    fuzz::Check(read == S_OK || read == E_INVALIDARG, "an unexpected answer from the flat reader");
    CheckRoundTrip(map);
  }
  IniSectionMap sections;
  const HRESULT read = ParseIniTextSections(text.c_str(), sections);
  fuzz::Check(read == S_OK || read == S_FALSE || read == E_INVALIDARG, "an unexpected answer from the section reader");
  WidePropertyTree tree;
  try {
    read_ini(text, tree);
  } catch (const boost::property_tree::ini_parser_error&) {
    // The reader's documented answer to a malformed text.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As the UTF-8 files are read, and as UTF-16 files with every code unit possible; both file
  // readers end the text at its first NUL.
  Read(fuzz::UpToNul(fuzz::Utf8Text(data, size)));
  Read(fuzz::UpToNul(fuzz::Utf16Text(data, size)));
  return 0;
}
