#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/kernel/object.h"
#include "platform/kernel/process.h"

namespace {

// The "kB" fields of /proc/self/status, in bytes.
std::map<std::string, SIZE_T> StatusFigures() {
  std::map<std::string, SIZE_T> figures;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.find(" kB") == std::string::npos) continue;
    std::istringstream value(line.substr(colon + 1));
    SIZE_T kilobytes = 0;
    if (value >> kilobytes) figures[line.substr(0, colon)] = kilobytes * 1024;
  }
  return figures;
}

}  // namespace

BOOL GetProcessMemoryInfo(HANDLE process, PPROCESS_MEMORY_COUNTERS counters, DWORD size) {
  if (!counters || (size != sizeof(PROCESS_MEMORY_COUNTERS) && size != sizeof(PROCESS_MEMORY_COUNTERS_EX))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process != GetCurrentProcess() && GetProcessId(process) != GetCurrentProcessId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::map<std::string, SIZE_T> figures = StatusFigures();
  if (figures.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  PROCESS_MEMORY_COUNTERS_EX all{};
  all.cb = size;
  all.WorkingSetSize = figures["VmRSS"];
  all.PeakWorkingSetSize = figures["VmHWM"];
  all.PrivateUsage = figures["RssAnon"] + figures["VmSwap"];
  all.PagefileUsage = all.PrivateUsage;
  all.PeakPagefileUsage = all.PrivateUsage;
  if (size == sizeof(PROCESS_MEMORY_COUNTERS_EX)) {
    *reinterpret_cast<PROCESS_MEMORY_COUNTERS_EX*>(counters) = all;
  } else {
    std::memcpy(counters, &all, sizeof(PROCESS_MEMORY_COUNTERS));
  }
  return TRUE;
}
