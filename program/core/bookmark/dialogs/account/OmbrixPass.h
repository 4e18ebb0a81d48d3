// The built-in plug-in "OmbrixPass": the user's account at the account service. It reacts to
// the account events of menus, option pages, status items and pages (log in or out, sync now,
// new or edited account, automatic sync), shows the confirmations and dialogs, calls the
// bookmark store's account operations and reports through its own events. The account itself
// lives in the store; the plug-in keeps only the pending login values and the repeating
// automatic sync task. UI thread only; its listeners go with it.
#pragma once

#include <string>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/RefHolder.h"
#include "core_library/YzIEventService.h"
#include "core_library/YzIServices.h"
#include "platform/com/object.h"

class YzIBookmarkManagerV3;

namespace bookmark_dialogs {

class OmbrixPass final : public tw::ComObject<OmbrixPass, CorePluginPart> {
 public:
  OmbrixPass();

  STDMETHODIMP GetGUID(YzIString** guid) override;

  // What the listeners run; public for the test hooks' registration below.
  HRESULT OnAccountCommand(const std::u16string& eventId, YzIEvent* event);
  HRESULT OnSyncStart();
  HRESULT OnPassSyncDone(YzIEvent* event);
  HRESULT OnOptionChanged();
  HRESULT ToggleAutoSync();
  HRESULT OnUseConnect();
  HRESULT OnTestSync(YzIEvent* event);
  HRESULT OnTestDataClear();
  EventSubscriptions* subscriptions() { return subscriptions_.Get(); }

  const std::u16string& pendingSyncMethod() const { return pendingSyncMethod_; }
  const std::u16string& pendingUserName() const { return pendingUserName_; }

 private:
  ~OmbrixPass() override;

  HRESULT Login(const std::u16string& user, const std::u16string& password, bool doNotSave,
                const std::u16string& method);
  HRESULT LoginWithCredentials(const std::u16string& user, const std::u16string& password, bool doNotSave);
  HRESULT ShowLoginDialog(const std::u16string& user, const std::u16string& password);
  HRESULT Logout();
  HRESULT NewAccount();
  HRESULT EditAccount();
  HRESULT PostInitAccount();
  void RunInitAccount();
  void OnPrivateApi(YzIEvent* event);
  void PostPrivateApiCall(std::function<void()> call);
  void AutoSyncTick();
  void RescheduleAutoSync();
  void PostAutoSync();
  std::u16string Status(const char16_t* key) const;

  ComPtr<EventSubscriptions> subscriptions_;
  ComPtr<YzITask> autoSyncTask_;
  bool logoutPending_ = false;
  std::u16string pendingSyncMethod_;
  std::u16string pendingUserName_;
};

// Subscribes the test hooks "OmbrixPassV3.OmbrixPass.Test.Sync" and
// "OmbrixPassV3.OmbrixPass.Test.DataClear", which the program itself never does: they sign in
// from plain input boxes and clear the account without asking.
void RegisterOmbrixPassTestHooks(OmbrixPass* plugin);

}  // namespace bookmark_dialogs

IUnknown* CreateOmbrixPass();
