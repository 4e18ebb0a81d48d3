// The page's search-word marks (YIBrowserHighlight): made and removed by the view on the
// control's thread; the marks-shown flag is the view's. UI thread.
#include "TridentBrowser.h"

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
