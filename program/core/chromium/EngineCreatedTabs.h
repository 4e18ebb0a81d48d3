// Tabs the engine opens by itself (a link that opens a new tab or window) become core tabs,
// and hold-and-go opens its address in the background. Thread: the UI thread. Owned by
// ChromiumEngine; owns the engine-made tabs that wait for their browser and whether the
// engine's next tab is its own start page.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core_library/YzITabModel.h"
#include "engine_protocol/EnginePayloads.h"

class ChromiumEngine;

class EngineCreatedTabs {
 public:
  explicit EngineCreatedTabs(ChromiumEngine& engine) : engine_(engine) {}
  EngineCreatedTabs(const EngineCreatedTabs&) = delete;
  EngineCreatedTabs& operator=(const EngineCreatedTabs&) = delete;

  void OnTabCreated(const std::string& name, const std::shared_ptr<const engine_protocol::EnginePayload>& message);
  bool OnHoldAndGo(const engine_protocol::HoldAndGoPayload& hold);
  // The oldest engine-made tab that waits for its browser, taken.
  std::optional<engine_protocol::TabCreatedPayload> TakeWaitingTab();
  bool IgnoresNextEngineTab() const { return ignoreNextEngineTab_; }
  // A new engine: nothing waits, and its first tab is its start page again.
  void Reset();

 private:
  // Where a tab the engine opened goes, and whether it comes forward.
  struct Placement {
    bool activate = false;
    bool newGroup = false;
    std::u16string groupId;
  };

  bool OpenEngineCreatedTab(const engine_protocol::TabCreatedPayload& created);
  Placement PlaceCreatedTab(const engine_protocol::TabCreatedPayload& created, YzITabManager* manager,
                            YzITabController* controller);
  void ShowCreatedTab(YzITabManager* manager, YzITab* tab, const std::u16string& tabId, bool activate);

  ChromiumEngine& engine_;
  std::deque<engine_protocol::TabCreatedPayload> waiting_;
  bool ignoreNextEngineTab_ = true;
};
