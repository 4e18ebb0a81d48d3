// The thread input hooks a host sets on its user-interface thread (HookInput): buttons over the
// plug-in views inside the core's windows, wheel turns, touch contacts and key chords become
// short lines for the core, sent over the core's input channel, which also brings the chord
// table. The hooks and their rules run on the hooked thread; a command thread of its own moves
// lines and commands over the channel's queues. Owns the channel's objects it opened.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/kernel/message_queue.h"
#include "platform/user.h"

namespace supplement {

class InputHooks {
 public:
  static InputHooks& Instance();

  // Hooks the calling thread and opens the channel of the core's process (its id as decimal
  // text). False, changing nothing, while a hook set is in: its handles would be lost.
  bool Hook(const char16_t* coreProcess);
  // Removes the hooks and ends the command thread, which removes the queues' names. Any thread.
  void UnHook();

  // The hooks' rules; true when the message is swallowed. Hooked thread.
  bool OnMouse(WPARAM message, const MOUSEHOOKSTRUCT& event);
  bool OnKey(WPARAM vk, LPARAM flags);
  void OnRetrieved(MSG& message);
  void OnWindowMessage(const CWPSTRUCT& call);
  void OnSequenceTimeout();

  // A command of the core; false when it matches none (it is then ignored). Command thread.
  bool ApplyCommand(const std::u16string& text);

  // How many lines may wait for the command thread (the oldest go first), and the longest line
  // a message of the core's queue holds with its terminating zero.
  static constexpr std::size_t kMaxWaitingLines = 512;
  static constexpr std::size_t kMaxLineLength = 511;

 private:
  enum class Found { kNone, kMatch, kBegins, kBeginsRepeat };

  InputHooks() = default;
  void OpenShare(const std::u16string& base);
  void RunCommands(std::u16string base);
  bool SendOneLine(tw::NamedMessageQueue& lines);
  bool TakeOneCommand(tw::NamedMessageQueue& commands);

  void Queue(const std::u16string& line);
  // Replaces the first waiting line that `replaceable` accepts; false when none did.
  bool ReplaceWaiting(const std::u16string& line, bool (*replaceable)(const std::u16string&));
  bool IsRegistered(const std::u16string& chord);
  Found Lookup(const std::u16string& lookup, std::u16string* action);
  std::uint32_t Word(int index) const;
  void ChangeWord(int index, std::uint32_t bit, bool set);
  bool LeftHeld() const;
  bool RightHeld() const;

  std::u16string BuildChord(DWORD vk, bool down);
  bool OnChord(DWORD vk, const std::u16string& chord, bool* swallow);
  bool OnAltTap(DWORD vk, bool down, const std::u16string& chord);
  void StartSequenceTimer();
  void StopSequenceTimer();
  bool OnTouch(const CWPSTRUCT& call);

  DWORD coreProcess_ = 0;
  HHOOK hooks_[4] = {};
  std::thread commandThread_;
  std::atomic<bool> stop_{false};
  std::unique_ptr<tw::NamedSharedBlock> share_;
  std::atomic<std::uint32_t>* words_ = nullptr;  // the three words, null without the block

  std::mutex listLock_;
  std::deque<std::u16string> lines_;
  std::mutex chordLock_;
  std::map<std::u16string, std::u16string> chords_;  // chord text -> action text

  // The hooked thread's own.
  std::u16string pendingSequence_;
  bool repeatSequence_ = false;
  UINT_PTR sequenceTimer_ = 0;
  std::atomic<bool> altTapPending_{false};
  POINT lastTouch_[2] = {{-99999, -99999}, {-99999, -99999}};
};

// The keyboard layout's name of a key ("F%d" for a function key without one), empty when it has
// none.
std::u16string InputKeyName(DWORD vk);

}  // namespace supplement
