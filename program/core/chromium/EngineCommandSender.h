// The engine's commands: how each is made and by which route it leaves, and the commands that
// cannot leave yet (their browser has no engine tab, or an address waits for its first page),
// kept by browser key and sent, the newest of each name, once the browser can take them.
// Thread: the UI thread. Owned by ChromiumEngine; owns the pending list and the resenders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "ChromiumBrowser.h"
#include "EngineChannel.h"
#include "EngineDownloads.h"
#include "platform/base.h"

class ChromiumEngine;

// A command waiting for its browser's engine tab (or first page).
struct PendingCommand {
  std::string name;
  uint32_t browser = 0;  // the browser's key; 0 for a command of no browser
  std::shared_ptr<engine_protocol::EngineCommand> payload;
};

class EngineCommandSender {
 public:
  using Resender = std::function<void(const PendingCommand& command)>;
  static constexpr std::size_t kMaxPendingCommands = 100;

  explicit EngineCommandSender(ChromiumEngine& engine) : engine_(engine) {}
  // The downloads asked for and not yet reported ended.
  EngineDownloads& Downloads() { return downloads_; }
  EngineCommandSender(const EngineCommandSender&) = delete;
  EngineCommandSender& operator=(const EngineCommandSender&) = delete;

  // --- the pending list ---
  template <class Command>
  void Send(ChromiumBrowser* browser, const std::string& name, std::shared_ptr<Command> payload);
  bool HasPending(ChromiumBrowser* browser) const;
  void FlushPending(ChromiumBrowser* browser);
  const std::list<PendingCommand>& Pending() const { return pending_; }
  // After "Client.Closing" nothing more is sent or kept.
  bool Enabled() const { return enabled_; }
  void Disable() { enabled_ = false; }
  // A dead engine's commands go with it.
  void ClearPending();

  // --- the commands ---
  void SendSimpleCommand(ChromiumBrowser* browser, const std::string& name);
  void CloseTab(ChromiumBrowser* browser);
  void SetActiveTab(ChromiumBrowser* browser);
  void OpenUrl(ChromiumBrowser* browser, const std::u16string& address);
  void NavigationGoToOffset(ChromiumBrowser* browser, int offset);
  void Find(ChromiumBrowser* browser, const std::u16string& text, bool forward);
  void ExecuteJavascript(ChromiumBrowser* browser, const std::u16string& scriptId, const std::u16string& script, bool forceEnableScript);
  void SetEncoding(ChromiumBrowser* browser, const std::u16string& encodingId);
  void SetZoomFactor(ChromiumBrowser* browser, int factor);
  void SetScrollOffset(ChromiumBrowser* browser, int x, int y);
  // Waits for the engine's answer.
  void ScrollBy(ChromiumBrowser* browser, int dx, int dy);
  void SetNavigationLock(ChromiumBrowser* browser, bool locked, const std::u16string& lockAddress);
  void SetSecuritySettings(ChromiumBrowser* browser, bool allowImages, bool allowJavascript, bool allowPlugins,
                           bool disableHeadlineScript, bool headlineScriptOnly);
  void SetUserAgent(ChromiumBrowser* browser, const std::u16string& userAgent);
  void ExecuteExtensionAction(ChromiumBrowser* browser, const std::string& extensionId, const std::string& action,
                              int commandId);
  void AddDummyDownload(ChromiumBrowser* browser, const std::u16string& filePath);
  void DownloadFromUri(ChromiumBrowser* browser, const std::string& downloadId, const std::u16string& uri,
                       const std::u16string& path, int32_t maxSize, bool removeHistory, bool removeFilesystem,
                       const std::u16string& globalStorageId, const std::u16string& actionId,
                       const std::u16string& eventId, bool dialog);
  void RemoveBrowsingData(bool cookie, bool cache, bool downloads, bool formdata, bool history, bool passwords,
                          bool closedPage, int32_t reserved);
  void InstallUnpackedExtension(const std::u16string& folder);
  void InstallPackedExtension(const std::u16string& package);
  void ClearExtensionIconCache(const std::u16string& resourcePath);
  void RequestWindowHandle(const std::u16string& token);
  // "NewTab" for a new browser of the frame and kind.
  void CreateEngineTab(ChromiumBrowser* browser, int frame, bool isPrivate);
  // "AddRestoredTab" with the history and settings the options carry (a tab of the session).
  void RestoreEngineTab(ChromiumBrowser* browser, IUnknown* options, int frame, bool isPrivate);

 private:
  EngineDownloads downloads_;
  void TrimPending();
  template <class Command>
  void RegisterResender(const std::string& name);
  // Sends on the browser's channel when it is known and may leave; else keeps it pending.
  template <class Command>
  void SendOrKeep(ChromiumBrowser* browser, const std::string& name, std::shared_ptr<Command> payload);
  // An address waits for the browser's first page.
  static bool MustHoldOpenUrl(ChromiumBrowser* browser, const std::string& name);
  uint32_t TabIdOf(ChromiumBrowser* browser) const;
  std::shared_ptr<EngineChannel> ChannelOf(ChromiumBrowser* browser) const;
  std::shared_ptr<EngineChannel> FirstChannel() const;
  // A command of no tab that carries a path, on frame 1's general channel.
  void SendPathToFirstChannel(const char* name, const std::u16string& path);
  ChromiumBrowser* BrowserByKey(uint32_t key) const;

  ChromiumEngine& engine_;
  std::list<PendingCommand> pending_;
  std::map<std::string, Resender> resenders_;
  bool enabled_ = true;
};

template <class Command>
void EngineCommandSender::RegisterResender(const std::string& name) {
  if (resenders_.count(name)) return;
  resenders_[name] = [this](const PendingCommand& command) {
    SendOrKeep(BrowserByKey(command.browser), command.name, std::static_pointer_cast<Command>(command.payload));
  };
}

template <class Command>
void EngineCommandSender::SendOrKeep(ChromiumBrowser* browser, const std::string& name, std::shared_ptr<Command> payload) {
  if (!enabled_) return;
  payload->tab_id = TabIdOf(browser);
  const bool hold = MustHoldOpenUrl(browser, name);
  if (payload->tab_id != 0 && !hold) {
    // Gone to the engine, or lost when the channel is not connected at this moment.
    ChannelOf(browser)->Send(name.c_str(), *payload);
    return;
  }
  pending_.push_back(PendingCommand{name, browser ? browser->Key() : 0, std::move(payload)});
  TrimPending();
}

template <class Command>
void EngineCommandSender::Send(ChromiumBrowser* browser, const std::string& name, std::shared_ptr<Command> payload) {
  SendOrKeep(browser, name, std::move(payload));
  RegisterResender<Command>(name);
}
