// The plug-in's downloads of pictures: the service icons and the share dialog's preview. The
// data behind an address is fetched with redirects followed, within the attachment's size bound
// (more is no data), kept only for status 200 and decoded when it is a picture; the image
// thread does it on a thread of its own, which its destruction cancels and waits for.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core_library/RefHolder.h"
#include "framework/DownloadData.h"
#include "framework/WICImage.h"
#include "platform/com/stream.h"

// The most a picture's download reads.
inline constexpr long long kMaxDownloadDataBytes = 0x500000;

using TResponseHeaders = std::map<std::u16string, std::u16string>;

// `responseHeaders` gets the reply's value (empty when it carried none) of each name in
// `keepHeaders`. Any thread; the caller waits. `cancel` may end it from another thread.
void DownloadDataToStream(const std::u16string& url, const std::u16string& referer, ComPtr<IStream>& data, int& status,
                          TResponseHeaders* responseHeaders, const std::vector<std::u16string>& keepHeaders,
                          const THeaderList& extraHeaders, bool noImage, ComPtr<ISharedWICImage>& image,
                          TDownloadCancel* cancel = nullptr);

// One picture's download on its own thread. Made, started, waited for and read on one thread;
// the results are read after the thread ended.
class TDownloadImageThread {
 public:
  TDownloadImageThread(std::u16string imageUrl, std::u16string referer, bool dontCreateImage,
                       const TResponseHeaders& additionalHeaders, const std::vector<std::u16string>& retrieveResponseHeaders);
  // Cancels a download still running and waits for the thread.
  ~TDownloadImageThread();
  TDownloadImageThread(const TDownloadImageThread&) = delete;
  TDownloadImageThread& operator=(const TDownloadImageThread&) = delete;

  // Runs on the download's thread as it ends, after the results are in place; set before Start.
  std::function<void()> OnTerminate;

  void Start();
  bool Finished() const { return finished_; }
  void WaitFor();

  const ComPtr<ISharedWICImage>& Image() const { return image_; }
  const ComPtr<IStream>& DataStream() const { return dataStream_; }
  const TResponseHeaders& ResponseHeaders() const { return responseHeaders_; }

 private:
  void Execute();

  const std::u16string imageUrl_, referer_;
  const bool dontCreateImage_;
  THeaderList additionalHeaders_;
  std::vector<std::u16string> retrieveResponseHeaders_;
  ComPtr<ISharedWICImage> image_;
  ComPtr<IStream> dataStream_;
  TResponseHeaders responseHeaders_;
  TDownloadCancel cancel_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
