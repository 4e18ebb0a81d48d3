/*
 * Turns a resource address into a file path (GetResourcePath) or into a cached image object
 * (GetImage). Path requests go to the scheme's provider first and then to the skin and menu
 * folders. Image requests read a cache that CacheImage and CacheImageFor fill through Store; when
 * no timed entry is live, GetImage may draw a tinted skin picture itself and then fires an event
 * whose handlers can put the image in. The cache and its expiry index point into each other, so
 * Store, Erase and ClearAll change both together.
 */
#include "GraphicResourceService.h"

#include <climits>
#include <vector>

#include "GraphicsFolders.h"
#include "core_library/Contract.h"
#include "core_library/DibImage.h"
#include "core_library/HResultGuard.h"
#include "core_library/ScreenDpi.h"
#include "core_library/ServiceLookup.h"
#include "core_library/YzIEventService.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr char16_t kSkinPrefix[] = u"skin://";
constexpr char16_t kNonScalingSkinPrefix[] = u"skin@non-scaling://";
constexpr char16_t kWidgetPrefix[] = u"widget://";
constexpr char16_t kMenuPrefix[] = u"menu://";
constexpr char16_t kGetDynamicImage[] = u"GraphicResourceService.GetDynamicImage";
// Tinted skin pictures are made again at most once a day.
constexpr UINT kTintedPictureLifetime = 86400000;

bool StartsWith(const std::u16string& text, std::u16string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool FileExists(const std::u16string& path) { return !path.empty() && PathFileExistsW(path.c_str()); }

// `out` is written only on success and receives the new string's reference, which the caller must
// release.
HRESULT AnswerText(const std::u16string& text, YzIString** out) {
  YziString* string = YziString::FromStdString(text);
  if (!string) return E_OUTOFMEMORY;
  *out = string;
  return S_OK;
}

// The skin address's scaling and the text after its prefix; false for other addresses.
bool SplitSkinUrl(const std::u16string& url, bool* scaling, std::u16string* rest) {
  if (StartsWith(url, kSkinPrefix)) {
    *scaling = true;
    *rest = url.substr(std::size(kSkinPrefix) - 1);
    return true;
  }
  if (StartsWith(url, kNonScalingSkinPrefix)) {
    *scaling = false;
    *rest = url.substr(std::size(kNonScalingSkinPrefix) - 1);
    return true;
  }
  return false;
}

// Looks in one variant folder: "default" for 100, "@125" for 125. The exact spelling is tried
// first, and only then are the names matched without regard to case. Empty when the joined path
// leaves the variant folder or nothing matches.
std::u16string FindSkinVariant(const std::u16string& folder, const std::u16string& relativePath, int scale) {
  const std::u16string variant = scale == 100 ? std::u16string(u"default") : tw::WideFormat(u"@%03d", scale);
  const std::u16string variantFolder = AppendToFolder(folder, variant);
  std::u16string path = JoinPathInside(variantFolder, relativePath);
  if (path.empty()) return {};
  return FileExists(path) ? path : FindPathIgnoringCase(variantFolder, path);
}

std::u16string MakeScaledCopy(const std::u16string& found, int percent, int foundScale) {
  if (percent == foundScale) return found;
  const std::u16string copy = tw::WideFormat(u"%s@x%d.png", found.c_str(), percent);
  if (!FileExists(copy)) {
    // A copy that cannot be written is not reported: the name is answered all the same. The
    // image save replaces the file whole, which matters because a copy on disk is reused as it
    // is and one cut short would never be made again.
    // A size past the int range has no image to be drawn into.
    DibImage image;
    // The product is taken in 64 bits, since an int length times the percentage could overflow.
    // The division drops the fraction: 30 pixels at 125 give 3750 / 100 = 37.
    auto scaled = [percent](int length) { return 1LL * length * percent / 100; };
    if (SUCCEEDED(image.LoadFileDirect(found.c_str())) && scaled(image.width) <= INT_MAX &&
        scaled(image.height) <= INT_MAX)
      image.SaveFile(copy.c_str(), u"image/png", int(scaled(image.width)), int(scaled(image.height)));
  }
  return copy;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

template <class Interface>
ComPtr<Interface> GetService(const char* name) {
  UnknownPtr service;
  if (FAILED(GetServiceByContract(service.Put(), MakeContract(name).c_str()))) return {};
  return service.template As<Interface>();
}

}  // namespace

std::u16string ResolveSkinFile(const std::u16string& folder, const std::u16string& relativePath, bool scaling) {
  // Whole percent with the fraction dropped: 96 DPI gives 100, 120 gives 125 and 144 gives 150.
  // With scaling on, anything above 150 has the 200 variant as its target.
  const int percent = GetScreenDpi() * 100 / 96;
  int target = 200;
  if (!scaling || percent <= 100) {
    target = 100;
  } else if (percent <= 125) {
    target = 125;
  } else if (percent <= 150) {
    target = 150;
  }
  std::u16string found;
  int foundScale = 100;
  // The first variant that holds the picture wins, and foundScale remembers it for the comparison
  // in MakeScaledCopy. At 150 percent the order is "@150", "@125", "default".
  for (int scale : {target, 125, 100}) {
    foundScale = scale;
    found = FindSkinVariant(folder, relativePath, scale);
    if (!found.empty()) break;
  }
  if (found.empty()) return {};
  if (scaling && found.find(u".png") != std::u16string::npos) return MakeScaledCopy(found, percent, foundScale);
  return found;
}

HRESULT ApplyAlphaToImageFile(LPCWSTR value, LPCWSTR path, DibImage* target) {
  if (!value || !path || !target) return E_INVALIDARG;
  const std::u16string digits(value);
  if (digits.size() != 2 || HexDigit(digits[0]) < 0 || HexDigit(digits[1]) < 0) return E_INVALIDARG;
  // Two digits give 0 to 255, so the factor runs from 0 to 1: "80" is 8 * 16 + 0 = 128, and 128 /
  // 255 is about 0.5.
  const float factor = float(HexDigit(digits[0]) * 16 + HexDigit(digits[1])) / 255.0f;

  Gdiplus::ColorMatrix matrix{};
  // The identity matrix leaves the colours as they are. Only the alpha entry m[3][3] differs, so
  // each pixel's own alpha is multiplied and transparent parts stay transparent.
  for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
  matrix.m[3][3] = factor;
  Gdiplus::ImageAttributes attributes;
  if (attributes.SetColorMatrix(&matrix) != Gdiplus::Ok) return E_FAIL;

  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromFile(path));
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return E_FAIL;
  const INT width = INT(picture->GetWidth());
  const INT height = INT(picture->GetHeight());
  target->Create(width, height);
  if (!target->graphics) return E_FAIL;
  target->graphics->Clear(Gdiplus::Color(0, 0, 0, 0));
  target->graphics->DrawImage(picture.get(), Gdiplus::Rect(0, 0, width, height), 0, 0, width, height,
                              Gdiplus::UnitPixel, &attributes);
  return S_OK;
}

ComPtr<GraphicResourceService> GraphicResourceService::Create() { return Make(); }

GraphicResourceService::~GraphicResourceService() {
  ClearAll();
  providers_.clear();
}

STDMETHODIMP GraphicResourceService::RegisterSchemeHandler(LPCWSTR scheme, YzIGraphicResourceHandler* provider) {
  if (!scheme || !provider) return E_INVALIDARG;
  return GuardHResult([&] {
    // try_emplace leaves an existing entry alone, so a second registration of a scheme fails and
    // the first provider stays until it is unregistered.
    auto [it, added] = providers_.try_emplace(scheme);
    if (!added) return E_FAIL;
    it->second = ComPtr<YzIGraphicResourceHandler>(provider);
    return S_OK;
  });
}

STDMETHODIMP GraphicResourceService::UnregisterSchemeHandler(LPCWSTR scheme) {
  if (!scheme) return E_INVALIDARG;
  return GuardHResult([&] {
    auto it = providers_.find(scheme);
    if (it == providers_.end()) return S_FALSE;
    // Moved out before the erase, so that the release, which may run the provider's own code,
    // comes when the lambda ends and the map is already in order.
    ComPtr<YzIGraphicResourceHandler> provider = std::move(it->second);
    providers_.erase(it);
    return S_OK;
  });
}

STDMETHODIMP GraphicResourceService::GetResourcePath(LPCWSTR urlText, YzIString** out, BYTE flag) {
  if (!urlText) return E_INVALIDARG;
  if (!out) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string url(urlText);
    const std::size_t schemeEnd = url.find(u"://");
    if (schemeEnd != std::u16string::npos && schemeEnd >= 1) {
      auto it = providers_.find(url.substr(0, schemeEnd));
      if (it != providers_.end()) {
        // The provider may unregister itself while it answers.
        ComPtr<YzIGraphicResourceHandler> provider = it->second;
        HRESULT hr = provider->Resolve(urlText, out, flag);
        // E_NOTIMPL is how a provider passes: the built-in rules below then get the address. Any
        // other result, success or failure, is final.
        if (hr != E_NOTIMPL) return hr;
      }
    }

    bool scaling = false;
    std::u16string relativePath;
    if (SplitSkinUrl(url, &scaling, &relativePath)) {
      // Addresses with a query name a picture made at run time: GetImage serves them.
      if (url.find(u'?') != std::u16string::npos) return AnswerText(url, out);
      std::u16string folder;
      FolderLookup lookup = LookUpFolder(u"user.setting.skin", &folder);
      if (lookup == FolderLookup::kNoDirectoryService) return E_FAIL;
      // When the user's skin has no known folder or lacks the picture, the search goes on in the
      // base skin. A missing directory service has already ended it, as the base folder comes from
      // there too.
      if (lookup == FolderLookup::kFound) {
        std::u16string file = ResolveSkinFile(folder, relativePath, scaling);
        if (!file.empty()) return AnswerText(file, out);
      }
      if (LookUpFolder(u"rc.skins", &folder) != FolderLookup::kFound) return E_FAIL;
      std::u16string file = ResolveSkinFile(folder, relativePath, scaling);
      if (file.empty()) return E_FAIL;
      return AnswerText(file, out);
    }
    if (StartsWith(url, kWidgetPrefix)) return AnswerText(url, out);
    if (StartsWith(url, kMenuPrefix)) {
      std::u16string chrome;
      if (LookUpFolder(u"client.chrome", &chrome) != FolderLookup::kFound) return E_FAIL;
      // The join keeps the path inside the menu folder; whether a file exists there is not tested.
      std::u16string path = JoinPathInside(AppendToFolder(chrome, u"menu"), url.substr(std::size(kMenuPrefix) - 1));
      if (path.empty()) return E_FAIL;
      return AnswerText(path, out);
    }
    return E_FAIL;
  });
}

STDMETHODIMP GraphicResourceService::GetImage(LPCWSTR urlText, IUnknown** out) {
  if (!urlText) return E_INVALIDARG;
  if (!out) return E_POINTER;
  return GuardHResult([&]() -> HRESULT {
    const std::u16string url(urlText);
    auto it = cache_.find(url);
    // Only a live entry with an expiry is answered straight away. For one without an expiry the
    // event still fires, so a handler can replace the image, and the stored one is the answer when
    // none does.
    if (it != cache_.end() && it->second.expiry != kNoExpiry) {
      if (it->second.expiry >= GetTickCount()) {
        *out = UnknownPtr(it->second.object).Detach();
        return S_OK;
      }
      // Holds the object past Erase, so that its release runs when both tables agree again. `it`
      // is invalid from then on and is looked up anew below.
      std::vector<UnknownPtr> expired;
      Erase(it, expired);
    }

    bool scaling = false;
    std::u16string rest;
    if (SplitSkinUrl(url, &scaling, &rest) && rest.find(u'?') != std::u16string::npos) {
      HRESULT hr = CacheTintedSkinPicture(url, rest, scaling);
      if (FAILED(hr)) return hr;
    }

    FireGetDynamicImage(urlText);

    // Looked up again because the tint step and the handlers may have added, replaced or removed
    // entries. No entry at this point means that nobody supplied the image.
    it = cache_.find(url);
    if (it == cache_.end()) return E_INVALIDARG;
    *out = UnknownPtr(it->second.object).Detach();
    return S_OK;
  });
}

// S_OK also when the picture or its alpha value is not there: the event may still produce it.
HRESULT GraphicResourceService::CacheTintedSkinPicture(const std::u16string& url, const std::u16string& rest,
                                                       bool scaling) {
  const std::size_t mark = rest.find(u'?');
  const std::u16string relativePath = rest.substr(0, mark);
  const std::u16string query = rest.substr(mark + 1);
  std::u16string folder;
  FolderLookup lookup = LookUpFolder(u"rc.skins", &folder);
  if (lookup == FolderLookup::kNoDirectoryService) return E_FAIL;
  if (lookup != FolderLookup::kFound) return S_OK;
  const std::u16string file = ResolveSkinFile(folder, relativePath, scaling);
  if (file.empty()) return S_OK;

  constexpr std::u16string_view kAlpha = u"alpha=";
  // For "a.png?alpha=80&v=1" the query is "alpha=80&v=1": the value starts at 6, the next '&' is
  // at 8, and the two characters between them are "80".
  const std::size_t alpha = query.find(kAlpha);
  if (alpha == std::u16string::npos) return S_OK;
  const std::size_t valueStart = alpha + kAlpha.size();
  const std::size_t valueEnd = query.find(u'&', valueStart + 1);
  const std::u16string value =
      query.substr(valueStart, valueEnd == std::u16string::npos ? std::u16string::npos : valueEnd - valueStart);

  DibImage picture;
  // A value other than two hexadecimal digits, or a file that cannot be decoded, fails the whole
  // GetImage call before the event fires, whereas a missing parameter or file leaves the answer to
  // the event.
  HRESULT hr = ApplyAlphaToImageFile(value.c_str(), file.c_str(), &picture);
  if (FAILED(hr)) return hr;
  // Stored as the PNG bytes the render layer decodes with LoadImageFromMemory.
  ComPtr<YzIMemory> png;
  if (SUCCEEDED(picture.SaveStream(png.Put(), u"image/png", 0, 0, false, 0)) && png)
    CacheImageFor(url.c_str(), png.Get(), kTintedPictureLifetime);
  return S_OK;
}

// Handlers answer by storing an image under the address given as "id"; the result array is not
// read. GetImage reads the cache right after this call, so an image stored later serves only later
// requests.
void GraphicResourceService::FireGetDynamicImage(LPCWSTR url) {
  ComPtr<YzIEventService> events = GetService<YzIEventService>("EventService");
  if (!events) return;
  ComPtr<YziStringDictionary> parameters = YziStringDictionary::Create();
  if (!parameters) return;
  parameters->SetValue(u"event", kGetDynamicImage);
  parameters->SetValue(u"timing", u"before");
  parameters->SetValue(u"id", url);
  ComPtr<YzIStringArray> results;
  events->FireEventNow(kGetDynamicImage, parameters.Get(), results.Put());
}

STDMETHODIMP GraphicResourceService::CacheImage(LPCWSTR key, IUnknown* image) {
  return Store(key, image, kNoExpiry);
}

STDMETHODIMP GraphicResourceService::CacheImageFor(LPCWSTR key, IUnknown* image, UINT milliseconds) {
  return Store(key, image, DWORD(GetTickCount() + milliseconds));
}

HRESULT GraphicResourceService::Store(LPCWSTR key, IUnknown* image, DWORD expiry) {
  if (!key || !image) return E_INVALIDARG;
  return GuardHResult([&] {
    // Entries whose time has passed go now, not only when their own address is asked for
    // again: addresses that are never asked again would otherwise keep their images forever.
    std::vector<UnknownPtr> dropped;
    DropExpired(GetTickCount(), dropped);
    // Nodes of an unordered_map do not move on a rehash, so the index may keep a pointer to this
    // key for as long as the entry exists.
    auto [it, inserted] = cache_.try_emplace(key);
    Entry& entry = it->second;
    ExpiryIndex::iterator position = byExpiry_.end();
    if (expiry != kNoExpiry) {
      try {
        // The new index place is made before the old one is removed: if this throws, an existing
        // entry keeps its image and expiry, and a fresh one is taken out again.
        position = byExpiry_.emplace(expiry, &it->first);
      } catch (...) {
        if (inserted) cache_.erase(it);
        throw;
      }
    }
    if (entry.expiry != kNoExpiry) byExpiry_.erase(entry.expiryPosition);
    // The replaced object lives until the lambda returns, when entry and index agree. Releasing it
    // here could run foreign code that calls back into a half-changed cache.
    UnknownPtr old = std::move(entry.object);
    entry.object = UnknownPtr(image);
    entry.expiry = expiry;
    entry.expiryPosition = position;
    return S_OK;
  });
}

void GraphicResourceService::Erase(Cache::iterator entry, std::vector<UnknownPtr>& dropped) {
  dropped.push_back(std::move(entry->second.object));  // first: it is the one step that may throw
  // The position is stored in the cache entry, so the index has to be updated before that entry is
  // erased.
  if (entry->second.expiry != kNoExpiry) byExpiry_.erase(entry->second.expiryPosition);
  cache_.erase(entry);
}

// An entry lasts through its expiry tick, as in GetImage: one with expiry 5000 stays at 5000 and
// goes at 5001. Entries without an expiry are not in the index and stay.
void GraphicResourceService::DropExpired(DWORD now, std::vector<UnknownPtr>& dropped) {
  // The index is ordered as the expiry test compares, so the expired entries are its front.
  while (!byExpiry_.empty() && byExpiry_.begin()->first < now) Erase(cache_.find(*byExpiry_.begin()->second), dropped);
}

STDMETHODIMP GraphicResourceService::RemoveCachedImage(LPCWSTR key) {
  if (!key) return E_INVALIDARG;
  return GuardHResult([&] {
    auto it = cache_.find(key);
    if (it == cache_.end()) return S_FALSE;
    std::vector<UnknownPtr> dropped;
    Erase(it, dropped);
    return S_OK;
  });
}

STDMETHODIMP GraphicResourceService::ClearAll() {
  DiscardGeneratedFiles();
  Cache dropped;
  // Swapped into a local so that the objects are released on return, with both tables empty. The
  // index points at keys now held by `dropped`, which outlives the clear below.
  dropped.swap(cache_);
  byExpiry_.clear();
  return S_OK;
}

STDMETHODIMP GraphicResourceService::DiscardGeneratedFiles() { return S_OK; }
