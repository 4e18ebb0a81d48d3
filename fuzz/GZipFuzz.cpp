// OmbrixLib's YGZip: expanding a gzip file of any content, and compressing any file, at the
// level and strategy the input chooses, into a gzip file that must expand to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "ombrixlib/YGZip.h"

namespace {

// The object as callers get it, with its reference.
struct GZipObject {
  GZipObject() : unknown(YGZip::CreateInstance()) {
    fuzz::Check(unknown != nullptr, "no gzip object");
    void* object = nullptr;
    fuzz::Check(SUCCEEDED(unknown->QueryInterface(__uuidof(YIGZip), &object)) && object, "no YIGZip on the gzip object");
    gzip = static_cast<YGZip*>(static_cast<YIGZip*>(object));
  }
  ~GZipObject() {
    gzip->Release();
    unknown->Release();
  }
  IUnknown* unknown;
  YGZip* gzip = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace::Instance();
  fuzz::ScratchFolder folder;
  GZipObject object;

  fuzz::WriteFile(folder.PathOf("in.gz"), fuzz::Bytes(data, size));
  const int expanded = object.gzip->ExpandFile2File(folder.WidePathOf("in").c_str(), folder.WidePathOf("in.gz").c_str());
  // Any content may fail to expand, with zlib's number or the closing error of a truncated
  // stream; the paths themselves are sound.
  fuzz::Check(expanded != YGZIP_NOT_GZ_EXTENSION && expanded != YGZIP_SOURCE_NOT_FOUND &&
                  expanded != YGZIP_CANNOT_CREATE_DESTINATION,
              "an unexpected answer to expanding");

  if (size > 0) {
    object.gzip->SetCompressLevel(data[0] % 10);
    object.gzip->SetStrategy((data[0] / 10) % 4);
  }
  fuzz::WriteFile(folder.PathOf("plain"), fuzz::Bytes(data, size));
  fuzz::Check(object.gzip->CompressFile2File(folder.WidePathOf("plain.gz").c_str(), folder.WidePathOf("plain").c_str()) ==
                  YGZIP_OK,
              "compressing a file fails");
  fuzz::Check(object.gzip->ExpandFile2File(folder.WidePathOf("back").c_str(), folder.WidePathOf("plain.gz").c_str()) ==
                  YGZIP_OK,
              "expanding a compressed file fails");
  fuzz::Check(fuzz::ReadFile(folder.PathOf("back")) == std::string(fuzz::Bytes(data, size)),
              "a compressed file expands to other bytes");
  return 0;
}
