// Pages as the web area builds them: the input's bytes up to the first NUL are the page's HTML,
// the rest the style sheet every <link> and @import of the page gets. The page is parsed, laid
// out at two widths, painted into a DIB with its images given, and walked element by element:
// the attributes, the placement, the element under a point, and the text and markup the
// elements' wrappers answer.
//
// Every frame of the page gets the input's sheet as its HTML. The document container, the frame
// element and the markup the wrappers answer are the area's own, behind the platform library's
// hidden symbols: their sources are compiled into this program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/gdi.h"
#include "platform/testing/DibCanvas.h"
#include "web/WebDocumentContainer.cpp"  // NOLINT: see above
#include "web/WebFormControl.cpp"        // NOLINT: see above
#include "web/WebFrameElement.cpp"       // NOLINT: see above
#include "web/WebMarkup.cpp"             // NOLINT: see above
#include "web/WebMasterStyleSheet.cpp"   // NOLINT: see above
#include "web/WebRawTextElement.cpp"     // NOLINT: see above

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kMostElements = 20000;

// Every element once, parents before children; placements of laid-out elements lie within the
// page's extent or its overflow, which litehtml reports through the element under a point.
void Walk(const litehtml::element::ptr& root, int* visited) {
  if (!root || ++*visited > kMostElements) return;
  root->get_attr("id");
  root->get_attr("href");
  litehtml::position placement = root->get_placement();
  if (placement.width > 0 && placement.height > 0) {
    root->get_element_by_point(placement.x + 1, placement.y + 1, placement.x + 1, placement.y + 1);
  }
  // What an element's wrapper answers for innerText and outerHTML; the markup of an element
  // holds its children's.
  tw::web::InnerText(root);
  std::string outer = tw::web::OuterHtml(root);
  fuzz::Check(outer.find(tw::web::InnerHtml(root)) != std::string::npos, "the markup leaves out the children's");
  for (std::size_t i = 0; i < root->get_children_count(); ++i) Walk(root->get_child(static_cast<int>(i)), visited);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::size_t split = bytes.find('\0');
  std::string html = bytes.substr(0, split);
  std::string sheet = split == std::string::npos ? std::string() : bytes.substr(split + 1);
  tw::web::WebDocumentContainer::Callbacks callbacks;
  callbacks.fetchText = [&sheet](const std::string&) -> std::optional<std::string> { return sheet; };
  tw::web::WebDocumentContainer container("http://fuzz.test/dir/page.html", std::move(callbacks));
  container.SetViewport(kWidth, kHeight);
  container.SetContext(&tw::web::PageContext());
  litehtml::document::ptr document =
      litehtml::document::createFromUTF8(html.c_str(), &container, &tw::web::PageContext());
  fuzz::Check(document != nullptr, "no document for a page");
  document->render(kWidth / 2);
  document->render(kWidth);
  // Each image the page asked for arrives as a small picture, and the page is laid out again.
  for (const std::string& url : container.TakeWantedImages()) {
    tw::gdi::DecodedImage picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels.assign(6, 0x80FF0000u);
    fuzz::Check(container.ImageArrived(url, std::move(picture)), "an image the page asked for was refused");
  }
  document->render(kWidth);
  fuzz::Check(!container.ImagesPending(), "an image is still pending after all arrived");

  tw::testing::DibCanvas canvas(kWidth, kHeight);
  HDC dc = canvas.dc;
  int saved = SaveDC(dc);
  litehtml::position clip(0, 0, kWidth, kHeight);
  container.SetPaintDc(dc);
  document->draw(reinterpret_cast<litehtml::uint_ptr>(dc), 0, 0, &clip);
  container.SetPaintDc(nullptr);
  // The page's clips come in pairs: whatever it did, the DC is as it was before the paint.
  fuzz::Check(RestoreDC(dc, saved) != FALSE, "the page's clips unbalanced the DC's saved states");
  int visited = 0;
  Walk(document->root(), &visited);
  return 0;
}
