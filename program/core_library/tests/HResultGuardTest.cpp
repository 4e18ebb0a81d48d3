#include "core_library/HResultGuard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/atl/string.h"

namespace {

TEST(GuardHResult, AnswersWhatWasThrownAsAnHResult) {
  EXPECT_EQ(GuardHResult([] { return S_FALSE; }), S_FALSE);
  EXPECT_EQ(GuardHResult([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  EXPECT_EQ(GuardHResult([]() -> HRESULT { throw std::length_error("long"); }), E_OUTOFMEMORY);
  EXPECT_EQ(GuardHResult([]() -> HRESULT { ATL::AtlThrow(E_ACCESSDENIED); }), E_ACCESSDENIED);
  EXPECT_EQ(GuardHResult([]() -> HRESULT { throw 42; }), E_FAIL);
}

#ifndef NDEBUG
TEST(ReportCurrentException, WritesWhereAndWhatToStandardErrorInTheDevBuild) {
  const struct {
    void (*thrower)();
    const char* line;
  } cases[] = {
      {[] { throw std::runtime_error("broken listener"); }, "place: caught broken listener\n"},
      {[] { ATL::AtlThrow(E_ACCESSDENIED); }, "place: caught HRESULT 0x80070005\n"},
      {[] { throw 7; }, "place: caught an exception of unknown type\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    try {
      c.thrower();
    } catch (...) {
      ReportCurrentException("place");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}
#endif

}  // namespace
