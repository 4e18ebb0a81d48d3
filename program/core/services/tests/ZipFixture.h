// Zip archives for the tests, written with minizip.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

using ZipEntries = std::vector<std::pair<std::string, std::string>>;  // name (UTF-8), content

// Creates the archive anew at the path; entries are deflated in list order, and one with empty
// content still becomes a member.
inline bool WriteZip(const std::string& path, const ZipEntries& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, content.data(), unsigned(content.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose stands first so that it runs even after a failed entry; the other way round the
  // handle would stay open.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}
