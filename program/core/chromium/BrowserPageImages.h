// The pictures of one Chromium browser's page: the thumbnail the engine last sent, which the
// "Snapshot" command copies out, and the pictures of the engine window that become its tab's
// "snapshot-image". Owned by its ChromiumBrowser; UI thread.
#pragma once

#include <functional>
#include <string>

#include "core_library/DibImage.h"

class ChromiumBrowser;
class YzIDictionary;

class BrowserPageImages {
 public:
  explicit BrowserPageImages(ChromiumBrowser& browser) : browser_(browser) {}
  BrowserPageImages(const BrowserPageImages&) = delete;
  BrowserPageImages& operator=(const BrowserPageImages&) = delete;

  const DibImage& Thumbnail() const { return thumbnail_; }
  // The engine's new thumbnail of the page: the picture is made anew when the row length
  // changes, and `fill` copies the pixels into it when it has the engine's row length.
  void OnThumbnailCreated(int width, int height, int rowBytes, const std::function<void(DibImage&)>& fill);
  // The thumbnail as values["result"]: a bitmap handle of the size when raw, else a PNG at that
  // size. Sends nothing to the engine. bitblt, thumbnail and mime change nothing.
  HRESULT CopyThumbnail(int width, int height, bool raw, bool bitblt, bool thumbnail, const std::u16string& mime,
                        bool centerImage, YzIDictionary* values);
  // "take-snapshot-at-current-tab": the page host's picture becomes the tab's snapshot image.
  void CaptureEngineWindow();
  // The tab's "snapshot-image" becomes a bitmap copy of the image, which the tab then owns.
  void StoreSnapshotImage(DibImage& image);

 private:
  ChromiumBrowser& browser_;
  DibImage thumbnail_;  // the page's last thumbnail from the engine
};
