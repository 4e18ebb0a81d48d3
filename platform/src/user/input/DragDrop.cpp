// OLE drag and drop: the drop targets registered per window, and the modal loop of DoDragDrop.
// The loop runs on the caller's thread with the mouse captured by a hidden tracker window of
// its own; each mouse and key message asks the source whether to go on (QueryContinueDrag) and
// moves the drag to the target under the pointer (DragEnter, DragOver, DragLeave), whose answer
// the source shows (GiveFeedback); every other message is dispatched as usual.
#include <mutex>
#include <utility>

#include "platform/gdi/icon.h"
#include "platform/shell/dragdrop.h"
#include "platform/user.h"
#include "kernel/EntryHooks.h"
#include "user/controls/ControlState.h"
#include "user/input/DropTargets.h"

namespace {

// A window's registration, kept with the window: it ends with the window even when nobody
// revoked it, so that the target's reference does not outlive the handle it was given for.
// Changed and read under UserLock(); the target is called and released outside it.
struct DropRegistration {
  tw::ComRef<IDropTarget> target;
  DWORD thread = 0;  // the thread that registered it, whose window it is
};
using Registrations = tw::user::ControlState<DropRegistration>;

}  // namespace

namespace tw::com {

ComRef<IDropTarget> RegisteredDropTarget(HWND hwnd, DWORD thread) {
  auto registration = Registrations::Of(hwnd);
  if (!registration) return nullptr;
  std::lock_guard<std::mutex> guard(tw::user::UserLock());
  if (!registration->target || (thread && registration->thread != thread)) return nullptr;
  registration->target->AddRef();
  return ComRef<IDropTarget>::Adopt(registration->target.Get());
}

ComRef<IDropTarget> DropTargetAt(POINT screen, DWORD thread, HWND* window) {
  *window = nullptr;
  const HWND desktop = GetDesktopWindow();
  for (HWND h = WindowFromPoint(screen); h && h != desktop; h = GetAncestor(h, GA_PARENT)) {
    if (auto target = RegisteredDropTarget(h, thread)) {
      *window = h;
      return target;
    }
    // A window that accepts dropped files without a target of its own gets them as a message.
    if ((GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) &&
        (!thread || GetWindowThreadProcessId(h, nullptr) == thread)) {
      *window = h;
      return AcceptedFilesTarget(h);
    }
  }
  return nullptr;
}

bool HasDropTargetWithin(HWND hwnd) {
  auto registered = [](HWND h) {
    auto registration = Registrations::Of(h);
    if (!registration) return false;
    std::lock_guard<std::mutex> guard(tw::user::UserLock());
    return registration->target.Get() != nullptr;
  };
  if (registered(hwnd)) return true;
  bool found = false;
  struct Search {
    decltype(registered)& test;
    bool& found;
  } search{registered, found};
  EnumChildWindows(
      hwnd,
      [](HWND child, LPARAM p) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(p);
        s.found = s.test(child);
        return !s.found;
      },
      reinterpret_cast<LPARAM>(&search));
  return found;
}

}  // namespace tw::com

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  target->AddRef();
  tw::ComRef<IDropTarget> held = tw::ComRef<IDropTarget>::Adopt(target);
  bool already = false;
  const bool found = Registrations::UseLocked(hwnd, [&](DropRegistration& r) {
    already = r.target.Get() != nullptr;
    if (!already) {
      r.target = std::move(held);
      r.thread = GetCurrentThreadId();
    }
  });
  if (!found) return DRAGDROP_E_INVALIDHWND;
  if (already) return DRAGDROP_E_ALREADYREGISTERED;
  tw::user::display::DropTargetRegistered(hwnd);
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  tw::ComRef<IDropTarget> revoked;
  auto registration = Registrations::Of(hwnd);
  if (registration) {
    std::lock_guard<std::mutex> guard(tw::user::UserLock());
    revoked = std::move(registration->target);
  }
  // Released here, outside the lock.
  return revoked ? S_OK : DRAGDROP_E_NOTREGISTERED;
}

namespace {

constexpr const char16_t* kTrackerClass = u"OleDragDropTracker";
constexpr DWORD kMouseKeys = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL;

bool KeyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// The buttons and modifiers as they are now.
DWORD CurrentKeyState() {
  DWORD keys = KeyDown(VK_MENU) ? MK_ALT : 0;
  if (KeyDown(VK_LBUTTON)) keys |= MK_LBUTTON;
  if (KeyDown(VK_RBUTTON)) keys |= MK_RBUTTON;
  if (KeyDown(VK_MBUTTON)) keys |= MK_MBUTTON;
  if (KeyDown(VK_SHIFT)) keys |= MK_SHIFT;
  if (KeyDown(VK_CONTROL)) keys |= MK_CONTROL;
  return keys;
}

// OLE's cursors for an effect: the no-drop cursor when the target takes nothing.
HCURSOR DefaultDragCursor(DWORD effect) {
  return LoadCursorW(nullptr, (effect & (DROPEFFECT_MOVE | DROPEFFECT_COPY | DROPEFFECT_LINK)) ? IDC_ARROW : IDC_NO);
}

// The hidden window that holds the capture while the drag runs; made and destroyed with it.
class TrackerWindow {
 public:
  TrackerWindow() {
    WNDCLASSEXW wc{};
    if (!GetClassInfoExW(nullptr, kTrackerClass, &wc)) {
      wc = WNDCLASSEXW{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = kTrackerClass;
      RegisterClassExW(&wc);
    }
    hwnd_ = CreateWindowExW(0, kTrackerClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  ~TrackerWindow() {
    if (hwnd_ && GetCapture() == hwnd_) ReleaseCapture();
    if (hwnd_) DestroyWindow(hwnd_);
  }
  TrackerWindow(const TrackerWindow&) = delete;
  TrackerWindow& operator=(const TrackerWindow&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

// One drag, on the thread that runs DoDragDrop.
class DragTracker {
 public:
  DragTracker(IDataObject* data, IDropSource* source, DWORD okEffects)
      : data_(data), source_(source), ok_(okEffects), thread_(GetCurrentThreadId()) {}

  HRESULT Run(DWORD* effect) {
    if (!tracker_.hwnd()) return E_OUTOFMEMORY;
    const HCURSOR before = GetCursor();
    SetCapture(tracker_.hwnd());
    POINT start{};
    GetCursorPos(&start);
    Track(start, CurrentKeyState());
    HRESULT result = Loop();
    *effect = End(result);
    if (result == DRAGDROP_S_DROP && dropFailure_ != S_OK) result = dropFailure_;
    SetCursor(before);
    return result;
  }

 private:
  // Until the source ends the drag; its answer.
  HRESULT Loop() {
    for (;;) {
      // Another window taking the capture ends the drag as Escape would.
      if (GetCapture() != tracker_.hwnd()) return DRAGDROP_S_CANCEL;
      MSG m{};
      if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        // With nothing queued, the state as it is now: a button released where no message of
        // ours saw it still ends the drag instead of leaving the loop waiting.
        const HRESULT answer = source_->QueryContinueDrag(KeyDown(VK_ESCAPE), CurrentKeyState());
        if (answer != S_OK) return answer;
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got < 0) return DRAGDROP_S_CANCEL;
        if (got == 0) m.message = WM_QUIT;
      }
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));  // the caller's loop must see it
        return DRAGDROP_S_CANCEL;
      }
      const bool mouse = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST;
      const bool key = m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST;
      if (!mouse && !key) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
        continue;
      }
      // A mouse message carries the buttons as they were when it was made.
      const DWORD keys = mouse ? (DWORD(m.wParam) & kMouseKeys) | (KeyDown(VK_MENU) ? MK_ALT : 0) : CurrentKeyState();
      const bool escape = (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam == VK_ESCAPE;
      POINT at = m.pt;
      if (key) GetCursorPos(&at);
      const HRESULT answer = source_->QueryContinueDrag(escape, keys);
      if (answer != S_OK || m.message != WM_MOUSEMOVE) {
        // The drop takes the state of the message that ended the drag.
        keys_ = keys;
        last_ = at;
        if (answer != S_OK) return answer;
      }
      if (m.message == WM_MOUSEMOVE || key) Track(at, keys);
    }
  }

  // Moves the drag to the target under the point and shows its answer.
  void Track(POINT screen, DWORD keys) {
    keys_ = keys;
    last_ = screen;
    HWND window = nullptr;
    tw::ComRef<IDropTarget> target = tw::com::DropTargetAt(screen, thread_, &window);
    const POINTL point{screen.x, screen.y};
    DWORD effect = ok_;
    if (window != window_) {
      if (target_) target_->DragLeave();
      target_ = std::move(target);
      window_ = window;
      if (target_ && FAILED(target_->DragEnter(data_, keys, point, &effect))) effect = DROPEFFECT_NONE;
    } else if (target_) {
      if (FAILED(target_->DragOver(keys, point, &effect))) effect = DROPEFFECT_NONE;
    }
    effect_ = target_ ? (effect & ok_) : DROPEFFECT_NONE;
    if (source_->GiveFeedback(effect_) == DRAGDROP_S_USEDEFAULTCURSORS) SetCursor(DefaultDragCursor(effect_));
  }

  // Ends the drag at the target as the source's answer says; the effect taken.
  DWORD End(HRESULT answer) {
    DWORD effect = DROPEFFECT_NONE;
    if (!target_) return effect;
    if (answer == DRAGDROP_S_DROP && effect_ != DROPEFFECT_NONE) {
      effect = ok_;
      const POINTL point{last_.x, last_.y};
      const HRESULT hr = target_->Drop(data_, keys_, point, &effect);
      if (FAILED(hr)) {
        dropFailure_ = hr;
        effect = DROPEFFECT_NONE;
      }
      effect &= ok_;
    } else {
      target_->DragLeave();
    }
    target_.Reset();
    return effect;
  }

  IDataObject* data_;    // borrowed for the call
  IDropSource* source_;  // borrowed for the call
  const DWORD ok_;
  const DWORD thread_;
  TrackerWindow tracker_;
  tw::ComRef<IDropTarget> target_;  // the target the drag is over, held while it is
  HWND window_ = nullptr;           // whose target that is
  DWORD effect_ = DROPEFFECT_NONE;  // what it answered last, within the allowed effects
  DWORD keys_ = 0;
  POINT last_{};
  HRESULT dropFailure_ = S_OK;
};

}  // namespace

// A module may hook DoDragDrop (platform/kernel/entry_hooks.h); the hook calls this to drag.
HRESULT tw::kernel::DoDragDropUnhooked(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  DragTracker tracker(data, source, okEffects);
  return tracker.Run(effect);
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  using Function = HRESULT(IDataObject*, IDropSource*, DWORD, DWORD*);
  return tw::kernel::Current<Function>(tw::kernel::HookableEntry::kDoDragDrop)(data, source, okEffects, effect);
}
