// YSmartInstallerManager: the installer's face to the host program. The static operations grade
// extension addresses, start and end the installer, and install an extension from the address
// of its description; a manager object lists one kind of installed extension. UI thread.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"

// How far an address may be trusted as an extension download.
enum EPermissionKind : int {
  kPermissionNotExtension = -1,  // not an address of this kind of file
  kPermissionTrusted = 0,        // on the trusted extension site
  kPermissionOther = 2,          // anywhere else
};

class YYX_API YSmartInstallerManager {
 public:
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
};
