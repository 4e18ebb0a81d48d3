// The pages written for the outside updater from its templates: the checking and up-to-date
// pages, and the notice of the server's components newer than what is installed.
#include <pthread.h>

#include <filesystem>
#include <fstream>

#include "MainWindowTestSupport.h"
#include "UpdatePages.h"
#include "core_library/FileVersionInfo.h"
#include "core_library/TextFiles.h"
#include "platform/kernel/file.h"
#include "platform/testing/ScopedPlatformRoot.h"

namespace {

using namespace client_testing;
namespace fs = std::filesystem;

// The fixture gives each test a temporary updater folder holding copies of the templates, plus an
// empty extensions folder registered as "user.setting.extensions". The page builders write
// OmbrixUpdate.html into the updater folder, where Page() reads it back. A test can therefore also
// check that nothing was written by looking for the missing file.
class UpdatePagesTest : public MainWindowTest {
 protected:
  UpdatePagesTest() {
    folderPath = fs::path(temp.path()) / "OmbrixUpdate";
    fs::create_directories(folderPath);
    // The templates are copied because the result is written beside them, which would otherwise
    // change the shared template directory.
    for (const auto& entry : fs::directory_iterator(UPDATER_TEMPLATES_DIR)) fs::copy(entry.path(), folderPath / entry.path().filename());
    folder = tw::Utf8ToUtf16(folderPath.string() + "/");
    extensions = fs::path(temp.path()) / "extensions";
    fs::create_directories(extensions);
    directories->SetPath(u"user.setting.extensions", tw::Utf8ToUtf16(extensions.string() + "/").c_str());
    properties->SetValue(u"app.product.name", u"Tarnwick");
  }
  std::string Page() const { return FileText(folderPath / "OmbrixUpdate.html"); }

  tw::testing::ScopedTempDir temp;
  fs::path folderPath, extensions;
  std::u16string folder;
  // The names come back in the pages as form values: the first as readyEventName, the second as
  // closeEventName.
  client::UpdaterEventNames names{u"ready_name", u"Abort_ready_name"};
};

TEST_F(UpdatePagesTest, TheUpToDatePageShowsTheVersionAndItsTestNumber) {
  // The last field of the version holds two numbers, thousands and remainder: 4005 leaves 5 and is
  // shown as "Test 5", while 4000 leaves 0 and gets no test number. A version of one part, such as
  // 7, is shown whole. Where `test` is set, it is the text that must not follow `shown`.
  const struct {
    const char16_t* version;
    const char* shown;
    const char* test;
  } cases[] = {{u"1.2.3.4005", "1.2.3 (1.2.3.4005) Test 5", nullptr},
               {u"1.2.3.4000", "1.2.3 (1.2.3.4000) ", "Test"},
               {u"7", "7 (7) ", "Test"}};
  for (const auto& c : cases) {
    properties->SetValue(u"app.product.version", c.version);
    ASSERT_EQ(client::BuildStatusPage(false, folder, names), S_OK);
    const std::string page = Page();
    EXPECT_NE(page.find(c.shown), std::string::npos) << page;
    if (c.test) {
      // `shown` ends in a space here, so the text that must be absent is, for instance, "1.2.3
      // (1.2.3.4000) Test".
      EXPECT_EQ(page.find(std::string(c.shown) + c.test), std::string::npos) << page;
    }
    EXPECT_NE(page.find("name=\"readyEventName\" value=\"ready_name\""), std::string::npos);
    EXPECT_NE(page.find("name=\"appRestartCommand\" value=\"event:Client.Action.Restart\""), std::string::npos);
  }
  // Passing true selects the checking page, which replaces the up-to-date page left by the loop in
  // the same file.
  ASSERT_EQ(client::BuildStatusPage(true, folder, names), S_OK);
  EXPECT_NE(Page().find("class=\"connecting\""), std::string::npos);
}

// One component of each type: the client has an empty second preview, the plug-in has a high
// version that must not get it offered, and the info entry names the manifest by which its
// installed version is found.
constexpr char kList[] = R"(<components>
  <component><type>client</type><id>client</id><name>Tarnwick</name><version64>%CLIENT%</version64>
    <display-version>6.5</display-version><preview>http://p/one.png</preview><preview2></preview2></component>
  <component><type>plugin</type><id>plug</id><name>Plug</name><version64>999999999999999</version64></component>
  <component><type>info</type><id>news</id><name>News</name><version64>%INFO%</version64>
    <manifest>http://server/manifests/news.xml</manifest><preview>http://p/a.png</preview><preview2>http://p/b.png</preview2></component>
</components>)";

std::string List(std::uint64_t client, std::uint64_t info) {
  std::string list = kList;
  // The counts 8 and 6 are the lengths of the placeholders with their percent signs, so they must
  // change together with the placeholder names.
  list.replace(list.find("%CLIENT%"), 8, std::to_string(client));
  list.replace(list.find("%INFO%"), 6, std::to_string(info));
  return list;
}

TEST_F(UpdatePagesTest, OnlyNewerClientAndInfoComponentsAreOffered) {
  const std::uint64_t installed = PackVersion(6, 5, 0, 0, 0);
  properties->SetValue(u"app.ver.code64", tw::WideFormat(u"%I64u", installed).c_str());
  properties->SetValue(u"app.product.version", u"6.5.0.0");
  // The last part of the manifest's address, news.xml, is the file name looked up in the
  // extensions folder.
  std::ofstream(extensions / "news.xml") << "<manifest><version>1.0.0.1000</version></manifest>";
  // The field 1000 of the manifest's version splits into 1 and 0, which gives the fourth and fifth
  // arguments.
  const std::uint64_t newsInstalled = PackVersion(1, 0, 0, 1, 0);

  // Nothing newer: no page.
  std::string list = List(installed, newsInstalled);
  // Equal versions do not count as newer. This case has to come first: the later calls leave a
  // page behind, and the check for a missing file would then fail.
  EXPECT_EQ(client::BuildUpdatePage(&list, folder, names), S_FALSE);
  EXPECT_FALSE(fs::exists(folderPath / "OmbrixUpdate.html"));

  // Only the client is newer now. Its fifth number, 3, appears as "Test 3" after the display
  // version.
  list = List(PackVersion(6, 5, 1, 0, 3), newsInstalled);
  ASSERT_EQ(client::BuildUpdatePage(&list, folder, names), S_OK);
  std::string page = Page();
  EXPECT_NE(page.find("id=\"client\""), std::string::npos) << page;
  EXPECT_NE(page.find("<img src=\"http://p/one.png\">"), std::string::npos) << "the first preview stands in for an empty second";
  EXPECT_NE(page.find("class=\"version-style-s\">6.5</span> Test 3"), std::string::npos) << page;
  EXPECT_EQ(page.find("id=\"news\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"plug\""), std::string::npos) << "a plug-in is never offered";
  EXPECT_NE(page.find("name=\"closeEventName\" value=\"Abort_ready_name\""), std::string::npos);

  // The roles are swapped: the client is equal and the info component is one step newer. The
  // missing client entry also shows that the page was written anew and not added to.
  list = List(installed, PackVersion(1, 0, 0, 2, 0));
  ASSERT_EQ(client::BuildUpdatePage(&list, folder, names), S_OK);
  page = Page();
  EXPECT_NE(page.find("id=\"news\""), std::string::npos) << page;
  // With both previews filled in, the second one is used.
  EXPECT_NE(page.find("<img src=\"http://p/b.png\">"), std::string::npos);
  EXPECT_NE(page.find("class=\"version-style-l\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"client\""), std::string::npos);

  const std::string broken = "<components><component>";
  EXPECT_EQ(client::BuildUpdatePage(&broken, folder, names), E_FAIL);
  EXPECT_EQ(client::BuildUpdatePage(nullptr, folder, names), E_INVALIDARG);
}

// A component whose <localize><lang> pairs nest `pairs` deep.
std::string NestedList(int pairs) {
  // Each pair adds two levels below <components> and <component>, so the deepest element lies at 2
  // + 2 * pairs. All elements are closed, which leaves the depth as the only reason to refuse such
  // a list.
  std::string list = "<components><component><type>info</type><name>c</name>";
  for (int i = 0; i < pairs; ++i) list += "<localize><lang lgid=\"1041\">";
  for (int i = 0; i < pairs; ++i) list += "</lang></localize>";
  return list + "</component></components>";
}

// Runs the work on a thread of a 4 MiB stack: room for what the bounds let through, far too
// little for a reader that recursed once per level of the deep replies.
template <class Work>
void OnSmallStack(Work work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 4 * 1024 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* argument) -> void* {
                  (*static_cast<Work*>(argument))();
                  return nullptr;
                },
                &work),
            0);
  // The thread works on `work`, a parameter of this function, by pointer, so it must have ended
  // before the function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST_F(UpdatePagesTest, AReplyTooDeepOrTooLargeCarriesNoUpdateInformation) {
  std::string deepElements = "<components>";
  for (int i = 0; i < 40000; ++i) deepElements += "<a>";
  std::string large = NestedList(1);
  // The list is well formed and shallow. The added blanks alone equal the limit, so the whole
  // exceeds it and only its size can cause the refusal.
  large.insert(large.find("<component>"), client::kMaxUpdateReplyBytes, ' ');
  // 128 pairs reach level 258, the first even step past the bound of 256. The much deeper replies
  // would exhaust the small stack if they were read recursively.
  const std::string refused[] = {NestedList(128), NestedList(20000), deepElements, large};
  OnSmallStack([&] {
    for (const std::string& reply : refused) {
      std::vector<client::UpdateComponent> components;
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(client::ParseComponentList(&reply, components), E_FAIL) << reply.size();
      EXPECT_NE(::testing::internal::GetCapturedStderr().find("no update information"), std::string::npos);
      EXPECT_TRUE(components.empty());
    }
    // At the bound every variant is read: 127 pairs below the component put the last at 256.
    const std::string deepest = NestedList(127);
    std::vector<client::UpdateComponent> components;
    // A failed ASSERT leaves only this lambda; the checks after OnSmallStack still run.
    ASSERT_EQ(client::ParseComponentList(&deepest, components), S_OK);
    ASSERT_EQ(components.size(), 1u);
    int levels = 0;
    // Follows the first variant of each level down until one has no further variants, counting one
    // per pair.
    for (const client::UpdateComponent* c = &components[0]; !c->localize.empty(); c = &c->localize[0]) ++levels;
    EXPECT_EQ(levels, 127);
  });
  // The page is built on the thread of the services.
  for (const std::string& reply : refused) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(client::BuildUpdatePage(&reply, folder, names), E_FAIL);
    ::testing::internal::GetCapturedStderr();
  }
  EXPECT_FALSE(fs::exists(folderPath / "OmbrixUpdate.html"));

  // A manifest nested too deep reads as none.
  std::string manifest = "<manifest><version>1.0</version>";
  // The version stands before the deep part, so the E_FAIL below shows that a value already passed
  // does not save the manifest.
  for (int i = 0; i < 300; ++i) manifest += "<a>";
  std::ofstream(extensions / "deep.xml") << manifest;
  std::u16string version;
  EXPECT_EQ(client::ReadManifestVersion(tw::Utf8ToUtf16((extensions / "deep.xml").string()), version), E_FAIL);
}

// Replaces the wait between attempts to read a text file with one that only advances the virtual
// clock, so the tests can add up the waiting without spending real time.
class UpdateManifestsTest : public UpdatePagesTest {
 protected:
  UpdateManifestsTest() {
    // The hook is a plain function without access to the fixture, so the clock and the sum are
    // static. They are set before the hook is installed, and the sum is reset because it outlives
    // a single test.
    movedClock = &clock;
    waited = 0;
    SetTextFileRetryWaitForTesting(&MoveClock);
  }
  // The hook is cleared here, before the base class and its members are destroyed, so that no
  // later wait reaches a clock that is gone.
  ~UpdateManifestsTest() override { SetTextFileRetryWaitForTesting(nullptr); }

  // Each wait between attempts moves the clock the update check measures its hold by.
  static void MoveClock(DWORD millis) {
    waited += millis;
    movedClock->Advance(millis);
  }
  static std::string InfoComponents(int count, const std::string& manifest) {
    std::string list = "<components>";
    for (int i = 0; i < count; ++i)
      list += "<component><type>info</type><id>i" + std::to_string(i) + "</id><version64>5</version64>" + manifest +
              "</component>";
    return list + "</components>";
  }

  static inline tw::testing::VirtualClock* movedClock = nullptr;
  static inline DWORD waited = 0;
};

TEST_F(UpdateManifestsTest, ManyComponentsAreAnsweredWithinTheBoundWhateverTheirManifests) {
  std::ofstream(extensions / "held.xml") << "<manifest><version>1.0.0.1000</version></manifest>";
  // A share mode of 0 refuses every other open of the file while this handle exists, so reading
  // the manifest fails and is retried. OPEN_EXISTING keeps the contents.
  const HANDLE holder = CreateFileW(tw::Utf8ToUtf16((extensions / "held.xml").string()).c_str(), GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const struct {
    std::string manifest;
    // The first three manifests name no file to read, so no wait is allowed. For the held file the
    // bound covers all 300 components together, not each one.
    DWORD mostWaited;
  } cases[] = {
      {"", 0},
      {"<manifest>http://server/manifests/</manifest>", 0},
      {"<manifest>http://server/manifests/.</manifest>", 0},
      {"<manifest>http://server/manifests/held.xml</manifest>", client::kMaxUpdateReplyHoldMillis},
  };
  for (const auto& c : cases) {
    waited = 0;
    const std::string list = InfoComponents(300, c.manifest);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(client::BuildUpdatePage(&list, folder, names), S_OK) << c.manifest;
    ::testing::internal::GetCapturedStderr();
    EXPECT_LE(waited, c.mostWaited) << c.manifest;
    // A manifest that cannot be read counts as not installed: every component is offered.
    const std::string page = Page();
    // Checking the first and the last component shows that the end of the list is not dropped once
    // the time for waiting is used up.
    EXPECT_NE(page.find("id=\"i0\""), std::string::npos) << c.manifest;
    EXPECT_NE(page.find("id=\"i299\""), std::string::npos) << c.manifest;
  }
  // The handle has to stay open until the loop is done, or the last case would find a readable
  // manifest.
  CloseHandle(holder);
}

TEST(UpdatePageText, RunsOfBlankLinesAreShortenedInThreePasses) {
  // A pass goes from left to right and turns each three CR LF pairs into two. Ten pairs are three
  // groups and one left over, giving 3 * 2 + 1 = 7; seven give 2 * 2 + 1 = 5, and five give 2 + 2
  // = 4. Two pairs are too few to change, and line feeds without a carriage return are left as
  // they are.
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\n\r\n\r\nb", "a\r\n\r\nb"},
      {"a\r\n\r\nb", "a\r\n\r\nb"},
      // Ten pairs: 10 -> 7 -> 5 -> 4 in the three passes.
      {"a\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nb", "a\r\n\r\n\r\n\r\nb"},
      {"a\n\n\n\nb", "a\n\n\n\nb"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(client::ShortenBlankLines(text), expected);
}

}  // namespace
