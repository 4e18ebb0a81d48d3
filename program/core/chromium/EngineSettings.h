// The settings and states that decide the engine's behaviour in every frame (default content
// restrictions, headline scripts, the status bar, the input method), pushed to every channel
// when they change, and the removal of the user's data on request and at closing. Thread: the
// UI thread. Owned by ChromiumEngine; keeps no state of its own.
#pragma once

#include "platform/base.h"

class ChromiumEngine;
struct YzIEvent;

class EngineSettings {
 public:
  explicit EngineSettings(ChromiumEngine& engine) : engine_(engine) {}
  EngineSettings(const EngineSettings&) = delete;
  EngineSettings& operator=(const EngineSettings&) = delete;

  void PushSecuritySettings();
  void PushStatusBarInfo();
  // The data removal that the closing settings ask for.
  void RemoveBrowsingDataAtClosing();
  HRESULT OnOptionChanged(YzIEvent* event);
  HRESULT OnHeadlineOptionApply(YzIEvent* event);
  HRESULT OnClientInitialized(YzIEvent* event);
  HRESULT OnWidgetVisible(YzIEvent* event);
  HRESULT OnCoreImeStatusChanged(YzIEvent* event);
  HRESULT OnRemoveBrowsingData(YzIEvent* event);
  HRESULT OnImporterLaterExecute(YzIEvent* event);

 private:
  ChromiumEngine& engine_;
};
