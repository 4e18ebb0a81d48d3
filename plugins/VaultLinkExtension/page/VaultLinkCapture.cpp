/*
 * Serves page captures asked for by other windows or by actions, and follows the engine's
 * downloads to their end. Window messages only queue a request; a timer later takes one request
 * per tick, makes the picture through `captureSource_` and answers the requester. Downloads are
 * recorded by id and leave the map when they finish or are interrupted, with the outcome written
 * into their shared data. `Finish` sets `finishing_`, which makes the message handler refuse
 * requests and the queue stop.
 */
#include "page/VaultLinkCapture.h"

#include "account/FileNames.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/ShellUtilities.h"
#include "framework/ValueWrappers.h"
#include "page/PageCapture.h"
#include "page/VaultLinkCaptureMsg.h"
#include "platform/commdlg.h"
#include "platform/shell.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

// Empties the message queue without waiting for more. Handlers run inside this call, so the state
// of the capture object may have changed when it returns.
void HandlePendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The two extra characters hold the separator and the terminator: "/tmp/a" grows from 6 to 8
// characters and is cut back to the 7 of "/tmp/a/". A folder that already ends in a separator
// comes back unchanged.
std::u16string WithSeparator(std::u16string folder) {
  folder.resize(folder.size() + 2, u'\0');
  PathAddBackslashW(folder.data());
  folder.resize(std::char_traits<char16_t>::length(folder.c_str()));
  return folder;
}

// The shell function shortens the buffer in place by writing a terminator, so the string is cut to
// that length afterwards: "/tmp/a/b.png" gives "/tmp/a".
std::u16string FolderOf(const std::u16string& path) {
  std::u16string folder = path;
  folder.push_back(u'\0');
  PathRemoveFileSpecW(folder.data());
  folder.resize(std::char_traits<char16_t>::length(folder.c_str()));
  return folder;
}

// Empty on failure. A buffer that is too small makes the call return the needed size instead of
// the copied length, hence the second test.
std::u16string FullPath(const std::u16string& path) {
  WCHAR buffer[MAX_PATH * 4] = {};
  const DWORD length = GetFullPathNameW(path.c_str(), DWORD(std::size(buffer)), buffer, nullptr);
  return length && length < std::size(buffer) ? std::u16string(buffer, length) : std::u16string();
}

// Both kinds of slash count, so "a/b\c.png" gives "c.png"; a name ending in a slash gives an empty
// one.
std::u16string FileNamePart(const std::u16string& name) {
  const std::size_t slash = name.find_last_of(u"/\\");
  return slash == std::u16string::npos ? name : name.substr(slash + 1);
}

// The filter of the save dialog: "png files (*.png)|*.png|All files (*.*)|*.*".
std::u16string MakeFileFilter(const std::u16string& extension) {
  const std::u16string all = u"All files (*.*)|*.*";
  if (extension.empty()) return all;
  // The label goes without the dot while the pattern keeps it.
  const std::u16string bare = extension[0] == u'.' ? extension.substr(1) : extension;
  return bare + u" files (*" + extension + u")|*" + extension + u"|" + all;
}

}  // namespace

TVaultLinkCapture::TVaultLinkCapture(TServiceCoreSource serviceCore) : serviceCore_(std::move(serviceCore)) {
  webkitDownloadTempDir_ = WithSeparator(JoinPath(GetLongTempFolder(), u"VaultLink_Downloads"));
  SHCreateDirectoryExW(nullptr, webkitDownloadTempDir_.c_str(), nullptr);
  captureMsgHandle_ = AllocateUtilityWindow(kCaptureMsgWindowClass, this);
  captureMsgExecTimer_.SetInterval(kCaptureMsgExecMillis);
  // Off until `Enqueue` has something to do.
  captureMsgExecTimer_.SetEnabled(false);
  captureMsgExecTimer_.SetOnTimer([this](TThreadTimer&) { ProcessCaptureQueue(); });
  captureSource_ = [this](bool scroll, std::u16string& title) { return CaptureActivePage(scroll, title); };
}

TVaultLinkCapture::~TVaultLinkCapture() {
  // The window goes first: a message arriving after the timer was stopped could queue a request
  // and start it again.
  if (captureMsgHandle_) DeallocateUtilityWindow(captureMsgHandle_);
  captureMsgExecTimer_.SetEnabled(false);
}

// After this the message handler takes no request and `CaptureActivePage` returns null. The age
// limit 0 interrupts every recorded download, whatever its age.
void TVaultLinkCapture::Finish() {
  captureMsgExecTimer_.SetEnabled(false);
  finishing_ = true;
  InterruptChromiumDownloads(0);
}

void TVaultLinkCapture::Enqueue(const TCaptureMsgItem& item) {
  captureMsgItemList_.push_back(item);
  captureMsgExecTimer_.SetEnabled(true);
}

// Answers 1 when a request was queued and 0 when it was refused. The capture itself waits for the
// timer, so the sender is not blocked while it is made.
LRESULT TVaultLinkCapture::CaptureMsgWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!copy || copy->dwData != kVaultLinkCaptureRequestId || finishing_) return 0;
    const TVaultLinkCaptureCopyData request(copy->lpData, copy->cbData);
    // Each request brings the main window to the front: a flood of them is refused, and so is
    // one whose reply window does not exist.
    if (captureMsgItemList_.size() >= kCaptureMsgQueueLimit) return 0;
    if (request.MsgWindow() && !IsWindow(request.MsgWindow())) return 0;
    // Only the scroll flag and the window handle are kept, since the sender's data is valid only
    // during this message.
    Enqueue(TCaptureMsgItem{request.Scroll(), request.MsgWindow(), false});
    return 1;
  }
  if (message == kVaultLinkCaptureRestoreMessage) {
    IServiceCoreWrap* wrap = serviceCore_ ? serviceCore_() : nullptr;
    HWND main = wrap ? wrap->GetMainWindowHandle() : nullptr;
    // Taken only while the window is minimised. If it has been restored by the time the item's
    // turn comes, the item does nothing.
    if (finishing_ || !main || !IsIconic(main) || captureMsgItemList_.size() >= kCaptureMsgQueueLimit) return 0;
    Enqueue(TCaptureMsgItem{false, nullptr, true});
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void TVaultLinkCapture::BringMainWindowToFront(HWND mainWindow) {
  if (GetForegroundWindow() == mainWindow) return;
  const DWORD self = GetCurrentThreadId();
  const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  // Windows restricts which threads may set the foreground window; sharing the input state of the
  // foreground thread lifts that. There is nothing to attach to when no window is in front or when
  // this thread owns it.
  const bool attach = foreground && foreground != self;
  if (attach) AttachThreadInput(self, foreground, TRUE);
  SetForegroundWindow(mainWindow);
  // Detached at once, because attached threads share focus and input state.
  if (attach) AttachThreadInput(self, foreground, FALSE);
  UpdateWindow(mainWindow);
  HandlePendingMessages();
}

// Handles at most one item per timer tick.
void TVaultLinkCapture::ProcessCaptureQueue() {
  if (finishing_) return;
  captureMsgExecTimer_.SetEnabled(false);
  if (captureMsgItemList_.empty()) return;
  const TCaptureMsgItem item = captureMsgItemList_.front();
  // Removed before any messages are handled below, so a nested run takes the next item and not
  // this one again.
  captureMsgItemList_.pop_front();
  IServiceCoreWrap* wrap = serviceCore_ ? serviceCore_() : nullptr;
  HWND main = wrap ? wrap->GetMainWindowHandle() : nullptr;
  if (main && IsIconic(main)) {
    // Restored only: a capture asked for while the window was minimised is not made.
    ShowWindow(main, SW_RESTORE);
    HandlePendingMessages();
    BringMainWindowToFront(main);
  } else if (!item.RestoreOnly && item.MessageWindowHandle) {
    HWND requester = item.MessageWindowHandle;
    bool sent = false;
    DWORD_PTR ignored = 0;
    // A send, so that it arrives before the reply; a requester that hangs is given up on.
    SendMessageTimeoutW(requester, kVaultLinkCaptureProgressMessage, 0, 0, SMTO_ABORTIFHUNG,
                        kVaultLinkCaptureSendTimeoutMillis, &ignored);
    if (main) BringMainWindowToFront(main);
    std::u16string title;
    std::unique_ptr<TBitmap> bitmap = captureSource_ ? captureSource_(item.Scroll, title) : nullptr;
    if (bitmap) sent = SendCaptureReply(requester, *bitmap, title);
    // The closing notice is posted whether or not the picture was sent: the first parameter tells
    // success, and the second is 1 here against 0 in the opening notice.
    PostMessageW(requester, kVaultLinkCaptureProgressMessage, sent ? 1 : 0, 1);
  }
  // Asked again because `Finish` may have run while messages were handled.
  if (!finishing_ && !captureMsgItemList_.empty()) captureMsgExecTimer_.SetEnabled(true);
}

std::unique_ptr<TBitmap> TVaultLinkCapture::CaptureActivePage(bool scroll, std::u16string& title) {
  IServiceCoreWrap* wrap = serviceCore_ ? serviceCore_() : nullptr;
  if (finishing_ || !wrap || !wrap->GetActiveWindowHandle()) return nullptr;
  // Read before the capture, whose render waits handle messages: the user could switch tabs
  // meanwhile and the title would belong to another page.
  title = wrap->GetActiveTitle();
  return CapturePage(wrap, nullptr, scroll);
}

// With an empty `fileName` the user is asked for one. False covers a failed capture, a cancelled
// dialog and a failed write alike. The picture is made before the dialog opens, so it shows the
// page as it was when the action was called.
bool TVaultLinkCapture::SaveCaptureToFile(const std::u16string& fileName, bool scroll) {
  IServiceCoreWrap* wrap = serviceCore_ ? serviceCore_() : nullptr;
  if (!wrap) return false;
  std::u16string title;
  std::unique_ptr<TBitmap> bitmap = captureSource_ ? captureSource_(scroll, title) : nullptr;
  std::unique_ptr<TCapturedPng> png = bitmap ? BitmapToPng(*bitmap) : nullptr;
  if (!png) return false;
  std::u16string target = fileName;
  if (target.empty()) {
    if (captureActionSaveDir_.empty()) captureActionSaveDir_ = GetDesktopFolder();
    std::u16string proposed = CleanFileName(MakeCaptureFileName(title, nullptr, u".png"));
    std::u16string filter = MakeFileFilter(u".png");
    // The dialog wants its filter parts separated by null characters and the list closed by two of
    // them: one is pushed here, the string's own terminator is the second.
    for (char16_t& c : filter)
      if (c == u'|') c = u'\0';
    filter.push_back(u'\0');
    // The dialog reads the proposed name from this buffer and writes the chosen path into it, so
    // it must hold a long proposal with its terminator and leave room for a path.
    std::vector<WCHAR> buffer(std::max<std::size_t>(MAX_PATH * 4, proposed.size() + 1), u'\0');
    std::copy(proposed.begin(), proposed.end(), buffer.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = wrap->GetMainWindowHandle();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = DWORD(buffer.size());
    dialog.lpstrInitialDir = captureActionSaveDir_.c_str();
    dialog.lpstrDefExt = u"png";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&dialog)) return false;
    target = buffer.data();
  }
  if (!png->SaveToFile(target)) return false;
  // A name passed in by the caller also sets the folder for the next dialog. Should the full path
  // fail, the folder becomes empty and the next dialog starts at the desktop again.
  captureActionSaveDir_ = FolderOf(FullPath(target));
  return true;
}

// Data without a download id is not tracked. A second record with the same id replaces the first
// and restarts its age.
void TVaultLinkCapture::RecordChromiumDownload(const IVaultLinkApiData& data) {
  if (!data) return;
  const std::u16string id = data->Copy().ChromiumDownloadId;
  if (!id.empty()) chromiumDownloads_[id] = TChromiumDownloadData{data, GetTickCount()};
}

// Marks downloads older than the limit as interrupted and forgets them; 0 takes them all. With a
// limit of 60000, one started exactly 60000 ms ago stays and one of 60001 ms goes.
void TVaultLinkCapture::InterruptChromiumDownloads(DWORD ageLimitMillis) {
  const DWORD now = GetTickCount();
  for (auto it = chromiumDownloads_.begin(); it != chromiumDownloads_.end();) {
    // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFF00 and a
    // now of 0x100 give 0x200, or 512 ms.
    if (ageLimitMillis != 0 && now - it->second.StartTick <= ageLimitMillis) {
      ++it;
      continue;
    }
    if (it->second.ApiData)
      it->second.ApiData->Change([](TVaultLinkApiFields& f) {
        f.ChromiumDownloadFinished = true;
        f.ChromiumDownloadStatus = u"interrupted";
      });
    it = chromiumDownloads_.erase(it);
  }
}

// Writes the result into the recorded data, if the id is known. The file named by the event is
// handed to `DeleteDownloadedFile` in either case, so downloads nobody recorded are cleared away
// too.
void TVaultLinkCapture::ChromiumDownloadFinished(const TWebkitDownloadResult& result) {
  auto found = result.Id.empty() ? chromiumDownloads_.end() : chromiumDownloads_.find(result.Id);
  if (found != chromiumDownloads_.end()) {
    // Taken out before the erase, which destroys the map's entry.
    const IVaultLinkApiData data = found->second.ApiData;
    chromiumDownloads_.erase(found);
    IServiceCoreWrap* wrap = serviceCore_ ? serviceCore_() : nullptr;
    if (data) {
      const TVaultLinkApiFields fields = data->Copy();
      ComPtr<IStream> stream;
      if (wrap && !fields.ChromiumDownloadFinished) wrap->GetGlobalStorageStream(fields.ChromiumDownloadStorageId.c_str(), stream.Put());
      data->Change([&](TVaultLinkApiFields& f) {
        // Tested again inside the change, because the data may have been finished since the copy
        // above was made; the first outcome stands.
        if (f.ChromiumDownloadFinished) return;
        f.ChromiumDownloadFinished = true;
        f.ChromiumDownloadStatus = result.Result;
        f.SaveData = stream;
        // The event's name may carry folders; only its last part is used.
        std::u16string name = FileNamePart(result.Name);
        if (UrlNameDiffersOnlyInExtension(name, result.Uri))
          name = MakeDownloadFileName(result.Uri, f.Title, f.SaveData.Get(), u"", u"", u"");
        f.SaveFileName = name;
      });
    }
  }
  DeleteDownloadedFile(result.Path);
}

void TVaultLinkCapture::DeleteDownloadedFile(const std::u16string& path) const {
  // The event names any path: only a file the engine left in the attachment folder goes, never
  // a link, a folder or anything elsewhere.
  if (path.empty() || path.find_first_of(u"*?") != std::u16string::npos) return;
  const std::u16string full = FullPath(path);
  // Full paths are compared, so ".." steps are resolved first, and both sides end in a separator,
  // so a trailing one makes no difference. Files in subfolders do not pass.
  if (full.empty() || WithSeparator(FolderOf(full)) != WithSeparator(FullPath(webkitDownloadTempDir_))) return;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(full.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  FindClose(find);
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return;
  DeleteFileW(full.c_str());
}

// The handlers hold a bare pointer to `capture`, which must therefore outlive their registration.
void RegisterVaultLinkCaptureActions(IServiceCoreWrap* wrap, TVaultLinkCapture& capture) {
  if (!wrap) return;
  TVaultLinkCapture* self = &capture;
  // Gives an empty name without parameters, which makes `SaveCaptureToFile` open its dialog.
  auto fileNameOf = [](YzIStringDictionary* params) {
    ComPtr<IYzIStringDictionaryWrap> read = WrapStringDictionary(params);
    return read ? read->GetValue(u"FileName") : std::u16string();
  };
  wrap->RegisterActionHandler(u"PageCapture", [self, fileNameOf](YzIStringDictionary* params) {
    self->SaveCaptureToFile(fileNameOf(params), false);
  });
  wrap->RegisterActionHandler(u"PageCaptureScroll", [self, fileNameOf](YzIStringDictionary* params) {
    self->SaveCaptureToFile(fileNameOf(params), true);
  });
  ComPtr<YzIEventListener> listener;
  // The wrapper removes the listener before it goes, so the listener may borrow it.
  IServiceCoreWrap* held = wrap;
  wrap->AddEventHandler(false, kWebkitDownloadEventId, listener.Put(), false,
                        [self, held](const std::u16string&, YzIEvent* event) {
                          ComPtr<IYzIStringDictionaryWrap> read = held->GetEventParameters(event);
                          if (!read) return;
                          self->ChromiumDownloadFinished(TWebkitDownloadResult{
                              read->GetValue(u"id"), read->GetValue(u"result"), read->GetValue(u"name"),
                              read->GetValue(u"uri"), read->GetValue(u"path")});
                        });
}
