// The page's commands, focus, address and title, and the selection's text and links.
#include "TridentBrowser.h"
#include "TridentBrowserView.h"
#include "TridentDocumentOps.h"
#include "TridentPageTabs.h"
#include "base/LegacyBrowserHelpers.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/com.h"

namespace {

constexpr UINT kViewMessage = WM_USER + 1243;
constexpr int kFocusParentSteps = 100;
constexpr OLECMDID kTextSizeCommand = OLECMDID(19);  // OLECMDID_ZOOM
constexpr OLECMDID kUndoCommand = OLECMDID(15);      // OLECMDID_UNDO

std::u16string TakeBstr(BSTR text) {
  std::u16string copy = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
  SysFreeString(text);
  return copy;
}

bool FocusInside(HWND frame) {
  HWND at = GetFocus();
  for (int step = 0; at && step < kFocusParentSteps; ++step, at = GetParent(at)) {
    if (at == frame) return true;
  }
  return false;
}

}  // namespace

ComPtr<IHTMLDocument2> TridentBrowser::Document() const {
  ComPtr<IDispatch> dispatch;
  ComPtr<IHTMLDocument2> document;
  if (!webBrowser_ || FAILED(webBrowser_->get_Document(dispatch.Put())) || !dispatch) return {};
  dispatch->QueryInterface(IID_IHTMLDocument2, document.PutVoid());
  return document;
}

void TridentBrowser::Exec(OLECMDID command, OLECMDEXECOPT option, VARIANT* in) {
  if (!ViewUsable() || !webBrowser_) return;
  webBrowser_->ExecWB(command, option, in, nullptr);
}

void TridentBrowser::Refresh(bool complete) {
  if (!ViewUsable() || !webBrowser_) return;
  view_->ClearPageCounters();
  ReapplyStoredSecurity();
  if (complete) {
    VARIANT level;
    VariantInit(&level);
    level.vt = VT_I4;
    level.lVal = 3;  // REFRESH_COMPLETELY
    webBrowser_->Refresh2(&level);
  } else {
    webBrowser_->Refresh();
  }
}

void TridentBrowser::Stop() {
  if (ViewUsable() && webBrowser_) webBrowser_->Stop();
}

void TridentBrowser::GoHome() {
  isBlank_ = false;
  if (ViewUsable() && webBrowser_) webBrowser_->GoHome();
}

void TridentBrowser::GoBack() {
  isBlank_ = false;
  if (ViewUsable() && webBrowser_) webBrowser_->GoBack();
}

void TridentBrowser::GoForward() {
  isBlank_ = false;
  if (ViewUsable() && webBrowser_) webBrowser_->GoForward();
}

// The control's own find dialog.
void TridentBrowser::ShowFind() { Exec(OLECMDID_FIND, OLECMDEXECOPT_DODEFAULT); }

void TridentBrowser::Undo() {
  isBlank_ = false;
  Exec(kUndoCommand, OLECMDEXECOPT_DODEFAULT);
}

// The control's command target is reached through ExecWB, which takes the same commands.
void TridentBrowser::Cut() {
  isBlank_ = false;
  Exec(OLECMDID_CUT, OLECMDEXECOPT_DONTPROMPTUSER);
}

void TridentBrowser::Paste() {
  isBlank_ = false;
  Exec(OLECMDID_PASTE, OLECMDEXECOPT_DONTPROMPTUSER);
}

void TridentBrowser::PostViewMessage() {
  if (!ViewUsable()) return;
  if (HWND window = view_->FrameWindow()) PostMessageW(window, kViewMessage, 0, 0);
}

HWND TridentBrowser::KillFocus() {
  const HWND focus = GetFocus();
  if (!frameWindow_ || !focus || !IsChild(frameWindow_, focus)) return nullptr;
  savedFocus_ = focus;
  return focus;
}

void TridentBrowser::SetFocus() {
  focusDone_ = false;
  if (!created_ || closing_ || !view_) return;
  // A request the page could not take at once gives way to the user: once the keyboard has
  // gone elsewhere meanwhile, the page leaves it there instead of taking it back.
  if (KeyboardMovedSinceRetry()) {
    focusDone_ = true;
    return;
  }
  // A page in a tab behind the active one leaves the keyboard where it is.
  if (!IsActiveTabPage(this)) {
    focusDone_ = true;
    return;
  }
  if (savedFocus_ && IsWindow(savedFocus_) && IsChild(frameWindow_, savedFocus_)) {
    view_->Focus(savedFocus_);
    focusDone_ = true;
    return;
  }
  savedFocus_ = nullptr;
  const HWND topLevel = GetAncestor(frameWindow_, GA_ROOT);
  if (IsIconic(topLevel) || GetForegroundWindow() != topLevel) {
    focusDone_ = true;
    return;
  }
  const HWND server = webBrowser_ ? tw::web::WebBrowserServerWindow(webBrowser_.Get()) : nullptr;
  if (!server || !Document()) {
    RetryFocusLater();
    return;
  }
  // The keyboard focus is a thing of the window's own thread: a page on a browser thread is
  // focused, and asked about its focus, there.
  bool inside = false;
  const HWND frame = frameWindow_;
  auto focus = [server, frame, &inside] {
    ::SetFocus(server);
    inside = FocusInside(frame);
  };
  if (GetWindowThreadProcessId(server, nullptr) == GetCurrentThreadId())
    focus();
  else
    view_->RunOnBrowserThread(focus);
  focusDone_ = !IsWindowEnabled(frameWindow_) || inside;
  if (!focusDone_) RetryFocusLater();
}

void TridentBrowser::RetryFocusLater() {
  if (!ViewUsable()) return;
  if (!focusRetryPending_) {
    focusRetryPending_ = true;
    focusBeforeRetry_ = GetFocus();
  }
  if (HWND window = view_->FrameWindow()) SetTimer(window, BrowserView::kFocusRetryTimer, BrowserView::kFocusRetryMs, nullptr);
}

bool TridentBrowser::KeyboardMovedSinceRetry() {
  if (!focusRetryPending_) return false;
  focusRetryPending_ = false;
  const HWND now = GetFocus();
  // The main window itself taking the keyboard is its activation, not a user's choice.
  return now && now != focusBeforeRetry_ && now != GetAncestor(frameWindow_, GA_ROOT) && !IsChild(frameWindow_, now);
}

HRESULT TridentBrowser::Focus() {
  SetFocus();
  return focusDone_ ? S_OK : E_FAIL;
}

std::u16string TridentBrowser::CurrentUri() {
  if (closing_ || !view_) return navigatingUri_;
  if (view_->Ended()) return {};
  BSTR location = nullptr;
  std::u16string address;
  if (webBrowser_ && SUCCEEDED(webBrowser_->get_LocationURL(&location))) address = TakeBstr(location);
  // A page that has not loaded yet shows its blank start: the address asked for is the answer.
  if (address.empty() || (address == u"about:blank" && !navigatingUri_.empty())) return navigatingUri_;
  return address;
}

void TridentBrowser::GetLocationUrl(WCHAR** address) {
  if (address) *address = CopyStringToYyxAlloc(CurrentUri());
}

void TridentBrowser::GetTitle(WCHAR** title) {
  if (!title) return;
  *title = nullptr;
  if (!ViewUsable()) {
    *title = CopyStringToYyxAlloc(u"");
    return;
  }
  std::u16string text = view_->Title();
  if (text.empty()) {
    const std::u16string address = CurrentUri();
    if (address == u"about:blank") {
      text = address;
    } else if (ComPtr<IHTMLDocument2> document = Document()) {
      BSTR value = nullptr;
      if (SUCCEEDED(document->get_title(&value))) text = TakeBstr(value);
    } else if (webBrowser_) {
      BSTR value = nullptr;
      if (SUCCEEDED(webBrowser_->get_LocationName(&value))) text = TakeBstr(value);
    }
  }
  *title = CopyStringToYyxAlloc(text);
}

int TridentBrowser::GetSelectedLinkCount() {
  std::vector<std::u16string> links;
  if (ViewUsable()) {
    view_->RunOnBrowserThread([&] {
      std::u16string url, page;
      if (ComPtr<IHTMLDocument2> document = Document()) {
        BSTR value = nullptr;
        if (SUCCEEDED(document->get_URL(&value))) url = TakeBstr(value);
        ComPtr<IHTMLElement> body, root;
        if (SUCCEEDED(document->get_body(body.Put())) && body && SUCCEEDED(body->get_parentElement(root.Put())) &&
            root && SUCCEEDED(root->get_outerHTML(&value)))
          page = TakeBstr(value);
      }
      links = SelectedLinksOf(view_->SelectionMarkup(), url, page);
    });
  }
  return selectedLinks_.Count(std::move(links));
}

// The caller's array holds the count slot 98 gave: the list read then is copied, even when the
// selection has grown since.
void TridentBrowser::GetSelectedLinks(WCHAR** links) { selectedLinks_.CopyInto(links); }

bool TridentBrowser::GetSelectedText(WCHAR** text) {
  if (!text) return false;
  *text = nullptr;
  std::u16string selected;
  if (ViewUsable()) view_->RunOnBrowserThread([&] { selected = view_->SelectionText(); });
  if (selected.empty()) return false;
  *text = CopyStringToYyxAlloc(selected);
  return true;
}

bool TridentBrowser::GetSelectedSource(WCHAR** markup) {
  if (!markup) return false;
  *markup = nullptr;
  std::u16string selected;
  if (ViewUsable() && Document()) view_->RunOnBrowserThread([&] { selected = view_->SelectionMarkup(); });
  if (selected.empty()) return false;
  *markup = CopyStringToYyxAlloc(selected);
  return true;
}

void TridentBrowser::SetTextSize(int size) {
  if (size < 0 || size >= 5) return;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = size;
  Exec(kTextSizeCommand, OLECMDEXECOPT_DONTPROMPTUSER, &value);
}

int TridentBrowser::GetTextSize() {
  int size = 2;
  if (!ViewUsable() || !webBrowser_) return size;
  view_->RunOnBrowserThread([&] {
    VARIANT out;
    VariantInit(&out);
    if (SUCCEEDED(webBrowser_->ExecWB(kTextSizeCommand, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &out)) &&
        out.vt == VT_I4)
      size = out.lVal;
    VariantClear(&out);
  });
  return size;
}

void TridentBrowser::GetEncoding(WCHAR** name) {
  if (!name) return;
  std::u16string charset;
  if (ComPtr<IHTMLDocument2> document = ViewUsable() ? Document() : ComPtr<IHTMLDocument2>()) {
    BSTR value = nullptr;
    if (SUCCEEDED(document->get_charset(&value))) charset = TakeBstr(value);
  }
  *name = CopyStringToYyxAlloc(charset.empty() ? u"auto" : charset);
}

// Opening the page's file in an editor and the control's source and options windows are not
// offered by the control here.
void TridentBrowser::ViewSource() {}
void TridentBrowser::ShowInternetOptions() {}

void TridentBrowser::ShowPrivacyReport() {
  if (ViewUsable()) view_->ShowPrivacyReport(CurrentUri());
}

bool TridentBrowser::SetUserStyleSheet(bool enable, const WCHAR*) {
  isBlank_ = false;
  if (enable) return false;
  Refresh(false);
  return true;
}
