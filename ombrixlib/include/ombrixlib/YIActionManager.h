// The old action module "actionmanager.yx": the actions of the old plug-ins by their string ids,
// run at once or through the legacy client's main window. The module answers one table for its
// whole family of identifiers: YIActionManager, YIActionManagerEx, YIActionManagerEx2, the
// older {C904A5DE-2D79-48FF-8400-AA6730702CB3} and YIPlugin. Texts handed out are YyxAlloc
// blocks for the caller to free with YyxFree. UI thread.
#pragma once

#include "ombrixlib/YActionData.h"
#include "ombrixlib/YIClient.h"

class YIActionManager : public YIPlugin {
 public:
  // Takes every action of an object that answers YIActionProvider; false for another object.
  virtual bool STDMETHODCALLTYPE AddActions(IUnknown* provider) = 0;
  // False, and no reference taken, when an action of that id is there already.
  virtual bool STDMETHODCALLTYPE AddAction(YIActionData2* action) = 0;
  // Runs an action text of the form name(params) through the action registry, with the error
  // display on.
  virtual bool STDMETHODCALLTYPE RunAction(const WCHAR* text) = 0;
  virtual bool STDMETHODCALLTYPE RemoveAction(YIActionData2* action) = 0;
  // The action of the string id with a new reference, or null.
  virtual YIActionData2* STDMETHODCALLTYPE GetActionById(int stringId) = 0;
  virtual int STDMETHODCALLTYPE GetActionCount() = 0;
  // The name of the action at the index, below the count.
  virtual void STDMETHODCALLTYPE GetActionName(int index, WCHAR** name) = 0;
  virtual void STDMETHODCALLTYPE GetLastActionText(WCHAR** text) = 0;
  // The tick count when the last run started; 0 before the first.
  virtual DWORD STDMETHODCALLTYPE GetLastRunTick() = 0;
  // Asks the action registry to run the text (event "v2action"); the registry comes back
  // through "_v2action".
  virtual bool STDMETHODCALLTYPE RunActionByEvent(const WCHAR* text, bool showError) = 0;
  // Runs a registered action, posted to the client's main window or at once; true when it was
  // started or queued.
  virtual bool STDMETHODCALLTYPE ExecuteAction(const WCHAR* text, bool showError, bool post) = 0;
  virtual bool STDMETHODCALLTYPE ExecuteActionNow(const WCHAR* text, bool showError) = 0;
};
TW_DECLARE_INTERFACE_ID(YIActionManager, "342F6B86-B0CD-4033-A209-3A3983F03B66")

// The same table under the later identifiers of the family.
class YIActionManagerEx : public YIActionManager {};
TW_DECLARE_INTERFACE_ID(YIActionManagerEx, "F1B134D5-D411-4892-B4B0-D9E5DBA47DAD")

class YIActionManagerEx2 : public YIActionManager {};
TW_DECLARE_INTERFACE_ID(YIActionManagerEx2, "CF094A4F-E9B6-4F4C-A5D0-F26E57A25BCB")
