#include "framework/WindowUtilities.h"

#include "core_library/YzIGraphicsService.h"
#include "core_library/YzIValueObjects.h"
#include "framework/Application.h"
#include "framework/ServiceCoreWrap.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

OSVERSIONINFOEXW Version() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) info = OSVERSIONINFOEXW{};
  return info;
}

bool AtLeast(DWORD major, DWORD minor) {
  const OSVERSIONINFOEXW info = Version();
  return info.dwMajorVersion > major || (info.dwMajorVersion == major && info.dwMinorVersion >= minor);
}

BOOL MatchWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<TFindProcessWindowFromCaptionData*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (window == search.FExcludeHandle || process != search.FProcessId) return TRUE;
  const std::u16string caption =
      search.FTimeout > 0 ? GetWindowTextTimeout(window, search.FTimeout) : GetWindowCaption(window);
  if (tw::WideCompareNoCase(caption, search.FCaption) != 0 ||
      tw::WideCompareNoCase(GetWindowClassName(window), search.FClassName) != 0)
    return TRUE;
  search.FFound = true;
  search.FResult = window;
  return FALSE;
}

}  // namespace

bool IsWindowsXPOrLater() { return AtLeast(5, 1); }
bool IsWindowsXPSP2OrLater() {
  const OSVERSIONINFOEXW info = Version();
  return AtLeast(5, 2) || (info.dwMajorVersion == 5 && info.dwMinorVersion == 1 && info.wServicePackMajor >= 2);
}
bool IsVistaOrLater() { return Version().dwMajorVersion >= 6; }
bool IsVista() {
  const OSVERSIONINFOEXW info = Version();
  return info.dwMajorVersion == 6 && info.dwMinorVersion == 0;
}
// The core's library declares the same test in the header the modules share; a program that
// links that library as well (the framework's tests) takes its definition.
__attribute__((weak)) bool IsWindows7OrLater() { return AtLeast(6, 1); }
bool IsWindows81OrLater() { return AtLeast(6, 3); }
bool IsNative64BitSystem() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == 9 || info.wProcessorArchitecture == 6;
}

std::u16string GetWindowCaption(HWND window) {
  WCHAR text[256] = {};
  const int length = GetWindowTextW(window, text, 256);
  return length > 0 ? std::u16string(text, std::size_t(length)) : std::u16string();
}

std::u16string GetWindowTextTimeout(HWND window, UINT timeoutMs) {
  DWORD_PTR length = 0;
  // The length is asked under the same bound, so a hung window cannot hold the caller.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &length) || length == 0)
    return {};
  std::u16string text(std::size_t(length) + 1, u'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, timeoutMs, &copied) ||
      copied == 0)
    return {};
  text.resize(std::min<std::size_t>(copied, length));
  return text;
}

std::u16string GetWindowClassName(HWND window) {
  WCHAR name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return length > 0 ? std::u16string(name, std::size_t(length)) : std::u16string();
}

HWND FindProcessWindowFromCaption(const std::u16string& caption, const std::u16string& className, DWORD processId,
                                  DWORD timeoutMs, HWND exclude) {
  TFindProcessWindowFromCaptionData search{caption, className, processId, exclude, timeoutMs};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.FFound ? search.FResult : nullptr;
}

bool IsWindowAbove(HWND window, HWND other) {
  if (!window || !other) return false;
  for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
    if (above == other) return true;
  return false;
}

void PlaceWindowAbove(HWND window, HWND other) {
  if (!window || !other || IsWindowAbove(window, other)) return;
  HWND above = GetWindow(window, GW_HWNDPREV);
  SetWindowPos(other, above ? above : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void CenterFormOnWindow(HWND window, HWND form) {
  RECT around{}, own{};
  if (!GetWindowRect(form, &own)) return;
  if (IsIconic(window) || !GetWindowRect(window, &around)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  const LONG width = own.right - own.left, height = own.bottom - own.top;
  const LONG x = around.left + (around.right - around.left) / 2 - width / 2;
  const LONG y = around.top + (around.bottom - around.top) / 2 - height / 2;
  SetWindowPos(form, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT GetTaskbarRect() {
  APPBARDATA data{};
  data.cbSize = sizeof data;
  return SHAppBarMessage(ABM_GETTASKBARPOS, &data) ? data.rc : RECT{};
}

LONG GetFontTextHeight(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  const bool read = GetTextMetricsW(screen, &metrics);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return read ? metrics.tmHeight : 0;
}

LONG GetTextWidthInFont(HFONT font, const std::u16string& text) {
  HDC screen = GetDC(nullptr);
  HDC scratch = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 100);
  HGDIOBJ oldBitmap = SelectObject(scratch, bitmap);
  HGDIOBJ oldFont = SelectObject(scratch, font);
  SIZE size{};
  const bool measured = GetTextExtentPoint32W(scratch, text.c_str(), int(text.size()), &size);
  SelectObject(scratch, oldFont);
  SelectObject(scratch, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(scratch);
  ReleaseDC(nullptr, screen);
  return measured ? size.cx : 0;
}

LONG MeasureWrappedTextHeight(HDC dc, const std::u16string& text, LONG width) {
  if (text.empty()) return 0;
  RECT bounds{0, 0, width, 0};
  return DrawTextW(dc, text.c_str(), int(text.size()), &bounds, DT_CALCRECT | DT_WORDBREAK);
}

void SetApplicationHandle(IServiceCoreWrap* serviceCore) {
  if (Application().Handle || !serviceCore) return;
  if (HWND main = serviceCore->GetMainWindowHandle()) Application().Handle = main;
}

void ApplyDefaultUiFont(YzIGraphicsService* graphics) {
  ComPtr<YzIHandle> font;
  if (!graphics || FAILED(graphics->GetUIFont(font.Put())) || !font) return;
  LOGFONTW description{};
  HANDLE value = GetHandleValue(font.Get());
  if (!value || GetObjectW(static_cast<HGDIOBJ>(value), sizeof description, &description) != int(sizeof description))
    return;
  Application().DefaultFontName = description.lfFaceName;
  Application().DefaultFontHeight = description.lfHeight;
}

HANDLE GetHandleValue(YzIHandle* handle) {
  HANDLE value = nullptr;
  return handle && SUCCEEDED(handle->GetValue(&value)) ? value : nullptr;
}
