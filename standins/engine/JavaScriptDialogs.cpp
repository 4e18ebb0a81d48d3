#include "JavaScriptDialogs.h"

#include <thread>

#include "BrowserCommands.h"
#include "platform/gdi.h"
#include "platform/utf16.h"

namespace engine_standin {

DialogBox DialogOf(const std::string& type, const std::string& message, const std::string& url) {
  DialogBox box;
  // The caption names who asks, so a page cannot pass its box off as the browser's own.
  const std::string site = SiteOf(url);
  const std::size_t scheme = site.find("://");
  box.caption = tw::Utf8ToUtf16((scheme == std::string::npos ? site : site.substr(scheme + 3)) + " says");
  box.text = tw::Utf8ToUtf16(message);
  if (type == "alert") {
    box.style = MB_OK;
  } else if (type == "beforeunload") {
    // Chromium no longer hands over the page's own text for this one.
    box.text = u"Leave this page? Changes you made may not be saved.";
    box.style = MB_OKCANCEL | MB_ICONQUESTION;
  } else {
    box.style = MB_OKCANCEL | (type == "confirm" ? MB_ICONQUESTION : 0u);
  }
  return box;
}

namespace {

// The box draws its own text and buttons: the platform's dialog controls keep their state but
// paint nothing on a display.
constexpr int kBoxWidth = 380;
constexpr int kBoxHeight = 150;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kMargin = 16;

struct BoxState {
  DialogBox box;
  int pressed = 0;  // IDOK or IDCANCEL once answered
};

bool HasCancel(const BoxState& state) { return (state.box.style & MB_TYPEMASK) == MB_OKCANCEL; }

// The buttons' rectangles in the client area, OK first.
RECT ButtonRect(const RECT& client, int index, int count) {
  const int right = client.right - kMargin - (count - 1 - index) * (kButtonWidth + 8);
  return {right - kButtonWidth, client.bottom - kMargin - kButtonHeight, right, client.bottom - kMargin};
}

void Paint(HWND window, const BoxState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  RECT text{kMargin, kMargin, client.right - kMargin, client.bottom - kMargin - kButtonHeight - 8};
  DrawTextW(dc, state.box.text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
  const int count = HasCancel(state) ? 2 : 1;
  const char16_t* labels[] = {u"OK", u"Cancel"};
  for (int i = 0; i < count; ++i) {
    RECT button = ButtonRect(client, i, count);
    FillRect(dc, &button, GetSysColorBrush(COLOR_WINDOW));
    // The default button has the stronger frame: Enter presses it.
    FrameRect(dc, &button, GetSysColorBrush(i == 0 ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
    DrawTextW(dc, labels[i], -1, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, oldFont);
  EndPaint(window, &paint);
}

LRESULT BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!state) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      Paint(window, *state);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_SPACE) state->pressed = IDOK;
      else if (wParam == VK_ESCAPE) state->pressed = HasCancel(*state) ? IDCANCEL : IDOK;
      return 0;
    case WM_LBUTTONUP: {
      RECT client;
      GetClientRect(window, &client);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int count = HasCancel(*state) ? 2 : 1;
      for (int i = 0; i < count; ++i) {
        const RECT button = ButtonRect(client, i, count);
        if (PtInRect(&button, at)) state->pressed = i == 0 ? IDOK : IDCANCEL;
      }
      return 0;
    }
    case WM_CLOSE:
      state->pressed = HasCancel(*state) ? IDCANCEL : IDOK;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int RunDialogBox(HWND owner, const DialogBox& box) {
  static const ATOM registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BoxProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogBoxClass;
    return RegisterClassExW(&wc);
  }();
  if (!registered) return 0;
  BoxState state{box};
  // Centred over the page that asks.
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner) GetWindowRect(owner, &over);
  RECT frame{0, 0, kBoxWidth, kBoxHeight};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogBoxClass, box.caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                (over.left + over.right - width) / 2, (over.top + over.bottom - height) / 2, width, height,
                                owner, nullptr, nullptr, nullptr);
  if (!window) return 0;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  // The page cannot be used while its box asks.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);
  MSG message;
  while (!state.pressed && IsWindow(window) && GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
  return state.pressed;
}

bool DialogAccepted(int pressed) { return pressed == IDOK || pressed == IDYES; }

JavaScriptDialogs::JavaScriptDialogs(Poster post) : sink_(std::make_shared<Sink>()) { sink_->post = std::move(post); }

JavaScriptDialogs::~JavaScriptDialogs() {
  std::lock_guard lock(sink_->lock);
  sink_->post = nullptr;
}

void JavaScriptDialogs::Show(HWND owner, const DialogBox& box, std::function<void(bool accepted)> answered) {
  std::thread([sink = sink_, owner, box, answered = std::move(answered)] {
    const bool accepted = DialogAccepted(RunDialogBox(owner && IsWindow(owner) ? owner : nullptr, box));
    std::lock_guard lock(sink->lock);
    if (sink->post) sink->post([answered, accepted] { answered(accepted); });
  }).detach();
}

}  // namespace engine_standin
