// The built-in plug-in "CabinetBarWidget": the thin bar under the tool bars that holds the
// TileTabs module's icon bar of the current group's tabs ("CabinetIconBarControl", hosted while
// the main window is shown) and two menu buttons, the closed top sites and the bookmarks. Its
// builder makes the bar's elements each time the widget tree builds "CabinetBarWidget"; the
// icon bar switches the current group through "CabinetBar.SetCurrentTabGroup". UI thread only.
#pragma once

#include <string>

#include "core_library/EventSubscriptions.h"
#include "core_library/YzIControl.h"
#include "core_library/YzIPlugin.h"
#include "core_library/YzIWidget.h"
#include "platform/com/object.h"

namespace cabinet {

class CabinetBarBuilder final : public tw::ComObject<CabinetBarBuilder, YzIWidget> {
 public:
  CabinetBarBuilder();
  // Empties the element, then, while the bar is shown, gives it the icon bar and the buttons.
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;

  const std::u16string& IconBarId() const { return iconBarId_; }

 private:
  ~CabinetBarBuilder() override;
  void OnClientVisible();
  void OnClientClosing(YzIEvent* event);

  ComPtr<EventSubscriptions> subscriptions_;
  std::u16string iconBarId_;  // the hosted icon bar's widget id; empty while it has no window
  bool active_ = true;        // the main window is the active window
};

class CabinetBarWidget final : public tw::ComObject<CabinetBarWidget, YzIPlugin> {
 public:
  CabinetBarWidget();
  STDMETHODIMP GetGUID(YzIString** guid) override;
  STDMETHODIMP GetVersion(YzIString** version) override;

  // "group-index" as wcstol reads it: leading blanks and a sign, up to the first other
  // character; 0 for nothing or a number outside 32 bits.
  static int ParseGroupIndex(const std::u16string& text);

 private:
  ~CabinetBarWidget() override;
  void RegisterTabMenu();
  void Subscribe();

  ComPtr<EventSubscriptions> subscriptions_;
};

}  // namespace cabinet

IUnknown* CreateCabinetBarWidget();
