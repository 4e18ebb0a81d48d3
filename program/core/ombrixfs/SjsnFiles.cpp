#include "SjsnFiles.h"

#include <cmath>
#include <unordered_set>

#include "core_library/TextFiles.h"
#include "platform/kernel/file.h"

namespace ombrixfs {

using bookmark::BookmarkTreeItem;

namespace {

// Members the item files carry for the tree's own bookkeeping, which a file never changes.
const std::unordered_set<std::u16string_view> kIgnoredMembers = {u"updatetime", u"lastupdatetime", u"permanent",
                                                                 u"id",         u"type",           u"parent",
                                                                 u"children",   u"label",          u"color"};

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int length;
    unsigned minimum;
    unsigned code;
    if ((lead & 0xE0) == 0xC0) length = 2, minimum = 0x80, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) length = 3, minimum = 0x800, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) length = 4, minimum = 0x10000, code = lead & 0x07;
    else return false;
    if (i + std::size_t(length) > bytes.size()) return false;
    for (int k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + std::size_t(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += std::size_t(length);
  }
  return true;
}

std::string ReadFileBytes(const std::u16string& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[8192];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

bool WriteValue(const std::u16string& path, const WideJsonValue& value) {
  return SUCCEEDED(ReplaceFileBytes(path.c_str(), value.SerializeUtf8()));
}

std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || folder.back() == u'/') return folder + name;
  return folder + u"/" + name;
}

// "favicon", "name" and "uri" are the item's fields; false for any other key.
bool SetField(BookmarkTreeItem& item, std::u16string_view key, const WideJsonValue& value) {
  std::u16string* field = key == u"favicon" ? &item.favicon : key == u"name" ? &item.name : key == u"uri" ? &item.uri : nullptr;
  if (!field) return false;
  if (const auto* text = value.GetPayload<std::u16string>()) *field = *text;
  return true;
}

bool SetOptionalText(BookmarkTreeItem& item, std::u16string_view key, const WideJsonValue& value) {
  if (key != u"comment" && key != u"feed") return false;
  if (const auto* text = value.GetPayload<std::u16string>()) SetOptionalTextProperty(item, std::u16string(key), *text);
  return true;
}

}  // namespace

void SetOptionalTextProperty(BookmarkTreeItem& item, const std::u16string& key, const std::u16string& text) {
  if (!text.empty()) {
    item.properties[key] = text;
  } else if (auto found = item.properties.find(key); found != item.properties.end()) {
    found->second.clear();
  }
}

void ExportProperties(const BookmarkTreeItem& item, WideJsonObject& object) {
  for (const char16_t* key : {u"comment", u"favicon", u"name", u"uri", u"feed"})
    object.insert_or_assign(key, WideJsonValue::FromString(item.GetProperty(key)));
  object.insert_or_assign(u"addtime", WideJsonValue::FromNumber(double(item.addtime)));
  for (const auto& [key, text] : item.properties) object.insert_or_assign(key, WideJsonValue::FromString(text));
}

bool WriteSjsnItemFile(const std::u16string& folder, const BookmarkTreeItem& item) {
  WideJsonObject object;
  ExportProperties(item, object);
  return WriteValue(Joined(folder, item.id + kSjsnExtension), WideJsonValue::FromObject(std::move(object)));
}

void ApplySjsnItemProperties(const WideJsonObject& object, BookmarkTreeItem& item) {
  for (const auto& [key, value] : object) {
    const std::u16string_view name = key.View();
    if (kIgnoredMembers.count(name) || SetField(item, name, value) || SetOptionalText(item, name, value)) continue;
    if (name == u"addtime") {
      if (value.IsNumber() && std::isfinite(value.NumberRef()) && std::fabs(value.NumberRef()) < 9007199254740992.0)
        item.addtime = static_cast<std::int64_t>(std::trunc(value.NumberRef()));
      continue;
    }
    if (const auto* text = value.GetPayload<std::u16string>()) item.properties[std::u16string(name)] = *text;
  }
}

void ApplyNestedSjsnItemProperties(const WideJsonObject& object, BookmarkTreeItem& item) {
  for (const auto& [key, value] : object) {
    const std::u16string_view name = key.View();
    if (kIgnoredMembers.count(name) || name == u"delete" || name == u"ombrixfs") continue;
    if (SetField(item, name, value) || SetOptionalText(item, name, value)) continue;
    // The nested form keeps every other member as text, "addtime" among them; arrays and
    // objects have no text to keep.
    if (value.IsArray() || value.IsObject()) continue;
    item.properties[std::u16string(name)] = value.ToStr();
  }
}

WideJsonValue ParseSjsnBytes(std::string_view bytes) {
  WideJsonValue value;
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  if (IsValidUtf8(bytes))
    ParseWideJsonUtf8(value, begin, end, nullptr);
  else
    ParseWideJson(value, begin, end, nullptr);
  return value;
}

void ReadSjsnItemFile(const std::u16string& folder, const std::u16string& id, BookmarkTreeItem& item) {
  const WideJsonValue value = ParseSjsnBytes(ReadFileBytes(Joined(folder, id + kSjsnExtension)));
  const auto* object = value.GetPayload<WideJsonObject>();
  if (!object) return;
  if (auto inner = object->find(id); inner != object->end() && inner->second.IsObject())
    ApplyNestedSjsnItemProperties(*inner->second.GetPayload<WideJsonObject>(), item);
  else
    ApplySjsnItemProperties(*object, item);
}

WideJsonObject ReadSjsnTreeFile(const std::u16string& path) {
  WideJsonValue value = ParseSjsnBytes(ReadFileBytes(path));
  if (auto* object = value.GetPayload<WideJsonObject>()) return std::move(*object);
  return {};
}

bool WriteSjsnTreeFile(const std::u16string& path, const WideJsonObject& object) {
  // An unchanged tree leaves the file alone, so that OmbrixFS sees no change.
  const std::string text = WideJsonValue::FromObject(object).SerializeUtf8();
  if (ReadFileBytes(path) == text) return true;
  return SUCCEEDED(ReplaceFileBytes(path.c_str(), text));
}

}  // namespace ombrixfs
