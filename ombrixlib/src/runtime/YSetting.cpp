#include "ombrixlib/YSetting.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/utf16.h"

// --- YSetting ---

YSetting::YSetting() : m_strSection(u"General"), m_bReadOnly(true), m_bHasContent(false) {}

YSetting::~YSetting() = default;

bool YSetting::Open(const WCHAR* path, bool readOnly) {
  m_strPath = path;
  m_bReadOnly = readOnly;
  bool read = m_tProfile.Initialize(path, 0);
  m_bHasContent = m_bHasContent || read;
  return read;
}

bool YSetting::Close() {
  // A profile with nothing in it has nothing to write; one whose write fails says so, since
  // its values are gone once the profile is emptied.
  bool written = m_bReadOnly || !m_bHasContent || m_tProfile.Flush(m_strPath.c_str());
  m_tProfile.Free();
  m_bHasContent = false;
  m_strPath = u"";
  return written;
}

void YSetting::SetFileName(const WCHAR* path, bool readOnly) {
  m_strPath = path;
  m_bReadOnly = readOnly;
}

void YSetting::SetSection(const WCHAR* name) { m_strSection = name; }

YString YSetting::GetSection() const { return m_strSection; }

bool YSetting::Read(const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, DWORD size) {
  return m_tProfile.GetString(m_strSection.c_str(), key, defaultValue, buffer, size, m_strPath.c_str()) != 0;
}

bool YSetting::Write(const WCHAR* key, const WCHAR* value) {
  bool stored = m_tProfile.WriteString(m_strSection.c_str(), key, value, m_strPath.c_str());
  m_bHasContent = m_bHasContent || stored;
  return stored;
}

bool YSetting::ReadBool(const WCHAR* key, bool defaultValue) {
  WCHAR buffer[256];
  Read(key, defaultValue ? u"true" : u"false", buffer, 256);
  return tw::WideCompare(buffer, u"true") == 0;
}

namespace {

long ReadNumber(YSetting& setting, const WCHAR* key, long defaultValue,
                bool (YSetting::*read)(const WCHAR*, const WCHAR*, WCHAR*, DWORD)) {
  WCHAR buffer[256];
  std::u16string fallback = tw::WideFormat(u"%d", int(defaultValue));
  (setting.*read)(key, fallback.c_str(), buffer, 256);
  return tw::WideToInt(buffer);
}

}  // namespace

BYTE YSetting::ReadByte(const WCHAR* key, BYTE defaultValue) {
  return BYTE(ReadNumber(*this, key, defaultValue, &YSetting::Read));
}

WORD YSetting::ReadWord(const WCHAR* key, WORD defaultValue) {
  return WORD(ReadNumber(*this, key, defaultValue, &YSetting::Read));
}

DWORD YSetting::ReadDWord(const WCHAR* key, DWORD defaultValue) {
  return DWORD(ReadNumber(*this, key, long(int(defaultValue)), &YSetting::Read));
}

YString YSetting::ReadString(const WCHAR* key, const WCHAR* defaultValue) {
  std::vector<WCHAR> buffer(2340);
  Read(key, defaultValue, buffer.data(), DWORD(buffer.size()));
  return YString(buffer.data());
}

bool YSetting::WriteBool(const WCHAR* key, bool value) {
  Write(key, value ? u"true" : u"false");
  return true;
}

bool YSetting::WriteByte(const WCHAR* key, BYTE value) {
  Write(key, tw::WideFormat(u"%d", unsigned(value)).c_str());
  return true;
}

bool YSetting::WriteWord(const WCHAR* key, WORD value) {
  Write(key, tw::WideFormat(u"%d", unsigned(value)).c_str());
  return true;
}

bool YSetting::WriteDWord(const WCHAR* key, DWORD value) {
  Write(key, tw::WideFormat(u"%d", int(value)).c_str());
  return true;
}

bool YSetting::WriteString(const WCHAR* key, const WCHAR* value) {
  Write(key, value);
  return true;
}

// --- YSettingManager ---

namespace {

int g_managers = 0;
std::vector<std::pair<YString, YSetting*>>* g_settings = nullptr;

}  // namespace

YSettingManager::YSettingManager() {
  if (g_managers++ == 0) g_settings = new std::vector<std::pair<YString, YSetting*>>;
}

YSettingManager::~YSettingManager() {
  if (--g_managers != 0) return;
  for (auto& entry : *g_settings) {
    entry.second->Close();
    delete entry.second;
  }
  delete g_settings;
  g_settings = nullptr;
}

YSetting* YSettingManager::GetSetting(const WCHAR* path) {
  if (!g_settings || !path) return nullptr;
  for (auto& entry : *g_settings) {
    if (entry.first == path) return entry.second;
  }
  auto* setting = new (std::nothrow) YSetting;
  if (!setting) return nullptr;
  if (!setting->Open(path, true)) {
    delete setting;
    return nullptr;
  }
  g_settings->emplace_back(YString(path), setting);
  return setting;
}

// --- YPropertyData ---

YPropertyData::YPropertyData() : m_pProperties(new std::map<YString, YValue*, YStringLessThan>) {}

YPropertyData::YPropertyData(const YPropertyData& other)
    : YObject(other), m_pProperties(new std::map<YString, YValue*, YStringLessThan>) {
  *this = other;
}

YPropertyData::~YPropertyData() {
  ClearPropery();
  delete m_pProperties;
}

YPropertyData& YPropertyData::operator=(const YPropertyData& other) {
  if (&other == this) return *this;
  ClearPropery();
  for (const auto& entry : *other.m_pProperties) (*m_pProperties)[entry.first] = new YValue(*entry.second);
  return *this;
}

void YPropertyData::ClearPropery() {
  for (auto& entry : *m_pProperties) {
    entry.second->Clear();
    delete entry.second;
  }
  m_pProperties->clear();
}

bool YPropertyData::IsPropetyExist(const WCHAR* name) { return m_pProperties->count(YString(name)) != 0; }

void YPropertyData::RemoveProperty(const WCHAR* name) {
  auto it = m_pProperties->find(YString(name));
  if (it == m_pProperties->end()) return;
  it->second->Clear();
  delete it->second;
  m_pProperties->erase(it);
}

YIValue* YPropertyData::GetProperty(const WCHAR* name) {
  auto it = m_pProperties->find(YString(name));
  return it == m_pProperties->end() ? nullptr : it->second->GetAddRef();
}

void YPropertyData::SetProperty(const WCHAR* name, YIValue* value) {
  YString key(name);
  auto it = m_pProperties->find(key);
  if (it == m_pProperties->end()) {
    if (value) value->AddRef();
    (*m_pProperties)[key] = new YValue(value);
    return;
  }
  if (static_cast<YIValue*>(*it->second) == value) return;
  if (value) value->AddRef();
  *it->second = value ? value : YValue::CreateInstance();
}
