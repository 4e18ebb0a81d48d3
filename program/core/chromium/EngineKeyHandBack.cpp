#include "EngineKeyHandBack.h"

#include <cstring>

#include "core_library/ThreadHooks.h"
#include "engine_protocol/EngineKeyHandBack.h"

LRESULT HandEngineKeyToCore(HWND host, LPARAM copyData) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(copyData);
  if (!data || data->dwData != engine_protocol::kEngineKeyCopyDataTag ||
      data->cbData != sizeof(engine_protocol::EngineKeyRecord) || !data->lpData) {
    return 0;
  }
  engine_protocol::EngineKeyRecord key;
  std::memcpy(&key, data->lpData, sizeof key);
  if (key.message < WM_KEYDOWN || key.message > WM_SYSCHAR) return 0;
  // The hooks see the page's key as the host's, which is in the main window; the rest of the UI
  // loop's look at a message is for the core's own windows, which do not have the key.
  const MSG message{host, key.message, static_cast<WPARAM>(key.wParam), static_cast<LPARAM>(key.lParam),
                    GetTickCount(), {0, 0}};
  return ThreadHooks::OfferToGetMessageHooks(message) ? 1 : 0;
}
