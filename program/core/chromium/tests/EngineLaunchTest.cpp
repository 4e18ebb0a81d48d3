// The engine program's command line and the IPC token it carries.
#include <gtest/gtest.h>

#include "EngineLaunch.h"
#include "EngineTestSupport.h"
#include "IpcToken.h"
#include "platform/kernel.h"

namespace engine_testing {
namespace {

// Checks the exact command line built from a set of launch inputs, and the IPC token whose frame
// number is read back out of it. The plain tests fill the inputs by hand through Ordinary and
// change single fields, so they depend on no service. The tests on EngineTest instead let the
// inputs and the token be gathered from the fixture's properties and directories. Whole-line
// comparisons also fix the order of the switches, so a new or moved switch has to be entered in
// both expected texts.
EngineLaunchInputs Ordinary() {
  EngineLaunchInputs in;
  in.programPath = u"/opt/tw/plugins/ChromiumEngine/chrome.exe";
  in.profileFolder = u"/home/u/modules/ChromiumViewer";
  in.execFolder = u"/opt/tw";
  in.token = u"M-1-general";
  in.corePid = 4242;
  in.hasOwnerWindow = true;
  in.ownerWindow = 7;
  in.todayDosDate = 5678;
  return in;
}

constexpr char16_t kFixedStart[] =
    u"\"/opt/tw/plugins/ChromiumEngine/chrome.exe\" --user-data-dir=\"/home/u/modules/ChromiumViewer\" --no-first-run"
    u" --no-default-browser-check --disable-sync --disable-background-mode --noerrdialogs --disable-popup-blocking"
    u" --homepage=\"about:blank\"";

TEST(EngineCommandLine, WithEverySettingAbsent) {
  // Absent settings still leave traces: the font switch is on, the three empty version parts give
  // "Tarnwick/..", and "--lang=" stays without a value.
  EXPECT_EQ(BuildEngineCommandLine(Ordinary()),
            std::u16string(kFixedStart) +
                u" --tarnwick-font-customize --init-from-tarnwick --tarnwick-exec-folder-path=\"/opt/tw\""
                u" --tarnwick-hide-toolbars --disable-features=TabHoverCards --additional-user-agent=\"Tarnwick/..\""
                u" --chromium-bridge-pid=\"4242\" --ipc-token=\"M-1-general\" --lang= --owner-hwnd=7 about:blank");
}

TEST(EngineCommandLine, WithEverySettingSet) {
  EngineLaunchInputs in = Ordinary();
  in.settings = {{u"client.ClientSetting-FontRendering", u"false"}, {u"app.status.firstboot", u"true"},
                 {u"app.status.updated", u"true"},                  {u"client.WebKit-PrioritizeGpu", u"true"},
                 {u"app.status.lastRunData", u"1234"},              {u"app.ver.major", u"6"},
                 {u"app.ver.minor", u"5"},                          {u"app.ver.revision", u"0"},
                 {u"app.locale.string", u"ja"},                     {u"client.WebKit-AddStartupParams", u"--x --y"}};
  in.userAgent = u"UA/1";
  in.runProcessMode = u"process-per-tab";
  // The scale factor follows from this value alone: 120 / 96 = 1.25. The raw 110 set next must not
  // influence it.
  in.screenDpi = 120;
  in.rawScreenDpi = 110;
  // The last run day 1234 differs from today's 5678, which adds "--tarnwick-first-today". The
  // extra start parameters go in unquoted as separate switches, just before the final address.
  EXPECT_EQ(BuildEngineCommandLine(in),
            std::u16string(kFixedStart) +
                u" --init-from-tarnwick --tarnwick-exec-folder-path=\"/opt/tw\" --force-device-scale-factor=1.25"
                u" --tarnwick-app-status-firstboot --tarnwick-app-status-update --tarnwick-prioritize-gpu"
                u" --tarnwick-first-today --tarnwick-hide-toolbars --disable-features=TabHoverCards"
                u" --additional-user-agent=\"Tarnwick/6.5.0\" --user-agent=\"UA/1\" --chromium-bridge-pid=\"4242\""
                u" --ipc-token=\"M-1-general\" --process-per-tab --lang=ja --owner-hwnd=7 --x --y about:blank");
}

TEST(EngineCommandLine, FlagsAndDatesReadOnlyTheirExactTexts) {
  struct Case {
    std::u16string key, value, switchText;
    bool present;
  };
  // The font switch disappears only for the exact "false", and the first-boot switch appears only
  // for the exact "true". The day must be a valid non-zero number other than today's 5678: 5677
  // counts, while 0, "x12" and a number too large for 32 bits do not.
  const std::vector<Case> cases = {
      {u"client.ClientSetting-FontRendering", u"False", u" --tarnwick-font-customize", true},
      {u"client.ClientSetting-FontRendering", u"false", u" --tarnwick-font-customize", false},
      {u"app.status.firstboot", u"TRUE", u" --tarnwick-app-status-firstboot", false},
      {u"app.status.lastRunData", u"5678", u" --tarnwick-first-today", false},  // today
      {u"app.status.lastRunData", u"0", u" --tarnwick-first-today", false},
      {u"app.status.lastRunData", u"x12", u" --tarnwick-first-today", false},
      {u"app.status.lastRunData", u"99999999999", u" --tarnwick-first-today", false},
      {u"app.status.lastRunData", u"5677", u" --tarnwick-first-today", true},
  };
  for (const Case& c : cases) {
    EngineLaunchInputs in = Ordinary();
    in.settings[c.key] = c.value;
    EXPECT_EQ(BuildEngineCommandLine(in).find(c.switchText) != std::u16string::npos, c.present)
        << tw::Utf16ToUtf8(c.key) << "=" << tw::Utf16ToUtf8(c.value);
  }
}

TEST(EngineCommandLine, QuotedValuesComeBackWholeInTheEnginesArguments) {
  EngineLaunchInputs in = Ordinary();
  // The closing backslash matters: by the Windows quoting rules it would escape the quote that
  // ends the argument unless it is doubled.
  in.userAgent = u"Agent \"quoted\" --injected=1 \\";
  in.profileFolder = u"/home/a \"b\"/ChromiumViewer";
  in.settings[u"app.locale.string"] = u"ja --evil";
  // Splitting the line again shows what the engine would receive, whichever way the quotes were
  // escaped.
  const std::vector<std::u16string> argv = tw::SplitCommandLine(BuildEngineCommandLine(in));
  EXPECT_NE(std::find(argv.begin(), argv.end(), u"--user-agent=" + in.userAgent), argv.end());
  EXPECT_NE(std::find(argv.begin(), argv.end(), u"--user-data-dir=" + in.profileFolder), argv.end());
  EXPECT_EQ(std::find(argv.begin(), argv.end(), u"--injected=1"), argv.end());
  // A locale that would split the line is left out; the switch stays.
  EXPECT_NE(std::find(argv.begin(), argv.end(), u"--lang="), argv.end());
  EXPECT_EQ(std::find(argv.begin(), argv.end(), u"--evil"), argv.end());
}

TEST_F(EngineTest, TheLaunchReadsItsPlacesFromTheDirectoryKeys) {
  // The trailing slash is there to be removed; the expected folder below has none.
  directories_.paths[u"client.exec"] = u"/opt/tw/";
  properties_.values[u"client.WebKit-RunProcessMode"] = u"auto";
  const EngineLaunchInputs in = GatherEngineLaunchInputs(nullptr, false);
  EXPECT_EQ(in.execFolder, u"/opt/tw");
  EXPECT_EQ(in.programPath, directories_.paths[u"client.plugins"] + u"ChromiumEngine/chrome.exe");
  EXPECT_EQ(in.profileFolder, directories_.paths[u"user.setting.modules"] + u"ChromiumViewer");
  EXPECT_EQ(in.token, Token(1, false));
  // "auto" means no mode of its own, so the input stays empty and adds no switch.
  EXPECT_EQ(in.runProcessMode, u"");
  EXPECT_EQ(BuildEngineCommandLine(in).find(u"--owner-hwnd"), std::u16string::npos);
}

TEST_F(EngineTest, TheIpcTokenNamesFrameAndKind) {
  EXPECT_EQ(MakeIpcToken(1, false), u"Tw-Startup-1-general");
  EXPECT_EQ(MakeIpcToken(3, true), u"Tw-Startup-3-private");
  // With the property missing the prefix is empty but the hyphen remains; with the whole service
  // missing, as below, the prefix becomes "Tarnwick".
  properties_.values.erase(u"app.mutex.startupexists");
  EXPECT_EQ(MakeIpcToken(1, false), u"-1-general");
  core_.Remove("PropertyService");
  EXPECT_EQ(MakeIpcToken(2, false), u"Tarnwick-2-general");
}

TEST(EngineIndex, IsTheNumberBetweenTheLastTwoHyphens) {
  // Only leading digits count, so "7x" gives 7 and "x" gives 0; a token without two hyphens also
  // gives 0. "-1-general" is what MakeIpcToken yields for an empty prefix, and it still names
  // frame 1.
  const std::vector<std::pair<std::u16string, int>> cases = {
      {u"M-2-general", 2},       {u"Tw-Startup-2-general", 2}, {u"a-b-c-12-private", 12},
      {u"-1-general", 1},        {u"", 0},                     {u"general", 0},
      {u"M-general", 0},         {u"M-x-general", 0},          {u"M-7x-general", 7},
  };
  for (const auto& [token, index] : cases) EXPECT_EQ(GetEngineIndex(token), index) << tw::Utf16ToUtf8(token);
  EXPECT_EQ(GetEngineIndex(std::string("Tw-Startup-4-private")), 4);
}

}  // namespace
}  // namespace engine_testing
