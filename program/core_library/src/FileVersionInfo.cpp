/*
 * Reads the string table of a file's version resource and converts four-part version numbers to
 * and from one 64-bit value. Load fetches the block, picks its first translation and stores the
 * value of each known key in strings_. ParsePackedVersion finds a version in free text, cuts it
 * into five fields and has PackVersion join them; SplitPackedVersion is the reverse of that
 * packing.
 */
#include "core_library/FileVersionInfo.h"

#include <boost/regex/icu.hpp>

#include "platform/com/unknown.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/utf16.h"

namespace {

// The position in this table is also the index into strings_, so reordering it changes which
// string each index means.
constexpr const char16_t* kKeys[] = {u"Comments",         u"CompanyName",     u"FileDescription", u"FileVersion",
                                     u"InternalName",     u"LegalCopyright",  u"LegalTrademarks", u"OLESelfRegister",
                                     u"OriginalFilename", u"PrivateBuild",    u"ProductName",     u"ProductVersion",
                                     u"SpecialBuild"};

// The file's version block from CoTaskMemAlloc, or null.
void* LoadVersionData(LPCWSTR path) {
  if (!PathFileExistsW(path)) return nullptr;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (!size) return nullptr;
  void* data = CoTaskMemAlloc(size);
  if (!data) return nullptr;
  if (!GetFileVersionInfoW(path, 0, size, data)) {
    CoTaskMemFree(data);
    return nullptr;
  }
  return data;
}

// A number of the text, 0 when it does not fit 32 bits.
UINT NumberOf(const std::u16string& digits) {
  std::uint64_t value = 0;
  for (char16_t c : digits) {
    value = value * 10 + static_cast<unsigned>(c - u'0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  return static_cast<UINT>(value);
}

}  // namespace

HRESULT FileVersionInfo::Load(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  void* data = LoadVersionData(path);
  if (!data) return E_OUTOFMEMORY;
  DWORD* translations = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(data, u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translations), &bytes)) {
    // The error is read first because freeing the block may overwrite it.
    const DWORD error = GetLastError();
    CoTaskMemFree(data);
    return HRESULT_FROM_WIN32(error);
  }
  if (translations && bytes >= sizeof(DWORD)) {
    const unsigned language = translations[0] & 0xFFFF, codePage = translations[0] >> 16;
    for (int key = 0; key < kKeyCount; ++key) {
      const std::u16string block = tw::WideFormat(u"\\StringFileInfo\\%04x%04x\\%s", language, codePage, kKeys[key]);
      // The value points into data, which is freed below. A key that the file lacks leaves its
      // entry in strings_ unchanged.
      LPCWSTR value = nullptr;
      UINT length = 0;
      if (VerQueryValueW(data, block.c_str(), reinterpret_cast<LPVOID*>(const_cast<LPWSTR*>(&value)), &length) &&
          value)
        strings_[key] = value;
    }
  }
  CoTaskMemFree(data);
  return S_OK;
}

// Version 2, 5, 7, 1, 34 gives 20507 in the high half and 10034 in the low half. The fields can be
// split again only while minor and patch stay below 100, revision stays below 10000 and the low
// half fits 32 bits.
std::uint64_t PackVersion(UINT major, UINT minor, UINT patch, UINT build, UINT revision) {
  const std::uint64_t high = std::uint64_t(major) * 10000 + minor * 100 + patch;
  const std::uint64_t low = std::uint64_t(build) * 10000 + revision;
  return (high << 32) + low;
}

void SplitPackedVersion(std::uint64_t packed, UINT* major, UINT* minor, UINT* patch, UINT* build, UINT* revision) {
  const std::uint64_t high = packed >> 32, low = packed & 0xFFFFFFFFull;
  // Dividing by 100 << 32 drops the low half and the patch together: a high half of 20507 leaves
  // 205, from which come minor 5 and, by subtracting 20500, patch 7.
  const std::uint64_t hundreds = packed / (100ull << 32);
  if (major) *major = static_cast<UINT>(packed / (10000ull << 32));
  if (minor) *minor = static_cast<UINT>(hundreds % 100);
  if (patch) *patch = static_cast<UINT>(high - hundreds * 100);
  if (build) *build = static_cast<UINT>(low / 10000);
  if (revision) *revision = static_cast<UINT>(low % 10000);
}

bool ParsePackedVersion(const std::u16string& text, UINT* major, UINT* minor, UINT* patch, UINT* build,
                        UINT* revision, std::uint64_t* packed) {
  // ASCII digits only: ICU's \d also takes the digits of other scripts, whose code units are
  // not '0' plus their value and would give wrong numbers.
  static const boost::u32regex pattern =
      boost::make_u32regex(std::u16string(u"([0-9]+)[\\.,]([0-9]+)[\\.,]([0-9]+)[\\.,]([0-9]+)"));
  boost::match_results<std::u16string::const_iterator> match;
  // This is a search, not a full match, so text around the version is allowed. Without a match the
  // outputs stay untouched.
  if (!boost::u32regex_search(text.begin(), text.end(), match, pattern)) return false;
  auto group = [&](int i) { return std::u16string(match[i].first, match[i].second); };
  // Only the last two digits count: 2023 becomes 23, which keeps each field in the range that
  // PackVersion needs.
  const UINT a = NumberOf(group(1)) % 100, b = NumberOf(group(2)) % 100, c = NumberOf(group(3)) % 100;
  // The fourth number holds both build and revision: 6789 gives 6 and 789. The zeros in front
  // guarantee four digits, so 45 gives 0 and 45; of a longer number only the last four digits are
  // used.
  const std::u16string fourth = u"00000000" + group(4);
  const UINT d = static_cast<UINT>(fourth[fourth.size() - 4] - u'0');
  const UINT e = NumberOf(fourth.substr(fourth.size() - 3));
  if (major) *major = a;
  if (minor) *minor = b;
  if (patch) *patch = c;
  if (build) *build = d;
  if (revision) *revision = e;
  if (packed) *packed = PackVersion(a, b, c, d, e);
  return true;
}
