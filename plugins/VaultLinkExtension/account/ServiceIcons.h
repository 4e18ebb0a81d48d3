// The web services' icons, enabled and disabled: a memory cache over a cache folder in the
// profile, which a worker thread fills from the icon addresses of the account service's
// metadata, asking only for icons newer than the stamp kept for each. The cache, the files and
// the stamps are the UI thread's; the thread only fetches and hands each result over.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core_library/RefHolder.h"
#include "framework/DownloadData.h"
#include "framework/Json.h"
#include "framework/ServiceCoreWrap.h"
#include "framework/WICImage.h"
#include "platform/com/stream.h"

// The icons by service name (in any case) and state. UI thread.
class TServiceIconMgr {
 public:
  ISharedWICImage* GetIcon(const std::u16string& serviceName, bool enabled) const;
  void UpdateIcon(const std::u16string& serviceName, ComPtr<ISharedWICImage> image, bool enabled);
  // The skin's default icon of a state, kept apart from the services' icons (a service that
  // gets its own icon later must not find the default under its name).
  ISharedWICImage* DefaultIcon(bool enabled) const { return defaultIcons_[enabled ? 1 : 0].Get(); }
  void SetDefaultIcon(bool enabled, ComPtr<ISharedWICImage> image) { defaultIcons_[enabled ? 1 : 0] = std::move(image); }

 private:
  std::map<std::u16string, ComPtr<ISharedWICImage>> nameIconMap_;
  ComPtr<ISharedWICImage> defaultIcons_[2];
};

// Whether a service name from the server may become part of a file name and of an INI key: not
// empty, and without "/", "\\", ":", "..", control characters, "=", "[" or "]".
bool IsSafeServiceName(const std::u16string& serviceName);

// "<client settings>/vaultlink/", empty without a settings folder; the icon folder below it,
// the stamps' file and an icon's file in that folder ("ws_<name>.png", "ws_<name>_Disable.png");
// no file for an unsafe name.
std::u16string GetVaultLinkDataDir(IServiceCoreWrap* wrap);
std::u16string GetServiceIconDir(IServiceCoreWrap* wrap);
std::u16string GetServiceIconIniPath(IServiceCoreWrap* wrap);
std::u16string GetServiceIconFileName(const std::u16string& serviceName, bool enabled, bool withExtension);
std::u16string GetServiceIconPath(IServiceCoreWrap* wrap, const std::u16string& serviceName, bool enabled);

// The cached icon, else the icon file (then cached); null without either. The caller borrows it.
ISharedWICImage* GetServiceIcon(IServiceCoreWrap* wrap, TServiceIconMgr& icons, bool enabled, const std::u16string& serviceName);
// The same, then the skin's picture "ws_<name>" (a copy cached), then the skin's default icon;
// null only when the skin has neither.
ISharedWICImage* GetServiceIcon(IServiceCoreWrap* wrap, TServiceIconMgr& icons, class TOmbrixPassImageRes& skin, bool enabled,
                                const std::u16string& serviceName);
// Blends the icon's picture at (x, y) in its own size.
void DrawServiceIcon(HDC dc, ISharedWICImage* icon, int x, int y);

// The picture of PNG bytes; null when they are no PNG or do not decode.
ComPtr<ISharedWICImage> LoadPngIcon(const std::string& bytes);

struct TDownloadIconThreadData {
  std::u16string ServiceName;
  bool Enabled = true;
  std::u16string Url;
  std::u16string LastModified;  // the stamp of the icon's file, sent back as If-Modified-Since
};
using TDownloadIconThreadDataList = std::vector<TDownloadIconThreadData>;

// Keeps an icon's Last-Modified stamp in the stamps' file.
void WriteServiceIconStamp(const std::u16string& iniPath, const std::u16string& serviceName, bool enabled,
                           const std::u16string& lastModified);

// The icons of the metadata reply's "state" to fetch, class by class (share, read later, save,
// subscribe), with the stamps kept in `iniPath` (none when it is empty).
TDownloadIconThreadDataList CollectIconDownloads(IJSONObject* state, const std::u16string& iniPath);

// Fetches the icons one after the other. Each icon that came is handed to `onDownloaded` on the
// UI thread (the module's main thread) with its new stamp; none is after the thread's
// destruction, which cancels the download running and waits for the thread. Made and
// destroyed on the UI thread.
class TDownloadIconThread {
 public:
  using TDownloadedEvent =
      std::function<void(const std::u16string& serviceName, IStream* data, bool enabled, const std::u16string& lastModified)>;

  TDownloadIconThread(TDownloadIconThreadDataList dataList, TDownloadedEvent onDownloaded);
  ~TDownloadIconThread();
  TDownloadIconThread(const TDownloadIconThread&) = delete;
  TDownloadIconThread& operator=(const TDownloadIconThread&) = delete;

  void Start();
  bool Finished() const { return finished_; }

 private:
  void Execute();

  const TDownloadIconThreadDataList dataList_;
  const TDownloadedEvent onDownloaded_;
  const std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  TDownloadCancel cancel_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};
