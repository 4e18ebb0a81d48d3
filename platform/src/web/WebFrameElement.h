// An IFRAME or FRAME of a page: a replaced element whose box shows a document of its own, built
// with the page (its address fetched on the loader's thread) and laid out to the box's width
// whenever the page is.
#pragma once

#include <litehtml/litehtml.h>
// html_tag.h needs what litehtml.h declares before it.
#include <litehtml/html_tag.h>

#include <memory>
#include <string>

#include "web/WebDocumentContainer.h"

namespace tw::web {

class WebFrameElement final : public litehtml::html_tag {
 public:
  WebFrameElement(const std::shared_ptr<litehtml::document>& page, std::string url,
                  std::shared_ptr<WebDocumentContainer> container, litehtml::document::ptr document);

  const std::string& url() const { return url_; }
  const litehtml::document::ptr& document() const { return document_; }
  const std::shared_ptr<WebDocumentContainer>& container() const { return container_; }

  bool is_replaced() const override { return true; }
  void parse_attributes() override;
  int render(int x, int y, int max_width, bool second_pass = false) override;
  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;

 private:
  std::string url_;
  std::shared_ptr<WebDocumentContainer> container_;
  litehtml::document::ptr document_;
};

}  // namespace tw::web
