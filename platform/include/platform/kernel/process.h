// Processes: starting a program from a Windows command line, process handles that are signalled
// when the process ends, exit codes, termination, opening another process by id (a pidfd, so a
// reused id is never followed), the Windows command-line quoting rules, and snapshots of the
// system's processes and threads. Every function may be called from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base.h"
#include "platform/kernel/object.h"
#include "platform/kernel/thread.h"

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

#define CREATE_NEW_CONSOLE 0x00000010u
#define DETACHED_PROCESS 0x00000008u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define REALTIME_PRIORITY_CLASS 0x00000100u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define CREATE_NO_WINDOW 0x08000000u
#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts `applicationName`, or the program named first on `commandLine`, with the arguments the
// Windows C run-time parses from `commandLine`; a program without a folder is looked for on
// PATH. The child inherits the environment unless `environment` is given. The window show state
// a Windows program would get (STARTF_USESHOWWINDOW, or hidden for CREATE_NO_WINDOW) reaches
// the child as TARNWICK_SHOW_WINDOW. hThread is a second handle to the process, signalled at
// the same time; dwThreadId is the child's first thread.
TW_PLATFORM_API BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                                    LPPROCESS_INFORMATION processInformation);
// STILL_ACTIVE while the process runs. Linux keeps 8 bits of an exit code; a process ended by a
// signal that TerminateProcess did not send reads 128 + the signal number.
TW_PLATFORM_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
TW_PLATFORM_API BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Ends the process with the code (its 8 low bits), running its exit handlers. Hookable
// (entry_hooks.h): a hook may return instead.
TW_PLATFORM_API void ExitProcess(UINT exitCode);
// Ends the process at once after the message (on standard error, or in a box where the display
// shows one), with the code of a fatal application exit (0x40000015, 21 in 8 bits); FatalExit
// at once with its code. Both hookable.
TW_PLATFORM_API void FatalAppExitW(UINT action, LPCWSTR message);
TW_PLATFORM_API void FatalExit(int exitCode);
// A handle to a live process of the system, signalled when it ends.
TW_PLATFORM_API HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
TW_PLATFORM_API DWORD GetProcessId(HANDLE process);
// The processors this process may run on (those of its main thread, as taskset sets them) and
// those of the machine (GetSystemInfo's), one bit each from processor 0, the first 64 only.
// This process only: another's handle fails with ERROR_ACCESS_DENIED.
TW_PLATFORM_API BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);
// A process's priority class, kept per process by this library (the scheduler is not asked):
// NORMAL_PRIORITY_CLASS until set. Fails with ERROR_INVALID_PARAMETER for a value that is not
// one class, ERROR_INVALID_HANDLE for a handle that is not a process.
TW_PLATFORM_API BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
TW_PLATFORM_API DWORD GetPriorityClass(HANDLE process);
// The path of a process's program (a null module) or of one of this process's own modules.
// The path is cut to size - 1 characters and a terminator when it does not fit; answers the
// characters copied. Fails with ERROR_ACCESS_DENIED for another user's process, ERROR_PARTIAL_COPY
// for a process that has ended, ERROR_INVALID_HANDLE for another process's module (module
// handles are this process's own).
TW_PLATFORM_API DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size);

// This process's arguments, quoted back into one Windows command line.
TW_PLATFORM_API LPWSTR GetCommandLineW();
// One block (the pointers, then the texts), freed with LocalFree.
TW_PLATFORM_API LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argumentCount);

namespace tw {

// Splits a command line as the Windows C run-time does for main's argv: the program name ends
// at the first blank outside quotes and takes no escapes; in the arguments, 2n backslashes
// before a quote give n backslashes and the quote opens or closes quoting, 2n+1 give n and a
// literal quote, other backslashes are literal, and "" inside quotes is a literal quote.
TW_PLATFORM_API std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);
// The inverse: quotes each argument so that SplitCommandLine gives it back.
TW_PLATFORM_API std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);

}  // namespace tw

// --- toolhelp snapshots of the system's processes and threads ---
#define TH32CS_SNAPPROCESS 0x00000002u
#define TH32CS_SNAPTHREAD 0x00000004u

struct THREADENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ThreadID;
  DWORD th32OwnerProcessID;
  LONG tpBasePri;
  LONG tpDeltaPri;
  DWORD dwFlags;
};
using LPTHREADENTRY32 = THREADENTRY32*;

struct PROCESSENTRY32W {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];  // the program's file name, without its folder
};
using LPPROCESSENTRY32W = PROCESSENTRY32W*;

// Thread ids are the kernel's, as GetCurrentThreadId answers them. INVALID_HANDLE_VALUE on
// failure. Entries must have dwSize set (ERROR_BAD_LENGTH otherwise); the end of the list is
// ERROR_NO_MORE_FILES.
TW_PLATFORM_API HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
TW_PLATFORM_API BOOL Thread32First(HANDLE snapshot, LPTHREADENTRY32 entry);
TW_PLATFORM_API BOOL Thread32Next(HANDLE snapshot, LPTHREADENTRY32 entry);
TW_PLATFORM_API BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
TW_PLATFORM_API BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);

// --- process memory ---
struct PROCESS_MEMORY_COUNTERS {
  DWORD cb;
  DWORD PageFaultCount;
  SIZE_T PeakWorkingSetSize;
  SIZE_T WorkingSetSize;
  SIZE_T QuotaPeakPagedPoolUsage;
  SIZE_T QuotaPagedPoolUsage;
  SIZE_T QuotaPeakNonPagedPoolUsage;
  SIZE_T QuotaNonPagedPoolUsage;
  SIZE_T PagefileUsage;
  SIZE_T PeakPagefileUsage;
};
struct PROCESS_MEMORY_COUNTERS_EX {
  DWORD cb;
  DWORD PageFaultCount;
  SIZE_T PeakWorkingSetSize;
  SIZE_T WorkingSetSize;
  SIZE_T QuotaPeakPagedPoolUsage;
  SIZE_T QuotaPagedPoolUsage;
  SIZE_T QuotaPeakNonPagedPoolUsage;
  SIZE_T QuotaNonPagedPoolUsage;
  SIZE_T PagefileUsage;
  SIZE_T PeakPagefileUsage;
  SIZE_T PrivateUsage;
};
using PPROCESS_MEMORY_COUNTERS = PROCESS_MEMORY_COUNTERS*;
// The calling process's figures from /proc: the working set is the resident size, the private
// usage the resident anonymous memory and its swap (what the process itself has written). `size`
// is the record's: the plain record or the extended one. Another process's figures are not
// offered (ERROR_ACCESS_DENIED).
TW_PLATFORM_API BOOL GetProcessMemoryInfo(HANDLE process, PPROCESS_MEMORY_COUNTERS counters, DWORD size);
// Copies `size` bytes to `address` of this process (its pseudo-handle or a handle of it), lifting
// the protection of the pages for the write and putting it back; another process's memory is
// ERROR_ACCESS_DENIED, an address outside the mapped pages ERROR_NOACCESS.
TW_PLATFORM_API BOOL WriteProcessMemory(HANDLE process, LPVOID address, LPCVOID buffer, SIZE_T size, SIZE_T* written);
