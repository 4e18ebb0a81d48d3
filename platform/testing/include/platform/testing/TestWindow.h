// A window for tests, of one window class the toolkit registers: its messages go to a handler
// function (DefWindowProcW when none is given) and are recorded for the test to read. A test
// keeps the state its handler needs in the handler's captures, not in globals. The window
// belongs to the thread that constructs the object, which must also destroy it; the record may
// be read from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/user.h"

namespace tw::testing {

struct RecordedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct TestWindowOptions {
  DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  DWORD exStyle = 0;
  int x = 0;
  int y = 0;
  int width = 300;
  int height = 200;
  HWND parent = nullptr;  // HWND_MESSAGE for a message-only window
  const char16_t* text = u"";
  UINT_PTR id = 0;  // the child id (the menu argument of CreateWindowExW)
  // A class name of the test's own, for tests of what looks windows up by class; the class is
  // the toolkit's, under that name.
  const char16_t* className = nullptr;
};

class TestWindow {
 public:
  using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

  // The window class all test windows share; registered on first use in each platform root.
  static constexpr const char16_t* kClassName = u"TarnwickTestWindow";

  explicit TestWindow(TestWindowOptions options = {}) : TestWindow(Handler(), options) {}
  explicit TestWindow(Handler handler, TestWindowOptions options = {});
  ~TestWindow();  // destroys the window if it is still there
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  operator HWND() const { return hwnd_; }

  // Every message the window received, in order, whatever the handler did with it.
  std::vector<RecordedMessage> messages() const;
  // The received messages with this number.
  std::vector<RecordedMessage> messages(UINT message) const;
  std::size_t Count(UINT message) const;
  void ClearMessages();

 private:
  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  Handler handler_;
  HWND hwnd_ = nullptr;
  mutable std::mutex lock_;  // guards messages_
  std::vector<RecordedMessage> messages_;
};

}  // namespace tw::testing
