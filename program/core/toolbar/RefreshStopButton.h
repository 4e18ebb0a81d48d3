// The built-in plug-in "RefreshStopButton": one tool-bar button, "RefreshStopButtonWidget",
// that runs the action "Refresh" while the shown tab's page rests and "Stop" while it loads. It
// follows the page's loading state ("__busy") and the main window's activation; a listener only
// compares and asks for a rebuild, and the rebuild keeps the state it shows. UI thread only; the
// widget owns its subscriptions.
#pragma once

#include <string>

#include "NavigationSupport.h"

namespace toolbar {

class RefreshStopButtonWidget final : public tw::ComObject<RefreshStopButtonWidget, DocumentWidget> {
 public:
  static ComPtr<RefreshStopButtonWidget> Create();
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  bool Busy() const { return busy_; }

 private:
  friend ComObject;
  RefreshStopButtonWidget();
  ~RefreshStopButtonWidget() override;
  void RebuildWhenChanged();

  bool busy_ = false;
  bool windowActive_ = false;
  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace toolbar

IUnknown* CreateRefreshStopButton();
