// The run-time bound system functions with some of their libraries present: stand-in
// libraries are copied beside a copy of a probe program, where the library looks first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ProbeRunner.h"
#include "platform/kernel/module.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

namespace fs = std::filesystem;
using Answers = std::map<std::string, std::string>;

// The probe prints an error as eight lower-case hex digits.
std::string ErrorText(unsigned long error) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08lx", error);
  return text;
}

const std::string kAbsent = ErrorText(tw::kFunctionAbsentError);
constexpr const char* kNotImplemented = "80004001";

class ModuleProbe {
 public:
  explicit ModuleProbe(std::initializer_list<const char*> libraries) : bin_(fs::path(temp_.path()) / "bin") {
    fs::create_directories(bin_);
    fs::copy_file(OMBRIXLIB_MODULE_PROBE, bin_ / "probe");
    for (const char* library : libraries) fs::copy_file(fs::path(OMBRIXLIB_FAKE_SYSTEM) / library, bin_ / library);
  }

  const fs::path& bin() const { return bin_; }

  Answers Run(const std::vector<std::string>& arguments) const {
    return ombrixlib_test::RunProbe(bin_ / "probe", arguments);
  }

 private:
  tw::testing::ScopedTempDir temp_;
  fs::path bin_;
};

TEST(SystemModulesTest, Direct2DNeedsDirectWriteBesideIt) {
  struct Case {
    std::initializer_list<const char*> libraries;
    const char* d2d;
    const char* dwrite;
    const char* invertible;
  } cases[] = {
      {{"d2d1.dll"}, kNotImplemented, kNotImplemented, "0"},
      {{"dwrite.dll"}, kNotImplemented, kNotImplemented, "0"},
      {{"d2d1.dll", "dwrite.dll"}, "0", "0", "1"},
  };
  for (const Case& c : cases) {
    ModuleProbe probe(c.libraries);
    Answers answers = probe.Run({"d2d"});
    const std::string label = *c.libraries.begin() + std::to_string(c.libraries.size());
    EXPECT_EQ(answers["d2d-create"], c.d2d) << label;
    EXPECT_EQ(answers["dwrite-create"], c.dwrite) << label;
    EXPECT_EQ(answers["invertible"], c.invertible) << label;
    if (std::string(c.d2d) == kNotImplemented) {
      EXPECT_EQ(answers["d2d-create-error"], kAbsent) << label;
    }
  }
}

TEST(SystemModulesTest, PropertyTextsThroughTheShellsPropertyStore) {
  ModuleProbe probe({"shell32.dll", "propsys.dll"});
  const fs::path file = probe.bin() / "photo.jpg";
  std::ofstream(file) << "x";
  Answers answers = probe.Run({"props", file.string()});
  EXPECT_EQ(answers["key"], "0");
  EXPECT_EQ(answers["set"], "0");
  EXPECT_EQ(answers["same"], "1");
  EXPECT_EQ(answers["other"], "0");
  // A file without a store is a failure, not a different text.
  EXPECT_EQ(answers["missing"], "0");
  EXPECT_EQ(answers["set-missing"], "80070002");
  EXPECT_EQ(answers["store"], "0");
  EXPECT_EQ(answers["store-path"], file.string());
}

// The platform's own modules are always found beside the platform library, so a library that
// does not load (a file that is no module, found first beside the probe) stands for a missing one.
TEST(SystemModulesTest, PropertySystemFunctionsNeedShell32Loaded) {
  ModuleProbe probe({"propsys.dll"});
  std::ofstream(probe.bin() / "shell32.dll") << "not a module";
  const fs::path file = probe.bin() / "photo.jpg";
  std::ofstream(file) << "x";
  Answers answers = probe.Run({"props", file.string()});
  EXPECT_EQ(answers["key"], kNotImplemented);
  EXPECT_EQ(answers["key-error"], kAbsent);
  EXPECT_EQ(answers["set"], kNotImplemented);

  // With the shell alone a store opens and takes a text, but no display text can be made.
  ModuleProbe shellOnly({"shell32.dll"});
  std::ofstream(shellOnly.bin() / "propsys.dll") << "not a module";
  const fs::path other = shellOnly.bin() / "photo.jpg";
  std::ofstream(other) << "x";
  answers = shellOnly.Run({"props", other.string()});
  EXPECT_EQ(answers["key"], kNotImplemented);
  EXPECT_EQ(answers["set"], "0");
  EXPECT_EQ(answers["same"], "0");
}

// A program in another folder binds the installation's own modules: they know "System.Title"
// and give a file that is no link no store.
TEST(SystemModulesTest, TheInstalledPropertySystemIsFoundFromAnotherFolder) {
  ModuleProbe probe({});
  const fs::path file = probe.bin() / "photo.jpg";
  std::ofstream(file) << "x";
  Answers answers = probe.Run({"props", file.string()});
  EXPECT_EQ(answers["key"], "0");
  EXPECT_NE(answers["key-error"], kAbsent);
  EXPECT_EQ(answers["set"], "80004002");  // E_NOINTERFACE
  EXPECT_EQ(answers["same"], "0");
  EXPECT_EQ(answers["set-missing"], "80070002");
  EXPECT_EQ(answers["store"], "80004002");
}

}  // namespace
