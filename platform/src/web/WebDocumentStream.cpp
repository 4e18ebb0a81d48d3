// The document kept in a stream: its page written out as markup, and a page read from markup
// shown in its place.
#include <string>

#include "web/WebBrowserControl.h"
#include "web/WebDocument.h"
#include "web/WebMarkup.h"
#include "web/WebWindowless.h"

namespace tw::web {

HRESULT WebDocument::Save(IStream* stream, BOOL) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Save(stream, FALSE));
  if (!stream) return E_POINTER;
  litehtml::element::ptr root = page_.document ? page_.document->root() : nullptr;
  // The tree keeps no document type: the one of the page's mode, so that a load of the text
  // shows the page as it is shown now.
  std::string markup = page_.standardsMode ? "<!DOCTYPE html>\r\n" : "";
  if (root) markup += OuterHtml(root);
  ULONG written = 0;
  return stream->Write(markup.data(), ULONG(markup.size()), &written);
}

HRESULT WebDocument::Load(IStream* stream) {
  TW_WEB_ON_OWNER_THREAD(ownerThread_, Load(stream));
  if (!stream) return E_POINTER;
  std::string bytes;
  char buffer[16384];
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(buffer, sizeof buffer, &read);
    if (FAILED(hr)) return hr;
    if (read == 0) break;
    bytes.append(buffer, read);
    if (bytes.size() > kWindowlessMaxPageBytes) return E_OUTOFMEMORY;
  }
  const std::string html = PageTextAsUtf8(bytes, "text/html");
  if (control_) return control_->ShowMarkup(html);
  SetPage(WindowlessPage(page_.url.empty() ? "about:blank" : page_.url, "text/html", html));
  SetReadyState(READYSTATE_COMPLETE);
  return S_OK;
}

HRESULT WebDocument::GetSizeMax(ULARGE_INTEGER* size) {
  if (size) size->QuadPart = 0;
  return E_NOTIMPL;
}

HRESULT WebDocument::InitNew() { return S_OK; }

}  // namespace tw::web
