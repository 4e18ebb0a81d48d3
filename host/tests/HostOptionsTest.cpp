/*
 * Checks how command-line arguments and the environment become the host's start-up choices.
 * Parsing sorts the arguments into profile folder, install flag, switches and items, and reports a
 * bad option as text in the result. Items then pass through a second step that resolves existing
 * files against the current folder. The last two tests change state shared by the whole process,
 * the current folder and environment variables, and put it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "HostOptions.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

// Puts a program name in front, since parsing counts from argv[0] as in main. The array has no
// closing null pointer, so the count alone marks its end.
HostOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tarnwick");
  return ParseHostOptions(int(args.size()), args.data());
}

TEST(HostOptions, TheProfileComesOnlyFromItsOptionAndEveryOtherPlainArgumentIsAnItem) {
  using Items = std::vector<std::u16string>;
  // A leading slash does not settle what an argument is: "/home/u/page.html" is kept as an item,
  // while "/SomeOtherSwitch" is dropped without an error. In the last case "q" is taken as the
  // profile's value, "install" sets its flag, and "a" alone remains as an item.
  const struct {
    std::vector<const char*> args;
    std::u16string profile;
    bool install;
    bool startTimeCheck;
    Items items;
  } cases[] = {
      {{}, u"", false, false, {}},
      {{"--profile", "/home/u/profile"}, u"/home/u/profile", false, false, {}},
      {{"--profile=p", "install"}, u"p", true, false, {}},
      {{"https://example.org/", "/StartTimeCheck"}, u"", false, true, {u"https://example.org/"}},
      {{"/home/u/page.html", "/SomeOtherSwitch", "b.html"}, u"", false, false, {u"/home/u/page.html", u"b.html"}},
      {{"/StartTimeCheck", "--profile", "q", "install", "a"}, u"q", true, true, {u"a"}},
  };
  for (const auto& c : cases) {
    const HostOptions options = Parse(c.args);
    const std::string shown = c.args.empty() ? "" : c.args.front();
    EXPECT_EQ(options.profileFolder, c.profile) << shown;
    EXPECT_EQ(options.install, c.install) << shown;
    EXPECT_EQ(options.startTimeCheck, c.startTimeCheck) << shown;
    EXPECT_EQ(options.items, c.items) << shown;
    EXPECT_EQ(options.error, "") << shown;
    EXPECT_EQ(options.registrationSwitch, u"") << shown;
  }
}

TEST(HostOptions, UnknownOptionsAndAProfileWithoutAFolderAreRefused) {
  EXPECT_EQ(Parse({"--verbose"}).error, "unknown option --verbose");
  EXPECT_EQ(Parse({"a", "--profile"}).error, "--profile needs a folder");
  // An empty value after the equals sign is refused just like a missing one.
  EXPECT_EQ(Parse({"--profile="}).error, "--profile needs a folder");
  // The option must match as a whole; sharing its beginning with --profile is not enough.
  EXPECT_EQ(Parse({"--profiles"}).error, "unknown option --profiles");
}

TEST(HostOptions, TheRegistrationSwitchesAreTold) {
  for (const char* registration :
       {"/SetAsDefaultBrowser", "/RevertDefaultBrowser", "/RegisterProgID", "/UnRegisterProgID", "/PinToTaskbar"})
    EXPECT_EQ(Parse({registration}).registrationSwitch, tw::Utf8ToUtf16(registration));
  // Case matters: in lower case this is just another unknown switch, passed over.
  EXPECT_EQ(Parse({"/setasdefaultbrowser"}).registrationSwitch, u"");
}

TEST(HostOptions, ARelativeFileIsMadeAbsoluteAndAddressesStay) {
  tw::testing::ScopedTempDir folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  std::ofstream("page.html") << "<p>";
  const std::vector<std::u16string> params =
      StartupParams({u"page.html", u"example.org", u"https://example.org/", u"/abs/missing.html"});
  // Restored before the first assertion that can leave the test, and before the temporary folder
  // goes away.
  std::filesystem::current_path(previous);
  ASSERT_EQ(params.size(), 4u);
  // The temporary folder's path may contain symbolic links, which the current folder reports
  // resolved, hence the canonical form.
  EXPECT_EQ(params[0], tw::Utf8ToUtf16(std::filesystem::canonical(folder.path()).string() + "/page.html"));
  EXPECT_EQ(params[1], u"example.org");
  EXPECT_EQ(params[2], u"https://example.org/");
  EXPECT_EQ(params[3], u"/abs/missing.html");
}

// Puts the variable back as it was when the test ends.
class SavedVariable {
 public:
  // The value is copied, because a later setenv or unsetenv may invalidate the pointer getenv
  // returned. The name is kept as a bare pointer and must outlive the object.
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~SavedVariable() {
    if (value_)
      setenv(name_, value_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty when the variable was not set, which differs from set to an empty string: the destructor
  // then unsets it.
  std::optional<std::string> value_;
};

TEST(HostOptions, TheDefaultProfileFollowsTheEnvironment) {
  SavedVariable profile("TARNWICK_PROFILE"), data("XDG_DATA_HOME");
  setenv("TARNWICK_PROFILE", "/tmp/elsewhere", 1);
  setenv("XDG_DATA_HOME", "/x/data", 1);
  // With both variables set, TARNWICK_PROFILE wins and is used whole; XDG_DATA_HOME gets
  // "/tarnwick/profile" appended.
  EXPECT_EQ(DefaultProfileFolder(), u"/tmp/elsewhere");
  unsetenv("TARNWICK_PROFILE");
  EXPECT_EQ(DefaultProfileFolder(), u"/x/data/tarnwick/profile");
}

}  // namespace
