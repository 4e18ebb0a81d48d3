/*
 * Checks that an application id stored in a shell link survives being written to a file and read
 * back, once through the COM shell link class and once through a property store opened by file
 * name. In the first test one object is filled, committed, saved and released, and then a second
 * object loads the same file. The second test opens a link's store for reading, then for writing,
 * and reads the committed result back. Query and AppId serve both routes, and TextValue wraps the
 * texts that are set.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/com.h"
#include "platform/shell.h"
#include "platform/shell/shelllink.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// QueryInterface hands out a reference the caller owns, so Adopt takes it over without adding
// another. A refusal gives an empty ComRef, which callers can test.
template <class T>
tw::ComRef<T> Query(IUnknown* object) {
  T* out = nullptr;
  if (FAILED(object->QueryInterface(tw::InterfaceIdOf<T>(), reinterpret_cast<void**>(&out)))) return {};
  return tw::ComRef<T>::Adopt(out);
}

// Failures come back as marker texts, so a failing comparison shows whether the read failed or the
// property was not a text.
std::u16string AppId(IPropertyStore* store) {
  PROPVARIANT value;
  PropVariantInit(&value);
  if (FAILED(store->GetValue(PKEY_AppUserModel_ID, &value))) return u"(failed)";
  // The text is copied here because PropVariantClear frees the buffer behind pwszVal.
  std::u16string text = value.vt == VT_LPWSTR ? value.pwszVal : u"(empty)";
  PropVariantClear(&value);
  return text;
}

// The result points at the caller's array and owns nothing. It must not be passed to
// PropVariantClear, which would free memory that was never allocated.
PROPVARIANT TextValue(LPWSTR text) {
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  value.pwszVal = text;
  return value;
}

// Declare this before any ComRef in the test: locals die in reverse order, so the objects are
// released before CoUninitialize runs.
struct ComApartment {
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
};

TEST(ShellLink, ALinkSavedWithItsApplicationIdLoadsBackThroughTheShellLinkClass) {
  ComApartment com;
  tw::testing::ScopedTempDir folder;
  const std::u16string path = tw::Utf8ToUtf16(folder.path() + "/[Tarnwick 6] SpeedLauncher.lnk");
  {
    // The inner scope releases this first object before the load below, so what is checked later
    // can come only from the file.
    IShellLinkW* raw = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&raw)),
              S_OK);
    auto link = tw::ComRef<IShellLinkW>::Adopt(raw);
    ASSERT_EQ(link->SetPath(u"/opt/tarnwick/TarnwickSpeedLaunch.exe"), S_OK);
    ASSERT_EQ(link->SetArguments(u"/hidden"), S_OK);
    auto store = Query<IPropertyStore>(link.Get());
    ASSERT_TRUE(store);
    WCHAR id[] = u"Ombrix.Tarnwick5.Default";
    ASSERT_EQ(store->SetValue(PKEY_AppUserModel_ID, TextValue(id)), S_OK);
    ASSERT_EQ(store->Commit(), S_OK);  // in memory until saved
    auto file = Query<IPersistFile>(link.Get());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->IsDirty(), S_OK);
    ASSERT_EQ(file->Save(path.c_str(), TRUE), S_OK);
    // S_FALSE is a success code too, so the exact value is compared; SUCCEEDED could not tell
    // saved from unsaved.
    EXPECT_EQ(file->IsDirty(), S_FALSE);
    EXPECT_TRUE(Query<IPersist>(link.Get()));
  }
  IPersistFile* raw = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile,
                             reinterpret_cast<void**>(&raw)),
            S_OK);
  auto file = tw::ComRef<IPersistFile>::Adopt(raw);
  ASSERT_EQ(file->Load(path.c_str(), STGM_READ), S_OK);
  auto link = Query<IShellLinkW>(file.Get());
  ASSERT_EQ(link->Resolve(nullptr, 0), S_OK);
  WCHAR target[MAX_PATH] = {};
  ASSERT_EQ(link->GetPath(target, MAX_PATH, nullptr, 0), S_OK);
  EXPECT_EQ(std::u16string(target), u"/opt/tarnwick/TarnwickSpeedLaunch.exe");
  // Eight units hold seven characters and the terminator, so the path is cut to "/opt/ta" and the
  // call still answers S_OK.
  WCHAR cut[8] = {};
  EXPECT_EQ(link->GetPath(cut, 8, nullptr, 0), S_OK);
  EXPECT_EQ(std::u16string(cut), u"/opt/ta");
  EXPECT_EQ(AppId(Query<IPropertyStore>(link.Get()).Get()), u"Ombrix.Tarnwick5.Default");

  EXPECT_TRUE(FAILED(file->Load((path + u".missing").c_str(), STGM_READ)));
}

TEST(ShellLink, TheStoreOpenedByFileNameWritesOnlyWhenOpenedForWriting) {
  tw::testing::ScopedTempDir folder;
  const std::u16string path = tw::Utf8ToUtf16(folder.path() + "/pinned.lnk");
  tw::ShellLinkData data;
  data.target = u"/opt/tarnwick/tarnwick";
  ASSERT_EQ(tw::WriteShellLink(path.c_str(), data), S_OK);

  PROPERTYKEY key{};
  ASSERT_EQ(tw::PropertyKeyFromName(u"System.AppUserModel.ID", &key), S_OK);
  EXPECT_TRUE(key == PKEY_AppUserModel_ID);
  PROPERTYKEY title{};
  ASSERT_EQ(tw::PropertyKeyFromName(u"System.Title", &title), S_OK);
  EXPECT_TRUE(title == PKEY_Title);
  PROPERTYKEY unknown{};
  EXPECT_EQ(tw::PropertyKeyFromName(u"System.Comment", &unknown), TYPE_E_ELEMENTNOTFOUND);

  WCHAR id[] = u"Ombrix.Tarnwick5.Default";
  IPropertyStore* raw = nullptr;
  ASSERT_EQ(tw::LinkFilePropertyStore(path.c_str(), GPS_DEFAULT, IID_IPropertyStore, reinterpret_cast<void**>(&raw)), S_OK);
  auto readOnly = tw::ComRef<IPropertyStore>::Adopt(raw);
  // The link was written without an id, and reading it succeeds with a value that is not a text.
  EXPECT_EQ(AppId(readOnly.Get()), u"(empty)");
  // A read-only store refuses at SetValue already, not first at Commit.
  EXPECT_EQ(readOnly->SetValue(key, TextValue(id)), STG_E_ACCESSDENIED);

  // The raw pointer can be reused because the earlier reference now belongs to readOnly.
  ASSERT_EQ(tw::LinkFilePropertyStore(path.c_str(), GPS_READWRITE, IID_IPropertyStore, reinterpret_cast<void**>(&raw)), S_OK);
  auto writable = tw::ComRef<IPropertyStore>::Adopt(raw);
  ASSERT_EQ(writable->SetValue(key, TextValue(id)), S_OK);
  WCHAR name[] = u"Tarnwick";
  ASSERT_EQ(writable->SetValue(title, TextValue(name)), S_OK);
  DWORD count = 0;
  ASSERT_EQ(writable->GetCount(&count), S_OK);
  // The id and the title count; the target is no property of this store.
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(writable->Commit(), S_OK);
  // The writable store is still open here, so Commit itself must have brought the values into the
  // file.
  tw::ShellLinkData read;
  ASSERT_EQ(tw::ReadShellLink(path.c_str(), read), S_OK);
  EXPECT_EQ(read.appUserModelId, u"Ombrix.Tarnwick5.Default");
  EXPECT_EQ(read.title, u"Tarnwick");
  EXPECT_EQ(read.target, u"/opt/tarnwick/tarnwick");

  // A file that is not a link has no link store.
  const std::u16string other = tw::Utf8ToUtf16(folder.path() + "/page.url");
  ASSERT_EQ(tw::WriteInternetShortcut(other.c_str(), u"https://example.org/"), S_OK);
  EXPECT_EQ(tw::LinkFilePropertyStore(other.c_str(), GPS_DEFAULT, IID_IPropertyStore, reinterpret_cast<void**>(&raw)),
            E_NOINTERFACE);
}

}  // namespace
