// The host's start-up records against the built core, loaded in this process as the host loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostStartup.h"
#include "core_library/YzIValueObjects.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

// Looks for Core.yx beside the built program, resolves its GetFunction export and asks that for
// GetServiceCore, which hands out the core. A failure at any step gives an empty pointer, which
// the test asserts on. The module stays loaded, because the code behind the returned object lives
// in it.
ComPtr<YzIServiceCore> LoadBuiltCore() {
  const fs::path core = fs::path(TARNWICK_PROGRAM_PATH).parent_path() / "Core.yx";
  HMODULE module = LoadLibraryW(tw::Utf8ToUtf16(core.string()).c_str());
  if (!module) return {};
  auto getFunction = tw::ProcAddressAs<std::remove_pointer_t<GetFunctionFunction>>(module, "GetFunction");
  auto getServiceCore = getFunction ? reinterpret_cast<GetServiceCoreFunction>(getFunction("GetServiceCore")) : nullptr;
  ComPtr<YzIServiceCore> serviceCore;
  if (!getServiceCore || FAILED(getServiceCore(serviceCore.Put()))) return {};
  return serviceCore;
}

// Any failure, from a refused lookup to a null buffer, becomes "(none)", which equals none of the
// values the test expects, so an unset property cannot pass a comparison.
std::u16string Value(YzIPropertyService* properties, const char16_t* key) {
  ComPtr<YzIString> value;
  LPCWSTR text = nullptr;
  if (FAILED(properties->GetValue2(key, value.Put())) || !value || FAILED(value->GetBuffer(&text)) || !text) return u"(none)";
  return text;
}

std::vector<std::u16string> StoredParams(YzIServiceCore* core) {
  auto storage = GetService<YzIGlobalStorageService>(core, "GlobalStorageService");
  ComPtr<YzIDictionary> dictionary;
  UnknownPtr stored;
  if (!storage || FAILED(storage->GetStorage(dictionary.Put())) ||
      FAILED(dictionary->GetValue(u"client.startup.params", stored.Put())))
    return {u"(none)"};
  ComPtr<YzIStringArray> array = stored.As<YzIStringArray>();
  UINT count = 0;
  if (!array || FAILED(array->GetCount(&count))) return {u"(not a string array)"};
  std::vector<std::u16string> params;
  // An item that cannot be read is skipped, so the list comes out shorter and the comparison in
  // the test fails.
  for (UINT i = 0; i < count; ++i) {
    ComPtr<YzIString> item;
    LPCWSTR text = nullptr;
    if (SUCCEEDED(array->GetAt(i, item.Put())) && item && SUCCEEDED(item->GetBuffer(&text))) params.emplace_back(text);
  }
  return params;
}

TEST(HostCore, StartUpItemsAndTheRecordOfUnfinishedStartsReachTheCore) {
  tw::testing::ScopedTempDir folder;
  const std::u16string profile = tw::Utf8ToUtf16(folder.path() + "/profile");
  const std::string marker = folder.path() + "/profile/startup.failed-lasttime";
  ComPtr<YzIServiceCore> core = LoadBuiltCore();
  ASSERT_TRUE(core);
  ASSERT_TRUE(SUCCEEDED(core->InitServices()));
  auto properties = GetService<YzIPropertyService>(core.Get(), "PropertyService");
  ASSERT_TRUE(properties);

  StoreStartupParams(core.Get(), {u"https://example.org/", u"/home/u/page.html"});
  EXPECT_EQ(StoredParams(core.Get()), (std::vector<std::u16string>{u"https://example.org/", u"/home/u/page.html"}));

  // A first start, then two that did not finish, one after the other, then one with a marker
  // that holds no count; a finished start leaves no marker.
  const struct {
    // The first two columns are the properties after the call, the third is what the marker file
    // then holds. With no marker the call gives false and 0 and writes "0"; finding "0" it gives
    // true and 1 and writes "1"; finding "1" it gives true and 2.
    const char16_t* failed;
    const char16_t* count;
    const char* left;
  } starts[] = {{u"false", u"0", "0"}, {u"true", u"1", "1"}, {u"true", u"2", "2"}};
  for (const auto& start : starts) {
    // The marker is not cleared between rounds, so each later call meets the one left by the round
    // before, just as after a start that did not finish.
    MarkStartUnderWay(core.Get(), profile);
    EXPECT_EQ(Value(properties.Get(), u"startup.failed-lasttime"), start.failed);
    EXPECT_EQ(Value(properties.Get(), u"startup.failed-lasttime-count"), start.count);
    std::ifstream in(marker);
    std::string held;
    in >> held;
    EXPECT_EQ(held, start.left);
  }
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next call reads it. An unreadable count still means an unfinished start, and counting begins
  // again at 1 instead of going on to 3.
  std::ofstream(marker, std::ios::trunc) << "garbled";
  MarkStartUnderWay(core.Get(), profile);
  EXPECT_EQ(Value(properties.Get(), u"startup.failed-lasttime"), u"true");
  EXPECT_EQ(Value(properties.Get(), u"startup.failed-lasttime-count"), u"1");
  ClearFailedStartMarker(profile);
  EXPECT_FALSE(fs::exists(marker));
  MarkStartUnderWay(core.Get(), profile);
  EXPECT_EQ(Value(properties.Get(), u"startup.failed-lasttime"), u"false");
  EXPECT_EQ(Value(properties.Get(), u"startup.failed-lasttime-count"), u"0");
  // The marker was removed just above and made anew by the last call, so these are the permissions
  // of a fresh file: read and write for the owner, nothing for group or others.
  EXPECT_EQ(fs::status(marker).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  core->TerminateServices();
}

}  // namespace
