#include "TridentDialogHooks.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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
  bool textsLoaded = false;
  std::u16string activeXText, activeXTextEnglish;  // loaded once, on the main thread, when first asked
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
  state.textsLoaded = false;
  state.activeXText.clear();
  state.activeXTextEnglish.clear();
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

BOOL CollectChildText(HWND child, LPARAM lParam) {
  reinterpret_cast<std::vector<std::u16string>*>(lParam)->push_back(WindowText(child));
  return TRUE;
}

// What the main thread needs to know of an activated dialog, read on the dialog's own thread:
// the main thread then never waits on a browser thread to look at its windows.
struct ActivatedDialog {
  HWND window = nullptr;
  bool promptTitle = false;              // captioned as the control's prompts are
  std::vector<std::u16string> children;  // the texts of its child windows, in order, for those
  int refuse = IDCANCEL;                 // its refusing button
};

bool IsDialog(HWND window) {
  WCHAR name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && std::u16string_view(name) == u"#32770";
}

// On the dialog's thread.
ActivatedDialog ReadDialog(HWND window) {
  ActivatedDialog dialog;
  dialog.window = window;
  const std::u16string title = WindowText(window);
  dialog.promptTitle = !title.empty() && IsPromptTitle(title);
  if (dialog.promptTitle) EnumChildWindows(window, &CollectChildText, reinterpret_cast<LPARAM>(&dialog.children));
  dialog.refuse = GetDlgItem(window, IDNO) ? IDNO : IDCANCEL;
  return dialog;
}

// The texts that tell the ActiveX prompt, loaded on the main thread at their first use.
std::pair<std::u16string, std::u16string> ActiveXTexts(const DialogHookSources& sources) {
  HookState& state = Hooks();
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.textsLoaded) return {state.activeXText, state.activeXTextEnglish};
  }
  const std::u16string text = sources.activeXText ? sources.activeXText() : std::u16string();
  const std::u16string english = sources.activeXTextEnglish ? sources.activeXTextEnglish() : std::u16string();
  std::lock_guard<std::mutex> hold(state.lock);
  state.textsLoaded = true;
  state.activeXText = text;
  state.activeXTextEnglish = english;
  return {text, english};
}

bool IsActiveXPrompt(const ActivatedDialog& dialog, const DialogHookSources& sources) {
  if (!dialog.promptTitle) return false;
  const auto [text, english] = ActiveXTexts(sources);
  // An empty text would be found in every child, so it tells nothing.
  for (const std::u16string& child : dialog.children) {
    if ((!text.empty() && child.find(text) != std::u16string::npos) ||
        (!english.empty() && child.find(english) != std::u16string::npos))
      return true;
  }
  return false;
}

// The control's ActiveX prompt, for a user who asked for silent pages: answered with its
// refusing button, so that no control runs without the user having been asked. A prompt of
// another thread gets the answer posted, as a click would give it.
void ConfirmActiveXPrompt(const ActivatedDialog& dialog, const DialogHookSources& sources) {
  if (!dialog.promptTitle || !sources.silentPages || !sources.silentPages() || !IsActiveXPrompt(dialog, sources)) return;
  const WPARAM command = MAKEWPARAM(dialog.refuse, BN_CLICKED);
  const LPARAM button = reinterpret_cast<LPARAM>(GetDlgItem(dialog.window, dialog.refuse));
  if (GetWindowThreadProcessId(dialog.window, nullptr) == GetCurrentThreadId())
    SendMessageW(dialog.window, WM_COMMAND, command, button);
  else
    PostMessageW(dialog.window, WM_COMMAND, command, button);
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

// On the main thread, which owns the tabs and pages the look needs.
void OnDialogActivated(const ActivatedDialog& dialog) {
  DialogHookSources sources;
  {
    HookState& state = Hooks();
    std::lock_guard<std::mutex> hold(state.lock);
    sources = state.sources;
  }
  if (!dialog.window || !IsWindow(dialog.window)) return;  // gone while the news travelled here
  HWND main = sources.mainWindow ? sources.mainWindow() : nullptr;
  if (dialog.window == main) return;
  ConfirmActiveXPrompt(dialog, sources);
  if (IsWindow(dialog.window)) KeepDialogOverPage(dialog.window, sources);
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
  HWND window = reinterpret_cast<HWND>(wParam);
  // Only the dialogs of a browser thread concern the main thread; its other windows (the page's
  // own, activated as the user works in it) are not reported at all.
  if (code == HCBT_ACTIVATE && onMain) {
    OnWindowActivated(window);
  } else if (code == HCBT_ACTIVATE && post && IsDialog(window)) {
    const ActivatedDialog dialog = ReadDialog(window);
    post([dialog] { OnDialogActivated(dialog); });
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
  state.textsLoaded = false;
  state.mainThread = GetCurrentThreadId();
}

void ClearDialogHookSources() {
  HookState& state = Hooks();
  DialogHookSources gone;
  std::lock_guard<std::mutex> hold(state.lock);
  std::swap(gone, state.sources);
  state.textsLoaded = false;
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
  // The main thread's own windows are read here; a browser thread's are read there.
  if (!window || !IsWindow(window) || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return;
  OnDialogActivated(ReadDialog(window));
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
