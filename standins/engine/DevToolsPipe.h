// Chromium started headless with its DevTools protocol on descriptors 3 and 4 (JSON messages,
// each ended by a NUL byte): no port, so nothing another local user can reach and nothing that
// collides between stand-ins run at once. Calls are numbered and answered by number; events
// go to one handler on the reader thread. Any thread may call; the handler must not call and
// wait (it runs on the thread that delivers the answers).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <json/json.h>

namespace engine_standin {

class DevToolsPipe {
 public:
  using EventHandler = std::function<void(const std::string& method, const Json::Value& params, const std::string& session)>;
  using EndHandler = std::function<void()>;

  DevToolsPipe() = default;
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;
  ~DevToolsPipe();

  // Starts `program` with `arguments` (the pipe switch is added), its standard error into
  // `logPath`, with the variables of `environment` in place of the stand-in's own. False, with
  // the reason in `error`, when it cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& logPath,
             std::string& error, const std::vector<std::pair<std::string, std::string>>& environment = {});
  void OnEvent(EventHandler handler) { events_ = std::move(handler); }
  // Called once, on the reader thread, when chromium closes its end without being asked to.
  void OnEnd(EndHandler handler) { ended_ = std::move(handler); }

  // The answer's "result"; nullopt on an error answer (its text in `error`) or past the bound.
  std::optional<Json::Value> Call(const std::string& method, const Json::Value& params = Json::objectValue,
                                  const std::string& session = {},
                                  std::chrono::milliseconds bound = std::chrono::milliseconds(10000),
                                  std::string* error = nullptr);
  // The answer goes to `done` on the reader thread (nullopt and the error text on an error, or
  // once chromium has closed its end: every call is answered once).
  using AnswerHandler = std::function<void(std::optional<Json::Value> result, const std::string& error)>;
  void CallLater(const std::string& method, const Json::Value& params, const std::string& session, AnswerHandler done);
  // Sends without waiting for the answer.
  void Post(const std::string& method, const Json::Value& params = Json::objectValue, const std::string& session = {});

  // Browser.close, a bounded wait for the end, then a kill.
  void Close(std::chrono::milliseconds bound = std::chrono::milliseconds(3000));
  // Ends chromium at once (a start that went wrong).
  void Kill();
  pid_t pid() const { return pid_; }

 private:
  struct Pending {
    bool done = false;
    bool failed = false;
    Json::Value result;
    std::string error;
    AnswerHandler handler;  // answered on the reader thread, nobody waits
  };
  int Write(const std::string& method, const Json::Value& params, const std::string& session, AnswerHandler handler = {});
  void ReadLoop();
  void Dispatch(const std::string& text);
  bool WaitForExit(std::chrono::milliseconds bound);

  pid_t pid_ = -1;
  int toChromium_ = -1;
  int fromChromium_ = -1;
  std::thread reader_;
  std::mutex writeLock_;
  std::mutex lock_;
  std::condition_variable answered_;
  std::map<int, Pending> pending_;  // under lock_
  int nextId_ = 1;                  // under writeLock_
  std::atomic<bool> closing_{false};
  bool gone_ = false;               // under lock_
  EventHandler events_;
  EndHandler ended_;
};

}  // namespace engine_standin
