// Going to a page: the events before and after, the load on a worker thread, the travel log,
// and the page's images, whose last arrival completes the document.
#include <cstring>

#include "gdi/GdiCodec.h"
#include "platform/net/download.h"
#include "platform/utf16.h"
#include "web/WebBrowserControl.h"

namespace tw::web {

// Takes an address past the host's veto to a worker thread, and brings the result back to the
// control's thread as a shown page, an error or a download. A worker puts its LoadedPage or
// LoadedImage in the shared WorkerInbox and posts a message; DrainInbox then joins the thread and
// hands the result on. A result carries the generation it was started under and is dropped once
// generation_ has moved on. CommitPage swaps the documents and starts the images, and
// FinishIfComplete reports the end when none is pending. ShowMarkup joins the same path at
// CommitPage, without a worker.
HRESULT RunScript(IWebBrowser2* browser, std::u16string_view script, VARIANT* result);

namespace {

// The message carries no data, as the results wait in the inbox; one message may therefore cover
// several results, and a later one may find nothing.
constexpr UINT kWorkerDone = WM_APP + 0x195;

// The string is not copied: whoever made it frees it after the event. A null text is a valid empty
// BSTR.
VARIANTARG TextArg(BSTR text) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = text;
  return arg;
}

// Listeners get the caller's own VARIANT to read or change, so it must live until Fire returns.
VARIANTARG RefArg(VARIANT* value) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_VARIANT | VT_BYREF;
  arg.pvarVal = value;
  return arg;
}

VARIANTARG BoolRefArg(VARIANT_BOOL* value) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_BOOL | VT_BYREF;
  arg.pboolVal = value;
  return arg;
}

// Borrows the object without AddRef, so this argument must not go through VariantClear, which
// would release a reference nobody took.
VARIANTARG DispatchArg(IDispatch* object) {
  VARIANTARG arg;
  VariantInit(&arg);
  arg.vt = VT_DISPATCH;
  arg.pdispVal = object;
  return arg;
}

// The caller owns the result and frees it with SysFreeString or VariantClear. The copy ends at the
// first null character.
BSTR Bstr(const std::string& text) {
  std::u16string wide = Utf8ToUtf16(text);
  return SysAllocString(reinterpret_cast<LPCOLESTR>(wide.c_str()));
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  std::size_t length = std::strlen(prefix);
  return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// Posting under the lock keeps the destructor from clearing the window between the test and the
// post. With no window yet nothing is posted; the result stays queued.
void PostToWindow(const std::shared_ptr<WorkerInbox>& inbox) {
  std::lock_guard<std::mutex> hold(inbox->lock);
  if (inbox->window) PostMessageW(inbox->window, kWorkerDone, 0, 0);
}

// The page the worker built: the document parsed with its style sheets fetched on this thread.
void ParsePage(LoadedPage& page, HINTERNET session, const std::string& url, bool imagesAllowed,
               WebDocumentContainer::Callbacks callbacks);

// Runs on the worker thread. A failed fetch or a download comes back without a document, and
// DrainInbox chooses between CommitPage, FailPage and OfferDownload by that.
LoadedPage BuildPage(HINTERNET session, int generation, const std::string& url, bool imagesAllowed,
                     WebDocumentContainer::Callbacks callbacks, const FetchSend& send) {
  LoadedPage page;
  page.generation = generation;
  page.url = url;
  if (StartsWithNoCase(url, "about:")) {
    // An "about:" page is made here, empty, as every host's first page ("about:blank") is.
    page.fetch.status = 200;
    page.fetch.contentType = "text/html";
  } else {
    page.fetch = FetchUrl(session, url, send);
  }
  if (!page.fetch.Ok()) return page;
  // A redirected page is its target's: the host hears the address that answered (an address
  // that only lost its own fragment on the way keeps it).
  const std::string& answered = page.fetch.finalUrl;
  // With "a.htm#top" asked for and "a.htm" answering, the two match once the fragment is cut, and
  // the page keeps "a.htm#top". If "b.htm" answers, the page becomes "b.htm".
  if (!answered.empty() && answered != url.substr(0, url.find('#'))) page.url = answered;
  page.download = net::IsDownloadResponse(page.fetch.contentType, page.fetch.headers);
  if (page.download) return page;
  ParsePage(page, session, url, imagesAllowed, std::move(callbacks));
  return page;
}

// The page's document from its fetched text, as a page of `url`.
void ParsePage(LoadedPage& page, HINTERNET session, const std::string& url, bool imagesAllowed,
               WebDocumentContainer::Callbacks callbacks) {
  // Session and address are captured by value, since the container keeps this callback after
  // ParsePage has returned. A sheet that fails to load yields nullopt and does not fail the page.
  callbacks.fetchText = [session, url](const std::string& sheet) -> std::optional<std::string> {
    FetchSend part;
    part.firstParty = url;
    FetchResult fetched = FetchUrl(session, sheet, part);
    if (!fetched.Ok()) return std::nullopt;
    return fetched.body;
  };
  // The container gets page.url, the address after any redirect, while the sheet requests above
  // name the requested one as first party.
  page.container = std::make_shared<WebDocumentContainer>(page.url, std::move(callbacks));
  page.container->SetImagesAllowed(imagesAllowed);
  page.container->SetContext(&PageContext());
  std::string html = page.fetch.body;
  // The pages made here for a picture or a text have no document type: quirks mode.
  const bool madeHere = StartsWithNoCase(page.fetch.contentType, "image/") || StartsWithNoCase(page.fetch.contentType, "text/plain");
  // Decided from the text as fetched, before html is replaced below by a page made here.
  page.standardsMode = !madeHere && WebDocument::StandardsModeOf(html);
  if (StartsWithNoCase(page.fetch.contentType, "image/")) {
    // The picture is the page's own bytes, there already: it is not fetched a second time, and
    // the page has its size from the start. The page is the window: a picture's height in
    // percent is the window's.
    gdi::DecodedImage picture;
    gdi::DecodeImage(reinterpret_cast<const std::uint8_t*>(page.fetch.body.data()), page.fetch.body.size(), &picture);
    // Registered under the same address that the img element below names, which is how the
    // container can match the two.
    page.container->ImageKnown(url, std::move(picture));
    html = "<html style=\"height:100%\"><body style=\"margin:0;height:100%\"><img src=\"" + url + "\"></body></html>";
  } else if (StartsWithNoCase(page.fetch.contentType, "text/plain")) {
    std::string escaped;
    // Escaped so that the parser shows these characters instead of reading markup: "a & b" goes in
    // as "a &amp; b".
    for (char c : html) escaped += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    html = "<html><body><pre>" + escaped + "</pre></body></html>";
  }
  // The document gets a bare pointer to the container, so the container has to outlive it. Code
  // that lets both go resets the document first.
  page.document = litehtml::document::createFromUTF8(html.c_str(), page.container.get(), &PageContext());
}

}  // namespace

WebBrowserControl::WebBrowserControl()
    : events_(WebEventPoint::Make(static_cast<IConnectionPointContainer*>(this))),
      inbox_(std::make_shared<WorkerInbox>()) {
  WebOwnerThread::OpenChannel();
  session_ = InternetOpenW(u"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 10.0)", INTERNET_OPEN_TYPE_PRECONFIG,
                           nullptr, nullptr, 0);
}

WebBrowserControl::~WebBrowserControl() {
  {
    // Once this is done under the lock, no worker can post to the window any more. The inbox
    // itself is shared, so workers still running can go on filling it.
    std::lock_guard<std::mutex> hold(inbox_->lock);
    inbox_->window = nullptr;
  }
  // Closing the session ends the requests still on their way, so that the workers finish now
  // instead of when a slow server answers; their results are not wanted any more.
  if (session_) InternetCloseHandle(session_);
  JoinWorkers();
  events_->Disconnect();
  if (htmlDocument_) htmlDocument_->Detach();
  focused_.reset();
  // The document goes before the container it points to.
  document_.reset();
  container_.reset();
  // A host may let the control go from its own WM_DESTROY, while the windows below it are still
  // on their way out: the page window must not reach this object after it has gone.
  if (server_ && IsWindow(server_)) SetWindowLongPtrW(server_, GWLP_USERDATA, 0);
  if (embedding_ && IsWindow(embedding_)) DestroyWindow(embedding_);
}

void WebBrowserControl::JoinWorkers() {
  for (auto& [id, worker] : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
}

// Must be called without the inbox lock: the worker still takes that lock to post its message
// after queueing its result, and joining it while holding the lock would deadlock.
void WebBrowserControl::JoinWorker(int worker) {
  auto found = workers_.find(worker);
  if (found == workers_.end()) return;
  if (found->second.joinable()) found->second.join();  // it has handed its result over: at its end
  workers_.erase(found);
}

// A travelIndex inside the history moves to that entry when the page arrives; -1 makes a new
// entry. The index only waits in pendingTravel_, so a load that fails leaves the history as it
// was.
HRESULT WebBrowserControl::NavigateTo(const std::string& url, int travelIndex, const FetchSend& send) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, NavigateTo(url, travelIndex, send));
  // A script address runs against the page shown: no navigation events, no load and no history
  // entry.
  if (StartsWithNoCase(url, "javascript:")) {
    std::u16string script = Utf8ToUtf16(PercentDecoded(url.substr(std::strlen("javascript:"))));
    RunScript(this, script, nullptr);
    return S_OK;
  }
  // A host's veto is no error to the caller, and it comes before Stop, so a refused navigation
  // leaves a load already under way alone.
  if (!FireBeforeNavigate(url, send)) return S_OK;
  Stop();
  pendingTravel_ = travelIndex;
  busy_ = true;
  readyState_ = READYSTATE_LOADING;
  std::vector<VARIANTARG> none;
  // Answered by one DISPID_DOWNLOADCOMPLETE, from FinishIfComplete, FailPage or OfferDownload,
  // whichever ends this load.
  events_->Fire(DISPID_DOWNLOADBEGIN, none);
  FireProgress(0, 100);
  StartLoad(url, send);
  return S_OK;
}

// Returns false when a listener set cancel. The other arguments are also passed by reference, but
// changes to them are not read back.
bool WebBrowserControl::FireBeforeNavigate(const std::string& url, const FetchSend& send) {
  VARIANT address = TextArg(Bstr(url));
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = 0;
  VARIANT frame = TextArg(nullptr);
  VARIANT postData;
  VariantInit(&postData);
  if (send.post) {
    // The host's listeners see the body it sends, as a byte array.
    postData.vt = VT_ARRAY | VT_UI1;
    postData.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(send.body.size()));
    void* bytes = nullptr;
    // An empty body still gives listeners an array, of length 0, with nothing to copy.
    if (postData.parray && !send.body.empty() && SUCCEEDED(SafeArrayAccessData(postData.parray, &bytes))) {
      std::memcpy(bytes, send.body.data(), send.body.size());
      SafeArrayUnaccessData(postData.parray);
    }
  }
  VARIANT headers = TextArg(send.headers.empty() ? nullptr : SysAllocString(send.headers.c_str()));
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // Arguments stand in DISPPARAMS order, last one first: the event's Cancel leads and the browser
  // object ends the list. The other events here are built the same way.
  std::vector<VARIANTARG> args{BoolRefArg(&cancel), RefArg(&headers), RefArg(&postData), RefArg(&frame),
                               RefArg(&flags),      RefArg(&address), DispatchArg(static_cast<IWebBrowser2*>(this))};
  events_->Fire(DISPID_BEFORENAVIGATE2, args);
  VariantClear(&address);
  VariantClear(&postData);
  VariantClear(&headers);
  return cancel == VARIANT_FALSE;
}

void WebBrowserControl::StartLoad(const std::string& url, const FetchSend& send) {
  int generation = generation_;
  std::shared_ptr<WorkerInbox> inbox = inbox_;
  HINTERNET session = session_;
  // Asked here and not in the worker, because it calls into the host's object; the worker gets
  // only the answer.
  bool imagesAllowed = ImagesAllowed();
  // Link clicks come from input on this control's thread; the container lives no longer than
  // the control that holds it.
  WebDocumentContainer::Callbacks callbacks;
  callbacks.anchorClick = [this](const std::string& link, const std::string& target) { AnchorClicked(link, target); };
  int worker = nextWorker_++;
  // The thread works on copies, so later changes to generation_ or the inbox pointer do not reach
  // it.
  workers_[worker] = std::thread([inbox, session, generation, url, imagesAllowed, callbacks, worker, send]() mutable {
    LoadedPage page = BuildPage(session, generation, url, imagesAllowed, std::move(callbacks), send);
    // Lets DrainInbox find and join this thread.
    page.worker = worker;
    {
      // The lock is released before PostToWindow, which takes the same non-recursive mutex.
      std::lock_guard<std::mutex> hold(inbox->lock);
      inbox->pages.push_back(std::move(page));
    }
    PostToWindow(inbox);
  });
}

// Parses on the calling thread and commits at once. No before-navigate event is fired, so the host
// cannot cancel it.
HRESULT WebBrowserControl::ShowMarkup(const std::string& html) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, ShowMarkup(html));
  ++generation_;  // what the workers still bring is dropped
  busy_ = false;
  LoadedPage page;
  page.generation = generation_;
  page.url = location_.empty() ? "about:blank" : location_;
  page.fetch.status = 200;
  page.fetch.contentType = "text/html";
  page.fetch.body = html;
  WebDocumentContainer::Callbacks callbacks;
  callbacks.anchorClick = [this](const std::string& link, const std::string& target) { AnchorClicked(link, target); };
  ParsePage(page, session_, page.url, ImagesAllowed(), std::move(callbacks));
  // The page takes the current entry's place; the first page is an entry of its own.
  pendingTravel_ = historyIndex_;
  CommitPage(std::move(page));
  return S_OK;
}

// Each image gets a thread of its own. A failed fetch still queues a result, with the picture left
// undecoded, so that the thread is joined and the container hears that the wait is over.
void WebBrowserControl::StartImage(const std::string& url) {
  int generation = generation_;
  std::shared_ptr<WorkerInbox> inbox = inbox_;
  HINTERNET session = session_;
  int worker = nextWorker_++;
  FetchSend part;
  // The image is requested on behalf of the page shown when the load starts.
  part.firstParty = location_;
  workers_[worker] = std::thread([inbox, session, generation, url, worker, part] {
    LoadedImage image;
    image.worker = worker;
    image.generation = generation;
    image.url = url;
    FetchResult fetched = FetchUrl(session, url, part);
    if (fetched.Ok()) {
      gdi::DecodeImage(reinterpret_cast<const std::uint8_t*>(fetched.body.data()), fetched.body.size(), &image.image);
    }
    {
      std::lock_guard<std::mutex> hold(inbox->lock);
      inbox->images.push_back(std::move(image));
    }
    PostToWindow(inbox);
  });
}

// Empties both queues, pages before images. The lock covers only the taking of one result, since
// the handlers fire events and may start new loads.
void WebBrowserControl::DrainInbox() {
  for (;;) {
    std::optional<LoadedPage> page;
    std::optional<LoadedImage> image;
    {
      std::lock_guard<std::mutex> hold(inbox_->lock);
      if (!inbox_->pages.empty()) {
        page = std::move(inbox_->pages.front());
        inbox_->pages.pop_front();
      } else if (!inbox_->images.empty()) {
        image = std::move(inbox_->images.front());
        inbox_->images.pop_front();
      }
    }
    // Joined before the generation test, so threads with outdated results are cleaned up as well.
    if (page) JoinWorker(page->worker);
    if (image) JoinWorker(image->worker);
    // A page started under generation 4 that arrives when generation_ is 5 is skipped, and the
    // loop goes on to the next result.
    if (page && page->generation == generation_) {
      if (page->download)
        OfferDownload(std::move(*page));
      else
        page->fetch.Ok() && page->document ? CommitPage(std::move(*page)) : FailPage(*page);
    } else if (image && image->generation == generation_) {
      ImageArrived(std::move(*image));
    } else if (!page && !image) {
      // Only a pass that took nothing ends the loop; a dropped result does not.
      break;
    }
  }
}

void WebBrowserControl::CommitPage(LoadedPage page) {
  // Back, forward and ShowMarkup come here with an existing entry, and the list keeps its length.
  if (pendingTravel_ >= 0 && pendingTravel_ < static_cast<int>(history_.size())) {
    historyIndex_ = pendingTravel_;
  } else {
    // A new page cuts off the entries ahead of the current one. With A, B, C and index 0, the
    // resize leaves A, the new page D makes it A, D, and the index becomes 1.
    history_.resize(historyIndex_ + 1);
    history_.push_back(HistoryEntry{nextHistoryId_++, page.url, page.url});
    historyIndex_ = static_cast<int>(history_.size()) - 1;
  }
  pendingTravel_ = -1;
  if (htmlDocument_) htmlDocument_->Detach();
  focused_.reset();
  // The old document must go before the assignment below releases its container.
  document_.reset();
  container_ = std::move(page.container);
  document_ = std::move(page.document);
  htmlDocument_ = WebDocument::Make(
      this, WebDocument::Page{page.url, page.fetch.contentType, page.fetch.body.size(), container_, document_,
                                  page.standardsMode});
  location_ = page.url;
  locationName_ = container_->title().empty() ? page.url : container_->title();
  // Rewritten for a revisited entry too, as its address may now redirect and its title may differ.
  history_[historyIndex_].url = page.url;
  history_[historyIndex_].title = locationName_;
  readyState_ = READYSTATE_INTERACTIVE;
  scrollX_ = 0;
  scrollY_ = 0;
  FireUrl(DISPID_NAVIGATECOMPLETE2, location_);
  FireText(DISPID_TITLECHANGE, locationName_);
  FireCommandStates();
  // Set before the images start, because FinishIfComplete does nothing without it. A page with no
  // images pending completes within this same call.
  documentCompleteDue_ = true;
  Relayout();
  StartWantedImages();
  FinishIfComplete();
}

void WebBrowserControl::StartWantedImages() {
  if (!container_) return;
  for (const std::string& url : container_->TakeWantedImages()) StartImage(url);
}

// The page shown, its location and its history entry stay; only the pending travel is dropped.
void WebBrowserControl::FailPage(const LoadedPage& page) {
  pendingTravel_ = -1;
  VARIANT address = TextArg(Bstr(page.url));
  VARIANT frame = TextArg(nullptr);
  VARIANT status;
  VariantInit(&status);
  status.vt = VT_I4;
  status.lVal = static_cast<LONG>(page.fetch.status);
  // Without a transport error the host gets the HTTP status itself, such as 404. An unresolved
  // name becomes INET_E_RESOURCE_NOT_FOUND, and other errors INET_E_CANNOT_CONNECT.
  if (page.fetch.error == ERROR_FILE_NOT_FOUND || page.fetch.error == ERROR_INTERNET_NAME_NOT_RESOLVED) {
    status.lVal = INET_E_RESOURCE_NOT_FOUND;
  } else if (page.fetch.error) {
    status.lVal = INET_E_CANNOT_CONNECT;
  }
  VARIANT_BOOL cancel = VARIANT_FALSE;
  std::vector<VARIANTARG> args{BoolRefArg(&cancel), RefArg(&status), RefArg(&frame), RefArg(&address),
                               DispatchArg(static_cast<IWebBrowser2*>(this))};
  events_->Fire(DISPID_NAVIGATEERROR, args);
  VariantClear(&address);
  busy_ = false;
  // An earlier page still on show counts as complete; with none, the control is back where it
  // began.
  readyState_ = document_ ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
  FireProgress(-1, 100);
  std::vector<VARIANTARG> none;
  events_->Fire(DISPID_DOWNLOADCOMPLETE, none);
}

// A file the page cannot show: the page shown stays, the host hears of the download and may
// cancel it, and otherwise the download dialog asks the user where it goes.
void WebBrowserControl::OfferDownload(LoadedPage page) {
  pendingTravel_ = -1;
  busy_ = false;
  readyState_ = document_ ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANTARG activeDocument;
  VariantInit(&activeDocument);
  activeDocument.vt = VT_BOOL;
  activeDocument.boolVal = VARIANT_FALSE;
  std::vector<VARIANTARG> args{BoolRefArg(&cancel), activeDocument};
  events_->Fire(DISPID_FILEDOWNLOAD, args);
  FireProgress(-1, 100);
  std::vector<VARIANTARG> none;
  events_->Fire(DISPID_DOWNLOADCOMPLETE, none);
  // The load has been reported as ended either way; cancel only keeps the dialog from opening.
  if (cancel != VARIANT_FALSE) return;
  net::OpenFileDownloadDialog(server_, Utf8ToUtf16(page.url), net::DownloadFileName(page.url, page.fetch.headers),
                              std::move(page.fetch.body));
}

void WebBrowserControl::ImageArrived(LoadedImage image) {
  if (!container_ || !container_->ImageArrived(image.url, std::move(image.image))) return;
  // The picture's size can move the rest of the page, so layout runs again before the completion
  // check.
  Relayout();
  StartWantedImages();
  FinishIfComplete();
}

// Called after the commit and after each image the container accepts; it acts only on the call
// that finds nothing pending.
void WebBrowserControl::FinishIfComplete() {
  if (!documentCompleteDue_ || !container_ || container_->ImagesPending()) return;
  // Cleared before the events, so that a listener which leads back here cannot complete the same
  // page twice.
  documentCompleteDue_ = false;
  busy_ = false;
  readyState_ = READYSTATE_COMPLETE;
  if (htmlDocument_) htmlDocument_->SetReadyState(READYSTATE_COMPLETE);
  FireProgress(-1, 100);
  std::vector<VARIANTARG> none;
  events_->Fire(DISPID_DOWNLOADCOMPLETE, none);
  FireUrl(DISPID_DOCUMENTCOMPLETE, location_);
}

// Images are allowed unless the host clearly says otherwise. No ambient object, a failed call or a
// non-integer answer gives true; an integer 0 lacks DLCTL_DLIMAGES and gives false.
bool WebBrowserControl::ImagesAllowed() {
  if (!ambient_) return true;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = ambient_->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                nullptr);
  bool allowed = true;
  if (SUCCEEDED(hr) && (result.vt == VT_I4 || result.vt == VT_UI4)) {
    allowed = (static_cast<DWORD>(result.lVal) & DLCTL_DLIMAGES) != 0;
  }
  VariantClear(&result);
  return allowed;
}

// Only "_blank", in any letter case, asks for a new window; any other target opens in this control
// as a new history entry.
void WebBrowserControl::AnchorClicked(const std::string& url, const std::string& target) {
  if (strcasecmp(target.c_str(), "_blank") == 0) {
    FireNewWindow(url);
    return;
  }
  NavigateTo(url, -1);
}

// Opens no window itself: the host may put a browser into the by-reference argument, and that one
// is sent to the address.
void WebBrowserControl::FireNewWindow(const std::string& url) {
  IDispatch* other = nullptr;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANTARG otherArg;
  VariantInit(&otherArg);
  otherArg.vt = VT_DISPATCH | VT_BYREF;
  otherArg.ppdispVal = &other;
  VARIANTARG flags;
  VariantInit(&flags);
  flags.vt = VT_UI4;
  flags.ulVal = 0x00000002 | 0x00010000;  // NWMF_USERINITIATED | NWMF_USERREQUESTED: a click
  BSTR context = Bstr(location_);
  BSTR address = Bstr(url);
  std::vector<VARIANTARG> args{TextArg(address), TextArg(context), flags, BoolRefArg(&cancel), otherArg};
  events_->Fire(DISPID_NEWWINDOW3, args);
  SysFreeString(context);
  SysFreeString(address);
  // With no browser from the host, the click has no further effect.
  if (!other) return;
  // The host gave the browser the page is to open in.
  void* browser = nullptr;
  if (cancel == VARIANT_FALSE && SUCCEEDED(other->QueryInterface(IID_IWebBrowser2, &browser)) && browser) {
    BSTR target = Bstr(url);
    static_cast<IWebBrowser2*>(browser)->Navigate(target, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(target);
    static_cast<IWebBrowser2*>(browser)->Release();
  }
  // The reference that came with the host's object is released here, also when the host cancelled.
  other->Release();
}

// An empty title falls back to the address, as in CommitPage. The index test covers a title that
// comes before any page is in the history.
void WebBrowserControl::DocumentTitleChanged(const std::string& title) {
  locationName_ = title.empty() ? location_ : title;
  if (historyIndex_ >= 0 && historyIndex_ < static_cast<int>(history_.size()))
    history_[historyIndex_].title = locationName_;
  FireText(DISPID_TITLECHANGE, locationName_);
}

void WebBrowserControl::FireText(DISPID id, const std::string& text) {
  std::vector<VARIANTARG> args{TextArg(Bstr(text))};
  events_->Fire(id, args);
  // Frees the string made for this event, once the listeners have returned.
  VariantClear(&args[0]);
}

void WebBrowserControl::FireUrl(DISPID id, const std::string& url) {
  VARIANT address = TextArg(Bstr(url));
  std::vector<VARIANTARG> args{RefArg(&address), DispatchArg(static_cast<IWebBrowser2*>(this))};
  events_->Fire(id, args);
  VariantClear(&address);
}

// At index 0 of 3 entries back is off and forward is on (0 + 1 < 3); with a single entry both are
// off.
void WebBrowserControl::FireCommandStates() {
  auto fire = [this](LONG command, bool enabled) {
    VARIANTARG state;
    VariantInit(&state);
    state.vt = VT_BOOL;
    state.boolVal = enabled ? VARIANT_TRUE : VARIANT_FALSE;
    VARIANTARG which;
    VariantInit(&which);
    which.vt = VT_I4;
    which.lVal = command;
    std::vector<VARIANTARG> args{state, which};
    events_->Fire(DISPID_COMMANDSTATECHANGE, args);
  };
  fire(CSC_NAVIGATEBACK, historyIndex_ > 0);
  fire(CSC_NAVIGATEFORWARD, historyIndex_ + 1 < static_cast<int>(history_.size()));
}

void WebBrowserControl::FireProgress(LONG progress, LONG progressMax) {
  VARIANTARG most;
  VariantInit(&most);
  most.vt = VT_I4;
  most.lVal = progressMax;
  VARIANTARG now;
  VariantInit(&now);
  now.vt = VT_I4;
  now.lVal = progress;
  std::vector<VARIANTARG> args{most, now};
  events_->Fire(DISPID_PROGRESSCHANGE, args);
}

// Gives the window procedure the message number, since the constant is local to this file.
UINT WorkerDoneMessage() { return kWorkerDone; }

}  // namespace tw::web
