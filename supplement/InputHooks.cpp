#include "InputHooks.h"

#include <chrono>
#include <string_view>

#include "platform/kernel.h"
#include "platform/utf16.h"

namespace supplement {

namespace {

// Commands come without a terminating zero, in messages of at most this many bytes.
constexpr std::size_t kCommandBytes = 2046;
constexpr DWORD kShareWaitMillis = 5000;

LRESULT MouseProc(int code, WPARAM wParam, LPARAM lParam) {
  const auto* event = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
  if (code >= 0 && code != HC_NOREMOVE && event && InputHooks::Instance().OnMouse(wParam, *event)) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0 && code != HC_NOREMOVE && InputHooks::Instance().OnKey(wParam, lParam)) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT GetMessageProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  if (code >= 0 && (wParam & PM_REMOVE) && message) InputHooks::Instance().OnRetrieved(*message);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CallWindowProc(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code >= 0 && call) InputHooks::Instance().OnWindowMessage(*call);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ECMAScript's "." takes anything but a line end; "(.+)" takes one character at least.
bool IsDotPlus(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text)
    if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029') return false;
  return true;
}

// The text after `head` when the whole text is `head` followed by "(.+)".
std::optional<std::u16string_view> AfterHead(std::u16string_view text, std::u16string_view head) {
  if (text.substr(0, head.size()) != head || !IsDotPlus(text.substr(head.size()))) return std::nullopt;
  return text.substr(head.size());
}

}  // namespace

InputHooks& InputHooks::Instance() {
  // Never destroyed: a host may end without unhooking, its command thread still running.
  static InputHooks* const instance = new InputHooks();
  return *instance;
}

bool InputHooks::Hook(const char16_t* coreProcess) {
  if (hooks_[0] || hooks_[1] || hooks_[2] || hooks_[3]) return false;
  const DWORD thread = GetCurrentThreadId();
  hooks_[0] = SetWindowsHookExW(WH_MOUSE, &MouseProc, nullptr, thread);
  hooks_[1] = SetWindowsHookExW(WH_CALLWNDPROC, &CallWindowProc, nullptr, thread);
  hooks_[2] = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageProc, nullptr, thread);
  hooks_[3] = SetWindowsHookExW(WH_KEYBOARD, &KeyboardProc, nullptr, thread);
  coreProcess_ = coreProcess ? static_cast<DWORD>(tw::WideToULong32(coreProcess, nullptr, 10)) : 0;
  const std::u16string base = u"TarnwickTP_MainProc" + tw::WideFormat(u"%lu", static_cast<unsigned long>(coreProcess_));
  OpenShare(base);
  if (commandThread_.joinable()) {
    // A thread of a hook set whose hooks could not be set: it goes before the new one comes.
    stop_ = true;
    commandThread_.join();
  }
  stop_ = false;  // a hook set after an unhook runs its command thread again
  try {
    commandThread_ = std::thread(&InputHooks::RunCommands, this, base);
  } catch (const std::exception&) {
    // Without a command thread the hooks still run; their lines wait, bounded.
  }
  return true;
}

void InputHooks::UnHook() {
  stop_ = true;
  for (HHOOK& hook : hooks_) {
    if (hook) UnhookWindowsHookEx(hook);
    hook = nullptr;
  }
  if (commandThread_.joinable() && commandThread_.get_id() != std::this_thread::get_id()) commandThread_.join();
}

void InputHooks::OpenShare(const std::u16string& base) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, base.c_str());
  if (!mutex) return;
  WaitForSingleObject(mutex, kShareWaitMillis);  // a time-out is no error
  std::unique_ptr<tw::NamedSharedBlock> share = tw::NamedSharedBlock::Open(base + u"Share", 3 * sizeof(std::uint32_t));
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  if (!share) return;
  share_ = std::move(share);
  words_ = static_cast<std::atomic<std::uint32_t>*>(share_->Data());
}

void InputHooks::RunCommands(std::u16string base) {
  {
    const std::unique_ptr<tw::NamedMessageQueue> commands = tw::NamedMessageQueue::Open(base + u"Send");
    const std::unique_ptr<tw::NamedMessageQueue> lines = tw::NamedMessageQueue::Open(base + u"Recv");
    if (!commands || !lines) return;
    while (!stop_) {
      const bool sent = SendOneLine(*lines);
      const bool taken = TakeOneCommand(*commands);
      // An idle round rests in real time: a lock tried while a hook held it leaves work behind
      // that no event tells of again, and the host's own clock may stand still.
      if (!sent && !taken) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The queues' names go with the last holder's close: the core's, once it lets them go.
}

bool InputHooks::SendOneLine(tw::NamedMessageQueue& lines) {
  std::unique_lock<std::mutex> guard(listLock_, std::try_to_lock);
  if (!guard.owns_lock() || lines_.empty()) return false;
  const std::u16string& line = lines_.front();
  // The zero goes with the line. A full queue keeps it for a later round.
  if (!lines.TrySend(line.c_str(), (line.size() + 1) * sizeof(char16_t))) return false;
  lines_.pop_front();
  return true;
}

bool InputHooks::TakeOneCommand(tw::NamedMessageQueue& commands) {
  std::unique_lock<std::mutex> guard(chordLock_, std::try_to_lock);
  if (!guard.owns_lock()) return false;
  char16_t buffer[kCommandBytes / sizeof(char16_t) + 1] = {};
  std::size_t received = 0;
  if (!commands.TryReceive(buffer, kCommandBytes, &received)) return false;
  guard.unlock();
  return ApplyCommand(std::u16string(buffer));
}

bool InputHooks::ApplyCommand(const std::u16string& text) {
  const std::u16string_view t = text;
  if (t == u"OnShowMenu" || t == u"OnHideMenu") return true;
  if (t == u"OnInactiveApp") {
    altTapPending_ = false;
    return true;
  }
  std::lock_guard<std::mutex> guard(chordLock_);
  if (auto rest = AfterHead(t, u"RegisterAction\t")) {
    // "(.+)\t(.+)": the first group takes all it can, so the chord is what follows the last tab.
    const std::size_t tab = rest->rfind(u'\t');
    if (tab != std::u16string_view::npos && tab > 0 && tab + 1 < rest->size()) {
      chords_[std::u16string(rest->substr(tab + 1))] = std::u16string(rest->substr(0, tab));
      return true;
    }
  }
  if (auto chord = AfterHead(t, u"UnRegisterAction\t")) {
    chords_.erase(std::u16string(*chord));
    return true;
  }
  if (t == u"Clear") {
    chords_.clear();
    return true;
  }
  return false;
}

void InputHooks::Queue(const std::u16string& line) {
  if (line.size() > kMaxLineLength) return;
  std::lock_guard<std::mutex> guard(listLock_);
  // While no command thread takes them, the lines must not pile up for ever.
  if (lines_.size() >= kMaxWaitingLines) lines_.pop_front();
  lines_.push_back(line);
}

bool InputHooks::ReplaceWaiting(const std::u16string& line, bool (*replaceable)(const std::u16string&)) {
  std::lock_guard<std::mutex> guard(listLock_);
  for (std::u16string& waiting : lines_) {
    if (!replaceable(waiting)) continue;
    waiting = line;
    return true;
  }
  return false;
}

bool InputHooks::IsRegistered(const std::u16string& chord) {
  std::lock_guard<std::mutex> guard(chordLock_);
  return chords_.count(chord) != 0;
}

std::uint32_t InputHooks::Word(int index) const { return words_ ? words_[index].load() : 0; }

void InputHooks::ChangeWord(int index, std::uint32_t bit, bool set) {
  if (!words_) return;
  if (set) words_[index].fetch_or(bit);
  else words_[index].fetch_and(~bit);
}

bool InputHooks::LeftHeld() const { return (GetKeyState(VK_LBUTTON) & 0x8000) || (Word(1) & 0x1); }
bool InputHooks::RightHeld() const { return (GetKeyState(VK_RBUTTON) & 0x8000) || (Word(1) & 0x2); }

}  // namespace supplement
