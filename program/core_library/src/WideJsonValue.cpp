// The value's ownership walks (copy, destruction), its accessors and the writer. Every walk
// over a tree uses an explicit stack, so deep trees never exhaust the thread's stack.
#include "core_library/WideJsonValue.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

bool IsNonEmptyContainer(const WideJsonValue& value) {
  if (const auto* array = value.GetPayload<WideJsonArray>()) return !array->empty();
  if (const auto* object = value.GetPayload<WideJsonObject>()) return !object->empty();
  return false;
}

// The number's text, the same as printf's "%.16g" without its dependence on the C locale.
std::size_t FormatNumber(double number, char (&buffer)[64]) {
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

// The writer runs twice over a tree: once counting the units of the text, then writing them
// into output reserved to that size, so that a large document is not copied again and again
// as its text grows. Both runs go through the same code, so the count is the text's length.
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
  void String(const std::u16string& text) {
    std::size_t size = 2 + text.size();
    for (const char16_t c : text) size += EscapeExtra(c);
    size_ += size;
  }
  std::size_t Size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

class StringSink {
 public:
  explicit StringSink(std::u16string& output) : output_(output) {}
  void Put(char16_t c) { output_.push_back(c); }
  void Append(const char16_t* text, std::size_t count) { output_.append(text, count); }
  template <std::size_t N>
  void Append(const char16_t (&text)[N]) {
    output_.append(text, N - 1);
  }
  void Tabs(std::size_t count) { output_.append(count, u'\t'); }
  void Number(double number) { AppendNumber(output_, number); }
  void String(const std::u16string& text) { WideJsonValue::SerializeString(text, output_); }

 private:
  std::u16string& output_;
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

// --- construction and ownership ---

WideJsonValue::WideJsonValue(const WideJsonValue& other) {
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

WideJsonValue& WideJsonValue::operator=(WideJsonValue&& other) noexcept {
  if (this != &other) {
    // Take the source before the old payload goes, for the source may be one of its members.
    WideJsonValue taken(std::move(other));
    DestroyPayload();
    TakeFrom(taken);
  }
  return *this;
}

void WideJsonValue::DestroyPayload() noexcept {
  switch (type_) {
    case kString:
      payload_.string.~basic_string();
      break;
    case kArray:
    case kObject: {
      bool nested = false;
      if (type_ == kArray) {
        for (const auto& element : *payload_.array) nested = nested || IsNonEmptyContainer(element);
      } else {
        for (const auto& member : *payload_.object) nested = nested || IsNonEmptyContainer(member.second);
      }
      if (!nested) {
        // Members are scalars, strings or empty containers: their destruction is shallow.
        if (type_ == kArray) {
          delete payload_.array;
        } else {
          delete payload_.object;
        }
        break;
      }
      // Detach nested containers onto a list before each container goes, so that every
      // container is destroyed with flat members only, in one pass over its members.
      std::vector<WideJsonValue> pending;
      pending.push_back(std::move(*this));
      while (!pending.empty()) {
        WideJsonValue container = std::move(pending.back());
        pending.pop_back();
        if (auto* array = container.GetPayload<WideJsonArray>()) {
          for (auto& element : *array) {
            if (IsNonEmptyContainer(element)) pending.push_back(std::move(element));
          }
          delete array;
        } else if (auto* object = container.GetPayload<WideJsonObject>()) {
          for (auto& member : *object) {
            if (IsNonEmptyContainer(member.second)) pending.push_back(std::move(member.second));
          }
          delete object;
        }
        container.Release();
      }
      break;
    }
    default:
      break;
  }
  Release();
}

void WideJsonValue::CopyFrom(const WideJsonValue& other) {
  std::vector<std::pair<const WideJsonValue*, WideJsonValue*>> pending;
  // Copies the kind and a scalar or string payload; containers are created empty and filled
  // from the pending list.
  auto copyShallow = [&pending](const WideJsonValue& source, WideJsonValue& target) {
    switch (source.type_) {
      case kString:
        new (&target.payload_.string) std::u16string(source.payload_.string);
        break;
      case kArray:
        target.payload_.array = new WideJsonArray();
        target.type_ = kArray;
        target.payload_.array->reserve(source.payload_.array->size());
        pending.emplace_back(&source, &target);
        return;
      case kObject:
        target.payload_.object = new WideJsonObject();
        target.type_ = kObject;
        pending.emplace_back(&source, &target);
        return;
      case kBool:
        target.payload_.boolean = source.payload_.boolean;
        break;
      case kNumber:
        target.payload_.number = source.payload_.number;
        break;
      default:
        break;
    }
    target.type_ = source.type_;
  };
  copyShallow(other, *this);
  while (!pending.empty()) {
    auto [source, target] = pending.back();
    pending.pop_back();
    if (source->type_ == kArray) {
      // Reserved in full above, so the addresses of the new elements stay valid.
      auto& elements = *target->payload_.array;
      for (const auto& element : *source->payload_.array) copyShallow(element, elements.emplace_back());
    } else {
      auto& members = *target->payload_.object;
      for (const auto& [key, member] : *source->payload_.object) {
        copyShallow(member, members.emplace_hint(members.end(), key, WideJsonValue())->second);
      }
    }
  }
}

WideJsonValue WideJsonValue::FromBool(bool value) noexcept {
  WideJsonValue result;
  result.type_ = kBool;
  result.payload_.boolean = value;
  return result;
}

WideJsonValue WideJsonValue::FromNumber(double value) noexcept {
  WideJsonValue result;
  result.type_ = kNumber;
  result.payload_.number = value;
  return result;
}

WideJsonValue WideJsonValue::FromString(const std::u16string& value) { return FromString(std::u16string(value)); }

WideJsonValue WideJsonValue::FromString(std::u16string&& value) {
  WideJsonValue result;
  new (&result.payload_.string) std::u16string(std::move(value));
  result.type_ = kString;
  return result;
}

WideJsonValue WideJsonValue::FromArray(const WideJsonArray& value) { return FromArray(WideJsonArray(value)); }

WideJsonValue WideJsonValue::FromArray(WideJsonArray&& value) {
  WideJsonValue result;
  result.payload_.array = new WideJsonArray(std::move(value));
  result.type_ = kArray;
  return result;
}

WideJsonValue WideJsonValue::FromObject(const WideJsonObject& value) { return FromObject(WideJsonObject(value)); }

WideJsonValue WideJsonValue::FromObject(WideJsonObject&& value) {
  WideJsonValue result;
  result.payload_.object = new WideJsonObject(std::move(value));
  result.type_ = kObject;
  return result;
}

// --- access ---

double& WideJsonValue::NumberRef() {
  if (type_ != kNumber) throw std::logic_error("WideJsonValue is not a number");
  return payload_.number;
}

double WideJsonValue::NumberRef() const { return const_cast<WideJsonValue*>(this)->NumberRef(); }

WideJsonValue& WideJsonValue::operator[](const std::u16string& key) {
  if (type_ != kObject) throw std::logic_error("WideJsonValue is not an object");
  return (*payload_.object)[key];
}

WideJsonValue& WideJsonValue::operator[](std::size_t index) {
  if (type_ != kArray) throw std::logic_error("WideJsonValue is not an array");
  return payload_.array->at(index);
}

const WideJsonValue& WideJsonValue::operator[](std::size_t index) const {
  return (*const_cast<WideJsonValue*>(this))[index];
}

std::u16string WideJsonValue::ToStr() const {
  std::u16string text;
  switch (type_) {
    case kNull:
      text = u"null";
      break;
    case kBool:
      text = payload_.boolean ? u"true" : u"false";
      break;
    case kNumber:
      AppendNumber(text, payload_.number);
      break;
    case kString:
      text = payload_.string;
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
  output.reserve(mark + counter.Size());
  StringSink sink(output);
  try {
    WriteTree(sink, *this, depth);
  } catch (...) {
    output.resize(mark);
    throw;
  }
}

void WideJsonValue::SerializeString(const std::u16string& text, std::u16string& output) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  auto appendEscape = [&output](char16_t unit) {
    const char16_t escape[6] = {u'\\', u'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                                kHex[unit & 0xF]};
    output.append(escape, 6);
  };
  output.push_back(u'"');
  const char16_t* run = text.data();
  const char16_t* const end = run + text.size();
  for (const char16_t* p = run; p != end; ++p) {
    const char16_t c = *p;
    if (EscapeExtra(c) == 0) continue;
    output.append(run, p);
    run = p + 1;
    switch (c) {
      case u'"': output.append(u"\\\""); break;
      case u'\\': output.append(u"\\\\"); break;
      case u'/': output.append(u"\\/"); break;
      case 0x08: output.append(u"\\b"); break;
      case 0x0C: output.append(u"\\f"); break;
      case 0x0A: output.append(u"\\n"); break;
      case 0x0D: output.append(u"\\r"); break;
      case 0x09: output.append(u"\\t"); break;
      default: {
        char16_t unit = c;
        if (c >= 0xD800 && c <= 0xDFFF) {
          if (c <= 0xDBFF && p + 1 != end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            appendEscape(c);
            unit = *++p;
            run = p + 1;
          } else {
            // The reader refuses an escaped lone surrogate, so writing one would leave a file
            // that can never be read back: it is stored as the replacement character.
            unit = 0xFFFD;
          }
        }
        appendEscape(unit);
        break;
      }
    }
  }
  output.append(run, end);
  output.push_back(u'"');
}
