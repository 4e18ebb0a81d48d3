// The style every page starts from: which elements are blocks, the spacing of headings,
// paragraphs and lists, links and form text, and what is never shown.
#include "web/WebDocumentContainer.h"

namespace tw::web {

// The text is a literal with static storage: the pointer stays valid for the whole run and is
// never freed.
const char* MasterStyleSheet() {
  // Margins in em count from the element's own font size, not its parent's: in a 16px body an h1
  // is 32px high and its 0.67em margin about 21px. Between selectors of equal weight the later
  // rule wins, so the order of rules matters; a list within a list loses its margins because the
  // two-part selector outweighs the single one. Only an A element with an href gets the look of a
  // link.
  return R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, section, article, aside, main, figure,
figcaption, details, summary, legend { display: block; }
head, script, style, title, meta, link, base, noscript, template, param { display: none; }
body { margin: 8px; color: #000000; }
li { display: list-item; }
ul, ol, menu, dir { margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
p, blockquote, dl, pre, figure { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
center { text-align: center; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
hr { border-style: inset; border-width: 1px; margin: 0.5em auto; color: #808080; }
img { display: inline-block; }
iframe { display: inline-block; width: 300px; height: 150px; border: 2px inset #808080; }
frame { display: block; }
table { display: table; border-spacing: 2px; border-collapse: separate; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
input, select, textarea, button { display: inline-block; }
option, optgroup { display: none; }
input, select, textarea { color: black; }
button { color: black; background: #efefef; border: 1px solid #8f8f8f; padding: 1px 6px; }
br { display: block; }
)css";
}

// One context serves all callers. The sheet is parsed on the first call, and the initialisation of
// a function's static runs once even when several threads arrive together.
litehtml::context& PageContext() {
  // Held by a pointer that is never deleted, so no destructor runs at program exit and a document
  // still alive then keeps its context.
  static litehtml::context* context = [] {
    auto* made = new litehtml::context();
    // Loaded before the context is handed out, so that no page can be built without these rules.
    made->load_master_stylesheet(MasterStyleSheet());
    return made;
  }();
  return *context;
}

}  // namespace tw::web
