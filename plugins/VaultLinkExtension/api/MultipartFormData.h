// A "multipart/form-data" body: text parts and file parts in the order added, between
// delimiter lines of one boundary. Used once: filled, turned into bytes, dropped. One thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core_library/RefHolder.h"
#include "platform/com/stream.h"

class TMultiPartFormData {
 public:
  // The boundary: eight hyphens and the local time as "mmddyyhhnnsszzz".
  TMultiPartFormData();
  explicit TMultiPartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

  const std::string& Boundary() const { return boundary_; }
  int Count() const { return int(fields_.size()); }

  // Names and file names go in as they are: the caller escapes quotes in file names.
  void AddFormFieldString(const std::string& formName, const std::string& value);
  void AddFormFieldString(const std::u16string& formName, const std::u16string& value);
  // The stream is read whole from its start when the body is made.
  void AddFormFieldStream(const std::string& formName, const std::string& fileName, const std::string& contentType,
                          IStream* dataStream);

  // The whole body; nothing when a stream cannot be read. No parts: an empty body.
  std::optional<std::string> CreateStream() const;

 private:
  struct TFormFieldData {
    std::string FormName;
    std::string FormData;
    ComPtr<IStream> DataStream;
    std::string FileName;
    std::string ContentType;
  };

  std::string boundary_;
  std::vector<TFormFieldData> fields_;
};

// The stream's bytes from its start; nothing when it cannot be read.
std::optional<std::string> ReadStreamFromStart(IStream* stream);
