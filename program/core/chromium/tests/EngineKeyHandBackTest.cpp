// The keys of the engine's page window offered to the core before the page gets them.
#include <gtest/gtest.h>

#include <vector>

#include "EngineKeyHandBack.h"
#include "core_library/ThreadHooks.h"
#include "engine_protocol/EngineKeyHandBack.h"
#include "platform/testing/TestWindow.h"

namespace {

using engine_protocol::EngineKeyRecord;
using engine_protocol::kEngineKeyCopyDataTag;

LRESULT Offer(HWND host, UINT message, WPARAM key, std::uintptr_t tag = kEngineKeyCopyDataTag,
              DWORD size = sizeof(EngineKeyRecord)) {
  EngineKeyRecord record{message, 0, key, 1};
  COPYDATASTRUCT data{tag, size, &record};
  return HandEngineKeyToCore(host, reinterpret_cast<LPARAM>(&data));
}

TEST(EngineKeyHandBack, TheCoresMessageHooksSeeEachKeyAsTheHostsAndWhatTheyTakeIsNotThePages) {
  tw::testing::TestWindow host;
  std::vector<MSG> seen;
  ASSERT_EQ(S_OK, AddGetMessageHook(WM_KEYFIRST, WM_KEYLAST, u"Test.Chords", [&](MSG message, bool* swallow) {
    seen.push_back(message);
    *swallow = message.message == WM_KEYDOWN && message.wParam == 'K';
  }));
  EXPECT_EQ(1, Offer(host, WM_KEYDOWN, 'K'));
  EXPECT_EQ(0, Offer(host, WM_KEYDOWN, 'A'));
  EXPECT_EQ(0, Offer(host, WM_SYSKEYDOWN, VK_SPACE));
  EXPECT_EQ(0, Offer(host, WM_CHAR, 'a'));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].hwnd, host.hwnd());
  EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(seen[1].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(seen[2].message, static_cast<UINT>(WM_SYSKEYDOWN));
  // Neither what was taken nor what was left reaches the host, nor the UI loop's own look at
  // the messages of the core's windows.
  int filtered = 0;
  ThreadHooks::SetMessageFilter([&](MSG, bool*) { ++filtered; });
  EXPECT_EQ(0, Offer(host, WM_KEYDOWN, VK_HOME));
  ThreadHooks::SetMessageFilter({});
  EXPECT_EQ(filtered, 0);
  MSG left{};
  EXPECT_FALSE(PeekMessageW(&left, host, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_EQ(host.Count(WM_KEYDOWN) + host.Count(WM_CHAR) + host.Count(WM_SYSKEYDOWN), 0u);

  // Other copy data, a record of another size and a message that is no key are left alone.
  seen.clear();
  EXPECT_EQ(0, Offer(host, WM_KEYDOWN, 'K', kEngineKeyCopyDataTag + 1));
  EXPECT_EQ(0, Offer(host, WM_KEYDOWN, 'K', kEngineKeyCopyDataTag, sizeof(EngineKeyRecord) - 1));
  EXPECT_EQ(0, Offer(host, WM_MOUSEMOVE, 'K'));
  EXPECT_EQ(0, HandEngineKeyToCore(host, 0));
  EXPECT_TRUE(seen.empty());
  RemoveGetMessageHook(u"Test.Chords");
  ThreadHooks::RemoveAll();
}

}  // namespace
