#include "TitleMenuBuilders.h"

#include "platform/root.h"

namespace client {

namespace {

TitleMenuBuilders& Builders() {
  static TitleMenuBuilders* builders = [] {
    auto* set = new TitleMenuBuilders;
    tw::RegisterPlatformResetHandler([] { Builders() = TitleMenuBuilders{}; });
    return set;
  }();
  return *builders;
}

}  // namespace

void SetTitleMenuBuilders(TitleMenuBuilders builders) { Builders() = std::move(builders); }
const TitleMenuBuilders& GetTitleMenuBuilders() { return Builders(); }

}  // namespace client
