// The service control manager's listing of services, as the core asks it. There is no service
// manager here, so the stand-in's database is empty unless a test fills it. Any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base.h"

using SC_HANDLE = void*;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};

struct ENUM_SERVICE_STATUSW {
  LPWSTR lpServiceName;
  LPWSTR lpDisplayName;
  SERVICE_STATUS ServiceStatus;
};
using LPENUM_SERVICE_STATUSW = ENUM_SERVICE_STATUSW*;

#define SERVICES_ACTIVE_DATABASEW u"ServicesActive"
#define SC_MANAGER_CONNECT 0x0001
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004
#define SERVICE_KERNEL_DRIVER 0x00000001
#define SERVICE_FILE_SYSTEM_DRIVER 0x00000002
#define SERVICE_DRIVER 0x0000000B
#define SERVICE_WIN32_OWN_PROCESS 0x00000010
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020
#define SERVICE_WIN32 0x00000030
#define SERVICE_ACTIVE 0x00000001
#define SERVICE_INACTIVE 0x00000002
#define SERVICE_STATE_ALL 0x00000003
#define SERVICE_RUNNING 0x00000004

SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess);
// Entries first, their texts after them in the same buffer. A buffer too small answers FALSE
// with ERROR_MORE_DATA, no entries, and the bytes the whole list needs.
BOOL EnumServicesStatusW(SC_HANDLE manager, DWORD serviceType, DWORD serviceState, LPENUM_SERVICE_STATUSW services,
                         DWORD bufferSize, LPDWORD bytesNeeded, LPDWORD servicesReturned, LPDWORD resumeHandle);
BOOL CloseServiceHandle(SC_HANDLE handle);

namespace ServiceControlManagerStandIn {
struct Entry {
  std::u16string name;
  std::u16string displayName;
  SERVICE_STATUS status;
};
// Replaces the stand-in's database (running services and drivers), for tests.
void SetServices(std::vector<Entry> services);
}  // namespace ServiceControlManagerStandIn
