#include "ProfileImport.h"

#include "ChromiumEngine.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ShellHelpers.h"
#include "core_library/TextFiles.h"
#include "core_library/ValueObjects.h"
#include "core_library/WideJsonValue.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kImportPrefix[] = u"client.StartupImportGoogleChrome-";
constexpr char16_t kCopySuffix[] = u".import-copy";
constexpr char16_t kOldSuffix[] = u".import-old";

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool ReadJsonFile(const std::u16string& path, WideJsonValue& value) {
  std::string bytes;
  if (!tw::ReadWholeFile(path.c_str(), bytes)) return false;
  const std::u16string text = tw::Utf8ToUtf16(bytes);
  std::u16string error;
  ParseWideJson(value, text.data(), text.data() + text.size(), &error);
  return error.empty() && value.IsObject();
}

}  // namespace

HRESULT ReplaceDatabaseWithCopy(const std::u16string& source, const std::u16string& destination, const std::u16string& name) {
  const std::u16string database = source + name;
  const std::u16string journal = source + name + u"-journal";
  if (!Exists(database)) return S_FALSE;
  const std::u16string target = destination + name;
  const std::u16string targetJournal = destination + name + u"-journal";
  const bool hasJournal = Exists(journal);
  auto dropCopies = [&] {
    DeleteFileW((target + kCopySuffix).c_str());
    DeleteFileW((targetJournal + kCopySuffix).c_str());
  };
  if ((hasJournal && !CopyFileW(journal.c_str(), (targetJournal + kCopySuffix).c_str(), FALSE)) ||
      !CopyFileW(database.c_str(), (target + kCopySuffix).c_str(), FALSE)) {
    dropCopies();
    return E_FAIL;
  }
  // A journal belongs to its database: the old one steps aside before the new database comes
  // (and returns when it cannot come), and the new one follows it.
  const std::u16string oldJournal = targetJournal + kOldSuffix;
  DeleteFileW(oldJournal.c_str());
  const bool hadJournal = Exists(targetJournal);
  if (hadJournal && !MoveFileExW(targetJournal.c_str(), oldJournal.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    dropCopies();
    return E_FAIL;
  }
  if (!MoveFileExW((target + kCopySuffix).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (hadJournal) MoveFileExW(oldJournal.c_str(), targetJournal.c_str(), MOVEFILE_REPLACE_EXISTING);
    dropCopies();
    return E_FAIL;
  }
  DeleteFileW(oldJournal.c_str());
  if (hasJournal &&
      !MoveFileExW((targetJournal + kCopySuffix).c_str(), targetJournal.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    dropCopies();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CopyProfileLoginData(const std::u16string& source, const std::u16string& destination) {
  const HRESULT result = ReplaceDatabaseWithCopy(source, destination, u"Login Data");
  return result == S_FALSE ? S_OK : result;
}

HRESULT CopyProfileCookies(const std::u16string& source, const std::u16string& destination) {
  // Chromium keeps its cookies in the profile's "Network" folder now, older versions at its top;
  // the engine's own profile takes them where the source had them.
  const std::u16string folder = Exists(source + u"Network/Cookies") ? u"Network/" : u"";
  if (!folder.empty() && FAILED(EnsureFolderExists((destination + folder).c_str()))) return E_FAIL;
  const HRESULT result = ReplaceDatabaseWithCopy(source + folder, destination + folder, u"Cookies");
  return result == S_FALSE ? S_OK : result;
}

HRESULT CopyProfileExtensions(const std::u16string& source, const std::u16string& destination) {
  const std::u16string sourcePreferences = source + u"Preferences";
  const std::u16string targetPreferences = destination + u"Preferences";
  if (!Exists(sourcePreferences)) return E_FAIL;
  WideJsonValue from;
  WideJsonValue to = WideJsonValue::FromObject(WideJsonObject{});
  if (!ReadJsonFile(sourcePreferences, from)) return E_FAIL;
  if (Exists(targetPreferences) && !ReadJsonFile(targetPreferences, to)) return E_FAIL;
  auto* members = to.GetPayload<WideJsonObject>();
  members->erase(u"extensions");
  if (const auto* sourceMembers = from.GetPayload<WideJsonObject>(); sourceMembers->count(u"extensions")) {
    (*members)[u"extensions"] = sourceMembers->at(u"extensions");
  }
  // The folder is copied into a staging folder beside its place first: a failed copy changes
  // nothing.
  const std::u16string staging = destination + u"Extensions" + kCopySuffix;
  const std::u16string staged = staging + u"/Extensions";
  RemoveFolderTree(staging.c_str());
  if (Exists(source + u"Extensions") && FAILED(ShellCopyFiles((source + u"Extensions").c_str(), staging.c_str()))) {
    RemoveFolderTree(staging.c_str());
    return E_FAIL;
  }
  if (FAILED(ReplaceFileBytes(targetPreferences.c_str(), tw::Utf16ToUtf8(to.Serialize())))) {
    RemoveFolderTree(staging.c_str());
    return E_FAIL;
  }
  DeleteFolderTree((destination + u"Extensions").c_str());
  const bool placed = !Exists(staged) || MoveFileW(staged.c_str(), (destination + u"Extensions").c_str());
  RemoveFolderTree(staging.c_str());
  return placed ? S_OK : E_FAIL;
}

HRESULT ChromiumEngine::ImportBrowserProfile() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  auto text = [&](const std::u16string& name) {
    StringPtr value;
    return SUCCEEDED(properties->GetValue((kImportPrefix + name).c_str(), value.Put()))
               ? GetStdStringFromInterface(value.Get(), u"")
               : std::u16string();
  };
  const std::u16string base = text(u"BasePath");
  const bool extensions = text(u"ImportExtensions") == u"true";
  const bool loginData = text(u"ImportLoginData") == u"true";
  const bool cookies = text(u"ImportCookies") == u"true";
  if (base.empty() || (!extensions && !loginData && !cookies)) return S_FALSE;
  std::u16string destination;
  if (auto directories = ServiceByName<YzIDirectoryService>("DirectoryService")) {
    StringPtr path;
    if (SUCCEEDED(directories->GetPath(u"user.setting.modules", path.Put()))) destination = GetStdStringFromInterface(path.Get(), u"");
  }
  destination += u"ChromiumViewer/Default/";
  EnsureFolderExists(destination.c_str());
  HRESULT result = S_FALSE;
  if (extensions) result = CopyProfileExtensions(base, destination);
  if (loginData) result = CopyProfileLoginData(base, destination);
  if (cookies) result = CopyProfileCookies(base, destination);
  for (const char16_t* name : {u"BasePath", u"ImportExtensions", u"ImportLoginData", u"ImportCookies"}) {
    properties->RemoveValue((kImportPrefix + std::u16string(name)).c_str());
  }
  return result;
}
