// The built-in plug-in "ChromiumExtensionBarWidget": one button per extension that the Chromium
// engine reports for the active tab's browser, in the user's order, with the hidden ones in a
// chevron menu, a right-click menu and a named action for each, and reordering by dragging one
// button onto another. The extension list itself is the browser's "__ui-state"; this object
// keeps the display order, the hidden ids and the ids whose actions it registered. UI thread
// only; owns its listeners.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "NavigationSupport.h"
#include "core_library/YzIXmlWidgetPopup.h"

namespace toolbar {

class ChromiumExtensionBarWidget final : public tw::ComObject<ChromiumExtensionBarWidget, DocumentWidget> {
 public:
  struct ExtensionEntry {
    std::u16string id;
    std::u16string name;
  };

  static ComPtr<ChromiumExtensionBarWidget> Create();
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;

  const std::vector<ExtensionEntry>& Extensions() const { return extensions_; }
  const std::vector<std::u16string>& HiddenIds() const { return hiddenIds_; }
  const std::vector<std::u16string>& SortOrder() const { return sortOrder_; }

 private:
  friend ComObject;
  ChromiumExtensionBarWidget();
  ~ChromiumExtensionBarWidget() override;

  void OnClientInitialized();
  void OnTabStateChanged(const std::u16string& name, YzIEvent* event);
  void OnClick(YzIEvent* event);
  void OnAction(YzIEvent* event);
  void OnDragEvent(YzIEvent* event);
  void RequestUpdate(bool now);
  HRESULT RunExtensionAction(const std::u16string& id, bool fromAction);
  bool UpdateCurrentBrowserId();
  void SaveSortOrder();
  // Registers the extension's named action once; false when ActionManager is missing.
  bool EnsureAction(const std::u16string& id, const std::u16string& name);
  void ShowDropIndicator(const std::u16string& step, const std::u16string& windowId, const std::u16string& elementId,
                         int offset);
  void RegisterChevronMenu(YzIXmlWidgetPopup* popup, const std::vector<ExtensionEntry>& hidden);
  void DropOnto(const std::u16string& dragged, const std::u16string& target, bool after);

  bool initialized_ = false;
  std::vector<ExtensionEntry> extensions_;
  std::set<std::u16string> registeredActionIds_;
  std::vector<std::u16string> hiddenIds_;
  std::vector<std::u16string> sortOrder_;
  std::u16string currentBrowserId_;
  ComPtr<EventSubscriptions> subscriptions_;
};

// The setting texts of the hidden ids and the sort order split at every separator: adjacent
// separators give an empty piece, a trailing one none.
std::vector<std::u16string> SplitExtensionIds(const std::u16string& text, char16_t separator);

}  // namespace toolbar

IUnknown* CreateChromiumExtensionBarWidget();
