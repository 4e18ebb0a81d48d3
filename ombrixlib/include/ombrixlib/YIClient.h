// The host object of the older module interface and the interfaces of it that this library
// calls. The host (Core's LegacyClient) implements them; old modules and this library call
// their operations by position, so the order of the slots below is part of the interface.
// UI thread, except YIClient6::ExecInMainThread and YIMemory, which any thread may call.
#pragma once

#include "platform/com/automation.h"
#include "platform/com/unknown.h"
#include "ombrixlib/OmbrixLibApi.h"

class YIPlugin;
class YIWindow;       // an old-interface browser window
class YIBookmarkItem;  // an old-interface bookmark item

using YyxClientCallback = void (*)(void* argument);

// No IUnknown head: a plain table of 54 operations, with the host's virtual destructor between
// Reserved19 and NavigateWithFlags. Texts handed out are YyxAlloc blocks for the receiver.
class YIClient {
 public:
  virtual void GetUserAgent(WCHAR** text) = 0;
  virtual void Reserved1(UINT_PTR value) = 0;
  virtual HINSTANCE GetModuleInstance() = 0;
  virtual HWND GetMainWindow() = 0;
  virtual UINT_PTR Reserved2() = 0;
  virtual bool CreateInstance(REFIID iid, void** object) = 0;
  virtual bool GetModuleInterface(REFIID iid, void** object) = 0;
  virtual YIPlugin* FindPlugin(const WCHAR* name) = 0;
  virtual int GetPluginCount() = 0;
  virtual YIPlugin* GetPlugin(int index) = 0;
  // The folder of the id as a new YyxAlloc block of 520 units; false, nothing written, for an
  // unknown id.
  virtual bool GetSpecialPath(UINT id, WCHAR** path) = 0;
  virtual YIWindow* Navigate(const WCHAR* engine, const WCHAR* address, int openMode) = 0;
  virtual YIWindow* NavigateInNewTab(const WCHAR* engine, const WCHAR* address, int openMode, YIWindow* opener) = 0;
  virtual UINT_PTR Reserved3(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual YIWindow* OpenBookmarkItem(YIBookmarkItem* item, int openMode, bool inCurrentWindow) = 0;
  virtual void Reserved4(UINT_PTR) = 0;
  virtual UINT_PTR Reserved5(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual void Reserved6(UINT_PTR, UINT_PTR) = 0;
  virtual bool Reserved7(UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual bool Reserved8(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual bool Reserved9(UINT_PTR) = 0;
  virtual void GetStyleName(WCHAR** text) = 0;
  virtual void GetStyleName2(WCHAR** text) = 0;
  virtual void SetStatusText(const WCHAR* text) = 0;
  virtual bool Reserved10(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual UINT_PTR Reserved11() = 0;
  virtual void Reserved12(UINT_PTR, UINT_PTR) = 0;
  virtual UINT_PTR Reserved13(UINT_PTR) = 0;
  virtual void Reserved14(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual bool Reserved15(UINT_PTR, UINT_PTR) = 0;
  virtual void GetBrowserAreaRect(LONG* left, LONG* top, LONG* right, LONG* bottom) = 0;
  virtual bool IsNewWindowWhenNavigationLock() = 0;
  virtual bool IsClosingNavigationLockWindowEnabled() = 0;
  virtual bool IsBookmarkMenuOpenNewWindow() = 0;
  virtual bool IsBookmarkMenuActivateNewWindow() = 0;
  virtual bool IsBookmarkMenuShowOpenThisFolder() = 0;
  virtual int GetMaxMenuLength() = 0;
  virtual int GetMenuDisplayMethod() = 0;
  virtual int GetMaxMenuItems() = 0;
  virtual void GetHomePage(WCHAR** text) = 0;
  virtual bool IsScriptEnabled() = 0;
  virtual bool IsToolBarOptionEnabled() = 0;
  virtual bool IsShowBorderWhenClassic() = 0;
  virtual bool IsFaviconEnabled() = 0;
  virtual bool SetTimer(YyxClientCallback callback, void* argument, DWORD delay) = 0;
  virtual bool IsMenuBarOptionEnabled() = 0;
  // Whether the library's file text cache may be used.
  virtual bool IsFileCacheEnabled() = 0;
  virtual bool Reserved16(UINT_PTR, UINT_PTR) = 0;
  virtual bool Reserved17(UINT_PTR, UINT_PTR) = 0;
  virtual bool Reserved18(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual bool Reserved19(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual ~YIClient() = default;
  virtual YIWindow* NavigateWithFlags(const WCHAR* engine, const WCHAR* address, int openMode, bool settingsFlag,
                                      void* settings, YIBookmarkItem* item) = 0;
  virtual YIWindow* NavigateFull(const WCHAR* engine, const WCHAR* address, int openMode, bool optionFlag,
                                 DWORD optionValue, bool settingsFlag, void* settings, YIBookmarkItem* item) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClient, "504E78E5-2A4D-4CCC-963F-DD94F31570FF")

// The host's main-thread executor, asked of the host by its id.
class YIClient6 : public IDispatch {
 public:
  // Queues callback(argument) for the UI thread and returns at once. Any thread.
  virtual void STDMETHODCALLTYPE ExecInMainThread(YyxClientCallback callback, void* argument) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClient6, "AD5E09D5-75EF-4DF2-AD57-0FCA58B8E3CF")

// The allocator handed to YyxInit beside the client; no IUnknown head. Any thread.
class YIMemory {
 public:
  virtual void* STDMETHODCALLTYPE Alloc(SIZE_T size) = 0;
  virtual void STDMETHODCALLTYPE Free(void* block) = 0;
  virtual void* STDMETHODCALLTYPE DebugAlloc(SIZE_T size, const WCHAR* file, int line) = 0;
  virtual void STDMETHODCALLTYPE DebugFree(void* block) = 0;
};
TW_DECLARE_INTERFACE_ID(YIMemory, "8B786C60-FF9F-4BE6-B7F3-88B6FDC7D4D0")

// The head of every old-interface module and plug-in object.
class YIPlugin : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE InitializePlugin() = 0;
  virtual bool STDMETHODCALLTYPE FinalizePlugin() = 0;
  virtual void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) = 0;
  virtual int STDMETHODCALLTYPE GetPluginVersion() = 0;
};
TW_DECLARE_INTERFACE_ID(YIPlugin, "0C68BF7B-37F5-4828-8B9A-D3811004B4F7")

// The colour interface of the host's skin module (second interface of that module).
class YISkinColors : public YIPlugin {
 public:
  virtual int STDMETHODCALLTYPE GetColorSource(int colorId) = 0;
  virtual COLORREF STDMETHODCALLTYPE GetColor(int colorId) = 0;
  virtual void STDMETHODCALLTYPE RefreshSystemColors() = 0;
  virtual void STDMETHODCALLTYPE RefreshThemeColors() = 0;
  virtual void STDMETHODCALLTYPE ResolveColors() = 0;
  virtual void STDMETHODCALLTYPE SetThemeWindow(HWND window) = 0;
  virtual HWND STDMETHODCALLTYPE GetThemeWindow() = 0;
  virtual bool STDMETHODCALLTYPE IsThemeActive() = 0;
};
TW_DECLARE_INTERFACE_ID(YISkinColors, "6C3DEE9F-03DB-4672-81B3-CB929D80F6B9")

// Interface ids of the host's modules that this library asks for.
inline constexpr IID IID_YISkinManagerModule = tw::GuidFromText("E574CC8B-556B-445B-99EF-CD62A506CCA0");
inline constexpr IID IID_YIMainThreadExecutor = tw::GuidFromText("AD5E09D5-75EF-4DF2-AD57-0FCA58B8E3CF");
