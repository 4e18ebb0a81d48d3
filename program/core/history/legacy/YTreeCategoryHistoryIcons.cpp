// The history tree's pictures: each page's favicon drawn over the room of its row's image, or
// the row's own image from the drawn image list when the page has none.
#include <memory>

#include "FaviconIconCache.h"
#include "YTreeCategoryHistory.h"
#include "core_library/ServiceLookup.h"
#include "core_library/ValueObjects.h"
#include "core_library/YzIGraphicResourceService.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YTreeCtrl.h"
#include "ombrixlib/YyxInit.h"
#include "platform/com/stream.h"
#include "platform/gdi/gdiplus.h"
#include "platform/kernel.h"

namespace history {
namespace {

// The image's room left of the row's text, where the tree would draw it.
constexpr int kImageOffset = 19;
constexpr int kIconSize = 16;

// Returns an icon the caller must destroy, or null when a step fails. The bytes go through a
// memory stream because GDI+ decodes pictures from an IStream, not from a plain buffer.
HICON DecodeIcon(const std::string& bytes) {
  IStream* raw = nullptr;
  // TRUE ties the memory block to the stream, so releasing the stream also frees the block and no
  // handle has to be kept.
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, &raw)) || !raw) return nullptr;
  ComPtr<IStream> stream = ComPtr<IStream>::Adopt(raw);
  ULONG written = 0;
  LARGE_INTEGER start{};
  // Writing leaves the stream's position at the end, so without the seek the decoder would find
  // nothing to read. A short write counts as a failure, since it would leave a truncated picture.
  if (FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), &written)) || written != bytes.size() ||
      FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
    return nullptr;
  GpBitmap* decoded = nullptr;
  GdipCreateBitmapFromStream(stream.Get(), &decoded);
  // Takes ownership before anything is checked, so the early return below cannot leak the bitmap.
  // A failed decode shows as a null pointer here, which is why the status of the call above is not
  // read.
  std::unique_ptr<Gdiplus::Bitmap> bitmap(decoded);
  HICON icon = nullptr;
  if (!bitmap || GdipCreateHICONFromBitmap(bitmap.get(), &icon) != Gdiplus::Ok) return nullptr;
  return icon;
}

}  // namespace

bool TreeThemesLoaded() {
  YThemeManager* themes = YyxGetThemeManager();
  return themes && themes->IsLoaded();
}

void YTreeCategory::SetImageList(YIImageListEx* images) { images_ = ComPtr<YIImageListEx>(images); }

void YTreeCategory::DrawRowImage(HTREEITEM row, NMTVCUSTOMDRAW* draw, int x, int y) {
  int image = 0, selected = 0;
  if (!images_ || !draw || !tree_.GetItemImage(row, image, selected)) return;
  images_->Draw(image, draw->nmcd.hdc, x, y);
}

// Tries the file as a real icon first, scaled to 16 by 16, and only then by its content. The
// second try matters because favicons are stored under .ico whatever their format, and LoadImageW
// refuses a PNG with that name.
HICON YTreeCategoryHistory::LoadIconFile(const std::u16string& path) {
  if (!FaviconsEnabled() || !::PathFileExistsW(path.c_str())) return nullptr;
  if (HICON icon = static_cast<HICON>(::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, kIconSize, kIconSize, LR_LOADFROMFILE)))
    return icon;
  std::string bytes;
  if (!tw::ReadWholeFile(path.c_str(), bytes) || bytes.empty()) return nullptr;
  return DecodeIcon(bytes);
}

HICON YTreeCategoryHistory::LoadFaviconIcon(const std::u16string& address) {
  auto resources = ServiceByName<YzIGraphicResourceService>("GraphicResourceService");
  StringPtr path;
  if (!resources || FAILED(resources->GetResourcePath((u"favicon://" + address).c_str(), path.Put(), 0)) || !path)
    return nullptr;
  return FaviconIconCache::Instance().Lookup(GetStdStringFromInterface(path.Get(), u""), &LoadIconFile);
}

LRESULT YTreeCategoryHistory::DrawRowIcon(HTREEITEM row, NMTVCUSTOMDRAW* draw) {
  RowData* record = Record(row);
  RECT text{};
  if (!record || !draw || !tree_.GetItemRect(row, &text, true)) return 0;
  // With the text at 40 the icon starts at 21 and ends at 37, which leaves three pixels before the
  // text.
  const int x = text.left - kImageOffset;
  const int y = text.top + (TreeThemesLoaded() ? 2 : 0);
  // Rows of another kind get an empty address and so fall through to the row's own image, as does
  // a page whose entry has no "uri" or whose icon cannot be loaded.
  const std::u16string uri = record->kind == 2 ? EntryText(record->entry.Get(), u"uri") : std::u16string();
  if (HICON icon = uri.empty() ? nullptr : LoadFaviconIcon(uri)) {
    // Twice at one place: a half-transparent edge is drawn as dark as the tree draws its images.
    ::DrawIconEx(draw->nmcd.hdc, x, y, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    ::DrawIconEx(draw->nmcd.hdc, x, y, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    ::DestroyIcon(icon);
    return 0;
  }
  DrawRowImage(row, draw, x, y);
  return 0;
}

}  // namespace history
