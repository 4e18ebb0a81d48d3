// The installed extensions as the host program sees them: one item per installed plug-in, skin
// or style, listed by the manager of its kind (YSmartInstallerManager). Texts handed out
// through an out parameter are YyxAlloc blocks the caller frees with YyxFree; an item without
// a description answers empty texts and zeros. UI thread, except the update workers, which run
// on threads of their own and call back there.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

class YSmartInstallerItemBase;

// Called once, on the worker's thread, when an update check or update ends.
using YSiWorkerCallback = void (*)(void* userData, YSmartInstallerItemBase* item, bool ok);

class YYX_API YSmartInstallerItemBase {
 public:
  virtual ~YSmartInstallerItemBase() = default;
  // Newly installed, updated or marked for removal since the library started.
  virtual bool IsChanged() = 0;
  virtual bool IsNewlyInstalled() = 0;
  virtual bool IsUninstallReserved() = 0;
  // 0 no check done, 1 a newer version this client can run is available, 2 none.
  virtual int GetUpdateCheckResult() = 0;
  // Start a worker; false when the item has no description, a worker's call is still due, or
  // the thread did not start.
  virtual bool StartUpdateCheck(void* userData, YSiWorkerCallback callback) = 0;
  virtual bool StartUpdate(void* userData, YSiWorkerCallback callback) = 0;
  // Marks the item for removal at the next start; always false (the effect shows in
  // IsChanged and IsUninstallReserved).
  virtual bool ReserveUninstall() = 0;
  virtual void GetName(WCHAR** text) = 0;
  virtual void GetAuthor(WCHAR** text) = 0;
  virtual void GetAuthorUri(WCHAR** text) = 0;
  virtual int GetVersion() = 0;
  virtual int GetSiVersion() = 0;
  virtual int GetFormatLevel() = 0;
  virtual void GetDescription(WCHAR** text) = 0;
  virtual void GetIconFileName(WCHAR** text) = 0;
  // The worker's state: 0 idle, 1 running, 2 finished, 3 failed.
  virtual int GetStatus() = 0;
};

class YYX_API YPluginItem : public YSmartInstallerItemBase {
 public:
  virtual bool IsPreInstall() = 0;
  virtual bool IsOffSettingEnabled() = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool on) = 0;
  virtual unsigned GetAddStyleCount() = 0;
  virtual void GetAddStyle(unsigned index, WCHAR** text) = 0;
};

class YYX_API YSkinItem : public YSmartInstallerItemBase {
 public:
  virtual bool IsPreInstall() = 0;
  virtual void GetPreviewFileName(WCHAR** text) = 0;
  virtual int GetToolBarButtonWidth() = 0;
  virtual int GetToolBarButtonHeight() = 0;
};

class YYX_API YStyleItem : public YSmartInstallerItemBase {
 public:
  virtual bool IsPreInstall() = 0;
};
