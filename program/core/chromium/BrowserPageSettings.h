// The page settings of one Chromium browser: the security switches its engine tab runs with
// (the tab's security id, a page value of PageDataManager, else the default switches), the user
// agent it asks for, and the engine's extensions as last reported, with the extension bar's
// state made of them. Owned by its ChromiumBrowser, through whose engine it sends; UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "engine_protocol/EnginePayloads.h"
#include "platform/com/unknown.h"

class ChromiumBrowser;
class YzIArray;
struct YzIEvent;

class BrowserPageSettings {
 public:
  explicit BrowserPageSettings(ChromiumBrowser& browser) : browser_(browser) {}
  BrowserPageSettings(const BrowserPageSettings&) = delete;
  BrowserPageSettings& operator=(const BrowserPageSettings&) = delete;

  // The tab's security settings id: its page value "client.Security"; empty without one.
  std::u16string SecurityId() const;
  // The next UpdateSecurity was asked for by name: when it finds no id, the tab's last one goes.
  void RequestSecurityUpdate() { securityUpdateRequested_ = true; }
  // The tab's security id applied to the engine, else the default switches.
  void UpdateSecurity();
  void ApplyDefaultQuickSecurity();
  // Set bits allow features: 0x01 script, 0x06 plug-ins, 0x10 pictures; the status item and the
  // Trident engine read the same mask.
  void ApplySecuritySettings(uint32_t mask);

  const std::u16string& UserAgentId() const { return userAgentId_; }
  void SetUserAgentId(const std::u16string& id);
  // "UserAgentManager.UpdateUserAgent": the entry of the browser's id is applied again.
  HRESULT OnUserAgentUpdated(YzIEvent* event);

  // Asks the engine for the extension list 100 ms later; requests closer together end in one.
  void ScheduleExtensionInfoRequest();
  void RequestExtensionInfoGuarded();
  // The delayed request's body: only while the tab and its browser are still the active ones.
  void RequestExtensions(const std::u16string& tabId, const std::u16string& browserId);
  void SetExtensionInfo(const std::vector<engine_protocol::ExtensionInfo>& list);
  ComPtr<YzIArray> BuildExtensionUiState() const;

 private:
  ChromiumBrowser& browser_;
  bool securityUpdateRequested_ = false;
  std::u16string userAgentId_;
  std::vector<engine_protocol::ExtensionInfo> extensions_;
};
