/*
 * Maps attribute names to integer codes and back. The fixed vocabulary is entered when the single
 * table is first asked for; names met later take codes from a counter through Enter. Each entry is
 * made by Add, which records the name and its twin in both maps, so the two directions stay in
 * step. Find and NameOf only read. Nothing is erased, which is what keeps the texts returned by
 * NameOf valid.
 */
#include "AttributeTable.h"

#include <unordered_map>

namespace {

// The vocabulary in code order: a run starts at its first code and takes one code per name;
// null marks a code that no name uses.
struct VocabularyRun {
  int first;
  std::initializer_list<const char16_t*> names;
};

// The position in a run is the code, so inserting or removing a name shifts the later names of
// that run and breaks the constants in namespace attr. In the run at 0x101, "src-rect" is 0x102
// and "resize-rect" is 0x106, because the null before it uses up 0x105.
const VocabularyRun kVocabulary[] = {
    {0x0, {u"@tagname", u"@value", u"@pseudo-class-hover", u"@pseudo-class-press",
           u"@pseudo-class-hold", u"@pseudo-class-focus"}},
    {0x10, {u"visible", u"method", u"clipping", u"use-variable", u"min-size", u"max-size",
            u"margin-rect", u"padding-rect"}},
    {0x20, {u"id", u"class", u"rect", u"factory-id", u"plugin-id", u"widget-id", u"font-id",
            u"overlay-id", u"icon-src-id", u"target-id", u"scrollbar-id", u"accessory-src-id"}},
    {0x101, {u"src-id", u"src-rect", u"border-rect", u"glow-size", nullptr, u"resize-rect",
             u"accessory-src-rect", u"box-orient", u"box-pack", u"box-align", nullptr,
             u"def-size", nullptr, u"text-size", u"size", nullptr, u"text", nullptr, u"glow",
             u"prefix", u"text-layout", u"weight", u"top-weight", u"bottom-weight",
             u"knob-size", u"overflowed", u"type", u"nctype", u"tab-select", u"name", u"uri",
             u"icon", u"favicon", u"favicon-opened", u"label-name", u"fixed", u"item-type",
             u"indent"}},
    {0x128, {u"check", u"checkbox", u"event", u"event-toggled", u"tooltip", u"drag-text",
             u"drag-uri", u"drag-filename", u"drag-object", u"drag-icon-size", u"drag-icon-src",
             u"drag-icon-offsett", u"enabled", nullptr, u"icon-visible", u"icon-src-rect",
             u"icon-size", u"comment", u"href", u"text-visible", u"text-max-size", u"text-glow",
             u"text-prefix", u"drag-cursor", u"drag-effect", u"cursor", u"bold",
             u"button-style", u"mouse-hover", u"menu-id", u"r-menu-id", u"m-menu-id",
             u"combo-menu-id", u"menu-parent", u"menu-action", u"menu-enabled", u"submenu-id",
             u"action", u"icon-rect", u"radio", u"prefkeys", u"property-id", u"property-value",
             u"property-mode", u"enabled-property-id", u"enabled-property-value"}},
    {0x160, {u"delay", u"delay-id", u"box-padding-rect", u"menu-key", u"next-check",
             u"checkbox-src-id", u"icon-overlay-id", u"drag-icon-src-rect", nullptr,
             u"close-visible"}},
    {0x170, {u"lock-visible", u"combo-r-menu-id", u"drag-title"}},
    {0x1ff, {u"event-capture", u"capture-mouse", u"event-relay", u"onEvent", u"onSize",
             u"onMouseEvent", u"onDragEvent", u"onWheelEvent", u"button-click"}},
    {0x210, {u"onDblClick", u"onMouseUp", u"onMouseDown", u"onRMouseUp", u"onRMouseDown",
             u"onMMouseUp", u"onMMouseDown", u"onNcRMouseUp", u"onNcRMouseDown", u"onMouseMove",
             u"onMouseHover", u"onMouseEnter", u"onMouseLeave", u"onWheelUp", u"onWheelDown",
             u"onDrop", u"onDragStart", u"onDragEnd", u"onDragEnter", u"onDragLeave",
             u"onDragOver", u"onDragMove", u"onDragFeedback"}},
    {0x240, {u"onKeyEvent", u"onKeyUp", u"onKeyDown"}},
    {0x250, {u"drag-event", u"mouse-up", u"mouse-down", u"mouse-enter", u"mouse-leave"}},
    {0x260, {u"r-mouse-up", u"r-mouse-down", u"m-mouse-up", u"m-mouse-down"}},
    {0x270, {u"combo-mouse-down", u"combo-r-mouse-up"}},
    {0x280, {u"event-mbutton"}},
    {0x290, {u"menu-m-action"}},
    {0x300, {u"word-break", u"translated", u"dummy-icon", u"checkbox-src-ids-list", u"text-color",
             u"background-color", u"individual", u"glow-color", u"folder-color", nullptr,
             u"event-closed", u"end-ellipsis", u"ellipsis-visible", nullptr, u"pseudo-class-relay",
             u"tooltip-time"}},
    // The only state variants, chosen by the resolution of "src-id".
    {0x200101, {u"src-id@hover"}},
    {0x400101, {u"src-id@press"}},
};

constexpr std::u16string_view kTwinSuffix = u"_ow";

bool HasTwinSuffix(std::u16string_view name) {
  // Strictly longer than the suffix: the bare name "_ow" has no base and is entered as an ordinary
  // name.
  return name.size() > kTwinSuffix.size() &&
         name.substr(name.size() - kTwinSuffix.size()) == kTwinSuffix;
}

}  // namespace

struct AttributeTable::Impl {
  std::unordered_map<std::u16string, int> codes;
  // Node-based, so the texts handed out as borrowed names never move.
  std::unordered_map<int, std::u16string> names;
};

AttributeTable& AttributeTable::Instance() {
  static AttributeTable table;
  return table;
}

AttributeTable::AttributeTable() : impl_(new Impl) {
  for (const auto& run : kVocabulary) {
    int code = run.first;
    for (const char16_t* name : run.names) {
      if (name) Add(name, code);
      // Counts for a null as well, so that a gap keeps its code.
      ++code;
    }
  }
}

// Enters a name and its twin: "text" with 0x111 also gives "text_ow" with 0x10111. emplace leaves
// an existing entry as it is, so the first code of a name and the first name of a code win.
void AttributeTable::Add(std::u16string_view name, int code) {
  std::u16string text(name);
  impl_->codes.emplace(text, code);
  impl_->names.emplace(code, text);
  text += kTwinSuffix;
  impl_->codes.emplace(text, code | attr::kTwinBit);
  impl_->names.emplace(code | attr::kTwinBit, std::move(text));
}

std::optional<int> AttributeTable::Find(std::u16string_view name) const {
  auto it = impl_->codes.find(std::u16string(name));
  if (it == impl_->codes.end()) return std::nullopt;
  return it->second;
}

// Gives codes in rising order and steps over the taken ones. After 0x10FFFF comes 0x110000, which
// has the twin bit, so the next code given is 0x120000; at 0x200101, the code of "src-id@hover",
// it moves on to 0x200102.
int AttributeTable::NextDynamicCode() {
  // A code with the twin bit set is the twin of a lower one, and the state variants of
  // "src-id" lie among the dynamic codes too: a new name never takes either.
  while ((nextDynamic_ & attr::kTwinBit) || impl_->names.count(nextDynamic_)) {
    // Adding the bit to a code that has it carries into the next higher bit and clears it, which
    // skips the whole block of twins in one step.
    if (nextDynamic_ & attr::kTwinBit)
      nextDynamic_ += attr::kTwinBit;
    else
      ++nextDynamic_;
  }
  return nextDynamic_++;
}

// A new twin name enters its base first and returns the twin's code: if "foo_ow" is the first new
// name, "foo" gets 0x100000 and the call returns 0x110000. A later Enter of "foo" then finds
// 0x100000.
int AttributeTable::Enter(std::u16string_view name) {
  if (auto known = Find(name)) return *known;
  if (HasTwinSuffix(name)) {
    std::u16string_view base = name.substr(0, name.size() - kTwinSuffix.size());
    int code = Find(base).value_or(-1);
    if (code < 0) {
      code = NextDynamicCode();
      Add(base, code);
    }
    return code | attr::kTwinBit;
  }
  int code = NextDynamicCode();
  Add(name, code);
  return code;
}

// Twins have names of their own here: 0x10111 gives "text_ow". A gap such as 0x105 gives null.
const std::u16string* AttributeTable::NameOf(int code) const {
  auto it = impl_->names.find(code);
  return it == impl_->names.end() ? nullptr : &it->second;
}
