// YString and SlowString. A string that cannot get memory holds no block and reads as empty.
#include "ombrixlib/YString.h"

#include <cstring>
#include <new>

#include "ombrixlib/YyxMemory.h"
#include "platform/utf16.h"

namespace {

const WCHAR kEmptyText[1] = {0};

UINT TextLength(const WCHAR* text) { return text ? UINT(tw::WideLength(text)) : 0; }

// A text buffer of `capacity` units from YyxAlloc holding `count` units of `text` and a
// terminator; null when it cannot be allocated.
WCHAR* NewBuffer(UINT capacity, const WCHAR* text, UINT count) {
  auto* buffer = static_cast<WCHAR*>(YyxAlloc(SIZE_T(capacity) * sizeof(WCHAR)));
  if (!buffer) return nullptr;
  if (count) std::memcpy(buffer, text, count * sizeof(WCHAR));
  buffer[count] = 0;
  return buffer;
}

// The capacity after doubling `capacity` until it exceeds `length` (at least once).
UINT GrownCapacity(UINT capacity, UINT length) {
  UINT grown = capacity ? capacity : 1;
  do {
    grown *= 2;
  } while (grown <= length);
  return grown;
}

}  // namespace

struct YString::Block {
  LONG refs;
  UINT capacity;
  UINT length;
  WCHAR* text;
};

namespace {

YString::Block* NewBlock(const WCHAR* text, UINT count, UINT capacity) {
  auto* block = new (std::nothrow) YString::Block{1, capacity, count, nullptr};
  if (!block) return nullptr;
  block->text = NewBuffer(capacity, text, count);
  if (!block->text) {
    delete block;
    return nullptr;
  }
  return block;
}

}  // namespace

YString::YString() : block_(NewBlock(nullptr, 0, 1)) {}

YString::YString(WCHAR c) : block_(NewBlock(&c, c ? 1 : 0, c ? 2 : 1)) {}

YString::YString(const WCHAR* text) {
  UINT count = TextLength(text);
  block_ = NewBlock(text, count, count + 1);
}

YString::YString(const YString& other) : block_(other.block_) {
  if (block_) ++block_->refs;
}

YString::~YString() { Release(); }

void YString::Release() {
  if (block_ && --block_->refs == 0) {
    YyxFree(block_->text);
    delete block_;
  }
  block_ = nullptr;
}

YString& YString::operator=(const YString& other) {
  if (block_ == other.block_) return *this;
  Block* shared = other.block_;
  if (shared) ++shared->refs;
  Release();
  block_ = shared;
  return *this;
}

YString& YString::operator=(const WCHAR* text) {
  // The text may point into our own buffer: build the new block before letting go.
  UINT count = TextLength(text);
  Block* fresh = NewBlock(text, count, count + 1);
  Release();
  block_ = fresh;
  return *this;
}

YString& YString::operator=(WCHAR c) {
  Block* fresh = NewBlock(&c, c ? 1 : 0, c ? 2 : 1);
  Release();
  block_ = fresh;
  return *this;
}

YString& YString::operator+=(const YString& other) {
  // Copy the block pointer first: appending a string to itself reads the text as it was.
  if (other.block_) Append(other.block_->text, other.block_->length);
  return *this;
}

YString& YString::operator+=(const WCHAR* text) {
  Append(text, TextLength(text));
  return *this;
}

YString& YString::operator+=(WCHAR c) {
  if (c) Append(&c, 1);
  return *this;
}

void YString::Append(const WCHAR* text, UINT count) {
  if (!count) return;
  if (!block_) {
    block_ = NewBlock(text, count, count + 1);
    return;
  }
  UINT length = block_->length + count;
  if (block_->refs == 1 && length < block_->capacity) {
    std::memmove(block_->text + block_->length, text, count * sizeof(WCHAR));
    block_->text[length] = 0;
    block_->length = length;
    return;
  }
  if (block_->refs == 1) {
    UINT capacity = GrownCapacity(block_->capacity, length);
    WCHAR* buffer = NewBuffer(capacity, block_->text, block_->length);
    if (!buffer) return;
    std::memcpy(buffer + block_->length, text, count * sizeof(WCHAR));
    buffer[length] = 0;
    YyxFree(block_->text);
    block_->text = buffer;
    block_->capacity = capacity;
    block_->length = length;
    return;
  }
  // Shared: this string moves to a block of its own; the others go on sharing the old one.
  Block* fresh = NewBlock(block_->text, block_->length, 2 * length + 2);
  if (!fresh) return;
  std::memcpy(fresh->text + block_->length, text, count * sizeof(WCHAR));
  fresh->text[length] = 0;
  fresh->length = length;
  --block_->refs;
  block_ = fresh;
}

bool YString::operator==(const WCHAR* text) const { return tw::WideCompare(c_str(), text) == 0; }

UINT YString::GetLength() const { return block_ ? block_->length : 0; }

bool YString::IsEmpty() const { return GetLength() == 0; }

const WCHAR* YString::c_str() const { return block_ ? block_->text : kEmptyText; }

bool YStringLess(const YString& a, const YString& b) {
  const WCHAR* x = a.c_str();
  const WCHAR* y = b.c_str();
  UINT lengthA = a.GetLength();
  UINT lengthB = b.GetLength();
  UINT common = lengthA < lengthB ? lengthA : lengthB;
  for (UINT i = 0; i < common; ++i) {
    if (x[i] != y[i]) return x[i] < y[i];
  }
  return lengthA < lengthB;
}

// --- SlowString ---

namespace YyxThreadSafe {

struct SlowString::Block {
  UINT capacity;
  UINT length;
  WCHAR* text;
};

namespace {

// A heap block of its own; null when memory runs out.
SlowString::Block* NewSlowBlock(const WCHAR* text, UINT count, UINT capacity) {
  auto* block = new (std::nothrow) SlowString::Block{capacity, count, nullptr};
  if (!block) return nullptr;
  block->text = new (std::nothrow) WCHAR[capacity];
  if (!block->text) {
    delete block;
    return nullptr;
  }
  if (count) std::memcpy(block->text, text, count * sizeof(WCHAR));
  block->text[count] = 0;
  return block;
}

void FreeSlowBlock(SlowString::Block* block) {
  if (!block) return;
  delete[] block->text;
  delete block;
}

class Locked {
 public:
  explicit Locked(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
  ~Locked() { LeaveCriticalSection(&lock_); }

 private:
  CRITICAL_SECTION& lock_;
};

}  // namespace

SlowString::SlowString() : block_(NewSlowBlock(nullptr, 0, 1)) { InitializeCriticalSection(&lock_); }

SlowString::SlowString(WCHAR c) : block_(NewSlowBlock(&c, c ? 1 : 0, c ? 2 : 1)) { InitializeCriticalSection(&lock_); }

SlowString::SlowString(const WCHAR* text) {
  UINT count = TextLength(text);
  block_ = NewSlowBlock(text, count, count + 1);
  InitializeCriticalSection(&lock_);
}

SlowString::SlowString(const SlowString& other) : block_(nullptr) {
  InitializeCriticalSection(&lock_);
  CopyFrom(other);
}

SlowString::~SlowString() {
  {
    Locked locked(lock_);
    FreeSlowBlock(block_);
    block_ = nullptr;
  }
  DeleteCriticalSection(&lock_);
}

void SlowString::CopyFrom(const SlowString& source) {
  if (&source == this) return;
  Locked locked(lock_);
  UINT count = source.GetLength();
  Block* fresh = NewSlowBlock(source.c_str(), count, count + 1);
  FreeSlowBlock(block_);
  block_ = fresh;
}

void SlowString::Replace(const WCHAR* text, UINT count) {
  Locked locked(lock_);
  Block* fresh = NewSlowBlock(text, count, count + 1);
  FreeSlowBlock(block_);
  block_ = fresh;
}

SlowString& SlowString::operator=(const SlowString& other) {
  CopyFrom(other);
  return *this;
}

SlowString& SlowString::operator=(const WCHAR* text) {
  Replace(text, TextLength(text));
  return *this;
}

SlowString& SlowString::operator=(WCHAR c) {
  Replace(&c, c ? 1 : 0);
  return *this;
}

void SlowString::Append(const WCHAR* text, UINT count) {
  if (!count) return;
  Locked locked(lock_);
  if (!block_) {
    block_ = NewSlowBlock(text, count, count + 1);
    return;
  }
  UINT length = block_->length + count;
  if (length < block_->capacity) {
    std::memmove(block_->text + block_->length, text, count * sizeof(WCHAR));
    block_->text[length] = 0;
    block_->length = length;
    return;
  }
  UINT capacity = GrownCapacity(block_->capacity, length);
  auto* buffer = new (std::nothrow) WCHAR[capacity];
  if (!buffer) return;
  std::memcpy(buffer, block_->text, block_->length * sizeof(WCHAR));
  std::memcpy(buffer + block_->length, text, count * sizeof(WCHAR));
  buffer[length] = 0;
  delete[] block_->text;
  block_->text = buffer;
  block_->capacity = capacity;
  block_->length = length;
}

SlowString& SlowString::operator+=(const SlowString& other) {
  Append(other.c_str(), other.GetLength());
  return *this;
}

SlowString& SlowString::operator+=(const WCHAR* text) {
  Append(text, TextLength(text));
  return *this;
}

SlowString& SlowString::operator+=(WCHAR c) {
  if (c) Append(&c, 1);
  return *this;
}

bool SlowString::operator==(const WCHAR* text) const {
  Locked locked(lock_);
  return tw::WideCompare(c_str(), text) == 0;
}

SlowString SlowString::CopyFromBstr(const WCHAR* bstr) { return SlowString(bstr); }

UINT SlowString::GetLength() const { return block_ ? block_->length : 0; }

bool SlowString::IsEmpty() const { return GetLength() == 0; }

const WCHAR* SlowString::c_str() const { return block_ ? block_->text : kEmptyText; }

}  // namespace YyxThreadSafe
