#include "ombrixlib/YStream.h"

#include <algorithm>
#include <cstring>

#include "runtime/DataObjectSupport.h"
#include "core_library/HResultGuard.h"
#include "platform/kernel/path.h"


namespace {

// A stream answers its own direction and the stream id.
template <class Interface, class Stream>
HRESULT QueryStream(Stream* stream, REFIID iid, void** object) {
  return tw::ComInterfaces<tw::AlsoAnswers<Interface, __uuidof(YIStream)>>::Query(stream, iid, object);
}

FILE* OpenFile(const WCHAR* path, const char* mode) {
  if (!path) return nullptr;
  // The C library takes the path as UTF-8, so names outside the ANSI code page open too.
  return std::fopen(tw::NativePath(path).c_str(), mode);
}

}  // namespace

// --- YByteArrayInputStream ---

YByteArrayInputStream* YByteArrayInputStream::CreateStream(const BYTE* data, UINT length) {
  auto* stream = new YByteArrayInputStream(data, length);
  stream->AddRef();
  return stream;
}

YByteArrayInputStream::YByteArrayInputStream(const BYTE* data, UINT length)
    : m_lRef(0),
      m_bDeleteOnRelease(true),
      m_pData(nullptr),
      m_nSize(data ? length : 0),
      m_nPosition(0),
      m_bError(false) {
  m_pData = new BYTE[m_nSize ? m_nSize : 1];
  if (m_nSize) std::memcpy(m_pData, data, m_nSize);
}

YByteArrayInputStream::~YByteArrayInputStream() { delete[] m_pData; }

HRESULT STDMETHODCALLTYPE YByteArrayInputStream::QueryInterface(REFIID iid, void** object) {
  return QueryStream<YIInputStream>(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YByteArrayInputStream, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YByteArrayInputStream)

bool STDMETHODCALLTYPE YByteArrayInputStream::HasError() { return m_bError; }

bool STDMETHODCALLTYPE YByteArrayInputStream::Close() {
  m_nSize = 0;
  m_nPosition = 0;
  m_bError = false;
  return true;
}

UINT STDMETHODCALLTYPE YByteArrayInputStream::Available() { return m_nSize; }

UINT STDMETHODCALLTYPE YByteArrayInputStream::Skip(UINT count) {
  m_nPosition = UINT(std::min<unsigned long long>(0ull + m_nPosition + count, m_nSize));
  return m_nPosition;
}

BYTE STDMETHODCALLTYPE YByteArrayInputStream::Read() {
  if (m_nPosition >= m_nSize) {
    m_bError = true;
    return 0;
  }
  return m_pData[m_nPosition++];
}

bool STDMETHODCALLTYPE YByteArrayInputStream::ReadArray(BYTE* buffer, UINT length) {
  if (0ull + m_nPosition + length > m_nSize) {
    m_bError = true;
    return false;
  }
  if (length) std::memcpy(buffer, m_pData + m_nPosition, length);
  m_nPosition += length;
  return true;
}

// --- YByteArrayOutputStream ---

YByteArrayOutputStream* YByteArrayOutputStream::CreateStream() {
  auto* stream = new YByteArrayOutputStream;
  stream->AddRef();
  return stream;
}

YByteArrayOutputStream::YByteArrayOutputStream() : m_lRef(0), m_bDeleteOnRelease(true), m_bError(false) {}

YByteArrayOutputStream::~YByteArrayOutputStream() = default;

HRESULT STDMETHODCALLTYPE YByteArrayOutputStream::QueryInterface(REFIID iid, void** object) {
  return QueryStream<YIOutputStream>(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YByteArrayOutputStream, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YByteArrayOutputStream)

bool STDMETHODCALLTYPE YByteArrayOutputStream::HasError() { return m_bError; }
bool STDMETHODCALLTYPE YByteArrayOutputStream::Close() { return false; }
bool STDMETHODCALLTYPE YByteArrayOutputStream::Flush() { return true; }

bool STDMETHODCALLTYPE YByteArrayOutputStream::Write(BYTE value) {
  return SUCCEEDED(GuardHResult([&] {
    m_buffer.push_back(value);
    return S_OK;
  }));
}

bool STDMETHODCALLTYPE YByteArrayOutputStream::WriteArray(const BYTE* buffer, UINT length) {
  if (!length) return true;
  return SUCCEEDED(GuardHResult([&] {
    // The bytes may be our own (toByteArray): copy them before the buffer can move.
    std::vector<BYTE> bytes(buffer, buffer + length);
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    return S_OK;
  }));
}

UINT STDMETHODCALLTYPE YByteArrayOutputStream::Size() { return UINT(m_buffer.size()); }

const BYTE* YByteArrayOutputStream::toByteArray() { return m_buffer.data(); }

void YByteArrayOutputStream::Reset() { m_buffer.clear(); }

bool YByteArrayOutputStream::WriteTo(YIOutputStream* stream) {
  if (!stream) return false;
  return stream->WriteArray(m_buffer.data(), UINT(m_buffer.size()));
}

// --- YFileInputStream ---

YFileInputStream* YFileInputStream::CreateStream(const WCHAR* path) {
  FILE* file = OpenFile(path, "rb");
  if (!file) return nullptr;
  auto* stream = new YFileInputStream(file);
  stream->AddRef();
  return stream;
}

YFileInputStream::YFileInputStream(FILE* file) : m_lRef(0), m_bDeleteOnRelease(true), m_pFile(file), m_bError(false) {}

YFileInputStream::~YFileInputStream() {
  if (m_pFile) Close();
}

HRESULT STDMETHODCALLTYPE YFileInputStream::QueryInterface(REFIID iid, void** object) {
  return QueryStream<YIInputStream>(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YFileInputStream, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YFileInputStream)

bool STDMETHODCALLTYPE YFileInputStream::HasError() { return m_bError; }

bool STDMETHODCALLTYPE YFileInputStream::Close() {
  if (!m_pFile) {
    m_bError = true;
    return false;
  }
  bool closed = std::fclose(m_pFile) == 0;
  m_pFile = nullptr;
  return closed;
}

UINT STDMETHODCALLTYPE YFileInputStream::Available() {
  off_t position = m_pFile ? ftello(m_pFile) : -1;
  if (position < 0 || fseeko(m_pFile, 0, SEEK_END) != 0) {
    m_bError = true;
    return 0;
  }
  off_t end = ftello(m_pFile);
  if (end < 0 || fseeko(m_pFile, position, SEEK_SET) != 0) {
    m_bError = true;
    return 0;
  }
  return UINT(end);
}

UINT STDMETHODCALLTYPE YFileInputStream::Skip(UINT count) {
  if (!m_pFile || fseeko(m_pFile, off_t(count), SEEK_CUR) != 0) {
    m_bError = true;
    return 0;
  }
  off_t position = ftello(m_pFile);
  if (position < 0) {
    m_bError = true;
    return 0;
  }
  return UINT(position);
}

BYTE STDMETHODCALLTYPE YFileInputStream::Read() {
  int value = m_pFile ? std::fgetc(m_pFile) : EOF;
  if (value == EOF) {
    m_bError = true;
    return 0;
  }
  return BYTE(value);
}

bool STDMETHODCALLTYPE YFileInputStream::ReadArray(BYTE* buffer, UINT length) {
  if (!m_pFile) {
    m_bError = true;
    return false;
  }
  if (!length) return true;
  if (std::fread(buffer, 1, length, m_pFile) != length) {
    m_bError = true;
    return false;
  }
  return true;
}

// --- YFileOutputStream ---

YFileOutputStream* YFileOutputStream::CreateStream(const WCHAR* path) {
  FILE* file = OpenFile(path, "wb");
  if (!file) return nullptr;
  auto* stream = new YFileOutputStream(file);
  stream->AddRef();
  return stream;
}

YFileOutputStream::YFileOutputStream(FILE* file)
    : m_lRef(0), m_bDeleteOnRelease(true), m_pFile(file), m_bError(false) {}

YFileOutputStream::~YFileOutputStream() {
  if (m_pFile) Close();
}

HRESULT STDMETHODCALLTYPE YFileOutputStream::QueryInterface(REFIID iid, void** object) {
  return QueryStream<YIOutputStream>(this, iid, object);
}

YYX_IMPLEMENT_REFCOUNT(YFileOutputStream, YObject)
YYX_IMPLEMENT_NO_DISPATCH(YFileOutputStream)

bool STDMETHODCALLTYPE YFileOutputStream::HasError() { return m_bError; }

bool STDMETHODCALLTYPE YFileOutputStream::Close() {
  if (!m_pFile) {
    m_bError = true;
    return false;
  }
  // Buffered bytes reach the file here; a failure is the stream's error too.
  bool closed = std::fclose(m_pFile) == 0;
  m_pFile = nullptr;
  if (!closed) m_bError = true;
  return closed;
}

bool STDMETHODCALLTYPE YFileOutputStream::Flush() {
  if (!m_pFile || std::fflush(m_pFile) != 0) {
    m_bError = true;
    return false;
  }
  return true;
}

bool STDMETHODCALLTYPE YFileOutputStream::Write(BYTE value) {
  if (!m_pFile || std::fputc(value, m_pFile) == EOF) {
    m_bError = true;
    return false;
  }
  return true;
}

bool STDMETHODCALLTYPE YFileOutputStream::WriteArray(const BYTE* buffer, UINT length) {
  if (!m_pFile) {
    m_bError = true;
    return false;
  }
  if (!length) return true;
  if (std::fwrite(buffer, 1, length, m_pFile) != length) {
    m_bError = true;
    return false;
  }
  return true;
}
