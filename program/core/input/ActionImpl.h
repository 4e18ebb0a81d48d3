// The built-in plug-in "ActionImpl": the browser's standard actions. When the client has loaded
// it fills its table from the two action tables (the second wins for a name in both) and
// registers every entry with the action registry; when the client finalizes it removes them
// again. It also empties the clipboard when a tab closes, when the user asked for that. UI
// thread only; owns the table and its subscriptions.
#pragma once

#include "ActionHelpers.h"
#include "ServiceParts.h"
#include "core_library/EventSubscriptions.h"
#include "core_library/YzIEventService.h"
#include "platform/com/object.h"

namespace input {

// The first table: page commands, the maker's pages, the page switches, closing and moving
// between tabs, and full screen.
void RegisterCommonActions(ActionTable& table);
// The second table: translation, clipboard, zoom, refresh, security, scrolling, window, search,
// selection, the bookmark export and the link under the cursor.
void RegisterSubActions(ActionTable& table);

// The tab-close listener: empties the clipboard when a tab was deleted and
// "client.StdActions-ClearClipboardWhenClosed" is "true".
HRESULT ClearClipboardOnTabClose(YzIEvent* event);

class ActionImpl final : public tw::ComObject<ActionImpl, YzIEventListener, YzIRunnablePlugin, CorePluginPart> {
 public:
  STDMETHODIMP OnEvent(LPCWSTR eventId, YzIEvent* event) override;
  STDMETHODIMP Run(YzIStringDictionary* arguments, IUnknown** result) override;
  STDMETHODIMP GetGUID(YzIString** guid) override;

  const ActionTable& Table() const { return table_; }

 private:
  friend ComObject;
  ActionImpl();
  ~ActionImpl() override;

  void RegisterActions();
  void UnregisterActions();

  ActionTable table_;
  tw::ComRef<EventSubscriptions> subscriptions_;
};

}  // namespace input

IUnknown* CreateActionImpl();
