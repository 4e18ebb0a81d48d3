// The memory of the library boundary and the library's process-wide basics: YyxAlloc/YyxFree
// (blocks and texts that cross the boundary, freed by whichever side receives them), the
// small-block pool of the UI thread, the stored host object and main-thread id, the library
// version and the release-build assertion.
//
// YyxAlloc, YyxFree, YyxThreadSafeFunction and ExecInMainThread may be called from any thread.
// The small-block pool has no lock and belongs to the UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

class YIClient;
class YIMemory;

// Blocks from the process heap; null on failure. YyxFree accepts null.
YYX_API void* YyxAlloc(SIZE_T size);
YYX_API void YyxFree(void* block);

// The small-block pool: requests below 10240 bytes are served from ten preallocated blocks, the
// most recently freed block first; larger requests, and any request while all ten are in use,
// come from the heap. UI thread only.
YYX_API void* YyxLightAlloc(SIZE_T size);
YYX_API void YyxLightFree(void* data);

// The version of this library's interface.
YYX_API int YyxGetLibVersion();

// The host object handed to YyxInit; null before it and after YyxTerminate.
YYX_API YIClient* YyxGetClient();
YYX_API YIMemory* YyxGetMemory();

// The id of the UI thread, recorded by the host before YyxInit (0 until then).
YYX_API void _YyxSetMainThreadId(DWORD threadId);
YYX_API DWORD YyxGetMainThreadId();

// The colour the host's skin module gives for the id; 0 when the host or its module does not
// answer.
YYX_API COLORREF YyxGetColor(int colorId);

using YyxMainThreadCallback = void (*)(void* argument);

class YYX_API YyxThreadSafeFunction {
 public:
  YyxThreadSafeFunction& operator=(const YyxThreadSafeFunction&) { return *this; }

  static void* Alloc(SIZE_T size);
  static void Free(void* block);
  // A YyxAlloc copy of the text with its terminator; the text must not be null.
  static WCHAR* DupString(const WCHAR* text);
  // Hands the call to the host's main-thread executor, which runs it later on the UI thread;
  // returns at once. Without a host nothing happens and the callback is never run. Any thread.
  static void ExecInMainThread(YyxMainThreadCallback callback, void* argument);
};

// The record of the last failed release assertion.
struct YReleaseAssertData {
  const char* function;  // not copied
  int line;
  char modulePath[260];
};

class YYX_API YReleaseAssert {
 public:
  YReleaseAssert& operator=(const YReleaseAssert&) { return *this; }

  // Nothing when the condition holds; else fills the record and stops in a breakpoint trap,
  // which ends the process when no debugger is attached.
  static void ReleaseAssert(int condition, const char* modulePath, const char* function, int line);
  static YReleaseAssertData* GetReleaseAssertData();

  static YReleaseAssertData m_tReleaseAssertData;
};

// Plain exports for old modules that cannot use the decorated names. The count includes the
// terminator.
extern "C" YYX_API WCHAR* YLIB_YyxAllocString(int count);
extern "C" YYX_API void YLIB_YyxFreeString(WCHAR* text);
