// The ".sjsn" files as bytes the file organiser could leave: a bookmark's item file in its flat
// or nested form, and the label-group and folder tree files. Whatever the bytes, reading them
// answers a value and applying them to an item leaves it whole; the flat form written from that
// item is plain ASCII and reads back with the same name, address, favicon and comment.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "SjsnFiles.h"
#include "core_library/WideJsonValue.h"

namespace {

constexpr char16_t kId[] = u"{B0000000-0000-0000-0000-000000000001}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const WideJsonValue value = ombrixfs::ParseSjsnBytes(bytes);
  const auto* object = value.GetPayload<WideJsonObject>();
  if (!object) return 0;

  bookmark::BookmarkTreeItem item;
  item.id = kId;
  item.type = bookmark::kBookmarkItem;
  if (auto inner = object->find(kId); inner != object->end() && inner->second.IsObject())
    ombrixfs::ApplyNestedSjsnItemProperties(*inner->second.GetPayload<WideJsonObject>(), item);
  else
    ombrixfs::ApplySjsnItemProperties(*object, item);

  WideJsonObject written;
  ombrixfs::ExportProperties(item, written);
  const std::string text = WideJsonValue::FromObject(written).SerializeUtf8();
  for (char c : text) fuzz::Check(static_cast<unsigned char>(c) < 0x80, "an item file is not plain ASCII");

  const WideJsonValue back = ombrixfs::ParseSjsnBytes(text);
  const auto* backObject = back.GetPayload<WideJsonObject>();
  fuzz::Check(backObject != nullptr, "a written item file does not read");
  bookmark::BookmarkTreeItem again;
  again.id = kId;
  ombrixfs::ApplySjsnItemProperties(*backObject, again);
  fuzz::Check(again.name == item.name && again.uri == item.uri && again.favicon == item.favicon,
              "an item file does not read back as written");
  fuzz::Check(again.GetProperty(u"comment") == item.GetProperty(u"comment"), "a comment does not read back");
  fuzz::Check(again.addtime == item.addtime, "the add time does not read back");
  return 0;
}
