/*
 * Pins down the results, error codes and ownership rules of the COM and OLE automation calls:
 * strings, variants, dates, arrays, dispatch, global memory, streams, apartments and class
 * registration. Conversions are driven by tables of input and expected result, while lifetimes are
 * followed through Probe, which reports its creation and destruction in an int owned by the test.
 * Small builders make tagged variants, and the tests free or clear what those come to own. The
 * apartment and class tests run on threads of their own, since COM initialisation is counted per
 * thread and must not leak into other tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "platform/com.h"
#include "platform/shell.h"
#include "platform/utf16.h"

namespace {

// A counted object that tells whether it is still alive.
class Probe final : public tw::ComObject<Probe, IUnknown> {
 public:
  explicit Probe(int* liveCount) : live_(liveCount) { ++*live_; }
  // Public, but the tests still end a Probe through Release; new hands them the creation
  // reference.
  ~Probe() override { --*live_; }
  ULONG refs() const { return RefCount(); }

 private:
  int* live_;
};

// Takes the length from the string's stored count, so a NUL inside the text survives. A null BSTR
// has length 0 and gives an empty string.
std::u16string Text(BSTR b) { return std::u16string(b ? b : u"", SysStringLen(b)); }

}  // namespace

namespace probe_space {
// Sits in a named namespace to show that the id lookup also works for types declared outside the
// global one.
class IProbeInterface : public IUnknown {};
TW_DECLARE_INTERFACE_ID(IProbeInterface, "12345678-9ABC-DEF0-1234-56789ABCDEF0")
}  // namespace probe_space

TEST(InterfaceIds, HaveTheSystemValuesAndExtendToOtherNamespaces) {
  // Two braces, 32 hex digits and four hyphens make 38 characters; the terminator is the 39th.
  char16_t text[39];
  auto textOf = [&](REFIID iid) {
    StringFromGUID2(iid, text, 39);
    return std::u16string(text);
  };
  EXPECT_EQ(textOf(__uuidof(IUnknown)), u"{00000000-0000-0000-C000-000000000046}");
  EXPECT_EQ(textOf(IID_IDispatch), u"{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(textOf(IID_IStream), u"{0000000C-0000-0000-C000-000000000046}");
  EXPECT_EQ(textOf(IID_ISequentialStream), u"{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
  EXPECT_EQ(textOf(IID_IClassFactory), u"{00000001-0000-0000-C000-000000000046}");
  EXPECT_EQ(textOf(IID_IEnumVARIANT), u"{00020404-0000-0000-C000-000000000046}");
  EXPECT_EQ(textOf(__uuidof(probe_space::IProbeInterface)), u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
  probe_space::IProbeInterface* p = nullptr;
  // IID_PPV_ARGS expands to two arguments, the id taken from the pointer's type and the pointer's
  // address as void**; this lambda receives both.
  auto check = [&](REFIID iid, void** out) { return iid == __uuidof(probe_space::IProbeInterface) && out == (void**)&p; };
  EXPECT_TRUE(check(IID_PPV_ARGS(&p)));
}

TEST(Bstr, KeepsItsByteCountBeforeTheTextAndATerminator) {
  BSTR b = SysAllocString(u"abc");
  ASSERT_NE(b, nullptr);
  DWORD prefix;
  // The byte count lies in the four bytes before the text. Three UTF-16 units give 6; the
  // terminator is not counted. memcpy reads it without an aliasing cast.
  std::memcpy(&prefix, reinterpret_cast<BYTE*>(b) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(b[3], 0);
  SysFreeString(b);

  // With an explicit length a NUL no longer ends the text, so all three units are kept.
  const char16_t withNul[] = {u'a', 0, u'b'};
  b = SysAllocStringLen(withNul, 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(Text(b), std::u16string(withNul, 3));
  SysFreeString(b);

  b = SysAllocStringByteLen("xyz", 3);  // an odd byte count
  EXPECT_EQ(SysStringByteLen(b), 3u);
  // Three bytes hold one whole unit, so the length in units rounds down while the byte length
  // stays exact.
  EXPECT_EQ(SysStringLen(b), 1u);
  // Compares past the three data bytes to make sure that zero bytes follow them.
  EXPECT_EQ(std::memcmp(b, "xyz\0\0", 5), 0);
  SysFreeString(b);

  // A null source still allocates the requested length, here four units starting with a NUL.
  b = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(SysStringLen(b), 4u);
  EXPECT_EQ(b[0], 0);
  SysFreeString(b);
}

TEST(Bstr, NullRulesAndReallocation) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  // An empty string is a real allocation, unlike a null one, and has to be freed.
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);

  // The next text starts at unit 6, after "hello ", inside the block being replaced, so it must be
  // copied before that block is freed.
  BSTR b = SysAllocString(u"hello world");
  // The new text may be taken from the old string.
  ASSERT_TRUE(SysReAllocStringLen(&b, b + 6, 5));
  EXPECT_EQ(Text(b), u"world");
  ASSERT_TRUE(SysReAllocString(&b, u"x"));
  EXPECT_EQ(Text(b), u"x");
  SysFreeString(b);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

TEST(Bstr, ComparedInTheLocaleWithNullAsEmptyAndEveryCharacterCounted) {
  BSTR none = SysAllocString(u"none");
  BSTR upper = SysAllocString(u"NONE");
  BSTR empty = SysAllocString(u"");
  BSTR url = SysAllocString(u"url(a.png)");
  // A NUL inside the text is part of it, as the length says.
  BSTR withNul = SysAllocStringLen(u"none\0x", 6);
  // VarBstrCmp reports the order as an HRESULT, so orderings and errors fit in the same column.
  struct Case {
    BSTR left, right;
    ULONG flags;
    HRESULT order;
  };
  // "none" sorts before "none\0x" because the comparison runs on past the NUL to the sixth unit.
  // The last row compares a string with itself under a refused flag value, so equality does not
  // hide the error.
  const Case cases[] = {
      {none, none, 0, VARCMP_EQ},          {none, upper, NORM_IGNORECASE, VARCMP_EQ},
      {nullptr, empty, 0, VARCMP_EQ},      {nullptr, nullptr, 0, VARCMP_EQ},
      {nullptr, none, 0, VARCMP_LT},       {none, empty, 0, VARCMP_GT},
      {url, none, 0, VARCMP_GT},           {none, withNul, 0, VARCMP_LT},
      {none, none, 0x40000000u, E_INVALIDARG},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].order, VarBstrCmp(cases[i].left, cases[i].right, LOCALE_USER_DEFAULT, cases[i].flags)) << i;
  }
  // Without NORM_IGNORECASE the two differ; which one sorts first is left open.
  EXPECT_NE(VARCMP_EQ, VarBstrCmp(none, upper, LOCALE_USER_DEFAULT, 0));
  for (BSTR text : {none, upper, empty, url, withNul}) SysFreeString(text);
}

TEST(Variant, CopyAndClearOwnTheirTextAndReferences) {
  int live = 0;
  auto* probe = new Probe(&live);
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_UNKNOWN;
  a.punkVal = probe;  // takes the creation reference
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(probe->refs(), 2u);
  // Copying onto itself must leave the count alone: clearing the target first would drop the
  // reference about to be copied.
  EXPECT_EQ(VariantCopy(&b, &b), S_OK);
  EXPECT_EQ(probe->refs(), 2u);
  ASSERT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(probe->refs(), 1u);

  // The cleared variant owns nothing now, so its tag and value may be set directly.
  a.vt = VT_BSTR;
  a.bstrVal = SysAllocString(u"text");
  // Copying over a variant releases what it held.
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  // b held the last reference to the probe, so overwriting b destroyed it.
  EXPECT_EQ(live, 0);
  EXPECT_EQ(b.vt, VT_BSTR);
  // The text is duplicated, not shared, which is why both variants are cleared below.
  EXPECT_NE(b.bstrVal, a.bstrVal);
  EXPECT_EQ(Text(b.bstrVal), u"text");
  VariantClear(&a);
  VariantClear(&b);

  VARIANT bad;
  VariantInit(&bad);
  // A tag that VariantClear does not accept is reported as an error instead of being treated as
  // empty.
  bad.vt = 0x00FF;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
  EXPECT_EQ(VariantCopy(nullptr, &a), E_INVALIDARG);
}

namespace {

// One conversion: source, flags and target type, then the expected code and value. Either text or
// number is checked, depending on vt, and neither when hr is a failure.
struct ChangeCase {
  const char* name;
  VARIANT source;
  USHORT flags;
  VARTYPE vt;
  HRESULT hr;
  std::u16string text;  // expected text for VT_BSTR
  long long number;     // expected value otherwise
};

// Sets just the tag; the caller fills in the value that belongs to it.
VARIANT Make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
VARIANT I4(LONG value) { VARIANT v = Make(VT_I4); v.lVal = value; return v; }
VARIANT R8(double value) { VARIANT v = Make(VT_R8); v.dblVal = value; return v; }
// VARIANT_TRUE is -1, not 1, which is why true converts to the text "-1" in the table below.
VARIANT Bool(bool value) { VARIANT v = Make(VT_BOOL); v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; return v; }
VARIANT UI8(ULONGLONG value) { VARIANT v = Make(VT_UI8); v.ullVal = value; return v; }

// Brings the numeric types to one integer for comparison. Doubles are scaled to thousandths so a
// fraction is not lost: 2.5 gives 2500.
long long NumberOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_UI1: return v.bVal;
    case VT_UI4: return v.ulVal;
    case VT_I8: return v.llVal;
    case VT_BOOL: return v.boolVal;
    case VT_R8: return (long long)(v.dblVal * 1000);
    // No table row expects this value, so an unplanned result type fails the comparison.
    default: return -999;
  }
}

}  // namespace

TEST(Variant, ChangeTypeConvertsNumbersTextAndBools) {
  // Rounding to an integer goes to the nearest, with halves to the even neighbour: 2.5 gives 2 and
  // -3.7 gives -4. Overflow rows step outside the target's range: 256 passes a byte's 255, 40000
  // passes 32767, and -1 has no unsigned form. Note that 7000 stands for 7.0 in thousandths.
  const ChangeCase cases[] = {
      {"int to text", I4(-42), 0, VT_BSTR, S_OK, u"-42", 0},
      {"double to text", R8(1.5), 0, VT_BSTR, S_OK, u"1.5", 0},
      {"double keeps 15 digits", R8(0.1), 0, VT_BSTR, S_OK, u"0.1", 0},
      {"large double", R8(1e20), 0, VT_BSTR, S_OK, u"1E+20", 0},
      {"true as number text", Bool(true), 0, VT_BSTR, S_OK, u"-1", 0},
      {"true as word", Bool(true), VARIANT_ALPHABOOL, VT_BSTR, S_OK, u"True", 0},
      {"false as word", Bool(false), VARIANT_ALPHABOOL, VT_BSTR, S_OK, u"False", 0},
      {"empty to text", Make(VT_EMPTY), 0, VT_BSTR, S_OK, u"", 0},
      {"unsigned 64 to text", UI8(18446744073709551615ull), 0, VT_BSTR, S_OK, u"18446744073709551615", 0},
      {"null to text", Make(VT_NULL), 0, VT_BSTR, DISP_E_TYPEMISMATCH, u"", 0},
      {"double rounds half to even", R8(2.5), 0, VT_I4, S_OK, u"", 2},
      {"double rounds", R8(-3.7), 0, VT_I4, S_OK, u"", -4},
      {"int to bool", I4(5), 0, VT_BOOL, S_OK, u"", VARIANT_TRUE},
      {"too big for a byte", I4(256), 0, VT_UI1, DISP_E_OVERFLOW, u"", 0},
      {"negative to unsigned", I4(-1), 0, VT_UI4, DISP_E_OVERFLOW, u"", 0},
      {"too big for short", I4(40000), 0, VT_I2, DISP_E_OVERFLOW, u"", 0},
      {"empty to int", Make(VT_EMPTY), 0, VT_I4, S_OK, u"", 0},
      {"int to double", I4(7), 0, VT_R8, S_OK, u"", 7000},
  };
  for (const auto& c : cases) {
    VARIANT out;
    VariantInit(&out);
    VARIANT source = c.source;
    EXPECT_EQ(VariantChangeType(&out, &source, c.flags, c.vt), c.hr) << c.name;
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(out.vt, c.vt) << c.name;
      if (c.vt == VT_BSTR)
        EXPECT_EQ(Text(out.bstrVal), c.text) << c.name;
      else
        EXPECT_EQ(NumberOf(out), c.number) << c.name;
    }
    // out was initialised before the call, so it can be cleared after a failed row as well as
    // after a successful one.
    VariantClear(&out);
  }
}

TEST(Variant, ChangeTypeReadsTextAsNumbersAndWorksInPlace) {
  // Blanks around a number are skipped and an exponent is accepted even for an integer, but
  // leftover characters such as "abc" are a type mismatch. A well-formed number beyond the range
  // is an overflow instead: 99999999999 exceeds 2147483647, and 1e400 exceeds a double.
  struct TextCase {
    const char16_t* text;
    VARTYPE vt;
    HRESULT hr;
    long long number;
  } cases[] = {
      {u" 12 ", VT_I4, S_OK, 12},         {u"-7", VT_I2, S_OK, -7},
      {u"2.5", VT_R8, S_OK, 2500},        {u"1e3", VT_I4, S_OK, 1000},
      {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0}, {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"99999999999", VT_I4, DISP_E_OVERFLOW, 0}, {u"true", VT_BOOL, S_OK, VARIANT_TRUE},
      {u"False", VT_BOOL, S_OK, VARIANT_FALSE},  {u"0", VT_BOOL, S_OK, VARIANT_FALSE},
      {u"yes", VT_BOOL, DISP_E_TYPEMISMATCH, 0}, {u"1e", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {u"1e400", VT_R8, DISP_E_OVERFLOW, 0},
  };
  for (const auto& c : cases) {
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = SysAllocString(c.text);
    // Source and target are the same variant, so the old string may be released only once its
    // conversion has succeeded.
    HRESULT hr = VariantChangeType(&v, &v, 0, c.vt);
    EXPECT_EQ(hr, c.hr) << tw::Utf16ToUtf8(c.text);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(v.vt, c.vt);
      EXPECT_EQ(NumberOf(v), c.number) << tw::Utf16ToUtf8(c.text);
    } else {
      // A failed conversion leaves the source as it was.
      EXPECT_EQ(v.vt, VT_BSTR);
    }
    // Frees the string when the conversion failed; after a success the variant holds a plain
    // number.
    VariantClear(&v);
  }

  LONG value = 31;
  // This variant points at a local it does not own; the conversion reads the value through the
  // pointer.
  VARIANT ref = Make(VT_BYREF | VT_I4);
  ref.plVal = &value;
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(out.bstrVal), u"31");
  VariantClear(&out);
}

TEST(VariantTime, CountsDaysFromTheEndOf1899WithTheTimeAsFraction) {
  struct Case {
    SYSTEMTIME time;
    double expected;
  };
  // The fields run year, month, weekday, day, hour, minute, second, millisecond; the weekday is
  // left 0 and does not matter. 1 January 1900 is two days after 30 December 1899, and 18:00 adds
  // 0.75, giving 2.75. Before the epoch the fraction is taken off: day -1 at 06:00 is -1.25, not
  // -0.75.
  const Case cases[] = {
      {{1899, 12, 0, 30, 0, 0, 0, 0}, 0.0},
      {{1900, 1, 0, 1, 18, 0, 0, 0}, 2.75},
      {{2000, 2, 0, 29, 12, 0, 0, 999}, 36585.5},  // a leap day; milliseconds are dropped
      {{1970, 1, 0, 1, 0, 0, 0, 0}, 25569.0},
      {{1899, 12, 0, 29, 6, 0, 0, 0}, -1.25},  // before the epoch the time still counts forward
      {{9999, 12, 0, 31, 23, 59, 59, 0}, 2958465.0 + 86399.0 / 86400.0},
  };
  for (const Case& c : cases) {
    // No row expects -99. In the refused cases below, the same start value shows that a failure
    // leaves the output untouched.
    DOUBLE got = -99;
    EXPECT_TRUE(SystemTimeToVariantTime(&c.time, &got)) << c.expected;
    EXPECT_DOUBLE_EQ(got, c.expected);
  }
  // Several rows lie just past a limit: month 13, day 0, hour 24, minute 60, year 10000. A
  // two-digit year is refused, not completed to a century.
  const SYSTEMTIME refused[] = {
      {1900, 2, 0, 29, 0, 0, 0, 0},  // 1900 has no leap day
      {2024, 13, 0, 1, 0, 0, 0, 0},  {2024, 1, 0, 0, 0, 0, 0, 0},   {2024, 1, 0, 1, 24, 0, 0, 0},
      {2024, 1, 0, 1, 0, 60, 0, 0},  {10000, 1, 0, 1, 0, 0, 0, 0},  {99, 1, 0, 1, 0, 0, 0, 0},
  };
  for (const SYSTEMTIME& t : refused) {
    DOUBLE got = -99;
    EXPECT_FALSE(SystemTimeToVariantTime(&t, &got)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
    EXPECT_EQ(got, -99);
  }
}

TEST(VariantTime, ReadsBackToTheSameTimeAndItsDayOfTheWeek) {
  for (double value : {0.0, 2.75, 36585.5, 25569.0, -1.25, 45000.999988425926, 2958465.0 + 86399.0 / 86400.0}) {
    SYSTEMTIME t{};
    ASSERT_TRUE(VariantTimeToSystemTime(value, &t)) << value;
    DOUBLE again = -99;
    ASSERT_TRUE(SystemTimeToVariantTime(&t, &again)) << value;
    // Half a second, expressed in days, is the tolerance, as the time read back is in whole
    // seconds.
    EXPECT_NEAR(again, value, 0.5 / 86400.0) << value;
  }
  SYSTEMTIME t{};
  ASSERT_TRUE(VariantTimeToSystemTime(36585.5, &t));
  EXPECT_EQ(t.wDayOfWeek, 2);  // 29 February 2000 was a Tuesday
  // A time that rounds up to the next midnight is that midnight.
  ASSERT_TRUE(VariantTimeToSystemTime(1.0 - 0.1 / 86400.0, &t));
  // The value lies a tenth of a second before day 1, so it rounds up to 31 December 1899 at 00:00,
  // and the carry has to reach the date.
  EXPECT_EQ(t.wDay, 31);
  EXPECT_EQ(t.wHour, 0);
  // Day 2958465 is 31 December 9999, so the next whole number is already out of range.
  EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &t));
  EXPECT_FALSE(VariantTimeToSystemTime(std::nan(""), &t));
}

TEST(VariantTime, DatesReadFromTextOrRefusedAsNoDate) {
  // Slashes or hyphens may separate the date, a time may follow with or without seconds, and
  // single digits and outer blanks are accepted. For 7:05 the fraction is 25500 / 86400.
  const std::pair<const char16_t*, double> read[] = {
      {u"2026/12/31 13:45:30", 46387.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0},
      {u"2026-12-31", 46387.0},
      {u" 2026/1/2 7:05 ", 46024.0 + (7 * 3600 + 5 * 60) / 86400.0},
      {u"1899/12/30 00:00:00", 0.0},
  };
  for (const auto& [text, expected] : read) {
    DATE got = -99;
    EXPECT_EQ(VarDateFromStr(text, LOCALE_USER_DEFAULT, 0, &got), S_OK) << tw::Utf16ToUtf8(text);
    EXPECT_NEAR(got, expected, 1e-9) << tw::Utf16ToUtf8(text);
  }
  // Besides impossible dates, this refuses mixed separators, text after the time and a time
  // without a date.
  for (const char16_t* text : {u"Invalid DateTime", u"", u"2026/13/01", u"2026/02/30", u"2026/12/31 24:00",
                               u"2026/12-31", u"2026/12/31 10:00 x", u"12:00"}) {
    DATE got = -99;
    EXPECT_EQ(VarDateFromStr(text, LOCALE_USER_DEFAULT, 0, &got), DISP_E_TYPEMISMATCH) << tw::Utf16ToUtf8(text);
    EXPECT_EQ(got, -99);
  }
  // Null pointers are an invalid argument, kept apart from text that merely is not a date.
  EXPECT_EQ(VarDateFromStr(nullptr, LOCALE_USER_DEFAULT, 0, nullptr), E_INVALIDARG);
}

TEST(PropVariant, ClearFreesWhatTheValueOwns) {
  PROPVARIANT text;
  PropVariantInit(&text);
  text.vt = VT_LPWSTR;
  ASSERT_EQ(SHStrDupW(u"Tarnwick", &text.pwszVal), S_OK);
  EXPECT_EQ(PropVariantClear(&text), S_OK);  // the leak checker catches a copy left behind
  EXPECT_EQ(text.vt, VT_EMPTY);
  // The pointer is cleared along with the tag, so no stale address is left behind.
  EXPECT_EQ(text.pwszVal, nullptr);

  int live = 0;
  PROPVARIANT object;
  PropVariantInit(&object);
  object.vt = VT_UNKNOWN;
  // The creation reference passes to the variant, so clearing it must destroy the probe.
  object.punkVal = new Probe(&live);
  EXPECT_EQ(PropVariantClear(&object), S_OK);
  EXPECT_EQ(live, 0);

  PROPVARIANT vector;
  PropVariantInit(&vector);
  // An unsupported type is refused with its tag unchanged, so the caller can still tell what it
  // holds. No storage was attached here, so nothing needs freeing.
  vector.vt = VT_VECTOR | VT_UI4;
  EXPECT_EQ(PropVariantClear(&vector), STG_E_INVALIDPARAMETER);
  EXPECT_EQ(vector.vt, VT_VECTOR | VT_UI4);
  // An eight-byte header plus a 16-byte value part, the layout with 64-bit pointers.
  EXPECT_EQ(sizeof(PROPVARIANT), 24u);
}

TEST(ExternalLocks, KeepTheObjectAliveUntilUnlockedAndNeverOverRelease) {
  int live = 0;
  auto* probe = new Probe(&live);
  EXPECT_EQ(CoLockObjectExternal(probe, TRUE, FALSE), S_OK);
  EXPECT_EQ(CoLockObjectExternal(probe, TRUE, FALSE), S_OK);
  // The two locks now keep the object alive by themselves. They nest, so one unlock is not enough
  // and the second destroys it.
  probe->Release();  // the caller's own reference
  EXPECT_EQ(live, 1);
  EXPECT_EQ(CoLockObjectExternal(probe, FALSE, TRUE), S_OK);
  EXPECT_EQ(live, 1);
  EXPECT_EQ(CoLockObjectExternal(probe, FALSE, TRUE), S_OK);
  EXPECT_EQ(live, 0);

  // An unlock without a lock gives back nothing.
  auto* other = new Probe(&live);
  EXPECT_EQ(CoLockObjectExternal(other, FALSE, TRUE), S_OK);
  // Had the unmatched unlock released a reference, the probe would be gone and the Release below
  // would touch freed memory.
  EXPECT_EQ(live, 1);
  other->Release();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(CoLockObjectExternal(nullptr, TRUE, FALSE), E_INVALIDARG);
}

TEST(GlobalMemory, ClipboardDataDuplicatesIntoABlockOfItsOwn) {
  // Five bytes: the four letters of "data" and the terminator, which the duplicate must carry too.
  HGLOBAL source = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(source), "data", 5);
  GlobalUnlock(source);
  HANDLE copy = OleDuplicateData(source, 1 /* CF_TEXT */, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  EXPECT_EQ(GlobalSize(copy), 5u);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(copy)), "data");
  GlobalUnlock(copy);
  EXPECT_EQ(GlobalFree(copy), nullptr);
  // The same handle is refused under a bitmap format, so the format decides whether the bytes are
  // copied.
  EXPECT_EQ(OleDuplicateData(source, 2 /* CF_BITMAP */, 0), nullptr);
  EXPECT_EQ(OleDuplicateData(nullptr, 1, 0), nullptr);
  EXPECT_EQ(GlobalFree(source), nullptr);
}

TEST(SafeArray, VectorPutAndGetCopyTheirElements) {
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 4);
  ASSERT_NE(bytes, nullptr);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(bytes, &data), S_OK);
  std::memcpy(data, "post", 4);
  // Destroying fails while data is accessed, since the caller still holds a raw pointer into it.
  // Each access needs one unaccess; a surplus one is an error.
  EXPECT_EQ(SafeArrayDestroy(bytes), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(bytes), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(bytes), E_UNEXPECTED);
  // Indexes start at the lower bound 0, so 2 picks the 's' of "post" and 4 is one past the upper
  // bound 3.
  LONG index = 2, low = -1, high = -1;
  BYTE b = 0;
  ASSERT_EQ(SafeArrayGetElement(bytes, &index, &b), S_OK);
  EXPECT_EQ(b, 's');
  index = 4;
  EXPECT_EQ(SafeArrayGetElement(bytes, &index, &b), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetDim(bytes), 1u);
  EXPECT_EQ(SafeArrayGetLBound(bytes, 1, &low), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(bytes, 1, &high), S_OK);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 3);
  // Dimensions are numbered from 1, and this array has just one.
  EXPECT_EQ(SafeArrayGetUBound(bytes, 2, &high), DISP_E_BADINDEX);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(bytes, &vt), S_OK);
  EXPECT_EQ(vt, VT_UI1);

  // A VARIANT owning the array destroys it on clear.
  VARIANT v = Make(VT_ARRAY | VT_UI1);
  // The array now belongs to the variant, so it must not be destroyed separately.
  v.parray = bytes;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  // The copy owns a second array, so each variant has its own to destroy.
  EXPECT_NE(copy.parray, bytes);
  VariantClear(&v);
  VariantClear(&copy);

  // With lower bound 1 and two elements the valid indexes are 1 and 2, so 0 is refused below.
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 1, 2);
  BSTR hello = SysAllocString(u"hello");
  index = 1;
  ASSERT_EQ(SafeArrayPutElement(texts, &index, hello), S_OK);
  SysFreeString(hello);  // the array keeps its own copy
  BSTR got = nullptr;
  // Reading also yields a copy, which the caller frees; the array's own string goes when the array
  // is destroyed.
  ASSERT_EQ(SafeArrayGetElement(texts, &index, &got), S_OK);
  EXPECT_EQ(Text(got), u"hello");
  SysFreeString(got);
  index = 0;
  EXPECT_EQ(SafeArrayPutElement(texts, &index, nullptr), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(texts), S_OK);
  // VT_EMPTY has no element storage, so no array can be made of it.
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
}

namespace {

class Calculator final : public tw::DispatchObject {
 public:
  // Names match without regard to case, so "Add" collides with "add" and looking up the name
  // yields 1, not 3.
  static constexpr tw::DispatchMember kMembers[] = {{u"add", 1}, {u"name", 2}, {u"Add", 3}};
  // The row count is passed by hand and must follow the table when rows are added or removed.
  Calculator() : DispatchObject(kMembers, 3) {}

 protected:
  // Id 2 returns its text without reading arguments; other ids read two texts and subtract.
  // Subtracting makes the argument order visible: "10" then "3" gives 7, swapped they would give
  // -7. A missing or non-text argument ends the call with the code from TextArgument.
  HRESULT InvokeMember(DISPID id, tw::DispatchCall& call) override {
    if (id == 2) return call.ReturnText(u"calc");
    std::u16string a, b;
    HRESULT hr = call.TextArgument(0, &a);
    if (FAILED(hr)) return hr;
    hr = call.TextArgument(1, &b);
    if (FAILED(hr)) return hr;
    return call.ReturnInt(tw::WideToInt(a.c_str()) - tw::WideToInt(b.c_str()));
  }
};

}  // namespace

TEST(Dispatch, ObjectsAnswerNamesIgnoringCaseAndReadArgumentsInCallerOrder) {
  auto* calc = new Calculator;
  IDispatch* d = calc;
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"ADD"), const_cast<LPOLESTR>(u"missing")};
  DISPID ids[2] = {};
  // The first name decides the result: a later unknown name just gets DISPID_UNKNOWN, while an
  // unknown first name, or no name at all, fails the lookup.
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 2, LOCALE_USER_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], 1);  // the first row of the name wins
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names + 1, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 0, 0, ids), DISP_E_UNKNOWNNAME);

  // The caller wrote add("10", "3"): the block holds them last first.
  VARIANT args[2];
  args[0] = Make(VT_BSTR);
  args[0].bstrVal = SysAllocString(u"3");
  args[1] = Make(VT_BSTR);
  args[1].bstrVal = SysAllocString(u"10");
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 7);
  // Member and arguments are those of the successful call above; the kind of call alone causes the
  // two refusals here.
  EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, &result, nullptr, nullptr), DISP_E_TYPEMISMATCH);
  // Hides args[1] from the call, so the second text is missing. It still owns its string, so both
  // entries are cleared below.
  params.cArgs = 1;
  EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  VariantClear(&args[1]);
  VariantClear(&args[0]);
  args[0] = I4(3);
  params.cArgs = 1;
  // One argument is also missing here, but the first is read first, and its integer type fails
  // before the count matters.
  EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), DISP_E_TYPEMISMATCH);
  VariantClear(&args[0]);

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(result.bstrVal), u"calc");
  VariantClear(&result);
  // A caller may pass no result variant when it does not want the value.
  EXPECT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr), S_OK);
  // Id 9 is not in the member table, so it is refused without reaching a member.
  EXPECT_EQ(d->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);

  void* again = nullptr;
  ASSERT_EQ(d->QueryInterface(IID_IDispatch, &again), S_OK);
  EXPECT_EQ(again, static_cast<void*>(d));
  EXPECT_EQ(d->QueryInterface(IID_IStream, &again), E_NOINTERFACE);
  EXPECT_EQ(again, nullptr);
  // Two references are open, the creation one and that of the successful query. Both go through d,
  // because the refused query set again to null.
  EXPECT_EQ(d->Release(), 1u);
  EXPECT_EQ(d->Release(), 0u);
}

namespace {
class Valued final : public tw::DispatchObject {
 public:
  static constexpr tw::DispatchMember kMembers[] = {{u"value", DISPID_VALUE}};
  Valued() : DispatchObject(kMembers, 1) {}
  // The id can be ignored because the table has a single member, registered as the object's
  // default value.
  HRESULT InvokeMember(DISPID, tw::DispatchCall& call) override { return call.ReturnInt(42); }
};
}  // namespace

TEST(Dispatch, ChangeTypeReadsAnObjectsValueProperty) {
  VARIANT v = Make(VT_DISPATCH);
  v.pdispVal = new Valued;
  VARIANT out;
  VariantInit(&out);
  // The conversion first asks the object for its default value, 42, and then turns that number
  // into text.
  ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(out.bstrVal), u"42");
  VariantClear(&out);
  // The flag forbids asking for the default value, which leaves nothing to convert to text.
  EXPECT_EQ(VariantChangeType(&out, &v, VARIANT_NOVALUEPROP, VT_BSTR), DISP_E_TYPEMISMATCH);
  // Here the object itself is passed on, with a reference that out has to give back.
  ASSERT_EQ(VariantChangeType(&out, &v, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(out.vt, VT_UNKNOWN);
  VariantClear(&out);
  VariantClear(&v);
}

TEST(GlobalMemory, MovableBlocksLockAndResize) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  // For a movable block the handle is not the address; GlobalHandle finds the way back from the
  // pointer.
  EXPECT_NE(static_cast<void*>(p), h);
  EXPECT_EQ(p[7], 0);
  EXPECT_EQ(GlobalSize(h), 8u);
  EXPECT_EQ(GlobalHandle(p), h);
  // GlobalUnlock returns FALSE both when the last lock goes and when there was none. GetLastError
  // tells them apart, so it must be read before another call changes it.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
  // The handle survives the resize, but the data may move, so p must not be used from here on.
  EXPECT_EQ(GlobalReAlloc(h, 100, GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);  // gone
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // The address of a local is no block from GlobalAlloc; GlobalFree signals failure by returning
  // the handle it was given.
  int local = 0;
  EXPECT_EQ(GlobalFree(&local), static_cast<HGLOBAL>(&local));

  // A fixed block's handle is the data pointer itself, so locking returns the same value.
  HGLOBAL fixed = GlobalAlloc(GPTR, 4);
  EXPECT_EQ(GlobalLock(fixed), fixed);
  EXPECT_EQ(GlobalSize(fixed), 4u);
  GlobalFree(fixed);
}

TEST(MemoryStream, SeeksReadsWritesAndGrows) {
  IStream* s = nullptr;
  // With no block given the stream allocates one, and TRUE makes it free that block at the last
  // release.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  ULONG n = 0;
  ASSERT_EQ(s->Write("hello world", 11, &n), S_OK);
  EXPECT_EQ(n, 11u);
  LARGE_INTEGER move;
  // Five back from the end of 11 bytes is position 6, the start of "world".
  move.QuadPart = -5;
  ULARGE_INTEGER at;
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 6u);
  char buffer[16] = {};
  // A request for 16 bytes with 5 left succeeds and reports 5. The zeroed buffer supplies the
  // terminator for the string comparison.
  ASSERT_EQ(s->Read(buffer, sizeof buffer, &n), S_OK);
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buffer, "world");
  EXPECT_EQ(s->Read(buffer, 4, &n), S_OK);  // at the end: nothing, no error
  EXPECT_EQ(n, 0u);
  move.QuadPart = -1;
  EXPECT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  // Writing past the end leaves the gap inside the stream.
  move.QuadPart = 20;
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(s->Write("!", 1, nullptr), S_OK);
  // The write at position 20 made the stream 21 bytes long. Reading ten from 11 covers the nine
  // zero bytes of the gap and the "!".
  move.QuadPart = 11;
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  char gap[10];
  ASSERT_EQ(s->Read(gap, 10, &n), S_OK);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(std::memcmp(gap, "\0\0\0\0\0\0\0\0\0!", 10), 0);
  STATSTG stat;
  ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
  EXPECT_EQ(stat.cbSize.QuadPart, 21u);
  ULARGE_INTEGER size;
  size.QuadPart = 5;
  ASSERT_EQ(s->SetSize(size), S_OK);
  ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 5u);
  HGLOBAL h = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(s, &h), S_OK);
  // The block may be larger than the stream, so the size is a lower bound.
  EXPECT_GE(GlobalSize(h), 5u);
  EXPECT_EQ(GetHGlobalFromStream(nullptr, &h), E_INVALIDARG);
  EXPECT_EQ(s->Release(), 0u);
  // The handle was borrowed from the stream, not given away; freeing it here as well would be a
  // second free.
  EXPECT_EQ(GlobalSize(h), 0u);  // freed with the stream
}

TEST(MemoryStream, ClonesShareTheBlockWhichTheLastOneFrees) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(h), "abcdef", 6);
  GlobalUnlock(h);
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(h, TRUE, &s), S_OK);
  char c = 0;
  // Moves the position to 1 before cloning, so the clone can show that it inherits it.
  ASSERT_EQ(s->Read(&c, 1, nullptr), S_OK);
  IStream* clone = nullptr;
  ASSERT_EQ(s->Clone(&clone), S_OK);
  ASSERT_EQ(clone->Read(&c, 1, nullptr), S_OK);
  EXPECT_EQ(c, 'b');  // the clone starts where the original was
  // The clone has read 'b' and stands at 2, so it overwrites "cd". The original still stands at 1
  // and meets the 'X' on its second read.
  ASSERT_EQ(clone->Write("XY", 2, nullptr), S_OK);
  ASSERT_EQ(s->Read(&c, 1, nullptr), S_OK);
  EXPECT_EQ(c, 'b');  // its own position, the shared bytes
  ASSERT_EQ(s->Read(&c, 1, nullptr), S_OK);
  EXPECT_EQ(c, 'X');
  s->Release();
  EXPECT_EQ(GlobalSize(h), 6u);  // the clone still holds it
  clone->Release();
  EXPECT_EQ(GlobalSize(h), 0u);

  // Without delete-on-release the block outlives the stream.
  HGLOBAL kept = GlobalAlloc(GHND, 3);
  // FALSE leaves the block with the caller, who has to free it after the stream is gone.
  ASSERT_EQ(CreateStreamOnHGlobal(kept, FALSE, &s), S_OK);
  s->Release();
  EXPECT_EQ(GlobalSize(kept), 3u);
  GlobalFree(kept);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, nullptr), E_INVALIDARG);
}

TEST(Apartments, InitializationCountsAndRefusesAChangedModel) {
  std::thread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // S_FALSE means already initialised, but it still counts and needs its own uninitialise call.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // A refused call adds nothing to the count, so no uninitialise call matches it below.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    OleUninitialize();
    OleUninitialize();
    CoUninitialize();
    CoUninitialize();
    // Fully uninitialised: a new model is accepted.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // OLE needs a single-threaded apartment, so it cannot start on a thread already set up as
    // multithreaded.
    EXPECT_EQ(OleInitialize(nullptr), RPC_E_CHANGED_MODE);
    CoUninitialize();
  }).join();
  std::thread([] {
    // On a fresh thread this sets up COM too, with no earlier CoInitialize.
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
  }).join();
}

namespace {
constexpr CLSID kProbeClass = tw::GuidFromText("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
}

TEST(ClassTable, CreatesRegisteredClassesOnly) {
  std::thread([] {
    // A non-null dummy that is not dereferenced; it shows that a failed creation sets the output
    // to null.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&object),
              REGDB_E_CLASSNOTREG);
    int live = 0;
    // The factory captures live by reference, so the class must be revoked before live goes out of
    // scope.
    DWORD cookie = tw::RegisterComClass(kProbeClass, [&live](IUnknown* outer, REFIID riid, void** out) -> HRESULT {
      if (outer) return CLASS_E_NOAGGREGATION;
      // Make returns a temporary holder. The query adds the caller's reference and the temporary
      // then drops its own, leaving one. If the query fails, the temporary's release destroys the
      // object, so nothing leaks.
      return Probe::Make(&live)->QueryInterface(riid, out);
    });
    ASSERT_NE(cookie, 0u);
    ASSERT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_ALL, IID_IUnknown, (void**)&object), S_OK);
    EXPECT_EQ(live, 1);
    object->Release();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IStream, (void**)&object),
              E_NOINTERFACE);
    // The class is registered for in-process use, so a request limited to a local server does not
    // find it, while CLSCTX_ALL above did.
    EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, (void**)&object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);

    IClassFactory* factory = nullptr;
    // Takes the same route in two steps. The factory holds a reference of its own, which is
    // released apart from the object's.
    ASSERT_EQ(CoGetClassObject(kProbeClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, (void**)&factory),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, (void**)&object), S_OK);
    object->Release();
    factory->Release();
    EXPECT_EQ(live, 0);

    EXPECT_TRUE(tw::RevokeComClass(cookie));
    // A cookie works once; revoking again reports failure, and the class id is unknown from then
    // on.
    EXPECT_FALSE(tw::RevokeComClass(cookie));
    EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&object),
              REGDB_E_CLASSNOTREG);
    CoUninitialize();
  }).join();
}
