// The stand-in's pieces for what pages open, ask and download, and for where chromium writes,
// without a process: names of downloaded files, the zoom of a view and of a site, the boxes
// of script dialogs, the opener of a page-opened tab.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#include "BrowserCommands.h"
#include "Downloads.h"
#include "JavaScriptDialogs.h"
#include "NewWindowTargets.h"
#include "ProfileFolders.h"
#include "engine_protocol/EnginePayloads.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/testing/ScriptedBoxes.h"
#include "platform/testing/TestWindow.h"
#include "platform/testing/Wait.h"

namespace engine_standin {
namespace {

// Gives the whole file as text. A missing file reads as empty, so tests that care about existence
// check it separately.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DownloadNames, ASuggestedNameBecomesOneFileOfTheFolder) {
  // Leading dots are dropped, then separators and control characters become underscores:
  // "../../etc/passwd" loses its first two dots and each slash turns into "_". Dots further in
  // stay, since without separators they name no parent folder. A name with nothing left falls back
  // to "download".
  const std::pair<const char*, const char*> cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"..\\windows\\evil.bat", "_windows_evil.bat"},
      {".bashrc", "bashrc"},
      {"...", "download"},
      {"", "download"},
      {"tab\there", "tab_here"},
      {"日本語.txt", "日本語.txt"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(SafeDownloadName(suggested), expected) << suggested;
}

TEST(DownloadNames, AFileNeverReplacesOneAlreadyInTheFolder) {
  tw::testing::ScopedTempDir root;
  const std::string folder = root.path() + "/Downloads";
  // Every call writes the same path, which works because each move takes the file away before the
  // next one is staged.
  auto staged = [&](const std::string& text) {
    const std::string path = root.path() + "/staged";
    std::ofstream(path) << text;
    return path;
  };
  // Nothing here creates the folder, so the first move has to. The number goes before the last
  // extension only, hence "a.tar (1).gz", and at the end of a name without one.
  EXPECT_EQ(MoveIntoFolder(staged("one"), folder, "a.tar.gz"), folder + "/a.tar.gz");
  EXPECT_EQ(MoveIntoFolder(staged("two"), folder, "a.tar.gz"), folder + "/a.tar (1).gz");
  EXPECT_EQ(MoveIntoFolder(staged("three"), folder, "a.tar.gz"), folder + "/a.tar (2).gz");
  EXPECT_EQ(MoveIntoFolder(staged("four"), folder, "README"), folder + "/README");
  EXPECT_EQ(MoveIntoFolder(staged("five"), folder, "README"), folder + "/README (1)");
  EXPECT_EQ(Read(folder + "/a.tar.gz"), "one");
  EXPECT_EQ(Read(folder + "/a.tar (2).gz"), "three");
  // The staged file must be gone: it is moved, not copied.
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/staged"));
  // Nothing to move: no file appears.
  EXPECT_EQ(MoveIntoFolder(root.path() + "/missing", folder, "x"), "");
  EXPECT_FALSE(std::filesystem::exists(folder + "/x"));
}

TEST(DownloadNames, ACompletedDownloadMovesAndTheCountFollowsWhatIsInProgress) {
  tw::testing::ScopedTempDir root;
  const std::string staging = root.path() + "/staging";
  const std::string folder = root.path() + "/Downloads";
  std::filesystem::create_directories(staging);
  std::vector<std::string> log;
  Downloads downloads(staging, folder, [&](const std::string& line) { log.push_back(line); });
  // The id names the file in staging, and the suggested name matters only once the download
  // completes. This one loses its leading dots and has its slash replaced, giving "_.hidden
  // name.txt".
  downloads.Begin("g1", "../.hidden name.txt");
  downloads.Begin("g2", "other.bin");
  downloads.Begin("g2", "other.bin");  // told twice, counted once
  EXPECT_EQ(downloads.InProgress(), 2u);
  std::ofstream(staging + "/g1") << "hello";
  downloads.Progress("g1", "inProgress", "");
  EXPECT_EQ(downloads.InProgress(), 2u);
  downloads.Progress("g1", "completed", staging + "/g1");
  EXPECT_EQ(downloads.InProgress(), 1u);
  EXPECT_EQ(Read(folder + "/_.hidden name.txt"), "hello");
  // A canceled download must take its partial file out of staging and leave nothing in the folder.
  std::ofstream(staging + "/g2") << "partial";
  downloads.Progress("g2", "canceled", "");
  EXPECT_EQ(downloads.InProgress(), 0u);
  EXPECT_FALSE(std::filesystem::exists(staging + "/g2"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/other.bin"));
  // An id that was never begun is ignored. The count is unsigned, so taking one off at zero would
  // wrap to a huge number.
  downloads.Progress("unknown", "completed", "");
  EXPECT_EQ(downloads.InProgress(), 0u);
}

TEST(PageZoom, AZoomedViewLaysOutSmallerAndDrawsLarger) {
  const ZoomedView same = ZoomView(800, 600, 1.0, 100);
  EXPECT_EQ(same.width, 800);
  EXPECT_EQ(same.height, 600);
  EXPECT_DOUBLE_EQ(same.scale, 1.0);
  // The layout size is the view divided by the zoom, 800 / 2 = 400, and the scale multiplies it
  // back up.
  const ZoomedView doubled = ZoomView(800, 600, 1.0, 200);
  EXPECT_EQ(doubled.width, 400);
  EXPECT_EQ(doubled.height, 300);
  EXPECT_DOUBLE_EQ(doubled.scale, 2.0);
  // The given scale affects only the drawing: the layout is 800 / 0.5 = 1600 wide whatever the
  // scale, while the result's scale is 1.5 * 0.5 = 0.75.
  const ZoomedView small = ZoomView(800, 600, 1.5, 50);
  EXPECT_EQ(small.width, 1600);
  EXPECT_DOUBLE_EQ(small.scale, 0.75);
  // A zoom of none, or a scale not given, counts as none.
  EXPECT_EQ(ZoomView(800, 600, 0.0, 0).width, 800);
  EXPECT_DOUBLE_EQ(ZoomView(800, 600, 0.0, 0).scale, 1.0);
  // A third of a pixel would round to nothing, so the layout is kept at least one pixel wide.
  EXPECT_EQ(ZoomView(1, 1, 1.0, 300).width, 1);
}

TEST(PageZoom, ACastFrameOfTheLayoutBeforeTheZoomIsStale) {
  struct Case {
    double deviceWidth;
    int32_t percent;
    bool current;
  };
  // The view is 1116 wide, so a current frame is about 1116 / 0.9 = 1240 wide at 90% and 1116 /
  // 1.1 = 1014.5, rounded to 1015, at 110%. Half a pixel off still counts as current. A frame with
  // the width of another zoom is stale.
  for (const Case& c : {Case{1116, 100, true}, Case{1240, 90, true}, Case{1239.5, 90, true}, Case{1015, 110, true},
                        Case{1116, 90, false}, Case{1240, 100, false}, Case{1116, 110, false},
                        Case{0, 90, true}}) {  // no width given: nothing to tell it by
    EXPECT_EQ(CastAtZoom(c.deviceWidth, 1116, c.percent), c.current) << c.deviceWidth << " at " << c.percent;
  }
}

// Chromium casts frames under the emulation of a picture it takes of a zoomed page, which are
// the page at its zoom; a late frame of the layout at 100% is not.
TEST(PageZoom, AFrameCastWhileAPictureIsTakenIsToldFromAFrameOfTheLayoutAt100Percent) {
  struct Case {
    double deviceWidth, deviceHeight;
    int32_t percent;
    bool duringPicture;
  };
  // The view is 896x523, and the height gives a picture away through rounding. At 90% the layout
  // is 581 high and 581 * 0.9 = 522.9, cut to 522; at 200% it is 262 high, which draws as 524. At
  // 120% it is 436 high and 523.2 is cut to 523, the view's own height.
  for (const Case& c : {Case{896, 522, 90, true}, Case{896, 522, 110, true}, Case{896, 524, 200, true},
                        Case{896, 523, 90, false}, Case{896, 523, 110, false}, Case{896, 523, 200, false},
                        // At 120% the picture's frames are the view's size too: nothing tells them apart.
                        Case{896, 523, 120, false},
                        // Frames of the zoom's own layout are current by their width already.
                        Case{996, 581, 90, false}, Case{896, 523, 100, false}, Case{0, 0, 90, false}}) {
    EXPECT_EQ(CastDuringPicture(c.deviceWidth, c.deviceHeight, 896, 523, c.percent), c.duringPicture)
        << c.deviceWidth << "x" << c.deviceHeight << " at " << c.percent;
  }
}

TEST(PageZoom, TheZoomBelongsToTheSite) {
  // A site is the scheme, the host in lower case and the port. Addresses without a host, such as
  // files and about:blank, stand for themselves as a whole.
  EXPECT_EQ(SiteOf("http://Example.com:8080/a/b?c#d"), "http://example.com:8080");
  EXPECT_EQ(SiteOf("https://example.com"), "https://example.com");
  EXPECT_EQ(SiteOf("file:///home/user/page.html"), "file:///home/user/page.html");
  EXPECT_EQ(SiteOf("about:blank"), "about:blank");
  SiteZooms zooms;
  zooms.Set("http://example.com/one", 150);
  EXPECT_EQ(zooms.For("http://example.com/two?x"), 150);
  EXPECT_EQ(zooms.For("http://example.org/"), 100);
  // The scheme is part of the site, so the https pages of the same host keep their own zoom.
  EXPECT_EQ(zooms.For("https://example.com/one"), 100);
  // Any page of the site can change the zoom for all its pages, here back to 100, which is also
  // what a site never set reports.
  zooms.Set("http://example.com/three", 100);
  EXPECT_EQ(zooms.For("http://example.com/one"), 100);
}

TEST(ScriptDialogs, EachKindGetsItsButtonsAndSaysWhichPageAsks) {
  const DialogBox alert = DialogOf("alert", "x", "http://127.0.0.1:8000/page");
  EXPECT_EQ(alert.text, u"x");
  EXPECT_EQ(alert.caption, u"127.0.0.1:8000 says");
  // The mask leaves only the button set, so icon or modality bits in the style do not matter here.
  EXPECT_EQ(alert.style & MB_TYPEMASK, static_cast<UINT>(MB_OK));
  EXPECT_EQ(DialogOf("confirm", "Sure?", "https://a.example/").style & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_EQ(DialogOf("prompt", "Name?", "https://a.example/").text, u"Name?");
  EXPECT_EQ(DialogOf("prompt", "Name?", "https://a.example/").style & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
  // The fourth argument is the prompt's default text. Only a prompt gets a field, so the same
  // argument on a confirm is ignored.
  const DialogBox prompt = DialogOf("prompt", "Name?", "https://a.example/", "Ann");
  EXPECT_TRUE(prompt.field);
  EXPECT_EQ(prompt.fieldText, u"Ann");
  EXPECT_FALSE(DialogOf("confirm", "Sure?", "https://a.example/", "Ann").field);
  // The page's message is empty here, so the box has to bring a text of its own.
  const DialogBox leave = DialogOf("beforeunload", "", "https://a.example/");
  EXPECT_EQ(leave.style & MB_TYPEMASK, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_FALSE(leave.text.empty());
  EXPECT_TRUE(DialogAccepted(IDOK));
  EXPECT_FALSE(DialogAccepted(IDCANCEL));
  EXPECT_FALSE(DialogAccepted(0));  // no box could be shown
}

TEST(ScriptDialogs, TheBoxIsAMessageBoxOfThePageAnsweredWithEnterEscapeAndItsButtons) {
  // The page's window lives on this thread, as it does on the stand-in's main thread.
  tw::testing::TestWindow page({.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 400, .height = 300, .text = u"Page"});
  // Headless boxes answer at once unless a script leaves them to the user.
  tw::testing::ScriptedBoxes boxes;
  // Answers are queued under a lock and run by hand, so the test decides when the page hears of
  // them.
  std::mutex lock;
  std::vector<std::function<void()>> jobs;
  JavaScriptDialogs dialogs([&](std::function<void()> job) {
    std::lock_guard guard(lock);
    jobs.push_back(std::move(job));
  });
  std::vector<bool> answers;
  std::vector<std::u16string> texts;
  // Shows the box, does what the user does to it, and runs the answer as the main thread would.
  const auto answer = [&](const DialogBox& box, const std::function<void(HWND)>& act) {
    // Asked for again before each box, so that every one stays open for `act` to answer.
    boxes.LeaveOpen();
    dialogs.Show(page, box, [&](bool accepted, const std::u16string& text) {
      answers.push_back(accepted);
      texts.push_back(text);
    });
    HWND shown = nullptr;
    // "#32770" is the system's window class for dialogs. The page's window belongs to this thread,
    // so messages must be pumped while waiting, and the caption tells this box from other dialogs.
    if (!tw::testing::PumpUntil([&] { return (shown = FindWindowW(u"#32770", box.caption.c_str())) && IsWindowVisible(shown); }))
      return false;
    EXPECT_EQ(GetWindow(shown, GW_OWNER), static_cast<HWND>(page));
    EXPECT_FALSE(IsWindowEnabled(page));  // the page waits for the answer
    act(shown);
    if (!tw::testing::PumpUntil([&] {
          std::lock_guard guard(lock);
          return !jobs.empty();
        })) {
      return false;
    }
    // The lock is still held while the jobs run, so an answer callback must not post another job.
    std::lock_guard guard(lock);
    for (auto& job : jobs) job();
    jobs.clear();
    EXPECT_TRUE(IsWindowEnabled(page));
    return true;
  };
  const DialogBox confirm = DialogOf("confirm", "Sure?", "http://a.example/");
  // Input is posted rather than sent, so that it reaches the box through a message loop as a
  // user's keys would.
  ASSERT_TRUE(answer(confirm, [](HWND box) { PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0); }));
  ASSERT_TRUE(answer(confirm, [](HWND box) { PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0); }));
  // An alert has only its OK button, so Escape counts as accepted here, unlike on the confirm
  // above.
  ASSERT_TRUE(answer(DialogOf("alert", "x", "http://a.example/"), [](HWND box) { PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0); }));
  ASSERT_TRUE(answer(confirm, [](HWND box) {
    // A click needs both the press and the release inside the button; the point is in the button's
    // own coordinates.
    HWND cancel = GetDlgItem(box, IDCANCEL);
    PostMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(cancel, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  }));
  // In order: Escape on the confirm, Enter on it, Escape on the alert, and the click on Cancel.
  EXPECT_EQ(answers, (std::vector<bool>{false, true, true, false}));
  const std::vector<tw::ModalBoxInfo> shown = boxes.shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[2].text, u"x");
  EXPECT_EQ(shown[2].caption, u"a.example says");
  EXPECT_EQ(shown[0].buttons, (std::vector<int>{IDOK, IDCANCEL}));

  // A prompt's box has its field: Enter gives the page the typed text, Escape nothing, and
  // OK on the field as it came the page's default.
  answers.clear();
  // The four boxes above pushed a text each as well, so both lists start afresh.
  texts.clear();
  const DialogBox prompt = DialogOf("prompt", "Your name?", "http://a.example/", "default");
  ASSERT_TRUE(answer(prompt, [](HWND box) {
    SetDlgItemTextW(box, kPromptFieldId, u"Ann 日本");
    PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
  }));
  ASSERT_TRUE(answer(prompt, [](HWND box) { PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0); }));
  // This is the notice a clicked OK button sends to its dialog, so the field is left untouched and
  // its default comes back.
  ASSERT_TRUE(answer(prompt, [](HWND box) { PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }));
  EXPECT_EQ(answers, (std::vector<bool>{true, false, true}));
  // The empty text of the escaped prompt comes with a false answer, which tells it from a field
  // the user accepted empty.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Ann 日本", u"", u"default"}));
}

TEST(PageOpenedTabs, TheOpenerIsTheNamedTabElseTheShownOneOfTheSameKind) {
  // Each candidate holds the tab's id, its target, its kind and whether it is shown. Two tabs are
  // shown here, one of each kind, so the kind has to decide between them.
  const std::vector<OpenerCandidate> tabs{{1, "T1", false, false}, {2, "T2", false, true}, {3, "T3", true, true}};
  EXPECT_EQ(OpenerOfNewTarget("T1", false, tabs), 1u);
  // A named opener that is not in the list gives 0, meaning none; it does not fall back to the
  // shown tab.
  EXPECT_EQ(OpenerOfNewTarget("gone", false, tabs), 0u);
  // A link opened with the middle button names no opener.
  EXPECT_EQ(OpenerOfNewTarget("", false, tabs), 2u);
  EXPECT_EQ(OpenerOfNewTarget("", true, tabs), 3u);
  // The only tab of this kind is not shown, so there is no opener to assume.
  EXPECT_EQ(OpenerOfNewTarget("", false, {{1, "T1", false, false}}), 0u);
}

TEST(PageOpenedTabs, TheEnginesOwnFirstTabIsAnnouncedWithoutOpener) {
  const OutMessage message = OwnFirstTabCreated("Tw-1-general");
  EXPECT_EQ(message.name, "TabCreated");
  engine_protocol::TabCreatedPayload created;
  // The message is read back from its packed bytes, so the test covers what a receiver would
  // decode and not just the fields that were set.
  ASSERT_TRUE(engine_protocol::ReadEnginePayload(message.bytes.data(), message.bytes.size(), created));
  EXPECT_EQ(created.tab_id, kOwnFirstTab);
  EXPECT_EQ(created.url, u"about:blank");
  EXPECT_EQ(created.opener_tab_id, 0u);
  EXPECT_EQ(created.ipc_token, "Tw-1-general");
}

TEST(ChromiumFolders, HomeAndConfigurationFoldersPointIntoTheProfile) {
  tw::testing::ScopedTempDir root;
  const std::string profile = root.path() + "/ChromiumViewer";
  const auto environment = ChromiumEnvironment(profile);
  // Each variable must be set, since one left out would let chromium use the user's own folders.
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    auto it = std::find_if(environment.begin(), environment.end(), [&](const auto& v) { return v.first == name; });
    ASSERT_NE(it, environment.end()) << name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The slash keeps a sibling folder such as "ChromiumViewer2" from passing.
    EXPECT_EQ(it->second.rfind(profile + "/", 0), 0u) << it->second;
    // The test creates none of these folders, so building the environment must have made them.
    EXPECT_TRUE(std::filesystem::is_directory(it->second)) << it->second;
  }
  EXPECT_EQ(DownloadStaging(profile).rfind(profile + "/", 0), 0u);
}

}  // namespace
}  // namespace engine_standin
