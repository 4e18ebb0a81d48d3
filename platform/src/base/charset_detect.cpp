/*
 * Guesses the Windows code page of a run of bytes, with 0 for no answer. A byte-order mark decides
 * at once; otherwise uchardet names a charset and the table turns that name into a number.
 */
#include <uchardet.h>

#include <strings.h>

#include <cstring>
#include <type_traits>
#include <memory>
#include <string>

#include "platform/codepage.h"

namespace tw {
namespace {

struct CharsetName {
  const char* name;
  UINT codePage;
};

// uchardet's charset names and the Windows code pages that stand for them.
constexpr CharsetName kCharsets[] = {
    {"SHIFT_JIS", 932},     {"SHIFT-JIS", 932},   {"CP932", 932},       {"WINDOWS-31J", 932},
    {"EUC-JP", 51932},      {"ISO-2022-JP", 50220}, {"UTF-8", 65001},     {"UTF-16LE", 1200},
    {"UTF-16BE", 1201},     {"UTF-16", 1200},     {"UTF-7", 65000},     {"ASCII", 20127},
    {"US-ASCII", 20127},    {"WINDOWS-1252", 1252}, {"ISO-8859-1", 28591}, {"ISO-8859-15", 28605},
    {"WINDOWS-1251", 1251}, {"WINDOWS-1250", 1250}, {"GB18030", 54936},   {"GB2312", 936},
    {"BIG5", 950},          {"EUC-KR", 51949},    {"EUC-TW", 51950},    {"KOI8-R", 20866},
};

bool SameName(const char* a, const char* b) { return ::strcasecmp(a, b) == 0; }

}  // namespace

UINT DetectCodePage(std::string_view bytes) {
  if (bytes.empty()) return 0;
  // Byte-order marks are certain; uchardet reports them too, but not always under these names.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return 65001;
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return 1200;
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return 1201;
  // The detector is owned here because several returns follow, and each must free it.
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
  if (!detector) return 0;
  if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return 0;
  // Marks the end of the input, on which uchardet settles its verdict; the name is read only after
  // this.
  uchardet_data_end(detector.get());
  const char* name = uchardet_get_charset(detector.get());
  // uchardet gives an empty name when it reaches no verdict.
  if (!name || !*name) return 0;
  for (const CharsetName& entry : kCharsets)
    if (SameName(entry.name, name)) return entry.codePage;
  // A charset that was recognised but is not in the table also ends as 0.
  return 0;
}

}  // namespace tw
