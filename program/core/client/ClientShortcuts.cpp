#include "ClientShortcuts.h"

#include <vector>

#include "ClientSettings.h"
#include "core_library/FileProperties.h"
#include "core_library/ShellHelpers.h"
#include "core_library/SystemInfo.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"
#include "platform/utf16.h"

namespace client {

namespace {

constexpr char16_t kPinnedFolder[] = u"Microsoft/Internet Explorer/Quick Launch/User Pinned/TaskBar/";

// The shell link object over the file; empty when the file does not load as one.
ComPtr<IShellLinkW> LoadShortcut(const std::u16string& path) {
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(link.Put()))) ||
      !link)
    return {};
  ComPtr<IPersistFile> file = link.As<IPersistFile>();
  if (!file || FAILED(file->Load(path.c_str(), 0))) return {};
  return link;
}

std::u16string LinkPath(IShellLinkW* link) {
  WCHAR target[MAX_PATH] = {};
  if (!link || FAILED(link->GetPath(target, MAX_PATH, nullptr, 0))) return {};
  return target;
}

// The "*.lnk" files of the folder, not entering sub-folders.
std::vector<std::u16string> ShortcutFiles(const std::u16string& folder) {
  std::vector<std::u16string> files;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + u"*.lnk").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return files;
}

std::u16string PinnedFolder() {
  const CStringW appData = GetSpecialFolderPath(CSIDL_APPDATA);
  return appData.IsEmpty() ? std::u16string() : CStringToStdString(appData) + kPinnedFolder;
}

std::vector<std::u16string> PinsOf(const std::u16string& program) {
  std::vector<std::u16string> pins;
  if (program.empty() || !IsOsVersionAtLeast(6, 1, 0)) return pins;
  const std::u16string folder = PinnedFolder();
  if (folder.empty()) return pins;
  for (const std::u16string& file : ShortcutFiles(folder))
    if (tw::WideCompareNoCase(ShortcutTarget(file), program) == 0) pins.push_back(file);
  return pins;
}

// The shortcuts' stores come from the platform's link files: there is no shell property system
// module here to bind by name.
HRESULT OpenLinkStore(LPCWSTR path, IBindCtx*, GETPROPERTYSTOREFLAGS flags, REFIID iid, void** store) {
  return tw::LinkFilePropertyStore(path, flags, iid, store);
}

// The property's text: S_OK when it equals the text, S_FALSE when it differs, the failure when
// the store cannot be read. The AppUserModelID is a string property: its display text is itself.
HRESULT LinkPropertyEquals(const std::u16string& path, const PROPERTYKEY& key, const std::u16string& text) {
  ComPtr<IPropertyStore> store;
  HRESULT hr = OpenLinkStore(path.c_str(), nullptr, GPS_DEFAULT, IID_IPropertyStore, reinterpret_cast<void**>(store.Put()));
  if (FAILED(hr) || !store) return FAILED(hr) ? hr : E_FAIL;
  PROPVARIANT value{};
  hr = store->GetValue(key, &value);
  if (FAILED(hr)) return hr;
  const std::u16string current = value.vt == VT_LPWSTR && value.pwszVal ? value.pwszVal : u"";
  PropVariantClear(&value);
  return current == text ? S_OK : S_FALSE;
}

std::u16string FullPath(const std::u16string& path) {
  WCHAR full[MAX_PATH] = {};
  return GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr) ? std::u16string(full) : path;
}

}  // namespace

std::u16string ShortcutTarget(const std::u16string& path) {
  ComPtr<IShellLinkW> link = LoadShortcut(path);
  if (!link) return {};
  link->Resolve(nullptr, 0);
  const std::u16string target = LinkPath(link.Get());
  WCHAR longPath[MAX_PATH] = {};
  return !target.empty() && GetLongPathNameW(target.c_str(), longPath, MAX_PATH) ? std::u16string(longPath) : target;
}

std::u16string FindPinnedShortcut(const std::u16string& program) {
  const std::vector<std::u16string> pins = PinsOf(program);
  return pins.empty() ? std::u16string() : pins.front();
}

HRESULT FixPinnedShortcutIds(const std::u16string& id) {
  if (!ServiceByName<IUnknown>("PropertyService") || !ServiceByName<IUnknown>("DirectoryService")) return E_FAIL;
  if (!IsOsVersionAtLeast(6, 1, 0)) return S_OK;
  if (PinnedFolder().empty()) return E_FAIL;
  PROPERTYKEY key{};
  if (FAILED(tw::PropertyKeyFromName(u"System.AppUserModel.ID", &key))) return S_OK;
  for (const std::u16string& pin : PinsOf(DirectoryPath(u"client.exec.path"))) {
    // A pin whose store cannot be opened is left alone.
    if (LinkPropertyEquals(pin, key, id) == S_FALSE)
      SetFilePropertyString(pin.c_str(), key, id.c_str(), &OpenLinkStore);
  }
  return S_OK;
}

void MigrateLauncherShortcut(unsigned newMajor) {
  WCHAR program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  PathRemoveFileSpecW(program);
  WCHAR launcher[MAX_PATH] = {};
  PathCombineW(launcher, program, u"TarnwickSpeedLaunch.exe");
  const CStringW startupFolder = GetSpecialFolderPath(CSIDL_STARTUP);
  if (startupFolder.IsEmpty()) return;
  const std::u16string startup = CStringToStdString(startupFolder);
  auto linkName = [&](unsigned major) { return startup + tw::WideFormat(u"[Tarnwick %d] SpeedLauncher.lnk", int(major)); };
  const std::u16string newLink = linkName(newMajor);
  for (unsigned n = newMajor; n >= 5; --n) {
    const std::u16string oldLink = linkName(n);
    const std::u16string target = LinkPath(LoadShortcut(oldLink).Get());
    if (!target.empty() && tw::WideCompareNoCase(FullPath(target), FullPath(launcher)) == 0 &&
        PathFileExistsW(oldLink.c_str())) {
      MoveFileExW(oldLink.c_str(), newLink.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
      break;
    }
  }
}

}  // namespace client
