// Extension archives of any content: unpacking never writes more members than the archive
// holds bytes for, and reading the members for the signature check gives the same answer and
// the same digests as unpacking them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "installer/SarArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  fuzz::WriteFile(folder.PathOf("x.sar"), fuzz::Bytes(data, size));
  int unpacked = 0;
  std::vector<std::string> digests;
  const bool ok = UnpackSar(folder.WidePathOf("x.sar"), unpacked, &digests);
  fuzz::Check(unpacked >= 0 && static_cast<std::size_t>(unpacked) * 2 <= size + 2, "more members than bytes");
  std::FILE* archive = std::fopen(folder.PathOf("x.sar").c_str(), "rb");
  fuzz::Check(archive != nullptr, "the archive cannot be opened again");
  int read = 0;
  std::vector<std::string> readDigests;
  const bool readOk = ExtractSarMembers(archive, read, &readDigests, false);
  std::fclose(archive);
  fuzz::Check(readOk == ok && read == unpacked, "reading and unpacking disagree");
  if (ok) fuzz::Check(readDigests == digests && digests.size() == static_cast<std::size_t>(unpacked), "digests differ");
  return 0;
}
