// Writes into this process's own memory, whatever the pages' protection: the protection each
// page had (as /proc/self/maps tells it) is lifted to writable for the copy and put back after.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/kernel/object.h"
#include "platform/kernel/process.h"


namespace {

// The protection of the mapping that holds the address; nothing outside every mapping.
std::optional<int> ProtectionAt(std::uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions;
    fields >> range >> permissions;
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos || permissions.size() < 3) continue;
    const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (address < start || address >= end) continue;
    return (permissions[0] == 'r' ? PROT_READ : 0) | (permissions[1] == 'w' ? PROT_WRITE : 0) |
           (permissions[2] == 'x' ? PROT_EXEC : 0);
  }
  return std::nullopt;
}

}  // namespace

BOOL WriteProcessMemory(HANDLE process, LPVOID address, LPCVOID buffer, SIZE_T size, SIZE_T* written) {
  if (written) *written = 0;
  if (process != GetCurrentProcess() && GetProcessId(process) != GetCurrentProcessId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!address || !buffer) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  const std::uintptr_t pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(address) & ~(pageSize - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(address) + size;
  // One page at a time, each with its own protection, so that none is left changed.
  for (std::uintptr_t page = first; page < end; page += pageSize) {
    const std::optional<int> protection = ProtectionAt(page);
    if (!protection) {
      SetLastError(ERROR_NOACCESS);
      return FALSE;
    }
    const std::uintptr_t from = std::max(page, reinterpret_cast<std::uintptr_t>(address));
    const std::uintptr_t to = std::min(page + pageSize, end);
    void* pageAddress = reinterpret_cast<void*>(page);
    const bool lift = !(*protection & PROT_WRITE);
    if (lift && mprotect(pageAddress, pageSize, *protection | PROT_READ | PROT_WRITE) != 0) {
      SetLastError(ERROR_NOACCESS);
      return FALSE;
    }
    std::memcpy(reinterpret_cast<void*>(from),
                static_cast<const char*>(buffer) + (from - reinterpret_cast<std::uintptr_t>(address)), to - from);
    if (lift) mprotect(pageAddress, pageSize, *protection);
    if (written) *written += to - from;
  }
  return TRUE;
}
