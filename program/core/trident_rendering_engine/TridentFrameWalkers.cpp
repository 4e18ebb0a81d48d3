#include "TridentFrameWalkers.h"

#include <functional>

#include "TridentDocumentOps.h"
#include "core_library/RefHolder.h"

namespace {

ComPtr<IHTMLDocument2> TopDocument(IWebBrowser2* browser) {
  ComPtr<IDispatch> dispatch;
  ComPtr<IHTMLDocument2> document;
  if (!browser || FAILED(browser->get_Document(dispatch.Put())) || !dispatch ||
      FAILED(dispatch->QueryInterface(IID_IHTMLDocument2, document.PutVoid())))
    return nullptr;
  return document;
}

// The platform's documents hand out no frames collection yet (get_frames answers E_NOTIMPL), so
// a walk reaches the top document only; a frame's document joins the walk once they do.
void WalkFrames(IWebBrowser2* browser, const std::function<void(IHTMLDocument2*)>& step) {
  ComPtr<IHTMLDocument2> document = TopDocument(browser);
  if (document) step(document.Get());
}

}  // namespace

HighlightJob HighlightInFrames(IWebBrowser2* browser, HighlightJob job) {
  WalkFrames(browser, [&job](IHTMLDocument2* document) {
    if (job.cancelled && *job.cancelled) return;
    if (job.remove) {
      if (FAILED(RemoveHighlights(document)) && job.searchFailed) *job.searchFailed = 1;
      return;
    }
    HighlightWords(document, HighlightRequest{job.text, job.marksMade, job.cancelled, job.searchFailed, 0});
  });
  return job;
}

HRESULT RemoveHighlightsInFrames(IWebBrowser2* browser) {
  HRESULT result = S_OK;
  WalkFrames(browser, [&result](IHTMLDocument2* document) {
    if (FAILED(RemoveHighlights(document))) result = E_FAIL;
  });
  return result;
}
