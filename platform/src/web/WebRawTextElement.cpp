/*
 * Picks the element class for a tag name without regard to case: style and script get the
 * text-keeping forms of litehtml's classes, and a null name gives null.
 */
#include "web/WebRawTextElement.h"

#include <strings.h>

namespace tw::web {

std::shared_ptr<litehtml::element> MakeRawTextElement(const char* tag,
                                                      const std::shared_ptr<litehtml::document>& document) {
  if (!tag) return nullptr;
  if (strcasecmp(tag, "style") == 0) return std::make_shared<KeptRawText<litehtml::el_style>>(document);
  if (strcasecmp(tag, "script") == 0) return std::make_shared<KeptRawText<litehtml::el_script>>(document);
  return nullptr;
}

}  // namespace tw::web
