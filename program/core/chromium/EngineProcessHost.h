// The engine process and the ways to it: the process record (its id, its placeholder window and
// the engine windows it reported, one per ipc token), the page host window that the shown engine
// window sits in, and the ipc channels (one per frame and kind, the core always the server) with
// the channel each browser speaks on. Thread: the UI thread, except what says otherwise. Owned by
// ChromiumEngine; owns the process record, the host window and the channels.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "EngineChannel.h"
#include "core_library/RefHolder.h"
#include "core_library/YzWindow.h"
#include "platform/base.h"

class ChromiumBrowser;
class ChromiumEngine;

// Places an engine window over a rectangle of its parent's client area (the whole client area
// when null), its frame margins pushed outside and the insets kept free, without activating it
// or changing its z-order. The engine windows are top-level windows with a frame that has to
// stay out of sight.
void FitWindowToParentRect(HWND window, const RECT* rectangle, int insetX, int insetY);

// A hidden window of HiddenWindowService by name, made when it does not exist yet.
HWND GetHiddenWindowHandle(LPCWSTR name);

// The engine process and what belongs to it alone. Destroying it destroys the placeholder
// window; the process itself lives on.
struct EngineProcess {
  explicit EngineProcess(ChromiumEngine* engine) : owner(engine) {}
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;
  ~EngineProcess();

  // Listener or UI thread.
  void SetEngineWindow(const std::u16string& token, HWND window);
  HWND PeekEngineWindow(const std::u16string& token) const;
  // The window when known; otherwise, from 500 ms after the first miss on, asks the engine for
  // it again ("GetHwnd") at every miss.
  HWND FindEngineWindow(const std::u16string& token);
  // The windows reported for every other token.
  std::vector<HWND> WindowsBesides(const std::u16string& token) const;

  mutable std::mutex windowsLock;
  std::map<std::u16string, HWND> engineWindows;  // under windowsLock
  ChromiumEngine* owner;
  DWORD processId = 0;
  HWND placeholderWindow = nullptr;
};

class EngineProcessHost {
 public:
  explicit EngineProcessHost(ChromiumEngine& engine) : engine_(engine) {}
  EngineProcessHost(const EngineProcessHost&) = delete;
  EngineProcessHost& operator=(const EngineProcessHost&) = delete;

  EngineProcess* Process() const { return process_.get(); }
  YzWindow* HostWindow() const { return hostWindow_.Get(); }
  // The page host window's handle; null before the first start.
  HWND HostWindowHandle() const;
  // Makes the page host window once, then starts the engine unless one was started, and watches
  // the launched process so that its death reaches the engine.
  void EnsureStarted();
  // The launched process still runs.
  bool IsEngineRunning() const;
  // The host window's WM_SIZE: the engine window of frame 1's shown browser follows the new
  // client size.
  void OnPageHostSized(LPARAM size);

  // --- channels ---
  std::shared_ptr<EngineChannel> OpenChannel(int frame, bool isPrivate);
  std::shared_ptr<EngineChannel> GetChannel(int frame, bool isPrivate) const;
  // The browser's channel, else frame 1's; a channel that sends nothing when neither exists.
  std::shared_ptr<EngineChannel> GetChannelOf(ChromiumBrowser* browser) const;
  std::shared_ptr<EngineChannel> GetChannelOfToken(const std::u16string& token) const;
  std::u16string GetTokenOfChannel(const std::shared_ptr<EngineChannel>& channel) const;
  std::u16string GetIpcTokenOf(ChromiumBrowser* browser) const;
  std::vector<std::shared_ptr<EngineChannel>> OpenedChannelsInOrder() const;
  void SetChannelOf(ChromiumBrowser* browser, std::shared_ptr<EngineChannel> channel);
  void ForgetBrowser(ChromiumBrowser* browser);

  // --- the engine's windows ---
  // A window the engine reported for a token, kept only when the launched process owns it.
  // Listener or UI thread. False for a window of any other process.
  bool AcceptEngineWindow(const std::u16string& token, HWND window);
  // Listener or UI thread: the window belongs to the launched engine process.
  bool IsLaunchedEngineWindow(HWND window) const;

  // --- closing, death and destruction ---
  // "Client.Closing": the engine windows leave the core's windows hidden, the placeholder
  // goes, the death watch ends and every channel is told "ClientFinalize".
  void ReleaseForClosing();
  // The dead engine's frame-1 channels are closed and dropped; a new engine gets new ones.
  void CloseFrameOneChannels();
  // The placeholder and the process record go; a process that still runs is ended first.
  void EndProcess();
  // The first steps of the engine's destruction: the death watch ends and every channel closes,
  // joining its listener thread.
  void CloseChannels();
  // Engine windows still in the page host go to the hidden "ch_view" window, the host window
  // goes and with it the process record.
  void ReleaseHostWindow();
  // The channel tables of a dead engine: which token each channel has and which browser speaks
  // on which.
  void ForgetChannelTables();
  // Every channel and table, at the engine's destruction.
  void ForgetChannels();

 private:
  // Ends a process of an earlier launch that still runs, waiting for it a bounded time.
  static void EndLeftoverEngine(DWORD processId);

  ChromiumEngine& engine_;
  std::unique_ptr<EngineProcess> process_;
  ComPtr<YzWindow> hostWindow_;
  std::map<int, std::pair<std::shared_ptr<EngineChannel>, std::shared_ptr<EngineChannel>>> channels_;
  std::map<std::shared_ptr<EngineChannel>, std::u16string> tokenOfChannel_;
  std::map<ChromiumBrowser*, std::shared_ptr<EngineChannel>> channelOfBrowser_;
};
