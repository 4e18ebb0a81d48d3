#include "ClientSettings.h"

#include "core_library/YzIDirectoryService.h"
#include "platform/utf16.h"

namespace client {

namespace {

bool Read(YzIPropertyService* properties, const char16_t* key, Layer layer, std::u16string& text) {
  if (!properties || !key) return false;
  StringPtr value;
  HRESULT hr = layer == Layer::User       ? properties->GetValue1(key, value.Put())
               : layer == Layer::Defaults ? properties->GetValue2(key, value.Put())
                                          : properties->GetValue(key, value.Put());
  if (hr != S_OK || !value) return false;
  text = GetStdStringFromInterface(value.Get(), u"");
  return true;
}

}  // namespace

std::u16string ReadSetting(YzIPropertyService* properties, const char16_t* key, Layer layer,
                           const std::u16string& fallback) {
  std::u16string text;
  return Read(properties, key, layer, text) ? text : fallback;
}

bool HasSetting(YzIPropertyService* properties, const char16_t* key, Layer layer) {
  std::u16string text;
  return Read(properties, key, layer, text);
}

long long ReadSignedSetting(YzIPropertyService* properties, const char16_t* key, Layer layer) {
  const std::u16string text = ReadSetting(properties, key, layer);
  return text.empty() ? 0 : tw::WideToInt64(text.c_str(), nullptr, 10);
}

unsigned long long ParseUnsignedText(const std::u16string& text) {
  return text.empty() ? 0 : tw::WideToUInt64(text.c_str(), nullptr, 10);
}

unsigned long long ReadUnsignedSetting(YzIPropertyService* properties, const char16_t* key, Layer layer) {
  return ParseUnsignedText(ReadSetting(properties, key, layer));
}

bool ReadBoolSetting(YzIPropertyService* properties, const char16_t* key, bool fallback, Layer layer) {
  const std::u16string text = ReadSetting(properties, key, layer);
  if (text == u"true") return true;
  if (text == u"false") return false;
  return fallback;
}

std::u16string DictionaryText(YzIStringDictionary* dictionary, const char16_t* key, const std::u16string& fallback) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put())) || !value) return fallback;
  return GetStdStringFromInterface(value.Get(), fallback);
}

ComPtr<YzIStringDictionary> EventParameters(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put()))) parameters.Reset();
  return parameters;
}

std::u16string DirectoryPath(const char16_t* key) {
  auto directories = Service<YzIDirectoryService>("DirectoryService");
  StringPtr path;
  if (!directories || FAILED(directories->GetPath(key, path.Put())) || !path) return {};
  return GetStdStringFromInterface(path.Get(), u"");
}

}  // namespace client
