#include "LastVisitedFile.h"

#include <cstdint>
#include <limits>

#include "core_library/TextFiles.h"
#include "core_library/WideJsonValue.h"
#include "platform/utf16.h"

namespace importer {

namespace {

const WideJsonValue* Member(const WideJsonObject& entry, std::u16string_view key) {
  const auto found = entry.find(key);
  return found == entry.end() ? nullptr : &found->second;
}

std::u16string TextOf(const WideJsonObject& entry, std::u16string_view key) {
  const WideJsonValue* value = Member(entry, key);
  const std::u16string* text = value ? value->GetPayload<std::u16string>() : nullptr;
  return text ? *text : std::u16string();
}

// A whole decimal number, as a JSON number or as text, within [0, limit]; 0 otherwise.
std::int64_t DecimalOf(const WideJsonObject& entry, std::u16string_view key, bool allowNegative) {
  const WideJsonValue* value = Member(entry, key);
  if (!value) return 0;
  constexpr double kLimit = 9223372036854775807.0;
  if (value->IsNumber()) {
    const double number = value->NumberRef();
    if (!(number >= (allowNegative ? -kLimit : 0.0) && number < kLimit) || number != double(std::int64_t(number)))
      return 0;
    return std::int64_t(number);
  }
  const std::u16string* text = value->GetPayload<std::u16string>();
  if (!text || text->empty()) return 0;
  std::size_t start = 0;
  bool negative = false;
  if (allowNegative && (*text)[0] == u'-') {
    negative = true;
    start = 1;
  }
  if (start == text->size()) return 0;
  std::uint64_t result = 0;
  for (std::size_t i = start; i < text->size(); ++i) {
    const char16_t c = (*text)[i];
    if (c < u'0' || c > u'9') return 0;
    if (result > (std::uint64_t(std::numeric_limits<std::int64_t>::max()) - (c - u'0')) / 10) return 0;
    result = result * 10 + std::uint64_t(c - u'0');
  }
  return negative ? -std::int64_t(result) : std::int64_t(result);
}

}  // namespace

HRESULT ParseLastVisited(std::u16string_view text, std::vector<HistoryRow>& rows) {
  rows.clear();
  if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
  if (tw::WideTrim(text).empty()) return S_OK;
  WideJsonValue document;
  const char16_t* end = text.data() + text.size();
  const char16_t* stop = ParseWideJson(document, text.data(), end, nullptr);
  const WideJsonArray* entries = document.GetPayload<WideJsonArray>();
  if (!entries || !stop || !tw::WideTrim(std::u16string_view(stop, std::size_t(end - stop))).empty()) return E_FAIL;
  for (const WideJsonValue& element : *entries) {
    const WideJsonObject* entry = element.GetPayload<WideJsonObject>();
    if (!entry) continue;
    HistoryRow row;
    row.address = TextOf(*entry, u"uri");
    row.title = TextOf(*entry, u"name");
    row.favicon = TextOf(*entry, u"favicon");
    row.lastVisit = DecimalOf(*entry, u"lastvisit", false);
    row.visitCount = DecimalOf(*entry, u"count", true);
    rows.push_back(std::move(row));
  }
  return S_OK;
}

HRESULT ReadLastVisitedFile(const std::u16string& path, std::vector<HistoryRow>& rows) {
  rows.clear();
  std::u16string text;
  if (ReadUtf8TextFileChecked(path.c_str(), text) != S_OK) return E_FAIL;
  return ParseLastVisited(text, rows);
}

}  // namespace importer
