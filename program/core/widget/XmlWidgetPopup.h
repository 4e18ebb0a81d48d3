// XmlWidgetPopup: the built-in plug-in (contract "XmlWidgetPopup", one per process) that shows
// the shell's popup menus. Widgets ask for a menu by firing "XmlWidget.MenuOpen" and its kin;
// the plug-in builds the menu's widget definitions from its registered source, shows it in a
// widget window of its own placed against an anchor, and pumps messages until the menu closes,
// then fires the chosen item's action. Menus nest; the open ones form one process-wide list,
// newest first, under one recursive lock.
//
// Threads: everything runs on the UI thread that made the plug-in (its listeners are delivered
// there), except the thread-wide input hooks, whose callbacks run on whichever thread receives
// the input. A callback reads the open-menu list under its lock and decides there whether the
// input is swallowed; what it does to a menu's document is handed to the UI thread. The hooks
// share only HookState with the plug-in, so a callback still running after the plug-in is gone
// touches nothing freed.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "MenuBuilder.h"
#include "MenuPlacement.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIWindow.h"
#include "core_library/YzIXml.h"
#include "core_library/YzIXmlWidgetPopup.h"
#include "platform/com/object.h"
#include "platform/user.h"

namespace popup {

struct OpenMenuEntry {
  ComPtr<YzIWindow> window;  // released on the UI thread, which alone removes entries
  HWND hwnd = nullptr;       // the window's handle, for the hooks on other threads
  std::u16string id;         // the menu id, also the menu window's name
  std::u16string parentId;   // what the menu was opened from
  std::u16string windowId;   // the window that holds the opener and the hold element
  std::u16string holdId;     // the element of windowId held while the menu is open
  bool modal = true;
  bool stayOnSelected = false;
  RECT noCloseRect{};  // screen coordinates; presses inside keep the menu open
};

// The open menus of the process, newest (innermost) first. Every read and change holds the
// lock, which is recursive: listeners fired under it may read the list again on that thread.
struct OpenMenuList {
  std::recursive_mutex lock;
  std::list<OpenMenuEntry> entries;
  std::atomic<DWORD> uiThread{0};  // the thread that made the plug-in
};
OpenMenuList& OpenMenus();
bool OnUiThread();

// What the input hooks keep between calls; any thread.
struct HookState {
  std::atomic<LONG> hoverX{-1}, hoverY{-1};  // the last mouse move while a menu is open
  std::atomic<bool> alt{false};
};

// The selection sets the keyboard and the menu window send for an item.
ComPtr<YzIStringDictionary> SelectionParameters(YzIXmlElement* item, const std::u16string& windowName);
ComPtr<YzIStringDictionary> SubMenuParameters(YzIXmlElement* item, const std::u16string& windowName, bool selectFirst);
// The menu element of a menu window: the root of its renderer's document.
ComPtr<YzIXmlElement> MenuElementOf(YzIWindow* window);
// Whether the newest menu's window is enabled; E_FAIL when no menu is open.
HRESULT IsTopMenuWindowEnabled(bool* enabled);

// The input hooks' callbacks (any thread) and the accelerator tests.
void OnMouseHook(HookState& state, UINT message, POINT point, HWND target, bool* swallow);
void OnKeyboardHook(const std::shared_ptr<HookState>& state, WPARAM virtualKey, LPARAM flags, bool* swallow);
void OnActivateApp(const MSG& message);
// UI thread: what a key does to the open menus.
void HandleMenuKey(HookState& state, UINT virtualKey, bool down);
void ApplyMenuKeyFromWindow(YzIXmlElement* element, const std::u16string& key, const std::u16string& windowName);
void ApplyMenuKeyFromHook(YzIXmlElement* element, const std::u16string& key, const std::u16string& windowName);
void ChooseHighlightedItem(YzIXmlElement* menu, const std::u16string& windowName);
void OpenSubMenuOrNext(YzIXmlElement* menu, const std::u16string& windowName, bool toTheRight);
void GoToNextMenu(const std::u16string& topLevelMenuId, bool toTheRight);

class XmlWidgetPopup final : public tw::ComObject<XmlWidgetPopup, YzIXmlWidgetPopup, CorePluginPart> {
 public:
  // On the UI thread: subscribes the listeners and installs the hooks.
  static ComPtr<XmlWidgetPopup> Create();

  STDMETHODIMP GetOpenMenuIds(YzIStringArray** ids) override;
  STDMETHODIMP IsMenuOpen(LPCWSTR menuId, bool* open) override;
  STDMETHODIMP GetMenuSourceNames(YzIStringArray** names) override;
  STDMETHODIMP SetMenuSource(LPCWSTR menuId, IUnknown* source) override;
  STDMETHODIMP RemoveMenuSource(LPCWSTR menuId) override;
  STDMETHODIMP GetMenuSource(LPCWSTR menuId, IUnknown** source) override;
  STDMETHODIMP GetMenuWindowRect(LPCWSTR windowName, RECT* rect) override;
  STDMETHODIMP SetMenuWindowRect(LPCWSTR windowName, const RECT* rect) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;

  // What showing a menu needs beyond its ids.
  struct ShowOptions {
    RECT anchor{};
    AnchorFractions fractions;
    int offsetX = 0, offsetY = 0;
    std::u16string menuId, parentId, windowId, holdId;
    bool modal = true, shadow = true, stayOnSelected = false, noShadow = false, selectFirst = false;
    RECT noCloseRect{};
    std::u16string popupPos;
  };
  void OpenMenuFromEvent(const std::u16string& eventName, YzIStringDictionary* parameters);
  // Shows the menu and pumps messages until it closes; the chosen action text.
  std::u16string ShowMenu(const ShowOptions& options);
  HRESULT HideMenus(const std::u16string& menuId, const std::u16string& parentId, bool respectStay);

 private:
  friend ComObject;
  XmlWidgetPopup();
  ~XmlWidgetPopup() override;
  void Subscribe();
  void InstallHooks();
  // The registered source of a menu as a layout document; empty when none.
  ComPtr<YzIXmlDocument> SourceOf(const std::u16string& menuId) const;
  HRESULT Build(const std::u16string& menuId, const std::u16string& home = u"", const std::u16string& element = u"",
                int startIndex = 0);
  bool AnyMenuOpen() const;
  // Whether the event is done before a menu is shown: a change with no menu of its parent
  // open, or a toggle of an open menu, which closes it.
  bool IgnoredOrToggledOff(const std::u16string& eventName, const MenuOpenOptions& options);
  // A top-level choice (or any, while the open menu stays on selection) fires its action
  // with the opening event's parameters.
  void PostChosenAction(const std::u16string& action, bool subMenu, YzIStringDictionary* parameters);

  // The listeners of the menu events.
  HRESULT OnMenuOpen(LPCWSTR eventId, YzIEvent* event);
  HRESULT OnMenuOpenDelay(YzIEvent* event);
  void PollDelayedOpen();
  HRESULT OnMenuHideDelay(YzIEvent* event);
  HRESULT OnMenuHide(YzIEvent* event);
  HRESULT OnMenuSelected(YzIEvent* event, bool checkBox);
  HRESULT OnCheckBoxToggle(YzIEvent* event);
  HRESULT OnContinueMenuItems(YzIEvent* event);
  HRESULT OnUpdateCloseButton(YzIEvent* event);
  HRESULT OnReconstructMenu(YzIEvent* event);
  HRESULT OnKeyDown(YzIEvent* event);
  HRESULT OnInitMenuPopup(YzIEvent* event);
  HRESULT OnUpdate(YzIEvent* event);

  std::u16string selectedAction_;
  POINT delayedOpenPoint_{};
  std::shared_ptr<HookState> hooks_ = std::make_shared<HookState>();
  ComPtr<EventSubscriptions> subscriptions_;
  std::unordered_map<std::u16string, UnknownPtr> menuSources_;
  BuiltDefinitions built_;
  ComPtr<YzIStringDictionary> pendingOpen_;
  ComPtr<YzIStringDictionary> pendingHide_;
  ComPtr<YzITask> pollTask_;
};

}  // namespace popup
