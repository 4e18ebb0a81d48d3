#include "core_library/RecentTexts.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "core_library/Settings.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

namespace {

// A decimal position with an optional sign; nothing for a text that is no number or does not
// fit in 32 bits.
std::optional<long long> ParsePosition(std::u16string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

RecentTexts::RecentTexts(const char16_t* section, const char16_t* countName, std::size_t most)
    : section_(section), countKey_(u"client." + section_ + u"-" + countName), most_(most) {}

void RecentTexts::Add(std::u16string text) {
  if (auto it = std::find(texts_.begin(), texts_.end(), text); it != texts_.end()) texts_.erase(it);
  texts_.insert(texts_.begin(), std::move(text));
  if (texts_.size() > most_) texts_.resize(most_);
}

HRESULT RecentTexts::RemoveAt(const char16_t* position) {
  const std::optional<long long> index = position ? ParsePosition(position) : std::nullopt;
  if (!index) return E_INVALIDARG;
  if (*index < 0 || std::size_t(*index) >= texts_.size()) return E_OUTOFMEMORY;
  texts_.erase(texts_.begin() + std::ptrdiff_t(*index));
  return S_OK;
}

HRESULT RecentTexts::HandOut(YzIStringArray** texts) const {
  if (!texts) return E_POINTER;
  auto array = YziStringArray::Create();
  if (!array) return E_OUTOFMEMORY;
  for (const auto& text : texts_) array->Add(text.c_str());
  *texts = ComPtr<YzIStringArray>(std::move(array)).Detach();
  return S_OK;
}

std::u16string RecentTexts::TextKey(std::size_t position) const {
  return u"client." + section_ + tw::WideFormat(u"-SD%d", int(position));
}

// 0 when the count is missing or no number.
std::size_t RecentTexts::StoredCount(YzIPropertyService* properties) const {
  const long long count = ReadSettingNumber(properties, countKey_.c_str(), 0, SettingLayer::User);
  return count > 0 ? std::size_t(count) : 0;
}

std::vector<std::u16string> RecentTexts::ReadStored(YzIPropertyService* properties, std::size_t limit) const {
  std::vector<std::u16string> stored;
  if (!properties) return stored;
  const std::size_t count = std::min(StoredCount(properties), limit);
  for (std::size_t i = 0; i < count; ++i)
    stored.push_back(ReadSettingText(properties, TextKey(i).c_str(), u"", SettingLayer::User));
  return stored;
}

void RecentTexts::Save(YzIPropertyService* properties) const {
  if (!properties) return;
  const std::size_t old = StoredCount(properties);
  properties->SetValue(countKey_.c_str(), tw::WideFormat(u"%d", int(texts_.size())).c_str());
  for (std::size_t i = 0; i < texts_.size(); ++i) properties->SetValue(TextKey(i).c_str(), texts_[i].c_str());
  for (std::size_t i = texts_.size(); i < old; ++i) properties->RemoveValue(TextKey(i).c_str());
}
