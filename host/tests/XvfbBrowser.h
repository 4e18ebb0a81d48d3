// The real tarnwick of the build on an X server, driven as a user drives it, for the end-to-end
// tests: a fresh profile installed by the program itself, the program started on it with the
// engine stand-in and Debian's chromium, its main window found where the settings place it,
// pages served from the loopback HTTP server, real input over XTEST (xdotool) after the main
// window has the focus, and what the user sees: screen pixels, the window's title, the profile's
// files. The X server is one for the whole test binary (SharedXvfbServer); each XvfbBrowser
// has its own folder, profile and page server, puts the pointer at rest in the screen's corner,
// where the last test may have left it over the new window, and ends every process its run
// started (the program, the stand-in, chromium and its helpers) when it goes. Owned by the
// test's thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackHttpServer.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/XvfbServer.h"

namespace host_testing {

// Where installed profiles place the main window (left, top, right, bottom on the screen).
inline constexpr RECT kSavedPlacement{120, 80, 120 + 900, 80 + 640};
// How long a run waits for what a user would see: the main window, a page, a title, the end.
// Generous: chromium starts slowly on a busy two-core machine under the sanitizers.
inline constexpr std::chrono::milliseconds kSeenBound{30000};
// How often the screen or a window is looked at while waiting.
inline constexpr std::chrono::milliseconds kLookInterval{50};
// The title menu's button in the caption of the default skin (client coordinates): after the
// 1-pixel frame edge, the 3-pixel top edge and the title icon.
inline constexpr int kCaptionMiddle = 1 + 3 + 15;
inline constexpr int kTitleMenuButtonX = 1 + 3 + 5 + 16 + 5 + 18;
// The caption line's height: it takes the height of the thumbnail tab strip it hosts (a caption
// without the strip's module is 30 high).
inline constexpr int kCaptionLineHeight = 54;
// The middle of the address field in the tool bar: the right end of the tool bar's row, under
// the caption line.
inline POINT AddressFieldPoint(const RECT& window) { return POINT{window.right - 90, window.top + kCaptionLineHeight + 17}; }
// Below the open address field's frame, which opens on the tool bar's row: the top of the page
// at the right, under the field's top band.
inline RECT UnderTheOpenAddressField(const RECT& window) {
  return RECT{window.right - 560, window.top + kCaptionLineHeight + 62, window.right - 40, window.top + kCaptionLineHeight + 110};
}
// The tool bar's reload button, which is the stop button while a page loads: third at the left
// end of the tool bar's row.
inline RECT ReloadButtonArea(const RECT& window) {
  const int x = window.left + 1 + 4 + 14 + 28 * 2, y = window.top + kCaptionLineHeight + 17;
  return RECT{x - 10, y - 10, x + 10, y + 10};
}
// The open address field's face.
inline constexpr std::uint32_t kOpenAddressFieldColour = 0xFCFCFC;
// The bookmark bar's row on the screen, shown: below the caption line and the tool bar.
inline RECT BookmarkBarRow(const RECT& window) {
  return RECT{window.left + 4, window.top + kCaptionLineHeight + 37, window.right - 40, window.top + kCaptionLineHeight + 61};
}
// JPEG frames give a flat colour back within this much on each channel.
inline constexpr int kScreencastTolerance = 24;

// The X server of this test binary, started on its first use and ended with the binary; its
// ok() tells whether it runs. Its screen is this large.
inline constexpr int kSharedScreenWidth = 1280, kSharedScreenHeight = 1024;
tw::testing::XvfbServer& SharedXvfbServer();

// True as soon as what a user would see holds, looking every kLookInterval; false after `bound`.
bool WaitUntilSeen(const std::function<bool()>& seen, std::chrono::milliseconds bound = kSeenBound);

std::string FileContents(const std::filesystem::path& path);
// A file of /proc/<pid>/, read with plain system calls: a process that ends between the open and
// the read makes the read fail with ESRCH, which a stream's buffer throws out of underflow
// whatever its mask. Empty when the process has gone.
std::string ReadProcessFile(pid_t pid, const char* name);
// The first file of that name below the folder; empty when there is none.
std::filesystem::path FindFile(const std::filesystem::path& folder, const std::string& name);

// Colours are 0xRRGGBB; each channel within the tolerance.
bool NearColour(std::uint32_t a, std::uint32_t b, int tolerance);
// The share of the rectangle's pixels (screen coordinates) near the colour; 0 for an empty one.
double ShareNear(const tw::testing::ScreenPixels& shot, RECT area, std::uint32_t rgb, int tolerance = kScreencastTolerance);
// The stop button's cross in the button's area: its strokes meet in the middle of its drawing,
// where the reload button's ring is open.
bool ShowsTheStopCross(const tw::testing::ScreenPixels& shot, const RECT& button);
// The reload button as a page that has loaded shows it: its arrow drawn dark, not greyed as it
// stands while the page it would reload is not there yet (a busy machine shows that a while
// after the page itself), and not the cross.
bool ShowsTheReloadArrow(const tw::testing::ScreenPixels& shot, const RECT& button);
// The middle of the rectangle's pixels that `picks` takes (by their 0xRRGGBB colour), when it
// takes at least `fewest` of them: where a link's text or a button's stroke shows.
std::optional<POINT> MiddleOfPicked(const tw::testing::ScreenPixels& shot, RECT area,
                                    const std::function<bool(int r, int g, int b)>& picks, long fewest);
// The runs of columns of the row that hold dark text, left to right: the captions of a bar's
// items, whose letters lie closer together than `gap` pixels and the items farther apart.
std::vector<std::pair<int, int>> TextColumnRuns(const tw::testing::ScreenPixels& shot, RECT row, int gap);
// A page whose whole body is one colour, #RRGGBB, titled `title`.
std::string ColouredPage(const std::string& title, std::uint32_t rgb);
// A square 24-bit Windows bitmap of one colour, `size` pixels a side, as a page's picture or a
// site's icon is served.
std::string SolidBitmap(int size, std::uint32_t rgb);
// An address as the session file keeps it: its slashes escaped.
std::string AsInSession(const std::string& address);
// The value of the last `"key":"value"` of the session file's text before `from`; empty when
// there is none. Before a tab's address, "tab-id" is that tab's and "active-tab" its group's.
std::string SessionValueBefore(const std::string& session, const std::string& key, std::size_t from);
// Whether the session file's text holds the tab of `address` as the one its group shows.
bool SessionShowsInFront(const std::string& session, const std::string& address);

// The user interface language of the programs a test starts while it lives: LC_ALL and
// LC_MESSAGES are cleared so that LANG ("C.UTF-8" for English, "ja_JP.UTF-8" for Japanese)
// decides; the three are put back as they were when it goes.
class ScopedUiLanguage {
 public:
  explicit ScopedUiLanguage(const char* lang);
  ~ScopedUiLanguage();
  ScopedUiLanguage(const ScopedUiLanguage&) = delete;
  ScopedUiLanguage& operator=(const ScopedUiLanguage&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class XvfbBrowser {
 public:
  XvfbBrowser();
  ~XvfbBrowser();
  XvfbBrowser(const XvfbBrowser&) = delete;
  XvfbBrowser& operator=(const XvfbBrowser&) = delete;

  // Whether the profile's next start is its first (the import wizard stands before the main
  // window) or, as for every test that does not ask for the first, one of a later day.
  enum class FirstStart { Past, Due };
  // Installs a fresh profile with the program's own "install", with kSavedPlacement and then
  // `extraSettings` (INI text, "\r\n" lines) added to its user settings. Empty when done, else
  // what failed. An install the binary made before in the same environment, over an empty
  // platform root, is copied instead of run again: it would make the same files.
  std::string Install(const std::string& extraSettings = "", FirstStart first = FirstStart::Past);
  // Starts the program on the profile with the start-up addresses and waits for its main window
  // at the saved placement. Empty when it is there, else what failed.
  std::string Start(const std::vector<std::string>& addresses = {});
  // Starts it without waiting, for a start that shows another window first; then the wait.
  std::string Launch(const std::vector<std::string>& addresses = {});
  std::string WaitForMainWindow();
  // Both, with the page server started first.
  std::string InstallAndStart(const std::string& extraSettings = "", const std::vector<std::string>& addresses = {});

  tw::testing::XvfbServer& server() const { return server_; }
  // Started by the constructor; false ok() when it could not listen.
  tw::standins::LoopbackHttpServer& pages() { return pages_; }
  bool pagesOk() const { return pagesOk_; }
  std::filesystem::path folder() const { return folder_.path(); }
  const std::filesystem::path& profile() const { return profile_; }
  std::filesystem::path UserSettings() const { return FindFile(profile_, "user.ini"); }
  // Sets KEY="VALUE" in the section of the user settings, as the program writes them, while
  // the program does not run; false when the file cannot be written.
  bool SetUserSetting(const std::string& section, const std::string& key, const std::string& value);
  // The session file's text ("tab.json"), empty before there is one.
  std::string Session() const;
  bool running() const;
  pid_t pid() const;
  unsigned long window() const { return window_; }

  // The main window's rectangle on the screen, and its page area: inside the frame, below the
  // caption and the tool bars, above the status bar.
  std::optional<RECT> WindowRectangle() const;
  std::optional<RECT> PageArea() const;
  // The screen as the user sees it, and a PNG of it (for a person to look at).
  std::optional<tw::testing::ScreenPixels> Capture() const;
  bool SaveScreenshot(const std::filesystem::path& path) const;
  // Looks at the screen until `rgb` covers at least `share` of the area, up to the bound; the
  // last share seen (nullopt when the screen could not be read at all). When it is not seen and
  // TARNWICK_TEST_SCREENSHOTS names a folder, the screen as it was is saved there for a person
  // to look at, named after the test.
  std::optional<double> WaitForColour(RECT area, std::uint32_t rgb, double share,
                                      std::chrono::milliseconds bound = kSeenBound) const;
  // Looks at the screen until a pixel of the area differs from `before` (a capture taken
  // earlier), up to the bound: for input whose only sign is that what it reached is drawn anew,
  // as a menu's highlight moves with each arrow key.
  bool WaitForChange(const tw::testing::ScreenPixels& before, RECT area, std::chrono::milliseconds bound = kSeenBound) const;
  // The main window's title as the window list shows it (_NET_WM_NAME, else WM_NAME).
  std::string Title() const;
  // Waits until the title satisfies `wanted`; the last title seen, and whether it did.
  bool WaitForTitle(const std::function<bool(const std::string&)>& wanted, std::string* last = nullptr,
                    std::chrono::milliseconds bound = kSeenBound) const;

  // Input as a user gives it. Each focuses the main window first (as a click on its caption
  // would, without moving the pointer) where the input goes to the focused window.
  bool FocusMainWindow();
  // As a user chooses from the title menu: the main window focused, its title menu button
  // clicked, the menu waited for where it stays, then the entry whose row lies that far below the
  // main window's top clicked. False when a step fails.
  bool ChooseFromTitleMenu(int rowBelowTop);
  // xdotool key names ("Return", "alt+F4", "Next"), pressed and released one after another.
  bool Keys(const std::vector<std::string>& keys);
  // Text typed character by character (UTF-8). Characters beyond ASCII get keys of their own
  // first (XvfbServer::GiveKeys): typed through a key xdotool maps to them only for the moment,
  // a busy program reads some of them after the key was mapped back, and they are lost.
  bool Type(const std::string& text);
  // Where the pointer is on the screen; nullopt when it cannot be read.
  std::optional<POINT> PointerAt() const;
  bool MoveTo(POINT screen);
  bool Click(POINT screen, int button = 1);
  // Wheel notches at the point: positive scrolls the page down (button 5), negative up.
  bool Wheel(POINT screen, int notches);
  bool Xdotool(const std::vector<std::string>& arguments) const { return server_.Xdotool(arguments); }
  // The rectangle of a window shown on the screen now whose name matches the (ECMAScript)
  // pattern: menus carry their items as their name, dialogs their caption.
  std::optional<RECT> ShownWindowNamed(const std::string& pattern) const;
  // Puts `text` on the clipboard as another program does, again until `seen` holds (the watcher
  // leaves alone what was copied before it joined the clipboard's viewers), looking for up to
  // `perCopy` after each copy. Empty when it was seen, else what failed.
  std::string CopyUntil(const std::string& text, const std::function<bool()>& seen, std::chrono::milliseconds perCopy);

  // The clipboard's text as another program pastes it (through Xlib alone, as `xclip -o
  // -selection clipboard` reads it); nullopt while the clipboard has no text.
  std::optional<std::string> ClipboardText() const;
  // The rectangle of the platform's popup menu (TrackPopupMenu's, which carries no name) opened
  // at `openedAt` (its top left, where a right click opens it); nullopt while none is shown there.
  std::optional<RECT> MenuAt(POINT openedAt) const;
  // The middle of an entry of the platform's popup menu (TrackPopupMenu's) opened at `openedAt`
  // (where a right click opens it, its top left), whose entries are `entries` ("-" for a
  // separator); nullopt while no window is shown there.
  std::optional<POINT> MenuEntryPoint(POINT openedAt, const std::vector<std::string>& entries, const std::string& entry) const;

  // Follows the program through a restart it makes: waits for the program's end (its status 0)
  // and for the program that the restart starts in its place, then for that one's main window at
  // the saved placement; the calls below then act on it. Empty when it shows, else what failed.
  std::string FollowRestart();
  // The status that WaitForEnd and Close answer for a program started by a restart: its parent
  // is not the test, which sees its end but not its exit status.
  static constexpr int kEndedWithoutStatus = -1;

  // Asks the main window to close as a window manager's close button does.
  void RequestClose();
  // Waits for the program's end: its exit status, nullopt while it runs past the bound.
  std::optional<int> WaitForEnd(std::chrono::milliseconds bound = kSeenBound);
  // RequestClose, then WaitForEnd.
  std::optional<int> Close();
  // What the program printed on standard error, read once it ended.
  const std::string& errors() const;
  // Ends the run at once: the program and every process it started, then waits for them.
  void Stop();

 private:
  std::filesystem::path StandInLog() const;
  // With TARNWICK_TEST_FAILURE_SCREENS naming a folder, a failed test's stand-in log goes there.
  void KeepStandInLogOfAFailure() const;
  static void PrintStacksOfAProgramThatDidNotEnd(pid_t program);

  tw::testing::XvfbServer& server_;
  tw::standins::LoopbackHttpServer pages_;
  bool pagesOk_ = false;
  tw::testing::ScopedTempDir folder_;
  std::filesystem::path profile_;
  std::optional<tw::testing::ChildProcess> program_;
  std::optional<int> status_;
  // The program a restart started in place of program_, once FollowRestart found it.
  pid_t restarted_ = 0;
  std::optional<int> restartedStatus_;
  unsigned long window_ = 0;
};

// A page of one colour that a test serves under `path`, and the one of a test's pages whose
// title the main window shows (its index; -1 for none).
struct TitledPage {
  const char* path;
  const char* title;
  std::uint32_t colour;
};
int ShownPageOf(const XvfbBrowser& browser, std::span<const TitledPage> pages);

// Opens the address field as `opener` does (a click on the field, Ctrl+L) and waits, as the user
// does before typing, until the open field's face shows below the tool bar. False when the
// opener failed or the field did not open.
bool OpenAddressField(const XvfbBrowser& browser, const RECT& window, const std::function<bool()>& opener);

}  // namespace host_testing
