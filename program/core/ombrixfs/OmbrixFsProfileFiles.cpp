/*
 * Writes the settings, images, notices and folders that a profile needs into the profile folder it
 * is given. The functions share no state, and their paths go through Joined, so a folder with or
 * without a final slash works. Source locations come from DirectoryService, and the display names
 * in the current language from TranslatorService. Several writers answer S_OK even when a single
 * file could not be written, so their result says that the work was attempted, not that each file
 * is there.
 */
#include "OmbrixFsProfileFiles.h"

#include <iterator>

#include "core_library/DirectoryPaths.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/FlatIni.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIServices.h"
#include "core_library/YzITranslatorService.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"

namespace ombrixfs {

// Each name is used twice, below the installation's image folder and below the profile's, so both
// sides have the same layout.
const char16_t* const kOmbrixFsProfileImages[12] = {
    u"MainIcon_StarOFF_N.png", u"MainIcon_StarOFF_P.png", u"MainIcon_StarON_H.png", u"MainIcon_StarON_N.png",
    u"MainIcon_StarON_P.png",  u"LeftIcon_Star.png",      u"MainIcon_StarOFF_H.png", u"HeadIcon_profile.png",
    u"HeadIcon_profileD.png",  u"LeftIcon_AllFile.png",   u"JumpListIcon/AllFile.ico", u"JumpListIcon/Star.ico"};

namespace {

// The prefix is completed with a language id to make a settings key; the Japanese text is both the
// value for 1041 and the text handed to the translator.
struct AliasEntry {
  const char16_t* prefix;
  const char16_t* japanese;
};
constexpr AliasEntry kAliases[] = {
    {u"AliasStarName-", u"リボン"},
    {u"AliasStarFolderName-", u"リボン"},
    {u"AliasAllFilesFolderName-", u"すべてのブックマーク"},
    {u"AliasUnClassifiedFilesName-", u"ラベルなし"},
    {u"ProfileDisplayName-", u"ブックマーク"},
};

constexpr std::pair<const char16_t*, const char16_t*> kFixedSettings[] = {
    {u"Config-OverrideDropSetting", u"1"},
    {u"Config-HideAliasMenu", u"1"},
    {u"Config-DropFilter", u".url,.website"},
    {u"Config-FileListFilter", u".sjsn"},
    {u"Config-HideSystemContextMenu", u"1"},
    {u"Config-HideEmailMenu", u"1"},
    {u"Config-HideFilterMenu", u"1"},
    {u"Config-HideSizeColumn", u"1"},
    {u"Config-Hidden", u"1"},
    {u"Config-HideQuickPreview", u"1"},
    {u"Config-WideScreenViewMenuDisable", u"1"},
    {u"Config-CompactViewMenuDisable", u"1"},
    {u"Config-FileListViewMode", u"0"},
    {u"Config-DisableNestedGroup", u"1"},
    {u"DragAndDropProfileOverride-DropFromOtherDrive", u"0"},
    {u"DragAndDropProfileOverride-DropFromSameDrive", u"1"},
    {u"DragAndDropProfileOverride-ShiftDrop", u"1"},
    {u"DragAndDropProfileOverride-CtrlDrop", u"0"},
    {u"DragAndDropProfileOverride-RButtonDrop", u"2"},
};

// The message to the user is the file name itself; the files are created empty.
constexpr const char16_t* kNoticeFiles[] = {
    u"files/ここにあるファイルはお気に入りファイルになるので不用意に削除しないでください.txt",
    u"files/このファイルが見える場合は Tarnwick から OmbrixFS を起動してください。.txt",
    u"お気に入りファイルになるので不用意に削除しないでください.txt",
};

// Only a forward slash counts as an ending separator: "P" and "a" give "P/a", "P/" and "a" give
// the same, and an empty folder gives the bare name.
std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || folder.back() == u'/') return folder + name;
  return folder + u"/" + name;
}

// Empty when there is no translator or when it cannot tell its language.
std::u16string CurrentLanguage(YzITranslatorService* translator) {
  ComPtr<YzIString> language;
  if (!translator || FAILED(translator->GetCurrentLanguage(language.Put()))) return {};
  return GetStdStringFromInterface(language.Get(), u"");
}

}  // namespace

HRESULT WriteOmbrixFsFaviconSettings(const std::u16string& profileFolder) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  if (!directories) return E_FAIL;
  const std::u16string program = DirectoryPath(directories.Get(), u"client.exec.path");
  const std::u16string favicons = Joined(DirectoryPath(directories.Get(), u"user.caches"), u"favicon/");
  const IniKeyMap entries{{u"general-client", program}, {u"general-favicon", favicons}};
  SaveIniFile(Joined(profileFolder, u"external.ini").c_str(), entries);
  return S_OK;
}

HRESULT WriteOmbrixFsProfileSettings(const std::u16string& profileFolder) {
  const std::u16string path = Joined(profileFolder, u"setting.ini");
  IniKeyMap settings;
  // The existing settings are loaded first and written back with the changes, so keys that this
  // function does not set survive.
  LoadIniFileUtf16(path.c_str(), settings, true);
  for (const AliasEntry& alias : kAliases) settings[std::u16string(alias.prefix) + u"1041"] = alias.japanese;
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  const std::u16string language = CurrentLanguage(translator.Get());
  if (language != u"1041") {
    for (const AliasEntry& alias : kAliases) {
      LPCWSTR translated = nullptr;
      if (translator) translator->TranslateRaw(alias.japanese, &translated);
      // A missing translation falls back to the Japanese text, so the key is written either way.
      // With language 1033, "AliasStarName-" becomes "AliasStarName-1033", beside the entry for
      // 1041.
      settings[std::u16string(alias.prefix) + language] = translated ? translated : alias.japanese;
    }
  }
  // Applied last, so these values replace whatever setting.ini held under the same keys.
  for (const auto& [key, value] : kFixedSettings) settings[key] = value;
  SaveIniFileUtf16(path.c_str(), settings);
  return S_OK;
}

HRESULT PrepareOmbrixFsProfileFolders(const std::u16string& profileFolder) {
  const std::u16string images = Joined(profileFolder, u"resources/images/");
  // Two of the images lie in JumpListIcon, and CopyFileW makes no folders, so this one has to
  // exist before the copying starts.
  if (FAILED(EnsureFolderExists((images + u"JumpListIcon").c_str()))) return E_FAIL;
  const std::u16string source =
      Joined(DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"client.ombrixfs"), u"images/");
  // FALSE lets a copy replace an image that is already there. A failed copy does not stop the
  // others.
  for (const char16_t* image : kOmbrixFsProfileImages) CopyFileW((source + image).c_str(), (images + image).c_str(), FALSE);
  return S_OK;
}

HRESULT CreateEmptyProfileFile(const std::u16string& profileFolder, const std::u16string& relativeName) {
  const std::u16string path = Joined(profileFolder, relativeName);
  // CREATE_ALWAYS cuts an existing file to zero length. Folders in the relative name must already
  // exist, because CreateFileW does not make them.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;
  CloseHandle(file);
  return S_OK;
}

HRESULT WriteOmbrixFsNoticeFile(const std::u16string& profileFolder) {
  for (const char16_t* name : kNoticeFiles) CreateEmptyProfileFile(profileFolder, name);
  return S_OK;
}

HRESULT EnsureOmbrixFsTempFolder(const std::u16string& profileFolder) {
  const HRESULT made = EnsureFolderExists(Joined(profileFolder, u"resources/temp").c_str());
  // S_OK and S_FALSE are passed on as they are; any other code, whatever it was, becomes E_FAIL.
  if (made == S_OK || made == S_FALSE) return made;
  return E_FAIL;
}

}  // namespace ombrixfs
