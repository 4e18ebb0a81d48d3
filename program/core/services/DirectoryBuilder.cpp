// DirectoryBuilder: lays the user's profile out from the installation's archives. It unpacks
// the base archive and its language variant into "user.temp" and copies the default settings
// from there into "user.setting"; it also unpacks single modules and copies folders. Made per
// request, keeps no state; UI thread during start-up.
#include <string>

#include "CoreLookup.h"
#include "RelativeEntryName.h"
#include "ServiceParts.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/HResultGuard.h"
#include "core_library/YzIArchiveService.h"
#include "core_library/YzIDirectoryService.h"
#include "core_library/YzITranslatorService.h"
#include "platform/com/object.h"
#include "platform/kernel/file.h"
#include "platform/kernel/path.h"
#include "platform/utf16.h"

namespace {

std::u16string Join(std::u16string folder, std::u16string_view name) {
  folder = tw::NormalizeSeparators(folder);
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  folder += tw::NormalizeSeparators(name);
  return folder;
}

bool IsFolder(const std::u16string& path) { return PathIsDirectoryW(path.c_str()) != FALSE; }

bool CopyReplacing(const std::u16string& from, const std::u16string& to) {
  // A read-only file of an earlier copy is replaced as well.
  if (PathFileExistsW(to.c_str())) SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

// Calls visit with each entry of the folder but "." and "..", and whether it is a folder.
template <class Visit>
bool ForEachEntry(const std::u16string& folder, Visit visit) {
  const std::u16string pattern = Join(folder, u"*.*");
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const std::u16string name = found.cFileName;
    if (name == u"." || name == u"..") continue;
    visit(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return true;
}

class DirectoryBuilder final : public tw::ComObject<DirectoryBuilder, YzIDirectoryBuilder, CorePluginPart> {
 public:
  STDMETHODIMP GetGUID(YzIString** guid) override {
    return HandOutText(guid, u"{497E555A-1DA8-4554-9777-E2EB39685229}");
  }

  STDMETHODIMP BuildProfile(LPCWSTR baseName) override {
    return GuardHResult([&] { return Build(baseName); });
  }

  STDMETHODIMP ExpandModule(LPCWSTR name) override {
    if (!name) return E_INVALIDARG;
    // The module's folder under "user.temp" is deleted first: a name that climbs out of it would
    // delete a folder of the profile instead.
    if (*name && !IsSafeRelativeName(name)) return E_INVALIDARG;
    return GuardHResult([&] {
      auto directories = CoreServiceInterface<YzIDirectoryService>("DirectoryService");
      auto archives = CoreServiceInterface<YzIArchiveService>("ArchiveService");
      if (!directories || !archives) return E_FAIL;
      const std::u16string modules = DirectoryPath(directories.Get(), u"client.modules");
      const std::u16string temp = DirectoryPath(directories.Get(), u"user.temp");
      // A folder that is not configured must not turn into a path under the root.
      if (modules.empty() || temp.empty()) return E_FAIL;
      const std::u16string base = Join(modules, u"base.yz");
      if (!PathFileExistsW(base.c_str())) return E_FAIL;
      RemoveFolderTree(Join(temp, name).c_str());
      return SUCCEEDED(archives->ExtractMatching(base.c_str(), name, temp.c_str())) ? S_OK : E_FAIL;
    });
  }

  STDMETHODIMP CopyFolder(LPCWSTR source, LPCWSTR destination) override {
    if (!source || !destination) return E_INVALIDARG;
    return GuardHResult([&] { return CopyTree(source, destination, true); });
  }

 private:
  HRESULT Build(LPCWSTR name) {
    auto directories = CoreServiceInterface<YzIDirectoryService>("DirectoryService");
    auto archives = CoreServiceInterface<YzIArchiveService>("ArchiveService");
    if (!directories || !archives) return E_FAIL;
    std::u16string language;
    if (auto translator = CoreServiceInterface<YzITranslatorService>("TranslatorService")) {
      StringPtr current;
      if (SUCCEEDED(translator->GetCurrentLanguage(current.Put()))) language = GetStdStringFromInterface(current.Get(), u"");
    }
    const std::u16string suffix = u"_" + language;
    const std::u16string modules = DirectoryPath(directories.Get(), u"client.modules");
    const std::u16string temp = DirectoryPath(directories.Get(), u"user.temp");
    const std::u16string settings = DirectoryPath(directories.Get(), u"user.setting");
    // A folder that is not configured must not turn into a path under the root.
    if (modules.empty() || temp.empty() || settings.empty()) return E_FAIL;
    if (!PathFileExistsW(Join(modules, u"base.yz").c_str())) return E_FAIL;

    RemoveFolderTree(temp.c_str());
    EnsureFolderExists(temp.c_str());

    auto unpack = [&](const std::u16string& archive) {
      std::u16string path = Join(modules, archive);
      if (*PathFindExtensionW(path.c_str()) == 0) path += u".yz";
      if (PathFileExistsW(path.c_str())) archives->ExtractAll(path.c_str(), temp.c_str());
    };
    unpack(u"base");
    unpack(u"base" + suffix);
    if (name && tw::WideCompareNoCase(name, u"base") != 0) {
      unpack(name);
      unpack(name + suffix);
    }

    const std::u16string defaults = Join(temp, u"default");
    ForEachEntry(defaults, [&](const std::u16string& entry, bool folder) {
      const std::u16string from = Join(defaults, entry);
      if (folder) {
        ShellCopyFiles(from.c_str(), settings.c_str());
      } else {
        CopyReplacing(from, Join(settings, entry));
      }
    });
    return S_OK;
  }

  static HRESULT CopyTree(const std::u16string& source, const std::u16string& destination, bool archivesAllowed) {
    if (!IsFolder(destination)) return E_FAIL;
    if (archivesAllowed && !IsFolder(source)) {
      // Only the exact extension names a package; anything else is no folder to copy.
      if (std::u16string_view(PathFindExtensionW(source.c_str())) != u".yz") return E_FAIL;
      auto archives = CoreServiceInterface<YzIArchiveService>("ArchiveService");
      if (!archives) return E_FAIL;
      return SUCCEEDED(archives->ExtractAll(source.c_str(), destination.c_str())) ? S_OK : E_FAIL;
    }
    const bool listed = ForEachEntry(source, [&](const std::u16string& entry, bool folder) {
      const std::u16string from = Join(source, entry);
      const std::u16string to = Join(destination, entry);
      if (!folder) {
        CopyReplacing(from, to);
        return;
      }
      EnsureFolderExists(to.c_str());
      SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
      CopyTree(from, to, false);
    });
    return listed ? S_OK : E_FAIL;
  }
};

}  // namespace

IUnknown* CreateDirectoryBuilder() { return static_cast<YzIDirectoryBuilder*>(DirectoryBuilder::Make().Detach()); }
