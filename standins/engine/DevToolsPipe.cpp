/*
 * Starts chromium as a child process and exchanges JSON messages with it over two pipes, each
 * message ended by a NUL byte. Requests get a rising id and an entry in `pending_`; a single
 * reader thread finds that entry by the answer's id and either wakes the blocked caller or runs
 * the stored handler. Messages without an id go to `events_`, also on the reader thread. `lock_`
 * guards `pending_` and `gone_`, and handlers run outside it. When the pipe ends, the reader
 * settles what is still open.
 */
#include "DevToolsPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace engine_standin {
namespace {

// A descriptor moved above the ones the child gets (0 to 4), closed on exec.
int High(int fd) {
  // Takes the lowest free descriptor from 10 up. If a pipe end stayed at 3, placing the child's
  // read end there would overwrite it before it could be used.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return moved;
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

}  // namespace

// The order matters: ending chromium closes its side of the pipe, which lets the reader's blocking
// read return, and only after the join is `fromChromium_` no longer in use.
DevToolsPipe::~DevToolsPipe() {
  Kill();
  if (reader_.joinable()) reader_.join();
  if (toChromium_ >= 0) close(toChromium_);
  if (fromChromium_ >= 0) close(fromChromium_);
}

bool DevToolsPipe::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& logPath, std::string& error,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
  // A write after chromium's end must fail, not end this process.
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    close(in[0]);
    close(in[1]);
    return false;
  }
  const int childReads = High(in[0]);
  toChromium_ = High(in[1]);
  fromChromium_ = High(out[0]);
  const int childWrites = High(out[1]);

  std::vector<std::string> argv{program, "--remote-debugging-pipe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The copies at 3 and 4, where chromium reads commands and writes answers, lose the
  // close-on-exec flag, while the originals at 10 and above vanish at exec.
  posix_spawn_file_actions_adddup2(&actions, childReads, 3);
  posix_spawn_file_actions_adddup2(&actions, childWrites, 4);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so that ending it ends its helper processes too.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Zero makes the child's group id equal to its pid, which `Kill` relies on when it signals
  // `-pid_`.
  posix_spawnattr_setpgroup(&attributes, 0);
  // The stand-in's environment, with the variables given in place of its own.
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    bool replaced = false;
    for (const auto& given : environment) replaced = replaced || given.first == name;
    if (!replaced) variables.push_back(variable);
  }
  std::vector<char*> environmentPointers;
  for (std::string& variable : variables) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, &attributes, pointers.data(), environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Were the child's write end left open here, the reader would never see end of file after
  // chromium exits.
  close(childReads);
  close(childWrites);
  // posix_spawn returns the error number itself instead of setting errno. The -1 tells `Kill` and
  // `WaitForExit` that there is no child.
  if (spawned != 0) {
    pid_ = -1;
    error = std::strerror(spawned);
    return false;
  }
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

int DevToolsPipe::Write(const std::string& method, const Json::Value& params, const std::string& session,
                        AnswerHandler handler) {
  // Held for the whole message, so that two threads cannot mix their bytes within one message.
  std::lock_guard lock(writeLock_);
  const int id = nextId_++;
  Json::Value message;
  message["id"] = id;
  message["method"] = method;
  message["params"] = params;
  if (!session.empty()) message["sessionId"] = session;
  std::string text = Compact(message);
  text.push_back('\0');
  {
    // Registered before the first byte goes out, because the answer can reach the reader before
    // `write` returns.
    std::lock_guard pendingLock(lock_);
    pending_[id].handler = std::move(handler);
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(toChromium_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A failed write is not reported to the caller, who learns of it by the bound in `Call` or by
    // the reader's end.
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  return id;
}

// Blocks the calling thread, so it must not be used from an event or answer handler: those run on
// the reader thread, which alone can deliver the answer.
std::optional<Json::Value> DevToolsPipe::Call(const std::string& method, const Json::Value& params,
                                              const std::string& session, std::chrono::milliseconds bound,
                                              std::string* error) {
  if (toChromium_ < 0) return std::nullopt;
  const int id = Write(method, params, session);
  std::unique_lock lock(lock_);
  const bool done = answered_.wait_for(lock, bound, [&] { return pending_[id].done || gone_; });
  Pending answer = std::move(pending_[id]);
  // From here a late answer finds no entry and `Dispatch` drops it.
  pending_.erase(id);
  // An answer that came before chromium's end still counts, even if `gone_` is what ended the
  // wait.
  if (!done || !answer.done) {
    if (error) *error = method + ": no answer";
    return std::nullopt;
  }
  if (answer.failed) {
    if (error) *error = method + ": " + answer.error;
    return std::nullopt;
  }
  return answer.result;
}

void DevToolsPipe::CallLater(const std::string& method, const Json::Value& params, const std::string& session,
                             AnswerHandler done) {
  if (toChromium_ < 0) {
    done(std::nullopt, method + ": chromium is gone");
    return;
  }
  const int id = Write(method, params, session, std::move(done));
  // Asked after chromium's end, it is answered by nobody but us.
  AnswerHandler unanswered;
  {
    // Either the reader's final sweep took the entry, or it was added after the sweep and `gone_`
    // is visible here. Whoever removes it under the lock runs the handler, so it runs once.
    std::lock_guard lock(lock_);
    auto it = pending_.find(id);
    if (!gone_ || it == pending_.end()) return;
    unanswered = std::move(it->second.handler);
    pending_.erase(it);
  }
  if (unanswered) unanswered(std::nullopt, method + ": chromium is gone");
}

void DevToolsPipe::Post(const std::string& method, const Json::Value& params, const std::string& session) {
  if (toChromium_ < 0) return;
  const int id = Write(method, params, session);
  std::lock_guard lock(lock_);
  // Nobody waits for it: its answer is dropped when it comes.
  pending_[id].done = true;
  pending_.erase(id);
}

void DevToolsPipe::ReadLoop() {
  std::string buffer;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fromChromium_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1) {
      Dispatch(buffer.substr(start, end - start));
    }
    // Keeps an unfinished message for the next read. With "ab\0c" in the buffer, "ab" is
    // dispatched, `start` becomes 3 and "c" remains.
    buffer.erase(0, start);
  }
  // The answers still awaited will not come: whoever waits for one hears so, as from an error.
  std::vector<AnswerHandler> unanswered;
  {
    std::lock_guard lock(lock_);
    gone_ = true;
    for (auto it = pending_.begin(); it != pending_.end();) {
      // An entry without a handler belongs to a waiting `Call`, which wakes on `gone_` and erases
      // it itself.
      if (!it->second.handler) {
        ++it;
        continue;
      }
      unanswered.push_back(std::move(it->second.handler));
      it = pending_.erase(it);
    }
  }
  answered_.notify_all();
  // Run without `lock_`, since a handler may send again and `Write` takes that lock.
  for (AnswerHandler& handler : unanswered) handler(std::nullopt, "chromium is gone");
  if (!closing_ && ended_) ended_();
}

void DevToolsPipe::Dispatch(const std::string& text) {
  Json::Value message;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &message, &errors) || !message.isObject()) return;
  if (message.isMember("id")) {
    const int id = message["id"].asInt();
    AnswerHandler handler;
    {
      std::lock_guard lock(lock_);
      auto it = pending_.find(id);
      if (it == pending_.end()) return;
      if (it->second.handler) {
        handler = std::move(it->second.handler);
        pending_.erase(it);
      }
    }
    if (handler) {
      if (message.isMember("error")) handler(std::nullopt, message["error"].get("message", "").asString());
      else handler(message["result"], {});
      return;
    }
    {
      std::lock_guard lock(lock_);
      // Looked up again because `Call` may have timed out and erased the entry since the lock was
      // released.
      auto it = pending_.find(id);
      if (it == pending_.end()) return;
      it->second.done = true;
      if (message.isMember("error")) {
        it->second.failed = true;
        it->second.error = message["error"].get("message", "").asString();
      } else {
        it->second.result = message["result"];
      }
    }
    answered_.notify_all();
    return;
  }
  if (events_) events_(message["method"].asString(), message["params"], message.get("sessionId", "").asString());
}

// Polls about every 10 ms, at least once even with a zero bound. ECHILD counts as exited, and
// clearing `pid_` keeps a later `Kill` from signalling a reused pid.
bool DevToolsPipe::WaitForExit(std::chrono::milliseconds bound) {
  if (pid_ <= 0) return true;
  const auto until = std::chrono::steady_clock::now() + bound;
  do {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
      pid_ = -1;
      return true;
    }
    usleep(10000);
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

void DevToolsPipe::Close(std::chrono::milliseconds bound) {
  // Set before chromium is asked to go, so the reader does not report this end through `ended_`.
  closing_ = true;
  if (pid_ <= 0) return;
  Post("Browser.close");
  if (!WaitForExit(bound)) Kill();
}

void DevToolsPipe::Kill() {
  closing_ = true;
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  WaitForExit(std::chrono::milliseconds(5000));
}

}  // namespace engine_standin
