// A page's input while pictures of it are being taken. Chromium takes a picture under an
// emulation of its own (its scale is the picture's, not the zoomed view's) and puts back the
// metrics it held when it began once the picture is done; a press or release of a button that
// reaches it meanwhile lands by the picture's measure and misses what the user aimed at. So a
// press or release waits until every picture asked before it is done and the view it is asked
// for again after each has been answered; all input after it waits behind it, in its order, and
// nothing is dropped. Other input goes at once while nothing waits, as keys and moves need no
// measure of the page.
//
// A picture is done when the view asked again after it is answered, or the asking fails, or the
// target goes away (Release). Chromium leaves a picture asked while its window changes size
// unanswered for good, so a change of the window's size gives up those asked before it (Release
// too). Beyond that, a picture unanswered kWaitMs after it was asked holds nothing
// longer, the only bound that is a time: long, as a busy machine takes over a second for a
// picture, and a press let go before the picture is done misses what the user aimed at. Times are
// tick counts in milliseconds. One per tab, on the stand-in's main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

namespace engine_standin {

class HeldInput {
 public:
  using Message = std::pair<std::string, Json::Value>;  // method, params
  static constexpr uint32_t kWaitMs = 10000;

  // The ticket of a picture asked for now, which PictureDone gives back.
  uint64_t PictureAsked(uint32_t now);
  // The picture is done (the view asked after it answered, or an asking failed): what is to go
  // now, in order.
  std::vector<Message> PictureDone(uint64_t ticket, uint32_t now);
  // An input message (`button`: a press or a release): what is to go now, in order, what waited
  // and then it; nothing while it waits.
  std::vector<Message> Input(uint32_t now, Message message, bool button);
  // What waited and is to go now, as nothing is on its way any more or it was waited for too
  // long; nothing while it still waits.
  std::vector<Message> Ready(uint32_t now);
  // No picture on its way will be answered (the target went away, chromium's pipe closed, the
  // view's window changed size): all that waited goes now.
  std::vector<Message> Release();
  bool holding() const { return !held_.empty(); }
  // How long from `now` until the oldest picture on its way is given up; nullopt for none.
  std::optional<uint32_t> UntilGivenUp(uint32_t now) const;

 private:
  // Whether a picture asked for less than kWaitMs ago is on its way; older ones are let go.
  bool Waiting(uint32_t now);
  std::map<uint64_t, uint32_t> pictures_;  // on their way: when each was asked for, by ticket
  uint64_t next_ = 0;
  std::vector<Message> held_;
};

// The presses and releases sent to a page and not yet answered. Chromium answers one once the
// page has handled it, and hands it to the page on a way of its own, apart from the commands: a
// picture asked after a press was sent can still start its emulation before the page handles the
// press, which then lands by the picture's measure. So no picture is asked while a press or a
// release of its page is on its way. Answers come on the pipe's reader thread, the asking and
// waiting is the main thread's; by session.
class ButtonsOnTheirWay {
 public:
  // A press or release is sent: the ticket that Answered gives back.
  uint64_t Sent(const std::string& session);
  void Answered(const std::string& session, uint64_t ticket);
  // Chromium answers no press before the dialog it opened is closed, and none of a target gone:
  // what was on its way is not waited for.
  void Forget(const std::string& session);
  bool Any(const std::string& session) const;
  // Waits until none of the session's is on its way; false when some still is after `bound`.
  bool WaitForNone(const std::string& session, std::chrono::milliseconds bound);

 private:
  mutable std::mutex lock_;
  std::condition_variable answered_;
  std::map<std::string, std::set<uint64_t>> sent_;  // under lock_
  uint64_t next_ = 0;                               // under lock_
};

}  // namespace engine_standin
