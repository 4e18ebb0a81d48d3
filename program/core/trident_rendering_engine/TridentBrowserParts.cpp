// The page's companion parts that go through its view: the search-word marks
// (YIBrowserHighlight), made and removed on the control's thread with the view's marks-shown
// flag; work run on the control's or the UI thread (YIBrowserThreadExecutor); and its script
// (YIBrowserScript). And the cookie switches of the Internet zone (YIBrowserCookies), which do
// not go through the view, nor does its privacy level (YIBrowserPrivacy), the Internet zone's
// privacy template. And its scrolling (YIBrowserScroll), requests to the page's document window.
// And its picture (YIBrowserCapture), drawn on the control's thread. And its description
// (YIBrowserDescription) and caret browsing (YIBrowserCaret), asked of its document. UI thread.
#include "TridentBrowser.h"
#include "CompatDocumentMode.h"
#include "TridentDocumentOps.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"
#include "platform/web_host.h"
#include "platform/web_window.h"
#include "platform/net/privacy.h"
#include "platform/net/zones.h"

namespace {

// The privacy levels' templates: no cookies, high, medium-high, medium, medium-low, low, advanced.
constexpr DWORD kPrivacyTemplates[] = {PRIVACY_TEMPLATE_NO_COOKIES, PRIVACY_TEMPLATE_HIGH,
                                       PRIVACY_TEMPLATE_MEDIUM_HIGH, PRIVACY_TEMPLATE_MEDIUM,
                                       PRIVACY_TEMPLATE_MEDIUM_LOW,  PRIVACY_TEMPLATE_LOW,
                                       PRIVACY_TEMPLATE_ADVANCED};
constexpr int kCustomPrivacyLevel = 6;

}  // namespace

bool TridentBrowser::IsHighlighted() { return view_ && view_->HighlightShown(); }

bool TridentBrowser::HighlightBool(const WCHAR* keywords) {
  bool done = false;
  return SUCCEEDED(Highlight(keywords, &done)) && done;
}

HRESULT TridentBrowser::Highlight(const WCHAR* keywords, bool* done) {
  if (done) *done = false;
  if (!ViewUsable()) return S_OK;
  isBlank_ = false;
  bool answer = false;
  view_->RunOnBrowserThread([&] { view_->HighlightText(keywords, &answer); });
  if (done) *done = answer;
  return S_OK;
}

HRESULT TridentBrowser::ClearHighlight() {
  isBlank_ = false;
  if (!view_ || view_->Ended()) return S_OK;
  HRESULT result = S_OK;
  view_->RunOnBrowserThread([&] { result = view_->ClearHighlight(); });
  return result;
}

bool TridentBrowser::ExecuteInBrowserThread(YyxBrowserCallback function, void* context) {
  if (!function || !ViewUsable()) return false;
  return view_->RunOnBrowserThread([&] { function(context); });
}

bool TridentBrowser::ExecuteInMainThread(YyxBrowserCallback function, void* context) {
  if (!function || !ViewUsable()) return false;
  return view_->RunOnMainThread([&] { function(context); });
}

void TridentBrowser::SetViewValue(int value) {
  if (ViewUsable()) view_->SetViewValue(value);
}

bool TridentBrowser::ExecScript(const WCHAR* script) {
  if (!webBrowser_ || !script) return false;
  RunScript(script);
  return true;
}

bool TridentBrowser::SetCookiesAllowed(bool allow) {
  isBlank_ = false;
  SetInternetZonePolicy(URLACTION_COOKIES, allow ? URLPOLICY_ALLOW : URLPOLICY_DISALLOW);
  return true;
}

bool TridentBrowser::AreCookiesAllowed() { return GetInternetZonePolicy(URLACTION_COOKIES) != URLPOLICY_DISALLOW; }

bool TridentBrowser::SetSessionCookiesAllowed(bool allow) {
  isBlank_ = false;
  SetInternetZonePolicy(URLACTION_COOKIES_SESSION, allow ? URLPOLICY_ALLOW : URLPOLICY_DISALLOW);
  return true;
}

bool TridentBrowser::AreSessionCookiesAllowed() {
  return GetInternetZonePolicy(URLACTION_COOKIES_SESSION) != URLPOLICY_DISALLOW;
}

bool TridentBrowser::SetPrivacyLevel(int level) {
  // A level past the table names no template; the zone keeps its own.
  if (level < 0 || level > kCustomPrivacyLevel) return false;
  isBlank_ = false;
  for (DWORD type : {DWORD(PRIVACY_TYPE_FIRST_PARTY), DWORD(PRIVACY_TYPE_THIRD_PARTY)})
    PrivacySetZonePreferenceW(URLZONE_INTERNET, type, kPrivacyTemplates[level], nullptr);
  return true;
}

int TridentBrowser::GetPrivacyLevel() {
  const DWORD current = DWORD(GetInternetPrivacyLevel());
  for (int level = 0; level < kCustomPrivacyLevel; ++level)
    if (kPrivacyTemplates[level] == current) return level;
  return kCustomPrivacyLevel;
}

bool TridentBrowser::ScrollDocument(UINT message, WORD request, int times) {
  if (closing_ || !view_ || view_->Ended()) return false;
  HWND document = view_->DocumentWindow();
  if (!document) return false;
  for (int i = 0; i < times; ++i) {
    // Sideways steps go one at a time, so that the page moves as a held arrow would move it.
    if (i > 0) Sleep(10);
    SendMessageW(document, message, MAKEWPARAM(request, 0), 0);
  }
  return true;
}

bool TridentBrowser::PageUp() { return ScrollDocument(WM_VSCROLL, SB_PAGEUP, 1); }
bool TridentBrowser::PageDown() { return ScrollDocument(WM_VSCROLL, SB_PAGEDOWN, 1); }
bool TridentBrowser::ScrollTop() { return ScrollDocument(WM_VSCROLL, SB_TOP, 1); }
bool TridentBrowser::ScrollBottom() { return ScrollDocument(WM_VSCROLL, SB_BOTTOM, 1); }
bool TridentBrowser::ScrollLeft() { return ScrollDocument(WM_HSCROLL, SB_LINELEFT, 10); }
bool TridentBrowser::ScrollRight() { return ScrollDocument(WM_HSCROLL, SB_LINERIGHT, 10); }
// The document window's own scrolling.
bool TridentBrowser::ScrollBy(int dx, int dy) {
  ComPtr<IHTMLDocument2> document = ViewUsable() ? Document() : ComPtr<IHTMLDocument2>();
  ComPtr<IHTMLWindow2> window;
  if (!document || FAILED(document->get_parentWindow(window.Put())) || !window) return false;
  return SUCCEEDED(window->scrollBy(dx, dy));
}

bool TridentBrowser::ScrollTo(int x, int y) {
  ComPtr<IHTMLDocument2> document = ViewUsable() ? Document() : ComPtr<IHTMLDocument2>();
  ComPtr<IHTMLWindow2> window;
  if (!document || FAILED(document->get_parentWindow(window.Put())) || !window) return false;
  return SUCCEEDED(window->scrollTo(x, y));
}

namespace {

std::u16string AttributeOf(IHTMLElement* element, const char16_t* name) {
  BSTR key = SysAllocString(reinterpret_cast<LPCOLESTR>(name));
  VARIANT value;
  VariantInit(&value);
  std::u16string text;
  if (SUCCEEDED(element->getAttribute(key, 0, &value)) && value.vt == VT_BSTR && value.bstrVal)
    text = reinterpret_cast<const char16_t*>(value.bstrVal);
  VariantClear(&value);
  SysFreeString(key);
  return text;
}

// The document's command target's state of caret browsing; nullopt when it cannot be asked.
std::optional<bool> CaretState(IHTMLDocument2* document) {
  ComPtr<IOleCommandTarget> commands;
  if (!document || FAILED(document->QueryInterface(__uuidof(IOleCommandTarget), commands.PutVoid())) || !commands)
    return std::nullopt;
  OLECMD command{IDM_CARETBROWSINGMODE, 0};
  if (FAILED(commands->QueryStatus(&CGID_MSHTML, 1, &command, nullptr))) return std::nullopt;
  return (command.cmdf & OLECMDF_LATCHED) != 0;
}

}  // namespace

bool TridentBrowser::GetPageDescription(WCHAR** text) {
  if (text) *text = nullptr;
  ComPtr<IHTMLDocument2> document = Document();
  ComPtr<IHTMLElementCollection> all;
  if (!text || !document || FAILED(document->get_all(all.Put())) || !all) return false;
  VARIANT tag;
  VariantInit(&tag);
  tag.vt = VT_BSTR;
  tag.bstrVal = SysAllocString(reinterpret_cast<LPCOLESTR>(u"META"));
  ComPtr<IDispatch> picked;
  const HRESULT hr = all->tags(tag, picked.Put());
  VariantClear(&tag);
  ComPtr<IHTMLElementCollection> metas = picked.As<IHTMLElementCollection>();
  LONG count = 0;
  if (FAILED(hr) || !metas || FAILED(metas->get_length(&count))) return false;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IDispatch> item = CollectionItem(metas.Get(), i);
    ComPtr<IHTMLElement> meta = item ? item.As<IHTMLElement>() : ComPtr<IHTMLElement>();
    if (!meta || tw::WideCompareNoCase(AttributeOf(meta.Get(), u"name"), u"description") != 0) continue;
    *text = CopyStringToYyxAlloc(AttributeOf(meta.Get(), u"content"));
    return true;
  }
  return false;
}

HRESULT TridentBrowser::SetCaretBrowsing(bool on) {
  if (!InstalledIe().AtLeast(8, 0)) return E_NOTIMPL;
  ComPtr<IHTMLDocument2> document = Document();
  const std::optional<bool> state = CaretState(document.Get());
  if (!state) return E_FAIL;
  if (*state == on) return S_OK;
  ComPtr<IOleCommandTarget> commands;
  document->QueryInterface(__uuidof(IOleCommandTarget), commands.PutVoid());
  return commands->Exec(&CGID_MSHTML, IDM_CARETBROWSINGMODE, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr);
}

bool TridentBrowser::IsCaretBrowsing() {
  if (!InstalledIe().AtLeast(8, 0)) return false;
  ComPtr<IHTMLDocument2> document = Document();
  return CaretState(document.Get()).value_or(false);
}

bool TridentBrowser::DrawTo(HDC dc, const RECT* bounds, int) {
  if (!dc || !bounds || !ViewUsable()) return false;
  bool drawn = false;
  view_->RunOnBrowserThread([&] {
    ComPtr<IWebBrowser2> control = ComPtr<IWebBrowser2>::Adopt(view_->ControlForThisThread());
    VARIANT_BOOL busy = VARIANT_FALSE;
    if (!control || view_->Ended() || FAILED(control->get_Busy(&busy)) || busy != VARIANT_FALSE) return;
    // Only an HTML document has a picture to give.
    IDispatch* document = nullptr;
    if (FAILED(control->get_Document(&document)) || !document) return;
    void* html = nullptr;
    const bool isHtml = SUCCEEDED(document->QueryInterface(IID_IHTMLDocument2, &html)) && html;
    if (html) static_cast<IUnknown*>(html)->Release();
    document->Release();
    drawn = isHtml && tw::web::DrawWebBrowser(control.Get(), dc, *bounds) == S_OK;
  });
  return drawn;
}
