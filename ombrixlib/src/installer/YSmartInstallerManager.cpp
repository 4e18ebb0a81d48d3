// The installer's entry points: start-up and shut-down, and the download of an extension from
// its description address with the user's questions and the progress window. UI thread.
#include "ombrixlib/YSmartInstallerManager.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "installer/InstallerDialogs.h"
#include "installer/InstalledItems.h"
#include "installer/InstallerSupport.h"
#include "installer/InstallerTexts.h"
#include "installer/LayeredProgressDialog.h"
#include "installer/PendingChanges.h"
#include "installer/StyleRegistration.h"
#include "installer/YSiDescription.h"
#include "window/HostModules.h"
#include "ombrixlib/YCustomDialog.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YIClientModules.h"
#include "ombrixlib/YMessageBox.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/file.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kProductName[] = u"Tarnwick 6";

// The restart request that Download leaves for GetRestartInfomation when the host asks the
// question itself. It stays until the next Download or a platform reset.
struct RestartInformation {
  bool wanted = false;
  std::u16string buttonText;
  std::u16string message;
};
RestartInformation g_restart;

void ResetManagerState() { g_restart = RestartInformation(); }
// Registers the reset during static initialization. It is defined after g_restart, so the state it
// clears has already been constructed.
struct ResetRegistration {
  ResetRegistration() { tw::RegisterPlatformResetHandler(&ResetManagerState); }
} g_resetRegistration;

HWND MainWindow() {
  YIClient* client = YyxGetClient();
  return client ? client->GetMainWindow() : nullptr;
}

void ShowMessage(const YString& text, UINT icon, const std::u16string& caption = kProductName) {
  YMessageBox(text.c_str(), MB_OK | icon, nullptr, caption.c_str(), 0, nullptr);
}

// A question with the installer's two buttons; the answer is the button's index, -1 when the
// dialog was closed.
int Ask(const std::u16string& text, const YString& first, unsigned firstWidth, const YString& second,
        unsigned secondWidth, unsigned icon) {
  YCustomDialog dialog(MainWindow(), kProductName, 120);
  dialog.AddText(YPoint(68, 15), text.c_str());
  // The last argument is the index Ask returns. Callers compare with 0, so the second button (1)
  // and a closed dialog (-1) both count as a refusal.
  dialog.AddButtonInfo(firstWidth, first.c_str(), 0);
  dialog.AddButtonInfo(secondWidth, second.c_str(), 1);
  dialog.SetButtonFocus(0);
  dialog.SetIcon(icon);
  return dialog.DoModal();
}

YString UnsupportedText() {
  return SelectLocalizedText(u"This Extension Can Not Install In This Version.\nUpdate the Client.",
                             u"このバージョンではインストールできないエクステンションです。\nクライアントをアップデートしてください。");
}

// What Download hands through the progress window's untyped pointer: the description, borrowed,
// and the failure text that comes back.
struct DownloadTask {
  YSiDescription* description;
  std::u16string failure;
};

bool RunDownload(InstallerProgress& progress, void* data) {
  auto* task = static_cast<DownloadTask*>(data);
  return RunDownloadTask(*task->description, &progress, task->failure);
}

// An item of the same product is installed, of this version or a later one.
bool IsInstalledAtLeast(const YSiDescription& fetched) {
  // Only the wording and icon of the question depend on this. With version 5 installed, fetching 5
  // or 4 asks about overwriting, and fetching 6 asks the plain install question.
  YSmartInstallerItemBase* item = installer::FindItem(fetched.kind, fetched.productName.c_str());
  return item && item->GetVersion() >= static_cast<int>(fetched.version);
}

void SetRestartInformation(const std::u16string& appName) {
  g_restart.wanted = true;
  // The configured message is itself the format and receives the application name. The button text
  // below goes in as an argument instead, so percent signs in it stay literal.
  g_restart.message = tw::WideFormat(InstallerText(u"SmartInstaller.ini", u"InstallerRestartDialogMessage").c_str(),
                                     appName.c_str());
  g_restart.buttonText = tw::WideFormat(u"%s", InstallerText(u"SmartInstaller.ini", u"InstallerRestertDialogButtonText").c_str());
}

// The main window's message that asks the host to restart.
constexpr UINT kRestartMessage = 2024;

// Whether the host asks the restart question itself: its window list's active window has a
// browser with the view operations.
bool HostAsksForRestart() {
  ComPtr<YIWindowManager> windows = HostModule<YIWindowManager>();
  if (!windows) return false;
  ComPtr<YIWindow> window = ComPtr<YIWindow>::Adopt(windows->GetActiveWindow());
  ComPtr<YIBrowser> browser = ComPtr<YIBrowser>::Adopt(window ? window->GetBrowser() : nullptr);
  YIBrowser* view = nullptr;
  // The query only probes whether the interface is there. Success hands out a counted reference,
  // which is why it is released at once.
  if (!browser || FAILED(browser->QueryInterface(kYIBrowserViewId, reinterpret_cast<void**>(&view))) || !view) return false;
  view->Release();
  return true;
}

// A skin takes effect at the restart as the client's skin.
void SelectSkin(const YSiDescription& description) {
  // Download calls this for every kind, so anything but a skin is passed over here.
  if (description.kind != kSiSkin) return;
  ComPtr<YIProfileSetting> settings = HostModule<YIProfileSetting>();
  if (!settings) return;
  // The section has to be chosen before the write, which names only the key and the value.
  settings->SetSection(u"General");
  settings->WriteString(u"Skin", description.productName.c_str());
}

// An earlier version kept the installer's records in the installation's "smartinstaller/":
// they move into this profile's folder once, when they are this profile's (the waiting
// changes' marker names its user folder, or there is none). What cannot be moved stays where
// it was, untouched.
void MoveRecordsOfTheInstallation() {
  const std::u16string current = installer::Folder(u"client.smartinstaller");
  const std::u16string exec = installer::Folder(u"client.exec");
  if (current.empty() || exec.empty()) return;
  const std::u16string old = exec + u"smartinstaller/";
  // Nothing moves when both names lead to the same folder or the old one is gone.
  if (old == current || !installer::FolderExists(old)) return;
  const std::u16string marker = old + u"runonce/UserSettingFolder.txt";
  if (installer::FileExists(marker) && ReadUserSettingMarker(marker) != installer::Folder(u"client.profile")) return;
  std::vector<const char16_t*> moving;
  for (const char16_t* name : {u"information", u"runonce", u"SmartInstaller.log", u"SmartInstallerTmp.log"}) {
    // A name moves only if it exists in the old place and not in the new one, so newer records are
    // never replaced. Once moved, it no longer qualifies, and later starts find nothing to do.
    if (GetFileAttributesW((old + name).c_str()) != INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesW((current + name).c_str()) == INVALID_FILE_ATTRIBUTES) {
      moving.push_back(name);
    }
  }
  // Nothing to move asks for no privileges (and starts no helper).
  if (moving.empty() || !installer::CanChangeFiles() || !installer::MakeFolders(current)) return;
  for (const char16_t* name : moving) installer::PrivilegedMoveFile(old + name, current + name);
  installer::PrivilegedJoin();
}

}  // namespace

bool YSmartInstallerManager::SmartInstallerInitialize() {
  installer::ElevationScope scope;
  // Has to come before the folders are made below: a name already present in the new place is left
  // out of the move, so a freshly made empty folder there would hold the old records back.
  MoveRecordsOfTheInstallation();
  const std::u16string runonce = installer::Folder(u"si.runonce");
  installer::MakeFolders(installer::Folder(u"client.smartinstaller"));
  for (const std::u16string& base : {installer::Folder(u"si.information"), runonce}) {
    installer::MakeFolders(base);
    for (int kind : {kSiPlugin, kSiSkin, kSiStyle}) installer::MakeFolders(base + YSiDescription::KindFolder(kind));
  }
  if (!runonce.empty()) SetFileAttributesW(runonce.c_str(), FILE_ATTRIBUTE_HIDDEN);
  // Comes before the pending changes are applied, because it may reserve uninstalls of its own.
  CheckInitialStartup();
  // Plug-ins go first, and their result decides about the rest: on false, skins and styles are not
  // applied in this start. The caller gets true either way.
  if (GetPluginManager()->ApplyPendingChanges()) {
    GetSkinManager()->ApplyPendingChanges();
    GetStyleManager()->ApplyPendingChanges();
  }
  return true;
}

bool YSmartInstallerManager::SmartInstallerFinalize() {
  GetPluginManager()->Clear();
  GetSkinManager()->Clear();
  GetStyleManager()->Clear();
  return true;
}

void YSmartInstallerManager::CheckInitialStartup() {
  const std::u16string runonce = installer::Folder(u"si.runonce");
  // With an empty folder name the marker path below would be relative to the current directory.
  if (runonce.empty()) return;
  installer::MakeFolders(runonce);
  SetFileAttributesW(runonce.c_str(), FILE_ATTRIBUTE_HIDDEN);
  const std::u16string marker = runonce + u"initial_startup";
  // The check runs only while the marker file exists; other starts end here, before any waiting or
  // logging.
  if (!installer::FileExists(marker)) return;
  // A wait the user cancels leaves the check to a later start.
  if (!installer::WaitForOtherInstances(MainWindow())) return;
  const std::u16string logPath = TemporaryLogPath();
  // Binary append keeps the UTF-16 lines byte for byte, and lines already in the log stay. If the
  // file cannot be opened, log is null and WriteInstallLog does nothing, but the uninstalls are
  // still reserved.
  std::FILE* log = std::fopen(tw::Utf16ToUtf8(logPath).c_str(), "ab");
  // Plug-ins made for an older plug-in interface would keep the client from starting.
  YSmartInstallerManager* plugins = GetPluginManager();
  for (unsigned i = 0; i < plugins->GetCount(); ++i) {
    auto* item = static_cast<YPluginItem*>(plugins->GetItem(i));
    // Pre-installed plug-ins stay whatever their level; of the others, 99 is removed and 100 is
    // kept.
    if (item->IsPreInstall() || item->GetFormatLevel() >= 100) continue;
    WCHAR* name = nullptr;
    item->GetName(&name);
    WriteInstallLog(log, u"Plugin Version の差異により、起動不能になる為、 %s をアンインストールします。", name);
    YyxFree(name);
    item->ReserveUninstall();
  }
  plugins->Clear();
  if (!installer::IsVistaOrLater()) SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (log) std::fclose(log);
  // The log is closed before it is deleted. ShowInstallLogDialog goes by the file's existence, so
  // an empty log left behind would open a dialog with nothing in it.
  if (!log || IsEmptyFile(logPath)) DeleteFileW(logPath.c_str());
}

bool YSmartInstallerManager::GetRestartInfomation(WCHAR** buttonText, WCHAR** message) {
  // Both outputs are left unset on false. A successful call does not clear the request, so asking
  // again gives the same texts.
  if (!g_restart.wanted || !buttonText || !message) return false;
  *buttonText = YyxThreadSafeFunction::DupString(g_restart.buttonText.c_str());
  *message = YyxThreadSafeFunction::DupString(g_restart.message.c_str());
  return true;
}

// Goes from address check to description, support checks, question, archive and restart, and each
// step can end the run. False is returned only when the archive step fails; refusals, cancelled
// questions and a description that cannot be fetched return true after their own message or
// silently.
bool YSmartInstallerManager::Download(const WCHAR* siUri, EPermissionKind) {
  // Cleared first, so a run that ends early does not leave the previous download's restart request
  // standing.
  g_restart = RestartInformation();
  const std::u16string appName = InstallerText(u"App.ini", u"AppName", u"Tarnwick");
  // The caller's grade is not taken on trust: the address itself must be of the trusted site.
  if (IsValidSiUri(siUri) != kPermissionTrusted) return true;
  const WCHAR* name = GetLastPathSegment(siUri);
  // The last part of the address becomes a file name in the temporary folder, so it must be a
  // single plain name.
  if (!name || !IsSafeFileName(name)) {
    ShowMessage(SelectLocalizedText(u"Invalid URL of SmartInstaller Archive File.\nTell to Developers.",
                                    u"SmartInstaller アーカイブファイルの URL が不正です\n開発者に連絡してください。"),
                MB_ICONERROR, appName);
    return true;
  }
  const std::u16string temporary = installer::TempFolder() + name;
  YSiDescription description;
  if (!description.Download(siUri, temporary.c_str())) {
    ShowMessage(SelectLocalizedText(u"Can Not Get SmartInstaller Defined File.", u"SmartInstaller 定義ファイルが取得できません。"),
                MB_ICONERROR, appName);
    return true;
  }
  if (!description.IsSpecSupported() || !description.IsApplicationSupported()) {
    DeleteFileW(temporary.c_str());
    // When the format level is fine, it was the application name that failed, which gives the text
    // about a matching client. Otherwise the level is named as the cause, even if both failed.
    ShowMessage(description.IsSpecSupported()
                    ? SelectLocalizedText(u"This Extension Can Not Install In This Version.\nWork On Valid Client.",
                                          u"このバージョンではインストールできないエクステンションです。\n対応したクライアントでインストールしてください。")
                    : UnsupportedText(),
                MB_ICONWARNING, appName);
    return true;
  }
  const std::u16string product(description.productName.c_str());
  if (!description.IsClientVersionSupported()) {
    // Both language texts take two names in this order, the extension and then the client.
    const std::u16string text = tw::WideFormat(
        SelectLocalizedText(u"%s Can Not Install In This Version.\nWork On Valid %s.",
                            u"%s をインストールするには、最新の %s が必要です。\nダウンロードページを開いて最新版にアップデートしてください。")
            .c_str(),
        product.c_str(), kProductName);
    const int answer = Ask(text, SelectLocalizedText(u"&Go to Download Page", u"ダウンロードページへ(&D)"), 160,
                           SelectLocalizedText(u"&Later", u"また今度(&C)"), 100, MB_ICONQUESTION);
    // Opening the page is optional, but no answer continues the installation: the client is too
    // old for this extension.
    if (answer == 0) {
      YIClient* client = YyxGetClient();
      const std::u16string page = InstallerText(u"Urls.ini", u"DownloadPage");
      if (client && !page.empty()) client->Navigate(u"auto", page.c_str(), 0);
    }
    DeleteFileW(temporary.c_str());
    return true;
  }
  const bool installed = IsInstalledAtLeast(description);
  const std::u16string question = tw::WideFormat(
      (installed ? SelectLocalizedText(u"The latest %s is already installed.\nWould you want to overwrite?",
                                       u"すでに最新版の %s がインストールされています。\n上書きインストールしますか？")
                 : SelectLocalizedText(u"Are You Sure To Install %s?\nThis Extension's Safety Has Been Secured By Ombrix Inc.",
                                       u"%s をインストールしますか?\nこのエクステンションはOmbrixによって安全が保障されています。"))
          .c_str(),
      product.c_str());
  if (Ask(question, SelectLocalizedText(u"&Install", u"インストール(&I)"), 100,
          SelectLocalizedText(u"&Cancel", u"キャンセル(&C)"), 100, installed ? MB_ICONWARNING : MB_ICONQUESTION) != 0) {
    DeleteFileW(temporary.c_str());
    return true;
  }
  DownloadTask task{&description, {}};
  // The task and the description live on this stack frame, so the work must be over when
  // RunWithProgress returns; the failure text is read right after it.
  if (!RunWithProgress(MainWindow(), &RunDownload, &task)) {
    DeleteFileW(temporary.c_str());
    // An empty failure text ends the run without a message, though the result is still false.
    if (!task.failure.empty()) ShowMessage(YString(task.failure.c_str()), MB_ICONWARNING);
    return false;
  }
  // The manager lists the download from now on, as newly installed.
  auto added = std::make_unique<YSiDescription>();
  // A second record is read from the file because the local one cannot be copied and ends with
  // this function, while the list takes ownership of its own.
  if (added->Load(description.path.c_str())) {
    // Read before the call: in one argument list the move could empty the pointer before its kind
    // was fetched.
    const int kind = added->kind;
    installer::AddNewItem(kind, std::move(added));
  }
  // If the host asks, the texts are stored for it and the skin is selected at once. Otherwise the
  // installer asks, and a refusal leaves the skin setting alone.
  if (HostAsksForRestart()) {
    SetRestartInformation(appName);
    SelectSkin(description);
  } else if (installer::RunRestartDialog(MainWindow(), description, appName)) {
    SelectSkin(description);
    // Posted, not sent, so this function can finish, marker included, before the window handles
    // the restart.
    if (HWND main = MainWindow()) PostMessageW(main, kRestartMessage, 0, 0);
  }
  WriteUserSettingMarker();
  return true;
}

void YSmartInstallerManager::ShowInstallLogDialog() {
  const std::u16string temporary = TemporaryLogPath();
  if (temporary.empty() || !installer::FileExists(temporary)) return;
  installer::RunInstallLogDialog(MainWindow(), temporary);
  // The pass's log joins the kept one; it goes only once it is there.
  const std::u16string kept = temporary.substr(0, temporary.find_last_of(u'/') + 1) + u"SmartInstaller.log";
  std::FILE* from = std::fopen(tw::Utf16ToUtf8(temporary).c_str(), "rb");
  std::FILE* to = std::fopen(tw::Utf16ToUtf8(kept).c_str(), "ab");
  bool ok = from && to;
  char buffer[8192];
  for (std::size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;) ok = std::fwrite(buffer, 1, n, to) == n;
  if (from) {
    // A read of 0 bytes means either the end or an error; only ferror tells them apart.
    ok = ok && !std::ferror(from);
    std::fclose(from);
  }
  // Closing writes out what is still buffered, so a full disk may show only here. The source is
  // deleted after this for that reason.
  if (to && std::fclose(to) != 0) ok = false;
  if (ok) DeleteFileW(temporary.c_str());
}

namespace {

// The [AddStyle] entries of the listed plug-ins.
std::vector<std::u16string> AddStylesOf(const std::vector<YPluginItem*>& plugins) {
  std::vector<std::u16string> entries;
  for (YPluginItem* plugin : plugins) {
    for (unsigned i = 0; i < plugin->GetAddStyleCount(); ++i) {
      WCHAR* entry = nullptr;
      // The entry is handed over for the caller to free, so it is released on each turn, also when
      // it was empty and skipped.
      plugin->GetAddStyle(i, &entry);
      if (entry && *entry) entries.emplace_back(entry);
      YyxFree(entry);
    }
  }
  return entries;
}

}  // namespace

// Replaces the plug-in list with the new style's own, then carries over the user's plug-ins and
// their on or off state, stores the style's name and applies the menus.
void YSmartInstallerManager::ChangeStyle(const WCHAR* style) {
  installer::ElevationScope scope;
  if (!style || !*style || !installer::CanChangeFiles()) return;
  const std::u16string next(style);
  if (CurrentStyleName() == next) return;
  const std::u16string own = StyleFilePath(next);
  // Checked before anything is moved, so a style without a file leaves the current list in place.
  if (!installer::FileExists(own)) return;
  const std::u16string plugins = PluginsIniPath();
  // Gathered while the current list is still in place: all plug-ins that are not pre-installed,
  // and those of them that are switched on. With no current list, both stay empty.
  std::vector<YPluginItem*> added, enabled;
  if (installer::FileExists(plugins)) {
    YSmartInstallerManager* manager = GetPluginManager();
    for (unsigned i = 0; i < manager->GetCount(); ++i) {
      auto* item = static_cast<YPluginItem*>(manager->GetItem(i));
      if (item->IsPreInstall()) continue;
      added.push_back(item);
      if (item->IsEnabled()) enabled.push_back(item);
    }
    // The old list is kept beside the new one; without it, nothing is replaced.
    if (!installer::PrivilegedMoveFile(plugins, plugins + u".old") || !installer::PrivilegedJoin()) return;
  }
  if (!installer::PrivilegedCopyFile(own, plugins) || !installer::PrivilegedJoin()) return;
  // The entries of all the user's plug-ins are taken out first, and below only those of enabled
  // ones go back. If the style's list names plug-ins one (on) and two (off), one ends up listed
  // once and two not at all.
  for (const std::u16string& entry : AddStylesOf(added)) RemovePluginsIniEntry(entry);
  if (!installer::IsVistaOrLater()) SetFileAttributesW(plugins.c_str(), FILE_ATTRIBUTE_NORMAL);
  for (const std::u16string& entry : AddStylesOf(enabled)) AddPluginsIniEntry(entry);
  // Stored only after the list has been replaced; the early returns above leave the old style's
  // name in force.
  installer::PrivilegedWriteProfileString(u"General", u"Style", next.c_str(), installer::Folder(u"file.prefs.ini"));
  installer::PrivilegedJoin();
  const std::u16string information = installer::Folder(u"si.information") + YSiDescription::KindFolder(kSiPlugin);
  WIN32_FIND_DATAW found = {};
  HANDLE find = FindFirstFileW((information + u"*.si").c_str(), &found);
  // No match means there is no search handle, so FindClose must not be reached.
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern also matches folders whose names end in ".si".
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // A new record for each file, because Load does not read again into a loaded one.
    YSiDescription description;
    if (description.Load((information + found.cFileName).c_str())) description.ApplyMenus(style);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

bool YSmartInstallerManager::IsBelongToAdministrators() {
  // The membership test works on access tokens, which this system does not have (nor the
  // library that would hold the test): no user is taken for an administrator.
  return false;
}
