/*
 * Holds one value in several forms and converts between them on demand. A factory stores one form
 * and sets its bit in `forms_`; a reader whose bit is clear parses Text() and caches the result,
 * so every conversion goes by way of the text. Parsing reports no errors: text that doesn't fit
 * gives false, 0 or an empty size or rectangle.
 */
#include "AttributeValue.h"

#include "platform/utf16.h"

namespace {

// An optional '-' and decimal digits; `pos` ends on the first other character. Digits beyond
// 32 bits wrap, as the "%d" writers and readers of the skins do.
int32_t ReadNumber(std::u16string_view text, size_t& pos) {
  bool negative = false;
  if (pos < text.size() && text[pos] == u'-') {
    negative = true;
    ++pos;
  }
  // Unsigned, so that overflow wraps by definition: "4294967295" reads as -1. The negation below
  // is unsigned too, which lets "-2147483648" come out exactly. No digits at all give 0.
  uint32_t value = 0;
  while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
    value = value * 10u + static_cast<uint32_t>(text[pos] - u'0');
    ++pos;
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

bool ReadComma(std::u16string_view text, size_t& pos) {
  if (pos < text.size() && text[pos] == u',') {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

bool AttributeValue::ParseBool(std::u16string_view text) {
  // Only the first four characters count and case matters: "true" and "trueish" are true, "True"
  // and "1" are false.
  return text.size() >= 4 && text.substr(0, 4) == u"true";
}

int32_t AttributeValue::ParseInt(std::u16string_view text) {
  size_t pos = 0;
  return ReadNumber(text, pos);
}

SIZE AttributeValue::ParseSize(std::u16string_view text) {
  size_t pos = 0;
  SIZE size{};
  size.cx = ReadNumber(text, pos);
  // A missing comma discards the first number too: "12" gives 0 x 0. Spaces are not skipped, so
  // "12, 34" gives 12 x 0, while text after the second number is ignored.
  if (!ReadComma(text, pos)) return SIZE{};
  size.cy = ReadNumber(text, pos);
  return size;
}

RECT AttributeValue::ParseRect(std::u16string_view text) {
  size_t pos = 0;
  LONG n[4];
  for (int i = 0; i < 4; ++i) {
    n[i] = ReadNumber(text, pos);
    // All three commas must be there: "1,2,3" gives the empty rectangle, but "1,2,3," gives
    // 1,2,3,0.
    if (i < 3 && !ReadComma(text, pos)) return RECT{};
  }
  return RECT{n[0], n[1], n[2], n[3]};
}

std::shared_ptr<AttributeValue> AttributeValue::FromText(std::u16string_view text) {
  auto v = std::make_shared<AttributeValue>();
  v->text_.assign(text);
  v->forms_ = kText;
  return v;
}

std::shared_ptr<AttributeValue> AttributeValue::FromBool(bool value) {
  auto v = std::make_shared<AttributeValue>();
  v->bool_ = value;
  v->forms_ = kBool;
  return v;
}

std::shared_ptr<AttributeValue> AttributeValue::FromInt(int32_t value) {
  auto v = std::make_shared<AttributeValue>();
  v->int_ = value;
  v->forms_ = kInt;
  return v;
}

std::shared_ptr<AttributeValue> AttributeValue::FromSize(int32_t first, int32_t second) {
  auto v = std::make_shared<AttributeValue>();
  v->size_ = SIZE{first, second};
  v->forms_ = kSize;
  return v;
}

std::shared_ptr<AttributeValue> AttributeValue::FromRect(int32_t left, int32_t top,
                                                         int32_t right, int32_t bottom) {
  auto v = std::make_shared<AttributeValue>();
  v->rect_ = RECT{left, top, right, bottom};
  v->forms_ = kRect;
  return v;
}

std::shared_ptr<AttributeValue> AttributeValue::Clone() const {
  return std::make_shared<AttributeValue>(*this);
}

const std::u16string& AttributeValue::Text() {
  // At most one typed bit can be set here, because the typed readers call Text() before they add
  // theirs. The order of the branches therefore doesn't decide anything.
  if (!(forms_ & kText)) {
    if (forms_ & kBool) {
      text_ = bool_ ? u"true" : u"false";
    } else if (forms_ & kInt) {
      text_ = tw::WideFormat(u"%d", int_);
    } else if (forms_ & kSize) {
      text_ = tw::WideFormat(u"%d,%d", size_.cx, size_.cy);
    } else if (forms_ & kRect) {
      text_ = tw::WideFormat(u"%d,%d,%d,%d", rect_.left, rect_.top, rect_.right, rect_.bottom);
    }
    forms_ |= kText;
  }
  return text_;
}

bool AttributeValue::Bool() {
  if (!(forms_ & kBool)) {
    // The detour through the text fixes what mixed reads give: a value made by FromInt(1) has the
    // text "1" and reads as false, and FromRect(1, 2, 3, 4) reads as the size 1 x 2.
    bool_ = ParseBool(Text());
    forms_ |= kBool;
  }
  return bool_;
}

int32_t AttributeValue::Int() {
  if (!(forms_ & kInt)) {
    int_ = ParseInt(Text());
    forms_ |= kInt;
  }
  return int_;
}

SIZE AttributeValue::Size() {
  if (!(forms_ & kSize)) {
    size_ = ParseSize(Text());
    forms_ |= kSize;
  }
  return size_;
}

RECT AttributeValue::Rect() {
  if (!(forms_ & kRect)) {
    rect_ = ParseRect(Text());
    forms_ |= kRect;
  }
  return rect_;
}

void AttributeValue::ParseAllForms() {
  Bool();
  Int();
  Size();
  Rect();
}
