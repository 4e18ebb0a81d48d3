// A bookmark HTML file chosen by the user, as any bytes: read by the line reader of the Netscape
// format. No input may crash or recurse without bound, and the result must hold what every
// bookmark reader's does (ImportedTreeChecks.h).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ImportedTreeChecks.h"
#include "NetscapeBookmarkFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("bookmarks.html"), fuzz::Bytes(data, size));
  fuzz::CheckBookmarkImport(importer::ReadNetscapeBookmarkFile(folder.WidePathOf("bookmarks.html"), u"ブックマークバー"));
  return 0;
}
