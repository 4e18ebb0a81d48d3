#include "EngineLaunch.h"

#include <cstdio>

#include "ChromiumEngine.h"
#include "IpcToken.h"
#include "core_library/RefHolder.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/SystemInfo.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIUserAgentManager.h"
#include "platform/kernel.h"
#include "core_library/FileSystemHelpers.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

std::u16string Setting(const EngineLaunchInputs& inputs, const char16_t* key) {
  auto it = inputs.settings.find(key);
  return it == inputs.settings.end() ? std::u16string() : it->second;
}

bool Flag(const EngineLaunchInputs& inputs, const char16_t* key, bool defaultValue) {
  const std::u16string value = Setting(inputs, key);
  if (value == u"true") return true;
  if (value == u"false") return false;
  return defaultValue;
}

// An unsigned decimal; 0 when absent, not a number or out of range.
unsigned long DecimalOrZero(const std::u16string& text) {
  unsigned long long value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  return i == 0 ? 0 : static_cast<unsigned long>(value);
}

std::u16string Decimal(long long value) { return tw::Utf8ToUtf16(std::to_string(value)); }

std::u16string PathOf(const char16_t* key) {
  auto directories = ServiceByName<YzIDirectoryService>("DirectoryService");
  StringPtr path;
  if (!directories || FAILED(directories->GetPath(key, path.Put()))) return {};
  return GetStdStringFromInterface(path.Get(), u"");
}

constexpr const char16_t* kLaunchSettings[] = {
    u"client.ClientSetting-FontRendering", u"app.status.firstboot", u"app.status.updated",
    u"client.WebKit-PrioritizeGpu", u"app.status.lastRunData", u"app.ver.major", u"app.ver.minor",
    u"app.ver.revision", u"client.WebKit-UserAgent", u"client.WebKit-UserAgentId",
    u"client.WebKit-RunProcessMode", u"app.locale.string", u"client.WebKit-AddStartupParams"};

}  // namespace

std::u16string QuoteCommandLineValue(const std::u16string& value) {
  // The C run-time's rules, as tw::JoinCommandLine writes a quoted argument: backslashes count
  // only before a quotation mark or the closing one.
  std::u16string quoted = u"\"";
  std::size_t slashes = 0;
  for (char16_t c : value) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    quoted.append(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
    slashes = 0;
    quoted += c;
  }
  quoted.append(slashes * 2, u'\\');
  quoted += u'"';
  return quoted;
}

std::u16string BuildEngineCommandLine(const EngineLaunchInputs& in) {
  std::u16string line = QuoteCommandLineValue(in.programPath);
  line += u" --user-data-dir=" + QuoteCommandLineValue(in.profileFolder);
  line += u" --no-first-run --no-default-browser-check --disable-sync --disable-background-mode --noerrdialogs"
          u" --disable-popup-blocking --homepage=\"about:blank\"";
  if (Flag(in, u"client.ClientSetting-FontRendering", true)) line += u" --tarnwick-font-customize";
  line += u" --init-from-tarnwick";
  line += u" --tarnwick-exec-folder-path=" + QuoteCommandLineValue(in.execFolder);
  if (in.rawScreenDpi != in.screenDpi) {
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", in.screenDpi / 96.0);
    line += u" --force-device-scale-factor=" + tw::Utf8ToUtf16(scale);
  }
  if (Flag(in, u"app.status.firstboot", false)) line += u" --tarnwick-app-status-firstboot";
  if (Flag(in, u"app.status.updated", false)) line += u" --tarnwick-app-status-update";
  if (Flag(in, u"client.WebKit-PrioritizeGpu", false)) line += u" --tarnwick-prioritize-gpu";
  const unsigned long lastRun = DecimalOrZero(Setting(in, u"app.status.lastRunData"));
  if (lastRun != 0 && lastRun != in.todayDosDate) line += u" --tarnwick-first-today";
  line += u" --tarnwick-hide-toolbars --disable-features=TabHoverCards";
  line += u" --additional-user-agent=" +
          QuoteCommandLineValue(u"Tarnwick/" + Setting(in, u"app.ver.major") + u"." + Setting(in, u"app.ver.minor") +
                                u"." + Setting(in, u"app.ver.revision"));
  if (!in.userAgent.empty()) line += u" --user-agent=" + QuoteCommandLineValue(in.userAgent);
  line += u" --chromium-bridge-pid=" + QuoteCommandLineValue(Decimal(in.corePid));
  line += u" --ipc-token=" + QuoteCommandLineValue(in.token);
  if (!in.runProcessMode.empty()) line += u" --" + in.runProcessMode;
  // The locale stands unquoted; a value that would split or open quoting is left out.
  const std::u16string locale = Setting(in, u"app.locale.string");
  line += u" --lang=";
  if (locale.find_first_of(u" \t\n\v\"") == std::u16string::npos) line += locale;
  if (in.hasOwnerWindow) line += u" --owner-hwnd=" + Decimal(in.ownerWindow);
  const std::u16string extra = Setting(in, u"client.WebKit-AddStartupParams");
  if (!extra.empty()) line += u" " + extra;
  line += u" about:blank";
  return line;
}

std::u16string GetRunProcessMode() {
  auto properties = ServiceByName<YzIPropertyService>("PropertyService");
  if (!properties) return u"process-per-site-instance";
  StringPtr value;
  if (FAILED(properties->GetValue(u"client.WebKit-RunProcessMode", value.Put()))) return {};
  std::u16string mode = GetStdStringFromInterface(value.Get(), u"");
  return mode == u"auto" ? std::u16string() : mode;
}

EngineLaunchInputs GatherEngineLaunchInputs(HWND hostWindow, bool hasHostWindow) {
  EngineLaunchInputs in;
  in.programPath = PathOf(u"client.plugins") + u"ChromiumEngine/chrome.exe";
  in.profileFolder = PathOf(u"user.setting.modules") + u"ChromiumViewer";
  in.execFolder = PathOf(u"client.exec");
  if (!in.execFolder.empty() && (in.execFolder.back() == u'/' || in.execFolder.back() == u'\\')) in.execFolder.pop_back();
  in.token = MakeIpcToken(1, false);
  in.screenDpi = GetScreenDpi();
  in.rawScreenDpi = GetRawScreenDpi();
  if (auto properties = ServiceByName<YzIPropertyService>("PropertyService")) {
    for (const char16_t* key : kLaunchSettings) {
      StringPtr value;
      if (SUCCEEDED(properties->GetValue(key, value.Put()))) in.settings[key] = GetStdStringFromInterface(value.Get(), u"");
    }
  }
  in.userAgent = in.settings[u"client.WebKit-UserAgent"];
  // A chosen user agent replaces the text, even with none; an id the store does not know
  // leaves the text.
  if (const std::u16string& id = in.settings[u"client.WebKit-UserAgentId"]; !id.empty()) {
    if (auto agents = PluginByName<YzIUserAgentManager>("UserAgentManager")) {
      ComPtr<YzIStringDictionary> entry;
      if (agents->GetUserAgent(id.c_str(), entry.Put()) == S_OK) {
        StringPtr text;
        if (entry) entry->GetValue(u"user-agent", text.Put());
        in.userAgent = GetStdStringFromInterface(text.Get(), u"");
      }
    }
  }
  in.runProcessMode = GetRunProcessMode();
  in.corePid = GetCurrentProcessId();
  in.hasOwnerWindow = hasHostWindow;
  in.ownerWindow = static_cast<INT>(reinterpret_cast<INT_PTR>(hostWindow));
  in.todayDosDate = GetTodayDosDate();
  return in;
}

void LaunchEngineProcess(EngineProcess& process, HWND hostWindow, bool hasHostWindow) {
  const EngineLaunchInputs inputs = GatherEngineLaunchInputs(hostWindow, hasHostWindow);
  EnsureFolderExists(inputs.profileFolder.c_str());
  process.processId = 0;
  if (GetFileAttributesW(inputs.programPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::u16string line = BuildEngineCommandLine(inputs);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
      process.processId = info.dwProcessId;
    }
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = u"Chrome_WidgetWin_X";
  RegisterClassExW(&wc);  // a class left by an earlier launch is fine
  // A pop-up: an overlapped window would be framed and placed by a window manager, which may
  // pull it on screen; this one stays unmanaged, far outside every screen.
  process.placeholderWindow = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, u"Chrome_WidgetWin_X", u"", WS_POPUP,
                                              -100000, -100000, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  if (process.placeholderWindow) ShowWindow(process.placeholderWindow, SW_SHOWNA);
}
