/*
 * Places a foreign window for the widget tree by collecting changes and applying them together.
 * The setters for show state, parent, rectangle, kind, topmost and drop shadow go through
 * RecordChange, which fills the pending fields; EndUpdate turns these into style, parent and
 * position calls on the handle and then empties them. The size limits kept here bound the
 * rectangle at that moment. Focus, glass margins, full screen and maximizing skip this path and
 * act on the window at once, while Close goes through the task service.
 */
#include "HostedWindow.h"

#include <algorithm>

#include "core_library/FunctionTask.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzWindow.h"
#include "platform/gdi.h"

namespace {

constexpr DWORD kClassDropShadow = 0x00020000;  // CS_DROPSHADOW
// What the flags in EndUpdate come to when no kind, new parent or rectangle is pending;
// SetWindowPos is then skipped.
constexpr UINT kNothingToDo = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE;

ComPtr<YzIHandle> WindowHandleObject(HWND window) {
  return ComPtr<YzIHandle>::Adopt(static_cast<YzIHandle*>(YziHandle::CreateWindow(window)));
}

}  // namespace

STDMETHODIMP HostedWidgetElement::BuildElement(YzIXmlElement* element, INT) {
  return element ? E_NOTIMPL : E_INVALIDARG;
}

STDMETHODIMP HostedWidgetElement::GetElement(YzIXmlDocument** document) {
  if (!document) return E_POINTER;
  auto xml = ServiceByName<YzIXmlService>("XmlService");
  if (!xml) return E_FAIL;
  return xml->CreateDocument(u"", document);
}

STDMETHODIMP HostedWidgetElement::ReservedLookup(IUnknown* input, IUnknown** output) {
  if (!input) return E_INVALIDARG;
  if (!output) return E_POINTER;
  return E_NOTIMPL;
}

// An empty updateName_ means that no update is open. The setter then opens one, records and closes
// it, so a valid window is changed before the setter returns; inside an open update the change
// waits for the owner's EndUpdate. The result of EndUpdate is not passed on, so S_OK says that the
// change was recorded, not that a window took it.
template <class Record>
HRESULT HostedWindow::RecordChange(Record record) {
  const bool own = updateName_.empty();
  if (own) BeginUpdate(OwnUpdateName());
  record();
  if (own) EndUpdate(OwnUpdateName());
  return S_OK;
}

// Asks whether a value is there, not what it is: a pending SW_HIDE is 0 and still counts as a
// change.
bool HostedWindow::HasPendingChange() const {
  return pendingShow_ || pendingParent_ || pendingRect_ || pendingKind_ || pendingTopmost_ || pendingDropShadow_;
}

void HostedWindow::ClearPending() {
  pendingShow_.reset();
  pendingParent_.Reset();
  pendingRect_.reset();
  pendingKind_.reset();
  pendingTopmost_.reset();
  pendingDropShadow_.reset();
  // Clearing the name is what closes the update, so every way out of an accepted EndUpdate must
  // come through here; otherwise the next BeginUpdate gives E_FAIL.
  updateName_.clear();
}

// For a popup the system call gives the owner, so edges may be measured against an owner as well
// as a parent.
HWND HostedWindow::ParentWindow() const {
  const HWND parent = ::GetParent(window_);
  return IsWindow(parent) ? parent : nullptr;
}

STDMETHODIMP HostedWindow::GetHandle(YzIHandle** handle) {
  if (!handle) return E_POINTER;
  *handle = WindowHandleObject(window_).Detach();
  return *handle ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP HostedWindow::IsVisible(bool* visible) {
  if (!visible) return E_POINTER;
  if (!IsWindow(window_)) {
    *visible = false;
    return S_FALSE;
  }
  *visible = IsWindowVisible(window_) != FALSE;
  return S_OK;
}

STDMETHODIMP HostedWindow::SetVisible(bool visible) { return SetShowCommand(visible ? SW_SHOW : SW_HIDE); }

STDMETHODIMP HostedWindow::GetShowCommand(INT* command) {
  if (!command) return E_POINTER;
  WINDOWPLACEMENT placement{sizeof(placement)};
  if (!IsWindow(window_) || !GetWindowPlacement(window_, &placement)) return E_FAIL;
  *command = INT(placement.showCmd);
  return S_OK;
}

STDMETHODIMP HostedWindow::SetShowCommand(INT command) {
  return RecordChange([&] { pendingShow_ = command; });
}

STDMETHODIMP HostedWindow::GetParent(YzIHandle** parent) {
  if (!parent) return E_POINTER;
  if (!IsWindow(window_)) return E_FAIL;
  *parent = WindowHandleObject(::GetParent(window_)).Detach();
  return *parent ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP HostedWindow::SetParent(YzIHandle* parent) {
  if (!parent) return E_INVALIDARG;
  return RecordChange([&] { pendingParent_ = ComPtr<YzIHandle>(parent); });
}

STDMETHODIMP HostedWindow::SetFocus() {
  ::SetFocus(window_);
  return S_OK;
}

// Starts from the screen rectangle, which any other mode returns unchanged. For the parent's
// edges, each side is the distance to the same side of the parent: a window at 110,120,490,390 in
// a parent at 100,100,500,400 gives 10,20,-10,-10. Both parent modes fail without a parent.
STDMETHODIMP HostedWindow::GetRect(RECT* rect, INT mode) {
  if (!rect) return E_POINTER;
  if (!IsWindow(window_)) return E_FAIL;
  GetWindowRect(window_, rect);
  if (mode == YzWindow::kRectParentEdges) {
    const HWND parent = ParentWindow();
    RECT outer{};
    if (!parent || !GetWindowRect(parent, &outer)) return E_FAIL;
    *rect = RECT{rect->left - outer.left, rect->top - outer.top, rect->right - outer.right,
                 rect->bottom - outer.bottom};
  } else if (mode == YzWindow::kRectParentClient) {
    const HWND parent = ParentWindow();
    if (!parent) return E_FAIL;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    ScreenToClient(parent, &corners[0]);
    ScreenToClient(parent, &corners[1]);
    *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return S_OK;
}

STDMETHODIMP HostedWindow::SetRect(const RECT* rect, INT mode) {
  if (!rect) return E_INVALIDARG;
  if (mode == YzWindow::kRectScreen || mode == YzWindow::kRectParentClient)
    return RecordChange([&] { pendingRect_ = *rect; });
  if (mode != YzWindow::kRectParentEdges) return S_OK;
  const HWND parent = ParentWindow();
  RECT outer{};
  if (!parent || !GetWindowRect(parent, &outer)) return E_FAIL;
  // Undoes GetRect's edge distances, then converts to client coordinates: 10,20,-10,-10 in a
  // parent at 100,100,500,400 is 110,120,490,390 on the screen. The present parent is used, not
  // one still pending.
  POINT topLeft{rect->left + outer.left, rect->top + outer.top};
  POINT bottomRight{rect->right + outer.right, rect->bottom + outer.bottom};
  if (ScreenToClient(parent, &topLeft)) ScreenToClient(parent, &bottomRight);
  const RECT placed{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  return RecordChange([&] { pendingRect_ = placed; });
}

STDMETHODIMP HostedWindow::GetClientScreenRect(RECT* rect) {
  if (!rect) return E_POINTER;
  GetClientRect(window_, rect);
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ClientToScreen(window_, &corners[0]);
  ClientToScreen(window_, &corners[1]);
  *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return S_OK;
}

STDMETHODIMP HostedWindow::SetGlassMargins(const RECT* margins) {
  if (!margins) return E_INVALIDARG;
  BOOL composition = FALSE;
  if (!IsThemeActive() || FAILED(DwmIsCompositionEnabledDynamic(&composition)) || !composition) return S_OK;
  // Margins are remembered only after they were passed on, so a call made while composition was
  // off does not stop the same margins from being applied later.
  if (margins->left == glassMargins_.left && margins->right == glassMargins_.right &&
      margins->top == glassMargins_.top && margins->bottom == glassMargins_.bottom)
    return S_OK;
  const MARGINS extended{int(margins->left), int(margins->right), int(margins->top), int(margins->bottom)};
  DwmExtendFrameIntoClientAreaDynamic(window_, &extended);
  glassMargins_ = *margins;
  return S_OK;
}

STDMETHODIMP HostedWindow::GetMinSize(SIZE* size) {
  if (!size) return E_POINTER;
  *size = minSize_;
  return S_OK;
}

STDMETHODIMP HostedWindow::SetMinSize(SIZE size) {
  minSize_ = size;
  return S_OK;
}

STDMETHODIMP HostedWindow::GetMaxSize(SIZE* size) {
  if (!size) return E_POINTER;
  *size = maxSize_;
  return S_OK;
}

STDMETHODIMP HostedWindow::SetMaxSize(SIZE size) {
  maxSize_ = size;
  // The stored size is clamped again so that a lowered maximum holds at once.
  return SetSize(size_);
}

STDMETHODIMP HostedWindow::GetSize(SIZE* size) {
  if (!size) return E_POINTER;
  *size = size_;
  return SetSize(size_);
}

// Changes the stored size, which CalcPopupRect uses; the window itself is resized through SetRect.
// The maximum is applied last and wins: with minimum 200 and maximum 150, a width of 50 becomes
// 200 and then 150.
STDMETHODIMP HostedWindow::SetSize(SIZE size) {
  size_.cx = std::min(std::max(size.cx, minSize_.cx), maxSize_.cx);
  size_.cy = std::min(std::max(size.cy, minSize_.cy), maxSize_.cy);
  return S_OK;
}

STDMETHODIMP HostedWindow::CalcPopupRect(const RECT* anchor, float anchorX, float anchorY, float popupX,
                                          float popupY, bool adjust, RECT* out) {
  // The placement rules are the core window object's; a windowless one of this size applies them.
  tw::ComRef<YzWindow> placer = YzWindow::Make();
  placer->SetMaxSize(maxSize_);
  placer->SetMinSize(minSize_);
  placer->SetSize(size_);
  return placer->CalcPopupRect(anchor, anchorX, anchorY, popupX, popupY, adjust, out);
}

STDMETHODIMP HostedWindow::GetWindowKind(INT* kind) { return kind ? E_FAIL : E_POINTER; }

STDMETHODIMP HostedWindow::SetWindowKind(INT kind) {
  RecordChange([&] { pendingKind_ = kind; });
  return E_FAIL;
}

STDMETHODIMP HostedWindow::SetTopmostNoActivate() {
  return RecordChange([&] { pendingTopmost_ = true; });
}

STDMETHODIMP HostedWindow::EnableDropShadow() {
  RecordChange([&] { pendingDropShadow_ = true; });
  return E_NOTIMPL;
}

STDMETHODIMP HostedWindow::GetUserValue(INT* value) {
  if (!value) return E_POINTER;
  *value = userValue_;
  return S_OK;
}

STDMETHODIMP HostedWindow::SetUserValue(INT value) {
  userValue_ = value;
  return S_OK;
}

STDMETHODIMP HostedWindow::BeginUpdate(LPCWSTR name) {
  if (!name) return E_INVALIDARG;
  if (!updateName_.empty()) return E_FAIL;
  updateName_ = name;
  return S_OK;
}

// A wrong name leaves the update open with its changes. With nothing pending or no valid window,
// the update closes and its changes are dropped.
STDMETHODIMP HostedWindow::EndUpdate(LPCWSTR name) {
  if (!name || updateName_ != name) return E_INVALIDARG;
  if (!HasPendingChange() || !IsWindow(window_)) {
    ClearPending();
    return S_OK;
  }
  const HWND currentParent = ::GetParent(window_);
  HWND parent = currentParent;
  const DWORD currentStyle = DWORD(GetWindowLongW(window_, GWL_STYLE));
  DWORD style = currentStyle;
  UINT flags = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
  // An unknown kind keeps the style of the last known one, at first 0xCF0000. SWP_FRAMECHANGED
  // makes the system work out the frame again, and redrawing is allowed.
  if (pendingKind_) {
    if (*pendingKind_ == YzWindow::kKindFramed) windowStyle_ = 0xCF0000;
    else if (*pendingKind_ == YzWindow::kKindBorderedPopup) windowStyle_ = 0x80880000;
    else if (*pendingKind_ == YzWindow::kKindPopup) windowStyle_ = 0x80000000;
    style = windowStyle_ | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
  }
  if (pendingParent_) {
    HANDLE value = nullptr;
    parent = SUCCEEDED(pendingParent_->GetValue(&value)) ? static_cast<HWND>(value) : nullptr;
    if (parent && parent != currentParent) {
      style = 0x46000000;
      flags = (flags & ~UINT(SWP_NOREDRAW)) | SWP_FRAMECHANGED;
    }
  }
  if (pendingRect_) flags &= ~UINT(SWP_NOREDRAW);
  else flags |= SWP_NOSIZE | SWP_NOMOVE;
  if (parent != currentParent) {
    ::SetParent(window_, parent);
  } else if (style != currentStyle) {
    SetWindowLongW(window_, GWL_STYLE, LONG(style));
  }
  // Without a pending rectangle, SWP_NOSIZE and SWP_NOMOVE make the system ignore this zero one,
  // even after the limits have grown it to the minimum size.
  RECT rect = pendingRect_.value_or(RECT{});
  // Left and top stay put and the far edges give way; the minimum comes last and wins. With limits
  // 100 and 300, a width from 50 to 400 is cut to end at 350, and one from 50 to 80 grows to end
  // at 150.
  if (rect.right - rect.left > maxSize_.cx) rect.right = rect.left + maxSize_.cx;
  if (rect.right - rect.left < minSize_.cx) rect.right = rect.left + minSize_.cx;
  if (rect.bottom - rect.top > maxSize_.cy) rect.bottom = rect.top + maxSize_.cy;
  if (rect.bottom - rect.top < minSize_.cy) rect.bottom = rect.top + minSize_.cy;
  // The shadow bit belongs to the window class, so other windows of that class share it.
  if (pendingDropShadow_.value_or(false))
    SetClassLongPtrW(window_, GCL_STYLE, LONG_PTR(GetClassLongPtrW(window_, GCL_STYLE) | kClassDropShadow));
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (pendingTopmost_.value_or(false)) {
    noActivate_ = true;
    SetWindowLongW(window_, GWL_EXSTYLE, WS_EX_NOACTIVATE);
    const UINT topmostFlags = (flags & ~UINT(SWP_NOZORDER)) | SWP_NOACTIVATE | (pendingShow_ ? SWP_SHOWWINDOW : 0);
    SetWindowPos(window_, HWND_TOPMOST, rect.left, rect.top, width, height, topmostFlags);
    // A null insert-after handle is HWND_TOP: with SWP_NOZORDER left out, this raises the window
    // without moving, sizing or activating it.
    SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  } else {
    if (flags != kNothingToDo)
      SetWindowPos(window_, nullptr, rect.left, rect.top, width, height, flags | SWP_NOACTIVATE);
    // Comes after the placement, so a hidden window does not first appear at its old position.
    if (pendingShow_) ShowWindow(window_, *pendingShow_);
  }
  ClearPending();
  return S_OK;
}

STDMETHODIMP HostedWindow::HoldActiveFrame(bool) { return E_NOTIMPL; }

STDMETHODIMP HostedWindow::Close() {
  if (!IsWindow(window_)) return S_FALSE;
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return S_OK;
  // The task captures the handle, not this object, which may be gone when it runs; the window may
  // be gone too, hence the second check.
  const HWND window = window_;
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([window] {
    if (IsWindow(window)) SendNotifyMessageW(window, WM_CLOSE, 0, 0);
  }));
  if (task) tasks->PostTask(task.Get(), u"V2DummyWidget.Close", 0);
  return S_OK;
}

STDMETHODIMP HostedWindow::SetFullScreen(bool fullScreen) {
  fullScreen_ = fullScreen;
  const LONG style = GetWindowLongW(window_, GWL_STYLE);
  if (fullScreen) {
    // Taken before the caption goes and the window is resized, as this is the rectangle that
    // leaving full screen returns to.
    GetWindowRect(window_, &savedRect_);
    if (style & WS_CAPTION) SetWindowLongW(window_, GWL_STYLE, style & ~LONG(WS_CAPTION));
    MONITORINFO info{sizeof(info)};
    RECT target{};
    // The monitor's full area includes the taskbar; the fallback, the work area, leaves it out.
    if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info)) target = info.rcMonitor;
    else SystemParametersInfoW(SPI_GETWORKAREA, 0, &target, 0);
    SetWindowPos(window_, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 SWP_NOZORDER);
  } else {
    if (!(style & WS_CAPTION)) SetWindowLongW(window_, GWL_STYLE, style | LONG(WS_CAPTION));
    SetWindowPos(window_, nullptr, savedRect_.left, savedRect_.top, savedRect_.right - savedRect_.left,
                 savedRect_.bottom - savedRect_.top, SWP_NOZORDER);
  }
  return S_OK;
}

STDMETHODIMP HostedWindow::IsFullScreen(bool* fullScreen) {
  if (!fullScreen) return E_POINTER;
  *fullScreen = fullScreen_;
  return S_OK;
}

STDMETHODIMP HostedWindow::SetMaximized(bool maximized) {
  ShowWindow(window_, maximized ? SW_SHOWMAXIMIZED : SW_RESTORE);
  // Holds the last request. IsMaximized answers from it without asking the window, so maximizing
  // by other means goes unseen.
  maximized_ = maximized;
  return S_OK;
}

STDMETHODIMP HostedWindow::IsMaximized(bool* maximized) {
  if (!maximized) return E_POINTER;
  *maximized = maximized_;
  return S_OK;
}

STDMETHODIMP HostedWindow::DisableDropShadow() { return E_NOTIMPL; }
