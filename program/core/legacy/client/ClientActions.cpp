// The client's own actions (restart, exit, about box, client information, update check,
// default-browser registration) and the server's update notices, reached through the client
// event listener. UI thread: the events are fired there and the restart's wait task runs there.
#include <functional>
#include <memory>
#include <set>

#include "base/LegacyHelpers.h"
#include "client/ClientEventHandlers.h"
#include "core_library/Settings.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueObjects.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzITaskService.h"
#include "platform/kernel.h"
#include "platform/kernel/path.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kRestartTaskName[] = u"OnEvent_ClientActionRestart";
constexpr UINT kRestartPollMs = 100;

// True while the update notice page runs, so that a second notice does not open over it.
bool g_updateNoticeBusy = false;

// A decimal integer as the C run-time reads it; 0 for a missing or unreadable text.
int DecimalOrZero(const std::u16string& text) {
  if (text.empty()) return 0;
  errno = 0;
  const long value = tw::WideToLong32(text.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : int(value);
}

// Runs a built-in dialog plug-in with the arguments (none for an empty list).
HRESULT RunDialogPlugin(const char* name, std::initializer_list<std::pair<const char16_t*, std::u16string>> arguments,
                        bool withArguments) {
  auto plugin = PluginByName<YzIRunnablePlugin>(name);
  if (!plugin) return E_FAIL;
  ComPtr<YziStringDictionary> dictionary;
  if (withArguments) {
    dictionary = YziStringDictionary::Create();
    for (const auto& [key, value] : arguments) dictionary->SetValue(key, value.c_str());
  }
  return plugin->Run(dictionary.Get(), nullptr);
}

// The "pid" parameter may come from another process and lands on the restart program's command
// line: only process ids (decimal digits, several joined by commas) are taken.
bool IsProcessIdList(const std::u16string& text) {
  bool digitBefore = false;
  for (char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      digitBefore = true;
    } else if (c == u',' && digitBefore) {
      digitBefore = false;
    } else {
      return false;
    }
  }
  return digitBefore;
}

// The dialogs of the UI thread asked to close before a restart, watched until they are gone.
struct RestartWait {
  std::set<HWND> dialogs;
  ComPtr<YzIEvent> event;
  bool done = false;
};

void RunRestartWait(const std::shared_ptr<RestartWait>& wait) {
  if (wait->done) return;
  if (!wait->dialogs.empty()) {
    for (auto it = wait->dialogs.begin(); it != wait->dialogs.end();)
      it = IsWindow(*it) ? std::next(it) : wait->dialogs.erase(it);
    return;
  }
  wait->done = true;
  ComPtr<YzIEvent> event = std::move(wait->event);
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kRestartTaskName);
  OnClientActionExit(event.Get());
}

}  // namespace

HRESULT OnClientActionExit(YzIEvent*) {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  const HWND window = GetWidgetHwnd(u"MainWindow");
  if (!window) {
    if (properties) properties->SetValue(u"event.exit", u"false");
    return E_FAIL;
  }
  if (properties) properties->SetValue(u"event.exit", u"true");
  PostMessageW(window, WM_CLOSE, 0, 0);
  return S_OK;
}

HRESULT OnClientActionAbout(YzIEvent*) { return RunDialogPlugin("AboutDialog", {}, false); }

HRESULT OnCopyClientInformation(YzIEvent*) {
  return RunDialogPlugin("AboutDialog", {{u"event", u"Client.Action.CopyClientInformation"}}, true);
}

HRESULT OnClientActionUpdate(YzIEvent*) {
  return RunDialogPlugin("UpdateDialog", {{u"manual", u"true"}, {u"error", u"false"}}, true);
}

HRESULT OnSetAsDefaultBrowser(YzIEvent*) {
  ServiceTextLookup program;
  program.InitAndLookup(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), u"client.exec.path");
  const std::u16string path = CStringToStdString(program.GetText());
  const HINSTANCE started = ShellExecuteW(nullptr, u"open", path.c_str(), u"/SetAsDefaultBrowser", nullptr, SW_HIDE);
  return reinterpret_cast<INT_PTR>(started) > 32 ? S_OK : E_FAIL;
}

HRESULT OnClientActionRestart(YzIEvent* event) {
  std::u16string pid;
  ComPtr<YzIStringDictionary> parameters;
  if (event && SUCCEEDED(event->GetParameters(parameters.Put())) && parameters) {
    StringPtr value;
    if (parameters->GetValue(u"pid", value.Put()) == S_OK) pid = GetStdStringFromInterface(value.Get(), u"");
  }
  if (!pid.empty()) {
    if (!IsProcessIdList(pid)) return E_INVALIDARG;
    pid += u',';
  }
  WCHAR program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (auto storage = ServiceByName<YzIGlobalStorageService>("GlobalStorageService")) {
    ComPtr<YzIDictionary> values;
    if (SUCCEEDED(storage->GetStorage(values.Put())) && values) {
      ComPtr<YziVariant> restart = YziVariant::Create(true);
      values->SetValue(u"system.restart", static_cast<YzIVariant*>(restart.Get()));
    }
  }
  WCHAR restartProgram[MAX_PATH] = {};
  std::copy(program, program + MAX_PATH, restartProgram);
  // The restart program lies beside the running one: the file name gives way to its name.
  *PathFindFileNameW(restartProgram) = u'\0';
  PathAppendW(restartProgram, u"Restart.exe");
  const std::u16string arguments =
      u"/pid=" + pid + tw::WideFormat(u"%lu", GetCurrentProcessId()) + u" \"" + std::u16string(program) + u"\"";
  const HINSTANCE result = ShellExecuteW(nullptr, u"open", restartProgram, arguments.c_str(), nullptr, SW_SHOW);
  const bool started = reinterpret_cast<INT_PTR>(result) > 32;
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService"))
    properties->SetValue(u"event.restart", started ? u"true" : u"false");
  if (!started) return E_FAIL;

  auto wait = std::make_shared<RestartWait>();
  std::function<void(HWND, bool*)> closeDialog = [&](HWND window, bool*) {
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || thread != GetCurrentThreadId()) return;
    WCHAR name[100] = {};
    GetClassNameW(window, name, 100);
    if (std::u16string_view(name) != u"#32770") return;
    wait->dialogs.insert(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
  };
  EnumWindows(&EnumWindowsAdapter, reinterpret_cast<LPARAM>(&closeDialog));

  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return S_OK;
  wait->event = ComPtr<YzIEvent>(event);
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeLegacyTask([wait] {
    // The task may be let go while it runs (it cancels itself): the state is held here.
    const std::shared_ptr<RestartWait> held = wait;
    RunRestartWait(held);
  }));
  if (task) tasks->PostDelayedTask(task.Get(), kRestartTaskName, kRestartPollMs, true);
  return S_OK;
}

HRESULT OnServerChangedUpdate(YzIEvent* event) {
  if (!event) return E_INVALIDARG;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  const int last = DecimalOrZero(ReadSettingText(properties.Get(), u"client.SmartUpdater-LastNotifiedDate"));
  const int interval = DecimalOrZero(ReadSettingText(properties.Get(), u"client.SmartUpdater-UpdateNotificationInterval"));
  const int today = GetTodayDosDate();
  if (last >= 0 && interval < 0) return S_FALSE;
  if (today < last + interval) return S_FALSE;
  properties->SetValue(u"client.SmartUpdater-LastNotifiedDate", tw::WideFormat(u"%d", today).c_str());
  return RunDialogPlugin("UpdateDialog", {{u"manual", ReadSettingText(properties.Get(), u"event.smartupdater.manual")}},
                         true);
}

HRESULT OnUpdateNotice(YzIEvent* event, bool error) {
  if (!event) return E_INVALIDARG;
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return E_FAIL;
  if (ReadSettingText(properties.Get(), u"event.smartupdater.manual") != u"true") return S_FALSE;
  if (g_updateNoticeBusy) return S_OK;
  g_updateNoticeBusy = true;
  const HRESULT result =
      RunDialogPlugin("UpdateDialog", {{u"manual", u"true"}, {u"error", error ? u"true" : u"false"}}, true);
  g_updateNoticeBusy = false;
  return result;
}
