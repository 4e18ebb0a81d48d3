// The version strings of an executable or library file, read from its version resource, and
// the packed 64-bit version number (major, minor, patch, build, revision) that versions are
// compared and stored as. No state beyond the object; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base.h"

class FileVersionInfo {
 public:
  FileVersionInfo() = default;
  // Reads the strings at once; a file without version data leaves them empty.
  explicit FileVersionInfo(LPCWSTR path) { Load(path); }

  // S_OK; E_INVALIDARG without a path; E_OUTOFMEMORY when there is no version data; the
  // translation query's error as an HRESULT.
  HRESULT Load(LPCWSTR path);

  std::u16string GetCompanyName() const { return strings_[kCompanyName]; }
  std::u16string GetFileVersion() const { return strings_[kFileVersion]; }
  std::u16string GetProductName() const { return strings_[kProductName]; }
  std::u16string GetProductVersion() const { return strings_[kProductVersion]; }

 private:
  enum Key { kComments, kCompanyName, kFileDescription, kFileVersion, kInternalName, kLegalCopyright,
             kLegalTrademarks, kOleSelfRegister, kOriginalFilename, kPrivateBuild, kProductName, kProductVersion,
             kSpecialBuild, kKeyCount };
  std::u16string strings_[kKeyCount];
};

// High 32 bits major * 10000 + minor * 100 + patch, low 32 bits build * 10000 + revision.
std::uint64_t PackVersion(UINT major, UINT minor, UINT patch, UINT build, UINT revision);
void SplitPackedVersion(std::uint64_t packed, UINT* major, UINT* minor, UINT* patch, UINT* build, UINT* revision);
// Finds four numbers separated by points or commas in the text: major, minor and patch modulo
// 100, the fourth as build (its thousands digit) and revision (its last three digits). False,
// nothing written, without such a match.
bool ParsePackedVersion(const std::u16string& text, UINT* major, UINT* minor, UINT* patch, UINT* build,
                        UINT* revision, std::uint64_t* packed);
