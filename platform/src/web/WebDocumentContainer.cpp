/*
 * Answers litehtml's callbacks for one page with GDI: it makes and measures fonts, paints text,
 * boxes, borders and pictures, and resolves every address against the page's base. Style sheets
 * and frame pages are fetched through callbacks_ while the page is being built, but pictures are
 * only noted as wanted and handed in later through ImageArrived. A frame gets a container of its
 * own that shares the picture store of the outermost page through root_, so pending pictures are
 * counted for the whole tree. Clipping works only while paintDc_ is set, and its saves and
 * restores must pair up.
 */
#include "web/WebDocumentContainer.h"
#include "web/WebFormControl.h"
#include "web/WebRawTextElement.h"

#include <litehtml/url.h>

#include <algorithm>
#include <strings.h>

#include <cstring>

#include "platform/utf16.h"
#include "web/WebFrameElement.h"

namespace tw::web {

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  // An empty reference means the base itself, so callers for whom an empty address means "nothing"
  // have to test for it first, as load_image does.
  if (reference.empty()) return base;
  if (base.empty()) return reference;
  litehtml::url resolved = litehtml::resolve(litehtml::url(base), litehtml::url(reference));
  std::string text = resolved.string();
  // If resolving leaves nothing, the reference is handed back as written.
  return text.empty() ? reference : text;
}

namespace {

// The first family of a CSS font list, without its quotes.
std::u16string FirstFamily(const char* faceName) {
  // For a list of "Segoe UI", Arial the cut at the comma leaves "Segoe UI" in its quotes, and
  // trimming from both ends drops the quotes but keeps the inner space. With nothing but blanks or
  // quotes, or no list at all, begin is not before end and the name falls back to sans-serif.
  std::string list = faceName ? faceName : "";
  std::string first = list.substr(0, list.find(','));
  auto notSpace = [](char c) { return c != ' ' && c != '"' && c != '\''; };
  auto begin = std::find_if(first.begin(), first.end(), notSpace);
  auto end = std::find_if(first.rbegin(), first.rend(), notSpace).base();
  std::string name = begin < end ? std::string(begin, end) : std::string("sans-serif");
  return Utf8ToUtf16(name);
}

// A COLORREF has no alpha, so it is lost here; FillBox looks at it before converting.
COLORREF ToColorRef(litehtml::web_color color) { return RGB(color.red, color.green, color.blue); }

}  // namespace

// baseUrl_ copies the member, because the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so documentUrl_ has to stay declared before
// baseUrl_.
WebDocumentContainer::WebDocumentContainer(std::string documentUrl, Callbacks callbacks)
    : documentUrl_(std::move(documentUrl)), baseUrl_(documentUrl_), callbacks_(std::move(callbacks)),
      measure_(CreateCompatibleDC(nullptr)) {}

WebDocumentContainer::~WebDocumentContainer() {
  // Bitmaps lie in the store of the root container, so a frame's container finds none of its own
  // to delete here.
  for (auto& [url, picture] : pictures_) {
    if (picture.bitmap) DeleteObject(picture.bitmap);
  }
  if (measure_) DeleteDC(measure_);
}

litehtml::uint_ptr WebDocumentContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                                     litehtml::font_style italic, unsigned int decoration,
                                                     litehtml::font_metrics* fm) {
  LOGFONTW font{};
  // A negative height asks GDI for the character height, without internal leading, which is what a
  // CSS font size means. Zero would select a default size, hence the minimum of 1.
  font.lfHeight = -std::max(size, 1);
  font.lfWeight = weight;
  font.lfItalic = italic == litehtml::fontStyleItalic ? 1 : 0;
  font.lfUnderline = (decoration & litehtml::font_decoration_underline) ? 1 : 0;
  font.lfStrikeOut = (decoration & litehtml::font_decoration_linethrough) ? 1 : 0;
  font.lfCharSet = DEFAULT_CHARSET;
  std::u16string family = FirstFamily(faceName);
  // The name is cut to leave room for the terminator, which the zeroed LOGFONTW already supplies.
  family.resize(std::min<std::size_t>(family.size(), LF_FACESIZE - 1));
  std::copy(family.begin(), family.end(), font.lfFaceName);
  HFONT handle = CreateFontIndirectW(&font);
  if (fm && handle) {
    // The metrics come from the font actually chosen, which may be a substitute for the family
    // asked for. The x-height is estimated as half the ascent, so an ascent of 15 gives 7.
    HGDIOBJ old = SelectObject(measure_, handle);
    TEXTMETRICW metrics{};
    GetTextMetricsW(measure_, &metrics);
    SelectObject(measure_, old);
    fm->ascent = metrics.tmAscent;
    fm->descent = metrics.tmDescent;
    fm->height = metrics.tmHeight;
    fm->x_height = metrics.tmAscent / 2;
    // Spaces need painting only when a line runs under or through them; otherwise the decoration
    // would break between words.
    fm->draw_spaces = font.lfUnderline || font.lfStrikeOut;
  }
  return reinterpret_cast<litehtml::uint_ptr>(handle);
}

void WebDocumentContainer::delete_font(litehtml::uint_ptr font) {
  // The handle is the one create_font returned, which is zero when GDI could not make the font.
  if (font) DeleteObject(reinterpret_cast<HFONT>(font));
}

int WebDocumentContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) {
  std::u16string wide = Utf8ToUtf16(text ? text : "");
  if (wide.empty()) return 0;
  HGDIOBJ old = SelectObject(measure_, reinterpret_cast<HFONT>(font));
  SIZE size{};
  GetTextExtentPoint32W(measure_, wide.c_str(), static_cast<int>(wide.size()), &size);
  // The old font goes back at once, since GDI does not delete a font properly while it is selected
  // into a device context.
  SelectObject(measure_, old);
  return size.cx;
}

void WebDocumentContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                                     litehtml::web_color color, const litehtml::position& pos) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  std::u16string wide = Utf8ToUtf16(text ? text : "");
  if (wide.empty()) return;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(font));
  SetTextColor(dc, ToColorRef(color));
  // Without the transparent mode each run of text would paint a box over the background drawn
  // before it.
  SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, pos.x, pos.y, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
  SelectObject(dc, old);
}

void WebDocumentContainer::FillBox(HDC dc, int x, int y, int width, int height, litehtml::web_color color) {
  // Alpha acts as a switch: 0 paints nothing, and other values fill solid, as a GDI solid brush
  // has no transparency.
  if (width <= 0 || height <= 0 || color.alpha == 0) return;
  RECT box{x, y, x + width, y + height};
  HBRUSH brush = CreateSolidBrush(ToColorRef(color));
  FillRect(dc, &box, brush);
  DeleteObject(brush);
}

void WebDocumentContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  const litehtml::position& p = marker.pos;
  if (marker.marker_type == litehtml::list_style_type_none) return;
  // The circle is drawn as a square ring one pixel wide through draw_borders; types other than
  // none and circle become a filled box.
  if (marker.marker_type == litehtml::list_style_type_circle) {
    litehtml::borders ring;
    for (litehtml::border* side : {&ring.left, &ring.top, &ring.right, &ring.bottom}) {
      side->width = 1;
      side->style = litehtml::border_style_solid;
      side->color = marker.color;
    }
    draw_borders(hdc, ring, p, false);
    return;
  }
  FillBox(dc, p.x, p.y, p.width, p.height, marker.color);
}

std::string WebDocumentContainer::Resolve(const char* src, const char* base) const {
  // Two steps: the given base, say a style sheet's address, may itself be relative and is first
  // resolved against the page's base, then the source against the result.
  std::string from = base && *base ? ResolveUrl(baseUrl_, base) : baseUrl_;
  return ResolveUrl(from, src ? src : "");
}

void WebDocumentContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
  // An empty source would resolve to the base address and ask for the page itself as a picture.
  if (!root_->imagesAllowed_ || !src || !*src) return;
  std::string url = Resolve(src, baseurl);
  if (root_->pictures_.count(url)) return;
  // Indexing creates the entry before anything is fetched. It makes the picture count as pending
  // and keeps a second use of the same address from asking again.
  root_->pictures_[url];
  root_->wanted_.push_back(url);
}

bool WebDocumentContainer::ImagesPending() const {
  return std::any_of(root_->pictures_.begin(), root_->pictures_.end(), [](const auto& entry) { return !entry.second.arrived; });
}

bool WebDocumentContainer::ImageArrived(const std::string& url, gdi::DecodedImage image) {
  // True means the first answer for an address that was asked for; unknown addresses and repeated
  // answers give false and change nothing.
  auto found = root_->pictures_.find(url);
  if (found == root_->pictures_.end() || found->second.arrived) return false;
  Picture& picture = found->second;
  // Set before the size is checked, so a picture that failed to load also stops being pending. Its
  // entry stays with size 0 and no bitmap, and it is not asked for again.
  picture.arrived = true;
  if (image.width <= 0 || image.height <= 0) return true;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = image.width;
  // The negative height makes the bitmap top-down, so the rows match the order in which the pixels
  // are copied.
  info.bmiHeader.biHeight = -image.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  picture.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!picture.bitmap || !bits) return true;
  // AlphaBlend takes premultiplied pixels.
  auto* out = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    std::uint32_t p = image.pixels[i];
    std::uint32_t a = p >> 24;
    // Adding 127 rounds to the nearest value: a colour part of 200 at alpha 128 gives (25600 +
    // 127) / 255 = 100, and at alpha 255 a part stays as it is.
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    out[i] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
  }
  picture.width = image.width;
  picture.height = image.height;
  return true;
}

void WebDocumentContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                          litehtml::size& sz) {
  auto found = root_->pictures_.find(Resolve(src, baseurl));
  bool known = found != root_->pictures_.end();
  // Until the bitmap is there the size is 0 by 0, so a layout that relies on the picture's own
  // size has to be done again after it arrives.
  sz.width = known ? found->second.width : 0;
  sz.height = known ? found->second.height : 0;
}

void WebDocumentContainer::DrawPicture(HDC dc, const Picture& picture, const litehtml::background_paint& bg) {
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, picture.bitmap);
  int width = bg.image_size.width > 0 ? bg.image_size.width : picture.width;
  int height = bg.image_size.height > 0 ? bg.image_size.height : picture.height;
  const litehtml::position& clip = bg.clip_box;
  // litehtml gives the picture's place already in page coordinates.
  int startX = bg.position_x;
  int startY = bg.position_y;
  bool repeatX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
  bool repeatY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
  // Moves the start back by whole tiles to a point left of the clip box, so tiling covers its left
  // edge while keeping its phase. With a start of 25, a clip at 10 and a width of 10, it goes back
  // (15 / 10 + 1) * 10 = 20, to 5.
  if (repeatX) startX -= ((startX - clip.x) / width + 1) * width;
  if (repeatY) startY -= ((startY - clip.y) / height + 1) * height;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.x, clip.y, clip.x + clip.width, clip.y + clip.height);
  // The constant alpha of 255 leaves the blending to each pixel's own alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (int y = startY; y < clip.y + clip.height; y += height) {
    for (int x = startX; x < clip.x + clip.width; x += width) {
      AlphaBlend(dc, x, y, width, height, source, 0, 0, picture.width, picture.height, blend);
      // Without repetition on an axis one pass is enough, which the breaks ensure.
      if (!repeatX) break;
    }
    if (!repeatY) break;
  }
  RestoreDC(dc, saved);
  SelectObject(source, old);
  DeleteDC(source);
}

void WebDocumentContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  const litehtml::position& box = bg.clip_box;
  // The colour goes down first, so it shows through the transparent parts of the picture and
  // stands alone until the picture arrives.
  FillBox(dc, box.x, box.y, box.width, box.height, bg.color);
  if (bg.image.empty()) return;
  auto found = root_->pictures_.find(Resolve(bg.image.c_str(), bg.baseurl.c_str()));
  if (found == root_->pictures_.end() || !found->second.bitmap) return;
  DrawPicture(dc, found->second, bg);
}

void WebDocumentContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                        const litehtml::position& p, bool) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  auto visible = [](const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
  };
  // Every visible style is painted as a solid bar, and the radii are not used. Left and right come
  // last and run the full height, so they own the corners where colours differ.
  if (visible(borders.top)) FillBox(dc, p.x, p.y, p.width, borders.top.width, borders.top.color);
  if (visible(borders.bottom))
    FillBox(dc, p.x, p.bottom() - borders.bottom.width, p.width, borders.bottom.width, borders.bottom.color);
  if (visible(borders.left)) FillBox(dc, p.x, p.y, borders.left.width, p.height, borders.left.color);
  if (visible(borders.right))
    FillBox(dc, p.right() - borders.right.width, p.y, borders.right.width, p.height, borders.right.color);
}

void WebDocumentContainer::set_caption(const litehtml::tchar_t* caption) { title_ = caption ? caption : ""; }

void WebDocumentContainer::set_base_url(const litehtml::tchar_t* base_url) {
  // Resolved against the document's address rather than the current base, so a second call
  // replaces the first instead of building on it.
  if (base_url && *base_url) baseUrl_ = ResolveUrl(documentUrl_, base_url);
}

void WebDocumentContainer::link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) {
  const char* rel = el->get_attr("rel");
  const char* href = el->get_attr("href");
  if (!rel || !href || !callbacks_.fetchText) return;
  std::string relation = rel;
  std::transform(relation.begin(), relation.end(), relation.begin(), [](unsigned char c) { return std::tolower(c); });
  // rel can hold several words in any case, so the word is looked for anywhere in the lowercased
  // value.
  if (relation.find("stylesheet") == std::string::npos) return;
  std::string url = Resolve(href, nullptr);
  std::optional<std::string> text = callbacks_.fetchText(url);
  // The sheet's own address goes along as its base, so relative addresses inside it resolve
  // against the sheet and not the page. A sheet that could not be fetched is left out.
  if (text) doc->add_stylesheet(text->c_str(), url.c_str(), el->get_attr("media"));
}

void WebDocumentContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                                      litehtml::tstring& baseurl) {
  std::string resolved = Resolve(url.c_str(), baseurl.c_str());
  // The caller's base becomes the imported sheet's address, so that its own imports and pictures
  // resolve from there.
  baseurl = resolved;
  // litehtml parses an imported sheet inside the sheet that imports it: a sheet that imports
  // itself, or a ring of them, would recurse until the stack runs out. Each address is imported
  // once a page, and a page imports a bounded number of sheets.
  if (imported_.size() >= kMostImports || !imported_.insert(resolved).second) {
    text.clear();
    return;
  }
  // The address was recorded before the fetch, so a failed one yields empty text and is not tried
  // again for this page.
  std::optional<std::string> fetched = callbacks_.fetchText ? callbacks_.fetchText(resolved) : std::nullopt;
  text = fetched.value_or("");
}

void WebDocumentContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) {
  if (!url || !callbacks_.anchorClick) return;
  const char* target = el ? el->get_attr("target") : nullptr;
  callbacks_.anchorClick(Resolve(url, nullptr), target ? target : "");
}

void WebDocumentContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  // Case is changed in UTF-16 so that letters beyond ASCII are reached too. Capitalize touches
  // only the first unit of the text it is given.
  std::u16string wide = Utf8ToUtf16(text);
  if (tt == litehtml::text_transform_uppercase) wide = WideUpper(wide);
  if (tt == litehtml::text_transform_lowercase) wide = WideLower(wide);
  if (tt == litehtml::text_transform_capitalize && !wide.empty()) wide[0] = WideToUpper(wide[0]);
  text = Utf16ToUtf8(wide);
}

void WebDocumentContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool valid_x,
                                    bool valid_y) {
  if (!paintDc_) return;
  // IntersectClipRect can only narrow the region, so the state is saved to let del_clip widen it
  // again. Saves are undone last in, first out.
  clipSaves_.push_back(SaveDC(paintDc_));
  // An axis without a limit gets bounds far beyond any page, but well inside the range of int, so
  // only the other axis clips.
  int left = valid_x ? pos.x : -0x40000000;
  int right = valid_x ? pos.right() : 0x40000000;
  int top = valid_y ? pos.y : -0x40000000;
  int bottom = valid_y ? pos.bottom() : 0x40000000;
  IntersectClipRect(paintDc_, left, top, right, bottom);
}

void WebDocumentContainer::del_clip() {
  // The same test of paintDc_ as in set_clip, so a clip skipped there is skipped here as well.
  if (!paintDc_ || clipSaves_.empty()) return;
  RestoreDC(paintDc_, clipSaves_.back());
  clipSaves_.pop_back();
}

void WebDocumentContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, viewWidth_, viewHeight_);
}

void WebDocumentContainer::AdoptAsFrameOf(WebDocumentContainer& parent) {
  // Takes the parent's root, not the parent, so that a frame within a frame still shares the
  // outermost page's pictures.
  root_ = parent.root_;
  depth_ = parent.depth_ + 1;
  context_ = parent.context_;
}

std::shared_ptr<litehtml::element> WebDocumentContainer::create_element(const litehtml::tchar_t* tag_name,
                                                                        const litehtml::string_map& attributes,
                                                                        const std::shared_ptr<litehtml::document>& doc) {
  // Null at the end leaves the element to litehtml's own classes; raw text and form controls are
  // offered the tag first. Frames also need context_, without which their documents cannot be
  // built.
  if (auto kept = MakeRawTextElement(tag_name, doc)) return kept;
  if (auto control = MakeFormControl(tag_name, attributes, doc)) return control;
  if (!context_ || !tag_name || (strcasecmp(tag_name, "iframe") != 0 && strcasecmp(tag_name, "frame") != 0)) {
    return nullptr;
  }
  auto src = attributes.find("src");
  std::string url = src == attributes.end() || src->second.empty() ? std::string("about:blank")
                                                                   : Resolve(src->second.c_str(), nullptr);
  // A frame that shows its own page, or a ring of pages framing each other, would build
  // documents without end: frames go so deep, and below that they stay empty.
  std::optional<std::string> html;
  if (depth_ < kMostFrameDepth && url != "about:blank" && callbacks_.fetchText) html = callbacks_.fetchText(url);
  auto container = std::make_shared<WebDocumentContainer>(url, callbacks_);
  // Must come before the document is created: parsing calls back into this container for nested
  // frames and pictures, which need the depth, the context and the shared root.
  container->AdoptAsFrameOf(*this);
  litehtml::document::ptr document =
      litehtml::document::createFromUTF8(html.value_or("").c_str(), container.get(), context_);
  // The document was given only a bare pointer to its container, so the element takes both and
  // must keep the container alive as long as the document.
  return std::make_shared<WebFrameElement>(doc, std::move(url), std::move(container), std::move(document));
}

void WebDocumentContainer::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = viewWidth_;
  media.height = viewHeight_;
  // The device is given the size of the view, so media queries on device width follow the view and
  // not the screen.
  media.device_width = viewWidth_;
  media.device_height = viewHeight_;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  media.resolution = 96;
}

void WebDocumentContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  // The same answer for every page, whatever language its markup declares.
  language = "en";
  culture = "";
}

}  // namespace tw::web
