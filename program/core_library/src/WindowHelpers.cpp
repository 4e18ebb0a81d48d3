/*
 * Helpers around native windows: they look up a widget's window or layout rectangle through the
 * services, show or hide windows in the order a window order manager asks for, put bitmaps into
 * layered windows and fit text to the menu font. Lookups go through handle objects whose type is
 * checked before the value becomes an HWND, and a failed step yields null or an error code. GDI
 * objects made here are released by the function or class that made them.
 */
#include "core_library/WindowHelpers.h"

#include <algorithm>
#include <cstddef>

#include "core_library/FunctionTask.h"
#include "core_library/InputBox.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzITaskService.h"
#include "core_library/YzIWidget.h"
#include "core_library/YzIWidgetService.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetWindow.h"
#include "core_library/YzIWindowOrderManager.h"
#include "platform/gdi.h"

namespace {

HWND HandleValue(YzIHandle* handle) {
  HANDLE value = nullptr;
  if (!handle || FAILED(handle->GetValue(&value))) return nullptr;
  return static_cast<HWND>(value);
}

// SWP_NOSENDCHANGING keeps the window from getting WM_WINDOWPOSCHANGING, so its own handling
// cannot alter the placement; SWP_NOZORDER is left out because the insert-after window has to
// count.
constexpr UINT kShowBelowFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOSENDCHANGING;
constexpr UINT kHideFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW | SWP_NOSENDCHANGING;

}  // namespace

HWND GetHwndFromWindow(YzIWindow* window) {
  if (!window) return nullptr;
  HandlePtr handle;
  if (FAILED(window->GetHandle(handle.Put())) || !handle) return nullptr;
  DWORD type = 0;
  // Handle objects also carry other kinds of values, such as fonts, so a value of another type
  // must not be cast to HWND.
  if (FAILED(handle->GetType(&type)) || type != kYzHandleWindow) return nullptr;
  return HandleValue(handle.Get());
}

HWND GetWidgetHwnd(LPCWSTR name) {
  if (!name) return nullptr;
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return nullptr;
  UnknownPtr widget;
  if (FAILED(widgets->Find(name, widget.Put())) || !widget) return nullptr;
  auto window = widget.As<YzIWindow>();
  return GetHwndFromWindow(window.Get());
}

// The rectangle is both input and output: its fields go in as the defaults for the element's rect,
// and it changes only when the read succeeds. A missing service, window or element gives
// E_POINTER, while a failed read still gives S_OK with the caller's values kept.
HRESULT GetMainWindowWidgetRect(LPCWSTR elementName, RECT* rect) {
  if (!elementName || !rect) return E_POINTER;
  auto widgets = ServiceByName<YzIWidgetService>("WidgetService");
  if (!widgets) return E_POINTER;
  UnknownPtr found;
  if (FAILED(widgets->Find(u"MainWindow", found.Put())) || !found || !found.As<YzIXmlWidgetWindow>()) return E_POINTER;
  auto widget = found.As<YzIWidget>();
  ComPtr<YzIXmlDocument> tree;
  if (!widget || FAILED(widget->GetElement(tree.Put())) || !tree) return E_POINTER;
  ComPtr<YzIXmlElement> element;
  if (FAILED(tree->FindElementById(elementName, element.Put())) || !element) return E_POINTER;
  RECT read = *rect;
  if (SUCCEEDED(element->GetOwnRectByName(u"rect", &read, rect->left, rect->top, rect->right, rect->bottom))) *rect = read;
  return S_OK;
}

void ShowWindowInZOrder(HWND window, int show) {
  auto manager = PluginByName<YzIWindowOrderManager>("WindowOrderManager");
  if (!manager) return;
  ComPtr<YziHandle> asked = ComPtr<YziHandle>::Adopt(YziHandle::CreateWindow(window));
  HandlePtr answer;
  manager->GetInsertAfter(asked.Get(), answer.Put());
  DWORD type = 0;
  if (!answer || FAILED(answer->GetType(&type)) || type != kYzHandleWindow) {
    ShowWindow(window, show);
    return;
  }
  const HWND after = HandleValue(answer.Get());
  if (!show) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0, kHideFlags);
    return;
  }
  SetWindowPos(window, after, 0, 0, 0, 0, kShowBelowFlags);
  // Windows shown meanwhile may land above it; the placement is made once more when they are.
  auto tasks = ServiceByName<YzITaskService>("TaskService");
  if (!tasks) return;
  ComPtr<YzITask> task = ComPtr<YzITask>::Adopt(MakeTask([window, after] {
    SetWindowPos(window, after, 0, 0, 0, 0, kShowBelowFlags);
  }));
  if (task) tasks->PostTask(task.Get(), u"YzShowWindow.Later", kYzTaskUiThread);
}

void ShowHandleWindowInZOrder(YzIHandle* handle, int show) { ShowWindowInZOrder(HandleValue(handle), show); }

BOOL UpdateLayeredWindowFromBitmap(HWND window, HBITMAP bitmap, int x, int y, int width, int height, BYTE alpha) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  POINT position{x, y};
  SIZE size{width, height};
  POINT from{0, 0};
  // AC_SRC_ALPHA uses the bitmap's own alpha channel, which needs 32 bits per pixel with
  // premultiplied colours; alpha then scales the whole, so 255 leaves the pixels as they are.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  const BOOL updated = UpdateLayeredWindow(window, nullptr, &position, &size, memory, &from, 0, &blend, ULW_ALPHA);
  // The bitmap goes back to the caller unselected, so that it can be deleted or drawn into.
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return updated;
}

BOOL UpdateLayeredWindowInPlace(HWND window, HBITMAP bitmap, int width, int height, BYTE alpha) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return UpdateLayeredWindowFromBitmap(window, bitmap, rect.left, rect.top, width, height, alpha);
}

bool IsPopupMenuOpen() {
  bool open = false;
  // Stops at the first visible top-level window of class #32768, the system's class for menus. A
  // class name longer than 15 characters is cut by the buffer and still cannot match.
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        WCHAR name[16] = {};
        if (!IsWindowVisible(window) || !GetClassNameW(window, name, 16)) return TRUE;
        if (std::u16string_view(name) != u"#32768") return TRUE;
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&open));
  return open;
}

// Any answer but OK empties text, so the caller cannot tell a cancelled box from an empty entry.
// The button texts apply only when both are given.
void ShowInputBox(std::u16string& text, LPCWSTR message, LPCWSTR caption, LPCWSTR defaultText, LPCWSTR okText,
                  LPCWSTR cancelText) {
  InputBox box;
  if (message) box.SetMessage(message);
  if (caption) box.SetCaption(caption);
  if (defaultText) box.SetInput(true, defaultText, false, false);
  if (okText && cancelText) box.SetButtonTexts(okText, cancelText);
  text = box.DoModal(GetActiveWindow()) == IDOK ? box.GetInputText() : std::u16string();
}

namespace {

// The device context of the main window (or the screen) with the menu font selected, for
// measuring; an empty one when the font cannot be made.
class MenuFontMeasure {
 public:
  MenuFontMeasure() {
    NONCLIENTMETRICSW metrics{};
    // The record without its padded-border field, as the older systems knew it.
    metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return;
    font_ = CreateFontIndirectW(&metrics.lfMenuFont);
    if (!font_) return;
    window_ = GetWidgetHwnd(u"MainWindow");
    dc_ = GetDC(window_);
    if (dc_) previous_ = SelectObject(dc_, font_);
  }
  ~MenuFontMeasure() {
    if (dc_) {
      // The old object goes back first, because a font still selected into a device context must
      // not be deleted.
      SelectObject(dc_, previous_);
      ReleaseDC(window_, dc_);
    }
    if (font_) DeleteObject(font_);
  }
  MenuFontMeasure(const MenuFontMeasure&) = delete;
  MenuFontMeasure& operator=(const MenuFontMeasure&) = delete;

  bool Ready() const { return dc_ != nullptr; }
  long long Width(const WCHAR* text, int length) const {
    SIZE size{};
    if (length <= 0 || !GetTextExtentPoint32W(dc_, text, length, &size)) return 0;
    return size.cx;
  }

 private:
  HFONT font_ = nullptr;
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace

// Width counts units of four pixels: 25 gives a limit of 100 pixels. If the dots take 9 pixels,
// the longest prefix of at most 91 pixels is kept and the dots follow. When the font cannot be
// measured, width is taken as a number of characters instead.
CStringW EllipsizeTextToWidth(const CStringW& text, int width) {
  if (width <= 0) return CStringW();
  const long long limit = 4LL * width;
  MenuFontMeasure measure;
  if (!measure.Ready()) return text.Left(width);
  const int length = text.GetLength();
  if (measure.Width(text.GetString(), length) <= limit) return text;
  const long long dots = measure.Width(u"...", 3);
  // With width 2 the limit is 8 pixels; dots of 9 pixels do not fit, so the result is two dots.
  if (dots >= limit) return CStringW(u'.', width);
  // Prefix widths grow with their length: the longest that fits is found by halving.
  int fits = 0;
  int low = 1;
  int high = length - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    if (measure.Width(text.GetString(), middle) + dots <= limit) {
      fits = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  // A cut between the halves of a surrogate pair would leave a lone high surrogate, so that half
  // goes too.
  if (fits > 0 && text[fits - 1] >= 0xD800 && text[fits - 1] <= 0xDBFF) --fits;
  return text.Left(fits) + u"...";
}
