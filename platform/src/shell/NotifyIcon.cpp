// Shell_NotifyIconW over the process's model of its icons and the notification area's host.
#include "platform/shell/notifyicon.h"

#include <algorithm>
#include <mutex>

#include "platform/root.h"
#include "platform/user.h"
#include "shell/NotifyAreaSeam.h"

namespace tw {
namespace {

// One lock guards all fields. It is not recursive, so hosts and the provider are called only after
// its release; a call from them back into this model would otherwise deadlock.
struct NotifyState {
  std::mutex lock;
  std::vector<NotifyIconRecord> icons;
  NotifyAreaHost* host = nullptr;                 // set by tests
  shell::NotifyAreaProvider provider = nullptr;  // the display's
};


void ClearIconsOnReset();

NotifyState& State() {
  static NotifyState* state = [] {
    auto* s = new NotifyState;  // outlives static destructors
    // The handler calls State() itself, so it must not run before this initializer has returned.
    RegisterPlatformResetHandler(&ClearIconsOnReset);
    return s;
  }();
  return *state;
}

// The host that shows icons now: the one set, else the display's. Called without the lock.
NotifyAreaHost* CurrentHost() {
  NotifyState& s = State();
  NotifyAreaHost* host = nullptr;
  shell::NotifyAreaProvider provider = nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    host = s.host;
    provider = s.provider;
  }
  return host ? host : provider ? provider() : nullptr;
}

void ClearIconsOnReset() {
  NotifyState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.icons.clear();
  s.host = nullptr;
}

// An icon's key is owner and id together: two windows may both use id 1. The caller holds the lock
// for as long as it uses the iterator.
std::vector<NotifyIconRecord>::iterator Find(std::vector<NotifyIconRecord>& icons, HWND owner, UINT id) {
  return std::find_if(icons.begin(), icons.end(), [&](const NotifyIconRecord& r) { return r.owner == owner && r.id == id; });
}

// Takes only the fields flagged in uFlags: a change with NIF_TIP alone leaves icon and callback
// message as they were.
void Fill(NotifyIconRecord& record, const NOTIFYICONDATAW& data) {
  if (data.uFlags & NIF_MESSAGE) record.callbackMessage = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON) record.icon = data.hIcon;
  if (data.uFlags & NIF_TIP) {
    // The scan stops at 128 characters, so a tip that fills the array without a NUL is still read
    // within bounds.
    std::size_t length = 0;
    while (length < 128 && data.szTip[length]) ++length;
    record.tip.assign(data.szTip, length);
  }
}

void SetDocked(HWND owner, UINT id, bool docked) {
  NotifyState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  // Looked up again because the lock was free while the host docked the icon; if it was deleted
  // meanwhile, nothing is written.
  if (auto it = Find(s.icons, owner, id); it != s.icons.end()) it->docked = docked;
}

}  // namespace

void SetNotifyAreaHost(NotifyAreaHost* host) {
  {
    NotifyState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.host = host;
  }
  shell::DockAllIcons();
}

namespace shell {

void SetNotifyAreaProvider(NotifyAreaProvider provider) {
  NotifyState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  s.provider = provider;
}

void DockAllIcons() {
  NotifyAreaHost* host = CurrentHost();
  std::vector<NotifyIconRecord> waiting;
  {
    NotifyState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    for (NotifyIconRecord& icon : s.icons) icon.docked = false;
    // Without a host the list stays empty, so the loop below never uses the null pointer, and the
    // icons stay recorded as undocked.
    if (host) waiting = s.icons;
  }
  for (const NotifyIconRecord& icon : waiting) SetDocked(icon.owner, icon.id, host->Dock(icon));
}

}  // namespace shell

std::vector<NotifyIconRecord> NotifyIcons() {
  NotifyState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.icons;
}

BOOL PostNotifyIconMouse(HWND owner, UINT id, UINT mouseMessage) {
  UINT callback = 0;
  {
    NotifyState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = Find(s.icons, owner, id);
    if (it == s.icons.end()) return FALSE;
    callback = it->callbackMessage;
  }
  // The window gets the icon's id as wParam and the mouse message as lParam. With a callback
  // message of zero nothing is posted.
  return callback ? PostMessageW(owner, callback, WPARAM(id), LPARAM(mouseMessage)) : FALSE;
}

}  // namespace tw

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
  using namespace tw;
  if (!data || !data->hWnd) return FALSE;
  NotifyState& s = State();
  // A copy for use after the lock is released. After NIM_DELETE has erased the entry, its docked
  // flag still tells whether the host must undock the icon.
  NotifyIconRecord record;
  NotifyAreaHost* host = nullptr;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = Find(s.icons, data->hWnd, data->uID);
    switch (message) {
      case NIM_ADD:
        if (it != s.icons.end()) return FALSE;
        record.owner = data->hWnd;
        record.id = data->uID;
        Fill(record, *data);
        s.icons.push_back(record);
        break;
      case NIM_MODIFY:
        if (it == s.icons.end()) return FALSE;
        Fill(*it, *data);
        record = *it;
        break;
      case NIM_DELETE:
        if (it == s.icons.end()) return FALSE;
        record = *it;
        s.icons.erase(it);
        break;
      default:
        return FALSE;
    }
  }
  host = CurrentHost();
  if (message == NIM_DELETE) {
    if (host && record.docked) host->Undock(record.owner, record.id);
    return TRUE;
  }
  // An added icon stays in the model although FALSE is returned: DockAllIcons offers it to a later
  // host, and adding it again fails as a duplicate.
  if (!host) return FALSE;
  if (message == NIM_MODIFY) {
    if (record.docked) host->Update(record);
    return record.docked ? TRUE : FALSE;
  }
  const bool docked = host->Dock(record);
  SetDocked(record.owner, record.id, docked);
  return docked ? TRUE : FALSE;
}
