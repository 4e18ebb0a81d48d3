#include "framework/WindowClass.h"

TWindowClassRegistration RegisterWindowClassOnce(LPCWSTR name, WNDPROC procedure, HCURSOR cursor) {
  WNDCLASSEXW existing{sizeof(existing)};
  if (GetClassInfoExW(nullptr, name, &existing)) {
    if (existing.lpfnWndProc == procedure) return TWindowClassRegistration::Existing;
    // Left by an earlier load of the module, whose code is gone: a module's classes outlive it.
    UnregisterClassW(name, nullptr);
  }
  WNDCLASSEXW windowClass{sizeof(windowClass)};
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = name;
  windowClass.hCursor = cursor;
  return RegisterClassExW(&windowClass) ? TWindowClassRegistration::Registered : TWindowClassRegistration::Failed;
}
