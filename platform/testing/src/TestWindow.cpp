/*
 * Makes real windows that record the messages they get and pass them to a test's handler or to
 * DefWindowProcW. Procedure finds the object through a map shared by all threads, or through
 * t_creating while the window is still being made, and hands the message to Handle.
 */
#include "platform/testing/TestWindow.h"

#include <unordered_map>

namespace tw::testing {
namespace {

// The live test windows by handle. Handles are not reused within a root, and a window leaves
// the map at WM_NCDESTROY, before its handle is released.
struct Windows {
  std::mutex lock;
  std::unordered_map<HWND, TestWindow*> byHandle;
};
// Never freed, so windows that end during static destruction still find the map and its lock.
Windows& LiveWindows() {
  static Windows* windows = new Windows;
  return *windows;
}

// The object whose CreateWindowExW runs on this thread: it takes the messages that come before
// CreateWindowExW answers the handle.
thread_local TestWindow* t_creating = nullptr;

}  // namespace

TestWindow::TestWindow(Handler handler, TestWindowOptions options) : handler_(std::move(handler)) {
  const char16_t* className = options.className ? options.className : kClassName;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &TestWindow::Procedure;
  windowClass.lpszClassName = className;
  RegisterClassExW(&windowClass);  // already there after the first window of this root
  // The earlier value is put back afterwards, because a handler may create another TestWindow
  // while its own window is being created.
  TestWindow* outer = t_creating;
  t_creating = this;
  hwnd_ = CreateWindowExW(options.exStyle, className, options.text, options.style, options.x, options.y, options.width,
                          options.height, options.parent, reinterpret_cast<HMENU>(options.id), nullptr, nullptr);
  t_creating = outer;
}

TestWindow::~TestWindow() {
  // Destroyed while the map entry still exists, so the last messages are recorded and reach the
  // handler. The test may have destroyed the window already.
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  Windows& windows = LiveWindows();
  std::lock_guard<std::mutex> guard(windows.lock);
  for (auto it = windows.byHandle.begin(); it != windows.byHandle.end();) {
    // Searched by object, so no entry can lead to a dead object even if WM_NCDESTROY never came.
    if (it->second == this)
      it = windows.byHandle.erase(it);
    else
      ++it;
  }
}

LRESULT TestWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TestWindow* self = nullptr;
  {
    Windows& windows = LiveWindows();
    std::lock_guard<std::mutex> guard(windows.lock);
    auto it = windows.byHandle.find(window);
    if (it != windows.byHandle.end()) {
      self = it->second;
    } else if (t_creating) {
      self = t_creating;
      // The first message of a new window ties its handle to the object; later ones are found in
      // the map.
      windows.byHandle[window] = self;
    }
    // Only the entry goes here: self is already read, so WM_NCDESTROY itself is still handled
    // below.
    if (self && message == WM_NCDESTROY) windows.byHandle.erase(window);
  }
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(window, message, wParam, lParam);
}

LRESULT TestWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    messages_.push_back({window, message, wParam, lParam});
  }
  // Called without the lock, since the handler may send the window further messages or read the
  // record.
  return handler_ ? handler_(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

std::vector<RecordedMessage> TestWindow::messages() const {
  std::lock_guard<std::mutex> guard(lock_);
  return messages_;
}

std::vector<RecordedMessage> TestWindow::messages(UINT message) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<RecordedMessage> matching;
  for (const RecordedMessage& m : messages_)
    if (m.message == message) matching.push_back(m);
  return matching;
}

std::size_t TestWindow::Count(UINT message) const { return messages(message).size(); }

void TestWindow::ClearMessages() {
  std::lock_guard<std::mutex> guard(lock_);
  messages_.clear();
}

}  // namespace tw::testing
