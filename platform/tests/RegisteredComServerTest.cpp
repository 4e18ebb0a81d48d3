// Classes that the registry names an in-process server for: created through the module's
// DllGetClassObject, and the failures of a missing class, module or export.
#include <gtest/gtest.h>

#include "platform/com.h"
#include "platform/registry.h"
#include "platform/testing/ChildProcess.h"
#include "platform/utf16.h"

namespace {

// The test module serves the first class and not the second; the two differ in the last digit
// alone.
constexpr CLSID kServedClass = tw::GuidFromText("6E0C5A10-0000-4000-8000-00000000C0DE");
constexpr CLSID kOtherClass = tw::GuidFromText("6E0C5A10-0000-4000-8000-00000000C0DF");

// Points the class at a module, replacing any module registered for it before. A failed ASSERT
// leaves this helper but not the calling test.
void RegisterServer(REFCLSID clsid, const std::u16string& module) {
  // The text of a GUID takes 38 characters with its braces, plus the terminator, so 40 units are
  // enough.
  WCHAR guid[40] = {};
  ASSERT_GT(StringFromGUID2(clsid, guid, 40), 0);
  const std::u16string key = u"Software\\Classes\\CLSID\\" + std::u16string(guid) + u"\\InprocServer32";
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr), ERROR_SUCCESS);
  // The null name writes the key's default value, where the module's path is looked up. The size
  // is in bytes and counts the terminator, hence one more unit, times two.
  RegSetValueExW(made, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()), DWORD((module.size() + 1) * 2));
  RegCloseKey(made);
}

std::u16string TestModule(const char* name) { return tw::Utf8ToUtf16(tw::testing::TestProgramFolder() + "/" + name); }

TEST(RegisteredComServerTest, ARegisteredModuleMakesTheClassAndEachFailureIsTold) {
  // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialised on this thread;
  // that too must be balanced by CoUninitialize.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IUnknown* object = nullptr;
  // Nothing names a server for the class yet, so this failure shows that the later success comes
  // from the registration.
  EXPECT_EQ(CoCreateInstance(kServedClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);

  RegisterServer(kServedClass, TestModule("TwComServerModule.yx"));
  ASSERT_EQ(CoCreateInstance(kServedClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  ASSERT_NE(object, nullptr);
  // The variable still holds the old address after this. The null check at the end therefore shows
  // that the failing calls cleared it.
  object->Release();
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(kServedClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  factory->Release();
  // Only in-process servers are looked up there.
  EXPECT_EQ(CoCreateInstance(kServedClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);

  // The module serves only its own class; a module without the export, or none at all.
  RegisterServer(kOtherClass, TestModule("TwComServerModule.yx"));
  // The module loads and is asked, and its own refusal reaches the caller unchanged.
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CLASS_E_CLASSNOTAVAILABLE);
  RegisterServer(kOtherClass, TestModule("TwTestModuleQuiet.yx"));
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            HRESULT(0x800401F9L));
  // The path leads to no file, and the code expected differs from the one for a module that lacks
  // the export.
  RegisterServer(kOtherClass, TestModule("NoSuchModule.yx"));
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            HRESULT(0x800401F8L));
  EXPECT_EQ(object, nullptr);
  CoUninitialize();
}

}  // namespace
