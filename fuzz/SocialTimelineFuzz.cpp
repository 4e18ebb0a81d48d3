// Both services' timeline replies and error replies turned into entries: any reply is read
// without a fault, and every entry made carries a link.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "framework/Json.h"
#include "helper/SocialTasks.h"

namespace {

bool EveryEntryHasALink(IJSONArray* entries) {
  for (int i = 0; i < entries->Count(); ++i) {
    ComPtr<IJSONObject> entry = entries->GetItem(i)->QueryObject();
    ComPtr<IJSONValue> url;
    if (!entry || !entry->TryGetValue(u"url", url) || !url) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  const std::u16string text = fuzz::Utf8Text(data, size);
  ComPtr<IJSONArray> tweets = TJSONArrayFactory::CreateValue();
  std::u16string message;
  ParseTwitterTimeline(text, u"4211-token", tweets.Get(), message);
  fuzz::Check(EveryEntryHasALink(tweets.Get()), "a service-1 entry without a link");
  ComPtr<IJSONArray> posts = TJSONArrayFactory::CreateValue();
  FacebookFeedToEntries(text, u"graph.test", posts.Get());
  fuzz::Check(EveryEntryHasALink(posts.Get()), "a service-2 entry without a link");
  SocialEntriesToJson(tweets.Get());
  return 0;
}
