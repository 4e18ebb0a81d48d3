#include <gtest/gtest.h>

#include <cstring>

#include "ProbeRunner.h"
#include "ombrixlib/YGlobal.h"
#include "ombrixlib/YRotineChecker.h"
#include "ombrixlib/YStdMemoryManager.h"
#include "ombrixlib/YStringIdManager.h"

namespace {

using ombrixlib_test::ProbeProgram;

TEST(YStringIdManagerTest, GivesEachExactTextOneIdFromOne) {
  YStringIdManager manager;
  EXPECT_EQ(manager.StringToId(u"a"), 1);
  EXPECT_EQ(manager.StringToId(u"b"), 2);
  EXPECT_EQ(manager.StringToId(u"a"), 1);
  EXPECT_EQ(manager.StringToId(u"A"), 3);
  EXPECT_EQ(std::u16string(manager.IdToString(2)), u"b");
  EXPECT_EQ(manager.IdToString(4), nullptr);
  EXPECT_EQ(manager.IdToString(0), nullptr);
  {
    YStringIdManager second;  // shares the list
    EXPECT_EQ(second.StringToId(u"b"), 2);
  }
  EXPECT_EQ(manager.StringToId(u"c"), 4);
}

TEST(YStringIdManagerTest, ListEndsWithTheLastManager) {
  { YStringIdManager manager; manager.StringToId(u"gone"); }
  YStringIdManager fresh;
  EXPECT_EQ(fresh.StringToId(u"new"), 1);
}

// What fails here is memory handling, which the sanitizers of the test build report: a block that
// DebugFree leaves behind shows as a leak, one it frees twice or with the wrong function as an
// error, and a record it keeps of a freed block as a use after free when the list is read.
TEST(YStdMemoryManagerTest, RecordingAndPlainBlocksFreeEitherWay) {
  YStdMemoryManager manager;
  YIMemory* memory = &manager;
  void* recorded = memory->DebugAlloc(16, u"file.cpp", 10);
  void* plain = memory->Alloc(16);
  std::memset(recorded, 1, 16);
  std::memset(plain, 2, 16);
  memory->DebugFree(plain);  // not recorded: freed directly
  memory->DebugFree(recorded);
  memory->Free(memory->Alloc(4));
  memory->DebugFree(nullptr);
}

TEST(RotineCheckerTest, CrashCheckMarksTheRunUntilItEnds) {
  ProbeProgram program;
  auto answers = program.Run({"rotine"});
  EXPECT_EQ(answers["same"], "1");
  EXPECT_EQ(answers["marker"], "1");
  EXPECT_EQ(answers["check-running"], "0");
  EXPECT_EQ(answers["marker-after"], "0");
  EXPECT_EQ(answers["check-after"], "1");
}

TEST(RotineCheckerTest, MultiInstanceMarkerTurnsMarkingOff) {
  ProbeProgram program;
  program.Touch(program.bin() / "Tarnwick.MultiInstance");
  auto answers = program.Run({"rotine"});
  EXPECT_EQ(answers["marker"], "0");
  EXPECT_EQ(answers["check-running"], "1");
  EXPECT_EQ(answers["check-after"], "1");
}

TEST(YGlobalTest, LocksOnceAndFollowsItsBlock) {
  YGlobal global;
  EXPECT_EQ(global.Lock(), nullptr);
  EXPECT_TRUE(global.Unlock());
  ASSERT_NE(global.AllocMoveableHandle(8), nullptr);
  EXPECT_EQ(global.GetSize(), 8u);
  void* first = global.Lock();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<BYTE*>(first)[7], 0);  // zeroed
  EXPECT_EQ(global.Lock(), first);
  EXPECT_TRUE(global.IsLocked());
  global.Unlock();
  EXPECT_FALSE(global.IsLocked());
  ASSERT_NE(global.ReAlloc(64), nullptr);
  EXPECT_EQ(global.GetSize(), 64u);
  EXPECT_EQ(global.Free(), nullptr);
  EXPECT_EQ(global.GetHandle(), nullptr);
  EXPECT_EQ(global.ReAlloc(4), nullptr);
  global.Attach(GlobalAlloc(GMEM_FIXED, 4));
  EXPECT_NE(global.GetHandle(), nullptr);
}

}  // namespace
