// "resourcemanager.yx": one shared set of GDI objects and skin images for old-interface code
// and OmbrixLib's controls: the menu-derived default fonts in four styles, two symbol fonts,
// five pens and five brushes in the system colours, a 16x16 image list, the page icon, skin
// icons, bitmaps and image objects, and the fonts and texts of translated dialogs. It listens
// to the event manager for skin changes. Handles handed out through a pointer stay the module's;
// handles returned by value belong to the caller. One object per process (PluginService keeps
// it). UI thread; the count is atomic.
#pragma once

#include <utility>
#include <vector>

#include "base/LegacyHelpers.h"
#include "modules/event_manager/EventManagerModule.h"
#include "ombrixlib/YIResourceManager.h"
#include "ombrixlib/YObject.h"
#include "platform/com/object.h"

class YIResourceFonts : public IUnknown {
 public:
  virtual HFONT* STDMETHODCALLTYPE GetBoldFont() = 0;
  virtual HFONT* STDMETHODCALLTYPE GetItalicFont() = 0;
  virtual HFONT* STDMETHODCALLTYPE GetUnderlineFont() = 0;
};
TW_DECLARE_INTERFACE_ID(YIResourceFonts, "7FD58566-44DD-44DE-A89E-3FE162A0B706")

class YIResourceFactory : public IUnknown {
 public:
  // A copy of the icon in a new image, with one reference even when copying failed.
  virtual YIImage* STDMETHODCALLTYPE CreateIconImage(HICON icon) = 0;
  // The caller owns the font.
  virtual HFONT STDMETHODCALLTYPE CreateFont(const WCHAR* face, int height, BYTE charset, bool bold, bool italic,
                                             bool underline) = 0;
  virtual HFONT* STDMETHODCALLTYPE GetSkinFont() = 0;
  virtual HFONT* STDMETHODCALLTYPE GetSkinBoldFont() = 0;
};
TW_DECLARE_INTERFACE_ID(YIResourceFactory, "0E0A0AA8-D49F-40BD-BB37-C9FF3F454F39")

class YIImageLoader : public IDispatch {
 public:
  virtual YIImage* STDMETHODCALLTYPE LoadImageFile(const WCHAR* path) = 0;
  virtual bool STDMETHODCALLTYPE SplitImageFile(const WCHAR* path, int cellWidth, int cellHeight, YIImage** targets,
                                                int count) = 0;
};
TW_DECLARE_INTERFACE_ID(YIImageLoader, "2BE5CE50-6CF7-405C-B3AE-998AF05E4B1F")

// A picture of the default skin by its path under the skin folder ("widget/module/..."), loaded
// through the old-interface client's resource manager; null when it, its loader, the folder or
// the file is missing. UI thread.
ComPtr<YIImage> LoadDefaultSkinPicture(const std::u16string& relative);

// Sent to every old-interface sink when the skin changes.
class YISkinEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnSkinChanged() = 0;
};
TW_DECLARE_INTERFACE_ID(YISkinEventSink, "8E7C3241-DDCE-48E0-9252-EB1C55BEEB30")

// Eleven notifications of old plug-ins; only the first (the skin fonts may be built) and the
// ninth (the image cache is stale) mean something here.
class YIResourceEventSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnFontsReady(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE Notification2(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE Notification3(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE Notification4(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE Notification5(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE Notification6(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE Notification7(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE Notification8(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE OnImagesStale(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE Notification10(UINT_PTR, UINT_PTR) = 0;
  virtual bool STDMETHODCALLTYPE Notification11(UINT_PTR, UINT_PTR) = 0;
};
TW_DECLARE_INTERFACE_ID(YIResourceEventSink, "6174F4A7-E2C4-409C-AC45-373B2B72287B")

class YIResourceCacheSink : public YIEventSink {
 public:
  virtual bool STDMETHODCALLTYPE OnCacheCleared() = 0;
};
TW_DECLARE_INTERFACE_ID(YIResourceCacheSink, "748BB889-199B-4EA5-BA64-FC3D528E43E8")

// The image cache files of the process: "images.png", "images_unicode.dat" and the marker
// "delete_cache" in OmbrixLib's shared-memory folder. The host never enables the cache, so
// adding keeps nothing, every lookup misses, and the first lookup or invalidation deletes the
// files. UI thread.
class ImageCache {
 public:
  static ImageCache& Instance();
  void Start();
  void Stop() {}
  void Invalidate();
  // A miss; the first one removes the stale files.
  bool Lookup();
  // Creates (or empties) the marker file.
  void CreateMarker();
  void ResetForTests() { invalid_ = false; }

 private:
  bool Enabled() const;
  bool invalid_ = false;
};

// The skin sink answers as the plain event sink.
class ResourceManagerModule final
    : public tw::ComObject<ResourceManagerModule, tw::AlsoAnswers<NullDispatch<YIResourceManager>, __uuidof(YIPlugin)>,
                           YIResourceFonts, YISkinImages, YIResourceFactory,
                           tw::AlsoAnswers<NullDispatch<YISkinEventSink>, __uuidof(YIEventSink)>,
                           NullDispatch<YIImageLoader>, NullDispatch<YIResourceEventSink>,
                           NullDispatch<YIResourceCacheSink>>,
      public YObject {
 public:
  ResourceManagerModule();

  // YIPlugin
  bool STDMETHODCALLTYPE InitializePlugin() override;
  bool STDMETHODCALLTYPE FinalizePlugin() override;
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override;
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }
  // YIResourceManager
  HICON STDMETHODCALLTYPE LoadSkinIcon(const WCHAR* name) override;
  HBITMAP STDMETHODCALLTYPE LoadBitmapFile(const WCHAR* name) override;
  bool STDMETHODCALLTYPE LoadBitmapStrip(const WCHAR* name, int cellWidth, int cellHeight, HBITMAP* bitmaps,
                                         int count) override;
  HIMAGELIST* STDMETHODCALLTYPE GetDefaultImageList() override;
  HICON* STDMETHODCALLTYPE GetPageIcon() override;
  void STDMETHODCALLTYPE ApplyDialogSetting(HWND dialog, const WCHAR* file, const WCHAR* section) override;
  HFONT* STDMETHODCALLTYPE GetDialogFont(HWND dialog) override;
  void STDMETHODCALLTYPE ReleaseDialogFont(HWND dialog) override;
  bool STDMETHODCALLTYPE RefreshSystemResources() override;
  HFONT* STDMETHODCALLTYPE GetSymbolFont(int index) override { return &symbolFonts_[index]; }
  HPEN* STDMETHODCALLTYPE GetPen(int index) override { return &pens_[index]; }
  HBRUSH* STDMETHODCALLTYPE GetBrush(int index) override { return &brushes_[index]; }
  HFONT* STDMETHODCALLTYPE GetDefaultFont() override { return &defaultFonts_[0]; }
  // YIResourceFonts
  HFONT* STDMETHODCALLTYPE GetBoldFont() override { return &defaultFonts_[1]; }
  HFONT* STDMETHODCALLTYPE GetItalicFont() override { return &defaultFonts_[2]; }
  HFONT* STDMETHODCALLTYPE GetUnderlineFont() override { return &defaultFonts_[3]; }
  // YISkinImages
  YIImage* STDMETHODCALLTYPE LoadSkinImage(const WCHAR* name) override;
  bool STDMETHODCALLTYPE SplitSkinImage(const WCHAR* name, int cellWidth, int cellHeight, YIImage** targets,
                                        int count) override;
  YIImageListEx* STDMETHODCALLTYPE GetCommonIcons() override;
  YIImage* STDMETHODCALLTYPE GetPageIconImage() override;
  YIImage* STDMETHODCALLTYPE CreateImage(int width, int height) override;
  YIImageListEx* STDMETHODCALLTYPE CreateImageList() override;
  YIImageGraphics* STDMETHODCALLTYPE CreateGraphicsForDC(HDC dc) override;
  YIImageGraphics* STDMETHODCALLTYPE CreateGraphicsForImage(YIImage* image) override;
  // YIResourceFactory
  YIImage* STDMETHODCALLTYPE CreateIconImage(HICON icon) override;
  HFONT STDMETHODCALLTYPE CreateFont(const WCHAR* face, int height, BYTE charset, bool bold, bool italic,
                                     bool underline) override;
  HFONT* STDMETHODCALLTYPE GetSkinFont() override;
  HFONT* STDMETHODCALLTYPE GetSkinBoldFont() override;
  // YIImageLoader
  YIImage* STDMETHODCALLTYPE LoadImageFile(const WCHAR* path) override;
  bool STDMETHODCALLTYPE SplitImageFile(const WCHAR* path, int cellWidth, int cellHeight, YIImage** targets,
                                        int count) override;
  // The three sinks
  bool STDMETHODCALLTYPE IsEventEnabled(REFGUID eventId) override;
  bool STDMETHODCALLTYPE OnSkinChanged() override;
  bool STDMETHODCALLTYPE OnFontsReady(UINT_PTR, UINT_PTR) override;
  bool STDMETHODCALLTYPE Notification2(UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Notification3(UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Notification4(UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Notification5(UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Notification6(UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Notification7(UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Notification8(UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE OnImagesStale(UINT_PTR, UINT_PTR) override;
  bool STDMETHODCALLTYPE Notification10(UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE Notification11(UINT_PTR, UINT_PTR) override { return false; }
  bool STDMETHODCALLTYPE OnCacheCleared() override;

 private:
  ~ResourceManagerModule() override;

  // A font, the object it replaced in a DC and that DC; the font is deselected before it goes.
  struct FontHolder {
    HFONT font = nullptr;
    HGDIOBJ replaced = nullptr;
    HDC dc = nullptr;
    bool owns = true;
    void Free();
  };

  void CreateSystemResources(bool scaleDefaultFonts);
  void DeleteSystemResources();
  bool RebuildSkinFonts();
  void WalkDialogChildren(HWND dialog, HWND parent, HFONT font, const WCHAR* file, const WCHAR* section);
  std::u16string FindSkinFile(const WCHAR* name) const;
  bool Split(YIImage* source, int cellWidth, int cellHeight, YIImage** targets, int count);

  HIMAGELIST defaultImageList_ = nullptr;
  bool imageListMade_ = false;
  HICON pageIcon_ = nullptr;
  HFONT defaultFonts_[4] = {};
  HFONT symbolFonts_[2] = {};
  HPEN pens_[5] = {};
  HBRUSH brushes_[5] = {};
  std::vector<std::pair<HWND, HFONT>> dialogFonts_;
  YIImageListEx* commonIcons_ = nullptr;  // one reference
  YIImage* pageIconImage_ = nullptr;      // one reference
  std::vector<std::pair<HWND, HFONT>> controlFonts_;
  FontHolder skinFont_;
  FontHolder skinBoldFont_;
  bool skinFontsBlocked_ = true;
};
