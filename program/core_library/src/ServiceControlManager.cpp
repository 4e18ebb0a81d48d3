#include "core_library/ServiceControlManager.h"

#include <cstring>
#include <mutex>

namespace {

struct StandInDatabase {
  std::mutex lock;
  std::vector<ServiceControlManagerStandIn::Entry> services;
};
StandInDatabase& Database() {
  static StandInDatabase* database = new StandInDatabase;
  return *database;
}

// The one manager handle there is; any other value is not a handle of the service manager.
char managerHandle;

bool Matches(const SERVICE_STATUS& status, DWORD type, DWORD state) {
  if ((status.dwServiceType & type) == 0) return false;
  const bool active = status.dwCurrentState != 1;  // SERVICE_STOPPED
  return ((state & SERVICE_ACTIVE) && active) || ((state & SERVICE_INACTIVE) && !active);
}

}  // namespace

namespace ServiceControlManagerStandIn {
void SetServices(std::vector<Entry> services) {
  std::lock_guard<std::mutex> guard(Database().lock);
  Database().services = std::move(services);
}
}  // namespace ServiceControlManagerStandIn

SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD) {
  const bool active = !databaseName || std::u16string_view(databaseName) == SERVICES_ACTIVE_DATABASEW;
  if ((machineName && *machineName) || !active) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  return &managerHandle;
}

BOOL EnumServicesStatusW(SC_HANDLE manager, DWORD serviceType, DWORD serviceState, LPENUM_SERVICE_STATUSW services,
                         DWORD bufferSize, LPDWORD bytesNeeded, LPDWORD servicesReturned, LPDWORD resumeHandle) {
  if (manager != &managerHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!bytesNeeded || !servicesReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(Database().lock);
  std::vector<const ServiceControlManagerStandIn::Entry*> listed;
  std::size_t textBytes = 0;
  for (const auto& entry : Database().services) {
    if (!Matches(entry.status, serviceType, serviceState)) continue;
    listed.push_back(&entry);
    textBytes += (entry.name.size() + 1 + entry.displayName.size() + 1) * sizeof(WCHAR);
  }
  const std::size_t needed = listed.size() * sizeof(ENUM_SERVICE_STATUSW) + textBytes;
  *servicesReturned = 0;
  if (resumeHandle) *resumeHandle = 0;
  if (needed > bufferSize || (needed && !services)) {
    *bytesNeeded = static_cast<DWORD>(needed);
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  *bytesNeeded = 0;
  auto* text = reinterpret_cast<WCHAR*>(reinterpret_cast<unsigned char*>(services) +
                                        listed.size() * sizeof(ENUM_SERVICE_STATUSW));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    services[i].lpServiceName = text;
    std::memcpy(text, listed[i]->name.c_str(), (listed[i]->name.size() + 1) * sizeof(WCHAR));
    text += listed[i]->name.size() + 1;
    services[i].lpDisplayName = text;
    std::memcpy(text, listed[i]->displayName.c_str(), (listed[i]->displayName.size() + 1) * sizeof(WCHAR));
    text += listed[i]->displayName.size() + 1;
    services[i].ServiceStatus = listed[i]->status;
  }
  *servicesReturned = static_cast<DWORD>(listed.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  if (handle != &managerHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
