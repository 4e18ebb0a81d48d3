/*
 * Follows the library's global state from YyxInit, which makes five managers and records the
 * client and memory manager, to YyxTerminate, which clears them all. That state belongs to the
 * process, so a test that initialises also terminates, or the next check for leftover managers
 * would fail. The last test needs none of this and works on a manager object of its own.
 */
#include "ombrixlib/YyxInit.h"

#include <gtest/gtest.h>

#include "FakeClient.h"
#include "ombrixlib/YFrameSkinManager.h"
#include "ombrixlib/YGuiManager.h"
#include "ombrixlib/YSetting.h"
#include "ombrixlib/YStdMemoryManager.h"
#include "ombrixlib/YStringIdManager.h"
#include "ombrixlib/YThemeManager.h"
#include "ombrixlib/YyxMemory.h"

namespace {

using ombrixlib_test::FakeClient;

// False proves that all five are gone; true proves only that one exists, which is why the first
// test checks each pointer after YyxInit.
bool AnyManager() {
  return YyxGetStringIdManager() || YyxGetGuiManager() || YyxGetThemeManager() || YyxGetSettingManager() ||
         YyxGetFrameSkinManager();
}

TEST(YyxInitTest, ManagersLiveFromInitToTerminate) {
  EXPECT_FALSE(AnyManager());
  FakeClient client;
  YStdMemoryManager memory;
  ASSERT_TRUE(YyxInit(&client, &memory));
  EXPECT_EQ(YyxGetClient(), &client);
  EXPECT_EQ(YyxGetMemory(), &memory);
  ASSERT_NE(YyxGetStringIdManager(), nullptr);
  ASSERT_NE(YyxGetGuiManager(), nullptr);
  ASSERT_NE(YyxGetThemeManager(), nullptr);
  ASSERT_NE(YyxGetSettingManager(), nullptr);
  ASSERT_NE(YyxGetFrameSkinManager(), nullptr);
  EXPECT_EQ(YyxGetStringIdManager()->StringToId(u"stretch"), 1);
  EXPECT_FALSE(YyxGetThemeManager()->IsLoaded());  // no visual styles here
  EXPECT_TRUE(YyxTerminate());
  EXPECT_FALSE(AnyManager());
  EXPECT_EQ(YyxGetClient(), nullptr);
  // Both host objects are locals of this test, so a pointer kept after terminating would dangle.
  EXPECT_EQ(YyxGetMemory(), nullptr);
}

TEST(YyxInitTest, TerminateWithoutInitOnlyForgetsTheHost) {
  EXPECT_TRUE(YyxTerminate());
  EXPECT_FALSE(AnyManager());
  EXPECT_EQ(YyxGetClient(), nullptr);
}

TEST(YyxInitTest, LibraryMakesNoColourOrDrawingManagers) {
  FakeClient client;
  YyxInit(&client, nullptr);
  // These getters give null even between init and terminate, so a caller has to check what it
  // gets.
  EXPECT_EQ(YyxGetColorManager(), nullptr);
  EXPECT_EQ(YyxGetColorManager2(), nullptr);
  EXPECT_EQ(YyxGetColorManager3(), nullptr);
  EXPECT_EQ(YyxGetD2DManager(), nullptr);
  EXPECT_EQ(YyxGetDWManager(), nullptr);
  EXPECT_EQ(YyxGetPropertyStoreManager(), nullptr);
  EXPECT_EQ(YyxMessageBox(u"text", 0), 0);
  YyxTerminate();
}

TEST(YyxInitTest, MainThreadIdIsRecorded) {
  EXPECT_EQ(YyxGetMainThreadId(), 0u);
  _YyxSetMainThreadId(1234);
  EXPECT_EQ(YyxGetMainThreadId(), 1234u);
}

TEST(YGuiManagerTest, ChainKeepsOrderAndRemovesFirstEntries) {
  YGuiManager manager;
  // Forms the member pointer through the derived class, which gives access to the protected
  // method; its type still belongs to the base, so it can be applied to a plain YGuiManager.
  struct Access : YGuiManager {
    static bool InChain(YGuiManager& m, YWnd* w) { return (m.*(&Access::AlreadyInChain))(w); }
  };
  // Made-up addresses: the chain may compare them but must not follow them.
  auto* a = reinterpret_cast<YWnd*>(0x10);
  auto* b = reinterpret_cast<YWnd*>(0x20);
  EXPECT_FALSE(manager.RemovePreTransChain(a));
  EXPECT_TRUE(manager.AddPreTransChain(a));
  EXPECT_TRUE(manager.AddPreTransChain(b));
  // The chain is now a, b, a. The first removal leaves b, a and the second leaves b.
  EXPECT_TRUE(manager.AddPreTransChain(a));
  EXPECT_TRUE(manager.RemovePreTransChain(a));
  EXPECT_TRUE(Access::InChain(manager, a));  // its second entry stays
  EXPECT_TRUE(manager.RemovePreTransChain(a));
  EXPECT_FALSE(Access::InChain(manager, a));
  EXPECT_TRUE(Access::InChain(manager, b));
}

}  // namespace
