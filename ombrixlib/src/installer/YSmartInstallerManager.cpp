// The installer's entry points: start-up and shut-down, and the download of an extension from
// its description address with the user's questions and the progress window. UI thread.
#include "ombrixlib/YSmartInstallerManager.h"

#include <string>

#include "installer/InstallerSupport.h"
#include "installer/InstallerTexts.h"
#include "installer/LayeredProgressDialog.h"
#include "installer/PendingChanges.h"
#include "installer/YSiDescription.h"
#include "ombrixlib/YCustomDialog.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YMessageBox.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/kernel/file.h"
#include "platform/root.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kProductName[] = u"Tarnwick 6";

struct RestartInformation {
  bool wanted = false;
  std::u16string buttonText;
  std::u16string message;
};
RestartInformation g_restart;

void ResetManagerState() { g_restart = RestartInformation(); }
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

struct DownloadTask {
  YSiDescription* description;
  std::u16string failure;
};

bool RunDownload(InstallerProgress& progress, void* data) {
  auto* task = static_cast<DownloadTask*>(data);
  return RunDownloadTask(*task->description, &progress, task->failure);
}

bool IsInstalledAtLeast(const YSiDescription& fetched) {
  const WCHAR* name = GetLastPathSegment(fetched.siUri.c_str());
  if (!name || !IsSafeFileName(name)) return false;
  YSiDescription installed;
  const std::u16string path = installer::Folder(u"si.information") + YSiDescription::KindFolder(fetched.kind) + name;
  return installed.Load(path.c_str()) && std::u16string(installed.productName.c_str()) == fetched.productName.c_str() &&
         installed.version >= fetched.version;
}

void SetRestartInformation(const std::u16string& appName) {
  g_restart.wanted = true;
  g_restart.message = tw::WideFormat(InstallerText(u"SmartInstaller.ini", u"InstallerRestartDialogMessage").c_str(),
                                     appName.c_str());
  g_restart.buttonText = tw::WideFormat(u"%s", InstallerText(u"SmartInstaller.ini", u"InstallerRestertDialogButtonText").c_str());
}

}  // namespace

bool YSmartInstallerManager::SmartInstallerInitialize() {
  installer::ElevationScope scope;
  const std::u16string runonce = installer::Folder(u"si.runonce");
  installer::MakeFolders(installer::Folder(u"client.smartinstaller"));
  for (const std::u16string& base : {installer::Folder(u"si.information"), runonce}) {
    installer::MakeFolders(base);
    for (int kind : {kSiPlugin, kSiSkin, kSiStyle}) installer::MakeFolders(base + YSiDescription::KindFolder(kind));
  }
  if (!runonce.empty()) SetFileAttributesW(runonce.c_str(), FILE_ATTRIBUTE_HIDDEN);
  if (ProcessPendingFolder(kSiPlugin)) {
    ProcessPendingFolder(kSiSkin);
    ProcessPendingFolder(kSiStyle);
  }
  return true;
}

bool YSmartInstallerManager::SmartInstallerFinalize() { return true; }

bool YSmartInstallerManager::GetRestartInfomation(WCHAR** buttonText, WCHAR** message) {
  if (!g_restart.wanted || !buttonText || !message) return false;
  *buttonText = YyxThreadSafeFunction::DupString(g_restart.buttonText.c_str());
  *message = YyxThreadSafeFunction::DupString(g_restart.message.c_str());
  return true;
}

bool YSmartInstallerManager::Download(const WCHAR* siUri, EPermissionKind) {
  g_restart = RestartInformation();
  const std::u16string appName = InstallerText(u"App.ini", u"AppName", u"Tarnwick");
  // The caller's grade is not taken on trust: the address itself must be of the trusted site.
  if (IsValidSiUri(siUri) != kPermissionTrusted) return true;
  const WCHAR* name = GetLastPathSegment(siUri);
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
    ShowMessage(description.IsSpecSupported()
                    ? SelectLocalizedText(u"This Extension Can Not Install In This Version.\nWork On Valid Client.",
                                          u"このバージョンではインストールできないエクステンションです。\n対応したクライアントでインストールしてください。")
                    : UnsupportedText(),
                MB_ICONWARNING, appName);
    return true;
  }
  const std::u16string product(description.productName.c_str());
  if (!description.IsClientVersionSupported()) {
    const std::u16string text = tw::WideFormat(
        SelectLocalizedText(u"%s Can Not Install In This Version.\nWork On Valid %s.",
                            u"%s をインストールするには、最新の %s が必要です。\nダウンロードページを開いて最新版にアップデートしてください。")
            .c_str(),
        product.c_str(), kProductName);
    const int answer = Ask(text, SelectLocalizedText(u"&Go to Download Page", u"ダウンロードページへ(&D)"), 160,
                           SelectLocalizedText(u"&Later", u"また今度(&C)"), 100, MB_ICONQUESTION);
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
  if (!RunWithProgress(MainWindow(), &RunDownload, &task)) {
    DeleteFileW(temporary.c_str());
    if (!task.failure.empty()) ShowMessage(YString(task.failure.c_str()), MB_ICONWARNING);
    return false;
  }
  SetRestartInformation(appName);
  WriteUserSettingMarker();
  return true;
}
