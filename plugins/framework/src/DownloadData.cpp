#include "framework/DownloadData.h"

#include <chrono>

#include "framework/DataProtection.h"
#include "framework/Utilities.h"
#include "framework/WebUtilities.h"
#include "platform/net/wininet.h"
#include "platform/utf16.h"

namespace {

using Clock = std::chrono::steady_clock;

struct InternetHandle {
  HINTERNET handle = nullptr;
  explicit InternetHandle(HINTERNET h) : handle(h) {}
  ~InternetHandle() {
    if (handle) InternetCloseHandle(handle);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

ComPtr<IStream> StreamOf(const std::string& bytes) {
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !stream) return nullptr;
  ULONG written = 0;
  if (!bytes.empty() && FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), &written))) return nullptr;
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

std::u16string QueryText(HINTERNET request, DWORD level) {
  std::u16string text(8192 / sizeof(char16_t), u'\0');
  DWORD length = DWORD(text.size() * sizeof(char16_t));
  if (!HttpQueryInfoW(request, level, text.data(), &length, nullptr)) return {};
  text.resize(length / sizeof(char16_t));
  return text;
}

int QueryStatus(HINTERNET request) {
  DWORD status = 0, length = sizeof status;
  return HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) ? int(status)
                                                                                                            : 0;
}

std::map<std::u16string, std::u16string> ParseRawHeaders(const std::u16string& raw) {
  std::map<std::u16string, std::u16string> headers;
  std::size_t at = 0;
  while (at < raw.size()) {
    std::size_t end = raw.find(u"\r\n", at);
    if (end == std::u16string::npos) end = raw.size();
    const std::u16string line = raw.substr(at, end - at);
    at = end + 2;
    const std::size_t colon = line.find(u':');
    if (colon == std::u16string::npos) continue;
    const std::u16string name(tw::WideTrim(std::u16string_view(line).substr(0, colon)));
    if (name.empty()) continue;
    std::u16string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(u" \t") == std::u16string::npos ? value.size() : value.find_first_not_of(u" \t"));
    headers[tw::WideLower(name)] = value;
  }
  return headers;
}

}  // namespace

// Lends the download's internet handle to its cancel object for the download's life. Whoever
// comes first closes it: Cancel, or the download's end, which then must not close it again.
class TDownloadCancelBinding {
 public:
  TDownloadCancelBinding(TDownloadCancel* cancel, HINTERNET& internet) : cancel_(cancel), internet_(internet) {
    if (!cancel_) return;
    std::lock_guard<std::mutex> guard(cancel_->lock_);
    if (cancel_->cancelled_) return;
    cancel_->internet_ = internet;
    lent_ = true;
  }
  ~TDownloadCancelBinding() {
    if (!cancel_) return;
    std::lock_guard<std::mutex> guard(cancel_->lock_);
    if (lent_ && !cancel_->internet_) internet_ = nullptr;  // Cancel closed it
    cancel_->internet_ = nullptr;
  }
  TDownloadCancelBinding(const TDownloadCancelBinding&) = delete;
  TDownloadCancelBinding& operator=(const TDownloadCancelBinding&) = delete;
  bool Cancelled() const { return cancel_ && cancel_->Cancelled(); }

 private:
  TDownloadCancel* const cancel_;
  HINTERNET& internet_;
  bool lent_ = false;
};

void TDownloadCancel::Cancel() {
  std::lock_guard<std::mutex> guard(lock_);
  cancelled_ = true;
  // Closing the internet handle closes its requests: a wait for headers or data ends at once.
  if (internet_) InternetCloseHandle(internet_);
  internet_ = nullptr;
}

bool TDownloadCancel::Cancelled() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cancelled_;
}

namespace {

DWORD Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : DWORD(left);
}

struct Fetched {
  std::string body;
  std::map<std::u16string, std::u16string> headers;  // names in lower case
};

TDownloadResult InternetDownload(std::u16string& url, const std::u16string& referer, const std::u16string& agent,
                                 LONGLONG sizeLimit, int& status, const THeaderList& extraHeaders,
                                 const TDownloadLimits& limits, Fetched& fetched) {
  if (url.find(u'\\') != std::u16string::npos) return drFailed;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.OverallMilliseconds);
  InternetHandle internet(InternetOpenW(agent.empty() ? nullptr : agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr,
                                        nullptr, 0));
  if (!internet.handle) return drFailed;
  const TDownloadCancelBinding binding(limits.Cancel, internet.handle);
  if (binding.Cancelled()) return drFailed;
  std::u16string headers = u"Accept: */*\r\n";
  if (!referer.empty()) headers += u"Referer: " + referer + u"\r\n";
  for (const auto& [name, value] : extraHeaders) headers += name + u": " + value + u"\r\n";
  for (int redirects = 0;; ++redirects) {
    if (binding.Cancelled()) return drFailed;
    DWORD retries = 3, timeout = std::min(limits.TimeoutMilliseconds, Remaining(deadline));
    if (timeout == 0) return drFailed;
    InternetSetOptionW(internet.handle, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries);
    InternetSetOptionW(internet.handle, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionW(internet.handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    InternetHandle request(InternetOpenUrlW(internet.handle, url.c_str(), headers.c_str(), DWORD(headers.size()),
                                            INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_RELOAD, 0));
    if (!request.handle) return drFailed;
    status = QueryStatus(request.handle);
    if (status == 301 || status == 302 || status == 307 || status == 308) {
      if (redirects >= limits.MaxRedirects) return drFailed;
      const std::u16string location = QueryText(request.handle, HTTP_QUERY_LOCATION);
      if (location.empty()) return drFailed;
      url = MakeAbsoluteUrl(url, location);
      continue;
    }
    if (status != 200) return drFailed;
    fetched.headers = ParseRawHeaders(QueryText(request.handle, HTTP_QUERY_RAW_HEADERS_CRLF));
    if (sizeLimit > 0) {
      const auto length = fetched.headers.find(u"content-length");
      if (length != fetched.headers.end() && tw::WideToInt64(length->second.c_str(), nullptr, 10) > sizeLimit)
        return drTooLarge;
    }
    // The announced length may be absent or false: the bytes are counted as they come.
    char buffer[16384];
    while (true) {
      DWORD left = Remaining(deadline);
      if (left == 0) return drFailed;
      left = std::min(left, limits.TimeoutMilliseconds);
      InternetSetOptionW(request.handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &left, sizeof left);
      DWORD read = 0;
      if (binding.Cancelled()) return drFailed;
      if (!InternetReadFile(request.handle, buffer, sizeof buffer, &read)) return drFailed;
      if (read == 0) break;
      fetched.body.append(buffer, read);
      if (sizeLimit > 0 && LONGLONG(fetched.body.size()) > sizeLimit) return drTooLarge;
    }
    return drSuccess;
  }
}

unsigned long long BigEndian(const std::string& b, std::size_t at, int bytes) {
  unsigned long long value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(b[at + i]);
  return value;
}

unsigned long long LittleEndian(const std::string& b, std::size_t at, int bytes) {
  unsigned long long value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(b[at + i]);
  return value;
}

}  // namespace

bool PeekImageSize(const std::string& b, unsigned long long& width, unsigned long long& height) {
  if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    width = BigEndian(b, 16, 4), height = BigEndian(b, 20, 4);
    return true;
  }
  if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
    width = LittleEndian(b, 6, 2), height = LittleEndian(b, 8, 2);
    return true;
  }
  if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
    width = LittleEndian(b, 18, 4);
    const unsigned long long h = LittleEndian(b, 22, 4);
    height = h & 0x80000000ull ? 0x100000000ull - h : h;
    return true;
  }
  if (b.size() >= 4 && b.compare(0, 2, "\xFF\xD8") == 0) {
    for (std::size_t at = 2; at + 9 < b.size();) {
      if (static_cast<unsigned char>(b[at]) != 0xFF) return false;
      const auto marker = static_cast<unsigned char>(b[at + 1]);
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        at += 2;
        continue;
      }
      // The frame headers (SOF0 to SOF15 but DHT, JPG and DAC).
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        height = BigEndian(b, at + 5, 2), width = BigEndian(b, at + 7, 2);
        return true;
      }
      at += 2 + BigEndian(b, at + 2, 2);
    }
  }
  return false;
}

TDownloadResult DownloadUrlToStream(std::u16string& url, const std::u16string& referer, ComPtr<IStream>& data,
                                    const std::u16string& agent, LONGLONG sizeLimit, int& status,
                                    std::map<std::u16string, std::u16string>* replyHeaders,
                                    const std::vector<std::u16string>& keepHeaders, const THeaderList& extraHeaders,
                                    bool noImage, ComPtr<ISharedWICImage>& image, const TDownloadLimits& limits) {
  data.Reset();
  image.Reset();
  status = 0;
  Fetched fetched;
  TDownloadResult result;
  if (tw::WideCompareNoCase(std::u16string_view(url).substr(0, 5), u"data:") == 0) {
    fetched.body = DecodeDataUri(url);
    if (fetched.body.empty()) return drFailed;
    result = sizeLimit > 0 && LONGLONG(fetched.body.size()) > sizeLimit ? drTooLarge : drSuccess;
  } else {
    try {
      result = InternetDownload(url, referer, agent, sizeLimit, status, extraHeaders, limits, fetched);
    } catch (const std::exception&) {
      result = drFailed;
    }
  }
  if (result != drSuccess) return result;
  data = StreamOf(fetched.body);
  if (!data) return drFailed;
  if (!noImage) {
    const std::u16string mime = GetStreamMimeType(data.Get());
    const std::u16string extension = GetExtensionOfMimeType(mime);
    unsigned long long width = 0, height = 0;
    const bool sized = PeekImageSize(fetched.body, width, height);
    // The sniffed type counts too: a profile may register no perceived types.
    const bool picture = tw::WideCompareNoCase(GetMediaKindOfExtension(extension), u"image") == 0 ||
                         tw::WideCompareNoCase(std::u16string_view(mime).substr(0, 6), u"image/") == 0;
    if (picture &&
        (!sized || width * height <= static_cast<unsigned long long>(limits.MaxImagePixels))) {
      LARGE_INTEGER zero{};
      data->Seek(zero, STREAM_SEEK_SET, nullptr);
      auto decoded = std::make_unique<TWICShellImageFromIStream>(data.Get(), wioNone);
      if (!decoded->Empty() && decoded->Width() > 0) image = CreateSharedWICImage(std::move(decoded));
      data->Seek(zero, STREAM_SEEK_SET, nullptr);
    }
  }
  if (replyHeaders)
    for (const std::u16string& name : keepHeaders) {
      if (name.empty()) continue;
      const auto found = fetched.headers.find(tw::WideLower(name));
      if (found != fetched.headers.end()) (*replyHeaders)[name] = found->second;
    }
  return drSuccess;
}
