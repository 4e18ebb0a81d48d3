#include "ClientSettings.h"

#include "core_library/DirectoryPaths.h"
#include "core_library/YzIDirectoryService.h"
#include "platform/gdi/icon.h"
#include "platform/kernel/module.h"
#include "platform/user.h"
#include "platform/utf16.h"

namespace client {

unsigned long long ParseUnsignedText(const std::u16string& text) {
  return text.empty() ? 0 : tw::WideToUInt64(text.c_str(), nullptr, 10);
}

std::u16string DictionaryText(YzIStringDictionary* dictionary, const char16_t* key, const std::u16string& fallback) {
  StringPtr value;
  if (!dictionary || FAILED(dictionary->GetValue(key, value.Put())) || !value) return fallback;
  return GetStdStringFromInterface(value.Get(), fallback);
}

ComPtr<YzIStringDictionary> EventParameters(YzIEvent* event) {
  ComPtr<YzIStringDictionary> parameters;
  if (!event || FAILED(event->GetParameters(parameters.Put()))) parameters.Reset();
  return parameters;
}

std::u16string DirectoryPath(const char16_t* key) {
  return ::DirectoryPath(ServiceByName<YzIDirectoryService>("DirectoryService").Get(), key);
}

void SetProgramIcons(HWND window) {
  HINSTANCE program = GetModuleHandleW(nullptr);
  if (HANDLE small = LoadImageW(program, MAKEINTRESOURCEW(128), IMAGE_ICON, 16, 16, 0))
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  if (HANDLE big = LoadImageW(program, MAKEINTRESOURCEW(128), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                              GetSystemMetrics(SM_CYICON), 0))
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
}

}  // namespace client
