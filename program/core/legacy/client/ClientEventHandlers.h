// The handlers the client event listener routes to. Each takes the event (null only where it
// says so) and answers through the event's result list and its HRESULT. UI thread.
#pragma once

#include <string>

#include "core_library/YzIEventService.h"

// The old-action bridge and the tab and focus hand-over.
HRESULT OnV2Action(YzIEvent* event);
HRESULT OnGetActionNames(YzIEvent* event);
HRESULT OnGetActionDisplayText(YzIEvent* event);
HRESULT OnTabManagerChanged(YzIEvent* event);
HRESULT OnXmlWidgetActivate(YzIEvent* event);
HRESULT OnXmlWidgetKillFocus(YzIEvent* event);

// The client's own actions and the update notices.
HRESULT OnClientActionRestart(YzIEvent* event);
HRESULT OnClientActionExit(YzIEvent* event);
HRESULT OnClientActionAbout(YzIEvent* event);
HRESULT OnCopyClientInformation(YzIEvent* event);
HRESULT OnClientActionUpdate(YzIEvent* event);
HRESULT OnSetAsDefaultBrowser(YzIEvent* event);
HRESULT OnServerChangedUpdate(YzIEvent* event);
HRESULT OnUpdateNotice(YzIEvent* event, bool error);

// The routes whose bridges answer by the event's own name: search and find, docks, settings
// the server changed, the skin change and the start of the message loop.
HRESULT OnSearchBridgeEvent(const std::u16string& name, YzIEvent* event);
HRESULT OnDockBridgeEvent(const std::u16string& name, YzIEvent* event);
HRESULT OnServerChanged(YzIEvent* event);
HRESULT OnSkinChange(YzIEvent* event);
HRESULT OnPreRun(YzIEvent* event);
HRESULT OnEventHelperNotify(YzIEvent* event);

// Adds or updates an engine of the old search engine manager from the server's values; the
// first six texts must not be null.
HRESULT UpsertSearchEngine(LPCWSTR guid, LPCWSTR name, LPCWSTR icon, LPCWSTR request, LPCWSTR encode, LPCWSTR method,
                           bool addIfMissing, LPCWSTR actionName);
// The server's default home page: the default, the user's home page while it equals the old
// default, and "urls.ini" follow it.
HRESULT SetDefaultHomePage(LPCWSTR url);

// A parameter of the event as text; empty when the event, its parameters or the value is
// missing.
std::u16string EventParameter(YzIEvent* event, const char16_t* key);
