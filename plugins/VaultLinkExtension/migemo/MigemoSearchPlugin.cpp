/*
 * Offers the romaji search as a COM plug-in: it picks the library and dictionary paths, builds the
 * TMigemoSearch on the first call that needs it and passes texts on to it. Exceptions are turned
 * into result codes, since they must not cross the COM boundary.
 */
#include "migemo/MigemoSearchPlugin.h"

#include "framework/LanguageTables.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kSystemLibrary[] = u"libmigemo.so.1";
constexpr char16_t kSystemDictionary[] = u"/usr/share/cmigemo/utf-8/migemo-dict";

bool FileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Keeps the trailing slash, "/opt/app/x.so" giving "/opt/app/", because the callers append to it
// directly; empty when the path has no slash.
std::u16string ModuleFolder() {
  char16_t path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(tw::ThisModule(), path, DWORD(std::size(path)));
  std::u16string folder(path, length);
  const std::size_t slash = folder.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}

}  // namespace

std::u16string MigemoLibraryPath(const std::u16string& moduleFolder) {
  const std::u16string beside = moduleFolder + u"cmigemo/" + kSystemLibrary;
  return FileExists(beside) ? beside : std::u16string(kSystemLibrary);
}

// For language 1041 it tries "cmigemo/dict/1041/migemo-dict", then "migemo-dict-default" in the
// same folder. The system path is returned untested; TMigemoSearch checks that it exists.
std::u16string MigemoDictionaryPath(const std::u16string& moduleFolder, int languageId) {
  const std::u16string folder = moduleFolder + u"cmigemo/dict/" + tw::Utf8ToUtf16(std::to_string(languageId)) + u"/";
  for (const char16_t* name : {u"migemo-dict", u"migemo-dict-default"})
    if (FileExists(folder + name)) return folder + name;
  return kSystemDictionary;
}

STDMETHODIMP TMigemoSearchPlugin::QueryInterface(REFIID iid, void** out) {
  return tw::ComInterfaces<YzIPlugin, YzIMigemoSearch>::Query(this, iid, out);
}

// The language is read only when the search is built, so a later change does not switch the
// dictionary.
TMigemoSearch& TMigemoSearchPlugin::Search() {
  if (!migemo_) {
    const std::u16string folder = ModuleFolder();
    // The library's object goes with the plug-in: left open it would hold its dictionary after
    // the search is gone, once for every plug-in object made.
    migemo_ = std::make_unique<TMigemoSearch>(MigemoLibraryPath(folder), MigemoDictionaryPath(folder, GetUserLangId(1033)),
                                              true, kMigemoQueryCacheCount);
    migemo_->SetMigemoEnabled(true);
    migemo_->SetRegExpEnabled(false);
  }
  return *migemo_;
}

STDMETHODIMP TMigemoSearchPlugin::SetSearchText(LPCWSTR text) {
  try {
    Search().SetSearchText(text ? text : u"");
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

// S_FALSE stands for both no match and an error, and it is a COM success code: callers must
// compare with S_OK.
STDMETHODIMP TMigemoSearchPlugin::Match(LPCWSTR text) {
  try {
    return Search().Match(text ? text : u"") ? S_OK : S_FALSE;
  } catch (...) {
    return S_FALSE;
  }
}
