#include "framework/LanguageTables.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"
#include "platform/com/object.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

bool SameKey(const std::u16string& a, const std::u16string& b, bool caseSensitive) {
  return caseSensitive ? a == b : tw::WideCompareNoCase(a, b) == 0;
}

std::u16string TrimControls(const std::u16string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && text[first] <= u' ') ++first;
  while (last > first && text[last - 1] <= u' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

std::u16string DecodeText(std::string_view bytes, TTextEncoding encoding) {
  auto marked = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (encoding == TTextEncoding::Detect) {
    encoding = marked("\xEF\xBB\xBF") ? TTextEncoding::Utf8
               : marked("\xFF\xFE")    ? TTextEncoding::Utf16LE
               : marked("\xFE\xFF")    ? TTextEncoding::Utf16BE
                                         : TTextEncoding::Ansi;
  }
  switch (encoding) {
    case TTextEncoding::Utf8:
      return tw::Utf8ToUtf16(bytes.substr(marked("\xEF\xBB\xBF") ? 3 : 0));
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
      const bool little = encoding == TTextEncoding::Utf16LE;
      std::u16string text;
      for (std::size_t i = marked(little ? "\xFF\xFE" : "\xFE\xFF") ? 2 : 0; i + 1 < bytes.size(); i += 2) {
        const unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        text += char16_t(little ? (a | (b << 8)) : ((a << 8) | b));
      }
      return text;
    }
    default:
      break;
  }
  if (bytes.empty()) return {};
  const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  if (size <= 0) return {};
  std::u16string text(std::size_t(size), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), text.data(), size);
  return text;
}

std::u16string DecodeTableText(std::string_view bytes) { return DecodeText(bytes, TTextEncoding::Detect); }

namespace {

class TV3Translator final : public tw::ComObject<TV3Translator, IExternalTranslator> {
 public:
  explicit TV3Translator(YzITranslatorService* translator) : translator_(translator) {}
  // A translation the service reports is taken, also an empty one.
  STDMETHODIMP_(std::u16string) Translate(const std::u16string& text) override {
    if (text.empty() || !translator_) return text;
    ComPtr<YzIString> result;
    LPCWSTR buffer = nullptr;
    if (FAILED(translator_->Translate(text.c_str(), result.Put()))) return text;
    return result && SUCCEEDED(result->GetBuffer(&buffer)) && buffer ? std::u16string(buffer) : std::u16string();
  }

 private:
  const ComPtr<YzITranslatorService> translator_;
};

}  // namespace

TKeyValueList::Entries::const_iterator TKeyValueList::Find(const std::u16string& key) const {
  return std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return SameKey(entry.first, key, CaseSensitive); });
}

TKeyValueList::Entries::iterator TKeyValueList::Find(const std::u16string& key) {
  return std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return SameKey(entry.first, key, CaseSensitive); });
}

std::u16string TKeyValueList::GetValues(const std::u16string& key) const {
  auto found = Find(key);
  return found == entries_.end() ? std::u16string() : found->second;
}

void TKeyValueList::SetValues(const std::u16string& key, const std::u16string& value) {
  if (value.empty()) return DeleteKey(key);
  auto found = Find(key);
  if (found != entries_.end()) {
    found->second = value;
  } else {
    entries_.emplace_back(key, value);
  }
}

void TKeyValueList::DeleteKey(const std::u16string& key) {
  auto found = Find(key);
  if (found != entries_.end()) entries_.erase(found);
}

void TKeyValueList::Load(const std::vector<std::u16string>& lines) {
  Clear();
  for (const std::u16string& line : lines) {
    const std::size_t equals = line.find(u'=');
    if (equals != std::u16string::npos && equals > 0) SetValues(line.substr(0, equals), line.substr(equals + 1));
  }
}

TKeyValueList* TKeyValueSection::AddSection(const std::u16string& name) {
  if (TKeyValueList* known = GetSections(name)) return known;
  sections_.emplace_back(name, std::make_unique<TKeyValueList>());
  sections_.back().second->CaseSensitive = caseSensitive_;
  return sections_.back().second.get();
}

TKeyValueList* TKeyValueSection::GetSections(const std::u16string& name) const {
  for (const auto& [known, list] : sections_)
    if (SameKey(known, name, caseSensitive_)) return list.get();
  return nullptr;
}

void TKeyValueSection::LoadFromStrings(const std::vector<std::u16string>& lines) {
  Clear();
  TKeyValueList* current = nullptr;
  for (const std::u16string& raw : lines) {
    const std::u16string line = TrimControls(raw);
    if (line.empty() || line[0] == u';') continue;
    if (line.front() == u'[' && line.back() == u']') {
      current = AddSection(TrimControls(line.substr(1, line.size() - 2)));
      continue;
    }
    const std::size_t equals = raw.find(u'=');
    if (!current || equals == std::u16string::npos) continue;
    current->SetValues(TrimControls(raw.substr(0, equals)), raw.substr(equals + 1));
  }
}

void TKeyValueSection::LoadFromFile(const std::u16string& fileName) {
  std::ifstream file(tw::NativePath(fileName), std::ios::binary);
  if (!file) return;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  LoadFromStrings(SplitLines(DecodeTableText(bytes)));
}

void TKeyValueSection::SetCaseSensitive(bool caseSensitive) {
  caseSensitive_ = caseSensitive;
  for (auto& section : sections_) section.second->CaseSensitive = caseSensitive;
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::u16string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

ComPtr<IExternalTranslator> CreateV3Translator(YzITranslatorService* translator) {
  return ComPtr<IExternalTranslator>(TV3Translator::Make(translator));
}

WORD GetUserLangId(WORD defaultId) {
  if (LANGID ui = GetUserDefaultUILanguage()) return ui;
  if (LANGID user = GetUserDefaultLangID()) return user;
  if (LANGID system = GetSystemDefaultLangID()) return system;
  return defaultId;
}
