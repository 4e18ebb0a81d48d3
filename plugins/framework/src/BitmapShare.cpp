#include "framework/BitmapShare.h"

#include <mutex>

#include "framework/ServiceCoreWrap.h"
#include "platform/com/object.h"
#include "platform/kernel.h"

namespace {

class TBitmapShareImpl final : public tw::ComObject<TBitmapShareImpl, IBitmapShare> {
 public:
  explicit TBitmapShareImpl(std::unique_ptr<TBitmap> bitmap) : FBitmap(std::move(bitmap)) {}
  STDMETHODIMP_(TBitmap*) Lock() override {
    FLock.lock();
    return FBitmap.get();
  }
  STDMETHODIMP_(void) Unlock() override { FLock.unlock(); }

 private:
  std::recursive_mutex FLock;
  const std::unique_ptr<TBitmap> FBitmap;
};

}  // namespace

ComPtr<IBitmapShare> CreateBitmapShare(std::unique_ptr<TBitmap> bitmap) {
  return ComPtr<IBitmapShare>(TBitmapShareImpl::Make(std::move(bitmap)));
}

TTarnwickGraphicResourceManager::TTarnwickGraphicResourceManager(IServiceCoreWrap* serviceCore,
                                                                 const std::u16string& baseImageUrl) {
  if (serviceCore) FBaseDir = serviceCore->GetSkinImagePath(baseImageUrl.c_str());
  if (!FBaseDir.empty() && FBaseDir.back() != u'/') FBaseDir += u'/';
}

void TTarnwickGraphicResourceManager::LoadImageFile(std::unique_ptr<TPngImage>& slot, const std::u16string& name) {
  if (FExtension.empty()) FExtension = GetImageExtension();  // not virtual while constructing
  const std::u16string file = FBaseDir + name + FExtension;
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (FBaseDir.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  auto image = std::make_unique<TPngImage>();
  try {
    image->LoadFromFile(file);
    slot = std::move(image);
  } catch (const std::exception&) {
    slot.reset();
  }
}

TPngImage* TTarnwickGraphicResourceManager::FindImage(const std::u16string& name) {
  auto found = images_.find(name);
  if (found == images_.end()) return nullptr;
  if (!found->second) LoadImageFile(found->second, name);
  return found->second.get();
}
