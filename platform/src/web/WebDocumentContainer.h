// What litehtml asks of its host for one page: fonts, measuring and drawing on a DC, images,
// style sheets, the title, the base address and link clicks. The page's fetches of style sheets
// happen while the document is built (on the loader's thread); images are asked of the owner
// (litehtml asks for them while it builds the document and while it lays it out) are taken by
// the owner with TakeWantedImages and arrive later through ImageArrived, after which the owner
// lays the page out again.
#pragma once

#include <litehtml/litehtml.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gdi/GdiCodec.h"
#include "platform/gdi.h"

namespace tw::web {

// Resolves `reference` against `base` as a browser does; a bad base gives the reference.
std::string ResolveUrl(const std::string& base, const std::string& reference);

// The master style sheet every page starts from (litehtml ships none).
const char* MasterStyleSheet();
// The context every page is built in, holding the master style sheet; made once, read by any
// thread.
litehtml::context& PageContext();

class WebDocumentContainer final : public litehtml::document_container {
 public:
  struct Callbacks {
    // Text of a style sheet, fetched synchronously; nullopt when it could not be had.
    std::function<std::optional<std::string>(const std::string& url)> fetchText;
    std::function<void(const std::string& url, const std::string& target)> anchorClick;
  };

  WebDocumentContainer(std::string documentUrl, Callbacks callbacks);
  ~WebDocumentContainer();
  WebDocumentContainer(const WebDocumentContainer&) = delete;
  WebDocumentContainer& operator=(const WebDocumentContainer&) = delete;

  // Makes this the container of a frame inside `parent`'s page: its pictures are the page's,
  // fetched and held once for the page and all its frames.
  void AdoptAsFrameOf(WebDocumentContainer& parent);
  // The context the page's frames are built in; without one a frame is an empty box.
  void SetContext(litehtml::context* context) { context_ = context; }
  void SetViewport(int width, int height) { viewWidth_ = width; viewHeight_ = height; }
  void SetImagesAllowed(bool allowed) { imagesAllowed_ = allowed; }
  // The DC that litehtml's clip calls apply to, for the length of one draw.
  void SetPaintDc(HDC dc) { paintDc_ = dc; }
  const std::string& title() const { return title_; }
  const std::string& baseUrl() const { return baseUrl_; }
  const std::string& documentUrl() const { return documentUrl_; }
  const std::string& cursor() const { return cursor_; }
  // An address of the page resolved against its base.
  std::string ResolveLink(const char* href) const { return Resolve(href, nullptr); }
  // Whether an image is still on its way (asked for and not yet arrived).
  bool ImagesPending() const;
  // The images asked for since the last call, for the owner to fetch.
  std::vector<std::string> TakeWantedImages() { return std::exchange(root_->wanted_, {}); }
  // Stores the decoded picture (empty when it failed); false for an address nobody asked for.
  bool ImageArrived(const std::string& url, gdi::DecodedImage image);
  // A picture had before the page asks for it (a picture page's own), which is then not fetched.
  void ImageKnown(const std::string& url, gdi::DecodedImage image) {
    root_->pictures_[url];
    ImageArrived(url, std::move(image));
  }

  // litehtml::document_container
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override { return pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "DejaVu Sans"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                    bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t* cursor) override { cursor_ = cursor ? cursor : ""; }
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                    const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  struct Picture {
    bool arrived = false;
    int width = 0;
    int height = 0;
    HBITMAP bitmap = nullptr;  // premultiplied 32-bit DIB, null until it arrived whole
  };
  std::string Resolve(const char* src, const char* base) const;
  void FillBox(HDC dc, int x, int y, int width, int height, litehtml::web_color color);
  void DrawPicture(HDC dc, const Picture& picture, const litehtml::background_paint& bg);

  std::string documentUrl_;
  std::string baseUrl_;
  std::string title_;
  std::string cursor_;
  Callbacks callbacks_;
  HDC measure_ = nullptr;  // a memory DC for text measures
  HDC paintDc_ = nullptr;
  int viewWidth_ = 800;
  int viewHeight_ = 600;
  bool imagesAllowed_ = true;
  std::map<std::string, Picture> pictures_;
  std::vector<int> clipSaves_;
  std::vector<std::string> wanted_;
  WebDocumentContainer* root_ = this;  // the page's container, whose pictures frames share
  litehtml::context* context_ = nullptr;
  int depth_ = 0;                      // how many frames this page lies inside
  static constexpr int kMostFrameDepth = 4;
  static constexpr std::size_t kMostImports = 64;
  std::set<std::string> imported_;
};

}  // namespace tw::web
