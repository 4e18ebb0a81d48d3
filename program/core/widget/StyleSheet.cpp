#include "StyleSheet.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "core_library/HResultGuard.h"
#include "core_library/RefHolder.h"
#include "core_library/ValueObjects.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

std::u16string Trimmed(std::u16string_view text) { return std::u16string(tw::WideTrim(text)); }

// The selectors of a member name: split at commas, a run of commas counting as one, each piece
// trimmed. A comma at either end gives an empty selector, used like any other.
std::vector<std::u16string> Selectors(const std::u16string& list) {
  std::vector<std::u16string> out;
  size_t start = 0;
  while (true) {
    size_t comma = list.find(u',', start);
    out.push_back(Trimmed(std::u16string_view(list).substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start)));
    if (comma == std::u16string::npos) break;
    start = list.find_first_not_of(u',', comma);
    if (start == std::u16string::npos) start = list.size();
  }
  return out;
}

// JSON nests at most this deep: the reader recurses once per level, and a sheet needs two.
constexpr int kMaxJsonDepth = 256;

// The line (from 1) of the first object or array nested deeper than kMaxJsonDepth, or 0.
int FindTooDeepJson(const std::string& text) {
  int depth = 0, line = 1;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxJsonDepth) return line;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return 0;
}

void ShowParseError(LPCWSTR name, int line, const std::u16string& message) {
  std::u16string text = tw::WideFormat(u"ID: %s\r\nLine: %d\r\nMessage: %s", name, line, message.c_str());
  MessageBoxW(nullptr, text.c_str(), u"JSON parse error!", MB_OK);
}

}  // namespace

HRESULT LoadStyleSheet(YzIXmlService* service, LPCWSTR name, LPCWSTR jsonText) {
  if (!name || !jsonText) return E_INVALIDARG;
  if (!service) return E_FAIL;
  return GuardHResult([&]() -> HRESULT {
    // Boost's reader keeps members in document order and numbers and true/false as their text.
    namespace pt = boost::property_tree;
    pt::ptree sheet;
    const std::string json = tw::Utf16ToUtf8(jsonText);
    if (int line = FindTooDeepJson(json)) {
      ShowParseError(name, line, u"nesting too deep");
      return E_INVALIDARG;
    }
    try {
      std::istringstream input(json);
      pt::read_json(input, sheet);
    } catch (const pt::json_parser_error& error) {
      ShowParseError(name, static_cast<int>(error.line()), tw::Utf8ToUtf16(error.message()));
      return E_INVALIDARG;
    }
    for (const auto& [memberName, member] : sheet) {
      for (const std::u16string& selector : Selectors(tw::Utf8ToUtf16(memberName))) {
        auto entries = YziStringDictionary::Create();
        if (!entries) return E_OUTOFMEMORY;
        for (const auto& [attribute, value] : member) {
          if (!value.empty()) continue;  // a nested object or array is no property
          entries->SetValue(tw::Utf8ToUtf16(attribute).c_str(), tw::Utf8ToUtf16(value.data()).c_str());
        }
        YzIStringDictionary* old = nullptr;
        if (SUCCEEDED(service->GetStyle(selector.c_str(), &old)) && old) {
          entries->AddMissing(old);  // a later sheet keeps what it does not override
          old->Release();
          service->RemoveStyle(selector.c_str());
        }
        service->RegisterStyle(selector.c_str(), entries.Get());
      }
    }
    return S_OK;
  });
}
