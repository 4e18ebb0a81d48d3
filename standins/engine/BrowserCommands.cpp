/*
 * Works out the layout and scale of a zoomed page, judges cast frames against them, and remembers
 * a zoom per site. Both cast checks rebuild the layout through ZoomView with a base scale of 1.0,
 * so a change to its rounding shifts what they accept. SiteZooms reduces addresses with SiteOf on
 * writing and reading alike, so the keys agree.
 */
#include "BrowserCommands.h"

#include <algorithm>
#include <cmath>

#include "engine_protocol/EnginePayloads.h"

namespace engine_standin {

OutMessage WindowReport(uint32_t window, const std::string& token) {
  engine_protocol::GetHwndAckPayload report;
  report.hwnd = window;
  report.ipc_token = token;
  return MakeMessage("GetHwndAck", report);
}

ZoomedView ZoomView(int32_t viewWidth, int32_t viewHeight, double baseScale, int32_t percent) {
  const double zoom = (percent > 0 ? percent : 100) / 100.0;
  // Written as a negation so that NaN falls back to 1.0 too, as zero and negatives do.
  if (!(baseScale > 0)) baseScale = 1.0;
  ZoomedView view;
  view.width = std::max<int32_t>(1, static_cast<int32_t>(std::lround(viewWidth / zoom)));
  view.height = std::max<int32_t>(1, static_cast<int32_t>(std::lround(viewHeight / zoom)));
  view.scale = baseScale * zoom;
  return view;
}

std::pair<int32_t, int32_t> ZoomedPixels(const ZoomedView& layout) {
  // The products are a hair off whole numbers in floating point.
  const auto pixels = [&](int32_t length) { return static_cast<int32_t>(std::floor(length * layout.scale + 1e-6)); };
  return {pixels(layout.width), pixels(layout.height)};
}

bool CastAtZoom(double deviceWidth, int32_t viewWidth, int32_t percent) {
  if (!(deviceWidth > 0)) return true;
  // A view 1000 wide at 125% lays out 800 wide: 801 passes, 1000 is stale.
  return std::abs(deviceWidth - ZoomView(viewWidth, 1, 1.0, percent).width) <= 1.5;
}

bool CastDuringPicture(double deviceWidth, double deviceHeight, int32_t viewWidth, int32_t viewHeight, int32_t percent) {
  if (percent <= 0 || percent == 100) return false;
  const auto [width, height] = ZoomedPixels(ZoomView(viewWidth, viewHeight, 1.0, percent));
  // A 1000x600 view at 110% lays out 909x545, giving 999x599 here.
  return deviceWidth == width && deviceHeight == height && !(deviceWidth == viewWidth && deviceHeight == viewHeight);
}

std::string SiteOf(const std::string& address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string::npos || scheme == 0) return address;
  const std::size_t hostStart = scheme + 3;
  const std::size_t hostEnd = address.find_first_of("/?#", hostStart);
  if (hostEnd == hostStart) return address;  // no host: the file itself
  // Without a path hostEnd is npos, and substr takes the whole rest.
  std::string site = address.substr(0, hostEnd);
  std::transform(site.begin(), site.end(), site.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return site;
}

void SiteZooms::Set(const std::string& address, int32_t percent) {
  const std::string site = SiteOf(address);
  // 100 is what For answers for an absent site, so it needs no entry.
  if (percent == 100) zooms_.erase(site);
  else zooms_[site] = percent;
}

int32_t SiteZooms::For(const std::string& address) const {
  auto it = zooms_.find(SiteOf(address));
  return it == zooms_.end() ? 100 : it->second;
}

}  // namespace engine_standin
