// The Chromium page's answers as the page views read them: the document snapshot (compatMode,
// URL, body, documentElement), element snapshots with nested parents and bounding rectangles,
// and collection arrays, all written by the page. Whatever a page answers, the views give
// elements or none, sizes within int, and never fail.
// Input: one byte choosing which answer the page gives to which script (bit 0: the document
// snapshot, bit 1: the element scripts, bit 2: the collection scripts; a script not chosen is
// answered with nothing), then the answer as UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/ScriptManager.h"
#include "page/WrapBrowserWebkit.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

namespace {

class FuzzPage final : public tw::ComObject<FuzzPage, IWebkitScriptManager> {
 public:
  FuzzPage(std::u16string answer, unsigned choice) : answer_(std::move(answer)), choice_(choice) {}
  STDMETHODIMP_(bool) ExecuteScriptNoMessages(const std::u16string& code, std::u16string& result) override {
    return ExecuteScript(code, result);
  }
  STDMETHODIMP_(bool) ExecuteScript(const std::u16string& code, std::u16string& result) override {
    const bool document = code.find(u"document.documentElement") != std::u16string::npos;
    const bool collection = code.find(u"var col = ") != std::u16string::npos;
    const unsigned bit = document ? 1u : collection ? 4u : 2u;
    result = choice_ & bit ? answer_ : std::u16string();
    return !result.empty();
  }
  STDMETHODIMP_(void) PostScript(const std::u16string&) override {}
  STDMETHODIMP_(std::u16string) ExecuteScriptText(const std::u16string&) override { return {}; }
  STDMETHODIMP_(double) ExecuteScriptFloat(const std::u16string&) override { return 0; }

 private:
  const std::u16string answer_;
  const unsigned choice_;
};

long long Read(IWrapBrowserElement* element, int depth = 0) {
  if (!element || depth > 600) return 0;
  long long sum = element->GetScrollTop() + element->GetScrollLeft() + element->GetScrollWidth() +
                  element->GetScrollHeight() + element->GetClientTop() + element->GetClientLeft() +
                  element->GetClientWidth() + element->GetClientHeight();
  sum += element->GetTagName().size() + element->GetClassName().size() + element->GetId().size() +
         element->GetInnerHTML().size() + element->GetOuterHTML().size();
  const RECT rect = element->GetBoundingClientRect();
  sum += rect.left + rect.top + rect.right + rect.bottom;
  element->SetScrollTop(element->GetScrollTop());
  element->SetClassName(element->GetClassName());
  return sum + Read(element->GetParentElement().Get(), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::u16string answer = tw::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  auto page = FuzzPage::Make(answer, data[0]);
  IWebkitScriptManager* scripts = page.Get();
  for (int zoom : {100, 150}) {
    ComPtr<IWrapBrowser> browser =
        CreateWebkitBrowserWith(TWebkitBrowserSource{[scripts] { return ComPtr<IWebkitScriptManager>(scripts); },
                                                     [zoom] { return zoom; }});
    const TWrapBrowserElementCacheOption all = coIncludeParent | coIncludeInnerHTML | coIncludeOuterHTML | coIncludeBoundingClientRect;
    ComPtr<IWrapBrowserDocument> document = browser->GetDocument(all);
    volatile long long sink = document->GetCompatMode().size() + document->GetURL().size();
    sink = sink + Read(document->GetViewportElement().Get()) + Read(document->GetScrollingElement().Get());
    ComPtr<IWrapBrowserElement> element = document->ElementFromPoint(1, 2, all);
    sink = sink + Read(element.Get());
    if (element) element->Refresh();
    sink = sink + Read(element.Get());
    ComPtr<IWrapBrowserElementCollection> found = document->ElementsFromPoints({{1, 2}, {3, 4}}, all);
    for (int i = 0; i < found->GetCount(); ++i) sink = sink + Read(found->GetItem(i).Get());
    document->ClearCache();
    (void)sink;
  }
  return 0;
}
