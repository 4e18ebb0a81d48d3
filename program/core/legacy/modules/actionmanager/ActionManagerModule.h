// "actionmanager.yx": the action manager of the older plug-in interface. The old plug-ins add
// their action objects (by their string ids) and run them by name, at once or posted to the
// legacy client's main window; every plug-in that listens to actions hears of each run. Each
// action it takes is also entered in the action registry's version-2 table, so that menus and
// key chords reach it by name, and it can ask the registry to run a name ("v2action"), which
// comes back through the legacy host's "_v2action". A posted run is a record the module keeps
// until the main window hands it back (0x802B): only a record it posted and has not run yet is
// run, once; records still queued when the module finalizes are released there. UI thread
// only, no lock; owns one reference of each action and of each record's action.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "modules/LegacyModule.h"
#include "ombrixlib/YIActionManager.h"
#include "ombrixlib/YIEventSinks.h"

// The event sink of the plug-ins that listen to actions: told of each action after it ran.
class YIActionEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnActionExecuted(YIActionData2* action) = 0;
};
TW_DECLARE_INTERFACE_ID(YIActionEventSink, "FBB198F7-C801-4CFC-889F-21F8A0722BE2")

// The main window's message that runs a posted record, and the one posted after every run.
inline constexpr UINT kRunPostedActionMessage = 0x802B;
inline constexpr UINT kActionRanMessage = 0x802A;

class ActionManagerModule final
    : public LegacyModule<ActionManagerModule,
                          ModuleInterface<YIActionManager, __uuidof(YIActionManagerEx), __uuidof(YIActionManagerEx2),
                                          tw::GuidFromText("C904A5DE-2D79-48FF-8400-AA6730702CB3"),
                                          tw::GuidFromText("0C68BF7B-37F5-4828-8B9A-D3811004B4F7")>> {
 public:
  ActionManagerModule();

  bool STDMETHODCALLTYPE FinalizePlugin() override;
  bool STDMETHODCALLTYPE AddActions(IUnknown* provider) override;
  bool STDMETHODCALLTYPE AddAction(YIActionData2* action) override;
  bool STDMETHODCALLTYPE RunAction(const WCHAR* text) override;
  bool STDMETHODCALLTYPE RemoveAction(YIActionData2* action) override;
  YIActionData2* STDMETHODCALLTYPE GetActionById(int stringId) override;
  int STDMETHODCALLTYPE GetActionCount() override;
  void STDMETHODCALLTYPE GetActionName(int index, WCHAR** name) override;
  void STDMETHODCALLTYPE GetLastActionText(WCHAR** text) override;
  DWORD STDMETHODCALLTYPE GetLastRunTick() override;
  bool STDMETHODCALLTYPE RunActionByEvent(const WCHAR* text, bool showError) override;
  bool STDMETHODCALLTYPE ExecuteAction(const WCHAR* text, bool showError, bool post) override;
  bool STDMETHODCALLTYPE ExecuteActionNow(const WCHAR* text, bool showError) override;

  // One posted run: what was asked for and the action, one reference.
  struct RunRecord {
    std::u16string text;
    std::u16string parameter;
    LegacyInterfacePtr<YIActionData2> action;
  };

  // The main window's answer to 0x802B: runs the record when a live module posted it and has not
  // run it yet; true when one ran. Anything else in lParam, or a record already run, runs nothing.
  static bool RunPostedRecord(LPARAM record);

 private:
  ~ActionManagerModule() override;

  void Run(RunRecord& record);
  void ReleasePostedRecords();

  std::vector<LegacyInterfacePtr<YIActionData2>> actions_;
  std::vector<UINT> ids_;
  std::vector<YIActionData2*> byId_;  // no references; rebuilt when not valid
  bool byIdValid_ = false;
  std::u16string lastText_;
  DWORD lastTick_ = 0;
  std::list<std::unique_ptr<RunRecord>> posted_;  // posted and not yet run
};
