#include "platform/testing/TouchInput.h"

#include "platform/kernel.h"

namespace tw::testing {

LRESULT InjectTouch(HWND window, const std::vector<TouchPoint>& points) {
  std::vector<TOUCHINPUT> records;
  for (const TouchPoint& point : points) {
    TOUCHINPUT record{};
    record.x = point.x * 100;
    record.y = point.y * 100;
    record.dwID = static_cast<DWORD>(records.size());
    record.dwFlags = point.flags;
    record.dwTime = GetTickCount();
    records.push_back(record);
  }
  const HTOUCHINPUT touch = tw::OpenTouchInput(records.data(), static_cast<UINT>(records.size()));
  const LRESULT answer = SendMessageW(window, WM_TOUCH, MAKEWPARAM(records.size(), 0), reinterpret_cast<LPARAM>(touch));
  CloseTouchInputHandle(touch);
  return answer;
}

}  // namespace tw::testing
