#include "core_library/Settings.h"

#include "core_library/RefHolder.h"
#include "platform/utf16.h"

std::optional<std::u16string> FindSettingText(YzIPropertyService* properties, const char16_t* key, SettingLayer layer) {
  if (!properties || !key) return std::nullopt;
  StringPtr value;
  const HRESULT hr = layer == SettingLayer::User       ? properties->GetValue1(key, value.Put())
                     : layer == SettingLayer::Defaults ? properties->GetValue2(key, value.Put())
                                                       : properties->GetValue(key, value.Put());
  if (FAILED(hr) || !value) return std::nullopt;
  return GetStdStringFromInterface(value.Get(), u"");
}

std::u16string ReadSettingText(YzIPropertyService* properties, const char16_t* key, std::u16string_view fallback,
                               SettingLayer layer) {
  std::optional<std::u16string> text = FindSettingText(properties, key, layer);
  return text ? std::move(*text) : std::u16string(fallback);
}

bool ReadSettingFlag(YzIPropertyService* properties, const char16_t* key, bool fallback, SettingLayer layer) {
  const std::optional<std::u16string> text = FindSettingText(properties, key, layer);
  if (!text) return fallback;
  if (*text == u"true") return true;
  if (*text == u"false") return false;
  return fallback;
}

long long ReadSettingNumber(YzIPropertyService* properties, const char16_t* key, long long fallback,
                            SettingLayer layer) {
  const std::optional<std::u16string> text = FindSettingText(properties, key, layer);
  if (!text || text->empty()) return fallback;
  char16_t* end = nullptr;
  const long long number = tw::WideToInt64(text->c_str(), &end, 10);
  return end == text->c_str() ? fallback : number;
}
