// The account plug-in's capture side: the hidden capture window ("TVaultLinkCaptureMsgWnd")
// through which another program of the user asks for a picture of the active page, its queue
// worked off by a 10 ms timer, the actions "PageCapture" and "PageCaptureScroll", and the
// attachments the Chromium engine downloads for pending requests ("VaultLink.WebkitDownload").
// Lives on the UI thread; owns the window, the timer, the queue and the download records.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "api/VaultLinkApiData.h"
#include "framework/Graphics.h"
#include "framework/ThreadTimer.h"
#include "framework/UtilityWindow.h"
#include "platform/user.h"

class IServiceCoreWrap;
class YzIStringDictionary;

// The plug-in's service-core wrapper while the client runs; null before and after.
using TServiceCoreSource = std::function<IServiceCoreWrap*()>;
// A picture of the active page and its title; null for none.
using TCaptureSource = std::function<std::unique_ptr<TBitmap>(bool scroll, std::u16string& title)>;

inline constexpr char16_t kCaptureMsgWindowClass[] = u"TVaultLinkCaptureMsgWnd";
inline constexpr DWORD kCaptureMsgExecMillis = 10;
// Requests beyond this many waiting are refused: each one brings the main window to the front.
inline constexpr std::size_t kCaptureMsgQueueLimit = 8;
// A pending attachment download older than this at the next send has failed.
inline constexpr DWORD kChromiumDownloadTimeoutMillis = 180000;
inline constexpr char16_t kWebkitDownloadEventId[] = u"VaultLink.WebkitDownload";

struct TCaptureMsgItem {
  bool Scroll = false;
  HWND MessageWindowHandle = nullptr;
  bool RestoreOnly = false;
};

// One attachment download of the Chromium engine for a request.
struct TChromiumDownloadData {
  IVaultLinkApiData ApiData;
  DWORD StartTick = 0;
};
using TChromiumDownloadMap = std::map<std::u16string, TChromiumDownloadData>;

// What the "VaultLink.WebkitDownload" event carries.
struct TWebkitDownloadResult {
  std::u16string Id, Result, Name, Uri, Path;
};

class TVaultLinkCapture final : private TUtilityWindowHandler {
 public:
  explicit TVaultLinkCapture(TServiceCoreSource serviceCore);
  ~TVaultLinkCapture();
  TVaultLinkCapture(const TVaultLinkCapture&) = delete;
  TVaultLinkCapture& operator=(const TVaultLinkCapture&) = delete;

  // The client finalizes: the queue stops, new requests are refused, pending downloads are
  // marked interrupted.
  void Finish();
  bool Finishing() const { return finishing_; }

  HWND CaptureMsgHandle() const { return captureMsgHandle_; }
  LRESULT CaptureMsgWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // One entry of the queue (the timer's work).
  void ProcessCaptureQueue();
  std::size_t QueuedCaptures() const { return captureMsgItemList_.size(); }
  bool CaptureTimerEnabled() const { return captureMsgExecTimer_.GetEnabled(); }
  // The active page's picture and title; null when finishing, without a wrapper or without an
  // active tab window.
  std::unique_ptr<TBitmap> CaptureActivePage(bool scroll, std::u16string& title);
  // The capture as PNG into `fileName`; with an empty name the user picks one in the save
  // dialog (in the folder of the last capture, else the desktop). False when nothing was written.
  bool SaveCaptureToFile(const std::u16string& fileName, bool scroll);
  const std::u16string& CaptureActionSaveDir() const { return captureActionSaveDir_; }
  // What the queue and the actions capture; CaptureActivePage unless replaced (tests).
  void SetCaptureSource(TCaptureSource source) { captureSource_ = std::move(source); }

  // The folder of the engine's attachment downloads (with its trailing separator), made when
  // missing.
  const std::u16string& WebkitDownloadTempDir() const { return webkitDownloadTempDir_; }
  TChromiumDownloadMap& ChromiumDownloads() { return chromiumDownloads_; }
  // Records a download asked of the engine for `data` (its ChromiumDownloadId), now.
  void RecordChromiumDownload(const IVaultLinkApiData& data);
  // Every record older than `ageLimitMillis` (all for 0) is marked interrupted and dropped.
  void InterruptChromiumDownloads(DWORD ageLimitMillis);
  // The engine finished a download: its request takes the file, the file goes.
  void ChromiumDownloadFinished(const TWebkitDownloadResult& result);

 private:
  LRESULT HandleUtilityMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    return CaptureMsgWndProc(window, message, wParam, lParam);
  }
  void Enqueue(const TCaptureMsgItem& item);
  void BringMainWindowToFront(HWND mainWindow);
  // Deletes `path` only when it is a regular file directly inside the download folder.
  void DeleteDownloadedFile(const std::u16string& path) const;

  const TServiceCoreSource serviceCore_;
  TCaptureSource captureSource_;
  HWND captureMsgHandle_ = nullptr;
  TThreadTimer captureMsgExecTimer_;
  std::deque<TCaptureMsgItem> captureMsgItemList_;
  std::u16string captureActionSaveDir_;
  std::u16string webkitDownloadTempDir_;
  TChromiumDownloadMap chromiumDownloads_;
  bool finishing_ = false;
};

// Registers "PageCapture" and "PageCaptureScroll" (argument "FileName") and the handler of
// "VaultLink.WebkitDownload" through the wrapper, which releases them when the client finalizes.
// For the plug-in's action table.
void RegisterVaultLinkCaptureActions(IServiceCoreWrap* wrap, TVaultLinkCapture& capture);
