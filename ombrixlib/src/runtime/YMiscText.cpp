// YMisc: modifier keys and mouse buttons, key names, text utilities and the clipboard.
#include <cstring>
#include <string>
#include <string_view>

#include "core_library/ShellHelpers.h"
#include "core_library/UrlHelpers.h"
#include "ombrixlib/YCharConv.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YMisc.h"
#include "ombrixlib/YyxMemory.h"
#include "platform/codepage.h"
#include "platform/com/stream.h"
#include "platform/user.h"
#include "platform/utf16.h"

#ifndef SM_SWAPBUTTON
#define SM_SWAPBUTTON 23
#endif

namespace {

bool IsKeyDown(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }
// The modifiers are asked while a message is handled: the ones that went with it.
bool IsModifierDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

WCHAR* AllocCopy(std::u16string_view text) {
  auto* copy = static_cast<WCHAR*>(YyxAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
  copy[text.size()] = 0;
  return copy;
}

struct KeyName {
  const char16_t* name;
  unsigned key;
};

const char16_t* FixedKeyName(unsigned key) {
  static const KeyName kNames[] = {
      {u"Back", 8},       {u"Tab", 9},         {u"Clear", 12},       {u"Esc", 27},          {u"Space", 32},
      {u"PageUp", 33},    {u"PageDown", 34},   {u"End", 35},         {u"Home", 36},         {u"Left", 37},
      {u"Up", 38},        {u"Right", 39},      {u"Down", 40},        {u"Print", 42},        {u"Insert", 45},
      {u"Delete", 46},    {u"Windows", 91},    {u"Windows", 92},     {u"Applications", 93}, {u"NumTimes", 106},
      {u"NumPlus", 107},  {u"NumMinus", 109},  {u"NumDot", 110},     {u"NumDivide", 111},   {u"NumLock", 144},
      {u"Scroll", 145},
  };
  for (const KeyName& entry : kNames)
    if (entry.key == key) return entry.name;
  return nullptr;
}

// The name the calling thread's keyboard layout gives a key; empty when it has none.
std::u16string LayoutKeyName(unsigned key) {
  std::u16string name;
  if (FAILED(GetVirtualKeyName(key, name))) return std::u16string();
  return name;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (tw::WideToUpper(a[i]) != tw::WideToUpper(b[i])) return false;
  return true;
}

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool MatchWildcard(const char16_t* pattern, const char16_t* text) {
  // Iterative matching with one back-tracking point: the last '*' seen.
  const char16_t* star = nullptr;
  const char16_t* resume = nullptr;
  while (*text) {
    if (*pattern == u'*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == u'?' || (*pattern && FoldAscii(*pattern) == FoldAscii(*text))) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == u'*') ++pattern;
  return *pattern == 0;
}

YString ReplaceAll(const WCHAR* source, const WCHAR* search, const WCHAR* replacement, bool ignoreCase,
                   size_t reserve) {
  std::u16string_view from = source ? source : u"";
  std::u16string_view what = search ? search : u"";
  std::u16string_view with = replacement ? replacement : u"";
  std::u16string out;
  out.reserve(reserve);
  // An empty search text would match everywhere without advancing: the source is copied.
  if (what.empty()) return YString(std::u16string(from).c_str());
  size_t p = 0;
  while (p < from.size()) {
    bool match = p + what.size() <= from.size() &&
                 (ignoreCase ? EqualsNoCase(from.substr(p, what.size()), what) : from.compare(p, what.size(), what) == 0);
    if (match) {
      out += with;
      p += what.size();
    } else {
      out += from[p++];
    }
  }
  return YString(out.c_str());
}

}  // namespace

bool YMisc::IsShiftDown() { return IsModifierDown(VK_SHIFT); }
bool YMisc::IsCtrlDown() { return IsModifierDown(VK_CONTROL); }
bool YMisc::IsAltDown() { return IsModifierDown(VK_MENU); }

bool YMisc::IsLeftButtonDown(bool followSwap) {
  static const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  return IsKeyDown(followSwap && swapped ? VK_RBUTTON : VK_LBUTTON);
}

bool YMisc::IsRightButtonDown(bool followSwap) {
  static const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  return IsKeyDown(followSwap && swapped ? VK_LBUTTON : VK_RBUTTON);
}

YString YMisc::KeyToString(unsigned virtualKey) {
  if (const char16_t* name = FixedKeyName(virtualKey)) return YString(name);
  if (virtualKey >= 96 && virtualKey <= 105) return YString((u"Num" + std::u16string(1, char16_t(u'0' + virtualKey - 96))).c_str());
  if (virtualKey >= 112 && virtualKey <= 135) return YString(tw::WideFormat(u"F%u", virtualKey - 111).c_str());
  if (virtualKey == 244) virtualKey = 243;
  std::u16string name = LayoutKeyName(virtualKey);
  if (name.empty()) name = std::u16string(1, char16_t(virtualKey));
  return YString(name.c_str());
}

unsigned YMisc::StringToKey(const WCHAR* name) {
  if (!name) return 0;
  static const KeyName kReverse[] = {
      {u"PageDown", 34}, {u"PageUp", 33}, {u"Tab", 9},        {u"Home", 36},       {u"End", 35},
      {u"Delete", 46},   {u"Space", 32},  {u"NumLock", 144},  {u"Num0", 96},       {u"Num1", 97},
      {u"Num2", 98},     {u"Num3", 99},   {u"Num4", 100},     {u"Num5", 101},      {u"Num6", 102},
      {u"Num7", 103},    {u"Num8", 104},  {u"Num9", 105},     {u"NumTimes", 106},  {u"NumPlus", 107},
      {u"NumMinus", 109}, {u"NumDot", 110}, {u"NumDivide", 111}, {u"Print", 42},   {u"Scroll", 145},
      {u"Windows", 91},  {u"Up", 38},     {u"Down", 40},      {u"Left", 37},       {u"Right", 39},
      {u"Esc", 27},      {u"Back", 8},    {u"Clear", 12},     {u"Insert", 45},     {u"F1", 112},
      {u"F2", 113},      {u"F3", 114},    {u"F4", 115},       {u"F5", 116},        {u"F6", 117},
      {u"F7", 118},      {u"F8", 119},    {u"F9", 120},       {u"F10", 121},       {u"F11", 122},
      {u"F12", 123},     {u"F13", 124},   {u"F14", 125},      {u"F15", 126},       {u"F16", 127},
      {u"F17", 128},     {u"F18", 129},   {u"F19", 130},      {u"-", 189},
  };
  std::u16string_view text = name;
  for (const KeyName& entry : kReverse)
    if (EqualsNoCase(text, entry.name)) return entry.key;
  if (text.size() == 1) return tw::WideToUpper(text[0]);
  return 0;
}

bool YMisc::SplitActionParam(const WCHAR* text, WCHAR** name, WCHAR** parameter) {
  if (name) *name = nullptr;
  if (parameter) *parameter = nullptr;
  std::u16string_view whole = text ? text : u"";
  size_t open = whole.find(u'(');
  if (open == std::u16string_view::npos) {
    if (name) *name = AllocCopy(whole);
    return false;
  }
  std::u16string_view rest = whole.substr(open + 1);
  size_t close = rest.find(u')');
  if (name) *name = AllocCopy(whole.substr(0, open));
  if (parameter) *parameter = AllocCopy(rest.substr(0, close));
  return true;
}

bool YMisc::IsMatchWildcard(const WCHAR* pattern, const WCHAR* text) {
  return MatchWildcard(pattern ? pattern : u"", text ? text : u"");
}

YString YMisc::SafeReplaceString(const WCHAR* source, const WCHAR* search, const WCHAR* replacement) {
  return ReplaceAll(source, search, replacement, false, 1024);
}

YString YMisc::FastReplaceString(const WCHAR* source, const WCHAR* search, const WCHAR* replacement) {
  return ReplaceAll(source, search, replacement, true, 0);
}

bool YMisc::FindCharInString(const WCHAR* text, WCHAR ch) {
  if (!text) return false;
  for (const WCHAR* p = text; *p; ++p)
    if (*p == ch) return true;
  return false;
}

bool YMisc::FindOneOfCharsInString(const WCHAR* text, const WCHAR* set) {
  if (!text || !set) return false;
  for (const WCHAR* p = text; *p; ++p)
    if (FindCharInString(set, *p)) return true;
  return false;
}

YString YMisc::ToMenuString(const WCHAR* text, unsigned limit) {
  std::u16string out;
  unsigned width = 0;
  for (const WCHAR* p = text ? text : u""; *p; ++p) {
    char16_t c = *p;
    width += (c <= 127 || (c >= 0xFF61 && c <= 0xFF9F)) ? 1 : 2;
    out += c;
    if (c == u'&') out += c;
    if (width > limit) {
      out += u"...";
      break;
    }
  }
  return YString(out.c_str());
}

bool YMisc::SetClipboardText(const WCHAR* text) {
  if (!text || !*text) return false;
  std::u16string_view wide = text;
  HGLOBAL unicode = GlobalCopy(wide.data(), (wide.size() + 1) * sizeof(WCHAR));
  YCharConv conv;
  const char* ansi = conv.t2a(text);
  HGLOBAL ansiBlock = ansi ? GlobalCopy(ansi, std::strlen(ansi) + 1) : nullptr;
  YIClient* client = YyxGetClient();
  bool placed = false;
  if (OpenClipboard(client ? client->GetMainWindow() : nullptr)) {
    EmptyClipboard();
    // The UTF-16 text keeps every character; the ANSI copy is for readers that want CF_TEXT.
    if (unicode && SetClipboardData(CF_UNICODETEXT, unicode)) unicode = nullptr, placed = true;
    if (ansiBlock && SetClipboardData(CF_TEXT, ansiBlock)) ansiBlock = nullptr, placed = true;
    CloseClipboard();
  }
  if (unicode) GlobalFree(unicode);
  if (ansiBlock) GlobalFree(ansiBlock);
  // A clipboard that another window holds open keeps its old text: that is no copy.
  return placed;
}

bool YMisc::GetClipboardText(YString& text) {
  // The UTF-16 form first: the ANSI form loses what the code page cannot hold.
  UINT format = IsClipboardFormatAvailable(CF_UNICODETEXT) ? CF_UNICODETEXT
                : IsClipboardFormatAvailable(CF_TEXT)     ? CF_TEXT
                                                          : 0;
  if (!format || !OpenClipboard(nullptr)) return false;
  bool read = false;
  if (HANDLE data = GetClipboardData(format)) {
    if (const void* bytes = GlobalLock(data)) {
      SIZE_T size = GlobalSize(data);
      if (format == CF_UNICODETEXT) {
        const auto* wide = static_cast<const char16_t*>(bytes);
        size_t count = 0;
        while (count < size / sizeof(WCHAR) && wide[count]) ++count;
        text = std::u16string(wide, count).c_str();
      } else {
        const auto* ansi = static_cast<const char*>(bytes);
        size_t count = strnlen(ansi, size);
        text = tw::AnsiToWide(std::string_view(ansi, count)).c_str();
      }
      GlobalUnlock(data);
      read = true;
    }
  }
  CloseClipboard();
  return read;
}
