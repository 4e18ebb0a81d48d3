// Typed reading and writing over a byte stream: booleans (one byte, non-zero is true), bytes,
// 16- and 32-bit words (lowest byte first) and texts (a word with the number of UTF-16 units,
// then the units, lowest byte first, no terminator). Each object holds a reference to its
// stream. One thread at a time.
#pragma once

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YObject.h"
#include "ombrixlib/YStream.h"

class YYX_API YDataInputStream : public YObject {
 public:
  explicit YDataInputStream(YIInputStream* stream);
  // A copy holds the same stream with a reference of its own.
  YDataInputStream(const YDataInputStream& other);
  YDataInputStream& operator=(const YDataInputStream& other);
  ~YDataInputStream() override;

  // These forward to the stream.
  virtual UINT Available();
  virtual UINT Skip(UINT count);
  virtual BYTE Read();
  virtual bool ReadArray(BYTE* buffer, UINT length);
  virtual bool HasError();
  virtual bool Close();

  bool ReadBoolean();
  WORD ReadByte();
  WORD ReadWord();
  DWORD ReadDWord();
  // *text becomes a YyxAlloc copy of the text up to its first 0 unit (the caller frees it with
  // YyxFree), or stays null when the count cannot be read. Answers 0.
  int ReadString(WCHAR** text);

 private:
  YIInputStream* m_pStream;
};

class YYX_API YDataOutputStream : public YObject {
 public:
  explicit YDataOutputStream(YIOutputStream* stream);
  YDataOutputStream(const YDataOutputStream& other);
  YDataOutputStream& operator=(const YDataOutputStream& other);
  ~YDataOutputStream() override;

  // These forward to the stream; the typed writes below go through Write and WriteArray.
  virtual bool Flush();
  virtual bool Write(BYTE value);
  virtual bool WriteArray(const BYTE* buffer, UINT length);
  virtual bool HasError();
  virtual bool Close();

  bool WriteBoolean(bool value);
  bool WriteByte(BYTE value);
  bool WriteWord(WORD value);
  bool WriteDWord(DWORD value);
  // False, with nothing written, for a text of 65536 units or more, whose count does not fit
  // the word; else true when the stream reports no error afterwards. Null writes the empty
  // text.
  bool WriteString(const WCHAR* text);

 private:
  YIOutputStream* m_pStream;
};
