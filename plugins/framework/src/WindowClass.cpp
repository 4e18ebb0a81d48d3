#include "framework/WindowClass.h"

TWindowClassRegistration RegisterWindowClassOnce(LPCWSTR name, WNDPROC procedure, HCURSOR cursor) {
  WNDCLASSEXW existing{sizeof(existing)};
  if (GetClassInfoExW(nullptr, name, &existing)) return TWindowClassRegistration::Existing;
  WNDCLASSEXW windowClass{sizeof(windowClass)};
  windowClass.lpfnWndProc = procedure;
  windowClass.lpszClassName = name;
  windowClass.hCursor = cursor;
  return RegisterClassExW(&windowClass) ? TWindowClassRegistration::Registered : TWindowClassRegistration::Failed;
}
