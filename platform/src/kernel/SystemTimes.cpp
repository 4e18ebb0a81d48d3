// Processor time of the machine from /proc/stat, in the units and sums Windows reports.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/system.h"
#include "platform/kernel/time.h"

namespace {

// Totals over the processors; a field the line lacks stays zero.
struct ProcessorTicks {
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
};

bool ReadProcessorTicks(ProcessorTicks& ticks) {
  std::ifstream stat("/proc/stat");
  std::string line;
  // The blank after cpu matters: it picks the total line and not a single processor's, such as
  // cpu0.
  if (!stat || !std::getline(stat, line) || line.compare(0, 4, "cpu ") != 0) return false;
  std::istringstream fields(line.substr(4));
  fields >> ticks.user >> ticks.nice >> ticks.system >> ticks.idle >> ticks.iowait >> ticks.irq >> ticks.softirq >>
      ticks.steal;
  // A line with fewer than eight numbers still passes once a non-zero idle count has been read.
  return !fields.fail() || ticks.idle != 0;
}

// At 100 ticks per second one tick is 100000 units, so 250 ticks give 25000000, or 2.5 seconds.
std::int64_t TicksTo100ns(unsigned long long ticks) {
  static const long hz = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
  return static_cast<std::int64_t>(ticks * (10000000ull / static_cast<unsigned long long>(hz)));
}

}  // namespace

BOOL GetSystemTimes(LPFILETIME idleTime, LPFILETIME kernelTime, LPFILETIME userTime) {
  ProcessorTicks t;
  if (!ReadProcessorTicks(t)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // Waiting for I/O counts as idle, and idle is also part of kernel time, as on Windows: busy time
  // is kernel plus user minus idle.
  const unsigned long long idle = t.idle + t.iowait;
  if (idleTime) *idleTime = tw::Int64ToFileTime(TicksTo100ns(idle));
  if (kernelTime) *kernelTime = tw::Int64ToFileTime(TicksTo100ns(t.system + t.irq + t.softirq + t.steal + idle));
  if (userTime) *userTime = tw::Int64ToFileTime(TicksTo100ns(t.user + t.nice));
  return TRUE;
}

NTSTATUS NtQuerySystemInformation(int informationClass, LPVOID information, ULONG length, ULONG* returnLength) {
  const auto answer = [&](const void* data, ULONG size) {
    // The size is stored before the buffer is checked, so a call with a null or short buffer still
    // learns how much to allocate.
    if (returnLength) *returnLength = size;
    if (!information || length < size) return STATUS_INFO_LENGTH_MISMATCH;
    std::memcpy(information, data, size);
    return STATUS_SUCCESS;
  };
  switch (informationClass) {
    case SystemBasicInformation: {
      unsigned char basic[44] = {};
      SYSTEM_INFO info{};
      GetSystemInfo(&info);
      // The count has a single byte here, so more than 255 processors are reported as 255.
      basic[40] = static_cast<unsigned char>(info.dwNumberOfProcessors > 255 ? 255 : info.dwNumberOfProcessors);
      return answer(basic, sizeof basic);
    }
    case SystemPerformanceInformation: {
      unsigned char performance[312] = {};
      ProcessorTicks t;
      if (!ReadProcessorTicks(t)) return STATUS_INVALID_INFO_CLASS;
      const std::int64_t idle = TicksTo100ns(t.idle + t.iowait);
      // Idle time fills the first eight bytes; the rest stays zero.
      std::memcpy(performance, &idle, sizeof idle);
      return answer(performance, sizeof performance);
    }
    case SystemTimeOfDayInformation: {
      unsigned char timeOfDay[32] = {};
      FILETIME now{};
      GetSystemTimeAsFileTime(&now);
      const std::int64_t current = tw::FileTimeToInt64(now);
      // Boot stays equal to the current time if /proc/uptime can't be read; an uptime of 12.5
      // moves it back 125000000 units.
      std::int64_t boot = current;
      std::ifstream uptime("/proc/uptime");
      double seconds = 0;
      if (uptime >> seconds) boot -= static_cast<std::int64_t>(seconds * 1e7);
      std::memcpy(timeOfDay, &boot, sizeof boot);
      std::memcpy(timeOfDay + 8, &current, sizeof current);
      return answer(timeOfDay, sizeof timeOfDay);
    }
    default:
      if (returnLength) *returnLength = 0;
      return STATUS_INVALID_INFO_CLASS;
  }
}
