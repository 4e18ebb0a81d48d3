#include "modules/ini_profile/IniProfileModule.h"

#include "core_library/DirectoryPaths.h"
#include "core_library/YzIDirectoryService.h"
#include "ombrixlib/YMessageBox.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// Another process may hold the settings file for a moment (a second start, a backup tool): the
// open is tried five times, this far apart, before the user is told.
constexpr DWORD kLockedFileRetryDelayMs = 1000;
constexpr int kLockedFileAttempts = 5;

constexpr char16_t kProductName[] = u"Tarnwick 6";
constexpr LANGID kJapanesePrimaryLanguage = 0x11;

std::u16string LockedFileWarning() {
  const bool japanese = (GetUserDefaultUILanguage() & 0x3FF) == kJapanesePrimaryLanguage;
  const char16_t* const japanesePieces[] = {
      u"設定ファイルがロックされている可能性があるため、\n",
      u" を正常に起動することができません。\n数分待ってから、",
      u" を再起動して下さい。\nそれでも解決しない場合は OS を再起動後 ",
      u" を起動して下さい。"};
  const char16_t* const englishPieces[] = {
      u"There is a possibility that the setting file is locked.\n",
      u" could not run correctly.\nWait for a few minitues, and Restart ",
      u" ,please. \nIf the problem occur again, Restart your OS and then, run ",
      u" ,please."};
  const char16_t* const* pieces = japanese ? japanesePieces : englishPieces;
  std::u16string text = pieces[0];
  for (int i = 1; i < 4; ++i) text += kProductName + std::u16string(pieces[i]);
  return text;
}

std::u16string NumberText(DWORD value) { return tw::WideFormat(u"%u", unsigned(value)); }

// The legacy client's folder of the id, empty when there is no client or no folder.
std::u16string ClientSpecialPath(UINT id) {
  YIClient* client = YyxGetClient();
  WCHAR* path = nullptr;
  if (!client || !client->GetSpecialPath(id, &path) || !path) return {};
  std::u16string text(path);
  YyxFree(path);
  return text;
}

std::u16string ClientStyleName() {
  YIClient* client = YyxGetClient();
  WCHAR* name = nullptr;
  if (!client) return {};
  client->GetStyleName(&name);
  std::u16string text(name ? name : u"");
  YyxFree(name);
  return text;
}

bool FileExists(const std::u16string& path) { return !path.empty() && PathFileExistsW(path.c_str()); }

}  // namespace

IniProfileModule::IniProfileModule()
    : LegacyModule(u"{BBD77922-215B-48db-98CA-B9C14F68615C}"),
      setting_(std::make_unique<YSetting>()) {}

IniProfileModule::~IniProfileModule() = default;

bool IniProfileModule::OpenWritableWithRetries(const std::u16string& path) {
  for (int attempt = 0; attempt < kLockedFileAttempts; ++attempt) {
    if (attempt > 0) Sleep(kLockedFileRetryDelayMs);
    if (setting_->Open(path.c_str(), false)) return true;
  }
  return false;
}

bool IniProfileModule::Open() {
  properties_ = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties_) return false;
  std::u16string path;
  path = DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"file.user.ini");
  if (!FileExists(path)) {
    const std::u16string backup = path + u".old";
    if (FileExists(backup)) {
      MoveFileW(backup.c_str(), path.c_str());
    } else {
      // A start that ended while it rewrote the file leaves the new content in the ".tmp" file.
      const std::u16string temporary = ClientSpecialPath(5) + ClientStyleName() + u".tmp";
      if (FileExists(temporary)) {
        if (!setting_->Open(temporary.c_str(), true)) return false;
        setting_->SetFileName(path.c_str(), false);
      }
      setting_->Open(path.c_str(), false);
      return true;
    }
  }
  if (OpenWritableWithRetries(path)) return true;

  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD size = 0;
  if (file != INVALID_HANDLE_VALUE) {
    size = GetFileSize(file, nullptr);
    CloseHandle(file);
  }
  if (file != INVALID_HANDLE_VALUE && size == 0) {
    const std::u16string backup = path + u".old";
    if (FileExists(backup)) setting_->Open(backup.c_str(), false);
    return true;
  }
  YMessageBox(LockedFileWarning().c_str(), MB_ICONEXCLAMATION, nullptr, nullptr, 0, nullptr);
  return false;
}

// The live values are in PropertyService, and the client writes them to the file itself; the
// copy read at Open is only what the file held then. Writing it over a file that is there now
// would put back the settings of before the start (the client rewrites the file during the
// start) and leave the older file as its backup, so it is written only to put back a file that
// has gone.
bool IniProfileModule::Close() {
  const std::u16string path(setting_->GetFileName().c_str());
  if (FileExists(path)) setting_->SetFileName(path.c_str(), true);
  return setting_->Close();
}

void IniProfileModule::SetSection(const WCHAR* section) {
  section_ = section ? section : u"";
  prefix_ = u"client." + section_ + u"-";
}

void IniProfileModule::GetSection(WCHAR** section) {
  if (section) *section = CopyStringToYyxAlloc(section_);
}

std::u16string IniProfileModule::FullKey(const WCHAR* key) const { return prefix_ + (key ? key : u""); }

std::u16string IniProfileModule::ReadText(const WCHAR* key, const std::u16string& defaultText) const {
  if (!properties_) return defaultText;
  StringPtr value;
  if (FAILED(properties_->GetValue(FullKey(key).c_str(), value.Put()))) return defaultText;
  return GetStdStringFromInterface(value.Get(), u"");
}

DWORD IniProfileModule::ReadNumber(const WCHAR* key, DWORD defaultValue) const {
  return ParseULongOr(ReadText(key, NumberText(defaultValue)).c_str(), defaultValue, 10);
}

bool IniProfileModule::WriteText(const WCHAR* key, const std::u16string& text) {
  if (!properties_) return true;
  const std::u16string fullKey = FullKey(key);
  StringPtr defaultValue;
  std::u16string defaultText;
  if (SUCCEEDED(properties_->GetValue2(fullKey.c_str(), defaultValue.Put())))
    defaultText = GetStdStringFromInterface(defaultValue.Get(), u"");
  if (text != defaultText) properties_->SetValue(fullKey.c_str(), text.c_str());
  return true;
}

bool IniProfileModule::WriteBool(const WCHAR* key, bool value) { return WriteText(key, value ? u"true" : u"false"); }
bool IniProfileModule::WriteByte(const WCHAR* key, BYTE value) { return WriteText(key, NumberText(value)); }
bool IniProfileModule::WriteWord(const WCHAR* key, WORD value) { return WriteText(key, NumberText(value)); }
bool IniProfileModule::WriteDWord(const WCHAR* key, DWORD value) { return WriteText(key, NumberText(value)); }
bool IniProfileModule::WriteString(const WCHAR* key, const WCHAR* value) { return WriteText(key, value ? value : u""); }

bool IniProfileModule::ReadBool(const WCHAR* key, bool defaultValue) {
  return ParseBoolText(ReadText(key, defaultValue ? u"true" : u"false").c_str(), defaultValue);
}
BYTE IniProfileModule::ReadByte(const WCHAR* key, BYTE defaultValue) { return BYTE(ReadNumber(key, defaultValue)); }
WORD IniProfileModule::ReadWord(const WCHAR* key, WORD defaultValue) { return WORD(ReadNumber(key, defaultValue)); }
DWORD IniProfileModule::ReadDWord(const WCHAR* key, DWORD defaultValue) { return ReadNumber(key, defaultValue); }

void IniProfileModule::ReadString(const WCHAR* key, const WCHAR* defaultValue, WCHAR** value) {
  if (value) *value = CopyStringToYyxAlloc(ReadText(key, defaultValue ? defaultValue : u""));
}
