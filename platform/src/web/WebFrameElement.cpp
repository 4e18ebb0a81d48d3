/*
 * Shows a nested document inside a box of the page: the box is laid out and drawn as an ordinary
 * element, and the inner document follows its size and is painted clipped to it. Without a
 * document or container the box stays empty.
 */
#include "web/WebFrameElement.h"

#include <algorithm>

namespace tw::web {

WebFrameElement::WebFrameElement(const std::shared_ptr<litehtml::document>& page, std::string url,
                                 std::shared_ptr<WebDocumentContainer> container, litehtml::document::ptr document)
    : litehtml::html_tag(page), url_(std::move(url)), container_(std::move(container)), document_(std::move(document)) {}

void WebFrameElement::parse_attributes() {
  // The box's size may come as attributes, as an image's does.
  for (const char* name : {"width", "height"}) {
    const char* value = get_attr(name);
    if (value && *value) m_style.add_property(name, value, nullptr, false, this);
  }
  litehtml::html_tag::parse_attributes();
}

int WebFrameElement::render(int x, int y, int max_width, bool second_pass) {
  int width = litehtml::html_tag::render(x, y, max_width, second_pass);
  if (document_ && container_) {
    // The viewport is set before media_changed, so media queries see the new size, and layout
    // follows. Sizes are held to at least 1 pixel.
    container_->SetViewport(std::max(m_pos.width, 1), std::max(m_pos.height, 1));
    document_->media_changed();
    document_->render(std::max(m_pos.width, 1));
  }
  return width;
}

void WebFrameElement::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
  litehtml::html_tag::draw(hdc, x, y, clip);
  if (!document_ || !container_) return;
  litehtml::position box = m_pos;
  box.x += x;
  box.y += y;
  if (clip && !box.does_intersect(clip)) return;
  HDC dc = reinterpret_cast<HDC>(hdc);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, box.x, box.y, box.right(), box.bottom());
  litehtml::position inner = box;
  // The container holds the DC just for this draw and lets go of it before the DC is restored.
  container_->SetPaintDc(dc);
  document_->draw(hdc, box.x, box.y, &inner);
  container_->SetPaintDc(nullptr);
  RestoreDC(dc, saved);
}

}  // namespace tw::web
