// The built-in plug-in "SecurityStatusItem": the status bar's item "SecurityStatusItemWidget"
// and the tool-bar button "QuickSecurityButtonWidget", which show the quick-security preset of
// the active tab's page and change it. A page's mask holds the features it allows (a set bit
// allows); the three presets are masks made from the settings, any other mask is Custom. A change
// is stored as the tab's page data "client.Security" and applied by one "SuperRefresh" of the
// tab, however many changes came within 100 ms. UI thread only; the status item's object owns
// the listeners and the switch menu's edit state, the button's object only draws.
#pragma once

#include <array>
#include <string>

#include "NavigationSupport.h"
#include "core_library/WeakSelf.h"

namespace toolbar {

// The six switches in menu order; their bits in the mask.
inline constexpr int kSecurityScript = 0x01, kSecurityPlugIn = 0x06, kSecurityPicture = 0x10,
                     kSecurityActiveXDownload = 0x08, kSecuritySound = 0x40, kSecurityVideo = 0x20;

class SecurityStatusItemWidget final : public tw::ComObject<SecurityStatusItemWidget, DocumentWidget> {
 public:
  // The status item listens; the quick button only builds its display.
  static ComPtr<SecurityStatusItemWidget> Create(std::u16string name, bool listens);
  STDMETHODIMP GetElement(YzIXmlDocument** document) override;
  int ModeIndex() const { return modeIndex_; }
  int SwitchTarget() const { return switchTarget_; }
  int PresetMask(int index) const { return presetMasks_.at(std::size_t(index)); }

 private:
  friend ComObject;
  SecurityStatusItemWidget(std::u16string name, bool listens);
  ~SecurityStatusItemWidget() override;
  void AddListeners();
  void ReadPresets();
  HRESULT OnShowMenu(YzIEvent* event);
  void OnClick(YzIEvent* event);
  void OnPresetChosen(int index);
  void OnMenuClosed(YzIEvent* event);
  void BuildSwitchItems(YzIXmlDocument* document, YzIXmlElement* parent);
  void StartMenuEdit();
  int GetPageSecurity() const;
  void ApplyToPage(int mask, const std::u16string& tabId);
  void PostBrowserRefresh(const std::u16string& tabId);
  void SyncWithActiveTab();
  void SyncIfShown();

  std::u16string widgetName_;
  std::u16string engineId_;
  int modeIndex_ = 1;
  int switchTarget_ = 0;
  std::array<int, 3> presetMasks_{};
  int lastPageSecurity_ = -1;
  int menuOpenSecurity_ = -1;
  int menuSecurity_ = -1;
  std::u16string menuTabId_;
  ComPtr<EventSubscriptions> subscriptions_;
  WeakSelf<SecurityStatusItemWidget> self_{this};
};

}  // namespace toolbar

IUnknown* CreateSecurityStatusItem();
