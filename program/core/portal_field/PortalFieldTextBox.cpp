/*
 * Draws the resting face into an off-screen image and hands it over as a layered window, so its
 * look changes only through Render. CreateBox makes the window, hooks the main window's messages
 * and listens for the field window opening or closing. current_ holds the rectangle last drawn or
 * placed: it lets Reposition skip needless work and lets text and hover changes repaint in place.
 * While animating_ is set the slide timer owns the position and Reposition does nothing.
 * DestroyBox must run before the object goes, because the callbacks hold a bare this.
 */
#include "PortalFieldTextBox.h"

#include "PortalFieldSkin.h"
#include "TabModelSupport.h"
#include "core_library/CallableAdapters.h"
#include "core_library/DibImage.h"
#include "core_library/FunctionTask.h"
#include "core_library/MenuFont.h"
#include "core_library/Painting.h"
#include "core_library/ServiceLookup.h"
#include "core_library/TextTranslation.h"
#include "core_library/ThreadHooks.h"
#include "core_library/WindowHelpers.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIGraphicResourceService.h"
#include "core_library/YzITaskService.h"
#include "platform/utf16.h"

namespace portal_field {
namespace {

constexpr BLENDFUNCTION kPerPixelAlpha{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
// DestroyBox removes each hook, and cancels the delayed task, by these same names.
constexpr char16_t kHookMove[] = u"YzPortalFieldTextBoxLayered.Hook.WM_MOVE";
constexpr char16_t kHookSize[] = u"YzPortalFieldTextBoxLayered.Hook.WM_SIZE";
constexpr char16_t kHookSizing[] = u"YzPortalFieldTextBoxLayered.Hook.WM_SIZING";
constexpr char16_t kHookShow[] = u"YzPortalFieldTextBoxLayered.Hook.WM_SHOWWINDOW";
constexpr char16_t kSizeLaterTask[] = u"YzPortalFieldTextBoxLayered.Hook.WM_SIZE.Later";
constexpr COLORREF kTextColor = RGB(128, 128, 128);
constexpr UINT_PTR kSlideTimer = 0;
constexpr DWORD kSlideTime = 100;

// The frame picture in three slices, its rows taken from y = 5 without stretching.
void DrawFrame(HDC dc, int width, int height) {
  DibImage picture;
  const std::u16string file = PortalFieldSkinFile(u"FieldSearch.png");
  if (file.empty() || FAILED(picture.LoadFileDirect(file.c_str()))) return;
  // At width 200 the left cap fills x 0 to 3, the middle stretches 4 source columns over 4 to 195,
  // and the right cap fills 196 to 199. AlphaBlend needs the source inside the picture, so a
  // height of 25 takes 30 picture rows.
  AlphaBlend(dc, 0, 0, 4, height, picture.dc, 4, 5, 4, height, kPerPixelAlpha);
  AlphaBlend(dc, 4, 0, width - 8, height, picture.dc, 8, 5, 4, height, kPerPixelAlpha);
  AlphaBlend(dc, width - 4, 0, 4, height, picture.dc, 26, 5, 4, height, kPerPixelAlpha);
}

// GDI text leaves the alpha byte 0: the drawn pixels that are not black become opaque.
void RepairTextAlpha(DibImage& image, const RECT& drawn) {
  // Clipped to the image because Render passes a rectangle that ends one row below it.
  for (int y = std::max<LONG>(0, drawn.top); y < std::min<LONG>(image.height, drawn.bottom); ++y)
    for (int x = std::max<LONG>(0, drawn.left); x < std::min<LONG>(image.width, drawn.right); ++x) {
      BYTE* pixel = image.bits + y * image.stride + x * 4;
      // Black with alpha 0 cannot be told from an untouched pixel and stays clear, so text drawn
      // in pure black would not show; kTextColor is grey.
      if (pixel[3] == 0 && (pixel[0] | pixel[1] | pixel[2]) != 0) pixel[3] = 255;
    }
}

}  // namespace

ComPtr<PortalFieldTextBoxLayered> PortalFieldTextBoxLayered::Make() {
  return ComPtr<PortalFieldTextBoxLayered>::Adopt(new PortalFieldTextBoxLayered());
}

PortalFieldTextBoxLayered::~PortalFieldTextBoxLayered() { DestroyBox(); }

bool PortalFieldTextBoxLayered::CreateBox() {
  // A second call stops here, so the hooks, font and subscription are not made twice.
  if (Window()) return true;
  AddHandlers();
  HWND main = GetWidgetHwnd(u"MainWindow");
  if (!CreateWithClass(WS_EX_NOACTIVATE | WS_EX_LAYERED, u"YzPortalFieldTextBoxLayered", u"",
                       WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, main))
    return false;
  font_ = CreateMenuFont(false, false, false);
  // Shared by the four hooks below: hiding acts at once, moving and sizing re-place at once, and a
  // finished size or a show waits for the delayed task.
  auto following = [this](MSG message, bool*) {
    // The hook sees every thread's windows; the main window's messages come on the box's own.
    if (!Window() || GetWindowThreadProcessId(Window(), nullptr) != GetCurrentThreadId()) return;
    if (message.hwnd != GetWidgetHwnd(u"MainWindow")) return;
    // The box is a window of its own on the screen: it goes and comes back with the main
    // window, minimised or put into the notification area (hidden, with no size change).
    const bool hidden = message.message == WM_SHOWWINDOW && !message.wParam;
    if (hidden || (message.message == WM_SIZE && message.wParam == SIZE_MINIMIZED)) {
      ShowWindow(Window(), SW_HIDE);
      return;
    }
    const bool shown = message.message == WM_SHOWWINDOW ||
                       (message.message == WM_SIZE && (message.wParam == SIZE_RESTORED || message.wParam == SIZE_MAXIMIZED));
    if (!shown) {
      // WM_MOVE and WM_SIZING get this far; a WM_SIZE of another kind, such as SIZE_MAXHIDE, is
      // ignored.
      if (message.message != WM_SIZE) Reposition();
      return;
    }
    // The main window's layout settles first: one re-placing 250 ms after the last size.
    auto tasks = ServiceByName<YzITaskService>("TaskService");
    if (!tasks) return;
    // Dropping the pending task first turns a burst into one run: sizes at 0, 100 and 200 ms place
    // the box once, at about 450 ms.
    tasks->CancelTask(kSizeLaterTask);
    auto task = ComPtr<YzITask>::Adopt(FunctionTask::Make([this] {
                                         Reposition();
                                         // Reposition can hide the box but does not show it. The
                                         // main window is tested again because it may have been
                                         // minimised during the wait; SW_SHOWNA shows without
                                         // activating.
                                         if (Window() && MainWindowOnScreen()) ShowWindow(Window(), SW_SHOWNA);
                                       }).Detach());
    if (task) tasks->PostDelayedTask(task.Get(), kSizeLaterTask, 250, false);
  };
  AddCallWndProcHook(WM_MOVE, WM_MOVE, kHookMove, following);
  AddCallWndProcHook(WM_SIZING, WM_SIZING, kHookSizing, following);
  AddCallWndProcHook(WM_SIZE, WM_SIZE, kHookSize, following);
  AddCallWndProcHook(WM_SHOWWINDOW, WM_SHOWWINDOW, kHookShow, following);
  subscriptions_ = EventSubscriptions::Make();
  if (subscriptions_) {
    auto listener = ComPtr<YzIEventListener>::Adopt(MakeEventListener([this](LPCWSTR, YzIEvent* event) {
      auto flag = [event](LPCWSTR key) { return tab::EventParameter(event, key) == u"true"; };
      OnFieldShown(flag(u"visible"), flag(u"animation"),
                   LONG(tw::WideToInt(tab::EventParameter(event, u"edit-frame-left").c_str())));
      return S_OK;
    }));
    subscriptions_->Add(u"YzPortalFieldWindow.OnShowWindow", listener.Get(), 0);
  }
  return true;
}

// editFrameLeft is a screen coordinate, and only the left edge follows it. With the box's own
// place at 900 to 1100 and editFrameLeft 700, opening draws 700 to 1100; closing starts at 750 and
// slides to 900.
void PortalFieldTextBoxLayered::OnFieldShown(bool visible, bool animation, LONG editFrameLeft) {
  RECT field{};
  if (!animation || !Window() || !ComputeRect(&field)) return;
  if (visible) {
    field.left = editFrameLeft;
    Render(field);
    return;
  }
  // Set before the first step so that a hook or layout event cannot move the box in mid-slide.
  animating_ = true;
  slideStart_ = GetTickCount();
  SetTimer(Window(), kSlideTimer, 5, nullptr);
  slideTo_ = field;
  slideFrom_ = field;
  slideFrom_.left = editFrameLeft + 50;
  Render(slideFrom_);
}

void PortalFieldTextBoxLayered::OnSlideStep() {
  // The unsigned difference stays right when the tick count wraps. Sliding from 750 to 900, 40 ms
  // gives f = 0.4 and a left edge of 810.
  const DWORD elapsed = GetTickCount() - slideStart_;
  if (elapsed <= kSlideTime) {
    const double f = double(elapsed) / kSlideTime;
    RECT step = slideFrom_;
    step.left = LONG((1 - f) * slideFrom_.left + f * slideTo_.left);
    Render(step);
    return;
  }
  // Must be cleared before Reposition, which returns at once while it is set. Reposition works the
  // place out afresh, so a main window moved during the slide is allowed for.
  animating_ = false;
  KillTimer(Window(), kSlideTimer);
  Reposition();
}

// Hooks, delayed task and subscriptions go before the window their callbacks use. This runs from
// the field widget's destructor and again from this class's, hence the tests and resets.
void PortalFieldTextBoxLayered::DestroyBox() {
  RemoveCallWndProcHook(kHookSizing);
  if (auto tasks = ServiceByName<YzITaskService>("TaskService")) tasks->CancelTask(kSizeLaterTask);
  if (subscriptions_) subscriptions_->RemoveAll();
  subscriptions_.Reset();
  RemoveCallWndProcHook(kHookMove);
  RemoveCallWndProcHook(kHookSize);
  RemoveCallWndProcHook(kHookShow);
  if (Window()) Destroy();
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

void PortalFieldTextBoxLayered::AddHandlers() {
  AddMessageHandler(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); });
  // The click is still delivered, but the box does not take activation from the main window.
  AddMessageHandler(WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(MA_NOACTIVATE); });
  AddMessageHandler(WM_SETCURSOR, [this](HWND window, UINT, WPARAM, LPARAM) {
    // WM_SETCURSOR carries no position, so the cursor is read and converted; the grip is tested
    // before the clear button.
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    LPCWSTR shape = cursor.x < kGripWidth ? IDC_SIZEWE : (clearHot_ ? IDC_ARROW : IDC_IBEAM);
    SetCursor(LoadCursorW(nullptr, shape));
    return LRESULT(1);
  });
  AddMessageHandler(WM_MOUSEMOVE, [this](HWND window, UINT, WPARAM, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (const bool hot = HitTestClearButton(point); hot != clearHot_) {
      clearHot_ = hot;
      Render(current_);
    }
    if (clearHot_) {
      // Leave tracking ends once it has reported, so it is asked for again on moves over the
      // button; without it the button would stay lit after the cursor left.
      TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
      TrackMouseEvent(&track);
    }
    if (resizing_) FireMouse(u"PortalFieldTextBox.OnResizing", point, window);
    return LRESULT(0);
  });
  AddMessageHandler(WM_MOUSELEAVE, [this](HWND, UINT, WPARAM, LPARAM) {
    if (clearHot_) {
      clearHot_ = false;
      Render(current_);
    }
    return LRESULT(0);
  });
  AddMessageHandler(WM_LBUTTONDOWN, [this](HWND, UINT, WPARAM, LPARAM lParam) {
    OnButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return LRESULT(0);
  });
  AddMessageHandler(WM_TIMER, [this](HWND, UINT, WPARAM timer, LPARAM) {
    // A WM_TIMER already queued can arrive after KillTimer; the animating_ test drops it.
    if (timer == kSlideTimer && animating_) OnSlideStep();
    return LRESULT(0);
  });
  AddMessageHandler(WM_LBUTTONUP, [this](HWND, UINT, WPARAM, LPARAM) {
    if (resizing_) {
      resizing_ = false;
      ReleaseCapture();
    }
    return LRESULT(0);
  });
}

void PortalFieldTextBoxLayered::OnButtonDown(POINT client) {
  if (client.x < kGripWidth) {
    // Capture keeps the moves and the button release coming here once the cursor leaves the narrow
    // grip or the window.
    SetCapture(Window());
    resizing_ = true;
    FireMouse(u"PortalFieldTextBox.OnResizeStart", client, Window());
    return;
  }
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  // The mask drops the low byte of the extra information, so the upper 24 bits alone decide
  // whether the click counts as a pen's.
  const bool pen = (GetMessageExtraInfo() & 0xFFFFFF00) == 0xFF515700;
  auto parameters = tab::MakeParameters({{u"show-softkey", pen ? u"true" : u"false"}});
  // Clearing travels as an extra parameter of the same event that opens the field.
  if (HitTestClearButton(client)) parameters->SetValue(u"action", u"clear");
  events->FireEvent(u"PortalField.Show", u"", parameters.Get(), false, false, nullptr);
}

void PortalFieldTextBoxLayered::FireMouse(LPCWSTR name, POINT client, HWND window) {
  // Screen coordinates are needed because the box itself moves and changes width during the drag,
  // which would shift client coordinates under a still cursor.
  ClientToScreen(window, &client);
  auto events = ServiceByName<YzIEventService>("EventService");
  if (!events) return;
  auto parameters = tab::MakeParameters(
      {{u"mouse_x", tw::WideFormat(u"%d", int(client.x))}, {u"mouse_y", tw::WideFormat(u"%d", int(client.y))}});
  events->FireEvent(name, u"", parameters.Get(), true, false, nullptr);
}

void PortalFieldTextBoxLayered::SetText(const std::u16string& text) {
  if (text == text_) return;
  text_ = text;
  // Before the first placing current_ is empty and Render returns undrawn; the stored text appears
  // once Reposition finds a place.
  if (Window()) Render(current_);
}

bool PortalFieldTextBoxLayered::ComputeRect(RECT* rect) {
  RECT element{};
  if (FAILED(GetMainWindowWidgetRect(u"PortalFieldWidget-layout", &element))) return false;
  HWND main = GetWidgetHwnd(u"MainWindow");
  POINT corners[2] = {{element.left, element.top}, {element.right, element.bottom}};
  MapWindowPoints(main, nullptr, corners, 2);
  // The box overhangs the element by 11 pixels on the left and 1 on the right, is 25 high, and
  // stops at the frame's right edge. An element from 1000 to 1200 at top 160 gives 989 to 1201 by
  // 160 to 185; a frame ending at 1190 cuts the right edge to 1190.
  RECT frame{};
  GetWindowRect(main, &frame);
  *rect = RECT{corners[0].x - 11, corners[0].y, std::min<LONG>(corners[1].x + 1, frame.right), corners[0].y + 25};
  return rect->right > rect->left;
}

bool PortalFieldTextBoxLayered::MainWindowOnScreen() {
  HWND main = GetWidgetHwnd(u"MainWindow");
  return main && IsWindowVisible(main) && !IsIconic(main);
}

void PortalFieldTextBoxLayered::Reposition() {
  if (!Window() || animating_) return;
  if (!MainWindowOnScreen()) {
    ShowWindow(Window(), SW_HIDE);
    return;
  }
  RECT rect{};
  if (!ComputeRect(&rect) || (rect.left == current_.left && rect.top == current_.top && rect.right == current_.right && rect.bottom == current_.bottom)) return;
  const bool sameSize =
      rect.right - rect.left == current_.right - current_.left && rect.bottom - rect.top == current_.bottom - current_.top;
  if (sameSize) {
    // Render is not run on this path, so current_ must be updated here or the next comparison
    // would use the old place.
    current_ = rect;
    SetWindowPos(Window(), nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  Render(rect);
}

bool PortalFieldTextBoxLayered::HitTestClearButton(POINT client) const {
  if (text_.empty() || !Window()) return false;
  RECT area{};
  GetClientRect(Window(), &area);
  // The zone is 2 pixels wider than the drawn button: at width 200 it covers x 176 to 199, while
  // the picture starts at 178.
  return client.x >= area.right - 24 && client.x < area.right && client.y >= 0 && client.y < area.bottom;
}

void PortalFieldTextBoxLayered::Render(const RECT& screen) {
  if (screen.right <= screen.left || screen.bottom <= screen.top) return;
  current_ = screen;
  const int width = screen.right - screen.left, height = screen.bottom - screen.top;
  DibImage image;
  image.Create(width, height);
  HGDIOBJ oldFont = SelectObject(image.dc, font_);
  // Drawing comes before the alpha repair, which changes only pixels whose alpha is still 0 and so
  // leaves the blended frame alone.
  DrawContent(image.dc, width, height);
  // The text's whole area: a measured rectangle stands at the area's top, above the lower part
  // of the text drawn centred in it, which then stayed clear and showed what lies below.
  RepairTextAlpha(image, RECT{25, 1, width - (text_.empty() ? 0 : 25), height + 1});
  SelectObject(image.dc, oldFont);
  if (HBITMAP bitmap = image.CopyToBitmap()) {
    // Place, size and picture are handed over in one call; the bitmap copy belongs to this method
    // and is deleted afterwards.
    UpdateLayeredWindowFromBitmap(Window(), bitmap, screen.left, screen.top, width, height, 255);
    DeleteObject(bitmap);
  }
}

void PortalFieldTextBoxLayered::DrawContent(HDC dc, int width, int height) {
  DrawFrame(dc, width, height);
  const int mid = height / 2;
  DrawIconFileCentered(dc, RECT{5, mid - 8, 23, mid + 8}, PortalFieldSkinFile(u"SearchIconS.png"), false);
  if (!text_.empty())
    DrawImageFileFrame(dc, RECT{width - 22, 0, width, height},
                       PortalFieldSkinFile(clearHot_ ? u"FieldSearchClearPressed.png" : u"FieldSearchClear.png"), 0);
  // Keep this equal to the rectangle Render gives RepairTextAlpha, or text outside that one would
  // stay transparent. At width 200 stored text ends at 175, clear of the button, and the cue may
  // run to 200.
  RECT area{25, 1, width - (text_.empty() ? 0 : 25), height + 1};
  // The cue is not put into text_, so Text() and the clear button's hit test still see an empty
  // field.
  const std::u16string shown = text_.empty() ? TranslateText(u"ウェブ検索", "PortalFieldTextBoxLayered", 442) : text_;
  SetBkMode(dc, TRANSPARENT);
  DrawTextInColor(dc, shown, area, kTextColor, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace portal_field
