// The engine's answers to the browser commands that are about the engine's windows and views
// rather than one page's load: the window report that "GetHwnd" asks for, and the page zoom of
// "SetZoomFactor", which chromium keeps per site.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "TestTab.h"

namespace engine_standin {

// "GetHwndAck" for the window of the frame the token names.
OutMessage WindowReport(uint32_t window, const std::string& token);

// The emulated screen of a zoomed view: the page lays out in a viewport shrunk by the zoom and
// draws each of its pixels larger by as much, so text and layout grow and the page reflows
// while the picture keeps the view's size in pixels.
struct ZoomedView {
  int32_t width = 0;
  int32_t height = 0;
  double scale = 1.0;
};
ZoomedView ZoomView(int32_t viewWidth, int32_t viewHeight, double baseScale, int32_t percent);
// The size in the display's pixels that chromium gives a picture of the zoomed view: the layout's
// size times its scale, rounded down.
std::pair<int32_t, int32_t> ZoomedPixels(const ZoomedView& layout);
// Whether a cast frame laid out `deviceWidth` pixels wide (its metadata's, 0 when not given) was
// drawn at the zoom: chromium still casts frames of the last layout for a while after a zoom.
bool CastAtZoom(double deviceWidth, int32_t viewWidth, int32_t percent);
// Whether a cast frame (its metadata's device size) was drawn while chromium took a picture of
// the page zoomed to `percent`: chromium then casts under the picture's emulation, the zoomed
// layout drawn in the view's own pixels, which the metadata gives as the layout's size times the
// zoom, rounded down. At most zooms that is a pixel off the view's size, by which it differs from
// a late frame of the layout at 100%, which is the view's size exactly; at the others (120%) the
// two cannot be told apart and the frame counts as stale.
bool CastDuringPicture(double deviceWidth, double deviceHeight, int32_t viewWidth, int32_t viewHeight, int32_t percent);

// The site of an address, its scheme, host and port ("http://example.com:8080"); the whole
// address for one without a host (a file), empty for none.
std::string SiteOf(const std::string& address);

// The zoom chosen for each site: a page keeps it while its tab stays on the site, and every tab
// that comes to the site takes it.
class SiteZooms {
 public:
  void Set(const std::string& address, int32_t percent);
  int32_t For(const std::string& address) const;

 private:
  std::map<std::string, int32_t> zooms_;
};

}  // namespace engine_standin
