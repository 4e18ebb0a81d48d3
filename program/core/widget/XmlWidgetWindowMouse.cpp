// The widget window's mouse messages before their dispatch to the elements: the tooltip relay
// and hover time, focus and capture at a left press, the window's own double-click detection,
// and the outgoing drag of a widget (armed by the press, started by a move of more than two
// pixels, run by a task that calls DoDragDrop); and the window's OLE drag-and-drop objects.
#include <cstdlib>

#include "WidgetElementAccess.h"
#include "XmlWidgetWindow.h"
#include "core_library/FunctionTask.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITaskService.h"
#include "platform/commctrl/tooltip.h"
#include "platform/root.h"
#include "platform/utf16.h"

using namespace widget_access;

namespace {

constexpr INT kText = 273, kTooltip = 300, kTooltipTime = 783;
constexpr INT kDragText = 301, kDragUri = 302, kDragFileName = 303, kDragObject = 304, kDragTitle = 370;
constexpr INT kDragIconSize = 305, kDragIconSrc = 306, kDragIconOffset = 307, kDragIconSrcRect = 359;
constexpr INT kDragCursor = 319, kDragEffect = 320;
constexpr char16_t kDragTask[] = u"YzXmlWidgetWindow.DoDragDrop";
// A move of more than this many pixels on either axis from the press starts the drag.
constexpr int kDragThreshold = 2;
constexpr UINT kDefaultHoverTime = 1000;

// The message time of the last left press that was not part of a double click, for every
// widget window of the process; 0 after a double click. UI thread only. A time of the platform
// state before a reset means nothing in the next one.
LONG g_lastPressTime = 0;
const bool lastPressReset = (tw::RegisterPlatformResetHandler([] { g_lastPressTime = 0; }), true);

struct EffectWord {
  const char16_t* word;
  DWORD bit;
};
// The words of "drag-effect"; "none" has a bit of its own that no drop target takes.
constexpr EffectWord kEffectWords[] = {{u"move", DROPEFFECT_MOVE}, {u"copy", DROPEFFECT_COPY},
                                       {u"link", DROPEFFECT_LINK}, {u"none", 8}};

DWORD AllowedEffects(const std::u16string& effectText) {
  if (effectText.empty()) return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  DWORD effects = 0;
  for (const EffectWord& w : kEffectWords) {
    if (effectText.find(w.word) != std::u16string::npos) effects |= w.bit;
  }
  return effects;
}

// A text that starts with "no-drop://" in any letter case drags nothing anywhere.
bool DropAllowed(const std::u16string& text) {
  static constexpr char16_t kNoDrop[] = u"no-drop://";
  if (text.size() < 10) return true;
  for (size_t i = 0; i < 10; ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != kNoDrop[i]) return true;
  }
  return false;
}

std::u16string DragDirection(int dx, int dy) {
  if (std::abs(dy) < std::abs(dx)) return dx >= 0 ? u"right" : u"left";
  return dy >= 0 ? u"down" : u"up";
}

// The window's root is the active window or the active window's parent: its tooltips show.
bool RootIsActive(HWND window) {
  const HWND root = GetAncestor(window, GA_ROOT);
  const HWND active = GetActiveWindow();
  return root && (root == active || (active && GetParent(active) == root));
}

SIZE SizeOf(YzIXmlElement* element, INT code) {
  SIZE size{0, 0};
  if (element) element->GetSize(code, &size, 0, 0);
  return size;
}

void FireDragDropEvent(POINT start, const char16_t* timing) {
  auto events = Service<YzIEventService>("EventService");
  auto parameters = YziStringDictionary::Create();
  if (!events || !parameters) return;
  parameters->SetValue(u"start-x", tw::WideFormat(u"%d", int(start.x)).c_str());
  parameters->SetValue(u"start-y", tw::WideFormat(u"%d", int(start.y)).c_str());
  parameters->SetValue(u"timing", timing);
  events->FireEventNow(u"XmlWidget.DoDragDrop", parameters.Get(), nullptr);
}

}  // namespace

// --- tooltips ---

void XmlWidgetWindow::HideTooltip() {
  if (!tooltip_ || !IsWindowVisible(tooltip_)) return;
  SendMessageW(tooltip_, TTM_POP, 0, 0);
  SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
  tooltipText_.clear();
}

bool XmlWidgetWindow::ShowTooltipAt(POINT client, bool show) {
  for (const auto& element : HitList(layout_.Get(), client.x, client.y)) {
    const std::u16string tip = StyledText(element.Get(), kTooltip);
    if (tip.empty()) continue;
    const std::u16string id = OwnText(element.Get(), kId);
    if (id != tooltipText_ && show) {
      tooltipText_ = id;
      ShowTooltip(tip);
    }
    return true;
  }
  return false;
}

bool XmlWidgetWindow::GetTooltipTime(POINT client, UINT* milliseconds) {
  for (const auto& element : HitList(layout_.Get(), client.x, client.y)) {
    if (StyledText(element.Get(), kTooltip).empty()) continue;
    INT time = INT(kDefaultHoverTime);
    element->GetInt(kTooltipTime, &time, INT(kDefaultHoverTime));
    *milliseconds = UINT(time);
    return true;
  }
  return false;
}

// --- the handlers ---

LRESULT XmlWidgetWindow::OnMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (tooltip_) {
    MSG relayed{window, message, wParam, lParam, 0, {0, 0}};
    SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  }
  UINT hoverTime = kDefaultHoverTime;
  if (RootIsActive(window)) {
    if (ShowTooltipAt(point, !tooltipText_.empty())) {
      if (!GetTooltipTime(point, &hoverTime)) hoverTime = HOVER_DEFAULT;
      if (hoverTime == 0) ShowTooltipAt(point, true);
    }
    if (tooltip_) SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, LPARAM(LOWORD(hoverTime)));
  }
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, window, hoverTime};
  TrackMouseEvent(&track);

  if (dragArmed_ && !(wParam & MK_LBUTTON)) {
    dragArmed_ = false;
    ReleaseCapture();
  }
  if (dragArmed_ && (std::abs(point.x - dragStart_.x) > kDragThreshold ||
                     std::abs(point.y - dragStart_.y) > kDragThreshold)) {
    if (StartDrag(point) == E_FAIL) return LRESULT(E_FAIL);
    dragArmed_ = false;
  }
  return DispatchMouseEvent(window, WM_MOUSEMOVE, wParam, point.x, point.y);
}

LRESULT XmlWidgetWindow::OnMouseHover(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (RootIsActive(window)) ShowTooltipAt(point, true);
  return DispatchMouseEvent(window, message, wParam, point.x, point.y);
}

LRESULT XmlWidgetWindow::OnLButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  HideTooltip();
  if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
    const HWND focus = GetFocus();
    if (focus != window && !IsChild(window, focus)) ::SetFocus(window);
  }
  const POINT previous = dragStart_;
  dragStart_ = point;
  dragArmed_ = true;
  SetCapture(window);

  const LONG now = GetMessageTime();
  // 0 means no press to pair with: the one after a double click starts afresh.
  const bool doubleClick = g_lastPressTime != 0 && DWORD(now - g_lastPressTime) <= GetDoubleClickTime() &&
                           std::abs(point.x - previous.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                           std::abs(point.y - previous.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
  if (doubleClick) {
    g_lastPressTime = 0;
    ComPtr<XmlWidgetWindow> self(this);
    DispatchMouseEvent(window, WM_LBUTTONDOWN, wParam, point.x, point.y);
    DispatchMouseEvent(window, WM_LBUTTONUP, wParam, point.x, point.y);
    return DispatchMouseEvent(window, WM_LBUTTONDBLCLK, wParam, point.x, point.y);
  }
  g_lastPressTime = now;
  return DispatchMouseEvent(window, message, wParam, point.x, point.y);
}

LRESULT XmlWidgetWindow::OnLButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ReleaseCapture();
  dragArmed_ = false;
  // The release that ends a double click was already dispatched with it.
  if (g_lastPressTime == 0) return 1;
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT XmlWidgetWindow::OnRButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HideTooltip();
  return DispatchMouseEvent(window, message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
}

LRESULT XmlWidgetWindow::OnNcMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HideTooltip();
  Default(window, message, wParam, lParam);
  // The caption's widgets light under the pointer as the client's do, and go dark again when
  // it leaves the window from over them.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, window, 0};
  TrackMouseEvent(&track);
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(window, &point);
  // wParam holds the hit code; the client's form carries the buttons held instead.
  WPARAM keys = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) keys |= MK_RBUTTON;
  return DispatchMouseEvent(window, WM_MOUSEMOVE, keys, point.x, point.y);
}

// --- the outgoing drag ---

HRESULT XmlWidgetWindow::StartDrag(POINT point) {
  const std::u16string direction = DragDirection(point.x - dragStart_.x, point.y - dragStart_.y);
  dragDataObject_ = WidgetDataObject::Make(static_cast<WidgetDragHost*>(this), nullptr, backBuffer_.Width(),
                                           backBuffer_.Height(), dragStart_.x, dragStart_.y);
  const ElementChain hits = HitList(layout_.Get(), dragStart_.x, dragStart_.y);
  for (const auto& element : hits) {
    const std::u16string iconSource = StyledText(element.Get(), kDragIconSrc);
    if (iconSource.empty()) continue;
    std::u16string path;
    if (auto resources = Service<YzIGraphicResourceService>("GraphicResourceService")) {
      ComPtr<YzIString> resolved;
      if (SUCCEEDED(resources->GetResourcePath(iconSource.c_str(), resolved.Put(), 0)) && resolved)
        path = GetStdStringFromInterface(resolved.Get(), u"");
    }
    RECT sourceRect{0, 0, 0, 0};
    element->GetRect(kDragIconSrcRect, &sourceRect, 0, 0, 0, 0);
    SIZE iconSize = SizeOf(element.Get(), kDragIconSize);
    DragImage image;
    BuildDragImage(&image, &sourceRect, &iconSize, path, StyledText(element.Get(), kText));
    const SIZE offset = SizeOf(element.Get(), kDragIconOffset);
    dragDataObject_ = WidgetDataObject::Make(static_cast<WidgetDragHost*>(this), image.bitmap, int(image.size.cx),
                                             int(image.size.cy), int(offset.cx), int(offset.cy));
    break;
  }
  if (!dragDataObject_) return E_OUTOFMEMORY;
  for (const auto& element : hits) {
    YzIXmlElement* e = element.Get();
    const WidgetDragTexts texts{StyledText(e, kDragTitle), StyledText(e, kDragUri), StyledText(e, kDragText),
                                StyledText(e, kDragFileName), StyledText(e, kDragObject)};
    dragDataObject_->SetTexts(texts, direction);
    if (texts.uri.empty() && texts.text.empty() && texts.fileName.empty() && texts.object.empty()) continue;
    dropSource_->SetDragSource(OwnText(e, kId), name_, StyledText(e, kDragCursor));
    const std::u16string effectText = StyledText(e, kDragEffect);
    auto tasks = Service<YzITaskService>("TaskService");
    if (!tasks) return E_FAIL;
    tasks->CancelTask(kDragTask);
    ComPtr<XmlWidgetWindow> self(this);
    auto task = ComPtr<YzITask>::Adopt(MakeTask([self, effectText] { self->RunDragTask(effectText); }));
    if (task) tasks->PostTask(task.Get(), kDragTask, kYzTaskUiThread);
    // The drag starts where the button went down: the moves that carried the pointer past the
    // threshold may have come as one, far from the press, when the thread was busy.
    NotifyDragSource(e, name_, Window(), kDragStart, dragStart_.x, dragStart_.y, u"", texts, direction);
    return S_OK;
  }
  return S_FALSE;
}

void XmlWidgetWindow::RunDragTask(const std::u16string& effectText) {
  // The drag keeps its data object even when a later drag start replaces the window's.
  ComPtr<WidgetDataObject> data = dragDataObject_;
  if (!data || !dropSource_) return;
  DWORD effects = AllowedEffects(effectText);
  if (!DropAllowed(data->Texts().text)) effects = 0;
  const POINT start = dragStart_;
  FireDragDropEvent(start, u"before");
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data.Get(), dropSource_.Get(), effects, &effect);
  FireDragDropEvent(start, u"after");
  dragDataObject_.Reset();
}

// --- the OLE objects ---

void XmlWidgetWindow::CreateDragDropObjects() {
  dropSource_ = WidgetDropSource::Make(static_cast<WidgetDragHost*>(this));
  dropTarget_ = WidgetDropTarget::Make(static_cast<WidgetDragHost*>(this));
}

void XmlWidgetWindow::RegisterDropTarget() {
  if (dropTarget_) RegisterDragDrop(Window(), dropTarget_.Get());
}

void XmlWidgetWindow::RevokeDropTarget() { RevokeDragDrop(Window()); }

void XmlWidgetWindow::ReleaseDragDropObjects() {
  dropSource_.Reset();
  dropTarget_.Reset();
  dragDataObject_.Reset();
}
