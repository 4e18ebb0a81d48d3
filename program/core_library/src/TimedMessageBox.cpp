#include "core_library/TimedMessageBox.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/kernel/system.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/time.h"
#include "platform/utf16.h"

// What the watcher works on. Shared with the watcher thread, so that a watcher that outlives
// StopWatch's wait touches nothing that is gone.
struct TimedMessageBox::Watch {
  HWND owner = nullptr;
  DWORD ownerThread = 0;
  int seconds = 0;
  int buttonId = 0;
  std::atomic<int> pressed{-1};
  std::atomic<bool> stop{false};  // StopWatch's request, for a watcher that misses WM_QUIT
};

namespace {

struct CaptionHook {
  std::mutex lock;  // guards hook
  TimedMessageBoxCaptionHook hook;
};
CaptionHook& TheCaptionHook() {
  static CaptionHook* hook = new CaptionHook;
  return *hook;
}

void SetButtonCaption(HWND button, const std::u16string& caption) {
  if (GetWindowTextString(button) == caption) return;
  SetWindowTextW(button, caption.c_str());
  TimedMessageBoxCaptionHook hook;
  {
    std::lock_guard<std::mutex> guard(TheCaptionHook().lock);
    hook = TheCaptionHook().hook;
  }
  if (hook) hook(button, caption);
}

// Dispatches one waiting message; false at WM_QUIT or when reading fails.
bool PumpOne() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
  if (msg.message == WM_QUIT) return false;
  DispatchMessageW(&msg);
  return true;
}

bool FocusIsElsewhereInBox(HWND box, HWND button) {
  const HWND focus = GetFocus();
  if (!focus || focus == button) return false;
  return focus == box || IsChild(box, focus);
}

DWORD WatcherMain(LPVOID parameter) {
  std::shared_ptr<TimedMessageBox::Watch>* held = static_cast<std::shared_ptr<TimedMessageBox::Watch>*>(parameter);
  std::shared_ptr<TimedMessageBox::Watch> watch = std::move(*held);
  delete held;
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT

  HWND box = nullptr, button = nullptr;
  for (;;) {
    box = GetWindow(watch->owner, GW_ENABLEDPOPUP);
    button = box ? GetDlgItem(box, watch->buttonId) : nullptr;
    if (button) break;
    if (watch->stop) return 0;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
      DispatchMessageW(&msg);
    } else {
      Sleep(50);
    }
  }
  const std::u16string caption = GetWindowTextString(button);
  AttachThreadInput(GetCurrentThreadId(), watch->ownerThread, TRUE);
  const std::uint64_t deadline = GetTickCount64() + std::uint64_t(watch->seconds) * 1000;
  for (;;) {
    if (watch->stop || !IsWindow(box) || !IsWindowVisible(box)) break;
    if (FocusIsElsewhereInBox(box, button)) {
      // The user is working with the box: the countdown ends.
      SetButtonCaption(button, caption);
      break;
    }
    const std::uint64_t now = GetTickCount64();
    if (now >= deadline) {
      SetButtonCaption(button, caption);
      PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(watch->buttonId), 0);
      watch->pressed = watch->buttonId;
      break;
    }
    SetButtonCaption(button, tw::WideFormat(u"%s(%d)", caption.c_str(), static_cast<int>((deadline - now) / 1000)));
    if (!PumpOne()) break;
    Sleep(10);
  }
  AttachThreadInput(GetCurrentThreadId(), watch->ownerThread, FALSE);
  return 0;
}

}  // namespace

void SetTimedMessageBoxCaptionHookForTesting(TimedMessageBoxCaptionHook hook) {
  std::lock_guard<std::mutex> guard(TheCaptionHook().lock);
  TheCaptionHook().hook = std::move(hook);
}

int TimedMessageBox::DefaultButtonId(UINT style) {
  static const std::vector<int> kButtons[] = {{2}, {1, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7}, {4, 2}, {2, 10, 11}};
  const UINT set = style & MB_TYPEMASK;
  if (set >= std::size(kButtons)) return 0;
  const std::size_t index = (style & MB_DEFMASK) >> 8;
  return index < kButtons[set].size() ? kButtons[set][index] : 0;
}

int TimedMessageBox::Show(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, int seconds) {
  StopWatch();
  auto watch = std::make_shared<Watch>();
  watch->owner = owner;
  watch->seconds = seconds;
  watch->buttonId = DefaultButtonId(style);
  watch->ownerThread = GetCurrentThreadId();
  if (!watch->buttonId) return -1;
  auto* handed = new std::shared_ptr<Watch>(watch);
  thread_ = CreateThread(nullptr, 0, &WatcherMain, handed, 0, &threadId_);
  if (!thread_) {
    delete handed;
    return -1;
  }
  watch_ = watch;
  result_ = ShowMessageBoxIndirect(owner, text, caption, style);
  if (result_ == 0) result_ = MessageBoxW(owner, text, caption, style);
  return result_;
}

void TimedMessageBox::StopWatch() {
  if (!thread_) return;
  if (watch_) watch_->stop = true;
  PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  // A watcher that does not end in time is left to finish on its own: it holds its own share
  // of the watch and touches nothing else of this object.
  WaitForSingleObject(thread_, 900);
  CloseHandle(thread_);
  thread_ = nullptr;
  threadId_ = 0;
  watch_.reset();
  result_ = -1;
}

int ShowTimedMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, int seconds) {
  TimedMessageBox box;
  const int result = box.Show(owner, text, caption, style, seconds);
  box.StopWatch();
  return result;
}

int ShowMessageBoxIndirect(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
  MSGBOXPARAMSW params{};
  params.cbSize = sizeof(params);
  params.hwndOwner = owner;
  params.lpszText = text;
  params.lpszCaption = caption;
  params.dwStyle = style;
  UINT icon = 0;
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR: icon = 32513; break;
    case MB_ICONQUESTION: icon = 32514; break;
    case MB_ICONWARNING: icon = 32515; break;
    case MB_ICONINFORMATION: icon = 32516; break;
    default: break;
  }
  params.dwStyle &= ~MB_ICONMASK;
  if (icon) {
    params.dwStyle |= MB_USERICON;
    params.lpszIcon = MAKEINTRESOURCEW(icon);
  }
  LANGID language = GetUserDefaultUILanguage();
  if (language == 1024) language = GetSystemDefaultUILanguage();
  if (language == 0 || language == 2048) {
    language = GetUserDefaultLangID();
    if (language == 0 || language == 1024) language = GetSystemDefaultLangID();
  }
  params.dwLanguageId = language;
  return MessageBoxIndirectW(&params);
}

std::u16string GetWindowTextString(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

void SetWindowTextString(HWND window, const std::u16string& text) {
  if (GetWindowTextString(window) != text) SetWindowTextW(window, text.c_str());
}
