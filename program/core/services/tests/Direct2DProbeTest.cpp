/*
 * Checks how a marker file and two text settings decide whether Direct2D is used. A first ask
 * answered with yes leaves d2d.tmp in the client folder, and ConfirmDirect2DWorks removes it and
 * records the success. A marker found at the first ask therefore means that an earlier run did not
 * get as far as a finished frame, and Direct2D is switched off. The answer is kept in process-wide
 * state, so the fixture resets it before and after its tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Direct2DProbe.h"
#include "GraphicsTestSupport.h"
#include "ServiceTestSupport.h"
#include "core_library/DibBlit.h"
#include "core_library/RuntimeBoundFunctions.h"
#include "core_library/testing/FakeServices.h"
#include "platform/kernel/module.h"

namespace {

// The settings the probe reads and writes: user values by key, no defaults.
using core_library::testing::FakePropertyService;

constexpr char16_t kUse[] = u"client.GraphicsService-UseDirect2D";
constexpr char16_t kSucceeded[] = u"client.GraphicsService-SucceededDirect2D";

class Direct2DProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDirect2DProbeForTesting();
    folders_.Add(u"user.setting.client", "client");
    core_.Add("PropertyService", static_cast<YzIPropertyService*>(&settings_));
  }
  void TearDown() override { ResetDirect2DProbeForTesting(); }

  bool MarkerExists() const { return std::filesystem::exists(folders_.Path("client/d2d.tmp")); }
  std::u16string Setting(const char16_t* key) const {
    auto it = settings_.values.find(key);
    return it == settings_.values.end() ? u"<missing>" : it->second;
  }

  FakePropertyService settings_;  // outlives the service core that hands it out
  TestServiceCore core_;
  // Built from core_, so it has to stay declared after it.
  TestFolders folders_{core_};
};

TEST_F(Direct2DProbeTest, FreshProfileUsesDirect2DUntilAFrameHasEnded) {
  EXPECT_EQ(Narrow(GetDirect2DMarkerPath()), folders_.Path("client/d2d.tmp"));
  EXPECT_TRUE(ShouldUseDirect2D());
  EXPECT_TRUE(MarkerExists());
  EXPECT_EQ(Setting(kSucceeded), u"<missing>");

  ConfirmDirect2DWorks();
  EXPECT_FALSE(MarkerExists());
  EXPECT_EQ(Setting(kSucceeded), u"true");

  // The confirmation runs once per process.
  settings_.values.clear();
  ConfirmDirect2DWorks();
  EXPECT_EQ(Setting(kSucceeded), u"<missing>");
}

TEST_F(Direct2DProbeTest, MarkerLeftByACrashedProcessSwitchesDirect2DOff) {
  // An empty file is enough, as its presence alone counts. It overrules both "true" settings, is
  // removed, and leaves both at "false", which by themselves keep the answer at no in a later run.
  WriteText(folders_.Path("client/d2d.tmp"), "");
  settings_.values[kUse] = u"true";
  settings_.values[kSucceeded] = u"true";
  EXPECT_FALSE(ShouldUseDirect2D());
  EXPECT_FALSE(MarkerExists());
  EXPECT_EQ(Setting(kUse), u"false");
  EXPECT_EQ(Setting(kSucceeded), u"false");
}

TEST_F(Direct2DProbeTest, SettingsDecideWhenNoMarkerIsFound) {
  struct Case {
    const char16_t* use;        // null: missing
    const char16_t* succeeded;  // null: missing
    bool answer;
  };
  const Case cases[] = {
      {u"false", nullptr, true},  // a missing value counts as on
      {u"false", u"true", true},
      {u"true", u"false", true},
      {u"FALSE", u"false", true},  // only "false" itself is off
      {u"false", u"false", false},
  };
  for (const Case& c : cases) {
    // Without this reset the first row's answer would be repeated, and a marker left by a row that
    // answered yes would read as a crash.
    ResetDirect2DProbeForTesting();
    std::filesystem::remove(folders_.Path("client/d2d.tmp"));
    settings_.values.clear();
    if (c.use) settings_.values[kUse] = c.use;
    if (c.succeeded) settings_.values[kSucceeded] = c.succeeded;
    EXPECT_EQ(ShouldUseDirect2D(), c.answer) << Narrow(c.use ? c.use : u"-");
    EXPECT_EQ(MarkerExists(), c.answer);
  }
}

TEST_F(Direct2DProbeTest, TheFirstAnswerIsKeptForTheProcess) {
  settings_.values[kUse] = u"false";
  settings_.values[kSucceeded] = u"false";
  EXPECT_FALSE(ShouldUseDirect2D());
  // Empty settings would give yes on a fresh ask, so a no after clearing them comes from the kept
  // answer.
  settings_.values.clear();
  EXPECT_FALSE(ShouldUseDirect2D());
  EXPECT_FALSE(MarkerExists());
}

TEST_F(Direct2DProbeTest, WithoutSettingsNothingIsDecided) {
  core_.Remove("PropertyService");
  EXPECT_FALSE(ShouldUseDirect2D());
  ConfirmDirect2DWorks();
  EXPECT_FALSE(MarkerExists());
  core_.Add("PropertyService", static_cast<YzIPropertyService*>(&settings_));
  // Neither earlier call was remembered: with the service back, the probe still decides and the
  // confirmation still writes.
  EXPECT_TRUE(ShouldUseDirect2D());
  ConfirmDirect2DWorks();
  EXPECT_EQ(Setting(kSucceeded), u"true");
}

TEST_F(Direct2DProbeTest, WithoutTheClientFolderThereIsNoMarker) {
  folders_.Remove(u"user.setting.client");
  EXPECT_EQ(GetDirect2DMarkerPath(), u"");
  EXPECT_TRUE(ShouldUseDirect2D());
  EXPECT_FALSE(MarkerExists());
}

TEST(Direct2DFactoryTest, IsAbsentOnEveryAskAndSaysSoAsAMissingSystemFunction) {
  // A non-null start value makes it visible that the function clears the out pointer on failure.
  int stale = 0;
  for (int ask = 0; ask < 2; ++ask) {  // the first ask looks the library up, the second reuses the answer
    // Cleared in each pass, so the second ask has to set the error again and cannot pass on the
    // first one's.
    SetLastError(0);
    void* factory = &stale;
    EXPECT_EQ(CreateD2DFactoryDynamic(0, IID_IUnknown, nullptr, &factory), E_NOTIMPL) << ask;
    EXPECT_EQ(factory, nullptr) << ask;
    EXPECT_EQ(GetLastError(), tw::kFunctionAbsentError) << ask;
  }
}

}  // namespace
