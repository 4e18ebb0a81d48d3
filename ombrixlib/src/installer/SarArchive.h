// Extension archives (".sar"): members of "size line, bytes, separator" and a closing checksum
// line; the unpacker writes member k to the temporary file "Tarnwick_Sar_Temp_%08d" and gives
// the SHA-256 digest of each member, which the package signature covers. Also the downloads of
// descriptions and archives from the trusted site. Any one thread.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/InternalApi.h"

// Member k's temporary file.
OMBRIXLIB_INTERNAL_API std::u16string SarMemberPath(int index);
// Splits the archive; memberCount counts the members written. Digests (lower-case hex), when
// asked for, are appended in member order.
OMBRIXLIB_INTERNAL_API bool UnpackSar(const std::u16string& archivePath, int& memberCount,
                                      std::vector<std::string>* digests = nullptr);
// The loop behind UnpackSar over an open archive. With `write` false the members are only
// digested (the signature check of a fetched archive).
OMBRIXLIB_INTERNAL_API bool ExtractSarMembers(std::FILE* archive, int& memberCount, std::vector<std::string>* digests,
                                              bool write = true);
// Fetches an archive from the trusted site to filePath; a ".sar.gz" address is expanded to the
// path without ".gz". A failure leaves no partial file.
OMBRIXLIB_INTERNAL_API bool DownloadSar(const std::u16string& url, const std::u16string& filePath);
// Fetches an address graded as trusted into filePath (no query added); false, no file, on any
// failure. Used for package signatures.
OMBRIXLIB_INTERNAL_API bool DownloadTrustedFile(const std::u16string& url, const std::u16string& filePath);
