// Install and uninstall of one described extension: the list sections applied in their order,
// each entry through the path guard and the privileged routing, with every failure written to
// the pass's log. Installer thread.
#include <string>
#include <vector>

#include "installer/InstallerSupport.h"
#include "installer/MenuMerge.h"
#include "installer/PackageSignature.h"
#include "installer/SarArchive.h"
#include "installer/StyleRegistration.h"
#include "installer/YSiDescription.h"
#include "ombrixlib/YSiSu.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"

namespace {

constexpr char16_t kProtected[] = u"<protected>";
constexpr char16_t kElevation[] = u"<elevation>";
constexpr std::size_t kMarkerLength = 11;

using PluginSetupFunction = unsigned char(STDMETHODCALLTYPE*)(const WCHAR* programPath, const WCHAR* dataFolder);

// A marker counts only in front of a path: an entry of the marker alone is a plain path.
bool TakeMarker(std::u16string& entry, const char16_t* marker) {
  if (entry.size() > kMarkerLength && entry.compare(0, kMarkerLength, marker) == 0) {
    entry.erase(0, kMarkerLength);
    return true;
  }
  return false;
}

// A full path: the elevated helper takes no path that climbs with "..".
std::u16string FullPath(const std::u16string& path) {
  WCHAR buffer[4096] = {};
  const DWORD n = GetFullPathNameW(path.c_str(), 4096, buffer, nullptr);
  return n == 0 || n >= 4096 ? path : std::u16string(buffer);
}

std::u16string EntryPath(const std::u16string& entry) {
  const bool inProgram = entry.compare(0, 4, u"bin/") == 0;
  return FullPath(installer::Folder(inProgram ? u"client.exec" : u"client.smartinstaller") + u"../" + entry);
}

std::u16string CodePath(const std::u16string& entry) { return FullPath(installer::Folder(u"client.exec") + u"../" + entry); }

std::u16string FolderOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

bool DeleteInstalledFile(const std::u16string& entry) {
  installer::ElevationScope scope;
  if (!installer::CanChangeFiles()) return false;
  const std::u16string target = EntryPath(entry);
  if (!installer::IsInsideInstallRoots(target)) return false;
  const bool deleted = installer::PrivilegedDeleteFile(target);
  // From Vista on the helper reports nothing; a file that is already gone is what was asked.
  return !installer::IsVistaOrLater() ? deleted : (deleted || !installer::FileExists(target));
}

bool CreateInstalledFolder(const std::u16string& entry) {
  installer::ElevationScope scope;
  if (!installer::CanChangeFiles()) return false;
  const std::u16string target = EntryPath(entry);
  if (!installer::IsInsideInstallRoots(target)) return false;
  if (installer::FolderExists(target)) return true;
  return installer::PrivilegedCreateDirectory(target);
}

bool PlaceArchivedFile(std::u16string entry, int index) {
  installer::ElevationScope scope;
  if (!installer::CanChangeFiles()) return false;
  TakeMarker(entry, kProtected);
  const std::u16string target = EntryPath(entry);
  const std::u16string source = SarMemberPath(index);
  if (!installer::IsInsideInstallRoots(target) || !installer::FileExists(source)) return false;
  if (installer::FileExists(target) && !installer::PrivilegedDeleteFile(target) && !installer::IsVistaOrLater()) {
    return false;
  }
  if (installer::IsVistaOrLater()) {
    const std::u16string folder = FolderOf(target);
    if (!installer::FolderExists(folder)) installer::PrivilegedCreateDirectory(folder);
  }
  return installer::PrivilegedMoveFile(source, target);
}

bool RunPluginSetup(std::u16string entry, const char* exportName, const std::u16string& signaturePath) {
  installer::ElevationScope scope;
  if (!installer::CanChangeFiles()) return false;
  const bool elevation = TakeMarker(entry, kElevation);
  const std::u16string module = CodePath(entry);
  if (!installer::IsInsideInstallRoots(module) || !installer::FileExists(module)) return false;
  // Only a module whose bytes the package signature covers is run, here or by the helper.
  if (!VerifyPackagedFile(signaturePath, module)) return false;
  const std::u16string program = installer::Folder(u"client.exec.path");
  const std::u16string data = installer::ProfileFolder();
  if (elevation && installer::IsVistaOrLater()) {
    // The call runs in the elevated helper, elevated or not here.
    if (!installer::EnsureElevatedHelper()) return false;
    YSiSu* queue = installer::HeldQueue();
    if (exportName == std::string("YPI_PostInstall")) {
      queue->DoPostInstall(module.c_str(), program.c_str(), data.c_str());
    } else {
      queue->DoPreUninstall(module.c_str(), program.c_str(), data.c_str());
    }
    return queue->JoinQueue();
  }
  HMODULE library = LoadLibraryW(module.c_str());
  if (!library) return false;
  auto function = reinterpret_cast<PluginSetupFunction>(GetProcAddress(library, exportName));
  bool ok = false;
  if (function) ok = function(program.c_str(), data.c_str()) != 0;
  FreeLibrary(library);
  return ok;
}

bool RemoveInstalledFile(std::u16string entry) {
  if (TakeMarker(entry, kProtected)) return true;
  return DeleteInstalledFile(entry);
}

bool RemoveInstalledFolder(const std::u16string& entry) {
  installer::ElevationScope scope;
  if (!installer::CanChangeFiles()) return false;
  const std::u16string target = EntryPath(entry);
  if (!installer::IsInsideInstallRoots(target)) return false;
  return installer::PrivilegedRemoveDirectory(target);
}

std::u16string ArchiveFileName(const YString& sarUri) {
  const WCHAR* last = GetLastPathSegment(sarUri.c_str());
  std::u16string name = last ? last : u"";
  if (name.size() > 3 && name.compare(name.size() - 3, 3, u".gz") == 0) name.erase(name.size() - 3);
  return IsSafeFileName(name) ? name : std::u16string();
}

}  // namespace

std::u16string YSiDescription::PendingArchivePath() const {
  const std::u16string name = ArchiveFileName(sarUri);
  if (name.empty() || kind == kSiUnknown) return {};
  return installer::Folder(u"si.runonce") + KindFolder(kind) + name;
}

bool YSiDescription::Install() {
  if (!loaded || !EnsurePluginsIni()) return false;
  const std::u16string file(path.c_str());
  const std::u16string archive = PendingArchivePath();
  int members = 0;
  std::vector<std::string> digests;
  if (archive.empty() || !UnpackSar(archive, members, &digests)) {
    WriteInstallLog(log, u"Sar File Unpack Error: %s", archive.c_str());
    return false;
  }
  // Nothing is changed for a package whose signature does not cover every byte of it.
  PackageManifest manifest;
  if (!VerifyPackageDescription(SignaturePathOf(archive), file, manifest) || digests != manifest.memberDigests) {
    WriteInstallLog(log, u"Signature Error: %s", archive.c_str());
    return false;
  }
  const std::vector<std::u16string> addFiles = ReadListSection(file.c_str(), u"AddFile");
  // Counted before any section, so that a mismatched archive changes nothing.
  if (static_cast<int>(addFiles.size()) != members) {
    WriteInstallLog(log, u"Sar File Count Error");
    return false;
  }
  for (const std::u16string& entry : ReadListSection(file.c_str(), u"DelFile")) {
    if (!DeleteInstalledFile(entry)) return WriteInstallLog(log, u"Delete File Error: %s", entry.c_str()), false;
  }
  for (const std::u16string& entry : ReadListSection(file.c_str(), u"AddFolder")) {
    if (!CreateInstalledFolder(entry)) return WriteInstallLog(log, u"Add Folder Error: %s", entry.c_str()), false;
  }
  for (std::size_t k = 0; k < addFiles.size(); ++k) {
    if (!PlaceArchivedFile(addFiles[k], static_cast<int>(k))) {
      return WriteInstallLog(log, u"Add File Error: %s", addFiles[k].c_str()), false;
    }
  }
  for (const std::u16string& entry : ReadListSection(file.c_str(), u"AddStyle")) {
    if (!AddPluginsIniEntry(entry)) return WriteInstallLog(log, u"Add Style Error: %s", entry.c_str()), false;
  }
  const std::u16string style = CurrentStyleName();
  for (const std::u16string& entry : ReadListSection(file.c_str(), u"AddMenu")) {
    if (!ApplyMenuEntry(entry, style)) return WriteInstallLog(log, u"Add Menu Error: %s", entry.c_str()), false;
  }
  for (const std::u16string& entry : ReadListSection(file.c_str(), u"PostInstall")) {
    if (kind != kSiPlugin) {
      return WriteInstallLog(log, u"Invalid Si File (Post Install) Error: %s", entry.c_str()), false;
    }
    if (!RunPluginSetup(entry, "YPI_PostInstall", SignaturePathOf(archive))) {
      return WriteInstallLog(log, u"Post Install Error: %s", entry.c_str()), false;
    }
  }
  return true;
}

bool YSiDescription::Uninstall() {
  if (!loaded || !EnsurePluginsIni()) return false;
  const std::u16string file(path.c_str());
  const WCHAR* name = GetLastPathSegment(siUri.c_str());
  const std::u16string installedSignature =
      name && IsSafeFileName(name) ? SignaturePathOf(installer::Folder(u"si.information") + KindFolder(kind) + name)
                                   : std::u16string();
  for (const std::u16string& entry : ReadListSection(file.c_str(), u"PreUninstall")) {
    if (kind != kSiPlugin) {
      return WriteInstallLog(log, u"Invalid Si File (Pre Uninstall) Error: %s", entry.c_str()), false;
    }
    if (!RunPluginSetup(entry, "YPI_PreUninstall", installedSignature)) {
      return WriteInstallLog(log, u"Pre Uninstall Error: %s", entry.c_str()), false;
    }
  }
  for (const std::u16string& entry : ReadListSection(file.c_str(), u"AddMenu")) {
    if (!RemoveMenuEntry(entry)) return WriteInstallLog(log, u"Add Menu Error: %s", entry.c_str()), false;
  }
  bool result = true;
  for (const std::u16string& entry : ReadListSection(file.c_str(), u"AddFile")) {
    if (!RemoveInstalledFile(entry)) {
      WriteInstallLog(log, u"Delete File Error: %s", entry.c_str());
      result = false;
    }
  }
  const std::vector<std::u16string> folders = ReadListSection(file.c_str(), u"AddFolder");
  for (const std::u16string& entry : ReadListSection(file.c_str(), u"AddStyle")) {
    if (!RemovePluginsIniEntry(entry)) {
      WriteInstallLog(log, u"Delete Style Error: %s", entry.c_str());
      result = false;
    }
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveInstalledFolder(*it);
  if (!installedSignature.empty() && installer::FileExists(installedSignature)) {
    installer::ElevationScope scope;
    installer::PrivilegedDeleteFile(installedSignature);
  }
  return result;
}

bool YSiDescription::RemovePackageFiles(bool revert) {
  installer::ElevationScope scope;
  if (!installer::CanChangeFiles() || !loaded) return false;
  const std::u16string archive = PendingArchivePath();
  if (!archive.empty()) {
    DeleteFileW(archive.c_str());
    DeleteFileW((archive + u".gz").c_str());
  }
  const std::u16string pendingSignature = archive.empty() ? std::u16string() : SignaturePathOf(archive);
  const std::u16string file(path.c_str());
  if (revert) {
    if (!pendingSignature.empty()) DeleteFileW(pendingSignature.c_str());
    DeleteFileW(file.c_str());
    return true;
  }
  const WCHAR* name = GetLastPathSegment(siUri.c_str());
  if (!name || !IsSafeFileName(name) || kind == kSiUnknown) return false;
  const std::u16string target = installer::Folder(u"si.information") + KindFolder(kind) + name;
  const bool before = !installer::IsVistaOrLater();
  if (installer::FileExists(target) && !installer::PrivilegedDeleteFile(target) && before) return false;
  if (installer::FileExists(SignaturePathOf(target))) installer::PrivilegedDeleteFile(SignaturePathOf(target));
  installer::PrivilegedJoin();
  if (!installer::PrivilegedMoveFile(file, target) && before) return false;
  if (!pendingSignature.empty() && installer::FileExists(pendingSignature)) {
    installer::PrivilegedMoveFile(pendingSignature, SignaturePathOf(target));
  }
  installer::PrivilegedJoin();
  return true;
}
