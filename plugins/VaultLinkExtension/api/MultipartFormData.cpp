#include "api/MultipartFormData.h"

#include <algorithm>
#include <cstdio>

#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

constexpr char kLineBreak[] = "\r\n";

}  // namespace

namespace {

// Appends the stream's bytes from its start, read straight into the text.
bool AppendStream(IStream* stream, std::string& bytes) {
  LARGE_INTEGER start{};
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
  STATSTG stat{};
  if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) bytes.reserve(bytes.size() + std::size_t(stat.cbSize.QuadPart) + 256);
  for (;;) {
    const std::size_t at = bytes.size();
    const std::size_t room = std::max<std::size_t>(bytes.capacity() - at, 65536);
    bytes.resize(at + room);
    ULONG read = 0;
    const HRESULT hr = stream->Read(bytes.data() + at, ULONG(room), &read);
    bytes.resize(at + (SUCCEEDED(hr) ? read : 0));
    if (FAILED(hr)) return false;
    if (read == 0 || hr == S_FALSE) return true;
  }
}

}  // namespace

std::optional<std::string> ReadStreamFromStart(IStream* stream) {
  std::string bytes;
  if (!stream || !AppendStream(stream, bytes)) return std::nullopt;
  return bytes;
}

TMultiPartFormData::TMultiPartFormData() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[64];
  std::snprintf(text, sizeof text, "--------%02u%02u%02u%02u%02u%02u%03u", unsigned(now.wMonth), unsigned(now.wDay),
                unsigned(now.wYear % 100), unsigned(now.wHour), unsigned(now.wMinute), unsigned(now.wSecond),
                unsigned(now.wMilliseconds));
  boundary_ = text;
}

void TMultiPartFormData::AddFormFieldString(const std::string& formName, const std::string& value) {
  fields_.push_back(TFormFieldData{formName, value, {}, {}, {}});
}

void TMultiPartFormData::AddFormFieldString(const std::u16string& formName, const std::u16string& value) {
  AddFormFieldString(tw::Utf16ToUtf8(formName), tw::Utf16ToUtf8(value));
}

void TMultiPartFormData::AddFormFieldStream(const std::string& formName, const std::string& fileName,
                                            const std::string& contentType, IStream* dataStream) {
  fields_.push_back(TFormFieldData{formName, {}, ComPtr<IStream>(dataStream), fileName, contentType});
}

std::optional<std::string> TMultiPartFormData::CreateStream() const {
  std::string body;
  if (fields_.empty()) return body;
  for (const TFormFieldData& field : fields_) {
    body += "--" + boundary_ + kLineBreak;
    body += "Content-Disposition: form-data; name=\"" + field.FormName + "\"";
    if (!field.FileName.empty()) body += "; filename=\"" + field.FileName + "\"";
    body += kLineBreak;
    if (!field.ContentType.empty()) body += "Content-Type: " + field.ContentType + kLineBreak;
    body += kLineBreak;
    if (!field.FileName.empty()) {
      if (field.DataStream && !AppendStream(field.DataStream.Get(), body)) return std::nullopt;
    } else {
      body += field.FormData;
    }
    body += kLineBreak;
  }
  body += "--" + boundary_ + "--" + kLineBreak;
  return body;
}
