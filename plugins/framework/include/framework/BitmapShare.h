// A bitmap that threads share under a lock, and the base of a plug-in's image set: the PNG
// files of a skin folder, each loaded by name on first read.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core_library/RefHolder.h"
#include "framework/Graphics.h"

class IServiceCoreWrap;

// Every use of the bitmap lies between Lock and Unlock on one thread (the lock is recursive).
class IBitmapShare : public IUnknown {
 public:
  STDMETHOD_(TBitmap*, Lock)() = 0;
  STDMETHOD_(void, Unlock)() = 0;
};
TW_DECLARE_INTERFACE_ID(IBitmapShare, "DB072EAD-8A2D-4215-B91D-142E985FDF40")

// Takes the bitmap; it is freed with the last reference.
ComPtr<IBitmapShare> CreateBitmapShare(std::unique_ptr<TBitmap> bitmap);

// A subclass declares its pictures by the base names of their files (DeclareImage in its
// constructor) and reads them with Image(), which looks for a missing file again at every read.
// UI thread.
class TTarnwickGraphicResourceManager {
 public:
  // The folder is the skin path the wrapper gives for `baseImageUrl` (such as
  // "skin://widget/module/VaultLink/").
  TTarnwickGraphicResourceManager(IServiceCoreWrap* serviceCore, const std::u16string& baseImageUrl);
  virtual ~TTarnwickGraphicResourceManager() = default;

  // The picture of a declared name, loaded on first read; none when there is no such name, no
  // file or no valid picture in it.
  TPngImage* FindImage(const std::u16string& name);
  const std::u16string& BaseDir() const { return FBaseDir; }

 protected:
  virtual std::u16string GetImageExtension() { return u".png"; }
  void DeclareImage(const std::u16string& name) { images_[name]; }
  TPngImage* Image(const std::u16string& name) { return FindImage(name); }
  // A new picture in the slot when the file exists and decodes; the slot stays empty otherwise.
  void LoadImageFile(std::unique_ptr<TPngImage>& slot, const std::u16string& name);

 private:
  std::u16string FBaseDir;
  std::u16string FExtension;
  std::map<std::u16string, std::unique_ptr<TPngImage>> images_;
};
