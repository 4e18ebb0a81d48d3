/*
 * Runs the texts of a window and its descendants through the translator service and can set a font
 * on the descendants along the way. TranslateWindowTexts handles the window itself, then walks the
 * child tree depth first; the font handle is passed by reference, so a fallback made for one child
 * serves the rest. The other entry point applies the graphics service's message font through
 * SetFontOnChildrenRecursive.
 */
#include "core_library/WindowTexts.h"

#include <cstring>
#include <string>

#include "core_library/RefHolder.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIGraphicsService.h"
#include "core_library/YzITranslatorService.h"
#include "platform/kernel/system.h"

namespace {

bool IsVistaOrLater() {
  static const bool vista = [] {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExW(&info) && info.dwMajorVersion >= 6;
  }();
  return vista;
}

// Made on first need and never deleted: windows of any later dialog may still use it.
HFONT FallbackDialogFont() {
  static const HFONT font = [] {
    LOGFONTW description;
    std::memset(&description, 0, sizeof(description));
    const std::u16string_view face = u"MS UI Gothic";
    // The zeroed record supplies the terminator: the 12 characters fit the 32 of lfFaceName, and a
    // height of zero asks for the default size.
    face.copy(description.lfFaceName, face.size());
    return CreateFontIndirectW(&description);
  }();
  return font;
}

void TranslateOwnText(YzITranslatorService* translator, HWND window) {
  if (!translator) return;
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return;
  std::u16string text(std::size_t(length) + 1, u'\0');
  const int read = GetWindowTextW(window, text.data(), length + 1);
  if (read <= 0) return;
  // GetWindowTextLengthW may report more than the text really has, so the string is cut to what
  // was copied.
  text.resize(std::size_t(read));
  LPCWSTR translated = nullptr;
  // Only S_OK replaces the text; another success code leaves it.
  if (translator->TranslateRaw(text.c_str(), &translated) == S_OK && translated) SetWindowTextW(window, translated);
}

void TranslateDescendants(YzITranslatorService* translator, HFONT& font, HWND window, bool setFont) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR className[256] = {};
    if (setFont && IsVistaOrLater() && GetClassNameW(child, className, 256)) {
      if (!font) font = FallbackDialogFont();
      SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    TranslateOwnText(translator, child);
    TranslateDescendants(translator, font, child, setFont);
  }
}

}  // namespace

void TranslateWindowTexts(HFONT font, HWND window, bool setFont) {
  if (!window || !IsWindow(window)) return;
  IsVistaOrLater();
  auto translator = ServiceByName<YzITranslatorService>("TranslatorService");
  TranslateOwnText(translator.Get(), window);
  TranslateDescendants(translator.Get(), font, window, setFont);
}

void SetGraphicsServiceFontOnChildren(HWND window) {
  auto graphics = ServiceByName<YzIGraphicsService>("GraphicsService");
  if (!graphics) return;
  ComPtr<YzIHandle> font;
  if (FAILED(graphics->GetMessageFont(font.Put())) || !font) return;
  DWORD type = 0;
  HANDLE value = nullptr;
  // The handle must hold a font before its value is cast to HFONT.
  if (FAILED(font->GetType(&type)) || type != kYzHandleFont || FAILED(font->GetValue(&value)) || !value) return;
  SetFontOnChildrenRecursive(static_cast<HFONT>(value), window);
}
