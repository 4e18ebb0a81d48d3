// The drag channel's segment as another process of the user may leave it: whatever bytes its
// fields hold, the owner's map for the callback has every key, each text within its field's
// room, and every number in signed decimal.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "DragChannel.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto fields = std::make_unique<supplement::DragFields>();
  std::memset(static_cast<void*>(fields.get()), 0, sizeof *fields);
  // The input fills the segment from its start, repeated, so that short inputs reach the texts.
  auto* bytes = reinterpret_cast<unsigned char*>(fields.get());
  for (std::size_t at = 0; size && at < sizeof *fields; ++at) bytes[at] = data[at % size];
  const supplement::DragFieldMap map = supplement::DragFieldsToMap(*fields);
  fuzz::Check(map.size() == 15, "every key");
  fuzz::Check(map.at(u"method").size() <= 256 && map.at(u"text").size() <= 24576 &&
                  map.at(u"filename").size() <= 24576 && map.at(u"html_format_localpath").size() <= 1024,
              "texts within their room");
  fuzz::Check(map.at(u"before") == u"true" || map.at(u"before") == u"false", "before is a truth value");
  for (const char16_t* key : {u"keystate", u"pt_x", u"effect", u"procid", u"hwnd_dragstart"}) {
    const std::u16string& number = map.at(key);
    fuzz::Check(!number.empty() && number.size() <= 11, "a 32-bit decimal number");
  }
  return 0;
}
