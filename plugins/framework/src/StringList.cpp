#include "framework/StringList.h"

#include <algorithm>
#include <stdexcept>

#include "framework/LanguageTables.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

bool IsBlank(char16_t c) { return c >= 1 && c <= u' '; }

std::u16string Quoted(const std::u16string& text, char16_t quote) {
  std::u16string quoted(1, quote);
  for (char16_t c : text) {
    quoted += c;
    if (c == quote) quoted += c;
  }
  return quoted + quote;
}

// The quoted part at `at` (at its opening quote), with doubled quotes made single; `at` ends
// past its closing quote, or at the end when there is none.
std::u16string ExtractQuoted(const std::u16string& text, std::size_t& at, char16_t quote) {
  std::u16string part;
  for (++at; at < text.size(); ++at) {
    if (text[at] != quote) {
      part += text[at];
    } else if (at + 1 < text.size() && text[at + 1] == quote) {
      part += quote;
      ++at;
    } else {
      ++at;
      break;
    }
  }
  return part;
}

}  // namespace

int TStringList::Compare(const std::u16string& a, const std::u16string& b) const {
  if (caseSensitive_) return a.compare(b);
  return tw::WideCompareNoCase(a, b);
}

void TStringList::CheckIndex(int index, bool end) const {
  if (index < 0 || index > Count() || (!end && index == Count()))
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

const std::u16string& TStringList::Get(int index) const {
  CheckIndex(index);
  return strings_[std::size_t(index)];
}

void TStringList::Put(int index, const std::u16string& text) {
  if (sorted_) throw std::logic_error("Operation not allowed on sorted list");
  CheckIndex(index);
  strings_[std::size_t(index)] = text;
}

int TStringList::Add(const std::u16string& text) {
  if (!sorted_) {
    strings_.push_back(text);
    return Count() - 1;
  }
  int index = 0;
  if (Find(text, index)) {
    if (Duplicates == TDuplicates::Ignore) return index;
    if (Duplicates == TDuplicates::Error) throw std::logic_error("String list does not allow duplicates");
  }
  strings_.insert(strings_.begin() + index, text);
  return index;
}

void TStringList::Insert(int index, const std::u16string& text) {
  if (sorted_) throw std::logic_error("Operation not allowed on sorted list");
  CheckIndex(index, true);
  strings_.insert(strings_.begin() + index, text);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  strings_.erase(strings_.begin() + index);
}

int TStringList::IndexOf(const std::u16string& text) const {
  if (sorted_) {
    int index = 0;
    return Find(text, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (Compare(strings_[std::size_t(i)], text) == 0) return i;
  return -1;
}

bool TStringList::Find(const std::u16string& text, int& index) const {
  int low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = Compare(strings_[std::size_t(middle)], text);
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (order == 0) {
        found = true;
        if (Duplicates != TDuplicates::Accept) low = middle;
      }
    }
  }
  index = low;
  return found;
}

std::u16string TStringList::GetName(int index) const {
  const std::u16string& text = Get(index);
  const std::size_t separator = text.find(NameValueSeparator);
  return separator == std::u16string::npos ? std::u16string() : text.substr(0, separator);
}

int TStringList::IndexOfName(const std::u16string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::u16string& text = strings_[std::size_t(i)];
    const std::size_t separator = text.find(NameValueSeparator);
    if (separator != std::u16string::npos && Compare(text.substr(0, separator), name) == 0) return i;
  }
  return -1;
}

std::u16string TStringList::GetValue(const std::u16string& name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::u16string() : GetValueFromIndex(index);
}

std::u16string TStringList::GetValueFromIndex(int index) const {
  if (index < 0) return {};
  const std::u16string& text = Get(index);
  const std::size_t separator = text.find(NameValueSeparator);
  // A string without the separator has a name of none and no value: none of its text is a value.
  return separator == std::u16string::npos ? std::u16string() : text.substr(separator + 1);
}

void TStringList::SetValue(const std::u16string& name, const std::u16string& value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  const std::u16string pair = name + NameValueSeparator + value;
  if (index < 0) {
    Add(pair);
  } else if (sorted_) {
    Delete(index);
    Add(pair);
  } else {
    Put(index, pair);
  }
}

void TStringList::SetValueFromIndex(int index, const std::u16string& value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  if (index < 0) index = Add(u"");
  const std::u16string pair = GetName(index) + NameValueSeparator + value;
  if (sorted_) {
    Delete(index);
    Add(pair);
  } else {
    Put(index, pair);
  }
}

std::u16string TStringList::GetDelimitedText() const {
  if (Count() == 1 && strings_[0].empty()) return std::u16string(2, QuoteChar);
  std::u16string joined;
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    const std::u16string& text = strings_[i];
    const bool quote = std::any_of(text.begin(), text.end(), [&](char16_t c) {
      return c == QuoteChar || c == Delimiter || c == 0 || (!StrictDelimiter && IsBlank(c));
    });
    if (i > 0) joined += Delimiter;
    joined += quote ? Quoted(text, QuoteChar) : text;
  }
  return joined;
}

void TStringList::SetDelimitedText(const std::u16string& text) {
  Clear();
  std::size_t at = 0;
  auto skipBlanks = [&] {
    while (!StrictDelimiter && at < text.size() && IsBlank(text[at])) ++at;
  };
  skipBlanks();
  while (at < text.size() && text[at] != 0) {
    if (text[at] == QuoteChar) {
      Add(ExtractQuoted(text, at, QuoteChar));
    } else {
      const std::size_t start = at;
      while (at < text.size() && text[at] != 0 && text[at] != Delimiter && (StrictDelimiter || !IsBlank(text[at]))) ++at;
      Add(text.substr(start, at - start));
    }
    skipBlanks();
    if (at < text.size() && text[at] == Delimiter) {
      // A delimiter at the very end stands before one more, empty, string.
      if (at + 1 == text.size()) Add(u"");
      ++at;
      skipBlanks();
    }
  }
}

std::u16string TStringList::GetCommaText() const {
  TStringList plain;
  plain.strings_ = strings_;
  return plain.GetDelimitedText();
}

void TStringList::SetCommaText(const std::u16string& text) {
  TStringList plain;
  plain.SetDelimitedText(text);
  Clear();
  for (const std::u16string& part : plain.strings_) Add(part);
}

std::u16string TStringList::GetText() const {
  std::u16string text;
  for (const std::u16string& line : strings_) text += line + u"\r\n";
  return text;
}

void TStringList::SetText(const std::u16string& text) {
  Clear();
  for (const std::u16string& line : SplitLines(text)) Add(line);
}

bool TStringList::LoadFromFile(const std::u16string& fileName, TTextEncoding encoding) {
  std::string bytes;
  if (!tw::ReadWholeFile(fileName.c_str(), bytes)) return false;
  SetText(DecodeText(bytes, encoding));
  return true;
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) {
    sorted_ = true;
    Sort();
  }
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  caseSensitive_ = caseSensitive;
  if (sorted_) Sort();
}

void TStringList::Sort() {
  std::stable_sort(strings_.begin(), strings_.end(),
                   [&](const std::u16string& a, const std::u16string& b) { return Compare(a, b) < 0; });
}
