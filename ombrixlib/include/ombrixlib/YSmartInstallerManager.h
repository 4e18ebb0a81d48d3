// YSmartInstallerManager: the installer's face to the host program. The static operations grade
// extension addresses, start and end the installer, install an extension from the address of
// its description, switch styles and show the install log; a manager object lists one kind of
// installed extension (plug-ins, skins or styles). UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YSmartInstallerItem.h"

// How far an address may be trusted as an extension download.
enum EPermissionKind : int {
  kPermissionNotExtension = -1,  // not an address of this kind of file
  kPermissionTrusted = 0,        // on the trusted extension site
  kPermissionOther = 2,          // anywhere else
};

class YYX_API YSmartInstallerManager {
 public:
  virtual ~YSmartInstallerManager() = default;
  // Lists the installed extensions of the kind, once; true until Clear.
  virtual bool Load() = 0;
  virtual void Clear() = 0;
  virtual unsigned GetCount() = 0;
  // index below GetCount.
  virtual YSmartInstallerItemBase* GetItem(unsigned index) = 0;
  // Applies what waits in the kind's folder of the pending changes.
  virtual bool ApplyPendingChanges() = 0;

  // The kind's manager, loaded; the NotInit forms give the same object as it stands.
  static YSmartInstallerManager* GetPluginManager();
  static YSmartInstallerManager* GetSkinManager();
  static YSmartInstallerManager* GetStyleManager();
  static YSmartInstallerManager* GetPluginManagerNotInit();
  static YSmartInstallerManager* GetSkinManagerNotInit();
  static YSmartInstallerManager* GetStyleManagerNotInit();

  // An extension description's address (".si").
  static EPermissionKind IsValidSiUri(const WCHAR* uri);
  // An extension archive's address (".sar" or ".sar.gz").
  static EPermissionKind IsValidSarUri(const WCHAR* uri);

  // Start-up: makes the installer's folders and applies the pending changes of every kind.
  static bool SmartInstallerInitialize();
  static bool SmartInstallerFinalize();
  // Installs the extension the description address names, after asking the user; the package
  // becomes active at the next start. False only when installing is not allowed or the
  // download failed. Only addresses of the trusted site are installed, whatever `permission`
  // says.
  static bool Download(const WCHAR* siUri, EPermissionKind permission);
  // After a download: the restart question's button text and message, as YyxAlloc blocks for
  // the caller to free; false when no restart is wanted.
  static bool GetRestartInfomation(WCHAR** buttonText, WCHAR** message);
  // Shows the last pass's log, if there is one, and adds it to the kept log.
  static void ShowInstallLogDialog();
  // The first start after the program was installed or updated: plug-ins this client cannot
  // run are marked for removal.
  static void CheckInitialStartup();
  // Makes `style` the current style: its own plugins.ini with the enabled plug-ins' entries.
  static void ChangeStyle(const WCHAR* style);
  // The user is an administrator, also as the elevated half of a split token.
  static bool IsBelongToAdministrators();
};
