/*
 * Holds the builders in one set made on first use, which the setters change one member at a time.
 */
#include "TitleMenuBuilders.h"

#include "platform/root.h"

namespace client {

namespace {

TitleMenuBuilders& Builders() {
  // Never deleted, so code that runs during static destruction can still reach the set.
  static TitleMenuBuilders* builders = [] {
    auto* set = new TitleMenuBuilders;
    tw::RegisterPlatformResetHandler([] { Builders() = TitleMenuBuilders{}; });
    return set;
  }();
  return *builders;
}

}  // namespace

void SetAccountSyncItemsBuilder(std::function<void(YzIXmlElement* element)> builder) {
  Builders().accountSyncItems = std::move(builder);
}
void SetBookmarkFolderItemsBuilder(std::function<void(YzIXmlElement* element)> builder) {
  Builders().bookmarkFolderItems = std::move(builder);
}
void SetBookmarksMenuBuilder(std::function<void()> builder) { Builders().bookmarksMenu = std::move(builder); }
void ClearTitleMenuBuilders() { Builders() = TitleMenuBuilders{}; }
// The reference stays valid, but later setters, a clear or a platform reset change what it shows.
const TitleMenuBuilders& GetTitleMenuBuilders() { return Builders(); }

}  // namespace client
