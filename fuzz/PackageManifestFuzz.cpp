// Package signature files of any content: a parsed one has digests of the exact form, a
// signature of its exact size and a signed text that is the file's own beginning; none is
// trusted without a key (the fuzzer names none).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "installer/PackageSignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::Bytes(data, size));
  PackageManifest manifest;
  if (!ParsePackageManifest(text, manifest)) return 0;
  fuzz::Check(manifest.descriptionDigest.size() == 64, "a description digest of another length");
  for (const std::string& digest : manifest.memberDigests) fuzz::Check(digest.size() == 64, "a member digest of another length");
  fuzz::Check(manifest.signature.size() == 64, "a signature of another size");
  fuzz::Check(text.compare(0, manifest.signedText.size(), manifest.signedText) == 0, "signed text is not the file's beginning");
  fuzz::Check(!IsManifestSignatureTrusted(manifest), "a signature trusted without a key");
  return 0;
}
