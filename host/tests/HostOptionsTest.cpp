#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostOptions.h"

namespace {

HostOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tarnwick");
  return ParseHostOptions(int(args.size()), args.data());
}

TEST(HostOptions, AbsoluteAndRelativeProfileFoldersAreTakenAndSwitchesAreNot) {
  const struct {
    std::vector<const char*> args;
    std::u16string profile;
    bool install;
    bool startTimeCheck;
  } cases[] = {
      {{}, u"", false, false},
      {{"/home/u/profile"}, u"/home/u/profile", false, false},
      {{"/home/u/profile", "/StartTimeCheck"}, u"/home/u/profile", false, true},
      {{"/StartTimeCheck", "profile", "install"}, u"profile", true, true},
      {{"/SomeOtherSwitch"}, u"", false, false},
      {{"./p/"}, u"./p/", false, false},
  };
  for (const auto& c : cases) {
    const HostOptions options = Parse(c.args);
    const std::string shown = c.args.empty() ? "" : c.args.front();
    EXPECT_EQ(options.profileFolder, c.profile) << shown;
    EXPECT_EQ(options.install, c.install) << shown;
    EXPECT_EQ(options.startTimeCheck, c.startTimeCheck) << shown;
  }
}

}  // namespace
