#include "UpdateDialog.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ClientSettings.h"
#include "ServiceParts.h"
#include "UpdatePages.h"
#include "core_library/ClientHeaders.h"
#include "core_library/FlatIni.h"
#include "core_library/HResultGuard.h"
#include "core_library/MessageBoxes.h"
#include "core_library/StringEncoding.h"
#include "core_library/SystemFunctions.h"
#include "core_library/TextTranslation.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzITranslatorService.h"
#include "platform/com/object.h"
#include "platform/kernel.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace client {

namespace {

#define TR(text) TranslateText(text, "UpdateDialog", __LINE__)

constexpr LRESULT kUpdaterReady = 200;
// The updater's own failure, which it has already shown to the user.
constexpr DWORD kUpdaterReportedFailure = 6;

void DispatchOneMessage() {
  MSG message{};
  if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT SendToUpdater(HWND window, const char16_t* command) {
  DWORD_PTR reply = 0;
  if (!SendCopyDataString(window, command, 0, &reply)) return 0;
  return LRESULT(reply);
}

void DeleteFileIfThere(const std::u16string& path) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

// Quoted, with line feeds, carriage returns and tabs written as two-character escapes, so that
// every value stays on its line.
std::u16string IniValue(const std::u16string& text) {
  std::u16string value = u"\"";
  for (char16_t c : text) {
    if (c == u'\n') {
      value += u"\\n";
    } else if (c == u'\r') {
      value += u"\\r";
    } else if (c == u'\t') {
      value += u"\\t";
    } else {
      value += c;
    }
  }
  return value + u"\"";
}

std::u16string Shown(LPCWSTR text) { return CStringToStdString(ExpandAppPlaceholders(text)); }

IniKeyMap UpdaterTexts(YzIPropertyService* properties) {
  std::u16string locale = u"1033";
  if (auto translator = ServiceByName<YzITranslatorService>("TranslatorService")) {
    StringPtr language;
    if (SUCCEEDED(translator->GetCurrentLanguage(language.Put())) && language) locale = GetStdStringFromInterface(language.Get(), u"1033");
  }
  const std::u16string host = ReadSettingText(properties, u"app.product.document.server");
  const std::pair<const char16_t*, std::u16string> texts[] = {
      {u"app.product.name", Shown(TR(u"{app}"))},
      {u"app.locale", locale},
      {u"notice.caption", Shown(TR(u"{appdisp} アップデート"))},
      {u"notice.button.selectall", Shown(TR(u"すべて選択(&A)"))},
      {u"notice.button.deselectall", Shown(TR(u"すべて解除(&D)"))},
      {u"notice.button.update", Shown(TR(u"今すぐアップデート"))},
      {u"notice.button.later", Shown(TR(u"あとで"))},
      {u"notice.button.close", Shown(TR(u"閉じる"))},
      {u"notice.prompt.connect", Shown(TR(u"アップデートファイルを確認中...\nしばらくお待ちください。"))},
      {u"notice.prompt.notify", Shown(TR(u"アップデートが見つかりました。\n更新するものを選択してアップデートボタンを押してください。"))},
      {u"notice.prompt.notfound", Shown(TR(u"お使いの {appdisp} は最新バージョンです。"))},
      {u"progress.caption", Shown(TR(u"{appdisp}"))},
      {u"progress.button.cancel", Shown(TR(u"キャンセル"))},
      {u"progress.prompt.ready", Shown(TR(u"アップデートの準備中..."))},
      {u"progress.prompt.update", Shown(TR(u"%s をアップデートしています..."))},
      {u"progress.prompt.restart", Shown(TR(u"%s を再起動しています..."))},
      {u"progress.prompt.downloading", Shown(TR(u"ダウンロードしています"))},
      {u"progress.prompt.needrestart", Shown(TR(u"完了後、アップデートのために {appdisp} が再起動します"))},
      {u"progress.prompt.readterms", Shown(TR(u"利用規約をご確認ください"))},
      {u"app.url.readterms",
       u"https://" + host + (locale == u"1041" ? u"/ja/tarnwick/windows/eula.html" : u"/en/tarnwick/windows/eula.html")},
  };
  IniKeyMap map;
  for (const auto& [key, text] : texts) map[std::u16string(u"UI-") + key] = IniValue(text);
  return map;
}

// What the launcher of one Run hands back; written by the worker, read by Run after the
// worker has signalled or ended.
struct LaunchResult {
  HWND window = nullptr;
  HANDLE process = nullptr;
};

// The updater's launch on a worker thread, so that Run keeps its own thread's messages moving
// while it waits: a manual check starts it at once, an automatic one only once the server has
// named components. The launch writes its result itself; Run reads it after the join.
class UpdaterStart {
 public:
  explicit UpdaterStart(std::function<void()> launch) : launch_(std::move(launch)) {}

  void Now() { worker_ = std::thread(launch_); }
  // The launch, unless Run has stopped waiting before the worker came to it.
  void UnlessGivenUp() {
    worker_ = std::thread([this] {
      if (cancelled_) return;
      started_ = true;
      launch_();
    });
  }
  // Waits about ten seconds for `launched`, one message of this thread between the waits, then
  // joins the worker; a launch that did not come is told to stop through `aborted` first.
  void WaitThenJoin(HANDLE launched, std::atomic<bool>& aborted) {
    bool signalled = false;
    for (int round = 0; round < 100 && !signalled; ++round) {
      signalled = WaitForSingleObject(launched, 90) == WAIT_OBJECT_0;
      if (!signalled) {
        DispatchOneMessage();
        Sleep(10);
      }
    }
    if (!started_) cancelled_ = true;
    // The launcher's own waits end on this too, so that a silent updater cannot hold Run.
    if (!signalled) aborted = true;
    worker_.join();
  }

 private:
  std::function<void()> launch_;
  std::atomic<bool> started_{false}, cancelled_{false};
  std::thread worker_;
};

class UpdateDialog final : public tw::ComObject<UpdateDialog, CorePluginPart, YzIEventListener, YzIRunnablePlugin> {
 public:
  UpdateDialog() {
    WCHAR program[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::u16string name(program, length);
    // Event names take no path separators: both kinds become "_", and the page gets the same.
    for (char16_t& c : name)
      if (c == u'\\' || c == u'/') c = u'_';
    names_.ready = name;
    names_.close = u"Abort_" + name;
  }

  STDMETHODIMP GetGUID(YzIString** guid) override { return HandOutText(guid, u"{074F3B0E-2164-4561-922B-265A5BB4B883}"); }
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override { return eventId && event ? S_FALSE : E_INVALIDARG; }

  STDMETHODIMP Run(YzIStringDictionary* parameters, IUnknown**) override {
    if (busy_) return E_ABORT;
    busy_ = true;
    const HRESULT result = GuardHResult([&] { return RunCheck(parameters); });
    busy_ = false;
    return result;
  }

 private:
  ~UpdateDialog() override {
    if (readyEvent_) CloseHandle(readyEvent_);
    if (closeEvent_) CloseHandle(closeEvent_);
  }

  HRESULT RunCheck(YzIStringDictionary* parameters) {
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    auto properties = ServiceByName<YzIPropertyService>("PropertyService");
    if (!tasks || !properties || !ServiceByName<YzIDirectoryService>("DirectoryService")) return E_FAIL;
    const std::u16string folder = UpdaterFolder();
    const bool manual = DictionaryText(parameters, u"manual") == u"true";
    const bool skipServer = DictionaryText(parameters, u"error") == u"true";
    if (!UpdaterPresent(folder, properties.Get())) return E_ABORT;
    if (const HRESULT written = WriteUpdaterFiles(folder, properties.Get()); FAILED(written)) return written;

    // From here on the launcher may run: whatever way Run leaves, it is told to stop.
    launchAborted_ = false;
    struct AbortOnExit {
      std::atomic<bool>& flag;
      ~AbortOnExit() { flag = true; }
    } abortOnExit{launchAborted_};

    HANDLE launched = CreateEventW(nullptr, TRUE, FALSE, CreateGuidString());
    if (!launched) return E_FAIL;
    auto result = std::make_shared<LaunchResult>();
    UpdaterStart start([this, folder, result, launched] {
      result->window = LaunchUpdater(folder, u"/connect", &result->process);
      SetEvent(launched);
    });
    if (manual) start.Now();
    const std::unique_ptr<std::string> response = skipServer ? nullptr : FetchComponents(properties.Get());
    if (!response && !manual) {
      CloseHandle(launched);
      return S_FALSE;
    }
    if (!manual) start.UnlessGivenUp();
    start.WaitThenJoin(launched, launchAborted_);
    CloseHandle(launched);
    return ShowUpdater(*result, response.get(), folder, manual);
  }

  // The updater's folder under the client's tools, with its separator at the end.
  static std::u16string UpdaterFolder() {
    WCHAR folderBuffer[MAX_PATH] = {};
    PathCombineW(folderBuffer, DirectoryPath(u"client.tools").c_str(), u"OmbrixUpdate");
    PathAddBackslashW(folderBuffer);
    return folderBuffer;
  }

  // False, after telling the user that the installation is damaged, when the updater is missing.
  static bool UpdaterPresent(const std::u16string& folder, YzIPropertyService* properties) {
    if (PathFileExistsW((folder + u"OmbrixUpdate.exe").c_str())) return true;
    CStringW text = TR(u"整合性エラー\n\n{file} が見つかりませんでした。\n{app} の構成が破損している恐れがあります。{app} を再インストールしてみてください。");
    text.Replace(u"{file}", u"OmbrixUpdate.exe");
    text.Replace(u"{app}", ReadSettingText(properties, u"app.product.name").c_str());
    ShowMessageBox(text, MB_OK | MB_ICONINFORMATION, 0, nullptr, 0, nullptr);
    return false;
  }

  // The updater's texts and its status page, written anew.
  HRESULT WriteUpdaterFiles(const std::u16string& folder, YzIPropertyService* properties) {
    DeleteFileIfThere(folder + u"OmbrixUpdate.ini");
    SaveIniFile((folder + u"OmbrixUpdate.ini").c_str(), UpdaterTexts(properties));
    DeleteFileIfThere(folder + u"OmbrixUpdate.html");
    return BuildStatusPage(true, folder, names_);
  }

  // The update server's list of the latest components; none when it cannot be had.
  static std::unique_ptr<std::string> FetchComponents(YzIPropertyService* properties) {
    const std::u16string url = ReadSettingText(properties, u"app.product.smartupdate.server") +
                               ReadSettingText(properties, u"app.product.smartupdate.path") + u"components.xml";
    ComPtr<YzIMemory> body;
    if (FAILED(HttpRequestWithClientHeaders(u"GET", url.c_str(), body.Put(), u"LatestComponentsFor", nullptr)) || !body)
      return nullptr;
    ULONG size = 0;
    LPVOID data = nullptr;
    body->GetSize(&size);
    body->GetData(&data);
    // The body carries one zero byte after it.
    if (!data) return nullptr;
    return std::make_unique<std::string>(static_cast<const char*>(data), size ? size - 1 : 0);
  }

  // What the updater shows once it runs: the update page when the server named components, the
  // "not found" page for a manual check; without its window, a manual check tells the user
  // unless the updater already did.
  HRESULT ShowUpdater(const LaunchResult& launch, const std::string* response, const std::u16string& folder,
                      bool manual) {
    struct CloseProcess {
      HANDLE handle;
      ~CloseProcess() {
        if (handle) CloseHandle(handle);
      }
    } closeProcess{launch.process};
    const HWND window = launch.window;
    if (IsWindow(window)) {
      if (response && BuildUpdatePage(response, folder, names_) == S_OK) {
        NotifyOfUpdate(window);
        return S_OK;
      }
      if (manual) {
        BuildStatusPage(false, folder, names_);
        SendToUpdater(window, u"/update_html /ViewMode_NotFound");
      }
      return S_FALSE;
    }
    DWORD exitCode = 0;
    if (launch.process) GetExitCodeProcess(launch.process, &exitCode);
    if (manual && exitCode != kUpdaterReportedFailure)
      ShowMessageBox(TR(u"アップデートダイアログを表示することができませんでした。"), MB_OK | MB_ICONINFORMATION, 0, nullptr, 0, nullptr);
    return E_FAIL;
  }

  // The updater shows the update page; the page's ready and close events are kept only when
  // another process made them first.
  void NotifyOfUpdate(HWND window) {
    readyEvent_ = CreateEventW(nullptr, TRUE, FALSE, names_.ready.c_str());
    const DWORD readyError = GetLastError();
    closeEvent_ = CreateEventW(nullptr, TRUE, FALSE, names_.close.c_str());
    SendToUpdater(window, u"/update_html /ViewMode_Notify");
    if (readyEvent_ && closeEvent_ && readyError != ERROR_ALREADY_EXISTS && readyError != ERROR_INVALID_HANDLE) {
      CloseHandle(readyEvent_);
      CloseHandle(closeEvent_);
      readyEvent_ = closeEvent_ = nullptr;
    }
  }

  // Worker thread: starts the updater and gives its hidden window once it answers "?ready";
  // none when it cannot start, ends, never becomes ready or Run gives up on it.
  HWND LaunchUpdater(const std::u16string& folder, const char16_t* commandLine, HANDLE* processOut) {
    const std::u16string exe = folder + u"OmbrixUpdate.exe";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = exe.c_str();
    info.lpParameters = commandLine;
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOW;
    if (!ShellExecuteExW(&info) || !info.hProcess) return nullptr;
    const HANDLE process = info.hProcess;
    auto giveUp = [&]() -> HWND {
      if (processOut) {
        *processOut = process;
      } else {
        CloseHandle(process);
      }
      return nullptr;
    };
    for (;;) {
      if (launchAborted_) return giveUp();
      const DWORD idle = WaitForInputIdle(process, 50);
      if (idle == 0) break;
      // An updater that ended, or a handle that cannot be waited on, never becomes ready.
      if (idle == WAIT_FAILED) return giveUp();
      DispatchOneMessage();
    }
    Sleep(500);
    const DWORD processId = GetProcessId(process);
    HWND window = nullptr;
    for (HWND candidate = FindWindowExW(HWND_MESSAGE, nullptr, u"OmbrixUpdateHiddenMessageWindow", nullptr); candidate;
         candidate = FindWindowExW(HWND_MESSAGE, candidate, u"OmbrixUpdateHiddenMessageWindow", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(candidate, &owner);
      if (owner == processId) {
        window = candidate;
        break;
      }
    }
    if (processOut) {
      *processOut = process;
    } else {
      CloseHandle(process);
    }
    if (!window) return nullptr;
    for (int attempt = 0; attempt < 600; ++attempt) {
      if (launchAborted_) return nullptr;
      if (SendToUpdater(window, u"?ready") == kUpdaterReady) return window;
      DispatchOneMessage();
      Sleep(50);
    }
    return nullptr;
  }

  UpdaterEventNames names_;
  HANDLE readyEvent_ = nullptr;
  HANDLE closeEvent_ = nullptr;
  bool busy_ = false;
  std::atomic<bool> launchAborted_{false};
};

}  // namespace

}  // namespace client

IUnknown* CreateUpdateDialog() { return static_cast<YzIPlugin*>(client::UpdateDialog::Make().Detach()); }
