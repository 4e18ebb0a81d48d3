// The notification area: Shell_NotifyIconW keeps a model of the icons the process added (owner,
// id, callback message, tip, icon, docked) and hands each to the notification area's host,
// which shows it and turns the user's clicks on it into the icon's callback message. Without a
// host (a desktop without a notification area) the icon is only recorded and NIM_ADD answers
// FALSE. Any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/base.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  UINT uTimeoutOrVersion;
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
  HICON hBalloonIcon;
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

TW_PLATFORM_API BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);

namespace tw {

struct NotifyIconRecord {
  HWND owner = nullptr;
  UINT id = 0;
  UINT callbackMessage = 0;  // 0: none was given
  HICON icon = nullptr;
  std::u16string tip;
  bool docked = false;  // the host shows it
};

// Shows the icons in a notification area. Its calls come with no lock of the model held.
class NotifyAreaHost {
 public:
  virtual ~NotifyAreaHost() = default;
  // True when the icon is shown now.
  virtual bool Dock(const NotifyIconRecord& icon) = 0;
  virtual void Update(const NotifyIconRecord& icon) = 0;
  virtual void Undock(HWND owner, UINT id) = 0;
};

// The host of the notification area (null: none); a host set later docks the recorded icons.
// The host is borrowed and must outlive its setting.
TW_PLATFORM_API void SetNotifyAreaHost(NotifyAreaHost* host);
// The icons added and not deleted, oldest first. The list is emptied when the platform state
// is reset.
TW_PLATFORM_API std::vector<NotifyIconRecord> NotifyIcons();
// What the notification area does when the user clicks an icon: posts its callback message
// (wParam its id, lParam the mouse message) to its owner. FALSE for an icon not recorded or
// without a callback message.
TW_PLATFORM_API BOOL PostNotifyIconMouse(HWND owner, UINT id, UINT mouseMessage);

}  // namespace tw
