// The input helper's state and rules: the chord table and flags that the core's commands set,
// the low-level hooks' handling of keys and buttons over the views of other processes inside the
// core's windows, and the outgoing lines they make for the core. The hooks run on the main
// thread; the command thread applies commands and takes lines. Owns no channel object.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/user.h"

namespace tp {

class InputHelper {
 public:
  // `coreProcess` is the process whose windows count as the browser's; `buttons` the button
  // word of the shared block (or a word of the caller's).
  InputHelper(DWORD coreProcess, std::atomic<std::uint32_t>* buttons);

  // The hooks: true when the event is swallowed. Main thread.
  bool OnMouse(WPARAM message, const MSLLHOOKSTRUCT& event);
  bool OnKey(WPARAM message, const KBDLLHOOKSTRUCT& event);
  // OnKey's rules for a key that passed its window tests: registered chords and Alt taps.
  bool OnChordKey(WPARAM message, DWORD vk);

  // A command of the core; false when it matches none of the commands (it is then ignored).
  // Command thread; waits for the chord lock, which a hook holds only briefly.
  bool ApplyCommand(const std::u16string& text);
  // An event set whenever a line is queued (none by default). Before the hooks run.
  void SetLineEvent(HANDLE event) { lineQueued_ = event; }

  // The oldest waiting line, and its removal once sent; nullopt when none waits or a hook holds
  // the list lock. Command thread.
  std::optional<std::u16string> TryPeekLine();
  void DropSentLine();

  // How many lines may wait; the oldest go first. A line longer than this many characters does
  // not fit a message of the core's queue and is dropped.
  static constexpr std::size_t kMaxWaitingLines = 512;
  static constexpr std::size_t kMaxLineLength = 511;

 private:
  struct Record {
    LONG x = -99999;
    LONG y = -99999;
    DWORD time = 0;
  };

  void Queue(const std::u16string& line);
  void QueuePoint(const char16_t* code, POINT at);
  bool IsRegistered(const std::u16string& chord);
  bool OutsideEngine(HWND window);
  bool IsPluginView(HWND under, HWND root);
  bool OnLeftDown(const MSLLHOOKSTRUCT& event);
  bool OnRightUp(const MSLLHOOKSTRUCT& event);
  bool OnKeyChord(WPARAM message, DWORD vk, const std::u16string& chord, bool* swallow);
  void TrackAltTap(WPARAM message, DWORD vk);

  const DWORD coreProcess_;
  std::atomic<std::uint32_t>* const buttons_;
  std::atomic<bool> globalShortcut_{false};
  bool altTapPending_ = false;
  DWORD engineProcess_ = 0;
  Record left_, right_;

  HANDLE lineQueued_ = nullptr;
  std::recursive_mutex listLock_;
  std::deque<std::u16string> lines_;
  std::recursive_mutex chordLock_;
  std::map<std::u16string, std::u16string> chords_;  // chord text -> action text
};

// The name of a key under the keyboard layout ("F%d" for a function key without one), and the
// chord text with the modifiers held now in front ("Ctrl + Shift + Alt + Z").
std::u16string KeyName(DWORD vk);
std::u16string ChordText(DWORD vk);

}  // namespace tp
