// The built-in plug-in "ActionManager": the registry that binds action names to action objects
// and runs them by name. A run is requested from any thread (ExecuteAction answers at once) and
// reaches the action after two hand-overs on the UI thread: the event "action" ("v2action" for a
// name of the version-2 table, which goes on to the legacy host as "_v2action"), then the task
// "YzActionManager.V3.Action". A name stays pending from its accepted request until its event is
// delivered, and a second request meanwhile answers E_ABORT. Descriptions come from the
// catalogue "ActionList.json", read once, else from the "action.description." settings.
// Registration, the catalogue and the listeners belong to the UI thread; the tables and the
// pending names are guarded by the registry's mutex, never held while an event is fired. Owns
// one reference of each stored action and companion, and its two subscriptions.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIActionManager.h"
#include "platform/com/object.h"

namespace input {

class ActionManager final : public tw::ComObject<ActionManager, YzIActionManager, CorePluginPart> {
 public:
  STDMETHODIMP RegisterAction(INT kind, LPCWSTR name, YzIAction* action, IUnknown* companion) override;
  STDMETHODIMP UnregisterAction(LPCWSTR name) override;
  STDMETHODIMP ExecuteAction(LPCWSTR action, YzIStringDictionary* parameters) override;
  STDMETHODIMP QueryCompanion(LPCWSTR name, IUnknown** value) override;
  STDMETHODIMP GetActionNames(YzIStringArray** names) override;
  STDMETHODIMP GetActionDescription(LPCWSTR name, YzIString** description) override;

  STDMETHODIMP GetGUID(YzIString** guid) override;

  // The listeners of "action" and "v2action"; UI thread.
  HRESULT OnActionEvent(YzIEvent* event);
  HRESULT OnV2ActionEvent(YzIEvent* event);

 private:
  friend ComObject;
  ActionManager();
  ~ActionManager() override;

  using Table = std::unordered_map<std::u16string, ComPtr<YzIAction>>;
  // The name an event carries, cut before its first '('.
  static std::u16string DeliveredName(YzIStringDictionary* parameters);
  void Unmark(const std::u16string& name);
  void LoadActionCatalogue();

  std::mutex lock_;
  Table v3_, v2_;
  std::unordered_map<std::u16string, UnknownPtr> companions_;
  std::unordered_set<std::u16string> pending_;
  std::unordered_map<std::u16string, std::u16string> catalogue_;
  bool catalogueLoaded_ = false;
  tw::ComRef<EventSubscriptions> subscriptions_;
};

}  // namespace input

IUnknown* CreateActionManager();
