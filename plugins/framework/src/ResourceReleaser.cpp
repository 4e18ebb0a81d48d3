#include "framework/ResourceReleaser.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

class TResourceReleaserImpl final : public tw::ComObject<TResourceReleaserImpl, IResourceReleaser> {
 public:
  STDMETHODIMP_(void) AddUse() override { ++UseCount; }
  STDMETHODIMP_(void) ReleaseUse() override;

  int UseCount = 0;
};

std::mutex& ReleaserLock() {
  static std::mutex lock;
  return lock;
}

TResourceReleaserImpl*& Instance() {
  static TResourceReleaserImpl* instance = nullptr;
  return instance;
}

std::vector<void (*)()>& Releases() {
  static std::vector<void (*)()> releases;
  return releases;
}

void TResourceReleaserImpl::ReleaseUse() {
  if (UseCount <= 0 || --UseCount > 0) return;
  std::vector<void (*)()> releases;
  releases.swap(Releases());
  for (auto it = releases.rbegin(); it != releases.rend(); ++it) (*it)();
}

// The module variable is cleared when the module unloads; the instance stays with whoever holds it.
struct ReleaserVariable {
  ~ReleaserVariable() {
    std::lock_guard<std::mutex> guard(ReleaserLock());
    if (Instance()) Instance()->Release();
    Instance() = nullptr;
  }
} releaserVariable;

}  // namespace

tw::ComRef<IResourceReleaser> GetResourceReleaser() {
  std::lock_guard<std::mutex> guard(ReleaserLock());
  if (!Instance()) Instance() = TResourceReleaserImpl::Make().Detach();
  if (!Instance()) return {};
  Instance()->AddRef();
  return tw::ComRef<IResourceReleaser>::Adopt(Instance());
}

void RegisterReleaseOnLastUse(void (*release)()) {
  if (release && std::find(Releases().begin(), Releases().end(), release) == Releases().end())
    Releases().push_back(release);
}

int ResourceUseCount() {
  std::lock_guard<std::mutex> guard(ReleaserLock());
  return Instance() ? Instance()->UseCount : 0;
}
