// The installed plug-ins, skins and styles: one item per installed description (and, for skins
// and styles, per built-in one found in the client's folders), the three managers that list
// them, and the workers that check for and fetch an item's update on threads of their own.
#include "installer/InstalledItems.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "installer/InstallerSupport.h"
#include "installer/PendingChanges.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

void Out(WCHAR** text, const WCHAR* value) {
  if (text) *text = YyxThreadSafeFunction::DupString(value ? value : u"");
}

// What every item holds: its description (none for a built-in skin or style, which has a
// stored name instead), the flags of this run, and the worker's state and registration. The
// flags and states are read by the UI thread while a worker writes them.
struct ItemState {
  int kind = kSiUnknown;
  std::unique_ptr<YSiDescription> description;
  std::u16string storedName;
  std::atomic<bool> changed{false};
  std::atomic<bool> newlyInstalled{false};
  std::atomic<bool> uninstallReserved{false};
  std::atomic<int> status{0};
  std::atomic<int> result{0};
  std::mutex registration;  // guards userData, callback and worker
  void* userData = nullptr;
  YSiWorkerCallback callback = nullptr;
  std::thread worker;
};

// The status bar's text for an update, by the steps of its worker.
void ShowUpdateStep(int percent) {
  YIClient* client = YyxGetClient();
  if (!client) return;
  if (percent < 0) {
    client->SetStatusText(u"");
    return;
  }
  const std::u16string text = std::u16string(SelectLocalizedText(u"Updating", u"更新中").c_str()) + u"... " +
                              tw::WideFormat(u"%d", percent) + u"%";
  client->SetStatusText(text.c_str());
}

// The download task's steps, told in the status bar instead of a progress window.
class StatusBarProgress : public InstallerProgress {
 public:
  void SetTitle(const std::u16string&) override {}
  void SetFinalMessage(const std::u16string&) override {}
  void SetPercentage(int value) override {
    if (value == 20) ShowUpdateStep(60);  // the pending folder is ready: the archive comes next
  }
  void Hide() override { ShowUpdateStep(-1); }
};

// A fresh record of the item's description as the site has it now, fetched to the temporary
// folder under `name`; null when it could not be fetched.
std::unique_ptr<YSiDescription> FetchCurrent(const YSiDescription& installed, const std::u16string& name) {
  if (!IsSafeFileName(name)) return nullptr;
  auto fetched = std::make_unique<YSiDescription>();
  const std::u16string temporary = installer::TempFolder() + name;
  if (!fetched->Download(installed.siUri.c_str(), temporary.c_str())) return nullptr;
  return fetched;
}

class ItemWork {
 public:
  // Registers the worker's caller and starts `body` on its own thread; the body answers the
  // callback's result.
  template <class Body>
  static bool Start(ItemState& s, YSmartInstallerItemBase* item, void* userData, YSiWorkerCallback callback,
                    bool check, Body body) {
    if (!s.description) return false;
    std::lock_guard<std::mutex> guard(s.registration);
    if (s.userData || s.callback) return false;
    // The previous worker has called back; its thread ends first, unless this is that
    // thread, in its callback.
    if (s.worker.joinable()) {
      if (s.worker.get_id() == std::this_thread::get_id()) {
        s.worker.detach();
      } else {
        s.worker.join();
      }
    }
    s.userData = userData;
    s.callback = callback;
    if (check) s.result = 0;
    s.status = 0;
    s.status = 1;
    try {
      s.worker = std::thread([&s, item, body] {
        const bool ok = body();
        // The registration is cleared before the call, so that the caller may start the next
        // worker as soon as it hears of this one's end; nothing of the item is touched after.
        void* data;
        YSiWorkerCallback call;
        {
          std::lock_guard<std::mutex> inner(s.registration);
          data = std::exchange(s.userData, nullptr);
          call = std::exchange(s.callback, nullptr);
        }
        if (call) call(data, item, ok);
      });
    } catch (...) {
      s.userData = nullptr;
      s.callback = nullptr;
      s.status = 0;
      return false;
    }
    return true;
  }

  static bool Check(ItemState& s) {
    const YSiDescription& installed = *s.description;
    std::unique_ptr<YSiDescription> fetched = FetchCurrent(installed, installed.productName.c_str());
    if (!fetched) {
      s.status = 3;
      return false;
    }
    DeleteFileW(fetched->path.c_str());
    s.status = 2;
    s.result = fetched->version > installed.version && fetched->IsClientVersionSupported() ? 1 : 2;
    return true;
  }

  static bool Update(ItemState& s) {
    const YSiDescription& installed = *s.description;
    const WCHAR* name = GetLastPathSegment(installed.siUri.c_str());
    if (!name) {
      s.status = 3;
      return false;
    }
    ShowUpdateStep(0);
    std::unique_ptr<YSiDescription> fetched = FetchCurrent(installed, name);
    if (!fetched) {
      s.status = 3;
      return false;
    }
    ShowUpdateStep(40);
    if (!(installed.version < fetched->version)) {
      // Nothing newer: the worker has ended without an update.
      DeleteFileW(fetched->path.c_str());
      s.status = 3;
      return false;
    }
    StatusBarProgress progress;
    std::u16string message;
    // The download's own checks: the signature before anything enters the pending folder.
    if (!RunDownloadTask(*fetched, &progress, message)) {
      s.status = 3;
      return false;
    }
    s.status = 2;
    s.changed = true;
    s.newlyInstalled = true;
    ShowUpdateStep(100);
    Sleep(500);
    ShowUpdateStep(-1);
    WriteUserSettingMarker();
    return true;
  }

  static void ReserveUninstall(ItemState& s) {
    installer::ElevationScope scope;
    if (!installer::CanChangeFiles() || !s.description) return;
    const YSiDescription& d = *s.description;
    const WCHAR* segment = GetLastPathSegment(d.siUri.c_str());
    std::u16string name = segment ? segment : u"";
    if (name.empty()) {
      const std::u16string path(d.path.c_str());
      name = path.substr(path.find_last_of(u"/\\") == std::u16string::npos ? 0 : path.find_last_of(u"/\\") + 1);
    }
    const std::u16string kindFolder = YSiDescription::KindFolder(s.kind);
    if (!IsSafeFileName(name) || kindFolder.empty()) return;
    const std::u16string source = installer::Folder(u"si.information") + kindFolder + name;
    const std::u16string target = installer::Folder(u"si.runonce") + kindFolder + u"uninstall_" + name;
    // The mark shows only when the description has really moved: a removal that did not
    // happen is never reported as waiting.
    if (!installer::PrivilegedMoveFile(source, target) || !installer::PrivilegedJoin()) return;
    if (!installer::FileExists(target)) return;
    s.changed = true;
    s.uninstallReserved = true;
    WriteUserSettingMarker();
  }
};

template <class Base>
class Item : public Base {
 public:
  Item(int kind, std::unique_ptr<YSiDescription> description, std::u16string storedName, bool fresh) {
    s_.kind = kind;
    s_.changed = fresh;
    s_.newlyInstalled = fresh;
    s_.description = std::move(description);
    s_.storedName = std::move(storedName);
  }
  ~Item() override {
    std::thread worker;
    {
      std::lock_guard<std::mutex> guard(s_.registration);
      worker = std::move(s_.worker);
    }
    if (!worker.joinable()) return;
    // A callback that clears its own manager ends the item on the worker's thread.
    if (worker.get_id() == std::this_thread::get_id()) {
      worker.detach();
    } else {
      worker.join();
    }
  }

  bool IsChanged() override { return s_.description && s_.changed; }
  bool IsNewlyInstalled() override { return s_.newlyInstalled; }
  bool IsUninstallReserved() override { return s_.uninstallReserved; }
  int GetUpdateCheckResult() override { return s_.result; }
  bool StartUpdateCheck(void* userData, YSiWorkerCallback callback) override {
    return ItemWork::Start(s_, this, userData, callback, true, [this] { return ItemWork::Check(s_); });
  }
  bool StartUpdate(void* userData, YSiWorkerCallback callback) override {
    return ItemWork::Start(s_, this, userData, callback, false, [this] { return ItemWork::Update(s_); });
  }
  bool ReserveUninstall() override {
    ItemWork::ReserveUninstall(s_);
    return false;
  }
  void GetName(WCHAR** text) override {
    Out(text, s_.description ? s_.description->productName.c_str() : s_.storedName.c_str());
  }
  void GetAuthor(WCHAR** text) override { Out(text, d() ? d()->author.c_str() : nullptr); }
  void GetAuthorUri(WCHAR** text) override { Out(text, d() ? d()->authorUri.c_str() : nullptr); }
  int GetVersion() override { return d() ? static_cast<int>(d()->version) : 0; }
  int GetSiVersion() override { return d() ? d()->siVersion : 0; }
  int GetFormatLevel() override { return d() ? static_cast<int>(d()->formatLevel) : 0; }
  void GetDescription(WCHAR** text) override { Out(text, d() ? d()->description.c_str() : nullptr); }
  void GetIconFileName(WCHAR** text) override { Out(text, d() ? d()->iconFileName.c_str() : nullptr); }
  int GetStatus() override { return d() ? s_.status.load() : 0; }

  bool PreInstall() { return d() && d()->preInstall; }

 protected:
  YSiDescription* d() { return s_.description.get(); }
  ItemState s_;
};

class PluginItem final : public Item<YPluginItem> {
 public:
  using Item::Item;
  bool IsPreInstall() override { return PreInstall(); }
  bool IsOffSettingEnabled() override { return d() && d()->offSettingEnabled; }
  bool IsEnabled() override {
    if (!d()) return false;
    // The maker's own plug-ins that are switched off by default: none in this build.
    return d()->offSettingEnabled ? d()->IsEnabled() : true;
  }
  void SetEnabled(bool on) override {
    if (!d()) return;
    s_.status = 1;
    d()->SetEnabled(on);
  }
  unsigned GetAddStyleCount() override { return d() ? d()->GetAddStyleCount() : 0; }
  void GetAddStyle(unsigned index, WCHAR** text) override { Out(text, d() ? d()->GetAddStyle(index) : nullptr); }
};

class SkinItem final : public Item<YSkinItem> {
 public:
  using Item::Item;
  bool IsPreInstall() override { return PreInstall(); }
  void GetPreviewFileName(WCHAR** text) override { Out(text, d() ? d()->previewFileName.c_str() : nullptr); }
  int GetToolBarButtonWidth() override { return d() ? d()->toolBarButtonWidth : 0; }
  int GetToolBarButtonHeight() override { return d() ? d()->toolBarButtonHeight : 0; }
};

class StyleItem final : public Item<YStyleItem> {
 public:
  using Item::Item;
  bool IsPreInstall() override { return PreInstall(); }
};

std::u16string NameOf(YSmartInstallerItemBase* item) {
  WCHAR* text = nullptr;
  item->GetName(&text);
  std::u16string name = text ? text : u"";
  YyxFree(text);
  return name;
}

// The files (not folders) of a folder that match `pattern`.
std::vector<std::u16string> FilesIn(const std::u16string& folder, const char16_t* pattern, bool folders = false) {
  std::vector<std::u16string> names;
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((folder + pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::u16string name = found.cFileName;
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder != folders || name == u"." || name == u"..") continue;
    names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

class Manager final : public YSmartInstallerManager {
 public:
  explicit Manager(int kind) : kind_(kind) {}
  ~Manager() override = default;

  bool Load() override {
    if (loaded_) return true;
    loaded_ = true;
    const std::u16string folder = installer::Folder(u"si.information") + YSiDescription::KindFolder(kind_);
    for (const std::u16string& name : FilesIn(folder, u"*.si")) {
      if (name.find(u".si") == std::u16string::npos) continue;
      auto description = std::make_unique<YSiDescription>();
      description->Load((folder + name).c_str());
      Add(std::move(description));
    }
    if (kind_ == kSiSkin) AddBuiltInSkins();
    if (kind_ == kSiStyle) AddBuiltInStyles();
    return true;
  }
  void Clear() override {
    loaded_ = false;
    items_.clear();
  }
  unsigned GetCount() override { return static_cast<unsigned>(items_.size()); }
  YSmartInstallerItemBase* GetItem(unsigned index) override {
    return index < items_.size() ? items_[index].get() : nullptr;
  }
  bool ApplyPendingChanges() override { return ProcessPendingFolder(kind_); }

  void Add(std::unique_ptr<YSiDescription> description, std::u16string storedName = {}, bool fresh = false) {
    auto d = std::move(description);
    switch (kind_) {
      case kSiPlugin: items_.push_back(std::make_unique<PluginItem>(kind_, std::move(d), std::move(storedName), fresh)); break;
      case kSiSkin: items_.push_back(std::make_unique<SkinItem>(kind_, std::move(d), std::move(storedName), fresh)); break;
      default: items_.push_back(std::make_unique<StyleItem>(kind_, std::move(d), std::move(storedName), fresh)); break;
    }
  }
  YSmartInstallerItemBase* Find(const std::u16string& name) {
    for (const auto& item : items_)
      if (NameOf(item.get()) == name) return item.get();
    return nullptr;
  }

 private:
  bool Named(const std::u16string& name, bool ignoreCase) {
    return std::any_of(items_.begin(), items_.end(), [&](const auto& item) {
      const std::u16string other = NameOf(item.get());
      return ignoreCase ? tw::WideCompareNoCase(other, name) == 0 : other == name;
    });
  }
  void AddBuiltInSkins() {
    const std::u16string skins = installer::Folder(u"rc.skins");
    for (const std::u16string& name : FilesIn(skins, u"*", true)) {
      if (!installer::FileExists(skins + name + u"/skin.ini") || Named(name, false)) continue;
      Add(nullptr, name);
    }
    auto first = std::find_if(items_.begin(), items_.end(), [](const auto& item) { return NameOf(item.get()) == u"default"; });
    if (first != items_.end()) std::rotate(items_.begin(), first, first + 1);
  }
  void AddBuiltInStyles() {
    const std::u16string styles = installer::Folder(u"client.styles");
    for (const std::u16string& file : FilesIn(styles, u"*.ini")) {
      if (tw::WideCompareNoCase(file, u"safe.ini") == 0 || tw::WideCompareNoCase(file, u"default.ini") == 0) continue;
      const std::u16string path = styles + file;
      if (std::FILE* opened = std::fopen(tw::Utf16ToUtf8(path).c_str(), "rb")) {
        std::fclose(opened);
      } else {
        continue;
      }
      WCHAR buffer[260] = {};
      GetPrivateProfileStringW(u"General", u"Name", u"", buffer, 260, path.c_str());
      std::u16string name = buffer;
      if (name.empty()) name = file.substr(0, file.size() - 4);
      if (!Named(name, true)) Add(nullptr, name);
    }
  }

  int kind_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<YSmartInstallerItemBase>> items_;
};

Manager g_managers[3] = {Manager(kSiPlugin), Manager(kSiSkin), Manager(kSiStyle)};

void ResetManagers() {
  for (Manager& manager : g_managers) manager.Clear();
}
struct ResetRegistration {
  ResetRegistration() { tw::RegisterPlatformResetHandler(&ResetManagers); }
} g_resetRegistration;

}  // namespace

namespace installer {

YSmartInstallerManager* ManagerOf(int kind) {
  return kind >= kSiPlugin && kind <= kSiStyle ? &g_managers[kind] : nullptr;
}

void AddNewItem(int kind, std::unique_ptr<YSiDescription> description) {
  if (kind < kSiPlugin || kind > kSiStyle) return;
  g_managers[kind].Load();
  g_managers[kind].Add(std::move(description), {}, true);
}

YSmartInstallerItemBase* FindItem(int kind, const std::u16string& name) {
  if (kind < kSiPlugin || kind > kSiStyle) return nullptr;
  g_managers[kind].Load();
  return g_managers[kind].Find(name);
}

}  // namespace installer

YSmartInstallerManager* YSmartInstallerManager::GetPluginManagerNotInit() { return &g_managers[kSiPlugin]; }
YSmartInstallerManager* YSmartInstallerManager::GetSkinManagerNotInit() { return &g_managers[kSiSkin]; }
YSmartInstallerManager* YSmartInstallerManager::GetStyleManagerNotInit() { return &g_managers[kSiStyle]; }
YSmartInstallerManager* YSmartInstallerManager::GetPluginManager() {
  g_managers[kSiPlugin].Load();
  return &g_managers[kSiPlugin];
}
YSmartInstallerManager* YSmartInstallerManager::GetSkinManager() {
  g_managers[kSiSkin].Load();
  return &g_managers[kSiSkin];
}
YSmartInstallerManager* YSmartInstallerManager::GetStyleManager() {
  g_managers[kSiStyle].Load();
  return &g_managers[kSiStyle];
}
