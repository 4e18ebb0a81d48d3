// Package signatures: a text file fetched from the archive's address with ".sig" added, kept
// beside the archive and later beside the installed description. It holds the SHA-256 digests
// of the description and of every archive member, and an Ed25519 signature of those lines by a
// trusted package key:
//   tarnwick-package 1
//   description <64 hex digits>
//   member <64 hex digits>          (one line per member, in archive order)
//   signature <Base64 of the 64 signature bytes>
// The signature covers every byte before the "signature" line. Trusted keys are the build's
// (TARNWICK_PACKAGE_KEYS) and, for tests, the PEM file TARNWICK_TEST_PACKAGE_KEY names when it
// is the user's own file that no one else can write. Any thread.
#pragma once

#include <string>
#include <vector>

#include "runtime/InternalApi.h"

struct PackageManifest {
  std::string descriptionDigest;
  std::vector<std::string> memberDigests;
  std::string signedText;
  std::string signature;  // the raw signature bytes
};

// Reads the text; false for anything not exactly of the form above.
OMBRIXLIB_INTERNAL_API bool ParsePackageManifest(const std::string& text, PackageManifest& manifest);
// The signature is made by one of the trusted keys.
OMBRIXLIB_INTERNAL_API bool IsManifestSignatureTrusted(const PackageManifest& manifest);
// Reads and checks the signature file: parsed, signed by a trusted key and covering the
// description's bytes. The manifest is filled for the member checks.
OMBRIXLIB_INTERNAL_API bool VerifyPackageDescription(const std::u16string& signaturePath,
                                                     const std::u16string& descriptionPath,
                                                     PackageManifest& manifest);
// The whole package: the description as above and the archive's members, digested without
// unpacking, in number and bytes.
OMBRIXLIB_INTERNAL_API bool VerifyPackage(const std::u16string& signaturePath, const std::u16string& descriptionPath,
                                          const std::u16string& archivePath);
// A file's bytes match one member's digest of the signature file.
OMBRIXLIB_INTERNAL_API bool VerifyPackagedFile(const std::u16string& signaturePath, const std::u16string& filePath);
// SHA-256 of a file's bytes as lower-case hex; empty when it cannot be read.
OMBRIXLIB_INTERNAL_API std::string FileDigest(const std::u16string& path);
// Digest bytes as lower-case hex.
std::string DigestHex(const unsigned char* bytes, unsigned length);
// The signature file of an archive or of an installed description: the path with ".sig".
inline std::u16string SignaturePathOf(const std::u16string& path) { return path + u".sig"; }
