#include "core_library/ThreadHooks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/kernel/process_threads.h"
#include "platform/kernel/thread.h"

namespace {

// The subscriber lists of a thread record, in this order.
enum Kind { kGetMessage, kCallWndProc, kMouse, kKeyboard, kCbt, kKindCount };

struct Subscriber {
  std::u16string name;
  std::variant<GetMessageHookCallback, CallWndProcHookCallback, MouseHookCallback, KeyboardHookCallback,
               CbtHookCallback>
      callback;
  UINT first = 0;
  UINT last = 0;
  bool InRange(UINT message) const { return first <= message && message <= last; }
};

struct ThreadRecord {
  // Hook handles in the order they are installed: call-window-procedure, get-message, mouse,
  // keyboard, CBT.
  std::array<HHOOK, kKindCount> hooks{};
  std::array<std::vector<Subscriber>, kKindCount> lists;
  bool Empty() const {
    for (const auto& list : lists)
      if (!list.empty()) return false;
    return true;
  }
};

std::recursive_mutex& TableLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::unordered_map<DWORD, ThreadRecord>& Table() {
  static auto* table = new std::unordered_map<DWORD, ThreadRecord>;
  return *table;
}
std::recursive_mutex& SwallowLock() {
  static std::recursive_mutex lock;
  return lock;
}
std::unordered_map<DWORD, LONG_PTR>& SwallowTable() {
  static auto* table = new std::unordered_map<DWORD, LONG_PTR>;
  return *table;
}
std::mutex& FilterLock() {
  static std::mutex lock;
  return lock;
}
MessageFilter& Filter() {
  static auto* filter = new MessageFilter;
  return *filter;
}

LRESULT GetMessageProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CallWndProcProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT MouseProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT KeyboardProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CbtProc(int code, WPARAM wParam, LPARAM lParam);

// The subscribers of the calling thread, copied so that callbacks may subscribe or unsubscribe.
std::vector<Subscriber> CurrentSubscribers(Kind kind) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto it = Table().find(GetCurrentThreadId());
  if (it == Table().end()) return {};
  return it->second.lists[kind];
}

void UnhookRecord(const ThreadRecord& record) {
  for (HHOOK hook : record.hooks)
    if (hook) UnhookWindowsHookEx(hook);
}

HRESULT Subscribe(Kind kind, Subscriber subscriber) {
  // The process's own threads, not a snapshot of the system's: listing every thread of every
  // process took milliseconds for each of the dozen subscriptions made before the main window
  // shows.
  const std::vector<DWORD> threads = tw::ThreadsOfThisProcess();
  if (threads.empty()) return E_FAIL;
  for (DWORD thread : threads) {
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    if (!Table().count(thread)) ThreadHooks::InstallForThread(thread);
    Table()[thread].lists[kind].push_back(subscriber);
  }
  return S_OK;
}

void Unsubscribe(Kind kind, const std::u16string& name) {
  std::vector<DWORD> emptied;
  {
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    for (auto& [thread, record] : Table()) {
      auto& list = record.lists[kind];
      const std::size_t before = list.size();
      list.erase(std::remove_if(list.begin(), list.end(), [&](const Subscriber& s) { return s.name == name; }),
                 list.end());
      if (list.empty() && before != 0) emptied.push_back(thread);
    }
  }
  for (DWORD thread : emptied) ThreadHooks::RemoveFromThread(thread);
}

bool SwallowedByGetMessageSubscribers(const MSG& message) {
  for (const Subscriber& subscriber : CurrentSubscribers(kGetMessage)) {
    if (!subscriber.InRange(message.message)) continue;
    bool swallow = false;
    std::get<kGetMessage>(subscriber.callback)(message, &swallow);
    if (swallow) return true;
  }
  return false;
}

LRESULT GetMessageProc(int code, WPARAM wParam, LPARAM lParam) {
  if (wParam == PM_NOREMOVE || !lParam) return CallNextHookEx(nullptr, code, wParam, lParam);
  MSG* message = reinterpret_cast<MSG*>(lParam);
  if (SwallowedByGetMessageSubscribers(*message)) {
    // The message becomes WM_NULL for no window.
    std::memset(message, 0, sizeof(MSG));
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  MessageFilter filter;
  {
    std::lock_guard<std::mutex> guard(FilterLock());
    filter = Filter();
  }
  if (filter) {
    bool swallow = false;
    filter(*message, &swallow);
    if (swallow) std::memset(message, 0, sizeof(MSG));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Answers the one message a call-window-procedure subscriber swallowed, then puts the window's
// own procedure back.
LRESULT SwallowWindowProc(HWND window, UINT, WPARAM, LPARAM) {
  std::lock_guard<std::recursive_mutex> guard(SwallowLock());
  auto it = SwallowTable().find(GetCurrentThreadId());
  if (it != SwallowTable().end()) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, it->second);
    SwallowTable().erase(it);
  }
  return 1;
}

LRESULT CallWndProcProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0 || !lParam) return CallNextHookEx(nullptr, code, wParam, lParam);
  const CWPSTRUCT* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
  for (const Subscriber& subscriber : CurrentSubscribers(kCallWndProc)) {
    if (!subscriber.InRange(cwp->message)) continue;
    MSG message{cwp->hwnd, cwp->message, cwp->wParam, cwp->lParam, 0, {0, 0}};
    bool swallow = false;
    std::get<kCallWndProc>(subscriber.callback)(message, &swallow);
    if (swallow) {
      std::lock_guard<std::recursive_mutex> guard(SwallowLock());
      const DWORD thread = GetCurrentThreadId();
      if (!SwallowTable().count(thread)) SwallowTable()[thread] = GetWindowLongPtrW(cwp->hwnd, GWLP_WNDPROC);
      SetWindowLongPtrW(cwp->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SwallowWindowProc));
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT MouseProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0 || code == HC_NOREMOVE || !lParam) return CallNextHookEx(nullptr, code, wParam, lParam);
  const MOUSEHOOKSTRUCTEX info = *reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(lParam);
  for (const Subscriber& subscriber : CurrentSubscribers(kMouse)) {
    if (!subscriber.InRange(static_cast<UINT>(wParam))) continue;
    bool swallow = false;
    std::get<kMouse>(subscriber.callback)(static_cast<UINT>(wParam), info, &swallow);
    if (swallow) return 1;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0 || code == HC_NOREMOVE) return CallNextHookEx(nullptr, code, wParam, lParam);
  for (const Subscriber& subscriber : CurrentSubscribers(kKeyboard)) {
    bool swallow = false;
    std::get<kKeyboard>(subscriber.callback)(wParam, lParam, &swallow);
    if (swallow) return 1;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0 || code == HC_NOREMOVE) return CallNextHookEx(nullptr, code, wParam, lParam);
  for (const Subscriber& subscriber : CurrentSubscribers(kCbt)) {
    bool swallow = false;
    std::get<kCbt>(subscriber.callback)(code, wParam, lParam, &swallow);
    if (swallow) return 1;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

template <Kind kind, class Callback>
HRESULT Add(UINT first, UINT last, const std::u16string& name, Callback callback) {
  Subscriber subscriber{name, {}, first, last};
  subscriber.callback.template emplace<kind>(std::move(callback));
  return Subscribe(kind, std::move(subscriber));
}

}  // namespace

HRESULT AddGetMessageHook(UINT first, UINT last, const std::u16string& name, GetMessageHookCallback callback) {
  return Add<kGetMessage>(first, last, name, std::move(callback));
}
void RemoveGetMessageHook(const std::u16string& name) { Unsubscribe(kGetMessage, name); }

HRESULT AddCallWndProcHook(UINT first, UINT last, const std::u16string& name, CallWndProcHookCallback callback) {
  return Add<kCallWndProc>(first, last, name, std::move(callback));
}
void RemoveCallWndProcHook(const std::u16string& name) { Unsubscribe(kCallWndProc, name); }

HRESULT AddMouseHook(UINT first, UINT last, const std::u16string& name, MouseHookCallback callback) {
  return Add<kMouse>(first, last, name, std::move(callback));
}
void RemoveMouseHook(const std::u16string& name) { Unsubscribe(kMouse, name); }

HRESULT AddKeyboardHook(const std::u16string& name, KeyboardHookCallback callback) {
  return Add<kKeyboard>(0, 0, name, std::move(callback));
}
void RemoveKeyboardHook(const std::u16string& name) { Unsubscribe(kKeyboard, name); }

namespace ThreadHooks {

void InstallForThread(DWORD threadId) {
  ThreadRecord record;
  record.hooks[0] = SetWindowsHookExW(WH_CALLWNDPROC, &CallWndProcProc, nullptr, threadId);
  record.hooks[1] = SetWindowsHookExW(WH_GETMESSAGE, &GetMessageProc, nullptr, threadId);
  record.hooks[2] = SetWindowsHookExW(WH_MOUSE, &MouseProc, nullptr, threadId);
  record.hooks[3] = SetWindowsHookExW(WH_KEYBOARD, &KeyboardProc, nullptr, threadId);
  record.hooks[4] = SetWindowsHookExW(WH_CBT, &CbtProc, nullptr, threadId);
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  Table()[threadId] = std::move(record);
}

HRESULT RemoveFromThread(DWORD threadId) {
  ThreadRecord record;
  {
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    auto it = Table().find(threadId);
    if (it == Table().end()) return S_OK;
    if (!it->second.Empty()) return E_FAIL;
    record = std::move(it->second);
    Table().erase(it);
  }
  UnhookRecord(record);
  return S_OK;
}

void OnThreadAttach(DWORD threadId) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto& table = Table();
  if (table.empty() || table.count(threadId)) return;
  // Every record holds the same subscribers: the new thread takes a copy of any of them.
  const auto lists = table.begin()->second.lists;
  InstallForThread(threadId);
  table[threadId].lists = lists;
}

void OnThreadDetach(DWORD threadId) {
  std::lock_guard<std::recursive_mutex> guard(TableLock());
  auto it = Table().find(threadId);
  if (it == Table().end()) return;
  UnhookRecord(it->second);
  Table().erase(it);
}

void RemoveAll() {
  std::vector<DWORD> threads;
  {
    std::lock_guard<std::recursive_mutex> guard(TableLock());
    for (const auto& [thread, record] : Table()) threads.push_back(thread);
  }
  for (DWORD thread : threads) OnThreadDetach(thread);
}

bool OfferToGetMessageHooks(const MSG& message) { return SwallowedByGetMessageSubscribers(message); }

void SetMessageFilter(MessageFilter filter) {
  std::lock_guard<std::mutex> guard(FilterLock());
  Filter() = std::move(filter);
}

}  // namespace ThreadHooks
