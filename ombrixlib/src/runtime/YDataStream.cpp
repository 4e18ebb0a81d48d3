#include "ombrixlib/YDataStream.h"

#include <vector>

#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"

// --- YDataInputStream ---

YDataInputStream::YDataInputStream(YIInputStream* stream) : m_pStream(stream) {
  if (m_pStream) m_pStream->AddRef();
}

YDataInputStream::YDataInputStream(const YDataInputStream& other) : YObject(other), m_pStream(other.m_pStream) {
  if (m_pStream) m_pStream->AddRef();
}

YDataInputStream& YDataInputStream::operator=(const YDataInputStream& other) {
  if (other.m_pStream) other.m_pStream->AddRef();
  if (m_pStream) m_pStream->Release();
  m_pStream = other.m_pStream;
  return *this;
}

YDataInputStream::~YDataInputStream() {
  if (m_pStream) m_pStream->Release();
}

UINT YDataInputStream::Available() { return m_pStream->Available(); }
UINT YDataInputStream::Skip(UINT count) { return m_pStream->Skip(count); }
BYTE YDataInputStream::Read() { return m_pStream->Read(); }
bool YDataInputStream::ReadArray(BYTE* buffer, UINT length) { return m_pStream->ReadArray(buffer, length); }
bool YDataInputStream::HasError() { return m_pStream->HasError(); }
bool YDataInputStream::Close() { return m_pStream->Close(); }

bool YDataInputStream::ReadBoolean() { return Read() != 0; }

WORD YDataInputStream::ReadByte() { return Read(); }

WORD YDataInputStream::ReadWord() {
  WORD low = Read();
  WORD high = Read();
  return WORD(low | (high << 8));
}

DWORD YDataInputStream::ReadDWord() {
  DWORD value = 0;
  for (int shift = 0; shift < 32; shift += 8) value |= DWORD(Read()) << shift;
  return value;
}

int YDataInputStream::ReadString(WCHAR** text) {
  *text = nullptr;
  WORD count = ReadWord();
  if (HasError()) return 0;
  // Zeroed, so that a short stream gives a short text rather than stale memory.
  std::vector<BYTE> bytes(size_t(count) * 2, 0);
  ReadArray(bytes.data(), UINT(bytes.size()));
  std::u16string units(count, u'\0');
  for (size_t i = 0; i < count; ++i) units[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  *text = YyxThreadSafeFunction::DupString(units.c_str());
  return 0;
}

// --- YDataOutputStream ---

YDataOutputStream::YDataOutputStream(YIOutputStream* stream) : m_pStream(stream) {
  if (m_pStream) m_pStream->AddRef();
}

YDataOutputStream::YDataOutputStream(const YDataOutputStream& other) : YObject(other), m_pStream(other.m_pStream) {
  if (m_pStream) m_pStream->AddRef();
}

YDataOutputStream& YDataOutputStream::operator=(const YDataOutputStream& other) {
  if (other.m_pStream) other.m_pStream->AddRef();
  if (m_pStream) m_pStream->Release();
  m_pStream = other.m_pStream;
  return *this;
}

YDataOutputStream::~YDataOutputStream() {
  if (m_pStream) m_pStream->Release();
}

bool YDataOutputStream::Flush() { return m_pStream->Flush(); }
bool YDataOutputStream::Write(BYTE value) { return m_pStream->Write(value); }
bool YDataOutputStream::WriteArray(const BYTE* buffer, UINT length) { return m_pStream->WriteArray(buffer, length); }
bool YDataOutputStream::HasError() { return m_pStream->HasError(); }
bool YDataOutputStream::Close() { return m_pStream->Close(); }

bool YDataOutputStream::WriteBoolean(bool value) { return Write(value ? 1 : 0); }

bool YDataOutputStream::WriteByte(BYTE value) { return Write(value); }

bool YDataOutputStream::WriteWord(WORD value) {
  if (!Write(BYTE(value & 0xFF))) return false;
  return Write(BYTE(value >> 8));
}

bool YDataOutputStream::WriteDWord(DWORD value) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (!Write(BYTE(value >> shift))) return false;
  }
  return true;
}

bool YDataOutputStream::WriteString(const WCHAR* text) {
  size_t count = tw::WideLength(text);
  if (count > 0xFFFF) return false;
  std::vector<BYTE> bytes(count * 2);
  for (size_t i = 0; i < count; ++i) {
    bytes[2 * i] = BYTE(text[i] & 0xFF);
    bytes[2 * i + 1] = BYTE(text[i] >> 8);
  }
  WriteWord(WORD(count));
  WriteArray(bytes.data(), UINT(bytes.size()));
  return !HasError();
}
