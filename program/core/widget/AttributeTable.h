// The process-wide table of widget attribute names and codes: the fixed vocabulary, each name
// with its template twin (name + "_ow", code | 0x10000), and the names met later, which get
// dynamic codes from 0x100000 in order of first use. UI thread only, no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace attr {
// Codes that the engine itself reads; the rest of the vocabulary lives in the table only.
constexpr int kTagName = 0x0;
constexpr int kValue = 0x1;
constexpr int kHover = 0x2;
constexpr int kPress = 0x3;
constexpr int kHold = 0x4;
constexpr int kFocus = 0x5;
constexpr int kVisible = 0x10;
constexpr int kMethod = 0x11;
constexpr int kClipping = 0x12;
constexpr int kUseVariable = 0x13;
constexpr int kMinSize = 0x14;
constexpr int kMaxSize = 0x15;
constexpr int kMarginRect = 0x16;
constexpr int kPaddingRect = 0x17;
constexpr int kId = 0x20;
constexpr int kClass = 0x21;
constexpr int kRect = 0x22;
constexpr int kSrcId = 0x101;
constexpr int kBoxOrient = 0x108;
constexpr int kBoxPack = 0x109;
constexpr int kBoxAlign = 0x10a;
constexpr int kSize = 0x10f;
constexpr int kText = 0x111;
constexpr int kTextLayout = 0x115;
constexpr int kWeight = 0x116;
constexpr int kOnSize = 0x203;
constexpr int kFontId = 0x26;
constexpr int kPrefix = 0x114;
constexpr int kPseudoClassRelay = 0x30e;
constexpr int kSrcIdHover = 0x200101;
constexpr int kSrcIdPress = 0x400101;
constexpr int kTwinBit = 0x10000;
constexpr int kFirstDynamicCode = 0x100000;

constexpr bool IsState(int code) { return code >= kHover && code <= kFocus; }
constexpr bool IsLayoutSlot(int code) { return code >= kVisible && code <= kPaddingRect; }
constexpr bool IsTwin(int code) { return code >= 0 && (code & kTwinBit) != 0; }
}  // namespace attr

class AttributeTable {
 public:
  static AttributeTable& Instance();

  // Without entering: the code of a known name.
  std::optional<int> Find(std::u16string_view name) const;
  // Enters an unknown name (and its twin) with the next dynamic code.
  int Enter(std::u16string_view name);
  // The table's name of a code, or null; the text lives as long as the process.
  const std::u16string* NameOf(int code) const;

 private:
  AttributeTable();
  void Add(std::u16string_view name, int code);
  int NextDynamicCode();
  struct Impl;
  Impl* impl_;
  int nextDynamic_ = attr::kFirstDynamicCode;
};
