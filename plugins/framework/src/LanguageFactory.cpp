#include "framework/LanguageFactory.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "framework/ModuleResources.h"
#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

class TLanguageInfoImpl final : public tw::ComObject<TLanguageInfoImpl, ILanguageInfo> {
 public:
  STDMETHODIMP_(std::u16string) GetLanguageCode() override { return FLanguageCode; }
  STDMETHODIMP_(void) SetLanguageCode(const std::u16string& code) override { FLanguageCode = code; }
  STDMETHODIMP_(WORD) GetLangId() override { return FLangId; }
  STDMETHODIMP_(void) SetLangId(WORD id) override { FLangId = id; }
  STDMETHODIMP_(std::u16string) GetLanguageName() override { return FLanguageName; }
  STDMETHODIMP_(void) SetLanguageName(const std::u16string& name) override { FLanguageName = name; }
  STDMETHODIMP_(std::u16string) GetLocalizedLanguageName() override { return FLocalizedLanguageName; }
  STDMETHODIMP_(void) SetLocalizedLanguageName(const std::u16string& name) override { FLocalizedLanguageName = name; }

 private:
  WORD FLangId = 0;
  std::u16string FLanguageCode, FLanguageName, FLocalizedLanguageName;
};

// Fields split at commas only; a field in double quotes may hold commas, and "" in it is one
// quote.
std::vector<std::u16string> SplitCommaText(const std::u16string& text) {
  std::vector<std::u16string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"' && quoted && i + 1 < text.size() && text[i + 1] == u'"') {
      fields.back() += u'"';
      ++i;
    } else if (c == u'"') {
      quoted = !quoted;
    } else if (c == u',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

WORD ParseLangId(const std::u16string& text) {
  std::string digits = tw::Utf16ToUtf8(text);
  std::size_t used = 0;
  const long id = std::stol(digits, &used);  // std::invalid_argument for no number
  if (used != digits.size() || id < 0 || id > 0xFFFF) throw std::invalid_argument("'" + digits + "' is no language id");
  return WORD(id);
}

std::string ReadStream(IStream* stream) {
  std::string bytes;
  char buffer[4096];
  ULONG read = 0;
  while (stream && SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) bytes.append(buffer, read);
  return bytes;
}

bool IsFile(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string WithDelimiter(const std::u16string& folder) {
  return folder.empty() || folder.back() == u'/' ? folder : folder + u'/';
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

ComPtr<ILanguageInfo> CreateLanguageInfo() { return ComPtr<ILanguageInfo>(TLanguageInfoImpl::Make()); }

void TLangInfoList::LoadFromText(const std::u16string& text) {
  for (const std::u16string& line : SplitLines(text)) {
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos || equals == 0 || equals + 1 == line.size()) continue;
    const std::vector<std::u16string> fields = SplitCommaText(line.substr(equals + 1));
    if (fields.size() < 3) throw std::invalid_argument("a language line needs three fields");
    ComPtr<ILanguageInfo> info = CreateLanguageInfo();
    info->SetLanguageCode(fields[0]);
    info->SetLanguageName(fields[1]);
    info->SetLocalizedLanguageName(fields[2]);
    const WORD id = ParseLangId(line.substr(0, equals));
    FLangIds.push_back(id);
    FLangInfos[id] = info;
  }
}

void TLangInfoList::LoadFromStream(IStream* stream) { LoadFromText(DecodeTableText(ReadStream(stream))); }

void TLangInfoList::LoadFromResouceName(const std::u16string& name) {
  std::optional<std::string_view> bytes = FindModuleResource(name);
  if (!bytes) throw EResNotFound(name);
  LoadFromText(DecodeTableText(*bytes));
}

void TLangInfoList::LoadFromFile(const std::u16string& fileName) {
  std::ifstream file(tw::NativePath(fileName), std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + tw::Utf16ToUtf8(fileName));
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  LoadFromText(DecodeTableText(bytes));
}

ILanguageInfo* TLangInfoList::InfoAt(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("language list index out of bounds");
  return InfoOf(FLangIds[std::size_t(index)]);
}

ILanguageInfo* TLangInfoList::InfoOf(WORD id) const {
  auto found = FLangInfos.find(id);
  if (found == FLangInfos.end()) throw std::out_of_range("language id not found");
  return found->second.Get();
}

WORD TLangInfoList::GetLangId(int index) const {
  InfoAt(index);
  return FLangIds[std::size_t(index)];
}
std::u16string TLangInfoList::GetLangCode(int index) const { return InfoAt(index)->GetLanguageCode(); }
std::u16string TLangInfoList::GetLangNames(int index) const { return InfoAt(index)->GetLanguageName(); }
std::u16string TLangInfoList::GetLocalLangNames(int index) const { return InfoAt(index)->GetLocalizedLanguageName(); }
std::u16string TLangInfoList::GetLangCodeFromId(WORD id) const { return InfoOf(id)->GetLanguageCode(); }
std::u16string TLangInfoList::GetNameFromId(WORD id) const { return InfoOf(id)->GetLanguageName(); }

const TLangInfoList& GetSupportedLangInfoList() {
  static const TLangInfoList list = [] {
    TLangInfoList loaded;
    try {
      loaded.LoadFromResouceName(u"supported_lang_list");
    } catch (const std::exception&) {
      // A module without the list, or a damaged one, offers what loaded before the fault.
    }
    return loaded;
  }();
  return list;
}

void TLacaleStrBase::Init(const std::u16string& resourcePrefix, const std::u16string& langFileDir,
                          IExternalTranslator* translator, WORD langId) {
  std::lock_guard<std::recursive_mutex> hold(FLock);
  FResourcePrefix = resourcePrefix;
  FLangFileDir = WithDelimiter(langFileDir);
  LoadLanguage(langId, translator);
}

void TLacaleStrBase::LoadLanguage(WORD langId, IExternalTranslator* translator) {
  std::lock_guard<std::recursive_mutex> hold(FLock);
  if (langId == FLangId) return;
  FLangId = langId;
  std::u16string text;
  // Without a language folder there is no override file: the bare id would name a file of
  // whatever folder the process happens to be in.
  const std::u16string file = FLangFileDir + tw::Utf8ToUtf16(std::to_string(langId)) + u".ini";
  if (!FLangFileDir.empty() && IsFile(file)) {
    std::ifstream in(tw::NativePath(file), std::ios::binary);
    text = DecodeTableText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  } else {
    auto resourceOf = [&](WORD id) { return FResourcePrefix + u"_lang_" + tw::Utf8ToUtf16(std::to_string(id)); };
    std::optional<std::string_view> bytes = FindModuleResource(resourceOf(langId));
    if (!bytes && FLoaded) return;
    if (!bytes) {
      FLangId = 1033;
      bytes = FindModuleResource(resourceOf(1033));
      if (!bytes) throw EResNotFound(resourceOf(1033));
    }
    text = DecodeTableText(*bytes);
  }
  TKeyValueSection table;
  table.LoadFromStrings(SplitLines(text));
  for (auto& [name, value] : texts_) value = ReplaceAll(GetText(table, name, translator), u"\\r", u"\r\n");
  AfterLoad();
  FLoaded = true;
}

WORD TLacaleStrBase::LangId() const {
  std::lock_guard<std::recursive_mutex> hold(FLock);
  return FLangId;
}

bool TLacaleStrBase::Loaded() const {
  std::lock_guard<std::recursive_mutex> hold(FLock);
  return FLoaded;
}

std::u16string TLacaleStrBase::Text(const std::u16string& name) const {
  std::lock_guard<std::recursive_mutex> hold(FLock);
  for (const auto& [known, value] : texts_)
    if (known == name) return value;
  return {};
}

std::u16string TLacaleStrBase::GetText(TKeyValueSection& table, const std::u16string& name, IExternalTranslator*) {
  TKeyValueList* strings = table.GetSections(u"StringTable");
  return strings ? strings->GetValues(name) : std::u16string();
}

std::u16string TLacaleStrBase::GetTranslatedText(TKeyValueSection& table, const std::u16string& name,
                                                 IExternalTranslator* translator) {
  const std::u16string text = ReplaceAll(TLacaleStrBase::GetText(table, name, nullptr), u"\\n", u"\r\n");
  return translator ? translator->Translate(text) : text;
}

void TLacaleStrBase::DeclareText(const std::u16string& name) {
  std::lock_guard<std::recursive_mutex> hold(FLock);
  texts_.emplace_back(name, std::u16string());
}
