// The host object of the older module interface and the interfaces of it that this library
// calls. The host (Core's LegacyClient) implements them; old modules and this library call
// their operations by position, so the order of the slots below is part of the interface.
// UI thread, except YIClient6::ExecInMainThread and YIMemory, which any thread may call.
#pragma once

#include "platform/com/automation.h"
#include "platform/com/unknown.h"
#include "platform/user.h"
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

// The host's companion interfaces, asked of the host by their ids. Each begins with IDispatch,
// whose members do nothing; the reserved operations keep their positions and fixed answers.
class YIClient2 : public IDispatch {
 public:
  // Shows the menu file's popup at the screen point and gives the chosen item's text as a new
  // YyxAlloc block; true when an item was chosen. Both flags must be true.
  virtual bool STDMETHODCALLTYPE ShowPopupMenu(const WCHAR* menu, int x, int y, WCHAR** chosen, bool flagA,
                                               bool flagB) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClient2, "86274B4E-16A4-43E2-9F0C-AC96EC7A580E")

class YIClient3 : public IDispatch {
 public:
  virtual UINT_PTR STDMETHODCALLTYPE Client3Reserved1() = 0;  // 0
  virtual UINT_PTR STDMETHODCALLTYPE Client3Reserved2() = 0;  // 0
  virtual UINT_PTR STDMETHODCALLTYPE Client3Reserved3() = 0;  // 0
  virtual bool STDMETHODCALLTYPE Client3Reserved4() = 0;      // true
  virtual bool STDMETHODCALLTYPE Client3Reserved5(UINT_PTR) = 0;  // false
  virtual bool STDMETHODCALLTYPE Client3Reserved6(UINT_PTR) = 0;  // false
};
TW_DECLARE_INTERFACE_ID(YIClient3, "A754095B-9640-4F97-89F5-C301D8A8FF8D")

class YIClient4 : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE Client4Reserved1(UINT_PTR, UINT_PTR, UINT_PTR) = 0;  // false
  virtual bool STDMETHODCALLTYPE Client4Reserved2(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) = 0;  // false
};
TW_DECLARE_INTERFACE_ID(YIClient4, "3887B022-72A5-4520-98C9-892DBF1055D9")

class YIClient5 : public IDispatch {
 public:
  virtual UINT_PTR STDMETHODCALLTYPE Client5Reserved1() = 0;  // 0
  virtual UINT_PTR STDMETHODCALLTYPE Client5Reserved2() = 0;  // 0
  virtual UINT_PTR STDMETHODCALLTYPE Client5Reserved3() = 0;  // 0
};
TW_DECLARE_INTERFACE_ID(YIClient5, "37C75CF5-BBC7-471F-8D63-14B0D7EF81E4")

// The host's main-thread executor.
class YIClient6 : public IDispatch {
 public:
  // Queues callback(argument) for the UI thread and returns at once. Any thread.
  virtual void STDMETHODCALLTYPE ExecInMainThread(YyxClientCallback callback, void* argument) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClient6, "AD5E09D5-75EF-4DF2-AD57-0FCA58B8E3CF")

// The library's string ids.
class YIClient7 : public IDispatch {
 public:
  virtual int STDMETHODCALLTYPE StringToId(const WCHAR* text) = 0;
  virtual void STDMETHODCALLTYPE IdToString(int id, WCHAR** text) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClient7, "CB303CC7-8D03-422F-907B-0108FCE739D4")

class YIClient8 : public IDispatch {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetHomePage(const WCHAR* address) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClient8, "6C90EB9D-5FE9-4F0A-8DEF-1FD7049ADA36")

class YIClient9 : public IDispatch {
 public:
  virtual void STDMETHODCALLTYPE Client9Reserved1(UINT_PTR, UINT_PTR, UINT_PTR) = 0;
  virtual void STDMETHODCALLTYPE Client9Reserved2(UINT_PTR, UINT_PTR, UINT_PTR) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClient9, "F5A16B7C-CB08-4677-8CE5-8A487F3896D1")

// What the page engines' browser threads use: the host's pre-translation, the message kinds it
// never looks at, and a queue of number pairs.
class YIClient10 : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) = 0;
  virtual int STDMETHODCALLTYPE GetMessageIdCount() = 0;
  virtual UINT STDMETHODCALLTYPE GetMessageIdAt(int index) = 0;
  virtual void STDMETHODCALLTYPE PushPair(int first, int second) = 0;
  // The oldest pair, removed; 0 and 0 when the queue is empty.
  virtual void STDMETHODCALLTYPE PopPair(int* first, int* second) = 0;
  virtual void STDMETHODCALLTYPE RemovePair(int first, int second) = 0;
  virtual YIWindow* STDMETHODCALLTYPE Navigate(const WCHAR* engine, const WCHAR* address, int openMode,
                                               bool optionFlag, DWORD optionValue) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClient10, "50D8DF17-F984-4771-8B39-632DE4790994")

// Old-interface code's listener of core events and its action handler. The client calls only
// their one operation and never queries them; the results are not looked at.
class YIClientEventListener : public IUnknown {
 public:
  // parameters: the event's parameter dictionary as a JSON object of strings, or empty.
  virtual HRESULT STDMETHODCALLTYPE OnEvent(const WCHAR* name, const WCHAR* parameters) = 0;
};
class YIClientAction : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Execute(const WCHAR* name, const WCHAR* parameters) = 0;
};

// The newest companion: the core's services, events, actions and texts, with HRESULTs. No
// IDispatch part.
class YIClient11 : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetService(const WCHAR* contract, IUnknown** service) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPlugin(const WCHAR* contract, IUnknown** plugin) = 0;
  // parameters: a JSON object text or null; post: through the task queue instead of at once.
  virtual HRESULT STDMETHODCALLTYPE FireEvent(const WCHAR* name, const WCHAR* parameters, bool post) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExecuteAction(const WCHAR* name, const WCHAR* parameters) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperty(const WCHAR* key, WCHAR** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLanguage(WCHAR** language) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClientSetting(const WCHAR* section, const WCHAR* key, WCHAR** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClientSetting(const WCHAR* section, const WCHAR* key, const WCHAR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadString(const WCHAR* file, const WCHAR* key, WCHAR** text) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddEventListener(const WCHAR* name, YIClientEventListener* listener) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveEventListener(const WCHAR* name, YIClientEventListener* listener) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterAction(const WCHAR* name, YIClientAction* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterAction(const WCHAR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateMenuFont(bool bold, bool italic, bool underline, HFONT* font) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAccentColor(COLORREF* color) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUrl(const WCHAR* name, WCHAR** address) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRelocateUrl(int id, WCHAR** address) = 0;
};
TW_DECLARE_INTERFACE_ID(YIClient11, "AD39EE8D-0EEB-475C-B3CC-8BC8B2C3FAD0")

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

// The page-engine module of an old browser plug-in: it makes the engine's old browsers and names
// the engine. The operations after GetEngineGuid that the host does not call follow in the
// engine modules' own declarations.
class YIBrowserFactory : public YIPlugin {
 public:
  virtual bool STDMETHODCALLTYPE Reserved11() = 0;  // true
  virtual void STDMETHODCALLTYPE GetObjectIid(IID* iid) = 0;
  // A new old browser for the object id, with one reference; false for another id.
  virtual bool STDMETHODCALLTYPE CreateInstance(REFIID iid, void** object) = 0;
  virtual int STDMETHODCALLTYPE Reserved14() = 0;  // 0
  virtual void STDMETHODCALLTYPE GetName(WCHAR** name) = 0;
  // The engine's GUID text as a new YyxAlloc block.
  virtual void STDMETHODCALLTYPE GetEngineGuid(WCHAR** guid) = 0;
  // Whether the engine is offered; every built-in engine answers true.
  virtual bool STDMETHODCALLTYPE IsAvailable() = 0;
};
TW_DECLARE_INTERFACE_ID(YIBrowserFactory, "8BB3A685-01F7-466C-9320-EA4FEC9C955F")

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
