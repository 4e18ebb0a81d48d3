// Downloads over WinINet into memory, with the limits a page's worker needs against hostile
// servers: a byte bound counted as the body arrives, a bounded number of redirects, connect and
// receive time-outs and an overall deadline, and pictures refused above a pixel bound before
// they are decoded. A "data:" address with a Base64 payload is decoded instead. Any thread; the
// calling thread waits.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core_library/RefHolder.h"
#include "framework/WICImage.h"
#include "platform/com/stream.h"

enum TDownloadResult : int { drFailed = 0, drSuccess = 1, drTooLarge = 2 };

// Ends a download from another thread: the transfer in progress stops at once and the download
// fails; a download started after the cancel fails at once. The caller owns it and lends it to
// one download at a time. Any thread.
class TDownloadCancel {
 public:
  void Cancel();
  bool Cancelled() const;

 private:
  friend class TDownloadCancelBinding;
  mutable std::mutex lock_;
  bool cancelled_ = false;
  void* internet_ = nullptr;  // the running download's HINTERNET, closed by Cancel
};

struct TDownloadLimits {
  DWORD OverallMilliseconds = 60000;
  DWORD TimeoutMilliseconds = 20000;  // connect, and each wait for data
  int MaxRedirects = 10;
  LONGLONG MaxImagePixels = 40LL * 1000 * 1000;
  TDownloadCancel* Cancel = nullptr;  // lent; none: the download runs to its end or its time-outs
};

using THeaderList = std::vector<std::pair<std::u16string, std::u16string>>;

// `url` ends as the final address after redirects (301, 302, 307 and 308). `sizeLimit` 0 means
// none. `status` is the last HTTP status (0 without an answer); only 200 gives data, so a 304
// fails with status 304. `replyHeaders` receives the headers of `keepHeaders` the answer
// carried. Unless `noImage`, a body that is a picture is decoded into `image`.
TDownloadResult DownloadUrlToStream(std::u16string& url, const std::u16string& referer, ComPtr<IStream>& data,
                                    const std::u16string& agent, LONGLONG sizeLimit, int& status,
                                    std::map<std::u16string, std::u16string>* replyHeaders,
                                    const std::vector<std::u16string>& keepHeaders, const THeaderList& extraHeaders,
                                    bool noImage, ComPtr<ISharedWICImage>& image, const TDownloadLimits& limits = {});

// The pixel size a PNG, GIF, JPEG or BMP header announces; false when it tells none.
bool PeekImageSize(const std::string& bytes, unsigned long long& width, unsigned long long& height);
