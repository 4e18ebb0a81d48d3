// The system's MIME database in the machine's classes (the extension of a content type and the
// content type of an extension, as /etc/mime.types gives them), hidden by keys the user writes,
// and urlmon's file-name mode over it.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/unknown.h"
#include "platform/net.h"
#include "platform/registry.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// The text value, or "(none)" when the key or the value is missing.
std::u16string ClassesText(const std::u16string& subKey, const char16_t* valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"(none)";
  WCHAR value[256] = {};
  DWORD type = 0, bytes = sizeof value - sizeof(WCHAR);
  const LSTATUS status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(value), &bytes);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ ? std::u16string(value) : u"(none)";
}

std::u16string ExtensionOf(const std::u16string& type) {
  return ClassesText(u"MIME\\DataBase\\Content Type\\" + type, u"Extension");
}

std::u16string TypeOfName(const char16_t* url) {
  LPWSTR type = nullptr;
  const HRESULT hr = FindMimeFromData(nullptr, url, nullptr, 0, nullptr, 0, &type, 0);
  if (FAILED(hr)) return hr == E_FAIL ? u"(none)" : u"(error)";
  std::u16string text = type;
  CoTaskMemFree(type);
  return text;
}

TEST(MimeDatabase, ContentTypesAndExtensionsComeFromTheSystemsList) {
  tw::testing::ScopedPlatformRoot root;
  struct Row {
    const char16_t* type;
    const char16_t* extension;
  };
  // The first extension a type lists is its own; the sniffer's older names have theirs.
  const Row rows[] = {{u"image/jpeg", u".jpeg"},    {u"image/png", u".png"},  {u"application/pdf", u".pdf"},
                      {u"image/pjpeg", u".jpg"},    {u"image/x-png", u".png"}, {u"text/html", u".html"},
                      {u"IMAGE/GIF", u".gif"},      {u"no/such-type", u"(none)"}};
  for (const Row& row : rows) EXPECT_EQ(ExtensionOf(row.type), row.extension) << tw::Utf16ToUtf8(row.type);
  EXPECT_EQ(ClassesText(u".jpg", u"Content Type"), u"image/jpeg");
  EXPECT_EQ(ClassesText(u".PDF", u"Content Type"), u"application/pdf");
  EXPECT_EQ(ClassesText(u".no-such-extension", u"Content Type"), u"(none)");
}

TEST(MimeDatabase, AKeyTheUserWritesHidesTheDatabaseAndTheDatabaseTakesNoWrites) {
  tw::testing::ScopedPlatformRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\MIME\\DataBase\\Content Type\\image/png", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string own = u".portable";
  ASSERT_EQ(RegSetValueExW(key, u"Extension", 0, REG_SZ, reinterpret_cast<const BYTE*>(own.c_str()),
                           DWORD((own.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ExtensionOf(u"image/png"), u".portable");
  // A key the database alone holds opens for reading only: a writer finds no key (and makes its
  // own, as a class registration does), so nothing it writes changes what the database answers.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".gif", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".gif", 0, KEY_ALL_ACCESS, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".gif", 0, KEY_READ | KEY_WRITE, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ClassesText(u".gif", u"Content Type"), u"image/gif");
}

TEST(MimeDatabase, TheFileNameModeProposesTheTypeRegisteredForTheExtension) {
  tw::testing::ScopedPlatformRoot root;
  struct Row {
    const char16_t* url;
    const char16_t* type;
  };
  const Row rows[] = {
      {u"http://host/dir/Report.PDF?download=1#page", u"application/pdf"},
      {u"photo of \"day\".jpg", u"image/jpeg"},
      {u"C:\\pictures\\shot.png", u"image/png"},
      {u"http://host/dir.d/name", u"(none)"},
      {u"http://host/file.unknownextension", u"(none)"},
      {u"trailing.", u"(none)"},
  };
  for (const Row& row : rows) EXPECT_EQ(TypeOfName(row.url), row.type) << tw::Utf16ToUtf8(row.url);
  LPWSTR type = nullptr;
  EXPECT_EQ(FindMimeFromData(nullptr, nullptr, nullptr, 0, nullptr, 0, &type, 0), E_INVALIDARG);
  // Bytes win over the name.
  char gif[] = "GIF89a\x01\x00";
  ASSERT_EQ(FindMimeFromData(nullptr, u"picture.png", gif, 8, nullptr, 0, &type, 0), S_OK);
  EXPECT_EQ(std::u16string(type), u"image/gif");
  CoTaskMemFree(type);
}

}  // namespace
