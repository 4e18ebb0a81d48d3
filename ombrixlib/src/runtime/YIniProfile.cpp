#include "ombrixlib/YIniProfile.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "runtime/FileTextCache.h"
#include "platform/codepage.h"
#include "platform/kernel/file.h"
#include "platform/utf16.h"

namespace {

constexpr size_t kMaxName = 255;
constexpr int kOrdinaryKey = 0;
constexpr int kCommentLine = 1;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string TrimmedName(std::u16string_view text) {
  return std::u16string(tw::WideTrim(text.substr(0, kMaxName), u" \t"));
}

// The value as readers see it: trimmed, one leading and one trailing double quote dropped.
std::u16string CleanValue(const std::u16string& value) {
  size_t begin = 0, end = value.size();
  while (begin < end && IsBlank(value[begin])) ++begin;
  while (end > begin && IsBlank(value[end - 1])) --end;
  if (begin < end && value[begin] == u'"') ++begin;
  if (begin < end && value[end - 1] == u'"') --end;
  return value.substr(begin, end - begin);
}

}  // namespace

struct YIniKey {
  std::u16string name;
  DWORD hash;
  std::optional<std::u16string> value;
  int kind;
};

struct YIniProfile::Section {
  std::u16string name;
  DWORD hash;
  // Absent until the first key is added; a section without it is not written.
  std::optional<std::vector<YIniKey>> keys;
};

struct YIniProfile::Sections {
  std::vector<Section> list;
};

YIniProfile::YIniProfile() : m_pSections(nullptr), m_bIgnoreCache(false) { ombrixlib::FileTextCache::Instance(); }

YIniProfile::~YIniProfile() {
  Free();
  if (!m_bIgnoreCache) ombrixlib::FileTextCache::Instance().Save();
}

void YIniProfile::IgnoreCache() { m_bIgnoreCache = true; }

void YIniProfile::Free() {
  delete m_pSections;
  m_pSections = nullptr;
}

void YIniProfile::Trim(WCHAR* text) {
  if (!text) return;
  size_t length = tw::WideLength(text);
  size_t begin = 0;
  while (begin < length && IsBlank(text[begin])) ++begin;
  while (length > begin && IsBlank(text[length - 1])) --length;
  for (size_t i = begin; i < length; ++i) text[i - begin] = text[i];
  text[length - begin] = 0;
}

DWORD YIniProfile::str2hash(const WCHAR* text) {
  DWORD hash = 0;
  if (!text) return hash;
  for (; *text; ++text) {
    WCHAR unit = *text;
    if (unit >= u'A' && unit <= u'Z') unit = WCHAR(unit - u'A' + u'a');
    hash = hash * 2 + unit;
  }
  return hash;
}

WCHAR* YIniProfile::StrCpyW(WCHAR* target, const WCHAR* source) {
  if (source) {
    while (*source) *target++ = *source++;
  }
  *target = 0;
  return target;
}

bool YIniProfile::EnsureSections() {
  if (m_pSections) return true;
  m_pSections = new (std::nothrow) Sections;
  if (!m_pSections) return false;
  m_pSections->list.push_back(Section{u"", 0, std::nullopt});
  return true;
}

int YIniProfile::AddSection(const WCHAR* name) {
  if (!EnsureSections()) return -1;
  std::u16string trimmed = TrimmedName(name ? name : u"");
  m_pSections->list.push_back(Section{trimmed, str2hash(trimmed.c_str()), std::nullopt});
  return int(m_pSections->list.size() - 1);
}

int YIniProfile::FindSection(const WCHAR* name) {
  if (!m_pSections || !name || !*name) return -1;
  DWORD hash = str2hash(name);
  const auto& list = m_pSections->list;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].hash == hash && lstrcmpiW(list[i].name.c_str(), name) == 0) return int(i);
  }
  return -1;
}

int YIniProfile::SectionIndex(const WCHAR* name) {
  if (!m_pSections || !name) return -1;
  if (!*name) return 0;  // the lines before the first header
  return FindSection(name);
}

int YIniProfile::AddKey(int section, const WCHAR* name, const WCHAR* value, int kind) {
  if (!m_pSections || section < 0 || size_t(section) >= m_pSections->list.size()) return -1;
  Section& target = m_pSections->list[size_t(section)];
  if (!target.keys) target.keys.emplace();
  std::u16string trimmed = TrimmedName(name ? name : u"");
  DWORD hash = kind == kOrdinaryKey ? str2hash(trimmed.c_str()) : 0;
  std::optional<std::u16string> text;
  if (value) text = std::u16string(value);
  target.keys->push_back(YIniKey{trimmed, hash, std::move(text), kind});
  return int(target.keys->size() - 1);
}

int YIniProfile::FindKey(int section, const WCHAR* name) {
  if (!m_pSections || section < 0 || size_t(section) >= m_pSections->list.size() || !name || !*name) return -1;
  const Section& target = m_pSections->list[size_t(section)];
  if (!target.keys) return -1;
  DWORD hash = str2hash(name);
  for (size_t i = 0; i < target.keys->size(); ++i) {
    const YIniKey& key = (*target.keys)[i];
    if (key.kind == kOrdinaryKey && !key.name.empty() && key.hash == hash && lstrcmpiW(key.name.c_str(), name) == 0)
      return int(i);
  }
  return -1;
}

bool YIniProfile::ReadUncachedFile(const WCHAR* path, YString& text) {
  std::string bytes;
  if (!tw::ReadWholeFile(path, bytes, 0)) return false;  // no other handle shares the file meanwhile
  std::string_view content(bytes);
  if (content.size() > 2 && content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  if (content.empty() || bytes == "\xEF\xBB\xBF") return false;
  text = tw::Utf8ToUtf16(content).c_str();
  return !text.IsEmpty();
}

bool YIniProfile::Initialize(const WCHAR* path, DWORD) {
  if (!path) return false;
  try {
    std::u16string text;
    auto readFile = [](const std::u16string& file, std::u16string& out) {
      YString content;
      if (!ReadUncachedFile(file.c_str(), content)) return false;
      out.assign(content.c_str(), content.GetLength());
      return true;
    };
    if (!ombrixlib::FileTextCache::Instance().Read(path, m_bIgnoreCache, readFile, text)) return false;
    // A profile that still holds a file takes the new one in its place rather than mixing both.
    Free();
    if (!EnsureSections()) return false;
    int current = 0;
    size_t position = 0;
    while (position < text.size()) {
      while (position < text.size() && (text[position] == u'\r' || text[position] == u'\n')) ++position;
      if (position >= text.size()) break;
      size_t end = text.find_first_of(u"\r\n", position);
      if (end == std::u16string::npos) end = text.size();
      std::u16string_view line(text.data() + position, end - position);
      position = end;
      if (line.front() == u'[') {
        if (line.size() >= 2 && line.back() == u']') {
          std::u16string name(line.substr(1, line.size() - 2));
          if (!TrimmedName(name).empty()) current = AddSection(name.c_str());
        }
        continue;
      }
      // Both comment forms a user writes by hand are kept as they were, never read as keys.
      if (line.front() == u'#' || line.front() == u';') {
        AddKey(current, std::u16string(line).c_str(), nullptr, kCommentLine);
        continue;
      }
      size_t equals = line.find(u'=');
      std::u16string name(line.substr(0, equals == std::u16string_view::npos ? line.size() : equals));
      std::u16string value = equals == std::u16string_view::npos ? u"" : std::u16string(line.substr(equals + 1));
      AddKey(current, name.c_str(), value.c_str(), kOrdinaryKey);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

DWORD YIniProfile::GetString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer,
                             DWORD size, const WCHAR*) {
  if (!buffer || size == 0) return 0;
  std::u16string result = defaultValue ? defaultValue : u"";
  int sectionIndex = SectionIndex(section);
  int keyIndex = FindKey(sectionIndex, key);
  if (keyIndex >= 0) {
    const YIniKey& found = (*m_pSections->list[size_t(sectionIndex)].keys)[size_t(keyIndex)];
    if (found.value) result = CleanValue(*found.value);
  }
  size_t count = std::min<size_t>(result.size(), size - 1);
  std::copy(result.begin(), result.begin() + count, buffer);
  buffer[count] = 0;
  return DWORD(count);
}

int YIniProfile::GetInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR*) {
  int sectionIndex = SectionIndex(section);
  int keyIndex = FindKey(sectionIndex, key);
  if (keyIndex < 0) return defaultValue;
  const YIniKey& found = (*m_pSections->list[size_t(sectionIndex)].keys)[size_t(keyIndex)];
  if (!found.value) return defaultValue;
  return tw::WideToInt(CleanValue(*found.value).c_str());
}

bool YIniProfile::WriteData(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR*) {
  if (!section) return false;
  try {
    if (!EnsureSections()) return false;
    int sectionIndex = SectionIndex(section);
    if (sectionIndex < 0) sectionIndex = AddSection(section);
    if (sectionIndex < 0) return false;
    Section& target = m_pSections->list[size_t(sectionIndex)];
    if (!key) {
      target.keys.reset();
      return true;
    }
    int keyIndex = FindKey(sectionIndex, key);
    if (keyIndex < 0) {
      if (!value) return false;
      return AddKey(sectionIndex, key, value, kOrdinaryKey) >= 0;
    }
    YIniKey& found = (*target.keys)[size_t(keyIndex)];
    if (value) {
      found.value = std::u16string(value);
    } else {
      found.name.clear();
      found.value.reset();
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool YIniProfile::WriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  if (!value || !*value) return WriteData(section, key, u"", file);
  std::u16string quoted = u"\"" + std::u16string(value) + u"\"";
  return WriteData(section, key, quoted.c_str(), file);
}

bool YIniProfile::WriteInt(const WCHAR* section, const WCHAR* key, int value, const WCHAR* file) {
  return WriteData(section, key, tw::WideFormat(u"%d", value).c_str(), file);
}

bool YIniProfile::WriteUtf8File(const WCHAR* path, const WCHAR* text) {
  std::string bytes = tw::Utf16ToUtf8(text ? text : u"");
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  ok = FlushFileBuffers(file) && ok;
  CloseHandle(file);
  return ok;
}

bool YIniProfile::Flush(const WCHAR* path) {
  if (!path || !m_pSections) return false;
  try {
    std::u16string text;
    const auto& list = m_pSections->list;
    // A section without keys is left out, unless a later one of the same name is written:
    // lookups stop at the first of a name, so its header stays in front of the later one.
    std::vector<bool> written(list.size());
    std::vector<size_t> later;  // sections after i that have keys
    for (size_t i = list.size(); i-- > 0;) {
      written[i] = list[i].keys.has_value();
      for (size_t j = 0; !written[i] && i != 0 && j < later.size(); ++j) {
        const Section& other = list[later[j]];
        written[i] = other.hash == list[i].hash && lstrcmpiW(other.name.c_str(), list[i].name.c_str()) == 0;
      }
      if (list[i].keys) later.push_back(i);
    }
    for (size_t i = 0; i < list.size(); ++i) {
      const Section& section = list[i];
      if (!written[i]) continue;
      if (i != 0) text += u"[" + section.name + u"]\r\n";
      if (!section.keys) {
        text += u"\r\n";
        continue;
      }
      for (const YIniKey& key : *section.keys) {
        if (key.name.empty()) continue;
        // A line's first character makes it a comment or a section, and a U+FEFF that begins
        // the file is read as its byte-order mark: a key named so is written after one blank,
        // which the reader trims off the name again.
        if (key.kind == kOrdinaryKey &&
            (key.name.front() == u'#' || key.name.front() == u';' || key.name.front() == u'[' ||
             (text.empty() && key.name.front() == u'\uFEFF')))
          text += u' ';
        text += key.name;
        if (key.kind == kOrdinaryKey) text += u"=" + key.value.value_or(u"");
        text += u"\r\n";
      }
      text += u"\r\n";
    }
    // The new text replaces the file in one step: at no moment is the file missing or half
    // written, and a failure leaves the old content in place.
    if (!tw::ReplaceFileContents(path, tw::Utf16ToUtf8(text))) return false;
    // A backup left by an interrupted older write is stale now.
    DeleteFileW((std::u16string(path) + u".old").c_str());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
