// The library's byte streams: reference-counted objects behind YIInputStream and
// YIOutputStream, which the typed streams of YDataStream.h read and write. The byte-array
// streams read a private copy of a block or collect written bytes; the file streams read and
// write a file opened in binary mode. Failures are reported through the results and the
// stream's error flag; nothing throws. Counts are interlocked; each stream belongs to one
// thread at a time.
#pragma once

#include <cstdio>
#include <vector>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YDataObject.h"
#include "ombrixlib/YObject.h"

// The operations that both stream interfaces begin with.
class YIStream : public IDispatch {
 public:
  virtual bool STDMETHODCALLTYPE HasError() = 0;
  virtual bool STDMETHODCALLTYPE Close() = 0;
};
TW_DECLARE_INTERFACE_ID(YIStream, "685B79AC-0281-487E-9C67-75820B83B828")

class YIInputStream : public YIStream {
 public:
  virtual UINT STDMETHODCALLTYPE Available() = 0;
  // Answers the new position.
  virtual UINT STDMETHODCALLTYPE Skip(UINT count) = 0;
  // 0, with the error flag set, when no byte is left.
  virtual BYTE STDMETHODCALLTYPE Read() = 0;
  // Exactly `length` bytes or none.
  virtual bool STDMETHODCALLTYPE ReadArray(BYTE* buffer, UINT length) = 0;
};
TW_DECLARE_INTERFACE_ID(YIInputStream, "C4C9D515-81B7-46F1-AEB5-31A287460BF4")

class YIOutputStream : public YIStream {
 public:
  virtual bool STDMETHODCALLTYPE Flush() = 0;
  virtual bool STDMETHODCALLTYPE Write(BYTE value) = 0;
  virtual bool STDMETHODCALLTYPE WriteArray(const BYTE* buffer, UINT length) = 0;
};
TW_DECLARE_INTERFACE_ID(YIOutputStream, "1B7AAF94-D680-4B7F-8DD0-7ACFB24D8CC5")

class YYX_API YByteArrayInputStream : public YIInputStream, public YObject {
 public:
  // A stream over a copy of the block, with one reference.
  static YByteArrayInputStream* CreateStream(const BYTE* data, UINT length);

  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  bool STDMETHODCALLTYPE HasError() override;
  // Empties the stream; the copy is freed with the object.
  bool STDMETHODCALLTYPE Close() override;
  // The block's whole size, wherever the position is.
  UINT STDMETHODCALLTYPE Available() override;
  UINT STDMETHODCALLTYPE Skip(UINT count) override;
  BYTE STDMETHODCALLTYPE Read() override;
  bool STDMETHODCALLTYPE ReadArray(BYTE* buffer, UINT length) override;
  ~YByteArrayInputStream() override;

 protected:
  YByteArrayInputStream(const BYTE* data, UINT length);

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  BYTE* m_pData;
  UINT m_nSize;
  UINT m_nPosition;
  bool m_bError;
};

class YYX_API YByteArrayOutputStream : public YIOutputStream, public YObject {
 public:
  static YByteArrayOutputStream* CreateStream();

  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  bool STDMETHODCALLTYPE HasError() override;
  // Changes nothing and answers false: the collected bytes stay readable.
  bool STDMETHODCALLTYPE Close() override;
  bool STDMETHODCALLTYPE Flush() override;
  bool STDMETHODCALLTYPE Write(BYTE value) override;
  bool STDMETHODCALLTYPE WriteArray(const BYTE* buffer, UINT length) override;
  virtual UINT STDMETHODCALLTYPE Size();

  // The collected bytes, valid until the next write or Reset.
  const BYTE* toByteArray();
  void Reset();
  // Hands all collected bytes to the other stream in one WriteArray and answers its result.
  bool WriteTo(YIOutputStream* stream);
  ~YByteArrayOutputStream() override;

 protected:
  YByteArrayOutputStream();

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  std::vector<BYTE> m_buffer;
  bool m_bError;
};

class YYX_API YFileInputStream : public YIInputStream, public YObject {
 public:
  // The file opened for binary reading, with one reference; null when it cannot be opened.
  static YFileInputStream* CreateStream(const WCHAR* path);

  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  bool STDMETHODCALLTYPE HasError() override;
  // A second Close fails.
  bool STDMETHODCALLTYPE Close() override;
  // The file's whole length.
  UINT STDMETHODCALLTYPE Available() override;
  UINT STDMETHODCALLTYPE Skip(UINT count) override;
  BYTE STDMETHODCALLTYPE Read() override;
  bool STDMETHODCALLTYPE ReadArray(BYTE* buffer, UINT length) override;
  ~YFileInputStream() override;

 protected:
  explicit YFileInputStream(FILE* file);

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  FILE* m_pFile;
  bool m_bError;
};

class YYX_API YFileOutputStream : public YIOutputStream, public YObject {
 public:
  // The file created or truncated for binary writing, with one reference; null when it cannot
  // be opened.
  static YFileOutputStream* CreateStream(const WCHAR* path);

  YYX_DECLARE_DATA_OBJECT_UNKNOWN
  bool STDMETHODCALLTYPE HasError() override;
  bool STDMETHODCALLTYPE Close() override;
  bool STDMETHODCALLTYPE Flush() override;
  bool STDMETHODCALLTYPE Write(BYTE value) override;
  bool STDMETHODCALLTYPE WriteArray(const BYTE* buffer, UINT length) override;
  ~YFileOutputStream() override;

 protected:
  explicit YFileOutputStream(FILE* file);

 public:
  LONG m_lRef;
  bool m_bDeleteOnRelease;
  FILE* m_pFile;
  bool m_bError;
};
