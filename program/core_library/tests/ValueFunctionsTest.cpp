/*
 * Checks how ValueToBool reads values under both defaults, and that MakeTaskCallback's task runs
 * its callable on each Execute. The first test is a table whose rows give the expected result for
 * a default of true and of false; where the two differ, the default came through.
 */
#include <gtest/gtest.h>

#include <string>

#include "core_library/ValueFunctions.h"
#include "core_library/ValueObjects.h"

namespace {

TEST(ValueToBool, ReadsVariantsAndTextsAndGivesTheDefaultForOtherObjects) {
  // Words match in exact case, so "TRUE" gives the default just as "yes" does. Numbers are true
  // unless zero: 0.5 and 1 << 40 would both turn into 0 if cut to 32-bit integers first.
  const struct {
    UnknownPtr value;
    bool withTrueDefault, withFalseDefault;
  } cases[] = {
      {UnknownPtr(MakeBoolVariant(true)), true, true},
      {UnknownPtr(MakeBoolVariant(false)), false, false},
      {UnknownPtr(MakeStringVariant(u"true")), true, true},
      {UnknownPtr(MakeStringVariant(u"TRUE")), true, false},
      {UnknownPtr(MakeStringVariant(u"false")), false, false},
      {UnknownPtr(MakeIntVariant(0)), false, false},
      {UnknownPtr(MakeIntVariant(-3)), true, true},
      {UnknownPtr(YziVariant::Create(LONGLONG(1) << 40)), true, true},
      {UnknownPtr(YziVariant::Create(0.5)), true, true},
      // A plain text is read as the same words; a dictionary is no value at all.
      {UnknownPtr::Adopt(YziString::FromChars(u"false")), false, false},
      {UnknownPtr::Adopt(YziString::FromChars(u"yes")), true, false},
      {UnknownPtr(YziStringDictionary::Create()), true, false},
      {UnknownPtr(), true, false},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index++);
    // The first call takes a plain pointer and the second a holder, so each row tries both
    // overloads.
    EXPECT_EQ(ValueToBool(c.value.Get(), true), c.withTrueDefault);
    EXPECT_EQ(ValueToBool(c.value.ToHolder(), false), c.withFalseDefault);
  }
}

TEST(MakeTaskCallback, RunsTheCallableEachTimeTheTaskRuns) {
  int runs = 0;
  // The callable refers to runs, which is declared first and so outlives the task.
  ComPtr<YzITask> task = MakeTaskCallback([&] { ++runs; });
  ASSERT_TRUE(task);
  EXPECT_EQ(task->Execute(), S_OK);
  EXPECT_EQ(task->Execute(), S_OK);
  EXPECT_EQ(runs, 2);
}

}  // namespace
