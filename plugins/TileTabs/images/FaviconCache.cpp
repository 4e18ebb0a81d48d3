/*
 * Finds, decodes and keeps the icons that tabs show for their pages. GetFavicon looks the tab's
 * address up in FaviconDict and, when the address is new, resolves it to an icon file that
 * TSharedFaviconManager decodes and shares by path. If the page has no icon of its own yet, the
 * favicon store is asked and the default icon is answered meanwhile. The store's change event
 * later fills the waiting entry and raises OnNotifyUpdate, so InitializeEvents must have run for
 * late icons to appear.
 */
#include "images/FaviconCache.h"

#include <algorithm>
#include <vector>

#include "core_library/YzIFaviconManagerV3.h"
#include "framework/ValueWrappers.h"
#include "platform/kernel.h"

namespace {

constexpr char16_t kChangedEvent[] = u"FaviconManager.Changed";

// Folds A to Z only; other letters must match exactly when two paths are compared.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return text;
}

}  // namespace

std::unique_ptr<TBitmap> LoadScaledBitmap(const std::u16string& fileName, int width, int height) {
  if (fileName.empty() || GetFileAttributesW(fileName.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
  std::unique_ptr<TBitmap> source(TBitmap::FromFile(fileName.c_str()));
  // GDI+ can hand back an object even for a file it could not decode, so the status has to be
  // tested as well as the pointer.
  if (!source || source->GetLastStatus() != Gdiplus::Ok || source->GetWidth() == 0) return nullptr;
  // A GDI+ bitmap made from a file keeps that file locked while it lives. Drawing into a separate
  // bitmap lets the source go on return, so the file can be rewritten later.
  return DrawnAt(source.get(), width, height);
}

std::unique_ptr<TBitmap> CreateSolidBitmap(Gdiplus::ARGB color, int width, int height) {
  auto bitmap = std::make_unique<TBitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, Gdiplus::Color(color));
  return bitmap;
}

std::unique_ptr<TBitmap> DrawnAt(TBitmap* source, int width, int height) {
  auto copy = std::make_unique<TBitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics graphics(copy.get());
  graphics.Clear(Gdiplus::Color(0, 255, 255, 255));
  // The aspect ratio is not kept: a 32 x 16 source drawn at 16 x 16 is halved in width only.
  graphics.DrawImage(source, Gdiplus::Rect(0, 0, width, height));
  return copy;
}

void TSharedFaviconManager::LoadFavicon(const std::u16string& key, ComPtr<ISharedFMXBitmap>* bitmap) {
  bitmap->Reset();
  if (auto found = Dict.find(key); found != Dict.end()) {
    *bitmap = found->second;
  } else if (auto decoded = LoadScaledBitmap(key, Size, Size)) {
    *bitmap = ComPtr<ISharedFMXBitmap>(TSharedFMXBitmapImpl::Make(std::move(decoded)));
    // Only decoded icons are entered, so a file that failed is tried again at the next call.
    Dict[key] = *bitmap;
  }
  // The stamp is set before Trim sorts by it, which puts the icon just answered among the newest.
  if (*bitmap) (*bitmap)->SetLastAccess(GetTickCount64());
  if (Dict.size() >= kMostEntries) Trim();
}

// The least recently answered go first; a view that holds one keeps showing it.
void TSharedFaviconManager::Trim() {
  std::vector<std::pair<ULONGLONG, std::u16string>> byAccess;
  byAccess.reserve(Dict.size());
  for (const auto& [key, bitmap] : Dict) byAccess.emplace_back(bitmap->GetLastAccess(), key);
  std::sort(byAccess.begin(), byAccess.end());
  // With 1000 entries, 1000 - 800 = 200 are dropped. The subtraction is unsigned, so Trim needs at
  // least kTrimmedEntries entries; equal stamps are ordered by key.
  const std::size_t drop = Dict.size() - kTrimmedEntries;
  for (std::size_t i = 0; i < drop; ++i) Dict.erase(byAccess[i].second);
}

TFaviconCacheFMX::TFaviconCacheFMX(IServiceCoreWrap* serviceCore, int faviconSize)
    : ServiceCore(serviceCore), FaviconSize(faviconSize),
      SharedFaviconManager(TSharedFaviconManager::Make(faviconSize)) {}

void TFaviconCacheFMX::InitializeEvents() {
  // The held listener marks the registration, so a second call adds no second handler. The handler
  // keeps a bare this: the cache must outlive the registration.
  if (!ServiceCore || FaviconManagerChangedListener) return;
  ServiceCore->AddEventHandler(false, kChangedEvent, FaviconManagerChangedListener.Put(), false,
                               [this](const std::u16string&, YzIEvent* event) { OnFaviconManagerChanged(event); });
}

void TFaviconCacheFMX::UnInitializeEvents() {
  if (!FaviconManagerChangedListener) return;
  if (ServiceCore) ServiceCore->RemoveEventListener(kChangedEvent, FaviconManagerChangedListener.Get());
  FaviconManagerChangedListener.Reset();
}

bool TFaviconCacheFMX::IsDefaultFaviconPath(const std::u16string& path) {
  // The path is resolved once and kept; an empty answer is not kept, so it is asked for again.
  if (DefaultFaviconPath.empty() && ServiceCore) DefaultFaviconPath = ServiceCore->GetSkinImagePath(u"favicon://default.ico");
  return !DefaultFaviconPath.empty() && Lower(path) == Lower(DefaultFaviconPath);
}

ComPtr<ISharedFMXBitmap> TFaviconCacheFMX::LoadPageFavicon(const std::u16string& uri, bool reload) {
  if (!ServiceCore) return {};
  const std::u16string path = ServiceCore->GetSkinImagePath((u"favicon://" + uri).c_str());
  // A page without its own icon can resolve to the default file. Answering null here lets
  // GetFavicon tell that case apart and ask the store.
  if (path.empty() || IsDefaultFaviconPath(path)) return {};
  // The shared icons are keyed by path, so a renewed file under the same path would otherwise be
  // answered with the old picture.
  if (reload) SharedFaviconManager->RemoveFavicon(path);
  ComPtr<ISharedFMXBitmap> bitmap;
  SharedFaviconManager->LoadFavicon(path, &bitmap);
  return bitmap;
}

ComPtr<ISharedFMXBitmap> TFaviconCacheFMX::GetDefaultFavicon() {
  // The default icon is held here and not in the shared dictionary, so Trim cannot drop it and
  // IsDefaultFaviconBitmap can compare pointers.
  if (DefaultFavicon || !ServiceCore) return DefaultFavicon;
  const std::u16string path = ServiceCore->GetSkinImagePath(u"favicon://default.ico");
  if (auto decoded = LoadScaledBitmap(path, FaviconSize, FaviconSize))
    DefaultFavicon = ComPtr<ISharedFMXBitmap>(TSharedFMXBitmapImpl::Make(std::move(decoded)));
  return DefaultFavicon;
}

ComPtr<ISharedFMXBitmap> TFaviconCacheFMX::GetFavicon(YzITab* tab, const std::u16string&) {
  const std::u16string uri = ServiceCore && tab ? ServiceCore->GetTabUri(tab) : std::u16string();
  if (uri.empty()) return GetDefaultFavicon();
  auto found = FaviconDict.find(uri);
  if (found != FaviconDict.end()) {
    if (found->second.Done && found->second.Favicon) return found->second.Favicon;
    // The address is known but its icon is pending or failed to load; the default is answered
    // without another request.
    return GetDefaultFavicon();
  }
  // The entry is made before the outcome is known. Its presence stops repeated requests and lets
  // OnFaviconManagerChanged recognise the address.
  TFaviconDictItem& item = FaviconDict[uri];
  if ((item.Favicon = LoadPageFavicon(uri, false))) {
    item.Done = true;
    return item.Favicon;
  }
  ComPtr<YzIFaviconManagerV3> store;
  // ServiceCore is not null here, because without it the address would be empty and the method
  // would have returned.
  ServiceCore->GetFaviconManagerV3(store.Put());
  if (store) {
    item.Requested = true;
    store->RequestFavicon(uri.c_str());
  }
  return GetDefaultFavicon();
}

bool TFaviconCacheFMX::IsDefaultFaviconBitmap(ISharedFMXBitmap* bitmap) const {
  return bitmap && bitmap == DefaultFavicon.Get();
}

void TFaviconCacheFMX::OnFaviconManagerChanged(YzIEvent* event) {
  if (!ServiceCore || !event) return;
  ComPtr<IYzIStringDictionaryWrap> parameters = ServiceCore->GetEventParameters(event);
  if (!parameters || parameters->GetValue(u"event") != u"Request" || parameters->GetValue(u"timing") != u"after" ||
      parameters->GetValue(u"result") != u"true")
    return;
  const std::u16string uri = parameters->GetValue(u"uri-id");
  auto found = FaviconDict.find(uri);
  // Icons fetched for addresses no tab has asked about here are ignored.
  if (found == FaviconDict.end()) return;
  found->second.Favicon = LoadPageFavicon(uri, true);
  // Done is set even if the load gave nothing; GetFavicon then goes on answering the default until
  // another event brings an icon.
  found->second.Done = true;
  if (found->second.Favicon && OnNotifyUpdate) OnNotifyUpdate(uri, found->second.Favicon.Get());
}

bool PngEncoder(CLSID* clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // The size is in bytes and exceeds count times the structure, as the strings that MimeType
  // points to lie in the same buffer. The buffer must therefore live through the loop.
  std::vector<BYTE> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (encoders[i].MimeType && std::u16string(encoders[i].MimeType) == u"image/png") {
      *clsid = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}
