#include "XvfbBrowser.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string_view>
#include <thread>

#include "ProgramRuns.h"
#include "platform/utf16.h"

namespace host_testing {
namespace {

namespace fs = std::filesystem;

// The process's session and state from /proc/PID/stat; nullopt once it is gone.
struct ProcessState {
  pid_t session = 0;
  char state = '?';
};
std::optional<ProcessState> StateOf(pid_t pid) {
  const std::string text = ReadProcessFile(pid, "stat");
  if (text.empty()) return std::nullopt;
  // The name in parentheses may hold anything: the fields follow its last ")".
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  ProcessState state;
  pid_t parent = 0, group = 0;
  fields >> state.state >> parent >> group >> state.session;
  if (!fields) return std::nullopt;
  return state;
}

bool Alive(pid_t pid) {
  const std::optional<ProcessState> state = StateOf(pid);
  return state && state->state != 'Z';
}

// The live processes of the session, which the program's start made its own: the program, the
// engine stand-in it starts, chromium and chromium's helpers.
std::vector<pid_t> SessionMembers(pid_t session) {
  std::vector<pid_t> members;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const pid_t pid = pid_t(std::stol(name));
    if (auto state = StateOf(pid); state && state->session == session && state->state != 'Z') members.push_back(pid);
  }
  return members;
}

template <class Done>
bool WaitFor(std::chrono::milliseconds bound, Done done) {
  const auto end = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kLookInterval);
  }
}

// The profiles the program's own install made in this binary's run, each with the environment
// it ran in. An install holds no path of its own and leaves the platform root as it found it,
// so the same environment over an empty root makes the same profile wherever it goes: a later
// install of the kind is a copy, which saves each test a run of the program.
struct InstalledProfile {
  std::string environment;
  fs::path folder;
};

std::vector<InstalledProfile>& InstalledProfiles() {
  static std::vector<InstalledProfile> profiles;
  return profiles;
}

const fs::path& InstalledProfilesFolder() {
  static const tw::testing::ScopedTempDir folder;  // removed at the binary's exit
  static const fs::path path = folder.path();
  return path;
}

// The environment the program inherits, with the test's own folders taken out: its platform
// root (every test has its own, and its desktop home lies inside it) is named as such, and the
// engine stand-in's log, which an install does not start, is left out. With those names in it no
// two tests had the same environment, and every test ran the install again.
std::string InstallEnvironment() {
  const char* rootVariable = std::getenv("TARNWICK_PLATFORM_ROOT");
  const std::string root = rootVariable ? rootVariable : "";
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    std::string text(*entry);
    if (text.rfind("TARNWICK_PLATFORM_ROOT=", 0) == 0 || text.rfind("TARNWICK_STANDIN_LOG=", 0) == 0) continue;
    for (std::size_t at; !root.empty() && (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "<root>");
    entries.push_back(std::move(text));
  }
  std::sort(entries.begin(), entries.end());
  std::string joined;
  for (const std::string& entry : entries) joined += entry + '\n';
  return joined;
}

// The platform root as every test's starts: nothing in it but the empty folders of its desktop
// home, which the install leaves as it found them.
bool PlatformRootEmpty() {
  const char* root = std::getenv("TARNWICK_PLATFORM_ROOT");
  if (!root) return false;
  std::error_code error;
  if (!fs::exists(root, error)) return !error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    if (!it->is_directory(error)) return false;
  return !error;
}

bool CopyInstalledProfile(const fs::path& profile) {
  std::error_code exists;
  if (fs::exists(profile, exists) || exists || !PlatformRootEmpty()) return false;
  const std::string environment = InstallEnvironment();
  for (const InstalledProfile& installed : InstalledProfiles()) {
    if (installed.environment != environment) continue;
    std::error_code error;
    fs::copy(installed.folder, profile, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error) return true;
    fs::remove_all(profile, error);
    return false;
  }
  return false;
}

void KeepInstalledProfile(const fs::path& profile) {
  if (!PlatformRootEmpty()) return;
  const std::string environment = InstallEnvironment();
  for (const InstalledProfile& installed : InstalledProfiles())
    if (installed.environment == environment) return;
  const fs::path kept = InstalledProfilesFolder() / std::to_string(InstalledProfiles().size());
  std::error_code error;
  fs::copy(profile, kept, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) {
    fs::remove_all(kept, error);
    return;
  }
  InstalledProfiles().push_back({environment, kept});
}

// How long the processes of a run have to go after SIGKILL before the test says so.
constexpr std::chrono::milliseconds kKillBound{10000};

}  // namespace

ScopedUiLanguage::ScopedUiLanguage(const char* lang) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::setenv("LANG", lang, 1);
}

ScopedUiLanguage::~ScopedUiLanguage() {
  for (const auto& [name, value] : saved_) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

// With TARNWICK_TEST_FAILURE_SCREENS naming a folder, a test's first failure leaves the screen as it
// was at that moment in "<folder>/<Suite.Name>.png": a display test's failure under load is often
// seen once, and the screen shows what the user would have seen.
namespace {
// "Suite.Name" of a test as a file's name: a parameterised test's "/" would name a folder.
std::string FileStemOf(const ::testing::TestInfo& test) {
  std::string name = std::string(test.test_suite_name()) + "." + test.name();
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

class ScreenAtFailure : public ::testing::EmptyTestEventListener {
 public:
  // Made inside the first display test, whose start it did not see.
  ScreenAtFailure(tw::testing::XvfbServer& server, fs::path folder) : server_(server), folder_(std::move(folder)) {
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) OnTestStart(*test);
  }
  // The name is taken here: gtest holds its own lock while it reports a result, so asking it for
  // the current test there would wait for itself.
  void OnTestStart(const ::testing::TestInfo& test) override {
    name_ = FileStemOf(test);
    saved_ = false;
  }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (saved_ || !result.failed() || name_.empty() || !server_.ok()) return;
    saved_ = true;
    std::error_code error;
    fs::create_directories(folder_, error);
    const fs::path file = folder_ / (name_ + ".png");
    if (server_.SavePng(file.string())) std::fprintf(stderr, "the screen at the failure: %s\n", file.c_str());
  }

 private:
  tw::testing::XvfbServer& server_;
  const fs::path folder_;
  std::string name_;
  bool saved_ = false;
};
}  // namespace

tw::testing::XvfbServer& SharedXvfbServer() {
  // Ended at the binary's exit, after every test: one server start instead of one per test.
  static tw::testing::XvfbServer* server = [] {
    auto* started = new tw::testing::XvfbServer(kSharedScreenWidth, kSharedScreenHeight);
    if (const char* folder = std::getenv("TARNWICK_TEST_FAILURE_SCREENS"); folder && *folder)
      ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenAtFailure(*started, folder));
    return started;
  }();
  static const struct Ender {
    ~Ender() { delete server; }
  } ender;
  return *server;
}

std::string ReadProcessFile(pid_t pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) text.clear();
      break;
    }
    text.append(buffer, std::size_t(got));
  }
  ::close(file);
  return text;
}

std::string FileContents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

fs::path FindFile(const fs::path& folder, const std::string& name) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().filename() == name) return it->path();
  return {};
}

bool NearColour(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

double ShareNear(const tw::testing::ScreenPixels& shot, RECT area, std::uint32_t rgb, int tolerance) {
  long near = 0, all = 0;
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot.height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot.width); ++x, ++all)
      near += NearColour(shot.At(x, y), rgb, tolerance);
  return all ? double(near) / double(all) : 0.0;
}

namespace {
int Grey(std::uint32_t c) { return int((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3; }
}  // namespace

bool ShowsTheStopCross(const tw::testing::ScreenPixels& shot, const RECT& button) {
  const auto dark = [&](int x, int y) { return Grey(shot.At(x, y)) < 180; };
  int left = button.right, right = button.left - 1, top = button.bottom, bottom = button.top - 1;
  for (int y = button.top; y < button.bottom; ++y) {
    for (int x = button.left; x < button.right; ++x) {
      if (!dark(x, y)) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < left) return false;
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  for (int y = cy - 1; y <= cy + 1; ++y) {
    for (int x = cx - 1; x <= cx + 1; ++x) {
      if (dark(x, y)) return true;
    }
  }
  return false;
}

bool ShowsTheReloadArrow(const tw::testing::ScreenPixels& shot, const RECT& button) {
  int ink = 0;
  for (int y = button.top; y < button.bottom; ++y) {
    for (int x = button.left; x < button.right; ++x) ink += Grey(shot.At(x, y)) < 100;
  }
  return ink >= 20 && !ShowsTheStopCross(shot, button);
}

std::vector<std::pair<int, int>> TextColumnRuns(const tw::testing::ScreenPixels& shot, RECT row, int gap) {
  auto dark = [](std::uint32_t rgb) { return (rgb >> 16 & 0xFF) < 90 && (rgb >> 8 & 0xFF) < 90 && (rgb & 0xFF) < 90; };
  std::vector<std::pair<int, int>> runs;
  int last = -100;
  for (int x = std::max<int>(row.left, 0); x < row.right && x < shot.width; ++x) {
    bool text = false;
    for (int y = std::max<int>(row.top, 0); !text && y < row.bottom && y < shot.height; ++y) text = dark(shot.At(x, y));
    if (!text) continue;
    if (x - last > gap) runs.push_back({x, x});
    runs.back().second = x;
    last = x;
  }
  return runs;
}

std::optional<POINT> MiddleOfPicked(const tw::testing::ScreenPixels& shot, RECT area,
                                    const std::function<bool(int r, int g, int b)>& picks, long fewest) {
  long x = 0, y = 0, count = 0;
  for (int row = std::max<int>(area.top, 0); row < std::min<int>(area.bottom, shot.height); ++row)
    for (int column = std::max<int>(area.left, 0); column < std::min<int>(area.right, shot.width); ++column) {
      const std::uint32_t c = shot.At(column, row);
      if (picks(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF))) x += column, y += row, ++count;
    }
  if (count < std::max(fewest, 1L)) return std::nullopt;
  return POINT{LONG(x / count), LONG(y / count)};
}

std::string ColouredPage(const std::string& title, std::uint32_t rgb) {
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%06x", unsigned(rgb & 0xFFFFFF));
  return "<!DOCTYPE html><html><head><title>" + title + "</title><style>html,body{margin:0;height:100%;background:" +
         colour + "}</style></head><body></body></html>";
}

std::string SolidBitmap(int size, std::uint32_t rgb) {
  const auto little = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
    return out;
  };
  const int row = (size * 3 + 3) / 4 * 4;  // rows are padded to four bytes
  const auto pixels = std::uint32_t(row * size);
  std::string bmp = "BM" + little(54 + pixels, 4) + little(0, 4) + little(54, 4);
  bmp += little(40, 4) + little(std::uint32_t(size), 4) + little(std::uint32_t(size), 4) + little(1, 2) + little(24, 2) +
         little(0, 4) + little(pixels, 4) + little(2835, 4) + little(2835, 4) + little(0, 4) + little(0, 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) bmp += {char(rgb & 0xFF), char(rgb >> 8 & 0xFF), char(rgb >> 16 & 0xFF)};
    bmp.append(std::size_t(row - size * 3), '\0');
  }
  return bmp;
}

std::string AsInSession(const std::string& address) {
  std::string escaped;
  for (char c : address) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
  return escaped;
}

std::string SessionValueBefore(const std::string& session, const std::string& key, std::size_t from) {
  const std::string marker = "\"" + key + "\":\"";
  const std::size_t at = session.rfind(marker, from);
  if (at == std::string::npos) return {};
  const std::size_t start = at + marker.size();
  return session.substr(start, session.find('"', start) - start);
}

bool SessionShowsInFront(const std::string& session, const std::string& address) {
  const std::size_t page = session.find("\"" + AsInSession(address) + "\"");
  if (page == std::string::npos) return false;
  const std::string tab = SessionValueBefore(session, "tab-id", page);
  return !tab.empty() && tab == SessionValueBefore(session, "active-tab", page);
}

XvfbBrowser::XvfbBrowser() : server_(SharedXvfbServer()) {
  // What the engine stand-in saw of chromium (frames, pictures at rest, devtools errors), kept
  // for a failure: the program it starts inherits the name. Set before the pages' server starts
  // its thread.
  setenv("TARNWICK_STANDIN_LOG", StandInLog().c_str(), 1);
  pagesOk_ = pages_.Start();
  // The server outlives each test, and with it the pointer: left over the spot where this test's
  // window comes, it would hover there from the start (a tab's title kept shown, a button lit).
  // The bottom right corner lies outside the windows the tests start with.
  const POINT rest{kSharedScreenWidth - 1, kSharedScreenHeight - 1};
  if (const std::optional<POINT> at = server_.ok() ? PointerAt() : std::nullopt; at && (at->x != rest.x || at->y != rest.y))
    MoveTo(rest);
}

XvfbBrowser::~XvfbBrowser() {
  Stop();
  pages_.Stop();
  KeepStandInLogOfAFailure();
}

fs::path XvfbBrowser::StandInLog() const { return fs::path(folder_.path()) / "standin.log"; }

void XvfbBrowser::KeepStandInLogOfAFailure() const {
  const char* folder = std::getenv("TARNWICK_TEST_FAILURE_SCREENS");
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!folder || !*folder || !test || !::testing::Test::HasFailure() || !fs::exists(StandInLog())) return;
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path kept = fs::path(folder) / (FileStemOf(*test) + ".standin.log");
  if (fs::copy_file(StandInLog(), kept, fs::copy_options::overwrite_existing, error))
    std::fprintf(stderr, "the engine stand-in's log: %s\n", kept.c_str());
}

std::string XvfbBrowser::Install(const std::string& extraSettings, FirstStart first) {
  profile_ = fs::path(folder_.path()) / "profile";
  std::string errors;
  if (!CopyInstalledProfile(profile_)) {
    const ProgramRun install = RunProgram(TARNWICK_PROGRAM_PATH, {"--profile", profile_.string(), "install"});
    if (install.status != 0) return "the profile was not installed: " + install.errors;
    errors = install.errors;
    if (!UserSettings().empty()) KeepInstalledProfile(profile_);
  }
  const fs::path user = UserSettings();
  if (user.empty()) return "the installed profile has no user settings: " + errors;
  std::ofstream(user, std::ios::app) << "\r\n[Window]\r\nLeft=\"" << kSavedPlacement.left << "\"\r\nTop=\""
                                     << kSavedPlacement.top << "\"\r\nWidth=\"" << kSavedPlacement.right - kSavedPlacement.left
                                     << "\"\r\nHeight=\"" << kSavedPlacement.bottom - kSavedPlacement.top << "\"\r\n"
                                     << extraSettings;
  // Every test but those that ask for the first start starts as a user does on the second day:
  // past the first start's import wizard, which would stand before the main window, and with
  // this version as the one last run, so that the start is no update either (which opens its page).
  if (first == FirstStart::Due) return "";
  const unsigned long long version =
      static_cast<unsigned long long>(TARNWICK_VERSION_MAJOR * 10000 + TARNWICK_VERSION_MINOR * 100 + TARNWICK_VERSION_PATCH)
      << 32;
  if (!SetUserSetting("ClientSetting", "FirstBooted", "true") ||
      !SetUserSetting("General", "ClientVersion64", std::to_string(version)))
    return "the user settings cannot be written";
  return "";
}

bool XvfbBrowser::SetUserSetting(const std::string& section, const std::string& key, const std::string& value) {
  const fs::path path = UserSettings();
  if (path.empty()) return false;
  std::string text = FileContents(path);
  const std::string line = key + "=\"" + value + "\"\r\n";
  const std::string head = "[" + section + "]";
  std::size_t at = text.find(head);
  if (at == std::string::npos) {
    text += "\r\n" + head + "\r\n" + line;
  } else {
    // The first section of the name is the one read: the key goes at its top, before any
    // earlier value of it.
    at = text.find('\n', at);
    text.insert(at == std::string::npos ? text.size() : at + 1, line);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return bool(file);
}

std::string XvfbBrowser::Launch(const std::vector<std::string>& addresses) {
  if (!server_.ok()) return "Xvfb did not start";
  if (profile_.empty()) return "no profile was installed";
  Stop();
  status_.reset();
  restarted_ = 0;
  restartedStatus_.reset();
  window_ = 0;
  // A session of its own (setsid execs the program in place, so the pid is the program's): every
  // process the run starts belongs to it, whoever its parent is by then, and Stop finds them all.
  std::vector<std::string> arguments{TARNWICK_PROGRAM_PATH, "--profile", profile_.string()};
  arguments.insert(arguments.end(), addresses.begin(), addresses.end());
  program_.emplace("/usr/bin/setsid", arguments,
                   tw::testing::ChildOptions{.environment = server_.ChildEnvironment(), .readOutput = true, .readErrors = true});
  if (!program_->started()) return "the program did not start";
  return "";
}

std::string XvfbBrowser::WaitForMainWindow() {
  if (!program_) return "the program was not started";
  const auto window = server_.WaitForWindowAt(pid(), {kSavedPlacement.left, kSavedPlacement.top});
  if (!window) return "no main window at the saved placement";
  window_ = *window;
  return "";
}

std::string XvfbBrowser::Start(const std::vector<std::string>& addresses) {
  if (std::string failed = Launch(addresses); !failed.empty()) return failed;
  return WaitForMainWindow();
}

std::string XvfbBrowser::InstallAndStart(const std::string& extraSettings, const std::vector<std::string>& addresses) {
  if (!pagesOk_) return "the page server did not start";
  if (std::string failed = Install(extraSettings); !failed.empty()) return failed;
  return Start(addresses);
}

std::string XvfbBrowser::Session() const {
  const fs::path session = FindFile(profile_, "tab.json");
  return session.empty() ? std::string() : FileContents(session);
}

bool XvfbBrowser::running() const {
  if (restarted_) return !restartedStatus_ && Alive(restarted_);
  return program_ && !status_ && StateOf(pid()).value_or(ProcessState{}).state != 'Z';
}

pid_t XvfbBrowser::pid() const {
  if (restarted_) return restarted_;
  return program_ ? pid_t(program_->id()) : 0;
}

std::string XvfbBrowser::FollowRestart() {
  if (!program_ || restarted_) return "there is no program to follow through a restart";
  // Only the program's own end: its standard error stays open in the programs it started.
  if (!status_) status_ = program_->Wait(kSeenBound);
  if (!status_) return "the program did not end for its restart";
  if (*status_ != 0) return "the program ended with status " + std::to_string(*status_) + " for its restart";
  std::error_code error;
  const fs::path program = fs::canonical(TARNWICK_PROGRAM_PATH, error);
  const pid_t session = pid_t(program_->id());
  pid_t found = 0;
  WaitFor(kSeenBound, [&] {
    for (pid_t member : SessionMembers(session)) {
      std::error_code unreadable;
      if (fs::read_symlink("/proc/" + std::to_string(member) + "/exe", unreadable) == program) found = member;
    }
    return found != 0;
  });
  if (!found) return "no program was started again in the run";
  restarted_ = found;
  window_ = 0;
  const auto window = server_.WaitForWindowAt(restarted_, {kSavedPlacement.left, kSavedPlacement.top});
  if (!window) return "the program started again has no main window at the saved placement";
  window_ = *window;
  return "";
}

std::optional<RECT> XvfbBrowser::WindowRectangle() const {
  if (!window_) return std::nullopt;
  return server_.WindowRectangle(window_);
}

std::optional<RECT> XvfbBrowser::PageArea() const {
  const auto window = WindowRectangle();
  if (!window) return std::nullopt;
  return RECT{window->left + 8, window->top + kCaptionLineHeight + 50, window->right - 8, window->bottom - 30};
}

std::optional<tw::testing::ScreenPixels> XvfbBrowser::Capture() const { return server_.Capture(); }

bool XvfbBrowser::SaveScreenshot(const fs::path& path) const { return server_.SavePng(path.string()); }

std::optional<double> XvfbBrowser::WaitForColour(RECT area, std::uint32_t rgb, double share,
                                                 std::chrono::milliseconds bound) const {
  std::optional<double> seen;
  const RECT onScreen{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
                      std::min<LONG>(area.right, kSharedScreenWidth), std::min<LONG>(area.bottom, kSharedScreenHeight)};
  if (onScreen.right <= onScreen.left || onScreen.bottom <= onScreen.top) return 0.0;
  WaitFor(bound, [&] {
    const auto shot = server_.CaptureArea(onScreen);
    if (shot) seen = ShareNear(*shot, RECT{0, 0, shot->width, shot->height}, rgb);
    return seen && *seen >= share;
  });
  const char* folder = std::getenv("TARNWICK_TEST_SCREENSHOTS");
  if ((!seen || *seen < share) && folder && *folder) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    static int shot = 0;
    SaveScreenshot(fs::path(folder) / ((test ? FileStemOf(*test) : std::string("shot")) +
                                       "-" + std::to_string(++shot) + ".png"));
  }
  return seen;
}

bool XvfbBrowser::WaitForChange(const tw::testing::ScreenPixels& before, RECT area, std::chrono::milliseconds bound) const {
  return WaitFor(bound, [&] {
    const auto shot = server_.Capture();
    if (!shot || shot->width != before.width || shot->height != before.height) return false;
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, shot->height); ++y)
      for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, shot->width); ++x)
        if (shot->At(x, y) != before.At(x, y)) return true;
    return false;
  });
}

std::optional<RECT> XvfbBrowser::ShownWindowNamed(const std::string& pattern) const {
  const std::regex wanted(pattern);
  for (const auto& shown : server_.ShownWindows())
    if (std::regex_search(shown.name, wanted)) return shown.rect;
  return std::nullopt;
}

std::string XvfbBrowser::Title() const {
  if (!window_) return "";
  if (auto title = server_.TextProperty(window_, "_NET_WM_NAME")) return *title;
  return server_.TextProperty(window_, "WM_NAME").value_or("");
}

bool XvfbBrowser::WaitForTitle(const std::function<bool(const std::string&)>& wanted, std::string* last,
                               std::chrono::milliseconds bound) const {
  std::string title;
  const bool seen = WaitFor(bound, [&] { return wanted(title = Title()); });
  if (last) *last = title;
  return seen;
}

bool XvfbBrowser::FocusMainWindow() {
  if (!window_) return false;
  return server_.Xdotool({"windowfocus", "--sync", std::to_string(window_)});
}

bool XvfbBrowser::ChooseFromTitleMenu(int rowBelowTop) {
  const std::optional<RECT> window = WindowRectangle();
  if (!window || !FocusMainWindow()) return false;
  const POINT button{window->left + kTitleMenuButtonX, window->top + kCaptionMiddle};
  if (!Click(button)) return false;
  std::optional<RECT> menu, before;
  if (!WaitUntilSeen([&] {
        before = menu;
        menu = ShownWindowNamed("^(新しいタブ|New tab)\n");
        return menu && before && menu->left == before->left && menu->top == before->top && menu->bottom == before->bottom;
      }))
    return false;
  return Click(POINT{button.x + 40, window->top + rowBelowTop});
}

bool XvfbBrowser::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments{"key", "--clearmodifiers"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return server_.Xdotool(arguments);
}

bool XvfbBrowser::Type(const std::string& text) {
  std::u32string beyondAscii;
  const std::u16string wide = tw::Utf8ToUtf16(text);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    if (c >= 0x80) beyondAscii.push_back(c);
  }
  if (!beyondAscii.empty() && !server_.GiveKeys(beyondAscii)) return false;
  return server_.Xdotool({"type", "--delay", "30", text});
}

std::string XvfbBrowser::CopyUntil(const std::string& text, const std::function<bool()>& seen,
                                   std::chrono::milliseconds perCopy) {
  constexpr int kCopies = 5;
  for (int copy = 0; copy < kCopies; ++copy) {
    tw::testing::ChildProcess setter(CLIPBOARD_SETTER_PATH, {text},
                                     {.environment = server_.ChildEnvironment(), .readOutput = true, .readErrors = true,
                                      .writeInput = true});
    if (setter.ReadLine() != "put") return "the clipboard setter did not put the text: " + setter.errors();
    bool shown = false;
    for (const auto end = std::chrono::steady_clock::now() + perCopy; !shown;) {
      shown = seen();
      if (shown || std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(kLookInterval);
    }
    setter.CloseInput();
    if (const auto status = setter.Finish(); status != 0)
      return "the clipboard setter ended with " + (status ? std::to_string(*status) : std::string("no status")) + ": " +
             setter.errors();
    if (shown) return "";
  }
  return "not seen after " + std::to_string(kCopies) + " copies";
}

std::optional<std::string> XvfbBrowser::ClipboardText() const {
  tw::testing::ChildProcess reader(CLIPBOARD_READER_PATH, {},
                                   {.environment = server_.ChildEnvironment(), .readOutput = true, .readErrors = true});
  if (reader.Finish() != 0) return std::nullopt;
  return reader.output();
}

std::optional<POINT> XvfbBrowser::MenuEntryPoint(POINT openedAt, const std::vector<std::string>& entries,
                                                 const std::string& entry) const {
  // A 3-pixel frame, separators 8 high, the entries sharing the rest.
  constexpr int kFrame = 3, kSeparator = 8;
  const auto separators = static_cast<LONG>(std::count(entries.begin(), entries.end(), std::string("-")));
  const LONG rows = static_cast<LONG>(entries.size()) - separators;
  if (rows <= 0) return std::nullopt;
  const std::optional<RECT> menu = MenuAt(openedAt);
  if (!menu) return std::nullopt;
  const LONG rowHeight = (menu->bottom - menu->top - 2 * kFrame - separators * kSeparator) / rows;
  LONG top = menu->top + kFrame;
  for (const std::string& e : entries) {
    if (e == entry) return POINT{menu->left + 40, top + rowHeight / 2};
    top += e == "-" ? kSeparator : rowHeight;
  }
  return std::nullopt;
}

std::optional<RECT> XvfbBrowser::MenuAt(POINT openedAt) const {
  for (const auto& shown : server_.ShownWindows()) {
    if (shown.name.empty() && std::abs(shown.rect.left - openedAt.x) <= 2 && std::abs(shown.rect.top - openedAt.y) <= 2)
      return shown.rect;
  }
  return std::nullopt;
}

std::optional<POINT> XvfbBrowser::PointerAt() const {
  tw::testing::ChildProcess tool("/usr/bin/xdotool", {"getmouselocation", "--shell"},
                                 {.environment = server_.ChildEnvironment(), .readOutput = true, .readErrors = true});
  if (tool.Finish() != 0) return std::nullopt;
  std::optional<long> x, y;
  std::istringstream lines(tool.output());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("X=", 0) == 0) x = std::strtol(line.c_str() + 2, nullptr, 10);
    if (line.rfind("Y=", 0) == 0) y = std::strtol(line.c_str() + 2, nullptr, 10);
  }
  if (!x || !y) return std::nullopt;
  return POINT{LONG(*x), LONG(*y)};
}

bool XvfbBrowser::MoveTo(POINT screen) {
  const auto move = [&](LONG x, LONG y) {
    return server_.Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
  };
  // xdotool's --sync waits for the pointer to leave where it was, which a move to where it
  // already is never does (it gives up after 15 s). A hand that comes back to the same place
  // moves all the same: the pointer steps aside first, and the program sees it arrive.
  if (const std::optional<POINT> at = PointerAt(); at && at->x == screen.x && at->y == screen.y)
    return move(screen.x > 0 ? screen.x - 1 : screen.x + 1, screen.y) && move(screen.x, screen.y);
  return move(screen.x, screen.y);
}

bool XvfbBrowser::Click(POINT screen, int button) { return MoveTo(screen) && server_.Xdotool({"click", std::to_string(button)}); }

bool XvfbBrowser::Wheel(POINT screen, int notches) {
  if (!MoveTo(screen)) return false;
  const int count = std::abs(notches);
  return count == 0 || server_.Xdotool({"click", "--repeat", std::to_string(count), "--delay", "30", notches > 0 ? "5" : "4"});
}

void XvfbBrowser::RequestClose() {
  if (window_) server_.RequestClose(window_);
}

std::optional<int> XvfbBrowser::WaitForEnd(std::chrono::milliseconds bound) {
  if (!program_) return std::nullopt;
  if (restarted_) {
    if (!restartedStatus_ && WaitFor(bound, [&] { return !Alive(restarted_); }))
      restartedStatus_ = kEndedWithoutStatus;
    // What both programs printed, read to its end once the second has gone.
    if (restartedStatus_) program_->Finish(bound);
    return restartedStatus_;
  }
  if (!status_) status_ = program_->Finish(bound);
  if (!status_) PrintStacksOfAProgramThatDidNotEnd(pid());
  return status_;
}

// A program that should have ended and did not is stuck somewhere: its threads' stacks say
// where, which a screen never does. Printed with the test's output, when a debugger is there.
void XvfbBrowser::PrintStacksOfAProgramThatDidNotEnd(pid_t program) {
  static const fs::path debugger = "/usr/bin/gdb";
  if (program <= 0 || !fs::exists(debugger)) return;
  tw::testing::ChildProcess stacks(debugger.string(),
                                   {"-p", std::to_string(program), "-batch", "-nx", "-q", "-ex", "thread apply all bt 40"},
                                   {.readOutput = true, .readErrors = true});
  stacks.Finish(kSeenBound);
  std::fprintf(stderr, "the program (%d) had not ended; its threads:\n%s\n", int(program), stacks.output().c_str());
}

std::optional<int> XvfbBrowser::Close() {
  RequestClose();
  return WaitForEnd();
}

const std::string& XvfbBrowser::errors() const {
  static const std::string none;
  return program_ ? program_->errors() : none;
}

void XvfbBrowser::Stop() {
  if (!program_) return;
  const pid_t session = pid();
  // The session's members are looked for until none is left: a helper may start while the
  // others go.
  WaitFor(kKillBound, [&] {
    const std::vector<pid_t> members = SessionMembers(session);
    for (pid_t member : members) ::kill(member, SIGKILL);
    return members.empty();
  });
  if (!status_) status_ = program_->Finish(kKillBound);
  if (restarted_ && !restartedStatus_) {
    program_->Finish(kKillBound);
    restartedStatus_ = kEndedWithoutStatus;
  }
  window_ = 0;
}

bool WaitUntilSeen(const std::function<bool()>& seen, std::chrono::milliseconds bound) { return WaitFor(bound, seen); }

int ShownPageOf(const XvfbBrowser& browser, std::span<const TitledPage> pages) {
  const std::string title = browser.Title();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (title.find(pages[i].title) != std::string::npos) return int(i);
  return -1;
}

bool OpenAddressField(const XvfbBrowser& browser, const RECT& window, const std::function<bool()>& opener) {
  if (!opener()) return false;
  const std::optional<double> open = browser.WaitForColour(UnderTheOpenAddressField(window), kOpenAddressFieldColour, 0.9);
  return open && *open >= 0.9;
}

}  // namespace host_testing
