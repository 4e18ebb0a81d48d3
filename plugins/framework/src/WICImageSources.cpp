// The pictures' animation, their two sources (a stream, a bitmap), the encoder formats by file
// name, and the reference-counted holders that share pictures and bitmaps.
#include <cstring>
#include <mutex>

#include "framework/ThreadTimer.h"
#include "framework/WICImage.h"
#include "platform/com/object.h"
#include "platform/utf16.h"

namespace {

// Owns a bitmap that several pictures may use through their frames. GDI+ refuses to work on one
// object from two threads at once, hence the lock. Each Lock needs its Unlock on the same thread,
// and the pointer is to be used only in between.
class TSharedGDIPlusBitmapImpl final : public tw::ComObject<TSharedGDIPlusBitmapImpl, ISharedGDIPlusBitmap> {
 public:
  explicit TSharedGDIPlusBitmapImpl(std::unique_ptr<Gdiplus::Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}
  STDMETHODIMP_(Gdiplus::Bitmap*) Lock() override {
    lock_.lock();
    return bitmap_.get();
  }
  STDMETHODIMP_(void) Unlock() override { lock_.unlock(); }

 private:
  // Recursive, so a thread that already holds the bitmap can lock it again without blocking
  // itself.
  std::recursive_mutex lock_;
  const std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

// Has no lock, unlike the GDI+ holder. The bitmap lives as long as the holder, so whoever uses the
// pointer must keep a reference to the holder.
class TBitmapHolderImpl final : public tw::ComObject<TBitmapHolderImpl, IBitmapHolder> {
 public:
  explicit TBitmapHolderImpl(std::unique_ptr<TBitmap> bitmap) : bitmap_(std::move(bitmap)) {}
  STDMETHODIMP_(TBitmap*) GetBitmap() override { return bitmap_.get(); }

 private:
  const std::unique_ptr<TBitmap> bitmap_;
};

// Holds either a finished picture or a bare bitmap that is turned into a picture on the first
// GetImage. Size and emptiness are answered from whichever is there, so asking for them doesn't
// cause the conversion.
class TSharedWICImageImpl final : public tw::ComObject<TSharedWICImageImpl, ISharedWICImage> {
 public:
  explicit TSharedWICImageImpl(std::unique_ptr<TWICImageBase> image) : image_(std::move(image)) {}
  explicit TSharedWICImageImpl(std::unique_ptr<TBitmap> bitmap) : source_(std::move(bitmap)) {}

  STDMETHODIMP_(TWICImageBase*) GetImage() override {
    if (source_) {
      // The release hands the bitmap over to the picture and empties source_, so this runs once
      // and the other methods turn to image_ afterwards. The frames are built within the
      // constructor, which is why the source data can be dropped right after it.
      image_ = std::make_unique<TWICBitmap>(source_.release(), true, wioNone);
      image_->ReleaseSourceData();
    }
    return image_.get();
  }
  // Counts four bytes per pixel for a single frame, so 1000 x 500 gives 2000000; further frames of
  // an animation aren't included. The cast on the first factor keeps the product from overflowing
  // an INT.
  STDMETHODIMP_(LONGLONG) GetMemorySize() override { return LONGLONG(GetWidth()) * GetHeight() * 4; }
  STDMETHODIMP_(INT) GetWidth() override {
    return source_ ? source_->Width() : image_ ? image_->OriginalWidth() : 0;
  }
  STDMETHODIMP_(INT) GetHeight() override {
    return source_ ? source_->Height() : image_ ? image_->OriginalHeight() : 0;
  }
  STDMETHODIMP_(bool) IsEmpty() override { return !(image_ && !image_->Empty()) && !(source_ && !source_->Empty()); }

 private:
  std::unique_ptr<TWICImageBase> image_;
  std::unique_ptr<TBitmap> source_;
};

// The alpha value sits in the top eight bits of a pixel, and a single nonzero one is enough. A
// bitmap whose alpha is zero throughout counts as having none.
bool HasAlpha(const TBitmap& bitmap) {
  for (int row = 0; row < bitmap.Height(); ++row)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.ScanLine(row)[x] >> 24) return true;
  return false;
}

}  // namespace

ComPtr<ISharedGDIPlusBitmap> CreateSharedGDIPlusBitmap(std::unique_ptr<Gdiplus::Bitmap> bitmap) {
  return ComPtr<ISharedGDIPlusBitmap>(TSharedGDIPlusBitmapImpl::Make(std::move(bitmap)));
}

ComPtr<IBitmapHolder> CreateBitmapHolder(std::unique_ptr<TBitmap> bitmap) {
  return ComPtr<IBitmapHolder>(TBitmapHolderImpl::Make(std::move(bitmap)));
}

ComPtr<ISharedWICImage> CreateSharedWICImage(std::unique_ptr<TWICImageBase> image) {
  return ComPtr<ISharedWICImage>(TSharedWICImageImpl::Make(std::move(image)));
}

ComPtr<ISharedWICImage> CreateSharedWICImage(std::unique_ptr<TBitmap> bitmap) {
  return ComPtr<ISharedWICImage>(TSharedWICImageImpl::Make(std::move(bitmap)));
}

// Matches the text from the last dot on without regard to case, so "Photo.JPG" gives the JPEG
// container. No dot or an unlisted extension gives GUID_NULL, which callers have to check for.
GUID TWICImageBase::SelectEncoderFormatFromExtenion(const std::u16string& fileName) {
  struct Format {
    const char16_t* extension;
    GUID container;
  };
  // Static, so the GUID texts are parsed once, on the first call.
  static const Format kFormats[] = {
      {u".bmp", tw::GuidFromText("0AF1D87E-FCFE-4188-BDEB-A7906471CBE3")},
      {u".tiff", tw::GuidFromText("163BCC30-E2E9-4F0B-961D-A3E9FDB788A3")},
      {u".tif", tw::GuidFromText("163BCC30-E2E9-4F0B-961D-A3E9FDB788A3")},
      {u".png", tw::GuidFromText("1B7CFAF4-713F-473C-BBCD-6137425FAEAF")},
      {u".gif", tw::GuidFromText("1F8A5601-7D4D-4CBD-9C82-1BC8D4EEB9A5")},
      {u".jpeg", tw::GuidFromText("19E4A5AA-5662-4FC5-A0C0-1758028E1057")},
      {u".jpg", tw::GuidFromText("19E4A5AA-5662-4FC5-A0C0-1758028E1057")},
      {u".ico", tw::GuidFromText("A3A860C4-338F-4C17-919A-FBA4B5628F21")},
  };
  const std::size_t dot = fileName.find_last_of(u'.');
  if (dot == std::u16string::npos) return GUID_NULL;
  const std::u16string extension = fileName.substr(dot);
  for (const Format& format : kFormats)
    if (tw::WideCompareNoCase(extension, format.extension) == 0) return format.container;
  return GUID_NULL;
}

// Does nothing for a still picture or a single frame. Calling it again replaces the renderer and
// reuses the timer; it goes on from the current frame.
void TWICImageBase::StartAnimation(IWICImageRenderer* renderer) {
  if (!animated_ || frames_.size() <= 1) return;
  renderer_ = ComPtr<IWICImageRenderer>(renderer);
  if (!timer_) {
    timer_ = std::make_unique<TThreadTimer>();
    timer_->SetOnTimer([this](TThreadTimer&) { Step(); });
  }
  timer_->SetInterval(frames_[std::size_t(frameIndex_)].FrameDelay);
  timer_->SetEnabled(true);
  animationStarted_ = true;
}

// Leaves frameIndex_ and loopsDone_ as they are, so a later start resumes here instead of from the
// first frame.
void TWICImageBase::StopAnimation() {
  if (timer_) timer_->SetEnabled(false);
  renderer_.Reset();
  animationStarted_ = false;
}

// A loop count of 0 means without end.
bool TWICImageBase::IsAnimationRunning() const {
  return animated_ && renderer_ && !frames_.empty() && (loopCount_ == 0 || loopsDone_ < loopCount_) &&
         animationStarted_;
}

// Handles one tick: the timer rests while the frame is rendered and is then set to the delay of
// the next one, as delays differ between frames.
void TWICImageBase::Step() {
  timer_->SetEnabled(false);
  if (renderer_) renderer_->Render();
  frameIndex_ = (frameIndex_ + 1) % int(frames_.size());
  // A loop counts as done on reaching the last frame, not on wrapping round. With three frames and
  // a loop count of 1, the index goes 0, 1, 2 and the animation ends there, with the last frame as
  // the current one.
  if (loopCount_ != 0 && frameIndex_ == int(frames_.size()) - 1) ++loopsDone_;
  // Asked only after Render, so a StopAnimation called from inside it keeps the timer off.
  const bool runOn = IsAnimationRunning();
  if (runOn) timer_->SetInterval(frames_[std::size_t(frameIndex_)].FrameDelay);
  timer_->SetEnabled(runOn);
  animationStarted_ = runOn;
}

TWICShellImageFromIStream::TWICShellImageFromIStream(IStream* stream, TWICImageOrientation orientation)
    : TWICImageBase(orientation), stream_(stream) {
  LoadImage();
}

// Reads from the present position to the end, so the picture needn't start at the beginning of the
// stream.
bool TWICShellImageFromIStream::ReadSourceBytes(std::string& bytes) {
  bytes.clear();
  if (!stream_) return false;
  char chunk[16384];
  ULONG read = 0;
  while (SUCCEEDED(stream_->Read(chunk, sizeof chunk, &read)) && read > 0) bytes.append(chunk, read);
  LARGE_INTEGER back{};
  // Goes back by the number of bytes read, for instance -5000 after 5000, which returns to the
  // starting point wherever that was.
  back.QuadPart = -LONGLONG(bytes.size());
  stream_->Seek(back, STREAM_SEEK_CUR, nullptr);  // the GDI+ decoder reads from the same place
  return !bytes.empty();
}

HRESULT TWICShellImageFromIStream::CreateSourceGPBitmap(std::unique_ptr<Gdiplus::Bitmap>& bitmap) {
  if (!stream_) return E_FAIL;
  bitmap.reset(Gdiplus::Bitmap::FromStream(stream_.Get()));
  // FromStream can return an object even if decoding failed; only its status tells.
  if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok) return S_OK;
  bitmap.reset();
  return E_FAIL;
}

// With a null stream the new object's constructor loads nothing, and CopyInto then supplies the
// frames. The copy can't read the source again.
std::unique_ptr<TWICImageBase> TWICShellImageFromIStream::CreateCopy() const {
  auto copy = std::make_unique<TWICShellImageFromIStream>(nullptr, Orientation());
  CopyInto(*copy);
  return copy;
}

// With ownsBitmap the picture takes over the bitmap and deletes it in ReleaseSourceData; otherwise
// it stays the caller's.
TWICBitmap::TWICBitmap(TBitmap* bitmap, bool ownsBitmap, TWICImageOrientation orientation)
    : TWICImageBase(orientation), bitmap_(bitmap), ownsBitmap_(ownsBitmap) {
  LoadImage();
}

TWICBitmap::~TWICBitmap() { ReleaseSourceData(); }

// Can be called repeatedly, as it is by GetImage above and then by the destructor: the cleared
// pointer makes the second delete a no-op. The decoded frames aren't touched.
void TWICBitmap::ReleaseSourceData() {
  if (ownsBitmap_) delete bitmap_;
  bitmap_ = nullptr;
}

// A bitmap with alpha keeps it; one without is taken as opaque.
HRESULT TWICBitmap::CreateSourceGPBitmap(std::unique_ptr<Gdiplus::Bitmap>& bitmap) {
  if (!bitmap_ || bitmap_->Empty()) return E_FAIL;
  // Treating a bitmap whose alpha is zero everywhere as having alpha would make it fully
  // transparent.
  if (!HasAlpha(*bitmap_)) {
    bitmap.reset(Gdiplus::Bitmap::FromHBITMAP(bitmap_->Handle(), nullptr));
  } else {
    bitmap = std::make_unique<Gdiplus::Bitmap>(bitmap_->Width(), bitmap_->Height(), Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Rect all(0, 0, bitmap_->Width(), bitmap_->Height());
    Gdiplus::BitmapData locked{};
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &locked) != Gdiplus::Ok)
      return E_FAIL;
    // Row by row, since the stride of the locked bits needn't equal the width times four.
    for (int row = 0; row < bitmap_->Height(); ++row)
      std::memcpy(static_cast<BYTE*>(locked.Scan0) + std::ptrdiff_t(row) * locked.Stride, bitmap_->ScanLine(row),
                  std::size_t(bitmap_->Width()) * 4);
    bitmap->UnlockBits(&locked);
  }
  if (bitmap && bitmap->GetLastStatus() == Gdiplus::Ok) return S_OK;
  bitmap.reset();
  return E_FAIL;
}

std::unique_ptr<TWICImageBase> TWICBitmap::CreateCopy() const {
  auto copy = std::make_unique<TWICBitmap>(nullptr, false, Orientation());
  CopyInto(*copy);
  return copy;
}
