/*
 * Keeps the engine process, the window that hosts its pages and the channels to it in step. A
 * start makes the host window, launches the process and sets a death watch on the open channel of
 * frame 1. Windows the engine reports are stored by token, and a browser leads to its window
 * through its channel and that channel's token. The death callback arrives with a number instead
 * of an address, and a locked table turns it back into the engine. Teardown runs in stages, each
 * dropping its part only once nothing can still call into it.
 */
#include "EngineProcessHost.h"

#include "ChromiumEngine.h"
#include "EngineKeyHandBack.h"
#include "EngineLaunch.h"
#include "IpcListenerAdapter.h"
#include "IpcToken.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIHiddenWindowService.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/utf16.h"

using namespace engine_protocol;

namespace {

// A process that will not end within this bound is left to the next start's clean-up.
constexpr DWORD kEngineEndWaitMs = 5000;

// The dead-peer callback carries an int, too small for an address: each engine of the process
// gets a number, and a number whose engine has gone names none.
std::mutex& EngineNumberLock() {
  // Allocated once and not freed, so a callback that arrives while the program's static objects
  // are being destroyed still finds a valid lock. The number table below is kept the same way.
  static auto* lock = new std::mutex;
  return *lock;
}
// Read and changed only with EngineNumberLock held.
std::map<int, ChromiumEngine*>& EngineNumbers() {
  static auto* numbers = new std::map<int, ChromiumEngine*>;
  return *numbers;
}
// Gives an engine the same number at each call until it is forgotten. Numbers count up and are not
// handed out again: if engine 1 is forgotten, the next one gets 2, so a late callback carrying 1
// cannot reach the wrong engine.
int NumberOf(ChromiumEngine* engine) {
  std::lock_guard lock(EngineNumberLock());
  for (const auto& [number, known] : EngineNumbers()) {
    if (known == engine) return number;
  }
  static int next = 0;
  EngineNumbers()[++next] = engine;
  return next;
}
// Waits for a death callback that is already running, because OnEngineDead holds the same lock
// through its call. After the return no callback can reach the engine by its old number.
void ForgetNumberOf(ChromiumEngine* engine) {
  std::lock_guard lock(EngineNumberLock());
  for (auto it = EngineNumbers().begin(); it != EngineNumbers().end(); ++it) {
    if (it->second == engine) {
      EngineNumbers().erase(it);
      return;
    }
  }
}

// The lock stays held during OnIpcDead so that the engine cannot be forgotten halfway. OnIpcDead
// therefore must not call NumberOf or ForgetNumberOf, which would take the same non-recursive lock
// again; it only queues a task.
void OnEngineDead(int user) {
  std::lock_guard lock(EngineNumberLock());
  auto it = EngineNumbers().find(user);
  if (it != EngineNumbers().end()) it->second->OnIpcDead();
}

HWND WindowOf(YzWindow* window) {
  HandlePtr handle;
  HANDLE value = nullptr;
  if (!window || FAILED(window->GetHandle(handle.Put())) || !handle) return nullptr;
  handle->GetValue(&value);
  return static_cast<HWND>(value);
}

}  // namespace

// The result of the creation is not looked at; the second lookup decides. Null means that the
// service is absent, or that the window could be neither found nor made.
HWND GetHiddenWindowHandle(LPCWSTR name) {
  auto service = ServiceByName<YzIHiddenWindowService>("HiddenWindowService");
  if (!service) return nullptr;
  HandlePtr handle;
  if (FAILED(service->GetHiddenWindow(name, handle.Put()))) {
    service->CreateHiddenWindow(name);
    if (FAILED(service->GetHiddenWindow(name, handle.Put()))) return nullptr;
  }
  HANDLE value = nullptr;
  if (!handle || FAILED(handle->GetValue(&value))) return nullptr;
  return static_cast<HWND>(value);
}

// --- EngineProcess ---

EngineProcess::~EngineProcess() {
  if (placeholderWindow) DestroyWindow(placeholderWindow);
}

// A second report for the same token replaces the first window.
void EngineProcess::SetEngineWindow(const std::u16string& token, HWND window) {
  std::lock_guard lock(windowsLock);
  engineWindows[token] = window;
}

// Looks up without asking the engine and without adding an entry, so the closing paths can use it
// for tokens that never got a window.
HWND EngineProcess::PeekEngineWindow(const std::u16string& token) const {
  std::lock_guard lock(windowsLock);
  auto it = engineWindows.find(token);
  return it == engineWindows.end() ? nullptr : it->second;
}

HWND EngineProcess::FindEngineWindow(const std::u16string& token) {
  if (HWND window = PeekEngineWindow(token)) return window;
  // Kept once per process: a later miss asks again only after the engine had time to report.
  static const DWORD firstMiss = GetTickCount();
  // Unsigned subtraction keeps the interval right when the tick counter wraps. With a first miss
  // at tick 10000, a miss at 10400 only returns null, while one at 10501 also sends the request.
  // The answer comes later through SetEngineWindow, so this call returns null either way.
  if (GetTickCount() - firstMiss > 500 && owner) owner->Commands().RequestWindowHandle(token);
  return nullptr;
}

// Returns a copy, so the caller can work on the windows without holding the lock. Tokens stored
// with a null window are left out.
std::vector<HWND> EngineProcess::WindowsBesides(const std::u16string& token) const {
  std::lock_guard lock(windowsLock);
  std::vector<HWND> others;
  for (const auto& [otherToken, otherWindow] : engineWindows) {
    if (otherToken != token && otherWindow) others.push_back(otherWindow);
  }
  return others;
}

// --- the process and the host window ---

HWND EngineProcessHost::HostWindowHandle() const { return WindowOf(hostWindow_.Get()); }

// Can be called again at any time: the host window and the process record are each made only while
// absent. After EndProcess the host window is still there, so a restart launches into the same
// one.
void EngineProcessHost::EnsureStarted() {
  if (!hostWindow_) {
    hostWindow_ = YzWindow::Make();
    HWND parent = GetHiddenWindowHandle(u"ch_view");
    hostWindow_->CreateWithClass(WS_EX_NOACTIVATE, u"ch_view_dummy", u"ch_view_dummy",
                                 WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, parent);
    auto handled = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; };
    hostWindow_->AddMessageHandler(WM_SETFOCUS, handled);
    hostWindow_->AddMessageHandler(WM_KILLFOCUS, handled);
    // The handler captures this object, which is why ReleaseHostWindow has to remove it before
    // letting the window go.
    hostWindow_->AddMessageHandler(WM_SIZE, [this](HWND, UINT, WPARAM, LPARAM size) -> LRESULT {
      OnPageHostSized(size);
      return 0;
    });
    hostWindow_->AddMessageHandler(WM_COPYDATA, [](HWND host, UINT, WPARAM, LPARAM data) { return HandEngineKeyToCore(host, data); });
  }
  // The record, not a running process, counts as started. A new launch needs EndProcess or
  // ReleaseHostWindow to drop it first.
  if (process_) return;
  process_ = std::make_unique<EngineProcess>(&engine_);
  HWND host = nullptr;
  HandlePtr hostHandle;
  const bool hasHost = hostWindow_ && SUCCEEDED(hostWindow_->GetHandle(hostHandle.Put())) && hostHandle;
  if (hasHost) {
    HANDLE value = nullptr;
    hostHandle->GetValue(&value);
    host = static_cast<HWND>(value);
  }
  LaunchEngineProcess(*process_, host, hasHost);
  // GetChannel does not create anything, so OpenChannel(1, false) has to come before this call;
  // otherwise no watch is set. The same holds when the launch left the process id at 0.
  auto channel = GetChannel(1, false);
  if (channel && channel->Interface() && process_->processId) {
    channel->Interface()->watch_process(process_->processId, &OnEngineDead, NumberOf(&engine_));
  }
}

bool EngineProcessHost::IsEngineRunning() const {
  if (!process_ || process_->processId == 0) return false;
  // A process object can outlive its process while someone holds a handle, so opening it proves
  // little. The zero wait tells: a timeout means not yet ended. SYNCHRONIZE is the right that the
  // wait needs.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_->processId);
  if (!process) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

void EngineProcessHost::OnPageHostSized(LPARAM size) {
  if (!process_) return;
  ChromiumBrowser* active = engine_.Browsers().ShownOf(1);
  if (!active) return;
  HWND window = process_->FindEngineWindow(GetIpcTokenOf(active));
  if (!window) return;
  // WM_SIZE packs the width in the low word and the height in the high word: 0x02580320 gives 800
  // by 600.
  const RECT area{0, 0, LONG(LOWORD(size)), LONG(size) >> 16};
  FitWindowToParentRect(window, &area, 0, 0);
}

void FitWindowToParentRect(HWND window, const RECT* rectangle, int insetX, int insetY) {
  if (!window) return;
  RECT area{};
  if (rectangle) area = *rectangle;
  else GetClientRect(GetParent(window), &area);
  // The frame's thickness does not change while the process runs.
  static const RECT margins = [] {
    BOOL composition = FALSE;
    if (SUCCEEDED(DwmIsCompositionEnabledDynamic(&composition)) && composition) return RECT{0, 0, -2, 0};
    // Without composition the frame is 5 units thick on each side, scaled by logical over raw DPI.
    // At 96 over 120 that makes 4.
    const int logical = GetScreenDpi(), raw = GetRawScreenDpi();
    return RECT{MulDiv(-5, logical, raw), MulDiv(-5, logical, raw), MulDiv(5, logical, raw), MulDiv(5, logical, raw)};
  }();
  // The margins enlarge the window beyond the area and the insets shrink it again. For an area of
  // 800 by 600 from the origin, margins of 4 and no insets give 808 by 608 at (-4, -4); insets of
  // 2 make it 804 by 604 at (-2, -2). With composition on and no insets it is 798 by 600 at (0,
  // 0).
  const int width = area.right - area.left + margins.right - margins.left - 2 * insetX;
  const int height = area.bottom - area.top + margins.bottom - margins.top - 2 * insetY;
  const int x = margins.left + insetX, y = margins.top + insetY;
  RECT now{};
  GetWindowRect(window, &now);
  // Compared with the size it gets, so a window that already has it is only moved.
  UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
  if (now.right - now.left == width && now.bottom - now.top == height) flags |= SWP_NOSIZE;
  SetWindowPos(window, nullptr, x, y, width, height, flags);
}

// --- channels ---

std::shared_ptr<EngineChannel> EngineProcessHost::OpenChannel(int frame, bool isPrivate) {
  auto& pair = channels_[frame];
  auto& slot = isPrivate ? pair.second : pair.first;
  if (!slot) {
    slot = EngineChannel::Create();
    const std::u16string token = MakeIpcToken(frame, isPrivate);
    // The listeners are registered before the server opens, so that a message arriving at once
    // finds them.
    RegisterEngineListeners(&engine_, slot.get());
    slot->OpenAsServer(token);
    tokenOfChannel_[slot] = token;
  }
  return slot;
}

std::shared_ptr<EngineChannel> EngineProcessHost::GetChannel(int frame, bool isPrivate) const {
  auto it = channels_.find(frame);
  if (it == channels_.end()) return {};
  return isPrivate ? it->second.second : it->second.first;
}

// A browser without an entry, or with a null one, speaks on frame 1's public channel. The result
// is never null.
std::shared_ptr<EngineChannel> EngineProcessHost::GetChannelOf(ChromiumBrowser* browser) const {
  auto it = channelOfBrowser_.find(browser);
  if (it != channelOfBrowser_.end() && it->second) return it->second;
  auto first = GetChannel(1, false);
  // A channel that does not exist sends nothing; an empty one keeps callers simple.
  return first ? first : std::make_shared<EngineChannel>();
}

std::shared_ptr<EngineChannel> EngineProcessHost::GetChannelOfToken(const std::u16string& token) const {
  for (const auto& [channel, channelToken] : tokenOfChannel_) {
    // Tokens match without regard to case; the length check first rules out a mere prefix.
    if (channelToken.size() == token.size() && tw::WideCompareNoCase(channelToken, token) == 0) return channel;
  }
  auto first = GetChannel(1, false);
  return first ? first : std::make_shared<EngineChannel>();
}

std::u16string EngineProcessHost::GetTokenOfChannel(const std::shared_ptr<EngineChannel>& channel) const {
  auto it = tokenOfChannel_.find(channel);
  return it != tokenOfChannel_.end() ? it->second : MakeIpcToken(1, false);
}

std::u16string EngineProcessHost::GetIpcTokenOf(ChromiumBrowser* browser) const {
  return GetTokenOfChannel(GetChannelOf(browser));
}

// The shares in the list keep the channels alive even if the tables change while the caller sends.
// The order is that of the map's pointer keys and says nothing about which channel opened first.
std::vector<std::shared_ptr<EngineChannel>> EngineProcessHost::OpenedChannelsInOrder() const {
  std::vector<std::shared_ptr<EngineChannel>> list;
  for (const auto& [channel, token] : tokenOfChannel_) list.push_back(channel);
  return list;
}

void EngineProcessHost::SetChannelOf(ChromiumBrowser* browser, std::shared_ptr<EngineChannel> channel) {
  channelOfBrowser_[browser] = std::move(channel);
}

// The table is keyed by address, so a browser has to be taken out before it goes; a later one at
// the same address would otherwise inherit its channel.
void EngineProcessHost::ForgetBrowser(ChromiumBrowser* browser) { channelOfBrowser_.erase(browser); }

// --- the engine's windows ---

bool EngineProcessHost::AcceptEngineWindow(const std::u16string& token, HWND window) {
  // The objects are owner-only, yet any program of the user can open them: only a window of
  // the process this engine launched may be placed in the core's windows.
  if (!IsLaunchedEngineWindow(window)) return false;
  // The check above also proved that process_ is set.
  process_->SetEngineWindow(token, window);
  return true;
}

bool EngineProcessHost::IsLaunchedEngineWindow(HWND window) const {
  if (!window || !process_ || process_->processId == 0) return false;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  return owner == process_->processId;
}

// --- closing, death and destruction ---

void EngineProcessHost::ReleaseForClosing() {
  if (!process_) return;
  for (const auto& [channel, token] : tokenOfChannel_) {
    HWND window = process_->PeekEngineWindow(token);
    if (!window) continue;
    // Hidden and moved far outside the screen before losing its parent, since a window without one
    // belongs to the desktop and could flash up there.
    ShowWindow(window, SW_HIDE);
    SetWindowPos(window, nullptr, 10000, 100000, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    SetParent(window, nullptr);
    UpdateWindow(window);
  }
  if (process_->placeholderWindow) {
    DestroyWindow(process_->placeholderWindow);
    // Cleared so that the destructor of EngineProcess does not destroy the handle a second time.
    process_->placeholderWindow = nullptr;
  }
  // The watch ends before "ClientFinalize" goes out, so an engine that exits on it is not taken
  // for a dead one and restarted.
  if (auto first = GetChannel(1, false); first && first->Interface()) first->Interface()->watch_process(0, nullptr, 0);
  for (const auto& channel : OpenedChannelsInOrder()) channel->Post("ClientFinalize", EmptyCommand{});
}

void EngineProcessHost::CloseFrameOneChannels() {
  auto& pair = channels_[1];
  for (auto* slot : {&pair.first, &pair.second}) {
    if (!*slot) continue;
    if (ipc_interface* endpoint = (*slot)->Interface()) {
      endpoint->watch_process(0, nullptr, 0);
      endpoint->close();
    }
    // The emptied slot lets the next OpenChannel build a new channel. The token table may still
    // hold a share of the old one until ForgetChannelTables.
    slot->reset();
  }
}

void EngineProcessHost::EndLeftoverEngine(DWORD processId) {
  if (processId == 0) return;
  // A null handle covers a process that is already gone as well as one that may not be opened;
  // both are left alone.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
  if (!process) return;
  // An engine that stopped answering still holds the profile's lock; a second one started
  // beside it would fail on it.
  if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process, 1);
    // TerminateProcess only starts the ending and returns, so the wait is what gives the process
    // time to be really gone.
    WaitForSingleObject(process, kEngineEndWaitMs);
  }
  CloseHandle(process);
}

void EngineProcessHost::EndProcess() {
  if (!process_) return;
  if (process_->placeholderWindow) {
    DestroyWindow(process_->placeholderWindow);
    process_->placeholderWindow = nullptr;
  }
  // Needs the id from the record, so the record is dropped afterwards.
  EndLeftoverEngine(process_->processId);
  process_.reset();
}

void EngineProcessHost::CloseChannels() {
  if (auto channel = GetChannel(1, false); channel && channel->Interface()) {
    channel->Interface()->watch_process(0, nullptr, 0);
  }
  // Comes after the watch is off and before the channels close. Closed channels stay in their
  // slots until ForgetChannels.
  ForgetNumberOf(&engine_);
  // The listener threads reach the engine; they end before any of it goes.
  for (auto& [frame, pair] : channels_) {
    if (pair.first) pair.first->Close();
    if (pair.second) pair.second->Close();
  }
}

void EngineProcessHost::ReleaseHostWindow() {
  if (hostWindow_) {
    HWND host = HostWindowHandle();
    if (process_ && host) {
      for (const auto& [channel, token] : tokenOfChannel_) {
        // Windows destroys child windows along with their parent, so engine windows are moved out
        // before the host window is let go. A window that sits elsewhere keeps its parent.
        HWND window = process_->PeekEngineWindow(token);
        if (window && GetParent(window) == host) SetParent(window, GetHiddenWindowHandle(u"ch_view"));
      }
    }
    // Others may hold the window on; its size changes no longer reach this object.
    hostWindow_->RemoveMessageHandler(WM_SIZE);
    hostWindow_.Reset();
  }
  // Drops only the record and its placeholder window; unlike EndProcess it does not end a running
  // process.
  process_.reset();
}

void EngineProcessHost::ForgetChannelTables() {
  // The last share of each channel goes with these tables: its endpoint is deleted after its
  // listeners are forgotten, so a new endpoint at the same address starts clean.
  channelOfBrowser_.clear();
  tokenOfChannel_.clear();
}

void EngineProcessHost::ForgetChannels() {
  // Each channel closes its endpoint (joining its listener thread) before the tables go.
  channels_.clear();
  tokenOfChannel_.clear();
  channelOfBrowser_.clear();
}
