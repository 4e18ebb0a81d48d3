/*
 * Loads small test modules through the Windows-style module calls and checks handles, load counts,
 * paths and error codes. Most steps build on the one before: a load yields a handle, the handle
 * yields exports, and the calls through them must agree with what the platform reports from
 * outside. Load counts are state of the whole process, so a test that loads TwTestModule.yx frees
 * it again, and later checks that it is gone depend on that. ScopedLibrary, OptionalLibrary and
 * OptionalFunction are tried last, on top of the same calls.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// A null module means the running program. A failed call returns 0 characters, so the result is
// then an empty string.
std::u16string ModulePath(HMODULE module) {
  WCHAR buffer[1024];
  const DWORD n = GetModuleFileNameW(module, buffer, 1024);
  return std::u16string(buffer, n);
}

// Cuts at the last '/', so "/x/y.yx" gives "/x". A path without a '/' comes back whole, since
// rfind then returns npos.
std::u16string FolderOf(const std::u16string& path) { return path.substr(0, path.rfind(u'/')); }

TEST(Modules, BareNameLoadsFromTheProgramFolderAndCountsEachLoad) {
  HMODULE first = LoadLibraryW(u"TwTestModule.yx");
  ASSERT_NE(first, nullptr) << GetLastError();
  // The second load returns the same handle but adds to the count, so two FreeLibrary calls are
  // due below.
  HMODULE second = LoadLibraryW(u"twtestmodule.YX");  // names match without regard to case
  EXPECT_EQ(second, first);
  EXPECT_EQ(FolderOf(ModulePath(first)), FolderOf(ModulePath(nullptr)));
  EXPECT_EQ(GetModuleHandleW(u"TwTestModule.yx"), first);

  auto handleAtLoad = reinterpret_cast<HMODULE (*)()>(GetProcAddress(first, "TwTestModuleHandleAtLoad"));
  ASSERT_NE(handleAtLoad, nullptr);
  EXPECT_EQ(handleAtLoad(), first);  // its static constructors could already ask for it

  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(first, "TwTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(first, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // What the module's dependencies export is not the module's own.
  EXPECT_EQ(GetProcAddress(first, "GetLastError"), nullptr);

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleW(u"TwTestModule.yx"), first);  // one load is still counted
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(GetModuleHandleW(u"TwTestModule.yx"), nullptr);
  // Both loads are given back by now, so the old handle value is refused instead of being counted
  // below zero.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HMODULE byPath = LoadLibraryA(tw::Utf16ToUtf8(FolderOf(ModulePath(nullptr)) + u"/TwTestModuleQuiet.yx").c_str());
  ASSERT_NE(byPath, nullptr);
  // The bare name resolves to the module already loaded by its full path, so this is a second load
  // of one module and needs its own FreeLibrary.
  EXPECT_EQ(LoadLibraryExW(u"TwTestModuleQuiet.yx", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), byPath);
  EXPECT_TRUE(FreeLibrary(byPath));
  EXPECT_TRUE(FreeLibrary(byPath));
}

TEST(Modules, LoadFailuresCarryTheWindowsCodes) {
  tw::testing::ScopedTempDir dir;
  EXPECT_EQ(LoadLibraryW(u"NoSuchModule.yx"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // A full path to an absent file reports the same code as a bare name that the search does not
  // find.
  EXPECT_EQ(LoadLibraryW(tw::Utf8ToUtf16(dir.path() + "/missing.yx").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  const std::string text = dir.path() + "/text.yx";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // load reads it. The file exists, which is why the code differs from that for a missing one.
  std::ofstream(text) << "this is not a module, only some text of adequate length";
  EXPECT_EQ(LoadLibraryW(tw::Utf8ToUtf16(text).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));

  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1234), "x"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetModuleHandleW(u"NoSuchModule.yx"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Modules, EachModuleKnowsItsOwnHandleAndPath) {
  char exe[1024] = {};
  // readlink writes no terminator. The zeroed array and the one byte held back keep exe a proper C
  // string.
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_EQ(ModulePath(nullptr), tw::Utf8ToUtf16(exe));
  EXPECT_EQ(tw::ThisModule(), GetModuleHandleW(nullptr));

  HMODULE module = LoadLibraryW(u"TwTestModule.yx");
  ASSERT_NE(module, nullptr);
  auto ownPath = reinterpret_cast<DWORD (*)(WCHAR*, DWORD)>(GetProcAddress(module, "TwTestModuleOwnPath"));
  ASSERT_NE(ownPath, nullptr);
  WCHAR buffer[1024];
  // The module asks for its own path from inside; the answer must equal what the handle gives from
  // outside.
  const DWORD n = ownPath(buffer, 1024);
  EXPECT_EQ(std::u16string(buffer, n), ModulePath(module));
  EXPECT_EQ(tw::ModuleHandleOf(reinterpret_cast<const void*>(ownPath)), module);

  // The platform library was loaded by the dynamic linker, not by LoadLibrary: it is found all the same.
  HMODULE platform = tw::ModuleHandleOf(reinterpret_cast<const void*>(&GetLastError));
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"libtarnwick_platform.so"), platform);
  EXPECT_TRUE(tw::IsOwnModulePath(tw::Utf16ToUtf8(ModulePath(platform))));
  EXPECT_EQ(tw::ModuleHandleOf(nullptr), nullptr);

  // A short buffer gets a cut copy with a terminator, and the size back.
  WCHAR small[5];
  EXPECT_EQ(GetModuleFileNameW(module, small, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Five units hold four characters and the terminator, yet the call returned 5, the buffer size,
  // not the length copied.
  EXPECT_EQ(std::u16string(small), ModulePath(module).substr(0, 4));
  char narrow[1024];
  EXPECT_EQ(GetModuleFileNameA(nullptr, narrow, sizeof narrow), std::string(exe).size());
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), buffer, 1024), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Gives back this test's load; otherwise the module would still be found after the ScopedLibrary
  // test's block ends.
  FreeLibrary(module);
}

TEST(Modules, ScopedLibraryHoldsItsModuleForOneUse) {
  {
    // The inner block ends the holder's life before the handle lookup that follows it.
    const tw::ScopedLibrary library(u"TwTestModule.yx");
    ASSERT_TRUE(library);
    auto* answer = library.Function<int()>("TwTestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.Function<int()>("NoSuchExport"), nullptr);
  }
  EXPECT_EQ(GetModuleHandleW(u"TwTestModule.yx"), nullptr);  // freed with the holder

  const tw::ScopedLibrary missing(u"NoSuchModule.yx");
  EXPECT_FALSE(missing);
  // A holder without a module can still be asked for a function and answers null.
  EXPECT_EQ(missing.Function<int()>("TwTestModuleAnswer"), nullptr);
}

// Has the slot's signature so that its address can be bound; the test compares the address and
// does not call it.
int Fallback(int value) { return -value; }

TEST(Modules, OptionalFunctionWithoutItsLibraryBindsTheFallbackOnce) {
  // A library that is there must load as well: the function would be taken from the first.
  tw::OptionalLibrary missing{u"NoSuchModule.yx"};
  tw::OptionalFunction<int(int)> slot;
  EXPECT_EQ(slot.Get({&missing}, "Anything", &Fallback), &Fallback);
  // With null as the fallback, this result can come only from the binding made by the first Get.
  EXPECT_EQ(slot.Get({&missing}, "Anything", nullptr), &Fallback);  // kept for the process

  using Absent = tw::AbsentFunction<int(int)>;
  // A new slot is needed, because the first one already holds Fallback.
  tw::OptionalFunction<int(int)> other;
  SetLastError(0);
  EXPECT_EQ(other.Get({&missing}, "Anything", &Absent::Answer<7>)(1), 7);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
  SetLastError(0);
  tw::AbsentFunction<void(int)>::Nothing(1);
  EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError);
}

}  // namespace
