#include "TridentDialogHooks.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/object.h"
#include "platform/root.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace {

struct HookState {
  std::mutex lock;
  std::map<DWORD, HHOOK> hooks;  // thread id: its CBT hook
  DialogHookSources sources;
  DWORD mainThread = 0;
};
void ForgetHooks();
HookState& Hooks() {
  // Hook procedures may run while statics go, so the state is never freed.
  static HookState* state = [] {
    tw::RegisterPlatformResetHandler(&ForgetHooks);
    return new HookState;
  }();
  return *state;
}
// The platform's windows and hooks start afresh: so do the tables.
void ForgetHooks() {
  HookState& state = Hooks();
  std::lock_guard<std::mutex> hold(state.lock);
  state.hooks.clear();
  state.sources = DialogHookSources();
  state.mainThread = 0;
}

// The captions under which the control shows its prompts.
constexpr const char16_t* kPromptTitles[] = {u"Web ブラウザ", u"Web ブラウザー", u"Web Browser",
                                             u"Windows Internet Explorer", u"Microsoft Internet Explorer"};

std::u16string WindowText(HWND window) {
  WCHAR text[2049] = {};
  GetWindowTextW(window, text, 2049);
  return text;
}

bool IsPromptTitle(const std::u16string& title) {
  for (const char16_t* t : kPromptTitles)
    if (title == t) return true;
  return false;
}

struct ChildSearch {
  std::u16string text, english;
  bool found = false;
};

BOOL FindActiveXText(HWND child, LPARAM lParam) {
  auto* search = reinterpret_cast<ChildSearch*>(lParam);
  const std::u16string text = WindowText(child);
  // An empty text would be found in every child, so it tells nothing.
  if ((!search->text.empty() && text.find(search->text) != std::u16string::npos) ||
      (!search->english.empty() && text.find(search->english) != std::u16string::npos)) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

// The control's ActiveX prompt, for a user who asked for silent pages: answered with its
// refusing button, so that no control runs without the user having been asked.
void ConfirmActiveXPrompt(HWND window, const DialogHookSources& sources) {
  const std::u16string title = WindowText(window);
  if (title.empty() || !sources.silentPages || !sources.silentPages() || !IsPromptTitle(title)) return;
  ChildSearch search;
  if (sources.activeXText) search.text = sources.activeXText();
  if (sources.activeXTextEnglish) search.english = sources.activeXTextEnglish();
  EnumChildWindows(window, &FindActiveXText, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return;
  const int refuse = GetDlgItem(window, IDNO) ? IDNO : IDCANCEL;
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(refuse, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, refuse)));
}

// A dialog of a browser thread that opened at the main window's client origin (where a window
// without an owner of its own lands) is centred over the page instead, as the class library's
// CenterWindow does: over the host window, kept inside its monitor's work area.
void KeepDialogOverPage(HWND window, const DialogHookSources& sources) {
  HWND main = sources.mainWindow ? sources.mainWindow() : nullptr;
  if (!main || !IsWindow(main) || GetWindowThreadProcessId(window, nullptr) == GetWindowThreadProcessId(main, nullptr))
    return;
  HWND host = sources.pageHostWindow ? sources.pageHostWindow() : nullptr;
  if (!host || !IsWindow(host)) return;
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  RECT box{}, over{};
  GetWindowRect(window, &box);
  if (box.left != origin.x || box.top != origin.y) return;
  GetWindowRect(host, &over);
  const int width = box.right - box.left, height = box.bottom - box.top;
  int x = over.left + (over.right - over.left - width) / 2, y = over.top + (over.bottom - over.top - height) / 2;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(host, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    if (x + width > work.right) x = work.right - width;
    if (x < work.left) x = work.left;
    if (y + height > work.bottom) y = work.bottom - height;
    if (y < work.top) y = work.top;
  }
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs on the hooked thread. The main thread's activations are looked at at once; a browser
// thread's go to the main thread, which owns the tabs and pages the look needs.
LRESULT CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  HookState& state = Hooks();
  HHOOK own = nullptr;
  std::function<bool(std::function<void()>)> post;
  bool onMain = false;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (auto found = state.hooks.find(GetCurrentThreadId()); found != state.hooks.end()) own = found->second;
    post = state.sources.postToMainThread;
    onMain = GetCurrentThreadId() == state.mainThread;
  }
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (onMain)
      OnWindowActivated(window);
    else if (post)
      post([window] { OnWindowActivated(window); });
  }
  return own ? CallNextHookEx(own, code, wParam, lParam) : 0;
}

// Titles of the download dialog, and parts of the title of one whose download has ended, in the
// languages the control speaks; compared lower-cased.
constexpr const char16_t* kDownloadTitles[] = {u"ファイルのダウンロード", u"file download", u"文件的下载",
                                               u"文件下载"};
constexpr const char16_t* kFinishedParts[] = {u"完了しました", u"complete", u"结束了",
                                              u"已完成",       u"下载完毕", u"copied"};

bool IsDownloadTitle(const std::u16string& title) {
  for (const char16_t* t : kDownloadTitles)
    if (title == t) return true;
  for (const char16_t* part : kFinishedParts)
    if (title.find(part) != std::u16string::npos) return true;
  return false;
}

}  // namespace

void SetDialogHookSources(DialogHookSources sources) {
  HookState& state = Hooks();
  std::lock_guard<std::mutex> hold(state.lock);
  state.sources = std::move(sources);
  state.mainThread = GetCurrentThreadId();
}

void ClearDialogHookSources() {
  HookState& state = Hooks();
  DialogHookSources gone;
  std::lock_guard<std::mutex> hold(state.lock);
  std::swap(gone, state.sources);
  state.mainThread = 0;
}

void InstallThreadHooks(DWORD threadId) {
  HookState& state = Hooks();
  std::lock_guard<std::mutex> hold(state.lock);
  if (state.hooks.count(threadId)) return;
  if (HHOOK hook = SetWindowsHookExW(WH_CBT, &CbtHook, nullptr, GetCurrentThreadId())) state.hooks[threadId] = hook;
}

void RemoveThreadHooks(DWORD threadId) {
  HookState& state = Hooks();
  std::lock_guard<std::mutex> hold(state.lock);
  auto found = state.hooks.find(threadId);
  if (found == state.hooks.end()) return;
  UnhookWindowsHookEx(found->second);
  state.hooks.erase(found);
}

void OnWindowActivated(HWND window) {
  DialogHookSources sources;
  {
    HookState& state = Hooks();
    std::lock_guard<std::mutex> hold(state.lock);
    sources = state.sources;
  }
  if (!window || !IsWindow(window)) return;  // gone while the activation travelled here
  HWND main = sources.mainWindow ? sources.mainWindow() : nullptr;
  if (window == main) return;
  ConfirmActiveXPrompt(window, sources);
  if (IsWindow(window)) KeepDialogOverPage(window, sources);
}

bool IsIeDownloadDialogOpen() {
  const DWORD self = GetCurrentProcessId();
  for (HWND window = FindWindowExW(nullptr, nullptr, u"#32770", nullptr); window;
       window = FindWindowExW(nullptr, window, u"#32770", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != self) continue;
    WCHAR text[512] = {};
    GetWindowTextW(window, text, 512);
    if (IsDownloadTitle(tw::WideLower(text))) return true;
  }
  return false;
}
