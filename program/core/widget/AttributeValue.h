// One widget attribute value, readable as text, bool, integer, pair and rectangle. The form it
// was made in is kept; every other form is derived once on first read and cached, so that the
// layout and drawing passes, which read the same values on every pass, parse each text once.
// Shared between elements, style entries and the engine's callers; UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base.h"

class AttributeValue {
 public:
  static std::shared_ptr<AttributeValue> FromText(std::u16string_view text);
  static std::shared_ptr<AttributeValue> FromBool(bool value);
  static std::shared_ptr<AttributeValue> FromInt(int32_t value);
  static std::shared_ptr<AttributeValue> FromSize(int32_t first, int32_t second);
  static std::shared_ptr<AttributeValue> FromRect(int32_t left, int32_t top, int32_t right,
                                                  int32_t bottom);
  // A new value with the same text and typed forms.
  std::shared_ptr<AttributeValue> Clone() const;

  // The text form stays where it is for the value's whole life (borrowed texts point into it).
  const std::u16string& Text();
  bool Bool();
  int32_t Int();
  SIZE Size();
  RECT Rect();
  // Derives every typed form now, so that later reads find them ready.
  void ParseAllForms();

  // The text readers of the value forms, also used where no value object exists.
  static bool ParseBool(std::u16string_view text);
  static int32_t ParseInt(std::u16string_view text);
  static SIZE ParseSize(std::u16string_view text);
  static RECT ParseRect(std::u16string_view text);

 private:
  enum Form : uint32_t { kText = 1, kBool = 2, kInt = 4, kSize = 8, kRect = 16 };
  uint32_t forms_ = 0;
  std::u16string text_;
  bool bool_ = false;
  int32_t int_ = 0;
  SIZE size_{};
  RECT rect_{};
};

using AttributeValuePtr = std::shared_ptr<AttributeValue>;
