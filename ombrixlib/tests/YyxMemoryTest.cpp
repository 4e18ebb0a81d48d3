/*
 * Tests the library's memory functions and the calls that reach the host through its client. Small
 * requests are served from a pool of ten blocks and the rest from the heap, and bytes in front of
 * the data tell which it was. Pool, client and assertion record are shared by the process, so the
 * tests hand back their blocks and terminate what they start. The failing assertions run in child
 * processes, because they end the process they happen in.
 */
#include "ombrixlib/YyxMemory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <set>
#include <vector>

#include "FakeClient.h"
#include "ombrixlib/YIClient.h"
#include "ombrixlib/YyxInit.h"

namespace {

using ombrixlib_test::FakeClient;
using ombrixlib_test::FakeUnknown;

// Reads the block header in front of the data: 0 here is a pool block and 1 a heap block. Both
// helpers depend on that layout and must follow if it changes.
BYTE KindOf(void* data) { return static_cast<BYTE*>(data)[-4]; }
BYTE IndexOf(void* data) { return static_cast<BYTE*>(data)[-2]; }

TEST(SmallBlockPoolTest, TenBlocksThenHeapAndTheLastFreedBlockFirst) {
  std::vector<void*> blocks;
  // One request more than the pool has blocks. This works out only if no pool block is in use when
  // the test starts.
  for (int i = 0; i < 11; ++i) blocks.push_back(YyxLightAlloc(100));
  std::set<int> indexes;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(KindOf(blocks[i]), 0) << i;
    indexes.insert(IndexOf(blocks[i]));
  }
  EXPECT_EQ(indexes.size(), 10u);
  EXPECT_EQ(KindOf(blocks[10]), 1);
  std::memset(blocks[10], 0xAB, 100);
  YyxLightFree(blocks[10]);
  YyxLightFree(blocks[3]);
  // The block freed last is handed out first. The size makes no difference, as 50 bytes get the
  // block that served 100.
  void* again = YyxLightAlloc(50);
  EXPECT_EQ(again, blocks[3]);
  // With no block named next, the first free one in index order is taken.
  void* high = blocks[0];
  void* low = blocks[1];
  // After the swap high has the larger index, so getting it back first cannot be the result of a
  // search in index order.
  if (IndexOf(high) < IndexOf(low)) std::swap(high, low);
  YyxLightFree(low);
  YyxLightFree(high);
  EXPECT_EQ(YyxLightAlloc(10), high);
  EXPECT_EQ(YyxLightAlloc(10), low);
  // All ten pool blocks are in use again here, with 0, 1 and 3 handed out a second time, so each
  // is freed once. The heap block is already gone.
  for (int i = 0; i < 10; ++i) YyxLightFree(blocks[i]);
}

TEST(SmallBlockPoolTest, LargeRequestsComeFromTheHeap) {
  void* below = YyxLightAlloc(10239);
  // The limit is exclusive: 10239 bytes still fit a pool block, 10240 do not.
  void* exact = YyxLightAlloc(10240);
  EXPECT_EQ(KindOf(below), 0);
  EXPECT_EQ(KindOf(exact), 1);
  std::memset(exact, 1, 10240);
  YyxLightFree(exact);
  YyxLightFree(below);
}

TEST(YyxMemoryTest, BoundaryMemoryAndTexts) {
  WCHAR* copy = YyxThreadSafeFunction::DupString(u"text");
  EXPECT_EQ(std::u16string(copy), u"text");
  YyxFree(copy);
  YyxFree(nullptr);
  // The count is in characters and includes the terminator, which goes into the last of the three.
  WCHAR* buffer = YLIB_YyxAllocString(3);
  buffer[0] = u'a';
  buffer[2] = 0;
  YLIB_YyxFreeString(buffer);
  EXPECT_EQ(YyxGetLibVersion(), 101);
}

class Executor : public FakeUnknown<YIClient6, IID_YIMainThreadExecutor> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // Only notes the call, so a test can tell handing over from running and decide when it runs.
  void STDMETHODCALLTYPE ExecInMainThread(YyxClientCallback callback, void* argument) override {
    posted.push_back({callback, argument});
  }
  std::vector<std::pair<YyxClientCallback, void*>> posted;
};

TEST(ExecInMainThreadTest, WithoutHostNothingRuns) {
  int runs = 0;
  // There is no YyxInit in this test, so there is no client to ask and the call is dropped.
  YyxThreadSafeFunction::ExecInMainThread([](void* count) { ++*static_cast<int*>(count); }, &runs);
  EXPECT_EQ(runs, 0);
}

TEST(ExecInMainThreadTest, HandsTheCallToTheHostsExecutor) {
  FakeClient client;
  auto* executor = new Executor;
  client.SetModule(IID_YIMainThreadExecutor, static_cast<YIClient6*>(executor));
  ASSERT_TRUE(YyxInit(&client, nullptr));
  int runs = 0;
  YyxThreadSafeFunction::ExecInMainThread([](void* count) { ++*static_cast<int*>(count); }, &runs);
  EXPECT_EQ(runs, 0);  // queued, not run
  ASSERT_EQ(executor->posted.size(), 1u);
  // Plays the host's main thread: the callback has to arrive together with its own argument.
  executor->posted[0].first(executor->posted[0].second);
  EXPECT_EQ(runs, 1);
  // The two references left are the test's own, released at the end, and the client's.
  EXPECT_EQ(executor->refs(), 2u);  // the library released what it was given
  YyxTerminate();
  executor->Release();
}

class SkinColors : public FakeUnknown<YISkinColors, IID_YISkinManagerModule> {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  bool STDMETHODCALLTYPE InitializePlugin() override { return true; }
  bool STDMETHODCALLTYPE FinalizePlugin() override { return true; }
  void STDMETHODCALLTYPE GetPluginGuid(WCHAR** guid) override { *guid = nullptr; }
  int STDMETHODCALLTYPE GetPluginVersion() override { return 100; }
  int STDMETHODCALLTYPE GetColorSource(int) override { return 1; }
  // Adds the id to a fixed base, so 13 gives 0x1000D: the result shows that the id came through
  // and differs from the 0 given without a module.
  COLORREF STDMETHODCALLTYPE GetColor(int id) override { return COLORREF(0x10000 + id); }
  void STDMETHODCALLTYPE RefreshSystemColors() override {}
  void STDMETHODCALLTYPE RefreshThemeColors() override {}
  void STDMETHODCALLTYPE ResolveColors() override {}
  void STDMETHODCALLTYPE SetThemeWindow(HWND) override {}
  HWND STDMETHODCALLTYPE GetThemeWindow() override { return nullptr; }
  bool STDMETHODCALLTYPE IsThemeActive() override { return false; }
};

TEST(YyxGetColorTest, AsksTheSkinModulesColourInterface) {
  EXPECT_EQ(YyxGetColor(13), 0u);  // no host
  FakeClient client;
  YyxInit(&client, nullptr);
  EXPECT_EQ(YyxGetColor(13), 0u);  // no skin module
  auto* colors = new SkinColors;
  client.SetModule(IID_YISkinManagerModule, static_cast<YISkinColors*>(colors));
  // The module was set after YyxInit and is found all the same, so it is looked up when a colour
  // is asked for.
  EXPECT_EQ(YyxGetColor(13), 0x1000Du);
  EXPECT_EQ(colors->refs(), 2u);
  YyxTerminate();
  colors->Release();
}

TEST(YReleaseAssertTest, HoldingConditionDoesNothing) {
  YReleaseAssert::ReleaseAssert(1, "/x/module.so", "Here", 10);
  // The record stays empty here because the failing cases below fill it only in their child
  // processes.
  EXPECT_EQ(YReleaseAssert::GetReleaseAssertData()->function, nullptr);
}

TEST(YReleaseAssertDeathTest, FailedConditionRecordsAndEndsTheProcess) {
  // Longer than the record keeps: the path is cut to 259 characters.
  std::string longPath(400, 'p');
  EXPECT_EXIT(
      {
        YReleaseAssert::ReleaseAssert(0, longPath.c_str(), "YStatusBarEx::DrawPane", 42);
      },
      ::testing::KilledBySignal(SIGTRAP), "");
  // The record as the failing process filled it, checked in a child that survives the trap.
  EXPECT_EXIT(
      {
        std::signal(SIGTRAP, [](int) {
          const YReleaseAssertData* data = YReleaseAssert::GetReleaseAssertData();
          bool ok = std::string(data->function) == "YStatusBarEx::DrawPane" && data->line == 42 &&
                    std::strlen(data->modulePath) == 259;
          std::_Exit(ok ? 3 : 4);
        });
        YReleaseAssert::ReleaseAssert(0, longPath.c_str(), "YStatusBarEx::DrawPane", 42);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
