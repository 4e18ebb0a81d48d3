/*
 * Implements a UTF-16 string whose copies share one reference-counted heap block until one of them
 * is written to. In-place edits go through PrepareWrite, which gives the string a block of its
 * own, and then SetLengthAfterWrite where the length may change; formatting, text replacement and
 * insertion build the result aside and hand it to Assign. GetBuffer locks the block by setting its
 * count to -1, and ReleaseBuffer or UnlockBuffer must follow before copies share it again. A null
 * data_ stands for the empty string, so readers go through GetString and GetLength, which handle
 * it. Failures leave as CAtlException through AtlThrow, except in the noexcept members.
 */
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/atl/string.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace ATL {

void AtlThrow(HRESULT hr) { throw CAtlException(hr); }

// The shared buffer. A count of -1 marks a buffer locked by GetBuffer: it is never shared.
struct CStringW::Data {
  // Atomic, so strings on different threads may share one block; the string object that points at
  // it has no such protection.
  std::atomic<long> refs;
  // Counted in WCHARs without the terminator, and kept explicitly, so the text may hold embedded
  // NULs.
  int length;
  // Room for characters, not counting the extra WCHAR that Allocate reserves for the terminator;
  // writing chars()[capacity] = 0 is therefore within the block.
  int capacity;
  // The characters follow the header in the same allocation, so one free releases both.
  WCHAR* chars() { return reinterpret_cast<WCHAR*>(this + 1); }

  // Returns a block with count 1 that belongs to the caller, holding the empty text.
  static Data* Allocate(int capacity) {
    // Bounds the capacity so that header, characters and terminator together stay within INT_MAX
    // bytes.
    if (capacity < 0 || capacity > (INT_MAX - int(sizeof(Data))) / int(sizeof(WCHAR)) - 1) AtlThrow(E_OUTOFMEMORY);
    void* block = std::malloc(sizeof(Data) + (std::size_t(capacity) + 1) * sizeof(WCHAR));
    if (!block) AtlThrow(E_OUTOFMEMORY);
    Data* d = new (block) Data;
    d->refs.store(1);
    d->length = 0;
    d->capacity = capacity;
    d->chars()[0] = 0;
    return d;
  }
  bool IsShared() const { return refs.load() > 1; }
  bool IsLocked() const { return refs.load() < 0; }
  void AddRef() { refs.fetch_add(1); }
  void Release() {
    // A locked block has a single owner, so it is freed at once; counting down from -1 would never
    // reach the last-owner case.
    if (IsLocked() || refs.fetch_sub(1) == 1) {
      this->~Data();
      std::free(this);
    }
  }
};

namespace {

// Half of INT_MAX is the ceiling Append uses too, so adding two accepted lengths cannot overflow
// an int.
int CheckedLength(std::size_t length) {
  if (length > std::size_t(INT_MAX / 2)) AtlThrow(E_OUTOFMEMORY);
  return int(length);
}

// The set ends at its first NUL, so a NUL character is never found in it; a null set contains
// nothing.
bool Contains(const WCHAR* set, WCHAR ch) {
  if (!set) return false;
  for (; *set; ++set)
    if (*set == ch) return true;
  return false;
}

}  // namespace

CStringW::CStringW(const CStringW& other) noexcept {
  if (!other.data_) return;
  if (other.data_->IsLocked()) {
    // A locked buffer stays its owner's alone.
    try {
      Assign(other.data_->chars(), other.data_->length);
    } catch (...) {
      // The constructor is noexcept, so a failed allocation leaves an empty string instead of an
      // exception.
      data_ = nullptr;
    }
    return;
  }
  data_ = other.data_;
  data_->AddRef();
}

CStringW::CStringW(PCXSTR text) {
  if (text) Assign(text, CheckedLength(tw::WideLength(text)));
}

CStringW::CStringW(PCXSTR text, int length) {
  if (length < 0) AtlThrow(E_INVALIDARG);
  // Null text is accepted with length 0, which Assign turns into the empty string without reading
  // the pointer.
  if (length > 0 && !text) AtlThrow(E_INVALIDARG);
  Assign(text, length);
}

CStringW::CStringW(WCHAR ch, int repeat) {
  if (repeat > 0) {
    WCHAR* p = PrepareWrite(repeat);
    std::fill(p, p + repeat, ch);
    SetLengthAfterWrite(repeat);
  }
}

CStringW::CStringW(std::u16string_view text) { Assign(text.data(), CheckedLength(text.size())); }

CStringW::CStringW(const char* text) {
  if (!text) return;
  std::u16string wide = tw::AnsiToWide(text);
  Assign(wide.data(), CheckedLength(wide.size()));
}

CStringW::~CStringW() {
  if (data_) data_->Release();
}

CStringW& CStringW::operator=(const CStringW& other) noexcept {
  if (this != &other) {
    // The copy takes its reference before the swap; the old buffer is released when `copy` goes
    // out of scope.
    CStringW copy(other);
    std::swap(data_, copy.data_);
  }
  return *this;
}

CStringW& CStringW::operator=(CStringW&& other) noexcept {
  // This string's former buffer moves to `other` and lives until that object is destroyed or
  // reassigned.
  std::swap(data_, other.data_);
  return *this;
}

CStringW& CStringW::operator=(PCXSTR text) {
  // The text may lie inside this string's own buffer.
  CStringW copy(text);
  std::swap(data_, copy.data_);
  return *this;
}

CStringW& CStringW::operator=(WCHAR ch) {
  CStringW copy(ch, 1);
  std::swap(data_, copy.data_);
  return *this;
}

CStringW& CStringW::operator=(const char* text) {
  CStringW copy(text);
  std::swap(data_, copy.data_);
  return *this;
}

// Replaces the text with a fresh block of exactly `length` characters. A lock on the old buffer is
// not carried over, and pointers into that buffer may dangle afterwards.
void CStringW::Assign(PCXSTR text, int length) {
  if (length == 0) {
    Empty();
    return;
  }
  // Allocating and copying come before the release, so `text` may lie in the current buffer, and a
  // failed allocation leaves the old text in place.
  Data* fresh = Data::Allocate(length);
  std::memcpy(fresh->chars(), text, std::size_t(length) * sizeof(WCHAR));
  fresh->chars()[length] = 0;
  fresh->length = length;
  if (data_) data_->Release();
  data_ = fresh;
}

int CStringW::GetLength() const noexcept { return data_ ? data_->length : 0; }

void CStringW::Empty() noexcept {
  if (data_) data_->Release();
  data_ = nullptr;
}

// Never null: without a buffer it points at a static empty text. The pointer holds until the
// string is next changed or destroyed.
CStringW::PCXSTR CStringW::GetString() const noexcept { return data_ ? data_->chars() : u""; }

WCHAR CStringW::GetAt(int index) const {
  // An index equal to the length is allowed and reads the terminator; SetAt refuses it, since
  // overwriting the terminator would leave the text unended.
  if (index < 0 || index > GetLength()) AtlThrow(E_INVALIDARG);
  return GetString()[index];
}

void CStringW::SetAt(int index, WCHAR ch) {
  int length = GetLength();
  if (index < 0 || index >= length) AtlThrow(E_INVALIDARG);
  PrepareWrite(length)[index] = ch;
}

// Makes the buffer this string's own with room for `minCapacity` characters and the old text.
CStringW::PXSTR CStringW::PrepareWrite(int minCapacity) {
  // The length stays as it was; a caller that writes past it must record the new one with
  // SetLengthAfterWrite.
  int length = GetLength();
  if (minCapacity < length) minCapacity = length;
  // A locked buffer counts as unshared here, so it is reused when it is large enough.
  if (data_ && !data_->IsShared() && data_->capacity >= minCapacity) return data_->chars();
  int capacity = minCapacity;
  if (data_ && !data_->IsShared() && minCapacity > data_->capacity) {
    // Growth by half again keeps repeated appends linear.
    long long grown = (long long)data_->capacity + data_->capacity / 2;
    // With capacity 10 and a request for 11, grown is 15 and wins; a request for 40 stays 40.
    // Copying out of a shared buffer skips this and takes the requested size.
    if (grown > capacity && grown < INT_MAX / 4) capacity = int(grown);
  }
  Data* fresh = Data::Allocate(capacity);
  if (length) std::memcpy(fresh->chars(), data_->chars(), std::size_t(length) * sizeof(WCHAR));
  fresh->chars()[length] = 0;
  fresh->length = length;
  bool wasLocked = data_ && data_->IsLocked();
  if (data_) data_->Release();
  data_ = fresh;
  // The lock follows the text into the new block, so later copies still duplicate it instead of
  // sharing it.
  if (wasLocked) data_->refs.store(-1);
  return data_->chars();
}

void CStringW::SetLengthAfterWrite(int length) {
  // An empty result drops the block, unless it is locked: then the holder of the GetBuffer pointer
  // may still write to it.
  if (length == 0 && !(data_ && data_->IsLocked())) {
    Empty();
    return;
  }
  data_->length = length;
  data_->chars()[length] = 0;
}

CStringW::PXSTR CStringW::GetBuffer() { return GetBuffer(0); }

CStringW::PXSTR CStringW::GetBuffer(int minLength) {
  if (minLength < 0) AtlThrow(E_INVALIDARG);
  // PrepareWrite must run before the lock is set: storing -1 in a shared block would wipe out the
  // other owners' references. At least one character of room is given, even for an empty string.
  PXSTR p = PrepareWrite(std::max(minLength, 1));
  data_->refs.store(-1);
  return p;
}

CStringW::PXSTR CStringW::GetBufferSetLength(int length) {
  if (length < 0) AtlThrow(E_INVALIDARG);
  int old = GetLength();
  PXSTR p = GetBuffer(length);
  // Growing "ab" to 5 zeroes positions 2 to 4, so the caller never sees leftover memory. The
  // buffer stays locked on return.
  if (length > old) std::fill(p + old, p + length, WCHAR(0));
  data_->length = length;
  p[length] = 0;
  return p;
}

void CStringW::ReleaseBuffer(int newLength) {
  if (!data_) return;
  // A negative length means the text ends at its first NUL; the scan stops at the capacity if
  // there is none.
  if (newLength < 0) {
    const WCHAR* p = data_->chars();
    int n = 0;
    while (n < data_->capacity && p[n]) ++n;
    newLength = n;
  }
  ReleaseBufferSetLength(newLength);
}

void CStringW::ReleaseBufferSetLength(int newLength) {
  if (!data_) return;
  if (newLength < 0 || newLength > data_->capacity) AtlThrow(E_INVALIDARG);
  // Unlocking comes first so that SetLengthAfterWrite can drop the block for length 0. Setting the
  // count to 1 relies on this string being the sole owner, which GetBuffer ensures.
  data_->refs.store(1);
  SetLengthAfterWrite(newLength);
}

void CStringW::Preallocate(int length) { PrepareWrite(length); }

void CStringW::FreeExtra() {
  if (data_ && data_->capacity > data_->length && !data_->IsLocked()) {
    // The copy's block is allocated at exactly the text's length; for an empty text it has none,
    // so the swap leaves data_ null.
    CStringW copy(data_->chars(), data_->length);
    std::swap(data_, copy.data_);
  }
}

CStringW::PXSTR CStringW::LockBuffer() { return GetBuffer(); }
void CStringW::UnlockBuffer() {
  // Keeps the recorded length, unlike ReleaseBuffer, so text written through the pointer must have
  // the same length as before.
  if (data_ && data_->IsLocked()) data_->refs.store(1);
}

void CStringW::Append(PCXSTR text) {
  if (text) Append(text, CheckedLength(tw::WideLength(text)));
}

void CStringW::Append(PCXSTR text, int length) {
  if (length < 0 || (length > 0 && !text)) AtlThrow(E_INVALIDARG);
  if (length == 0) return;
  int old = GetLength();
  // Written as a subtraction so that the check itself cannot overflow.
  if (length > INT_MAX / 2 - old) AtlThrow(E_OUTOFMEMORY);
  // `text` may point into this string's buffer, which PrepareWrite can move.
  const WCHAR* base = data_ ? data_->chars() : nullptr;
  std::ptrdiff_t offset = (base && text >= base && text <= base + old) ? text - base : -1;
  PXSTR p = PrepareWrite(old + length);
  // Appending 2 characters from position 1 of "abc" to itself gives offset 1, read from the new
  // block: "abcbc".
  const WCHAR* from = offset >= 0 ? p + offset : text;
  std::memmove(p + old, from, std::size_t(length) * sizeof(WCHAR));
  SetLengthAfterWrite(old + length);
}

void CStringW::Append(const CStringW& text) {
  // `keep` holds a second reference, so when a string is appended to itself PrepareWrite copies to
  // a new block and the source stays alive.
  CStringW keep(text);
  Append(keep.GetString(), keep.GetLength());
}

void CStringW::AppendChar(WCHAR ch) { Append(&ch, 1); }
CStringW& CStringW::operator+=(const CStringW& text) { Append(text); return *this; }
CStringW& CStringW::operator+=(PCXSTR text) { Append(text); return *this; }
CStringW& CStringW::operator+=(WCHAR ch) { AppendChar(ch); return *this; }

void CStringW::Format(PCXSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CStringW::FormatV(PCXSTR format, va_list args) {
  if (!format) AtlThrow(E_INVALIDARG);
  // The result is complete before Assign touches the buffer, so the arguments may point at this
  // string's own text.
  std::u16string text = tw::WideFormatV(format, args);
  Assign(text.data(), CheckedLength(text.size()));
}

void CStringW::AppendFormat(PCXSTR format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void CStringW::AppendFormatV(PCXSTR format, va_list args) {
  if (!format) AtlThrow(E_INVALIDARG);
  std::u16string text = tw::WideFormatV(format, args);
  Append(text.data(), CheckedLength(text.size()));
}

int CStringW::Find(WCHAR ch, int start) const noexcept {
  int length = GetLength();
  if (start < 0 || start >= length) return -1;
  const WCHAR* p = GetString();
  for (int i = start; i < length; ++i)
    if (p[i] == ch) return i;
  return -1;
}

int CStringW::Find(PCXSTR text, int start) const noexcept {
  int length = GetLength();
  // A start equal to the length is valid here, so an empty text is found at the end; the character
  // search returns -1 there.
  if (!text || start < 0 || start > length) return -1;
  std::u16string_view view(GetString(), std::size_t(length));
  std::size_t at = view.find(text, std::size_t(start));
  return at == std::u16string_view::npos ? -1 : int(at);
}

int CStringW::ReverseFind(WCHAR ch) const noexcept {
  const WCHAR* p = GetString();
  for (int i = GetLength() - 1; i >= 0; --i)
    if (p[i] == ch) return i;
  return -1;
}

int CStringW::FindOneOf(PCXSTR chars) const noexcept {
  const WCHAR* p = GetString();
  for (int i = 0; i < GetLength(); ++i)
    if (Contains(chars, p[i])) return i;
  return -1;
}

CStringW CStringW::Mid(int first) const { return Mid(first, INT_MAX); }

CStringW CStringW::Mid(int first, int count) const {
  int length = GetLength();
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  // `first` is clamped before `count`, which keeps length - first from going negative. Mid(3, 10)
  // of "hello" cuts count to 2 and gives "lo".
  if (first > length) first = length;
  if (count > length - first) count = length - first;
  // The whole text is returned as a copy of this string, which shares the buffer unless it is
  // locked.
  if (first == 0 && count == length) return *this;
  return CStringW(GetString() + first, count);
}

CStringW CStringW::Left(int count) const { return Mid(0, count); }

CStringW CStringW::Right(int count) const {
  int length = GetLength();
  if (count < 0) count = 0;
  if (count >= length) return *this;
  return CStringW(GetString() + length - count, count);
}

CStringW CStringW::SpanIncluding(PCXSTR chars) const {
  int n = 0;
  while (n < GetLength() && Contains(chars, GetString()[n])) ++n;
  return Left(n);
}

CStringW CStringW::SpanExcluding(PCXSTR chars) const {
  int n = 0;
  while (n < GetLength() && !Contains(chars, GetString()[n])) ++n;
  return Left(n);
}

// Call it with `start` at 0 and repeat until `start` is -1; calling again with -1 throws. On
// "a,,b" with ",", the first call gives "a" and start 2, the second skips the other comma and
// gives "b" and start 5, the third gives an empty string and -1.
CStringW CStringW::Tokenize(PCXSTR tokens, int& start) const {
  if (start < 0) AtlThrow(E_INVALIDARG);
  int length = GetLength();
  const WCHAR* p = GetString();
  if (!tokens || !*tokens) {
    // With no separators the rest is one token; `start` moves past it so that a loop that
    // tokenizes until -1 ends.
    if (start < length) {
      CStringW rest = Mid(start);
      start = length + 1;
      return rest;
    }
  } else if (start < length) {
    int from = start;
    while (from < length && Contains(tokens, p[from])) ++from;
    if (from < length) {
      int until = from;
      while (until < length && !Contains(tokens, p[until])) ++until;
      start = until + 1;
      return Mid(from, until - from);
    }
  }
  start = -1;
  return CStringW();
}

int CStringW::Replace(WCHAR oldChar, WCHAR newChar) {
  if (oldChar == newChar) return 0;
  int count = 0;
  for (int i = 0; i < GetLength(); ++i)
    if (GetString()[i] == oldChar) ++count;
  // Counting first means a string without a match keeps its shared buffer and allocates nothing.
  if (count == 0) return 0;
  PXSTR p = PrepareWrite(GetLength());
  for (int i = 0; i < GetLength(); ++i)
    if (p[i] == oldChar) p[i] = newChar;
  return count;
}

int CStringW::Replace(PCXSTR oldText, PCXSTR newText) {
  std::size_t oldLength = tw::WideLength(oldText);
  if (oldLength == 0) return 0;
  std::u16string_view view(GetString(), std::size_t(GetLength()));
  std::u16string_view replacement(newText ? newText : u"");
  std::u16string result;
  int count = 0;
  std::size_t at = 0;
  for (;;) {
    std::size_t next = view.find(std::u16string_view(oldText, oldLength), at);
    if (next == std::u16string_view::npos) break;
    result.append(view.substr(at, next - at));
    result.append(replacement);
    // The search goes on behind the match and never looks at replaced text: "aaa" with "aa"
    // replaced by "a" gives "aa" and a count of 1.
    at = next + oldLength;
    ++count;
  }
  if (count == 0) return 0;
  result.append(view.substr(at));
  Assign(result.data(), CheckedLength(result.size()));
  return count;
}

int CStringW::Remove(WCHAR ch) {
  int length = GetLength();
  int count = 0;
  for (int i = 0; i < length; ++i)
    if (GetString()[i] == ch) ++count;
  if (count == 0) return 0;
  PXSTR p = PrepareWrite(length);
  int out = 0;
  // Compacts in place; `out` never passes `i`, so no character is overwritten before it is read.
  for (int i = 0; i < length; ++i)
    if (p[i] != ch) p[out++] = p[i];
  SetLengthAfterWrite(out);
  return count;
}

// The character travels as NUL-terminated text, so inserting a NUL leaves the string unchanged.
int CStringW::Insert(int index, WCHAR ch) { return Insert(index, std::u16string(1, ch).c_str()); }

int CStringW::Insert(int index, PCXSTR text) {
  int length = GetLength();
  if (index < 0) index = 0;
  if (index > length) index = length;
  std::u16string result(GetString(), std::size_t(length));
  result.insert(std::size_t(index), text ? text : u"");
  Assign(result.data(), CheckedLength(result.size()));
  return GetLength();
}

int CStringW::Delete(int index, int count) {
  int length = GetLength();
  if (index < 0) index = 0;
  if (count <= 0 || index >= length) return length;
  if (count > length - index) count = length - index;
  PXSTR p = PrepareWrite(length);
  // Delete(1, 3) on "hello" moves the one remaining character "o" from 4 to 1, and the new length
  // 2 gives "ho". The ranges can overlap, hence memmove.
  std::memmove(p + index, p + index + count, std::size_t(length - index - count) * sizeof(WCHAR));
  SetLengthAfterWrite(length - count);
  return GetLength();
}

namespace {
template <class Match>
void TrimEnds(CStringW& s, bool left, bool right, Match match) {
  int length = s.GetLength();
  const WCHAR* p = s.GetString();
  int first = 0, last = length;
  if (left)
    while (first < last && match(p[first])) ++first;
  if (right)
    while (last > first && match(p[last - 1])) --last;
  // Assigned just when something was trimmed; otherwise the buffer, shared or not, is left alone.
  if (first != 0 || last != length) s = s.Mid(first, last - first);
}
}  // namespace

CStringW& CStringW::Trim() { TrimEnds(*this, true, true, tw::WideIsSpace); return *this; }
CStringW& CStringW::Trim(WCHAR ch) { TrimEnds(*this, true, true, [ch](WCHAR c) { return c == ch; }); return *this; }
CStringW& CStringW::Trim(PCXSTR chars) { TrimEnds(*this, true, true, [chars](WCHAR c) { return Contains(chars, c); }); return *this; }
CStringW& CStringW::TrimLeft() { TrimEnds(*this, true, false, tw::WideIsSpace); return *this; }
CStringW& CStringW::TrimLeft(WCHAR ch) { TrimEnds(*this, true, false, [ch](WCHAR c) { return c == ch; }); return *this; }
CStringW& CStringW::TrimLeft(PCXSTR chars) { TrimEnds(*this, true, false, [chars](WCHAR c) { return Contains(chars, c); }); return *this; }
CStringW& CStringW::TrimRight() { TrimEnds(*this, false, true, tw::WideIsSpace); return *this; }
CStringW& CStringW::TrimRight(WCHAR ch) { TrimEnds(*this, false, true, [ch](WCHAR c) { return c == ch; }); return *this; }
CStringW& CStringW::TrimRight(PCXSTR chars) { TrimEnds(*this, false, true, [chars](WCHAR c) { return Contains(chars, c); }); return *this; }

CStringW& CStringW::MakeLower() {
  // The check spares an empty string the block that PrepareWrite would allocate for it.
  if (GetLength()) {
    PXSTR p = PrepareWrite(GetLength());
    for (int i = 0; i < GetLength(); ++i) p[i] = tw::WideToLower(p[i]);
  }
  return *this;
}

CStringW& CStringW::MakeUpper() {
  if (GetLength()) {
    PXSTR p = PrepareWrite(GetLength());
    for (int i = 0; i < GetLength(); ++i) p[i] = tw::WideToUpper(p[i]);
  }
  return *this;
}

CStringW& CStringW::MakeReverse() {
  if (GetLength()) {
    PXSTR p = PrepareWrite(GetLength());
    std::reverse(p, p + GetLength());
  }
  return *this;
}

int CStringW::Compare(PCXSTR text) const noexcept { return tw::WideCompare(GetString(), text ? text : u""); }

int CStringW::CompareNoCase(PCXSTR text) const noexcept {
  return tw::WideCompareNoCase(GetString(), text ? text : u"");
}

BSTR CStringW::AllocSysString() const {
  // Passing the length keeps embedded NULs in the BSTR, which the caller must free with
  // SysFreeString.
  BSTR text = SysAllocStringLen(GetString(), UINT(GetLength()));
  if (!text) AtlThrow(E_OUTOFMEMORY);
  return text;
}

BSTR CStringW::SetSysString(BSTR* target) const {
  if (!target) AtlThrow(E_INVALIDARG);
  // The BSTR already in *target is freed and replaced, so it must be null or a valid BSTR. The
  // returned pointer is the same one, not a second copy to free.
  if (!SysReAllocStringLen(target, GetString(), UINT(GetLength()))) AtlThrow(E_OUTOFMEMORY);
  return *target;
}

CStringW operator+(const CStringW& a, const CStringW& b) {
  // `r` starts out sharing a's buffer; the append sees it shared and writes to a new block, so `a`
  // keeps its text.
  CStringW r(a);
  r.Append(b);
  return r;
}
CStringW operator+(const CStringW& a, const WCHAR* b) {
  CStringW r(a);
  r.Append(b);
  return r;
}
CStringW operator+(const WCHAR* a, const CStringW& b) {
  CStringW r(a);
  r.Append(b);
  return r;
}
CStringW operator+(const CStringW& a, WCHAR b) {
  CStringW r(a);
  r.AppendChar(b);
  return r;
}
CStringW operator+(WCHAR a, const CStringW& b) {
  CStringW r(a, 1);
  r.Append(b);
  return r;
}

// The conversion classes take any code page the code-page area converts; one it does not know
// fails the way MultiByteToWideChar does, and ATL turns that failure into an exception.
CW2A::CW2A(const WCHAR* text, UINT codePage) : isNull_(text == nullptr) {
  // Null input leaves text_ empty, and isNull_ keeps it distinct from a real empty text.
  if (!text) return;
  bool known = false;
  text_ = tw::WideToCodePage(codePage, std::u16string_view(text), &known);
  if (!known) AtlThrow(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
}

CA2W::CA2W(const char* text, UINT codePage) : isNull_(text == nullptr) {
  if (!text) return;
  bool known = false;
  text_ = tw::CodePageToWide(codePage, std::string_view(text), &known);
  if (!known) AtlThrow(HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
}

}  // namespace ATL
