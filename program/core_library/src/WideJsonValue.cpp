// The value's ownership walks (copy, destruction), its accessors and the writer. Every walk
// over a tree uses an explicit stack, so deep trees never exhaust the thread's stack.
#include "core_library/WideJsonValue.h"

#include "WideJsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool IsNonEmptyContainer(const WideJsonValue& value) {
  if (const auto* array = value.GetPayload<WideJsonArray>()) return !array->empty();
  if (const auto* object = value.GetPayload<WideJsonObject>()) return !object->empty();
  return false;
}

// The number's text, the same as printf's "%.16g" without its dependence on the C locale.
std::size_t FormatNumber(double number, char (&buffer)[64]) {
  // A whole number below 10^16 is written by "%.16g" as its plain digits; most numbers of the
  // profile's files are such counts and ids, and the integer conversion is several times
  // quicker. Minus zero keeps its sign through the general form.
  if (std::fabs(number) < 1e16 && std::trunc(number) == number && !(number == 0 && std::signbit(number))) {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
    return static_cast<std::size_t>(result.ptr - buffer);
  }
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 16);
  return static_cast<std::size_t>(result.ptr - buffer);
}

void AppendNumber(std::u16string& output, double number) {
  char buffer[64];
  const std::size_t length = FormatNumber(number, buffer);
  for (std::size_t i = 0; i < length; ++i) output.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i])));
}

// The units a character takes in a written string beyond its own: 0 for a printable ASCII
// character written as it is, 1 for a backslash and a letter, 5 for a backslash, 'u' and four
// hex digits, which every unit past ASCII gets: the writer's output is pure ASCII.
struct EscapeTable {
  unsigned char extra[128];
  constexpr EscapeTable() : extra() {
    for (int c = 0; c < 128; ++c) extra[c] = c < 0x20 || c == 0x7F ? 5 : 0;
    constexpr int kShort[] = {'"', '\\', '/', 0x08, 0x0C, 0x0A, 0x0D, 0x09};
    for (int c : kShort) extra[c] = 1;
  }
};
constexpr EscapeTable kEscapes;

inline unsigned EscapeExtra(char16_t c) { return c < 128 ? kEscapes.extra[c] : 5u; }

// The first unit from p on that is not written as it is (EscapeExtra above 0), or end. Most of
// a document's text is plain ASCII, so it is scanned a vector of units at a time.
const char16_t* FindEscaped(const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
  // Units compare as signed 16-bit numbers, so each is moved by 0x8000 first: the printable
  // range 0x20..0x7E becomes one signed range.
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i belowPrintable = _mm_set1_epi16(static_cast<short>(0x20 ^ 0x8000) - 1);
  const __m128i abovePrintable = _mm_set1_epi16(static_cast<short>(0x7E ^ 0x8000) + 1);
  const __m128i quote = _mm_set1_epi16('"'), backslash = _mm_set1_epi16('\\'), slash = _mm_set1_epi16('/');
  for (; end - p >= 8; p += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i moved = _mm_xor_si128(units, flip);
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi16(moved, belowPrintable), _mm_cmplt_epi16(moved, abovePrintable));
    const __m128i named = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)),
                                       _mm_cmpeq_epi16(units, slash));
    const int plain = _mm_movemask_epi8(_mm_andnot_si128(named, printable));
    if (plain != 0xFFFF) return p + __builtin_ctz(static_cast<unsigned>(~plain & 0xFFFF)) / 2;
  }
#endif
  for (; p != end; ++p)
    if (EscapeExtra(*p) != 0) break;
  return p;
}

// Writes text as one quoted string into out (Put of a unit, Append of a run), escaped so that
// the result is pure ASCII.
template <class Out>
void WriteQuoted(Out& out, std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  auto escape = [&out](char16_t unit) {
    const char16_t units[6] = {u'\\', u'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                               kHex[unit & 0xF]};
    out.Append(units, 6);
  };
  auto named = [&out](char16_t letter) {
    const char16_t units[2] = {u'\\', letter};
    out.Append(units, 2);
  };
  out.Put(u'"');
  const char16_t* run = text.data();
  const char16_t* const end = run + text.size();
  for (const char16_t* p = FindEscaped(run, end); p != end; p = FindEscaped(p + 1, end)) {
    const char16_t c = *p;
    out.Append(run, static_cast<std::size_t>(p - run));
    run = p + 1;
    switch (c) {
      case u'"': named(u'"'); break;
      case u'\\': named(u'\\'); break;
      case u'/': named(u'/'); break;
      case 0x08: named(u'b'); break;
      case 0x0C: named(u'f'); break;
      case 0x0A: named(u'n'); break;
      case 0x0D: named(u'r'); break;
      case 0x09: named(u't'); break;
      default: {
        char16_t unit = c;
        if (c >= 0xD800 && c <= 0xDFFF) {
          if (c <= 0xDBFF && p + 1 != end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            escape(c);
            unit = *++p;
            run = p + 1;
          } else {
            // The reader refuses an escaped lone surrogate, so writing one would leave a file
            // that can never be read back: it is stored as the replacement character.
            unit = 0xFFFD;
          }
        }
        escape(unit);
        break;
      }
    }
  }
  out.Append(run, static_cast<std::size_t>(end - run));
  out.Put(u'"');
}

// Appends to a string as it grows.
class GrowingOutput {
 public:
  explicit GrowingOutput(std::u16string& output) : output_(output) {}
  void Put(char16_t c) { output_.push_back(c); }
  void Append(const char16_t* text, std::size_t count) { output_.append(text, count); }

 private:
  std::u16string& output_;
};

// The writer runs twice over a tree: once counting the units of the text, then writing them
// into output sized to that count, through a plain cursor, so that a large document is neither
// copied again and again as its text grows nor checked for room at every unit. Both runs go
// through the same code, so the count is the text's length.
class CountingSink {
 public:
  void Put(char16_t) { ++size_; }
  void Append(const char16_t*, std::size_t count) { size_ += count; }
  template <std::size_t N>
  void Append(const char16_t (&)[N]) {
    size_ += N - 1;
  }
  void Tabs(std::size_t count) { size_ += count; }
  void Number(double number) {
    char buffer[64];
    size_ += FormatNumber(number, buffer);
  }
  void String(std::u16string_view text) {
    std::size_t size = 2 + text.size();
    const char16_t* const end = text.data() + text.size();
    const char16_t* p = FindEscaped(text.data(), end);
    plain_.push_back(p == end);
    for (; p != end; p = FindEscaped(p + 1, end)) size += EscapeExtra(*p);
    size_ += size;
  }
  std::size_t Size() const { return size_; }
  // Of each string in the order met, whether it is written as it is: the writing run then
  // copies those without looking at their text again.
  std::vector<bool>& PlainStrings() { return plain_; }

 private:
  std::size_t size_ = 0;
  std::vector<bool> plain_;
};

// Writes through a cursor into room sized by the count. The room is checked all the same, so
// that a count that ever fell short could not write past it. The text is pure ASCII, so its
// UTF-8 form (Unit char) takes each unit as one byte.
template <class Unit>
class CursorSink {
 public:
  CursorSink(Unit* cursor, Unit* end, const std::vector<bool>& plain) : cursor_(cursor), end_(end), plain_(plain) {}
  void Put(char16_t c) {
    Room(1);
    *cursor_++ = static_cast<Unit>(c);
  }
  void Append(const char16_t* text, std::size_t count) {
    Room(count);
    Copy(text, count);
  }
  template <std::size_t N>
  void Append(const char16_t (&text)[N]) {
    Append(text, N - 1);
  }
  void Tabs(std::size_t count) {
    Room(count);
    cursor_ = std::fill_n(cursor_, count, static_cast<Unit>('\t'));
  }
  void Number(double number) {
    char buffer[64];
    const std::size_t length = FormatNumber(number, buffer);
    Room(length);
    for (std::size_t i = 0; i < length; ++i) *cursor_++ = static_cast<Unit>(static_cast<unsigned char>(buffer[i]));
  }
  void String(std::u16string_view text) {
    if (next_ < plain_.size() && plain_[next_++]) {
      Room(text.size() + 2);
      *cursor_++ = static_cast<Unit>('"');
      Copy(text.data(), text.size());
      *cursor_++ = static_cast<Unit>('"');
      return;
    }
    WriteQuoted(*this, text);
  }
  Unit* Cursor() const { return cursor_; }

 private:
  void Room(std::size_t count) const {
    if (count > static_cast<std::size_t>(end_ - cursor_)) throw std::logic_error("JSON text longer than its count");
  }
  // Room checked by the caller.
  void Copy(const char16_t* text, std::size_t count) {
    if constexpr (sizeof(Unit) == sizeof(char16_t)) {
      if (count) std::memcpy(cursor_, text, count * sizeof(char16_t));
      cursor_ += count;
    } else {
      for (std::size_t i = 0; i < count; ++i) cursor_[i] = static_cast<Unit>(text[i]);
      cursor_ += count;
    }
  }

  Unit* cursor_;
  Unit* const end_;
  const std::vector<bool>& plain_;
  std::size_t next_ = 0;
};

template <class Sink>
void WriteScalar(Sink& sink, const WideJsonValue& value) {
  switch (value.GetType()) {
    case WideJsonValue::kBool:
      if (value.BoolValue()) {
        sink.Append(u"true");
      } else {
        sink.Append(u"false");
      }
      break;
    case WideJsonValue::kNumber:
      // "inf" and "nan" are no JSON: a file holding them could never be read back, so a
      // number that is not finite is stored as null.
      if (std::isfinite(value.NumberRef())) {
        sink.Number(value.NumberRef());
      } else {
        sink.Append(u"null");
      }
      break;
    case WideJsonValue::kString:
      sink.String(*value.GetPayload<std::u16string>());
      break;
    default:
      sink.Append(u"null");
      break;
  }
}

// One frame per open container. An object of one member is written on one line and its value
// at the object's own depth; other containers put each member on a line of its own.
template <class Sink>
void WriteTree(Sink& sink, const WideJsonValue& root, int depth) {
  struct Frame {
    const WideJsonValue* container;
    std::size_t next;
    WideJsonObject::const_iterator member;
    int depth;
  };
  std::vector<Frame> frames;

  // Writes a scalar, an empty container or the opening of a container (pushing its frame).
  auto open = [&](const WideJsonValue& value, int valueDepth) {
    if (!IsNonEmptyContainer(value)) {
      if (value.IsArray()) {
        sink.Append(u"[]");
      } else if (value.IsObject()) {
        sink.Append(u"{}");
      } else {
        WriteScalar(sink, value);
      }
      return;
    }
    if (frames.size() >= kWideJsonMaxDepth) throw std::length_error("JSON nesting too deep");
    sink.Put(value.IsArray() ? u'[' : u'{');
    const WideJsonObject* members = value.GetPayload<WideJsonObject>();
    frames.push_back(Frame{&value, 0, members ? members->begin() : WideJsonObject::const_iterator{}, valueDepth});
  };
  auto newLine = [&sink](int tabs) {
    sink.Put(u'\n');
    if (tabs > 0) sink.Tabs(static_cast<std::size_t>(tabs));
  };

  open(root, depth);
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const int frameDepth = frame.depth;
    if (const WideJsonArray* elements = frame.container->template GetPayload<WideJsonArray>()) {
      if (frame.next == elements->size()) {
        newLine(frameDepth);
        sink.Put(u']');
        frames.pop_back();
        continue;
      }
      if (frame.next != 0) sink.Put(u',');
      const WideJsonValue& element = (*elements)[frame.next++];
      newLine(frameDepth + 1);
      open(element, frameDepth + 1);  // may invalidate frame
      continue;
    }
    const WideJsonObject& members = *frame.container->template GetPayload<WideJsonObject>();
    const bool oneLine = members.size() == 1;
    if (frame.member == members.end()) {
      if (!oneLine) newLine(frameDepth);
      sink.Put(u'}');
      frames.pop_back();
      continue;
    }
    if (frame.member != members.begin()) sink.Put(u',');
    const auto& member = *frame.member++;
    if (!oneLine) newLine(frameDepth + 1);
    sink.String(member.first);
    sink.Put(u':');
    open(member.second, oneLine ? frameDepth : frameDepth + 1);  // may invalidate frame
  }
}

}  // namespace

// --- keys ---

WideJsonKey::WideJsonKey(std::u16string_view text) {
  if (text.size() <= kInlineUnits) {
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size() * sizeof(char16_t));
    bytes_[kTagByte] = static_cast<unsigned char>(text.size());
    return;
  }
  void* place = ::operator new(sizeof(Shared) + text.size() * sizeof(char16_t));
  Shared* shared = new (place) Shared{{1}, text.size()};
  std::memcpy(const_cast<char16_t*>(shared->Units()), text.data(), text.size() * sizeof(char16_t));
  std::memcpy(bytes_, &shared, sizeof shared);
  bytes_[kTagByte] = kSharedTag;
}

void WideJsonKey::Unshare() noexcept {
  Shared* shared = SharedBlock();
  if (shared->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  shared->~Shared();
  ::operator delete(shared);
}

// --- objects ---

namespace {

bool KeyBefore(const WideJsonObject::value_type& member, std::u16string_view key) { return member.first.View() < key; }

}  // namespace

WideJsonObject::WideJsonObject(std::initializer_list<value_type> members) {
  members_.reserve(members.size());
  for (const value_type& member : members) insert(member);
}

WideJsonObject WideJsonObject::FromMembers(Members&& members) {
  WideJsonObject object;
  object.members_ = std::move(members);
  object.SortMembers();
  return object;
}

void WideJsonObject::SortMembers() {
  Members& sorted = members_;
  const auto outOfOrder =
      std::adjacent_find(sorted.begin(), sorted.end(), [](const value_type& a, const value_type& b) { return !(a.first < b.first.View()); });
  if (outOfOrder == sorted.end()) return;
  // Sorted once rather than each member put in place, so that a large object written in
  // another order costs no more than its size times its logarithm. Equal keys keep their
  // order through the stable sort, and the last of each run stays.
  std::stable_sort(sorted.begin(), sorted.end(), [](const value_type& a, const value_type& b) { return a.first < b.first.View(); });
  auto kept = sorted.begin();
  for (auto run = sorted.begin(); run != sorted.end();) {
    auto last = run;
    while (last + 1 != sorted.end() && last[1].first == run->first.View()) ++last;
    if (kept != last) *kept = std::move(*last);
    ++kept;
    run = last + 1;
  }
  sorted.erase(kept, sorted.end());
}

void WideJsonObject::clear() noexcept { members_.clear(); }

WideJsonObject::iterator WideJsonObject::lower_bound(std::u16string_view key) {
  return std::lower_bound(members_.begin(), members_.end(), key, KeyBefore);
}

WideJsonObject::const_iterator WideJsonObject::lower_bound(std::u16string_view key) const {
  return std::lower_bound(members_.begin(), members_.end(), key, KeyBefore);
}

WideJsonObject::iterator WideJsonObject::find(std::u16string_view key) {
  const iterator place = lower_bound(key);
  return place != members_.end() && place->first == key ? place : members_.end();
}

WideJsonObject::const_iterator WideJsonObject::find(std::u16string_view key) const {
  const const_iterator place = lower_bound(key);
  return place != members_.end() && place->first == key ? place : members_.end();
}

WideJsonObject::size_type WideJsonObject::count(std::u16string_view key) const { return contains(key) ? 1 : 0; }

bool WideJsonObject::contains(std::u16string_view key) const { return find(key) != end(); }

WideJsonValue& WideJsonObject::at(std::u16string_view key) {
  const iterator found = find(key);
  if (found == members_.end()) throw std::out_of_range("WideJsonObject has no such key");
  return found->second;
}

const WideJsonValue& WideJsonObject::at(std::u16string_view key) const { return const_cast<WideJsonObject*>(this)->at(key); }

WideJsonValue& WideJsonObject::operator[](const std::u16string& key) { return try_emplace(key).first->second; }

WideJsonValue& WideJsonObject::operator[](std::u16string&& key) { return try_emplace(std::move(key)).first->second; }

std::pair<WideJsonObject::iterator, bool> WideJsonObject::insert(const value_type& member) {
  return try_emplace(member.first, member.second);
}

std::pair<WideJsonObject::iterator, bool> WideJsonObject::insert(value_type&& member) {
  return try_emplace(std::move(member.first), std::move(member.second));
}

WideJsonObject::size_type WideJsonObject::erase(std::u16string_view key) {
  const iterator found = find(key);
  if (found == members_.end()) return 0;
  members_.erase(found);
  return 1;
}

WideJsonObject::iterator WideJsonObject::erase(const_iterator position) { return members_.erase(position); }

WideJsonObject::iterator WideJsonObject::Place(std::u16string_view key, bool& found) {
  // Objects are mostly built and read in key order, so the end is tried first.
  if (members_.empty() || KeyBefore(members_.back(), key)) {
    found = false;
    return members_.end();
  }
  const iterator place = lower_bound(key);
  found = place != members_.end() && place->first == key;
  return place;
}

WideJsonObject::iterator WideJsonObject::PlaceFromHint(const_iterator hint, std::u16string_view key, bool& found) {
  const iterator at = members_.begin() + (hint - members_.cbegin());
  const bool afterPrevious = at == members_.begin() || KeyBefore(at[-1], key);
  const bool beforeHint = at == members_.end() || key < at->first.View();
  if (afterPrevious && beforeHint) {
    found = false;
    return at;
  }
  return Place(key, found);
}

// --- construction and ownership ---

WideJsonValue::WideJsonValue(const WideJsonValue& other) {
  SetTag(kNull);  // a copy that fails part way destroys what it made so far
  try {
    CopyFrom(other);
  } catch (...) {
    DestroyPayload();
    throw;
  }
}

WideJsonValue& WideJsonValue::operator=(const WideJsonValue& other) {
  if (this != &other) {
    // Copy first: the source may live inside the tree being replaced.
    WideJsonValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

WideJsonValue& WideJsonValue::ReplaceWith(WideJsonValue& other) noexcept {
  if (this != &other) {
    // Take the source before the old payload goes, for the source may be one of its members.
    WideJsonValue taken(std::move(other));
    DestroyPayload();
    TakeFrom(taken);
  }
  return *this;
}

// The references of long keys that a destruction gives back, gathered by key: the members of
// a document's many alike objects share a few keys, and each copy given back alone changed a
// count that other threads may share. A key's block goes when its last reference does, as it
// would one copy at a time; only the moment moves to the end of the destruction.
class WideJsonKeyReleases {
 public:
  WideJsonKeyReleases() = default;
  WideJsonKeyReleases(const WideJsonKeyReleases&) = delete;
  WideJsonKeyReleases& operator=(const WideJsonKeyReleases&) = delete;
  ~WideJsonKeyReleases() { Flush(); }

  // Takes the key's reference to its block, if it has one, and leaves the key empty.
  void Take(WideJsonKey& key) noexcept {
    if (!key.IsShared()) return;
    WideJsonKey::Shared* block = key.SharedBlock();
    key.bytes_[WideJsonKey::kTagByte] = 0;
    for (std::size_t i = 0; i < used_; ++i)
      if (slots_[i].block == block) {
        ++slots_[i].count;
        return;
      }
    if (used_ == kSlots) Flush();
    slots_[used_++] = Slot{block, 1};
  }

 private:
  void Flush() noexcept {
    for (std::size_t i = 0; i < used_; ++i) {
      WideJsonKey::Shared* block = slots_[i].block;
      if (block->references.fetch_sub(slots_[i].count, std::memory_order_acq_rel) != slots_[i].count) continue;
      block->~Shared();
      ::operator delete(block);
    }
    used_ = 0;
  }

  struct Slot {
    WideJsonKey::Shared* block;
    std::size_t count;
  };
  static constexpr std::size_t kSlots = 8;
  Slot slots_[kSlots];
  std::size_t used_ = 0;
};

void WideJsonValue::DestroyPayload() noexcept {
  switch (GetType()) {
    case kString:
      StringSlot().~basic_string();
      break;
    case kArray:
    case kObject: {
      WideJsonKeyReleases keys;
      // Filled only by trees nested deeper than the recursion goes.
      std::vector<WideJsonValue> deeper;
      DestroyNested(keys, deeper, 0);
      while (!deeper.empty()) {
        WideJsonValue container = std::move(deeper.back());
        deeper.pop_back();
        container.DestroyNested(keys, deeper, 0);
      }
      break;
    }
    default:
      break;
  }
  Release();
}

void WideJsonValue::DestroyNested(WideJsonKeyReleases& keys, std::vector<WideJsonValue>& deeper, int depth) noexcept {
  // A few levels of recursion cover every profile file without moving a container; deeper
  // trees go on through the list, so no depth of nesting exhausts the thread's stack.
  constexpr int kRecursion = 32;
  const auto nested = [&](WideJsonValue& value) {
    if (!IsNonEmptyContainer(value)) return;
    if (depth < kRecursion) value.DestroyNested(keys, deeper, depth + 1);
    else deeper.push_back(std::move(value));
  };
  if (IsArray()) {
    for (auto& element : ArraySlot()) nested(element);
  } else {
    for (auto& member : ObjectSlot()) {
      keys.Take(member.first);
      nested(member.second);
    }
  }
  DestroyContainer();
}

void WideJsonValue::DestroyContainer() noexcept {
  if (IsArray()) {
    ArraySlot().~WideJsonArray();
  } else {
    ObjectSlot().~WideJsonObject();
  }
  Release();
}

void WideJsonValue::CopyFrom(const WideJsonValue& other) {
  std::vector<std::pair<const WideJsonValue*, WideJsonValue*>> pending;
  // Copies the kind and a scalar or string payload; containers are created empty, with room
  // for all their members, and filled from the pending list.
  auto copyShallow = [&pending](const WideJsonValue& source, WideJsonValue& target) {
    switch (source.GetType()) {
      case kString:
        new (target.StringPlace()) std::u16string(source.StringSlot());
        target.SetTag(kString);
        return;
      case kArray:
        new (target.PayloadPlace()) WideJsonArray();
        target.SetTag(kArray);
        target.ArraySlot().reserve(source.ArraySlot().size());
        pending.emplace_back(&source, &target);
        return;
      case kObject:
        new (target.PayloadPlace()) WideJsonObject();
        target.SetTag(kObject);
        target.ObjectSlot().members_.reserve(source.ObjectSlot().size());
        pending.emplace_back(&source, &target);
        return;
      case kBool:
        new (target.PayloadPlace()) bool(source.BoolSlot());
        break;
      case kNumber:
        new (target.PayloadPlace()) double(source.NumberSlot());
        break;
      default:
        break;
    }
    target.SetTag(source.GetType());
  };
  copyShallow(other, *this);
  while (!pending.empty()) {
    auto [source, target] = pending.back();
    pending.pop_back();
    // Reserved in full above, so the addresses of the new members stay valid.
    if (source->IsArray()) {
      auto& elements = target->ArraySlot();
      for (const auto& element : source->ArraySlot()) copyShallow(element, elements.emplace_back());
    } else {
      auto& members = target->ObjectSlot().members_;
      for (const auto& [key, member] : source->ObjectSlot())
        copyShallow(member, members.emplace_back(key, WideJsonValue()).second);
    }
  }
}

WideJsonValue WideJsonValue::FromBool(bool value) noexcept {
  WideJsonValue result;
  result.SetTag(kBool);
  new (result.PayloadPlace()) bool(value);
  return result;
}

WideJsonValue WideJsonValue::FromNumber(double value) noexcept {
  WideJsonValue result;
  result.SetTag(kNumber);
  new (result.PayloadPlace()) double(value);
  return result;
}

WideJsonValue WideJsonValue::FromString(const std::u16string& value) { return FromString(std::u16string(value)); }

WideJsonValue WideJsonValue::FromString(std::u16string&& value) {
  WideJsonValue result;
  new (result.StringPlace()) std::u16string(std::move(value));
  result.SetTag(kString);
  return result;
}

WideJsonValue WideJsonValue::FromArray(const WideJsonArray& value) { return FromArray(WideJsonArray(value)); }

WideJsonValue WideJsonValue::FromArray(WideJsonArray&& value) {
  WideJsonValue result;
  result.SetTag(kArray);
  new (result.PayloadPlace()) WideJsonArray(std::move(value));
  return result;
}

WideJsonValue WideJsonValue::FromObject(const WideJsonObject& value) { return FromObject(WideJsonObject(value)); }

WideJsonValue WideJsonValue::FromObject(WideJsonObject&& value) {
  WideJsonValue result;
  result.SetTag(kObject);
  new (result.PayloadPlace()) WideJsonObject(std::move(value));
  return result;
}

// --- access ---

double& WideJsonValue::NumberRef() {
  if (!IsNumber()) throw std::logic_error("WideJsonValue is not a number");
  return NumberSlot();
}

double WideJsonValue::NumberRef() const { return const_cast<WideJsonValue*>(this)->NumberRef(); }

WideJsonValue& WideJsonValue::operator[](const std::u16string& key) {
  if (!IsObject()) throw std::logic_error("WideJsonValue is not an object");
  return ObjectSlot()[key];
}

WideJsonValue& WideJsonValue::operator[](std::size_t index) {
  if (!IsArray()) throw std::logic_error("WideJsonValue is not an array");
  return ArraySlot().at(index);
}

const WideJsonValue& WideJsonValue::operator[](std::size_t index) const {
  return (*const_cast<WideJsonValue*>(this))[index];
}

std::u16string WideJsonValue::ToStr() const {
  std::u16string text;
  switch (GetType()) {
    case kNull:
      text = u"null";
      break;
    case kBool:
      text = BoolSlot() ? u"true" : u"false";
      break;
    case kNumber:
      AppendNumber(text, NumberSlot());
      break;
    case kString:
      text = StringSlot();
      break;
    case kArray:
      text = u"array";
      break;
    case kObject:
      text = u"object";
      break;
  }
  return text;
}

// --- writer ---

std::u16string WideJsonValue::Serialize() const {
  std::u16string output;
  SerializeTo(output, 0);
  return output;
}

void WideJsonValue::SerializeTo(std::u16string& output, int depth) const {
  CountingSink counter;
  WriteTree(counter, *this, depth);  // a tree too deep throws here, before output is touched
  const std::size_t mark = output.size();
  output.resize(mark + counter.Size());
  CursorSink<char16_t> sink(output.data() + mark, output.data() + output.size(), counter.PlainStrings());
  try {
    WriteTree(sink, *this, depth);
  } catch (...) {
    output.resize(mark);
    throw;
  }
  output.resize(static_cast<std::size_t>(sink.Cursor() - output.data()));
}

std::string WideJsonValue::SerializeUtf8() const {
  CountingSink counter;
  WriteTree(counter, *this, 0);
  std::string output(counter.Size(), '\0');
  CursorSink<char> sink(output.data(), output.data() + output.size(), counter.PlainStrings());
  WriteTree(sink, *this, 0);
  output.resize(static_cast<std::size_t>(sink.Cursor() - output.data()));
  return output;
}

void WideJsonValue::SerializeString(const std::u16string& text, std::u16string& output) {
  wide_json::AppendQuoted(text, output);
}

void wide_json::AppendNumberValue(double number, std::u16string& output) {
  if (std::isfinite(number)) {
    AppendNumber(output, number);
  } else {
    output.append(u"null");
  }
}

void wide_json::AppendQuoted(std::u16string_view text, std::u16string& output) {
  GrowingOutput out(output);
  WriteQuoted(out, text);
}
