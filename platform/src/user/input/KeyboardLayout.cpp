/*
 * Answers keyboard questions for one fixed layout, US English, from constant tables: virtual key
 * to scan code, scan code to key name, and character to virtual key with Shift. Each call is a
 * linear search of a table and changes no shared state, so no lock is needed. The scan code links
 * the first two: what MapVirtualKeyExW returns can be put into bits 16 to 23 of the value that
 * GetKeyNameTextW takes, but the extended-key flag has to come from the caller.
 */
#include "platform/user/keyboard_layout.h"

#include <algorithm>
#include <string_view>

namespace {

// The low word is the language identifier, 0x0409 for US English, and the high word the layout. It
// is const and not constexpr because a reinterpret_cast is not allowed in a constant expression.
const HKL kUnitedStates = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409));

// Several keys may share a scan code, as nothing here tells extended keys apart: Home (0x24) and
// numpad 7 (0x67) both have 0x47. The table can therefore be searched by key, but a scan code does
// not lead back to a single key.
struct KeyScan {
  BYTE key;
  BYTE scan;
};

// The US layout's scan codes by virtual key (set 1, as key messages carry them).
constexpr KeyScan kScans[] = {
    {0x08, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C}, {0x10, 0x2A}, {0x11, 0x1D},
    {0x12, 0x38}, {0x13, 0x45}, {0x14, 0x3A}, {0x1B, 0x01}, {0x20, 0x39},
    {0x21, 0x49},  {0x22, 0x51},  {0x23, 0x4F},  {0x24, 0x47},  {0x25, 0x4B},
    {0x26, 0x48},  {0x27, 0x4D},  {0x28, 0x50},  {0x2C, 0x54}, {0x2D, 0x52},
    {0x2E, 0x53},  {'0', 0x0B},  {'1', 0x02},  {'2', 0x03},  {'3', 0x04},
    {'4', 0x05},  {'5', 0x06},  {'6', 0x07},  {'7', 0x08},  {'8', 0x09},
    {'9', 0x0A},  {'A', 0x1E},  {'B', 0x30},  {'C', 0x2E},  {'D', 0x20},
    {'E', 0x12},  {'F', 0x21},  {'G', 0x22},  {'H', 0x23},  {'I', 0x17},
    {'J', 0x24},  {'K', 0x25},  {'L', 0x26},  {'M', 0x32},  {'N', 0x31},
    {'O', 0x18},  {'P', 0x19},  {'Q', 0x10},  {'R', 0x13},  {'S', 0x1F},
    {'T', 0x14},  {'U', 0x16},  {'V', 0x2F},  {'W', 0x11},  {'X', 0x2D},
    {'Y', 0x15},  {'Z', 0x2C},  {0x5B, 0x5B},  {0x5C, 0x5C},  {0x5D, 0x5D},
    {0x60, 0x52}, {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B},
    {0x65, 0x4C}, {0x66, 0x4D}, {0x67, 0x47}, {0x68, 0x48}, {0x69, 0x49},
    {0x6A, 0x37}, {0x6B, 0x4E}, {0x6D, 0x4A}, {0x6E, 0x53}, {0x6F, 0x35},
    {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D}, {0x73, 0x3E}, {0x74, 0x3F},
    {0x75, 0x40}, {0x76, 0x41}, {0x77, 0x42}, {0x78, 0x43}, {0x79, 0x44},
    {0x7A, 0x57}, {0x7B, 0x58}, {0x7C, 0x64}, {0x7D, 0x65}, {0x7E, 0x66},
    {0x7F, 0x67}, {0x80, 0x68}, {0x81, 0x69}, {0x82, 0x6A}, {0x83, 0x6B},
    {0x84, 0x6C}, {0x85, 0x6D}, {0x86, 0x6E}, {0x87, 0x76}, {0x90, 0x45},
    {0x91, 0x46}, {0xA0, 0x2A}, {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x1D},
    {0xA4, 0x38}, {0xA5, 0x38},  {0xBA, 0x27}, {0xBB, 0x0D}, {0xBC, 0x33},
    {0xBD, 0x0C}, {0xBE, 0x34}, {0xBF, 0x35}, {0xC0, 0x29}, {0xDB, 0x1A},
    {0xDC, 0x2B}, {0xDD, 0x1B}, {0xDE, 0x28}, {0xE2, 0x56},
};

// The names are string literals, so a pointer to one stays valid for the life of the process.
struct ScanName {
  BYTE scan;
  const char16_t* name;
};

// The names the US layout gives by scan code, without and with the extended-key flag.
constexpr ScanName kNames[] = {
    {0x01, u"Esc"},         {0x02, u"1"},           {0x03, u"2"},         {0x04, u"3"},         {0x05, u"4"},
    {0x06, u"5"},           {0x07, u"6"},           {0x08, u"7"},         {0x09, u"8"},         {0x0A, u"9"},
    {0x0B, u"0"},           {0x0C, u"-"},           {0x0D, u"="},         {0x0E, u"Backspace"}, {0x0F, u"Tab"},
    {0x10, u"Q"},           {0x11, u"W"},           {0x12, u"E"},         {0x13, u"R"},         {0x14, u"T"},
    {0x15, u"Y"},           {0x16, u"U"},           {0x17, u"I"},         {0x18, u"O"},         {0x19, u"P"},
    {0x1A, u"["},           {0x1B, u"]"},           {0x1C, u"Enter"},     {0x1D, u"Ctrl"},      {0x1E, u"A"},
    {0x1F, u"S"},           {0x20, u"D"},           {0x21, u"F"},         {0x22, u"G"},         {0x23, u"H"},
    {0x24, u"J"},           {0x25, u"K"},           {0x26, u"L"},         {0x27, u";"},         {0x28, u"'"},
    {0x29, u"`"},           {0x2A, u"Shift"},       {0x2B, u"\\"},        {0x2C, u"Z"},         {0x2D, u"X"},
    {0x2E, u"C"},           {0x2F, u"V"},           {0x30, u"B"},         {0x31, u"N"},         {0x32, u"M"},
    {0x33, u","},           {0x34, u"."},           {0x35, u"/"},         {0x36, u"Right Shift"}, {0x37, u"Num *"},
    {0x38, u"Alt"},         {0x39, u"Space"},       {0x3A, u"Caps Lock"}, {0x3B, u"F1"},        {0x3C, u"F2"},
    {0x3D, u"F3"},          {0x3E, u"F4"},          {0x3F, u"F5"},        {0x40, u"F6"},        {0x41, u"F7"},
    {0x42, u"F8"},          {0x43, u"F9"},          {0x44, u"F10"},       {0x45, u"Pause"},     {0x46, u"Scroll Lock"},
    {0x47, u"Num 7"},       {0x48, u"Num 8"},       {0x49, u"Num 9"},     {0x4A, u"Num -"},     {0x4B, u"Num 4"},
    {0x4C, u"Num 5"},       {0x4D, u"Num 6"},       {0x4E, u"Num +"},     {0x4F, u"Num 1"},     {0x50, u"Num 2"},
    {0x51, u"Num 3"},       {0x52, u"Num 0"},       {0x53, u"Num Del"},   {0x54, u"Sys Req"},   {0x56, u"\\"},
    {0x57, u"F11"},         {0x58, u"F12"},         {0x64, u"F13"},       {0x65, u"F14"},       {0x66, u"F15"},
    {0x67, u"F16"},         {0x68, u"F17"},         {0x69, u"F18"},       {0x6A, u"F19"},       {0x6B, u"F20"},
    {0x6C, u"F21"},         {0x6D, u"F22"},         {0x6E, u"F23"},       {0x76, u"F24"},
};
// Holds the codes whose name changes with the extended flag, such as 0x47, "Num 7" without it and
// "Home" with it, and those named only with it, such as 0x5B.
constexpr ScanName kExtendedNames[] = {
    {0x1C, u"Num Enter"}, {0x1D, u"Right Ctrl"}, {0x35, u"Num /"},        {0x37, u"Prnt Scrn"},
    {0x38, u"Right Alt"}, {0x45, u"Num Lock"},   {0x47, u"Home"},         {0x48, u"Up"},
    {0x49, u"Page Up"},   {0x4B, u"Left"},       {0x4D, u"Right"},        {0x4F, u"End"},
    {0x50, u"Down"},      {0x51, u"Page Down"},  {0x52, u"Insert"},       {0x53, u"Delete"},
    {0x5B, u"Left Windows"}, {0x5C, u"Right Windows"}, {0x5D, u"Application"},
};

// For example ':' is 0x1BA, Shift with the key 0xBA that gives ';' alone, and '!' is 0x131, Shift
// with the key '1' (0x31).
struct CharacterKey {
  char16_t character;
  SHORT keyAndShift;  // the virtual key in the low byte, 0x100 when Shift makes the character
};

// The US layout's printable characters other than the letters and digits.
constexpr CharacterKey kCharacterKeys[] = {
    {u' ', 0x20},   {u'\t', 0x09},   {u'\r', 0x0D},   {u';', 0xBA},   {u':', 0x1BA},  {u'=', 0xBB},
    {u'+', 0x1BB},  {u',', 0xBC},    {u'<', 0x1BC},   {u'-', 0xBD},   {u'_', 0x1BD},  {u'.', 0xBE},
    {u'>', 0x1BE},  {u'/', 0xBF},    {u'?', 0x1BF},   {u'`', 0xC0},   {u'~', 0x1C0},  {u'[', 0xDB},
    {u'{', 0x1DB},  {u'\\', 0xDC},   {u'|', 0x1DC},   {u']', 0xDD},   {u'}', 0x1DD},  {u'\'', 0xDE},
    {u'"', 0x1DE},  {u'!', 0x131},   {u'@', 0x132},   {u'#', 0x133},  {u'$', 0x134},  {u'%', 0x135},
    {u'^', 0x136},  {u'&', 0x137},   {u'*', 0x138},   {u'(', 0x139},  {u')', 0x130},  {u'\b', 0x08},
    {u'\x1B', 0x1B},
};

// An extended code without a name of its own falls back to the plain table, so 0x1E is "A" either
// way. The reverse does not hold: 0x5B without the flag gives null, as does a code in neither
// table, such as 0x55.
const char16_t* NameOf(BYTE scan, bool extended) {
  if (extended) {
    for (const ScanName& entry : kExtendedNames)
      if (entry.scan == scan) return entry.name;
  }
  for (const ScanName& entry : kNames)
    if (entry.scan == scan) return entry.name;
  return nullptr;
}

}  // namespace

// The thread is ignored: each has the same layout.
HKL GetKeyboardLayout(DWORD) { return kUnitedStates; }

UINT MapVirtualKeyExW(UINT code, UINT mapType, HKL layout) {
  // A null layout is taken as the US one. Another layout or kind of mapping gives 0, the same
  // answer as for a key that is not in the table; no entry has scan code 0, so the two cannot be
  // confused with a hit.
  if ((layout && layout != kUnitedStates) || mapType != MAPVK_VK_TO_VSC) return 0;
  for (const KeyScan& entry : kScans)
    if (entry.key == code) return entry.scan;
  return 0;
}

UINT MapVirtualKeyW(UINT code, UINT mapType) { return MapVirtualKeyExW(code, mapType, kUnitedStates); }

int GetKeyNameTextW(LONG keyParameter, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // The parameter is laid out like the lParam of a key message: scan code in bits 16 to 23,
  // extended flag in bit 24. 0x01470000 names "Home" and 0x00470000 "Num 7".
  const BYTE scan = static_cast<BYTE>((keyParameter >> 16) & 0xFF);
  const bool extended = (keyParameter & (1L << 24)) != 0;
  const char16_t* name = NameOf(scan, extended);
  if (!name) {
    buffer[0] = 0;
    return 0;
  }
  const std::u16string_view text(name);
  // One place is kept for the terminator, and the returned length does not count it: "Home" in a
  // buffer of 4 becomes "Hom" and returns 3. A size of 1 stores just the terminator and returns 0.
  const int length = std::min(static_cast<int>(text.size()), size - 1);
  std::copy_n(text.data(), length, buffer);
  buffer[length] = 0;
  return length;
}

SHORT VkKeyScanW(WCHAR character) {
  // A letter's virtual key is its capital's code, so 'a' gives 0x41 without Shift and 'A' gives
  // 0x141 with it.
  if (character >= u'a' && character <= u'z') return static_cast<SHORT>(character - u'a' + 'A');
  if (character >= u'A' && character <= u'Z') return static_cast<SHORT>(0x100 | character);
  if (character >= u'0' && character <= u'9') return static_cast<SHORT>(character);
  // Punctuation and control characters are looked up: '?' gives 0x1BF.
  for (const CharacterKey& entry : kCharacterKeys)
    if (entry.character == character) return entry.keyAndShift;
  // Both bytes are then 0xFF, which no table entry produces, so callers can tell it from a key.
  return -1;
}
