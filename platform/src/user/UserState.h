// The user area's process-wide state: the window and class tables, the per-thread queues and
// the hooks, all under one lock (UserLock). Lock order: WaitLock() before UserLock() (a wait's
// wake check reads the queues); code holding UserLock() never waits and never calls a window
// procedure or a hook.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/user.h"

namespace tw::user {

std::mutex& UserLock();

struct WindowClass {
  std::u16string name;  // as registered
  ATOM atom = 0;
  WNDCLASSEXW info{};
  std::u16string menuName;
  std::vector<BYTE> extra;
  bool system = false;
};

struct Subclass {
  SUBCLASSPROC proc;
  UINT_PTR id;
  DWORD_PTR ref;
};

struct Window {
  HWND hwnd = nullptr;
  DWORD thread = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // null: a top-level window; HWND_MESSAGE: message-only
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, top first
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates (screen for top-level windows)
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  std::map<std::u16string, HANDLE> props;  // upper-cased names: atoms compare without case
  std::vector<Subclass> subclasses;        // most recent first
  WNDPROC procBeforeSubclass = nullptr;
  int destroying = 0;  // 1 while WM_DESTROY runs, 2 once gone
  bool needsPaint = false;
  bool minimized = false;
  bool maximized = false;
  RECT normalRect{};
  // Dialogs and controls.
  INT_PTR dlgResult = 0;
  bool dlgEnded = false;
  LONG_PTR dlgMsgResult = 0;
  DLGPROC dlgProc = nullptr;
  LONG_PTR dlgUser = 0;
  int check = 0;
  std::vector<std::pair<std::u16string, LPARAM>> items;
  int curSel = -1;
};

struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD sender;
  bool notify = false;
  bool done = false;
  bool failed = false;
  bool replied = false;
  LRESULT result = 0;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  std::uint64_t due;
};

struct Queue {
  DWORD thread = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<std::shared_ptr<SentMessage>> handling;  // sends being handled, innermost last
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  std::uint64_t lastPump = 0;
  int waiting = 0;  // inside a message wait: idle, not hung
  LONG messageTime = 0;
  DWORD messagePos = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  DWORD attachedTo = 0;
};

struct Hook {
  HHOOK handle;
  int id;
  HOOKPROC proc;
  DWORD thread;
};

struct State {
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevel;     // z-order, top first
  std::vector<HWND> messageOnly;  // creation order
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  std::vector<Hook> hooks;  // most recent first
  std::uintptr_t nextHook = 0x10;
  std::map<std::u16string, UINT> registeredMessages;
  UINT nextRegistered = 0xC000;
  UINT_PTR nextThreadTimer = 0x7FFF;
  HWND foreground = nullptr;
  std::uint64_t generation = 1;
};

State& S();  // with UserLock() held

std::shared_ptr<Window> FindWindowLocked(HWND hwnd);
std::shared_ptr<Window> LookupWindow(HWND hwnd);  // takes the lock; sets 1400 when missing
std::shared_ptr<Queue> CurrentQueue();            // creates the calling thread's queue
std::shared_ptr<Queue> QueueOfLocked(DWORD thread);
std::uint64_t NowMillis();
std::u16string UpperName(LPCWSTR name);

// Calls a procedure guarded: no exception leaves a window procedure.
LRESULT CallProcGuarded(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the calling thread's hooks of a kind, most recent first; the first one starts the chain.
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam, bool* any);
// The modal loop of message boxes and dialogs: pumps until the box ends.
void RunModalLoop(HWND box);
void RegisterSystemClasses();
// Releases every key and puts the pointer back at the origin (with the platform state).
void ResetInputState();
LRESULT DialogBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace tw::user
