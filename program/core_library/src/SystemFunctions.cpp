#include "core_library/SystemFunctions.h"

namespace {

constexpr UINT kCopyDataTimeoutMillis = 3000;
constexpr DWORD kFirstEnumerationEntries = 1000;

void VisitDescendants(HWND window, const std::function<void(HWND)>& visit) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    visit(child);
    VisitDescendants(child, visit);
  }
}

// One enumeration into a buffer of `bytes`; false with the bytes reported when it needs more.
bool EnumerateInto(SC_HANDLE manager, DWORD bytes, std::vector<ActiveService>& list, DWORD& needed, bool& moreData) {
  std::vector<ENUM_SERVICE_STATUSW> buffer((bytes + sizeof(ENUM_SERVICE_STATUSW) - 1) / sizeof(ENUM_SERVICE_STATUSW));
  DWORD returned = 0;
  DWORD resume = 0;
  needed = 0;
  moreData = false;
  if (!EnumServicesStatusW(manager, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_ACTIVE, buffer.data(), bytes, &needed,
                           &returned, &resume)) {
    moreData = GetLastError() == ERROR_MORE_DATA;
    return false;
  }
  list.clear();
  for (DWORD i = 0; i < returned && i < buffer.size(); ++i) {
    const ENUM_SERVICE_STATUSW& entry = buffer[i];
    list.push_back({entry.lpServiceName ? entry.lpServiceName : u"", entry.lpDisplayName ? entry.lpDisplayName : u"",
                    entry.ServiceStatus});
  }
  return true;
}

}  // namespace

void ForEachMessageOnlyWindow(LPCWSTR className, LPCWSTR windowName,
                              const std::function<void(HWND window, bool& stop)>& visit) {
  bool stop = false;
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, className, windowName); window && !stop;
       window = FindWindowExW(HWND_MESSAGE, window, className, windowName))
    visit(window, stop);
}

void ForEachDescendantWindow(HWND window, const std::function<void(HWND child)>& visit) {
  if (window) VisitDescendants(window, visit);
}

LRESULT SendCopyDataString(HWND target, LPCWSTR text, WPARAM wParam, DWORD_PTR* result) {
  if (!text) text = u"";
  std::size_t length = 0;
  while (text[length]) ++length;
  COPYDATASTRUCT data{};
  data.dwData = 0;
  data.cbData = static_cast<DWORD>((length + 1) * sizeof(WCHAR));
  data.lpData = const_cast<LPWSTR>(text);
  DWORD_PTR answer = 0;
  const LRESULT sent = SendMessageTimeoutW(target, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data),
                                           SMTO_BLOCK | SMTO_ABORTIFHUNG | SMTO_NOTIMEOUTIFNOTHUNG,
                                           kCopyDataTimeoutMillis, &answer);
  if (result) *result = answer;
  return sent;
}

std::vector<ActiveService> EnumActiveServices() {
  std::vector<ActiveService> list;
  SC_HANDLE manager = OpenSCManagerW(nullptr, SERVICES_ACTIVE_DATABASEW, SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) return list;
  DWORD needed = 0;
  bool moreData = false;
  if (!EnumerateInto(manager, kFirstEnumerationEntries * sizeof(ENUM_SERVICE_STATUSW), list, needed, moreData)) {
    list.clear();
    if (!moreData || !EnumerateInto(manager, needed, list, needed, moreData)) list.clear();
  }
  CloseServiceHandle(manager);
  return list;
}
