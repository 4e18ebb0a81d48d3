// Which engine window shows which frame: the engine's reports of its windows become the core
// event "ChromiumProc.WidgetWinFound", whose listener enters the window in the engine window
// table, announces it, fits frame 1's window into the page host and hands it the keyboard focus
// in three delayed steps. Also the main window's activation mirrored to the engine window, and
// the engine's user-agent base. Thread: the UI thread unless a function says otherwise. Owned by
// ChromiumEngine; owns the user-agent base.
#pragma once

#include <string>

#include "engine_protocol/EnginePayloads.h"
#include "platform/base.h"

class ChromiumEngine;
struct YzIEvent;

// A window handle written as "%x": null for empty text, text that is no hexadecimal number and
// a number beyond 32 bits.
HWND ReadWindowHandleText(const std::u16string& text);

class EngineWindowMatcher {
 public:
  explicit EngineWindowMatcher(ChromiumEngine& engine) : engine_(engine) {}
  EngineWindowMatcher(const EngineWindowMatcher&) = delete;
  EngineWindowMatcher& operator=(const EngineWindowMatcher&) = delete;

  void OnGetHwndAck(const engine_protocol::GetHwndAckPayload& ack);
  // Listener thread: hands the user-agent base and the window report to the UI thread; the
  // answer tells the engine whether the window is one of its own.
  bool OnChromiumInfo(const engine_protocol::ChromiumInfoPayload& info);
  HRESULT OnWidgetWinFound(YzIEvent* event);
  // The focus hand-over's delayed steps 1, 2 and 3 for frame 1's engine window; none moves the
  // focus while a menu is open.
  void HandOverFocus(HWND window, int step);
  HRESULT OnMainWindowActive(YzIEvent* event);
  HRESULT OnGetUserAgentBase(YzIEvent* event);
  const std::u16string& UserAgentBase() const { return userAgentBase_; }

 private:
  void FireFoundChromiumHwnd(const std::u16string& token, HWND window);

  ChromiumEngine& engine_;
  std::u16string userAgentBase_;  // UI thread; the listener threads hand it over
};
