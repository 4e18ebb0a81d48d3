// LegacyClient: the one object through which code of the older module interface (OmbrixLib, the
// built-in legacy modules, old plug-ins) reaches the core. It answers YIClient, the companions
// YIClient2 to YIClient11 and the allocator YIMemory; callers use their operations by position.
// Made by the V2Client host's Initialize and handed to YyxInit; the host outlives it. Holds one
// reference of PropertyService. UI thread, except ExecInMainThread and the allocator (any
// thread); the count is atomic.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/LegacyHelpers.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "ombrixlib/YIBrowser.h"
#include "ombrixlib/YIClient.h"
#include "platform/com/object.h"

class LegacyHost;

// The open settings of a bookmark item, as the client's navigation applies them.
struct BookmarkOpenSettings {
  std::u16string address;
  std::u16string engine = u"auto";
  std::u16string optionText;  // "auto" and "default" mean none
  INT numberA = 0;            // applied only when not 0
  BYTE lock = 0;
  INT numberB = 0;
  BYTE flags = 0;  // the seven option flags as one bit set
};

// Made by Make (a holder; null when memory runs out). IUnknown is answered as YIClient2, the
// first entry.
class LegacyClient final
    : public tw::ComObject<LegacyClient, NullDispatch<YIClient2>, YIClient, NullDispatch<YIClient3>,
                           NullDispatch<YIClient4>, NullDispatch<YIClient5>, NullDispatch<YIClient6>,
                           NullDispatch<YIClient7>, NullDispatch<YIClient8>, NullDispatch<YIClient9>,
                           NullDispatch<YIClient10>, YIClient11, YIMemory> {
 public:
  YIClient* AsClient() { return this; }
  YIMemory* AsMemory() { return this; }

  // YIClient
  void GetUserAgent(WCHAR** text) override;
  void Reserved1(UINT_PTR) override {}
  HINSTANCE GetModuleInstance() override;
  HWND GetMainWindow() override;
  UINT_PTR Reserved2() override { return 0; }
  bool CreateInstance(REFIID iid, void** object) override;
  bool GetModuleInterface(REFIID iid, void** object) override;
  YIPlugin* FindPlugin(const WCHAR* name) override;
  int GetPluginCount() override;
  YIPlugin* GetPlugin(int index) override;
  bool GetSpecialPath(UINT id, WCHAR** path) override;
  YIWindow* Navigate(const WCHAR* engine, const WCHAR* address, int openMode) override;
  YIWindow* NavigateInNewTab(const WCHAR* engine, const WCHAR* address, int openMode, YIWindow* opener) override;
  UINT_PTR Reserved3(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return 0; }
  YIWindow* OpenBookmarkItem(YIBookmarkItem* item, int openMode, bool inCurrentWindow) override;
  void Reserved4(UINT_PTR) override {}
  UINT_PTR Reserved5(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return 0; }
  void Reserved6(UINT_PTR, UINT_PTR) override {}
  bool Reserved7(UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved8(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved9(UINT_PTR) override { return false; }
  void GetStyleName(WCHAR** text) override;
  void GetStyleName2(WCHAR** text) override { GetStyleName(text); }
  void SetStatusText(const WCHAR* text) override;
  bool Reserved10(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  UINT_PTR Reserved11() override { return 0; }
  void Reserved12(UINT_PTR, UINT_PTR) override {}
  UINT_PTR Reserved13(UINT_PTR) override { return 0; }
  void Reserved14(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override {}
  bool Reserved15(UINT_PTR, UINT_PTR) override { return false; }
  void GetBrowserAreaRect(LONG* left, LONG* top, LONG* right, LONG* bottom) override;
  bool IsNewWindowWhenNavigationLock() override;
  bool IsClosingNavigationLockWindowEnabled() override;
  bool IsBookmarkMenuOpenNewWindow() override;
  bool IsBookmarkMenuActivateNewWindow() override;
  bool IsBookmarkMenuShowOpenThisFolder() override;
  int GetMaxMenuLength() override;
  int GetMenuDisplayMethod() override;
  int GetMaxMenuItems() override;
  void GetHomePage(WCHAR** text) override;
  bool IsScriptEnabled() override;
  bool IsToolBarOptionEnabled() override { return false; }
  bool IsShowBorderWhenClassic() override;
  bool IsFaviconEnabled() override;
  bool SetTimer(YyxClientCallback callback, void* argument, DWORD delay) override;
  bool IsMenuBarOptionEnabled() override { return false; }
  bool IsFileCacheEnabled() override { return false; }
  bool Reserved16(UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved17(UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved18(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  bool Reserved19(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  ~LegacyClient() override;
  YIWindow* NavigateWithFlags(const WCHAR* engine, const WCHAR* address, int openMode, bool settingsFlag,
                              void* settings, YIBookmarkItem* item) override;
  YIWindow* NavigateFull(const WCHAR* engine, const WCHAR* address, int openMode, bool optionFlag, DWORD optionValue,
                         bool settingsFlag, void* settings, YIBookmarkItem* item) override;

  // YIClient2
  bool STDMETHODCALLTYPE ShowPopupMenu(const WCHAR* menu, int x, int y, WCHAR** chosen, bool flagA,
                                       bool flagB) override;
  // YIClient3, YIClient4, YIClient5 and YIClient9: reserved
  UINT_PTR STDMETHODCALLTYPE Client3Reserved1() override { return 0; }
  UINT_PTR STDMETHODCALLTYPE Client3Reserved2() override { return 0; }
  UINT_PTR STDMETHODCALLTYPE Client3Reserved3() override { return 0; }
  bool STDMETHODCALLTYPE Client3Reserved4() override { return true; }
  bool STDMETHODCALLTYPE Client3Reserved5(UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Client3Reserved6(UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Client4Reserved1(UINT_PTR, UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Client4Reserved2(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override {
    return false;
  }
  UINT_PTR STDMETHODCALLTYPE Client5Reserved1() override { return 0; }
  UINT_PTR STDMETHODCALLTYPE Client5Reserved2() override { return 0; }
  UINT_PTR STDMETHODCALLTYPE Client5Reserved3() override { return 0; }
  void STDMETHODCALLTYPE Client9Reserved1(UINT_PTR, UINT_PTR, UINT_PTR) override {}
  void STDMETHODCALLTYPE Client9Reserved2(UINT_PTR, UINT_PTR, UINT_PTR) override {}
  // YIClient6
  void STDMETHODCALLTYPE ExecInMainThread(YyxClientCallback callback, void* argument) override;
  // YIClient7
  int STDMETHODCALLTYPE StringToId(const WCHAR* text) override;
  void STDMETHODCALLTYPE IdToString(int id, WCHAR** text) override;
  // YIClient8
  HRESULT STDMETHODCALLTYPE SetHomePage(const WCHAR* address) override;
  // YIClient10
  bool STDMETHODCALLTYPE PreTranslateMessage(MSG* message) override;
  int STDMETHODCALLTYPE GetMessageIdCount() override;
  UINT STDMETHODCALLTYPE GetMessageIdAt(int index) override;
  void STDMETHODCALLTYPE PushPair(int first, int second) override;
  void STDMETHODCALLTYPE PopPair(int* first, int* second) override;
  void STDMETHODCALLTYPE RemovePair(int first, int second) override;
  YIWindow* STDMETHODCALLTYPE Navigate(const WCHAR* engine, const WCHAR* address, int openMode, bool optionFlag,
                                       DWORD optionValue) override;
  // YIMemory
  void* STDMETHODCALLTYPE Alloc(SIZE_T size) override;
  void STDMETHODCALLTYPE Free(void* block) override;
  void* STDMETHODCALLTYPE DebugAlloc(SIZE_T size, const WCHAR* file, int line) override;
  void STDMETHODCALLTYPE DebugFree(void* block) override;
  // YIClient11: the core's services, plug-ins, events, actions, settings, texts and fonts.
  HRESULT STDMETHODCALLTYPE GetService(const WCHAR* contract, IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE GetPlugin(const WCHAR* contract, IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE FireEvent(const WCHAR* name, const WCHAR* parameters, bool post) override;
  HRESULT STDMETHODCALLTYPE ExecuteAction(const WCHAR* name, const WCHAR* parameters) override;
  HRESULT STDMETHODCALLTYPE GetProperty(const WCHAR* key, WCHAR** text) override;
  HRESULT STDMETHODCALLTYPE GetLanguage(WCHAR** language) override;
  HRESULT STDMETHODCALLTYPE GetClientSetting(const WCHAR* section, const WCHAR* key, WCHAR** text) override;
  HRESULT STDMETHODCALLTYPE SetClientSetting(const WCHAR* section, const WCHAR* key, const WCHAR* value) override;
  HRESULT STDMETHODCALLTYPE LoadString(const WCHAR* file, const WCHAR* key, WCHAR** text) override;
  // One reference per listener and name; the first listener of a name subscribes the client's
  // one core listener to it, the last one gone unsubscribes it.
  HRESULT STDMETHODCALLTYPE AddEventListener(const WCHAR* name, YIClientEventListener* listener) override;
  HRESULT STDMETHODCALLTYPE RemoveEventListener(const WCHAR* name, YIClientEventListener* listener) override;
  // The handler is borrowed: it stays alive until its action is unregistered.
  HRESULT STDMETHODCALLTYPE RegisterAction(const WCHAR* name, YIClientAction* handler) override;
  HRESULT STDMETHODCALLTYPE UnregisterAction(const WCHAR* name) override;
  HRESULT STDMETHODCALLTYPE CreateMenuFont(bool bold, bool italic, bool underline, HFONT* font) override;
  // E_NOTIMPL while desktop composition is off or its colour cannot be read.
  HRESULT STDMETHODCALLTYPE GetAccentColor(COLORREF* colour) override;
  HRESULT STDMETHODCALLTYPE GetUrl(const WCHAR* name, WCHAR** address) override;
  HRESULT STDMETHODCALLTYPE GetRelocateUrl(int id, WCHAR** address) override;

 private:
  friend ComObject;
  explicit LegacyClient(LegacyHost* host);

  bool ReadBoolSetting(const char16_t* key);
  // Applies the settings to the page; true when that navigated it to the address.
  bool ApplyOpenSettings(YIBrowser* browser, const BookmarkOpenSettings& settings, const WCHAR* address);
  int ReadIntSetting(const char16_t* key);
  std::u16string ReadText(const char16_t* key);

  PropertyServicePtr properties_;
  LegacyHost* host_;  // not owned; outlives the client
  std::deque<std::pair<int, int>> pairs_;
  // Old listeners of core events by event name, one reference each, and the core listener that
  // EventService sees for all of them (made on first use).
  std::map<std::u16string, std::vector<YIClientEventListener*>> eventListeners_;
  ComPtr<YzIEventListener> coreListener_;
  // Old action handlers by action name, borrowed.
  std::map<std::u16string, YIClientAction*> actions_;
  // The core listener and the actions reach the client through this, which the destructor
  // clears, so that one EventService or ActionManager still holds calls nothing.
  std::shared_ptr<LegacyClient*> self_ = std::make_shared<LegacyClient*>(this);

  HRESULT DispatchEvent(LPCWSTR name, YzIEvent* event);
  void ExecuteLegacyAction(YzIStringDictionary* argument);
  // What is left in both maps goes back, so that EventService and ActionManager hold nothing
  // of the client.
  void ReleaseListenersAndActions();
};
