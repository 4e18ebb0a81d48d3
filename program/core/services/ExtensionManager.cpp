// ExtensionManager: the extensions installed in the profile ("user.setting.extensions", a ".fm"
// description beside a ".yz" package each), listed by kind, with their icons unpacked into a
// cache folder on first listing, and the user's on/off choice as the setting
// "client.Plugins-" + id. The lists are built once per object. UI thread.
#include <algorithm>
#include <string>

#include "CoreLookup.h"
#include "ExtensionModuleInfo.h"
#include "RelativeEntryName.h"
#include "ServiceParts.h"
#include "core_library/DirectoryPaths.h"
#include "core_library/FileSystemHelpers.h"
#include "core_library/HResultGuard.h"
#include "core_library/YzIArchiveService.h"
#include "core_library/YzIDirectoryService.h"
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

void WriteBytes(const std::u16string& path, YzIMemory* bytes) {
  ULONG size = 0;
  LPVOID data = nullptr;
  if (FAILED(bytes->GetSize(&size)) || FAILED(bytes->GetData(&data))) return;
  // An icon present in the cache is never unpacked again: it is there whole or not at all.
  tw::ReplaceFileContents(path.c_str(), std::string_view(static_cast<const char*>(data), size));
}

class ExtensionManager final : public tw::ComObject<ExtensionManager, YzIExtensionManager, CorePluginPart> {
 public:
  STDMETHODIMP GetGUID(YzIString** guid) override {
    return HandOutText(guid, u"{4bca2bd0-d820-11df-97b2-001ec20a914a}");
  }

  STDMETHODIMP GetExtensions(INT kind, YzIArray** extensions) override {
    if (!extensions) return E_POINTER;
    return GuardHResult([&]() -> HRESULT {
      if (!loaded_) {
        HRESULT hr = LoadLists();
        if (FAILED(hr)) return hr;
      }
      if (kind == kYzExtensionPlugins) {
        *extensions = ComPtr<YziArray>(plugins_).Detach();
      } else if (kind == kYzExtensionSkins) {
        *extensions = ComPtr<YziArray>(skins_).Detach();
      } else {
        return E_UNEXPECTED;
      }
      return S_OK;
    });
  }

  STDMETHODIMP Unsupported(void* argument) override { return argument ? E_NOTIMPL : E_INVALIDARG; }

  STDMETHODIMP SetExtensionEnabled(LPCWSTR id, bool enabled) override {
    if (!id) return E_INVALIDARG;
    return GuardHResult([&] {
      auto properties = CoreServiceInterface<YzIPropertyService>("PropertyService");
      if (!properties) return E_FAIL;
      return properties->SetValue(SettingKey(id).c_str(), enabled ? u"true" : u"false");
    });
  }

  STDMETHODIMP IsExtensionEnabled(LPCWSTR id, bool* enabled) override {
    if (!id) return E_INVALIDARG;
    if (!enabled) return E_POINTER;
    return GuardHResult([&] {
      auto properties = CoreServiceInterface<YzIPropertyService>("PropertyService");
      if (!properties) return E_FAIL;
      StringPtr value;
      HRESULT hr = properties->GetValue(SettingKey(id).c_str(), value.Put());
      if (SUCCEEDED(hr)) *enabled = GetStdStringFromInterface(value.Get(), u"") == u"true";
      return hr;
    });
  }

 private:
  static std::u16string SettingKey(LPCWSTR id) { return u"client.Plugins-" + std::u16string(id); }

  HRESULT LoadLists() {
    plugins_ = YziArray::Create();
    skins_ = YziArray::Create();
    auto directories = CoreServiceInterface<YzIDirectoryService>("DirectoryService");
    const std::u16string folder = DirectoryPath(directories.Get(), u"user.setting.extensions");
    if (!folder.empty()) {
      const std::u16string pattern = Join(folder, u"*.fm");
      WIN32_FIND_DATAW found{};
      HANDLE find = FindFirstFileW(pattern.c_str(), &found);
      if (find != INVALID_HANDLE_VALUE) {
        do {
          if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
          ComPtr<ExtensionModuleInfo> info = LoadExtensionInfo(directories.Get(), Join(folder, found.cFileName));
          if (!info) continue;
          const std::u16string type = info->Text(u"type");
          IUnknown* entry = static_cast<YzIExtensionModuleInfo*>(info.Get());
          if (type == u"plugin" && plugins_) plugins_->Add(entry);
          if (type == u"skin" && skins_) skins_->Add(entry);
        } while (FindNextFileW(find, &found));
        FindClose(find);
      }
    }
    loaded_ = true;
    return S_OK;
  }

  ComPtr<ExtensionModuleInfo> LoadExtensionInfo(YzIDirectoryService* directories, const std::u16string& description) {
    std::u16string archive = description;
    archive.resize(archive.size() - std::u16string_view(PathFindExtensionW(description.c_str())).size());
    std::u16string id = PathFindFileNameW(archive.c_str());
    archive += u".yz";
    if (!PathFileExistsW(archive.c_str())) return {};
    ComPtr<ExtensionModuleInfo> info = ExtensionModuleInfo::Create(description.c_str());
    if (!info) return {};
    // Without the plug-in folder there is no icon cache: a folder under the root is never made.
    const std::u16string plugins = DirectoryPath(directories, u"client.plugins");
    if (plugins.empty()) return info;
    // The id names the icon folder under the cache: an id such as ".." would put it elsewhere.
    if (!IsSafeRelativeName(id)) return info;
    const std::u16string icons = Join(Join(plugins, u"v3"), id);
    EnsureFolderExists(icons.c_str());
    auto archives = CoreServiceInterface<YzIArchiveService>("ArchiveService");
    for (const char16_t* name : {u"icon", u"icon-large"}) {
      const std::u16string icon = info->Text(name);
      if (icon.empty()) continue;
      // The name comes from the package: one that would write outside the icon folder is left out.
      if (!IsSafeRelativeName(icon)) continue;
      const std::u16string target = Join(icons, icon);
      if (!PathFileExistsW(target.c_str()) && archives) {
        ComPtr<YzIMemory> bytes;
        std::u16string entry = id + u"\\" + icon;
        std::replace(entry.begin(), entry.end(), u'/', u'\\');
        if (SUCCEEDED(archives->ReadEntry(archive.c_str(), entry.c_str(), bytes.Put()))) {
          WriteBytes(target, bytes.Get());
        }
      }
      info->SetValue((std::u16string(name) + u"-path").c_str(), target.c_str());
    }
    return info;
  }

  bool loaded_ = false;
  ComPtr<YziArray> plugins_;
  ComPtr<YziArray> skins_;
};

}  // namespace

IUnknown* CreateExtensionManager() { return static_cast<YzIExtensionManager*>(ExtensionManager::Make().Detach()); }
