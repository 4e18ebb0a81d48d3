// The built-in plug-in "ForwardBackButton": the back and forward buttons of the main tool bar
// as one widget, "ForwardBackButtonWidget", with two items. The buttons follow the current tab's
// history (the back one also the tab's navigation lock) and the main window's activation; the
// right button opens the tab's history menu, built anew each time. The plug-in also registers the
// actions "GoBack", "GoBackInNewTab", "GoForward" and "GoForwardInNewTab". UI thread only; the
// widget owns its subscriptions, the action manager its actions.
#pragma once

#include <string>

#include "NavigationSupport.h"

namespace toolbar {

class ForwardBackButtonWidget final : public tw::ComObject<ForwardBackButtonWidget, DocumentWidget> {
 public:
  static ComPtr<ForwardBackButtonWidget> Create();
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;

  bool CanGoBack() const { return canGoBack_; }
  bool CanGoForward() const { return canGoForward_; }

 private:
  friend ComObject;
  ForwardBackButtonWidget();
  ~ForwardBackButtonWidget() override;
  void Subscribe();
  HRESULT OnStateEvent(const std::u16string& name, YzIEvent* event);
  HRESULT OnShowMenu(YzIEvent* event);
  HRESULT OnOpenLink(YzIEvent* event);

  ComPtr<EventSubscriptions> subscriptions_;
  bool canGoBack_ = false;
  bool canGoForward_ = false;
  bool windowActive_ = false;
};

// The history menu's document: the forward entries from the farthest, the current page checked
// and bold, then the back entries; none when both lists are empty.
ComPtr<YzIXmlDocument> BuildHistoryMenu(YzIArray* back, YzIArray* forward, const std::u16string& currentTitle);

// The tab's back step is held by its navigation lock: the setting asks for it, the lock is on
// and the tab still shows the locked address.
bool IsHeldByNavigationLock(YzITab* tab);

// Registers the four history actions; names registered already keep their first action.
void RegisterHistoryActions();

// The tab the history actions act on: the main window's shown tab while it is in front, else the
// tab of the popup frame in front; none otherwise.
ComPtr<YzITab> GetActionTargetTab();

// Opens the neighbouring history entry of the shown tab in a new tab of the current group, which
// keeps the whole history; back is refused while the navigation lock holds the tab.
void OpenHistoryEntryInNewTab(bool forward);

}  // namespace toolbar

IUnknown* CreateForwardBackButton();
