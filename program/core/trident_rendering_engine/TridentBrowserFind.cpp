// The page's find (YIBrowserFind): the text searched for in the page's document with the web
// area's find, going on from the last hit, and wrapped once to the top when a forward search
// reaches the end (with a beep and the "FindRestart" text in the status bar). UI thread.
#include "TridentBrowser.h"
#include "base/LegacyEventSinks.h"
#include "base/LegacyHelpers.h"
#include "ombrixlib/YIEventSinks.h"
#include "platform/user.h"

namespace {

// The characters a find text is trimmed of at both ends: what a user's copy of a word brings.
std::u16string TrimmedFindText(const std::u16string& text) {
  auto trimmed = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'"' || c == u'\n' || c == u'\u3000'; };
  std::size_t first = 0, last = text.size();
  while (first < last && trimmed(text[first])) ++first;
  while (last > first && trimmed(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::u16string FindRestartText() {
  auto texts = ClientModule<YIClient11>();
  if (!texts) return {};
  FrameworkStringBuffer text;
  texts->LoadString(u"IEBrowser.ini", u"FindRestart", text.Put());
  return text.Text();
}

}  // namespace

bool TridentBrowser::FindFirstBool(const WCHAR* text) {
  bool found = false;
  return SUCCEEDED(FindFirst(text, &found)) && found;
}

bool TridentBrowser::FindNextBool(const WCHAR* text) {
  bool found = false;
  return SUCCEEDED(FindNext(text, &found)) && found;
}

bool TridentBrowser::FindPreviousBool(const WCHAR* text) {
  bool found = false;
  return SUCCEEDED(FindPrevious(text, &found)) && found;
}

HRESULT TridentBrowser::FindFirst(const WCHAR* text, bool* found) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  isBlank_ = false;
  findBookmark_.clear();
  const std::u16string searched = text ? text : u"";
  const HRESULT hr = SearchPage(searched, true, found);
  findText_ = searched;
  SetCursor(previous);
  return hr;
}

HRESULT TridentBrowser::FindNext(const WCHAR* text, bool* found) {
  if (text && *text && findText_.empty()) findText_ = text;
  return SearchPage(findText_, true, found);
}

HRESULT TridentBrowser::FindPrevious(const WCHAR* text, bool* found) {
  if (text && *text) findText_ = text;
  return SearchPage(findText_, false, found);
}

HRESULT TridentBrowser::SearchPage(const std::u16string& text, bool forward, bool* found) {
  bool hit = false;
  HRESULT hr = S_OK;
  const std::u16string searched = TrimmedFindText(text);
  if (webBrowser_ && !closing_ && !searched.empty()) {
    hr = tw::web::FindWebBrowserText(webBrowser_.Get(), searched, forward, &findBookmark_);
    hit = hr == S_OK;
    if (!hit && SUCCEEDED(hr)) {
      findBookmark_.clear();
      // A forward search past the last hit starts again at the top, once.
      if (forward) {
        hr = tw::web::FindWebBrowserText(webBrowser_.Get(), searched, true, &findBookmark_);
        hit = hr == S_OK;
        if (hit) {
          MessageBeep(MB_OK);
          const std::u16string restart = FindRestartText();
          ForEachLegacySink<YIBrowseEventSink>([&](YIBrowseEventSink* sink) {
            sink->OnBrowseMessage(this, restart.c_str());
            return false;
          });
        }
      }
    }
  }
  if (found) *found = SUCCEEDED(hr) && hit;
  return FAILED(hr) ? E_FAIL : S_OK;
}
