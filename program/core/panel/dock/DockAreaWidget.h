// The widgets of the four dock areas ("DockTopWidget", "DockBottomWidget", "DockLeftWidget",
// "DockRightWidget"), which lay their area out from the dock manager's model whenever the main
// window's layout is built: one box of the area's visible docks in order, each followed by a
// splitter when it is resizable, and the drags of those splitters that resize the docks; and the
// dock tool bar's widget, which stays empty. UI thread only; each owns its subscriptions.
#pragma once

#include <string>
#include <vector>

#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIWidget.h"
#include "platform/com/object.h"

namespace panel {

// A widget that only hands out its layout document: the window builder completes its element.
class LayoutOnlyWidget : public YzIWidget {
 public:
  using ComInterface = YzIWidget;
  STDMETHODIMP BuildElement(YzIXmlElement* element, INT reserved) override;
  STDMETHODIMP ReservedLookup(IUnknown* input, IUnknown** output) override;
};

class DockAreaWidget final : public tw::ComObject<DockAreaWidget, LayoutOnlyWidget, YzIEventListener> {
 public:
  DockAreaWidget(std::u16string name, bool vertical, INT area);

  // The area's layout document.
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  // "HDockSplitter.onDragEvent" and "VDockSplitter.onDragEvent".
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;

  void Unsubscribe();
  const std::u16string& name() const { return name_; }

 private:
  ~DockAreaWidget() override;

  const std::u16string name_;
  const bool vertical_;
  const INT area_;
  ComPtr<EventSubscriptions> subscriptions_;
};

class DockManagerToolBarWidget final : public tw::ComObject<DockManagerToolBarWidget, LayoutOnlyWidget> {
 public:
  struct Item {
    std::u16string key, icon, command;
  };
  // An empty layout document.
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  // S_FALSE when no item has the key.
  HRESULT RemoveItem(LPCWSTR key);

 private:
  std::vector<Item> items_;
};

}  // namespace panel
