// The account plug-in ("OmbrixPassPlugin"): what the browser knows of the user's account
// service and the web services behind it. It keeps the services the user selected and has seen
// for each service class in the settings across runs. Lives on the UI thread.
#pragma once

#include <array>
#include <string>

#include "framework/LockedStringList.h"
#include "framework/PluginImpl.h"

inline constexpr char16_t kOmbrixPassPluginGuid[] = u"{F736B07A-4A52-4F18-9839-9C45A722B788}";

// The classes of services the user chooses among, in the order of their lists.
enum TVaultLinkListClass : int { lcRead, lcSave, lcShare, lcSubscribe, kVaultLinkListClassCount };

class TOmbrixPassPluginImpl : public TYzIPluginImpl {
 public:
  explicit TOmbrixPassPluginImpl(YzIServiceCore* serviceCore);

  ILockedStringList* PrefferedServices(TVaultLinkListClass listClass) const { return prefferedServices_[listClass].Get(); }
  ILockedStringList* KnownServices(TVaultLinkListClass listClass) const { return knownServices_[listClass].Get(); }
  bool ShareIncludeURL() const { return shareIncludeURL_; }
  bool ShareImageIncludeURL() const { return shareImageIncludeURL_; }
  bool Finishing() const { return finishing_; }

 protected:
  std::u16string GetVersionText() override { return u"0.1.0"; }
  std::u16string GetGUIDText() override { return kOmbrixPassPluginGuid; }
  void HandleClientLoaded(const std::u16string& eventId, YzIEvent* event) override;
  void HandleClientFinalize(const std::u16string& eventId, YzIEvent* event) override;
  void RegisterClientEvents() override;
  void UnregisterClientEvents() override;

 private:
  void ReadServiceLists();
  void WriteServiceLists();
  void OnSoftKeyboard(const std::u16string& eventId, YzIEvent* event);

  std::array<ComPtr<ILockedStringList>, kVaultLinkListClassCount> prefferedServices_;
  std::array<ComPtr<ILockedStringList>, kVaultLinkListClassCount> knownServices_;
  bool shareIncludeURL_ = false;
  bool shareImageIncludeURL_ = false;
  bool finishing_ = false;
  ComPtr<YzIEventListener> portalFieldSoftKeyboardListener_;
};
