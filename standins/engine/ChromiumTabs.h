// The engine tabs of chromium mode: one DevTools target per tab, attached in flat mode, whose
// events become the engine's messages in the order of the test mode (TestTab.h). The tabs of a
// frame are pages of one chromium window, the shown one in front. Private tabs live in a
// browser context of their own. Pages that pages open become engine tabs of their
// opener (NewWindowTargets.h); script dialogs are boxes of the page's window (JavaScriptDialogs.h);
// copies and cuts reach the desktop's clipboard (PageClipboard.h) and a right click shows the
// page's menu (PageContextMenu.h); downloads
// go to the user's download folder (Downloads.h); the zoom is kept per site (BrowserCommands.h);
// chromium writes only into the profile (ProfileFolders.h); a shown page's screencast is followed
// by one lossless picture once it goes quiet (FrameSettling.h). Main thread only: events reach it
// through the poster, and its calls wait for chromium's answers on the pipe's reader thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BrowserCommands.h"
#include "DevToolsPipe.h"
#include "Downloads.h"
#include "FrameSettling.h"
#include "HeldInput.h"
#include "JavaScriptDialogs.h"
#include "JpegFrame.h"
#include "PageContextMenu.h"
#include "PageInput.h"
#include "PixelBlocks.h"
#include "TestTab.h"

namespace engine_standin {

struct ChromiumOptions {
  std::string program;
  std::string userDataDir;
  std::string userAgent;
  std::string lang;
  std::string scaleFactor;
  std::string downloadFolder;   // the user's, where finished downloads go
  bool allowPopups = false;     // the core's --disable-popup-blocking: window.open opens tabs
};

class ChromiumTabs {
 public:
  using Poster = std::function<void(std::function<void()>)>;
  using Emitter = std::function<void(uint32_t tab, const std::vector<OutMessage>& messages)>;
  using Logger = std::function<void(const std::string& line)>;
  // Sends a message whose answer matters; the answer's bytes come to `answered` later, on the
  // main thread (the core may need its UI thread for them).
  using Requester =
      std::function<void(uint32_t tab, const OutMessage& message, std::function<void(const std::string& reply)> answered)>;
  using Adopter = std::function<uint32_t(uint32_t opener, std::string& token)>;
  using FrameSink = std::function<void(uint32_t tab, BgraImage frame)>;

  ChromiumTabs(Poster post, Emitter emit, Logger log, PixelBlocks& blocks)
      : post_(std::move(post)), emit_(std::move(emit)), log_(std::move(log)), blocks_(blocks) {}
  ~ChromiumTabs();

  // Starts chromium and waits (10 s at most) for its first answer; false, with the one line
  // to say in `error`, when it is missing or does not answer (it is then ended).
  bool Start(const ChromiumOptions& options, std::string& error);
  // Called on the reader thread when chromium ends by itself.
  void OnEnd(std::function<void()> ended) { pipe_.OnEnd(std::move(ended)); }
  // Where the decoded frames of a shown tab go; each is acknowledged after the sink returns.
  void OnFrame(FrameSink sink) { frames_ = std::move(sink); }
  // How the cast frames and the pictures for the screen reach the main thread: ahead of the
  // other work waiting there (a load's replies and calls), in their own order. Without it they
  // go as everything else does.
  void OnPicturePost(Poster post) { postPicture_ = std::move(post); }
  void OnRequest(Requester request) { request_ = std::move(request); }
  // Gives a page-opened target its engine tab id (in the opener's frame).
  void OnOpened(Adopter adopt) { adopt_ = std::move(adopt); }
  // The window that owns the script dialogs of a tab's page.
  void OnDialogOwner(std::function<HWND(uint32_t tab)> owner) { dialogOwner_ = std::move(owner); }
  // Where the line of a download goes: the tab whose page began it.
  void OnDownloadLine(std::function<void(uint32_t tab, const std::u16string& line)> sink) { downloadLines_ = std::move(sink); }
  // The right button's press and release in the tab's window. The page's menu shows once the
  // button is released, as on the engine's own desktop: a press that starts a mouse gesture,
  // whose release the core keeps, shows none.
  void RightButton(uint32_t tab, bool down);
  // The page's menu, which a click into a page or the keyboard's leaving the page puts away.
  bool ContextMenuOpen() const { return contextMenu_.IsOpen(); }
  void CloseContextMenu() { contextMenu_.Close(); }
  // Downloads begun and not yet complete; any thread.
  uint32_t DownloadsInProgress() const { return downloads_ ? downloads_->InProgress() : 0; }
  void Close() { pipe_.Close(); }

  // A new target for the engine tab, a page of the window of its frame (the core's engine
  // window, named by its token) behind the tab shown there; false when chromium refused it.
  bool OpenTab(uint32_t tab, bool isPrivate, const std::string& frame = {});
  void CloseTab(uint32_t tab);
  // Builds chromium's history of the tab from the restored entries (oldest first), each loaded
  // in turn without a message, then loads the current one as any load: back and forward then
  // move through the restored entries as through any others.
  void Restore(uint32_t tab, const std::vector<std::pair<std::string, std::string>>& entries, int32_t current);
  void Navigate(uint32_t tab, const std::string& address);
  void GoToOffset(uint32_t tab, int32_t offset);
  void Reload(uint32_t tab, bool ignoreCache);
  void Stop(uint32_t tab);
  void ClearHistory(uint32_t tab);
  // The result as JSON text ("null" for undefined, the exception's text when it threw).
  std::string Evaluate(uint32_t tab, const std::string& script);
  // As Evaluate, without waiting: the page may call back into the stand-in meanwhile (its
  // private API), so the answer comes to `done` on the main thread.
  void EvaluateLater(uint32_t tab, const std::string& script, std::function<void(const std::string& json)> done);
  void RemoveBrowsingData(bool cookies, bool cache, bool history);
  void SetUserAgent(uint32_t tab, const std::string& userAgent);
  void SetScriptsEnabled(uint32_t tab, bool enabled);
  // Images off fail the page's image requests.
  void SetImagesEnabled(uint32_t tab, bool enabled);
  // While locked, a main-frame navigation to another address than the lock's opens as a new
  // engine tab of this one instead.
  void SetNavigationLock(uint32_t tab, bool locked, const std::string& address);
  void SetZoom(uint32_t tab, int32_t percent);
  void ScrollTo(uint32_t tab, int32_t x, int32_t y, bool relative);
  void SetViewport(uint32_t tab, int32_t width, int32_t height);
  // The screencast of a tab shown in a window of that size (the viewport follows it), and its end.
  void Show(uint32_t tab, int32_t width, int32_t height);
  void Hide(uint32_t tab);
  // Input for the tab, sent without waiting for chromium's answer: "mousePressed",
  // "mouseReleased", "mouseMoved" or "mouseWheel" (with its deltas); a key's down or up with its
  // Windows key code; text. A press or a release, and what comes after it, waits for the
  // pictures of the tab on their way, and no picture is asked while a press or a release is on
  // its way (HeldInput.h).
  void Mouse(uint32_t tab, const std::string& type, int32_t x, int32_t y, const std::string& button, int32_t clicks,
             int32_t modifiers, int32_t deltaX = 0, int32_t deltaY = 0);
  void Key(uint32_t tab, bool down, int32_t virtualKey, int32_t modifiers);
  // A WM_CHAR unit typed into the tab's page, or with `composed` a WM_IME_CHAR.
  void Character(uint32_t tab, char16_t unit, int32_t modifiers, bool composed = false);
  void Text(uint32_t tab, const std::string& text);
  // The pixel blocks: "ThumbnailCreated" (the viewport at a quarter of its size),
  // "SnapshotImageCreated" (the viewport) and "TakeCaptureFull" (the whole page, at most
  // kCaptureHeightLimit pixels high), each followed by its message.
  void SendImage(uint32_t tab, const char* messageName);
  static constexpr int32_t kCaptureHeightLimit = 16384;

 private:
  struct Tab {
    uint32_t id = 0;
    std::string target;
    std::string session;
    std::string context;
    int32_t window = 0;  // chromium's window that holds its page
    std::unique_ptr<TestTab> history;  // the list as the core last heard it
    int32_t zoom = 100;
    int32_t viewWidth = 800;
    int32_t viewHeight = 600;
    bool shown = false;
    bool loaded = false;  // its last load has finished
    bool awaitingCommit = false;  // its load has started and committed no page yet
    bool framedSinceLoad = false;  // a frame of the cast was drawn since its last load started
    bool movesInHistory = false;  // the navigation under way is to an entry of its history
    bool restored = false;  // its next commit is the restored current entry's
    std::string title;    // as last sent
    std::pair<int32_t, int32_t> scroll{0, 0};
    std::pair<int32_t, int32_t> contentSize{0, 0};
    PageCharacters characters;
    FrameSettling settling;
    // Its lossless picture at rest is drawn, and no frame (nor picture in place of one) has
    // changed the page since: the log tells when it comes to rest ("tab N at rest") and when it
    // moves again ("tab N moves").
    bool atRest = false;
    std::pair<int32_t, int32_t> castSize{0, 0};  // of the last cast frame drawn
    UINT_PTR settleTimer = 0;  // restarted by each frame of a burst; fires once they stop
    bool pictureAsked = false;  // a picture in place of a cast frame of the wrong shape is on its way
    bool pictureAgain = false;  // a frame came after that picture was asked for: it may be older
    uint32_t pictureAskedAt = 0;  // tick count of the last asking
    uint64_t pictureAsk = 0;      // which asking that was: the answer of an earlier one is not drawn
    PictureOrder pictures;        // which pictures on their way may still be drawn
    HeldInput input;              // behind the pictures on their way
    UINT_PTR inputTimer = 0;      // gives up the pictures that input waits for, if chromium never answers
    // Pictures asked while input waits, or while a press or a release is on its way, are taken
    // once it has gone, so that the input waits for the pictures asked before it only.
    bool pictureAfterInput = false;
    bool freshPictureAfterInput = false;
    bool settleAfterInput = false;
    uint64_t thumbnailTicket = 0;  // of the thumbnail on its way, 0 for none
    // Scripts asked while a press or a release waits or is on its way, run once it has gone.
    std::vector<std::pair<std::string, std::function<void(const std::string& json)>>> scriptsAfterInput;
  };
  void OnEvent(const std::string& method, const Json::Value& params, const std::string& session);
  Tab* BySession(const std::string& session);
  Tab* ById(uint32_t tab);
  // A tab that goes answers the scripts that waited for its input with "null".
  static void DropScriptsAfterInput(Tab& tab);
  void Committed(Tab& tab, const std::string& url);
  void Finished(Tab& tab);
  std::optional<Json::Value> Call(Tab& tab, const std::string& method, const Json::Value& params = Json::objectValue);

  // `lossless` for a picture drawn in the page's window (PNG), else a JPEG.
  bool Screenshot(Tab& tab, bool wholePage, BgraImage& image, bool lossless = false);
  void EmitImage(uint32_t tab, const char* messageName, const BgraImage& image);
  // The thumbnail of a page whose load has ended, asked without waiting: the page's first
  // frames, and the input, are not held behind it. ThumbnailCreated follows when it comes.
  void SendThumbnailLater(Tab& tab);

  // Reader thread: answers a cast frame and hands the newest of its session to the main thread.
  void OnFrameArrived(const Json::Value& params, const std::string& session);
  void OnScreencastFrame(Tab& tab, const Json::Value& params);
  // A frame that changes the page, into its window (or a picture in its place).
  void DrawCastFrame(Tab& tab, const Json::Value& params);
  // A change of the page is on the screen, a frame or a picture in its place: the page moves,
  // and is taken at rest once the cast has been quiet for a moment.
  void Moved(Tab& tab);
  // The picture of a tab whose burst of frames has gone quiet (FrameSettling.h), asked for
  // without waiting and drawn when it comes.
  void SettleLater(Tab& tab);
  // `fresh`: the page has changed since any picture on its way was asked for.
  void PictureInsteadOfFrame(Tab& tab, bool fresh = false);
  void LearnWindowBand(const Tab& tab, const BgraImage& frame);
  void Settle(uint32_t id);
  static void OnSettleTimer(HWND, UINT, UINT_PTR timer, DWORD);
  // Sends the input that is to go now; while some waits, a timer gives up its pictures in time,
  // and once none waits the pictures asked meanwhile are taken.
  void SendInput(Tab& tab, std::vector<HeldInput::Message> ready);
  // Input waits, or a press or release is on its way: a picture asked now waits behind it.
  bool InputBusy(const Tab& tab) const;
  // Keys and text typed while a loaded page's thumbnail is taken wait until it is done, as they
  // did while the main thread took it: typed into a page under the picture's emulation, some
  // never reached its focused field (3 of 10 runs of the stand-in's typing test).
  static bool TypingWaits(const Tab& tab) { return tab.thumbnailTicket != 0; }
  static void OnInputTimer(HWND, UINT, UINT_PTR timer, DWORD);
  // A picture's ticket for the input it holds, and the view asked again after it.
  uint64_t PictureAsked(Tab& tab);

  // Listens to the tab's target (its session from the auto-attach, waited for when not given)
  // and lets the page run.
  bool Attach(Tab& tab);
  // On the reader thread: keeps the session of a new page for the one who claims it; false for
  // a target that is not a page, which is let go.
  bool OnAttachedToTarget(const Json::Value& params);
  // The session chromium attached to the target, waited for (10 s at most); empty without one.
  std::string SessionOf(const std::string& target);
  // The address a page-opened target goes to, waited for a moment (2 s at most).
  std::string AddressOf(const std::string& target);
  void OnPrivateApi(Tab& tab, const std::string& payload);
  // Downloads of the browser context ("" for the default one) go to the staging folder, with
  // their progress reported.
  void KeepDownloads(const std::string& context);
  void OnDialogOpening(Tab& tab, const Json::Value& params);
  // The stand-in's own watches of a page's copies and context menus, in a world of their own
  // (PageCommands.cpp).
  void WatchPageCommands(Tab& tab);
  static bool IsPageCommandBinding(const std::string& binding);
  void OnPageCommandCall(Tab& tab, const std::string& binding, const std::string& payload);
  void ShowContextMenu(Tab& tab, const ContextMenuFacts& facts);
  void RunPageCommand(uint32_t tab, PageCommand command, const ContextMenuFacts& facts);
  // The line of a download for the tab whose page (its main frame's id) began it, or for the
  // shown tab when the frame is no tab's.
  void ShowDownloadLine(const std::string& frame, const std::u16string& line);
  // Runs the editing command in the page as a user's; what it copies comes back through the
  // clipboard's watch. False when the page did not run it.
  bool ExecuteEditing(Tab& tab, const char* command);
  // The emulated screen of the tab's view at its zoom.
  // False when chromium did not take it.
  bool ApplyViewport(Tab& tab);
  // The same, sent without waiting, once a picture of the tab is taken: chromium takes a picture
  // under emulation of its own and then puts back the one it held when it began, which may be an
  // older zoom's (one set while the picture was on its way, or before the page moved to another
  // site's renderer). Chromium ignores the asking of the metrics it already has. Its answer ends
  // the picture's hold on the input (`ticket`).
  void ApplyViewportAfterPicture(const Tab& tab, uint64_t ticket);
  Json::Value ViewportMetrics(const Tab& tab) const;

  FrameSink frames_;
  std::map<UINT_PTR, uint32_t> settleTimers_;  // the tab of each settling timer
  std::map<UINT_PTR, uint32_t> inputTimers_;   // the tab of each held input's timer
  ButtonsOnTheirWay buttons_;
  Requester request_;
  Adopter adopt_;
  // What the reader thread decides alone for a paused request: the main thread may be waiting
  // for the very navigation that paused it.
  struct Interception {
    uint32_t tab = 0;
    bool blockImages = false;
    bool locked = false;
    std::string lockUrl;
    std::string target;
  };
  void UpdateFetch(Tab& tab);
  void OnRequestPaused(const Json::Value& params, const std::string& session);
  void OpenBeside(uint32_t opener, const std::string& url);
  // The tabs of a frame are pages of one chromium window, as a browser's tabs are: chromium
  // shares among them what it keeps per window. A new one opens behind the tab shown there; the
  // frame's first tab opens its window. Its target, and the window in `window`; empty when
  // chromium refused it.
  std::string CreateTargetIn(const std::string& frame, const std::string& context, int32_t& window);
  int32_t WindowOf(const std::string& target);
  // A window that no longer holds a tab of ours is closed by chromium with its last page.
  void ForgetWindowOf(const Tab& closed);
  // Whether another tab of the tab's window is shown there.
  bool NeighbourShown(const Tab& tab) const;
  // Main thread: asks the core whether it takes the extension address the paused request of the
  // session is for, and lets the request go on or drops it by the answer.
  void AskAboutExtension(const std::string& session, const Json::Value& request, const std::string& url);

  std::mutex attachLock_;
  std::condition_variable attached_;
  std::map<std::string, std::string> attachedSessions_;  // unclaimed sessions by target, under attachLock_
  // Reader thread: false for an event of a tab whose restored entries are being loaded.
  bool PassesRestore(const std::string& method, const Json::Value& params, const std::string& session);
  struct RestoreProgress {
    int loads = 0;           // restored entries loaded to their end
    bool committed = false;  // one has committed and not yet finished
  };
  std::mutex restoreLock_;
  std::condition_variable restoreLoaded_;
  std::map<std::string, RestoreProgress> restoring_;  // by session, under restoreLock_
  std::mutex castLock_;
  std::map<std::string, Json::Value> castFrames_;  // by session, the frame not yet taken up; under castLock_
  std::mutex interceptLock_;
  std::map<std::string, Interception> intercepts_;  // by session, under interceptLock_
  Poster post_;
  Poster postPicture_;
  void PostPicture(std::function<void()> job) { (postPicture_ ? postPicture_ : post_)(std::move(job)); }
  Emitter emit_;
  Logger log_;
  PixelBlocks& blocks_;
  DevToolsPipe pipe_;
  std::map<uint32_t, Tab> tabs_;
  std::string privateContext_;
  std::map<std::string, int32_t> frameWindows_;  // chromium's window of each frame's tabs
  // By browser context, the window chromium puts the context's next tab into: the one last
  // activated; 0 when not known.
  std::map<std::string, int32_t> lastWindows_;
  bool startWindowTaken_ = false;  // chromium's own first window holds a frame's tabs
  std::string scaleFactor_ = "1";
  int32_t windowBand_ = 0;  // of its window's height that chromium keeps for itself, once seen
  std::vector<std::string> startTargets_;  // chromium's own first pages, no engine tab's
  SiteZooms zooms_;
  // The page's menu of a tab whose right button is down: what the page said of the click, kept
  // until the release. A menu asked for with no press (from the keyboard) shows at once.
  struct PendingMenu {
    std::optional<ContextMenuFacts> facts;
    bool released = false;
  };
  std::map<uint32_t, PendingMenu> pendingMenus_;
  std::unique_ptr<Downloads> downloads_;
  std::function<void(uint32_t tab, const std::u16string& line)> downloadLines_;
  std::function<HWND(uint32_t tab)> dialogOwner_;
  JavaScriptDialogs dialogs_{[this](std::function<void()> job) { post_(std::move(job)); }};
  PageContextMenu contextMenu_{[this](std::function<void()> job) { post_(std::move(job)); }};
  bool japanese_ = false;  // chromium's interface language, which its own menu speaks
};

}  // namespace engine_standin
