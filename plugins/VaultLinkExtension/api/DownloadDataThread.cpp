#include "api/DownloadDataThread.h"

#include "platform/com/unknown.h"

void DownloadDataToStream(const std::u16string& url, const std::u16string& referer, ComPtr<IStream>& data, int& status,
                          TResponseHeaders* responseHeaders, const std::vector<std::u16string>& keepHeaders,
                          const THeaderList& extraHeaders, bool noImage, ComPtr<ISharedWICImage>& image,
                          TDownloadCancel* cancel) {
  std::u16string address = url;
  std::map<std::u16string, std::u16string> kept;
  TDownloadLimits limits;
  limits.Cancel = cancel;
  // A reply larger than the bound, or of another status than 200, gives no data.
  const TDownloadResult result = DownloadUrlToStream(address, referer, data, u"", kMaxDownloadDataBytes, status, &kept,
                                                     keepHeaders, extraHeaders, noImage, image, limits);
  if (result != drSuccess) {
    data.Reset();
    image.Reset();
  }
  if (!responseHeaders) return;
  for (const std::u16string& name : keepHeaders) {
    const auto found = kept.find(name);
    (*responseHeaders)[name] = found == kept.end() ? std::u16string() : found->second;
  }
}

TDownloadImageThread::TDownloadImageThread(std::u16string imageUrl, std::u16string referer, bool dontCreateImage,
                                           const TResponseHeaders& additionalHeaders,
                                           const std::vector<std::u16string>& retrieveResponseHeaders)
    : imageUrl_(std::move(imageUrl)), referer_(std::move(referer)), dontCreateImage_(dontCreateImage) {
  for (const auto& [name, value] : additionalHeaders) additionalHeaders_.emplace_back(name, value);
  for (const std::u16string& name : retrieveResponseHeaders)
    if (!name.empty()) retrieveResponseHeaders_.push_back(name);
}

TDownloadImageThread::~TDownloadImageThread() {
  cancel_.Cancel();
  WaitFor();
}

void TDownloadImageThread::Start() {
  if (!thread_.joinable() && !finished_) thread_ = std::thread([this] { Execute(); });
}

void TDownloadImageThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TDownloadImageThread::Execute() {
  const bool initialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  try {
    image_.Reset();
    dataStream_.Reset();
    int status = 0;
    DownloadDataToStream(imageUrl_, referer_, dataStream_, status, &responseHeaders_, retrieveResponseHeaders_,
                         additionalHeaders_, dontCreateImage_, image_, &cancel_);
  } catch (...) {
    image_.Reset();
    dataStream_.Reset();
  }
  if (initialized) CoUninitialize();
  finished_ = true;
  if (OnTerminate) OnTerminate();
}
