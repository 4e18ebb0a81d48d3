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
};
