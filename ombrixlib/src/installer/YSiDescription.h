// YSiDescription: one extension description (".si" INI file) read into memory, with the checks
// that decide whether this client may install it and the install and uninstall actions that
// apply it. Plain record owned by whoever made it; one thread at a time.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ombrixlib/YSmartInstallerManager.h"
#include "ombrixlib/YString.h"
#include "runtime/InternalApi.h"

enum ESiKind : int { kSiUnknown = -1, kSiPlugin = 0, kSiSkin = 1, kSiStyle = 2 };

class OMBRIXLIB_INTERNAL_API YSiDescription {
 public:
  YSiDescription() = default;
  ~YSiDescription();
  YSiDescription(const YSiDescription&) = delete;
  YSiDescription& operator=(const YSiDescription&) = delete;

  // False when the file does not exist; a loaded record is never read again.
  bool Load(const WCHAR* path);
  bool IsSpecSupported() const;
  bool IsApplicationSupported() const;
  bool IsClientVersionSupported() const;

  // Fetches a description from the trusted site into filePath and loads it.
  bool Download(const WCHAR* url, const WCHAR* filePath);
  // The archive address updates and downloads fetch: "/unicode/" before the file of a plug-in.
  void GetUnicodeSarUri(YString& out) const;

  bool Install();
  bool Uninstall();
  // Removes the pending archive and signature; drops the pending description (revert) or moves
  // it to the installed descriptions.
  bool RemovePackageFiles(bool revert);

  bool IsEnabled();
  void SetEnabled(bool on);
  unsigned GetAddStyleCount() const { return loaded ? static_cast<unsigned>(addStyles.size()) : 0; }
  const WCHAR* GetAddStyle(unsigned index) const {
    return loaded && index < addStyles.size() ? addStyles[index].c_str() : nullptr;
  }
  bool ApplyMenus(const WCHAR* style);

  // The folder of the kind under "si.information" or "si.runonce" ("plugins/"...); empty for an
  // unknown kind.
  static const char16_t* KindFolder(int kind);
  // The pending archive: the "si.runonce" kind folder and the archive's file name (without .gz).
  std::u16string PendingArchivePath() const;

  bool loaded = false;
  YString path;
  int kind = kSiUnknown;
  YString productName;
  unsigned version = 0;
  YString siUri;
  int sarSize = 0;
  YString sarUri;
  YString author;
  YString authorUri;
  int siVersion = 0;
  YString description;
  unsigned formatLevel = 0;
  YString application;
  unsigned requiredClientVersion = 0;
  bool offSettingEnabled = false;
  bool preInstall = false;
  YString iconFileName;
  YString previewFileName;
  bool enabledKnown = false;
  bool enabled = false;
  int toolBarButtonWidth = 0;
  int toolBarButtonHeight = 0;
  std::vector<YString> addStyles;
  std::FILE* log = nullptr;  // borrowed
};

// The prefix test behind both graders: 0 when the address begins with the trusted site, else 2.
OMBRIXLIB_INTERNAL_API EPermissionKind IsTrustedExtensionUri(const WCHAR* uri);
// The trusted extension site ("app.smartinstaller.trusted.prefix"), with its default.
OMBRIXLIB_INTERNAL_API std::u16string TrustedExtensionPrefix();
// The English or the Japanese text, by the user's language.
OMBRIXLIB_INTERNAL_API YString SelectLocalizedText(const WCHAR* english, const WCHAR* japanese);
// The text after the last "/"; null when there is no "/" or nothing after it.
OMBRIXLIB_INTERNAL_API const WCHAR* GetLastPathSegment(const WCHAR* text);
// A name that may stand as one file name: not empty, ".", "..", and without separators, ":",
// NUL or control characters. Names taken from descriptions go into paths only through it.
OMBRIXLIB_INTERNAL_API bool IsSafeFileName(const std::u16string& name);
// One list section's values from "00000" up to the first missing or empty one.
OMBRIXLIB_INTERNAL_API std::vector<std::u16string> ReadListSection(const WCHAR* file, const WCHAR* section);
// One log line (UTF-16 and CR LF), flushed; nothing without a log.
OMBRIXLIB_INTERNAL_API void WriteInstallLog(std::FILE* log, const WCHAR* format, const WCHAR* argument = nullptr);
