#include "helper/UpdateRSSEntryTask.h"

#include <algorithm>

#include "framework/DownloadData.h"
#include "platform/com/stream.h"

namespace {

std::string StreamBytes(IStream* stream) {
  std::string bytes;
  LARGE_INTEGER zero{};
  if (!stream || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return bytes;
  char buffer[16384];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) bytes.append(buffer, read);
  return bytes;
}

}  // namespace

std::unique_ptr<TRSSEntryList> FetchFeed(const std::u16string& feedUrl, const std::u16string& lastModified,
                                         std::u16string& newLastModified, const std::u16string& userAgent,
                                         int& status) {
  newLastModified.clear();
  status = 0;
  try {
    THeaderList headers;
    if (!lastModified.empty()) headers.emplace_back(u"If-Modified-Since", lastModified);
    std::u16string url = feedUrl;
    ComPtr<IStream> body;
    ComPtr<ISharedWICImage> image;
    std::map<std::u16string, std::u16string> reply;
    if (DownloadUrlToStream(url, u"", body, userAgent, kMaxFeedBytes, status, &reply, {u"Last-Modified"}, headers, true,
                            image) != drSuccess)
      return nullptr;
    const std::u16string text = DecodeXmlBytes(StreamBytes(body.Get()));
    if (text.empty()) return nullptr;
    std::unique_ptr<TRSSEntryList> list = ParseFeedText(text);
    if (!list) return nullptr;
    if (const auto found = reply.find(u"Last-Modified"); found != reply.end()) newLastModified = found->second;
    std::erase_if(list->Items, [](const std::unique_ptr<TRSSEntry>& e) { return e->Title.compare(0, 2, u"PR") == 0; });
    return list;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void SortAndTrimEntries(TRSSEntryList& list) {
  for (std::size_t i = 0; i < list.Items.size(); ++i) list.Items[i]->FTag = int(i);
  std::stable_sort(list.Items.begin(), list.Items.end(), [](const auto& a, const auto& b) {
    if (a->Updated != b->Updated) return a->Updated > b->Updated;
    return a->FTag < b->FTag;
  });
  if (list.Items.size() > kMaxFeedEntries) list.Items.resize(kMaxFeedEntries);
}

bool TUpdateRSSEntryTask::ExecuteTask() {
  NewLastModified.clear();
  RSSEntryList = FetchFeed(RSSURL, lastModified_, NewLastModified, userAgent_, StatusCode);
  const bool success = RSSEntryList || StatusCode == 304;
  if (RSSEntryList) SortAndTrimEntries(*RSSEntryList);
  return success;
}
