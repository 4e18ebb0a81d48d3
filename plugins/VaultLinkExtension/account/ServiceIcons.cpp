#include "account/ServiceIcons.h"

#include "account/OmbrixPassImageRes.h"
#include "api/DownloadDataThread.h"
#include "framework/MainThreadWake.h"
#include "framework/ShellUtilities.h"
#include "platform/com/unknown.h"
#include "platform/kernel.h"
#include "platform/kernel/profile.h"
#include "platform/utf16.h"

namespace {

std::u16string IconKey(const std::u16string& serviceName, bool enabled) {
  return tw::WideLower(serviceName) + (enabled ? u"_enabled" : u"_disabled");
}

constexpr char16_t kStampSection[] = u"LastModified";

std::u16string StampKey(const std::u16string& serviceName, bool enabled) {
  return serviceName + (enabled ? u"_enable" : u"_disable");
}

std::u16string ReadStamp(const std::u16string& iniPath, const std::u16string& key) {
  if (iniPath.empty()) return {};
  char16_t value[512] = {};
  GetPrivateProfileStringW(kStampSection, key.c_str(), u"", value, 512, iniPath.c_str());
  return value;
}

}  // namespace

ISharedWICImage* TServiceIconMgr::GetIcon(const std::u16string& serviceName, bool enabled) const {
  const auto found = nameIconMap_.find(IconKey(serviceName, enabled));
  return found == nameIconMap_.end() ? nullptr : found->second.Get();
}

void TServiceIconMgr::UpdateIcon(const std::u16string& serviceName, ComPtr<ISharedWICImage> image, bool enabled) {
  if (image) nameIconMap_[IconKey(serviceName, enabled)] = std::move(image);
}

std::u16string GetVaultLinkDataDir(IServiceCoreWrap* wrap) {
  const std::u16string settings = wrap ? wrap->GetDirectory(u"user.setting.client", true) : std::u16string();
  return settings.empty() ? std::u16string() : JoinPath(settings, u"vaultlink/");
}

std::u16string GetServiceIconDir(IServiceCoreWrap* wrap) {
  const std::u16string data = GetVaultLinkDataDir(wrap);
  return data.empty() ? std::u16string() : JoinPath(data, u"serviceicons/");
}

std::u16string GetServiceIconIniPath(IServiceCoreWrap* wrap) {
  const std::u16string folder = GetServiceIconDir(wrap);
  return folder.empty() ? std::u16string() : JoinPath(folder, u"service_icons.ini");
}

std::u16string GetServiceIconFileName(const std::u16string& serviceName, bool enabled, bool withExtension) {
  return u"ws_" + serviceName + (enabled ? u"" : u"_Disable") + (withExtension ? u".png" : u"");
}

bool IsSafeServiceName(const std::u16string& serviceName) {
  if (serviceName.empty() || serviceName.find(u"..") != std::u16string::npos) return false;
  for (const char16_t c : serviceName)
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':' || c == u'=' || c == u'[' || c == u']') return false;
  return true;
}

std::u16string GetServiceIconPath(IServiceCoreWrap* wrap, const std::u16string& serviceName, bool enabled) {
  if (!IsSafeServiceName(serviceName)) return {};
  const std::u16string folder = GetServiceIconDir(wrap);
  return folder.empty() ? std::u16string() : JoinPath(folder, GetServiceIconFileName(serviceName, enabled, true));
}

ComPtr<ISharedWICImage> LoadPngIcon(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return nullptr;
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || !stream ||
      FAILED(stream->Write(bytes.data(), ULONG(bytes.size()), nullptr)))
    return nullptr;
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  auto image = std::make_unique<TWICShellImageFromIStream>(stream.Get(), wioNone);
  if (image->Empty() || image->Width() <= 0) return nullptr;
  return CreateSharedWICImage(std::move(image));
}

ISharedWICImage* GetServiceIcon(IServiceCoreWrap* wrap, TServiceIconMgr& icons, bool enabled, const std::u16string& serviceName) {
  if (ISharedWICImage* cached = icons.GetIcon(serviceName, enabled)) return cached;
  const std::u16string path = GetServiceIconPath(wrap, serviceName, enabled);
  std::string bytes;
  if (path.empty() || !tw::ReadWholeFile(path.c_str(), bytes)) return nullptr;
  ComPtr<ISharedWICImage> image = LoadPngIcon(bytes);
  if (!image) return nullptr;  // a damaged file is passed over
  icons.UpdateIcon(serviceName, image, enabled);
  return icons.GetIcon(serviceName, enabled);
}

namespace {

ComPtr<ISharedWICImage> CopyOfSkinPicture(TPngImage* picture) {
  if (!picture || picture->Empty()) return nullptr;
  return CreateSharedWICImage(picture->Bitmap()->Copy());
}

}  // namespace

ISharedWICImage* GetServiceIcon(IServiceCoreWrap* wrap, TServiceIconMgr& icons, TOmbrixPassImageRes& skin, bool enabled,
                                const std::u16string& serviceName) {
  if (ISharedWICImage* own = GetServiceIcon(wrap, icons, enabled, serviceName)) return own;
  if (IsSafeServiceName(serviceName))
    if (ComPtr<ISharedWICImage> copy = CopyOfSkinPicture(skin.Get(GetServiceIconFileName(serviceName, enabled, false)))) {
      icons.UpdateIcon(serviceName, copy, enabled);
      return icons.GetIcon(serviceName, enabled);
    }
  if (!icons.DefaultIcon(enabled)) icons.SetDefaultIcon(enabled, CopyOfSkinPicture(skin.Get(enabled ? u"ws_Default" : u"ws_Default_Disable")));
  return icons.DefaultIcon(enabled);
}

void DrawServiceIcon(HDC dc, ISharedWICImage* icon, int x, int y) {
  if (!icon || icon->IsEmpty() || !icon->GetImage()) return;
  icon->GetImage()->DrawPart(dc, x, y, icon->GetWidth(), icon->GetHeight(), 0, 0, true, false, 255);
}

void WriteServiceIconStamp(const std::u16string& iniPath, const std::u16string& serviceName, bool enabled,
                           const std::u16string& lastModified) {
  if (!iniPath.empty() && IsSafeServiceName(serviceName))
    WritePrivateProfileStringW(kStampSection, StampKey(serviceName, enabled).c_str(), lastModified.c_str(), iniPath.c_str());
}

TDownloadIconThreadDataList CollectIconDownloads(IJSONObject* state, const std::u16string& iniPath) {
  TDownloadIconThreadDataList list;
  if (!state) return list;
  for (const char16_t* member : {u"share", u"readlater", u"save", u"subscribe"}) {
    ComPtr<IJSONValue> value;
    if (!state->TryGetValue(member, value) || !value->IsArray()) continue;
    const ComPtr<IJSONArray> services = value->QueryArray();
    for (int i = 0; i < services->Count(); ++i) {
      const ComPtr<IJSONObject> service = services->GetItem(i)->QueryObject();
      if (!service) continue;
      const std::u16string name = service->GetString(u"name");
      if (!IsSafeServiceName(name)) continue;  // its icon falls back to the skin's
      for (const bool enabled : {true, false}) {
        const std::u16string url = service->GetString(enabled ? u"icon_enable" : u"icon_disable");
        if (!url.empty()) list.push_back({name, enabled, url, ReadStamp(iniPath, StampKey(name, enabled))});
      }
    }
  }
  return list;
}

TDownloadIconThread::TDownloadIconThread(TDownloadIconThreadDataList dataList, TDownloadedEvent onDownloaded)
    : dataList_(std::move(dataList)), onDownloaded_(std::move(onDownloaded)) {}

TDownloadIconThread::~TDownloadIconThread() {
  *alive_ = false;
  cancel_.Cancel();
  if (thread_.joinable()) thread_.join();
}

void TDownloadIconThread::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void TDownloadIconThread::Execute() {
  const bool initialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  try {
    for (const TDownloadIconThreadData& item : dataList_) {
      if (cancel_.Cancelled()) break;
      THeaderList extra;
      if (!item.LastModified.empty()) extra.emplace_back(u"If-Modified-Since", item.LastModified);
      ComPtr<IStream> data;
      ComPtr<ISharedWICImage> image;
      int status = 0;
      TResponseHeaders headers;
      DownloadDataToStream(item.Url, u"", data, status, &headers, {u"Last-Modified"}, extra, true, image, &cancel_);
      if (!data) continue;
      // The UI thread writes the cache; a call that comes after the thread's end does nothing.
      Queue([alive = alive_, handler = onDownloaded_, item, data, stamp = headers[u"Last-Modified"]] {
        if (*alive && handler) handler(item.ServiceName, data.Get(), item.Enabled, stamp);
      });
    }
  } catch (...) {
    // The icons not fetched keep their files.
  }
  if (initialized) CoUninitialize();
  finished_ = true;
}
