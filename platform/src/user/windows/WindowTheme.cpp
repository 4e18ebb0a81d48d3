// SetWindowTheme: controls ask for the explorer look of their class; visual styles are off
// here, so every control keeps its classic drawing and the request only succeeds.
#include "platform/gdi/absent.h"
#include "platform/user.h"

HRESULT SetWindowTheme(HWND hwnd, LPCWSTR subAppName, LPCWSTR subIdList) {
  (void)subAppName;
  (void)subIdList;
  (void)hwnd;
  return S_OK;
}
