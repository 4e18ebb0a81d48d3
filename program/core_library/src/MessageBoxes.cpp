#include "core_library/MessageBoxes.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "core_library/Contract.h"
#include "core_library/RefHolder.h"
#include "core_library/ServiceLookup.h"
#include "core_library/WindowHelpers.h"
#include "platform/gdi.h"
#include "platform/kernel/system.h"

namespace {

std::atomic<HHOOK> pendingHook{nullptr};

// The last product name read; kept when the service goes.
std::mutex captionLock;
CStringW& ProductCaption() {
  static CStringW& caption = *new CStringW;
  return caption;
}

ComPtr<YzIPropertyService> Properties() {
  return ComPtr<YzIPropertyService>::FromHolder(GetServiceHolder(MakeContract("PropertyService").c_str()));
}

// The text under the key, or nothing when it cannot be read.
bool ReadProperty(YzIPropertyService* properties, LPCWSTR key, CStringW& text) {
  StringPtr value;
  if (FAILED(properties->GetValue(key, value.Put())) || !value) return false;
  text = GetStringFromInterface(value.Get(), CStringW());
  return true;
}

constexpr struct {
  const char16_t* key;
  int id;
} kCaptionProperties[] = {
    {u"app.msgbox.ok", IDOK},         {u"app.msgbox.cancel", IDCANCEL},     {u"app.msgbox.abort", IDABORT},
    {u"app.msgbox.retry", IDRETRY},   {u"app.msgbox.ignore", IDIGNORE},     {u"app.msgbox.yes", IDYES},
    {u"app.msgbox.no", IDNO},         {u"app.msgbox.close", IDCLOSE},       {u"app.msgbox.help", IDHELP},
    {u"app.msgbox.tryagain", IDTRYAGAIN}, {u"app.msgbox.continue", IDCONTINUE},
};

LANGID UiLanguageId() {
  LANGID id = GetUserDefaultUILanguage();
  if (id == 1024) id = GetSystemDefaultUILanguage();
  if (id == 0 || id == 2048) {
    id = GetUserDefaultLangID();
    if (id == 0 || id == 1024) id = GetSystemDefaultLangID();
  }
  return id;
}

void CentreOverOwner(HWND box) {
  HWND owner = GetWindow(box, GW_OWNER);
  if (!owner) return;
  RECT o{}, b{};
  GetWindowRect(owner, &o);
  GetWindowRect(box, &b);
  const int x = o.left + (o.right - o.left) / 2 - (b.right - b.left) / 2;
  const int y = o.top + (o.bottom - o.top) / 2 - (b.bottom - b.top) / 2;
  SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveInBox(HWND box, HWND child, RECT screen) {
  POINT corners[2] = {{screen.left, screen.top}, {screen.right, screen.bottom}};
  MapWindowPoints(nullptr, box, corners, 2);
  MoveWindow(child, corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, TRUE);
}

struct NotedButton {
  HWND button;
  RECT rect;  // screen coordinates
};

// Widens the relabelled buttons to their text (or the sample text), moving the buttons further
// left along, and grows the box when its left margin became the smaller one.
void LayOutButtons(HWND box, std::vector<NotedButton> buttons, const CStringW& sample) {
  std::sort(buttons.begin(), buttons.end(), [](const NotedButton& a, const NotedButton& b) { return a.rect.left > b.rect.left; });
  HDC dc = GetDC(box);
  int shift = 0;
  int smallestLeft = buttons.front().rect.left + 0, largestRight = buttons.front().rect.right;
  bool first = true;
  for (const NotedButton& noted : buttons) {
    WCHAR own[257] = {};
    LPCWSTR measured = sample.GetString();
    int length = sample.GetLength();
    if (sample.IsEmpty()) {
      length = GetWindowTextW(noted.button, own, 257);
      measured = own;
    }
    SIZE size{};
    GetTextExtentPoint32W(dc, measured, length, &size);
    RECT moved = noted.rect;
    moved.right = noted.rect.right + shift;
    moved.left = noted.rect.left + shift;
    const int width = noted.rect.right - noted.rect.left;
    if (width < size.cx) {
      moved.left = moved.right - size.cx;
      shift -= size.cx - width;
    }
    MoveInBox(box, noted.button, moved);
    smallestLeft = first ? moved.left : std::min<int>(smallestLeft, moved.left);
    largestRight = first ? moved.right : std::max<int>(largestRight, moved.right);
    first = false;
  }
  RECT b{};
  GetWindowRect(box, &b);
  const int rightMargin = b.right - largestRight;
  const int leftMargin = smallestLeft - b.left;
  if (rightMargin > leftMargin) {
    const int d = rightMargin - leftMargin;
    const int h = d / 2;
    MoveWindow(box, b.left - (d - h), b.top, (b.right + h) - (b.left - (d - h)), b.bottom - b.top, TRUE);
    std::vector<HWND> children;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM list) -> BOOL {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
      if (GetDlgCtrlID(child) == 0xFFFF) continue;
      RECT r{};
      GetWindowRect(child, &r);
      r.left += d;
      r.right += d;
      MoveInBox(box, child, r);
    }
  }
  ReleaseDC(box, dc);
}

void Relabel(HWND box) {
  auto properties = Properties();
  if (!properties) return;
  StringPtr change;
  properties->GetValue(u"app.msgbox.change", change.Put());
  if (!GetBoolFromHolder(change.ToHolder(), false)) return;
  properties->RemoveValue(u"app.msgbox.change");
  CStringW sample;
  if (ReadProperty(properties.Get(), u"app.msgbox.button.size.text", sample)) {
    properties->RemoveValue(u"app.msgbox.button.size.text");
  }
  std::vector<NotedButton> noted;
  for (const auto& caption : kCaptionProperties) {
    CStringW text;
    if (!ReadProperty(properties.Get(), caption.key, text)) continue;
    if (HWND button = GetDlgItem(box, caption.id)) {
      SetWindowTextW(button, text);
      RECT rect{};
      GetWindowRect(button, &rect);
      noted.push_back({button, rect});
    }
    properties->RemoveValue(caption.key);
  }
  if (!noted.empty()) LayOutButtons(box, std::move(noted), sample);
}

}  // namespace

LRESULT MessageBoxCbtHookProc(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = pendingHook;
  if (code != HCBT_ACTIVATE) return CallNextHookEx(hook, code, wParam, lParam);
  HWND box = reinterpret_cast<HWND>(wParam);
  CentreOverOwner(box);
  Relabel(box);
  const LRESULT result = CallNextHookEx(hook, code, wParam, lParam);
  UnhookWindowsHookEx(hook);
  pendingHook = nullptr;
  return result;
}

int ShowMessageBox(LPCWSTR text, UINT type, UINT iconId, LPCWSTR caption, DWORD_PTR helpContextId,
                   MSGBOXCALLBACK callback) {
  auto properties = Properties();
  CStringW title;
  {
    std::lock_guard lock(captionLock);
    if (properties) {
      CStringW name;
      ReadProperty(properties.Get(), u"app.product.name", name);
      ProductCaption() = name;
    }
    title = (caption && *caption) ? CStringW(caption) : ProductCaption();
  }

  HWND owner = GetWidgetHwnd(u"MainWindow");
  if (!owner) owner = GetActiveWindow();
  bool desktop = false;
  if (!owner) {
    owner = GetDesktopWindow();
    desktop = true;
  }
  if (properties) {
    CStringW requested;
    if (ReadProperty(properties.Get(), u"app.temp.messagebox-owner", requested) && !requested.IsEmpty()) {
      HWND named = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(ParseULongOrFromCString(requested, 0, 10)));
      if (named && IsWindow(named)) {
        owner = named;
        desktop = false;
      }
      properties->RemoveValue(u"app.temp.messagebox-owner");
    }
  }

  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (owner && !pendingHook && IsWindowVisible(owner) && GetWindowPlacement(owner, &placement) &&
      placement.showCmd != SW_SHOWMINIMIZED) {
    HINSTANCE module = desktop ? nullptr : reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    pendingHook = SetWindowsHookExW(WH_CBT, &MessageBoxCbtHookProc, module, GetCurrentThreadId());
  }

  if (iconId == 0) {
    switch (type & 0xF0) {
      case MB_ICONERROR: iconId = 32513; break;
      case MB_ICONQUESTION: iconId = 32514; break;
      case MB_ICONWARNING: iconId = 32515; break;
      case MB_ICONINFORMATION: iconId = 32516; break;
      default: break;
    }
  }
  MSGBOXPARAMSW params{};
  params.cbSize = sizeof params;
  params.hwndOwner = owner;
  params.lpszText = text;
  params.lpszCaption = title;
  params.dwStyle = type & ~0xF0u;
  if (iconId) {
    params.dwStyle |= MB_USERICON;
    params.lpszIcon = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(iconId));
  }
  params.dwContextHelpId = helpContextId;
  params.lpfnMsgBoxCallback = callback;
  params.dwLanguageId = UiLanguageId();
  int result = MessageBoxIndirectW(&params);
  if (result == 0) result = MessageBoxW(owner, text, title, type);
  return result;
}
