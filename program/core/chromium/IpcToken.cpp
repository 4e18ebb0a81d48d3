#include "IpcToken.h"

#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "platform/utf16.h"

std::u16string FormatIpcToken(const std::u16string& mutexName, int frame, bool isPrivate) {
  return mutexName + u"-" + tw::Utf8ToUtf16(std::to_string(frame)) + (isPrivate ? u"-private" : u"-general");
}

std::u16string MakeIpcToken(int frame, bool isPrivate) {
  std::u16string mutexName = u"Tarnwick";
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    StringPtr value;
    mutexName = SUCCEEDED(properties->GetValue(u"app.mutex.startupexists", value.Put()))
                    ? GetStdStringFromInterface(value.Get(), u"")
                    : u"";
  }
  return FormatIpcToken(mutexName, frame, isPrivate);
}

namespace {

// StrToIntW's reading: blanks, an optional sign, then the leading digits; 0 without digits.
template <class Char>
int ReadLeadingInt(const std::basic_string<Char>& text, std::size_t begin, std::size_t end) {
  std::size_t i = begin;
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  return static_cast<int>(static_cast<unsigned>(negative ? -value : value));
}

template <class Char>
int EngineIndexOf(const std::basic_string<Char>& token) {
  const std::size_t last = token.rfind(Char('-'));
  if (last == std::basic_string<Char>::npos || last == 0) return 0;
  const std::size_t before = token.rfind(Char('-'), last - 1);
  if (before == std::basic_string<Char>::npos) return 0;
  return ReadLeadingInt(token, before + 1, last);
}

}  // namespace

int GetEngineIndex(const std::u16string& token) { return EngineIndexOf(token); }
int GetEngineIndex(const std::string& token) { return EngineIndexOf(token); }
